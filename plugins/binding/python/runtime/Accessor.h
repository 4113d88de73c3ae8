// Accessor rows: one row states a getter without parameters and the property over the same call.
//
//	accessor<"getInstance", "(void) -> VkInstance", "instance">(memberCall<&VKContext::getInstance>)
//
// gives the method getInstance, which takes no argument (METH_NOARGS: the interpreter refuses any,
// so no text of the module names the method and the row needs no head), and the read-only
// property instance. The call is a lambda without captures that takes the receiver, as a property
// of runtime/Wrapper.h takes it, or memberCall<&Class::member> for an engine member without
// parameters. It is marked for the interpreter lock as a method's form is (a call on a task pool
// must be), and the engine's other getters of the same name follow it as lines of their own:
//
//	accessor<"getNumThreads", "(void) -> uint32_t", "num_threads">(withLock(memberCall<&Async::getNumThreads>)),
//	accessor<"getNode", "(void) -> const MeshNode", "node">(memberCall<&MeshJoint::getNode>, errorLine<"(void) -> MeshNode">()),
//
// A static getter without parameters and its property are one row as well: the method is static
// (called on the class or an object) and the property, as every property, wants an object whose
// constructor ran:
//
//	staticAccessor<App, "getVersion", "(void) -> uint32_t", "version">([] { return App::getVersion(); }),
//
// classMembers(entries...) lays a class's methods, properties and accessor rows out into its
// method table and its property table, each in the order given; a std::tuple of entries stands
// for its entries, so that a template stating members that several classes share can hand them
// out as one entry (the tables are constant data, built when the module is compiled):
//
//	constexpr auto VKFence_members = classMembers(familyUpcast<VKFence>(),
//		accessor<"getVKFence", "(void) -> VkFence", "vk_fence">(memberCall<&VKFence::getVKFence>),
//		method<"VKFence::...">(...));
//	KALVOREN_HANDLE_DEFINE(VKFence, {.methods = VKFence_members.methods, .getsets = VKFence_members.getsets})
#pragma once

#include <Python.h>

#include "runtime/FixedString.h"
#include "runtime/Wrapper.h"

#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>

namespace Kalvoren {

struct AccessorRow {
	MethodDef method;
	PyGetSetDef property;
};

namespace AccessorDetail {

template <class Member> struct MemberClass;
template <class Result, class Class> struct MemberClass<Result (Class::*)() const> {
	using Type = Class;
};
template <class Result, class Class> struct MemberClass<Result (Class::*)()> {
	using Type = Class;
};

template <FixedString Name> consteval bool isHead() {
	for(size_t i = 0; i + 1 < Name.length(); i++) {
		if(Name.text[i] == ':' && Name.text[i + 1] == ':') return true;
	}
	return false;
}

template <class Line> inline constexpr bool isGetterLine = false;
template <FixedString Line> inline constexpr bool isGetterLine<ErrorLine<Line>> = WrapperDetail::isVoidLine<Line>() && WrapperDetail::hasResult<Line>();

template <FixedString Name, FixedString Line, class... Lines> consteval void checkRow() {
	static_assert(!isHead<Name>(), "an accessor row gives its method's name, not a head");
	static_assert(isGetterLine<ErrorLine<Line>> && (isGetterLine<Lines> && ...), "an accessor's lines are \"(void) -> <result>\", the others errorLine<...>()");
}

template <class Entry> struct Count {
	static constexpr size_t methods = std::is_same_v<Entry, MethodDef> || std::is_same_v<Entry, AccessorRow>;
	static constexpr size_t getsets = std::is_same_v<Entry, PyGetSetDef> || std::is_same_v<Entry, AccessorRow>;
	static_assert(methods + getsets != 0, "a member table takes methods, properties, accessor rows and tuples of them");
};
template <class... Entries> struct Count<std::tuple<Entries...>> {
	static constexpr size_t methods = (Count<Entries>::methods + ... + 0);
	static constexpr size_t getsets = (Count<Entries>::getsets + ... + 0);
};

} // namespace AccessorDetail

// The call of an engine member without parameters on the receiver.
template <auto Member>
inline constexpr auto memberCall = [](typename AccessorDetail::MemberClass<decltype(Member)>::Type &object) { return (object.*Member)(); };

template <FixedString Name, FixedString Line, FixedString Property, class Call, class... Lines> constexpr AccessorRow accessor(Call call, Lines...) {
	AccessorDetail::checkRow<Name, Line, Lines...>();
	static_assert(WrapperDetail::isWithoutLock<Call> || !WrapperDetail::TakesWaitingType<typename WrapperDetail::Signature<Call>::Params>::value,
		"an engine call on a task pool is marked for the interpreter lock: withLock or withoutLock");
	PyCFunction method = [](PyObject *self, PyObject *) { return WrapperDetail::getProperty<Call>(self, nullptr); };
	return {{Name.text, method, METH_NOARGS, ""}, property<Property>(call)};
}

template <class Class, FixedString Name, FixedString Line, FixedString Property, class Call> constexpr AccessorRow staticAccessor(Call) {
	AccessorDetail::checkRow<Name, Line>();
	static_assert(std::tuple_size_v<typename WrapperDetail::Signature<Call>::Params> == 0, "a static getter takes no receiver");
	return {{Name.text, &WrapperDetail::getStatic<Call>, METH_STATIC | METH_NOARGS, ""}, property<Property>([](Class &) { return Call{}(); })};
}

template <size_t Methods, size_t Getsets> struct ClassMembers {
	std::array<MethodDef, Methods> methods;
	std::array<PyGetSetDef, Getsets> getsets;
};

template <class... Entries> constexpr auto classMembers(const Entries &...entries) {
	using Total = AccessorDetail::Count<std::tuple<Entries...>>;
	ClassMembers<Total::methods, Total::getsets> tables{};
	size_t method = 0, getset = 0;
	auto place = [&](const auto &self, const auto &entry) -> void {
		using Entry = std::remove_cvref_t<decltype(entry)>;
		if constexpr(std::is_same_v<Entry, MethodDef>) {
			tables.methods[method++] = entry;
		} else if constexpr(std::is_same_v<Entry, PyGetSetDef>) {
			tables.getsets[getset++] = entry;
		} else if constexpr(std::is_same_v<Entry, AccessorRow>) {
			tables.methods[method++] = entry.method;
			tables.getsets[getset++] = entry.property;
		} else {
			std::apply([&](const auto &...inner) { (self(self, inner), ...); }, entry);
		}
	};
	(place(place, entries), ...);
	return tables;
}

} // namespace Kalvoren
