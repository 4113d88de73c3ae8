// What the nine compute algorithm classes share. Each is a handle class of runtime/HandleType.h
// (its object, slots, pointer methods, conversions and record), built only by "(void)", that no
// script can subclass; a class file states its own methods, properties and constants:
//
//	// compute/PrefixScan.cpp
//	constexpr initproc PrefixScan_init = algorithmConstructor<"PrefixScan", PrefixScan>();
//	constexpr auto PrefixScan_members = classMembers(method<"PrefixScan::clear">(...),
//		algorithmCreate<PrefixScan, "PrefixScan::create", "uint32_t groups, uint32_t regions, Async* async", "OI|IIO", 256u, 1u, nullptr>(
//			[](PrefixScan &scan, const Device &device, auto kind, uint32_t groups, uint32_t regions, Async *async) {...}), ...);
//	KALVOREN_HANDLE_DEFINE(PrefixScan, {.init = PrefixScan_init, .methods = PrefixScan_members.methods, ...})
//
// and its records, each with the record frame of runtime/RecordType.h.
#pragma once

#include "graphics/Device.h"
#include "graphics/Graphics.h"
#include "runtime/Accessor.h"
#include "runtime/HandleType.h"
#include "runtime/Wrapper.h"
#include "system/Async.h"

#include <tuple>
#include <type_traits>

namespace Kalvoren {

// The region arrays of a dispatch (count offsets or sizes), which the engine here only records:
// it never follows them.
using RegionArray = Address<const uint32_t *, "count", neverFollowed>;

// "(void)" alone: a positional argument fails with the text that lists it, and keywords alone are
// not looked at (PrefixScan(size=4) builds a new scan).
template <FixedString Class, class Algorithm> constexpr initproc algorithmConstructor() {
	return constructor<Class>(overload<"(void)">([] { return Algorithm(); }));
}

// An optional value that a form takes without a test: omitted, the given default; an object of
// exactly the value's type, the value inside it; anything else (None included) its conversion's
// TypeError, which ends the call (null).
template <class Value> const Value *optionalValue(PyObject *object, const Value &omitted) {
	if(object == nullptr) return &omitted;
	const Value &value = PyType<Value>::get(object);
	return PyErr_Occurred() == nullptr ? &value : nullptr;
}

namespace AlgorithmDetail {

// The create form for one kind (the class's Mode or Flags): the class file's lambda, whose kind
// parameter is auto, made for that kind.
template <class Member> struct CreateForm;
template <class Call, class Algorithm, class Kind, class... Rest> struct CreateForm<bool (Call::*)(Algorithm &, const Device &, Kind, Rest...) const> {
	static constexpr auto call = [](Algorithm &algorithm, const Device &device, Kind kind, Rest... rest) { return Call{}(algorithm, device, kind, rest...); };
	// given a task pool, the engine builds without the interpreter lock
	static constexpr auto marked() {
		if constexpr(WrapperDetail::TakesWaitingType<std::tuple<Rest...>>::value) return withoutLock(call);
		else return call;
	}
};
template <class Call, class Kind> using CreateFor = CreateForm<decltype(&Call::template operator()<Kind>)>;

} // namespace AlgorithmDetail

// create, by a mode and by flags (the algorithms' and the texture encoders'): two forms that
// differ only in their second parameter, with the lines "(const Device device, <Class>.Mode mode,
// <Parameters>) -> bool" and the same with "<Class>.Flags flags". A second argument given by
// position is a mode; the flags are given as `flags`.
template <class Algorithm, FixedString Head, FixedString Parameters, FixedString Format, auto... Defaults, class Call>
constexpr MethodDef algorithmCreate(Call) {
	constexpr auto &name = className<Algorithm>;
	constexpr auto rest = [] {
		if constexpr(Parameters.length() == 0) return FixedString{") -> bool"};
		else return join<", ", Parameters, ") -> bool">();
	}();
	constexpr auto mode_line = join<"(const Device device, ", name, ".Mode mode", rest>();
	constexpr auto flags_line = join<"(const Device device, ", name, ".Flags flags", rest>();
	using Mode = AlgorithmDetail::CreateFor<Call, typename Algorithm::Mode>;
	using Flags = AlgorithmDetail::CreateFor<Call, typename Algorithm::Flags>;
	return method<Head>(overload<mode_line, Format, Defaults...>(Mode::marked()), overload<flags_line, Format, Defaults...>(Flags::marked()));
}

// A truth result for the forms that may end with an error.
inline PyObject *pyTruth(bool value) { return PyLong_FromLong(value ? 1 : 0); }

} // namespace Kalvoren
