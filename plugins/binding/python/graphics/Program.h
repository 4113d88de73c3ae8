// What the three programs (Pipeline, Kernel, Traversal) share: the head, the shader stages and the
// binding layout. The stages and the layout are tables, a row per member with the classes that have
// it, filtered for each class when the module is compiled; a class states its part as one entry of
// its member list, with the list of the literal heads of the methods it is given (a method the list
// lacks does not build):
//
//	constexpr const char *Kernel_heads[] = {"Kernel::clear", ..., "Kernel::getTableFlags"};
//	constexpr auto Kernel_members = classMembers(programMembers<Kernel, Kernel_heads, "(const Kernel kernel) -> void">(),
//		method<"Kernel::setGroupSize">(...), ...);
//
// A member that a class does not have is not generated for it: looking it up fails as for any
// missing attribute. The getters that a property shows too are accessor rows, which need no head.
#pragma once

#include <Kalvoren/Kernel.h>
#include <Kalvoren/Pipeline.h>
#include <Kalvoren/Traversal.h>

#include "graphics/Graphics.h"
#include "graphics/Shader.h"
#include "graphics/ShaderSource.h"
#include "system/Stream.h"

#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Kalvoren {

// ---- the classes that a row names

enum ProgramClass : unsigned {
	ForPipeline = 1,
	ForKernel = 2,
	ForTraversal = 4,
	ForEvery = ForPipeline | ForKernel | ForTraversal,
	// the layouts: bindings with shader-stage masks, and those of the one-stage Kernel
	Masked = ForPipeline | ForTraversal,
	Unmasked = ForKernel,
};

template <class Class> consteval unsigned programClass() {
	if constexpr(std::is_same_v<Class, Pipeline>) return ForPipeline;
	else if constexpr(std::is_same_v<Class, Kernel>) return ForKernel;
	else if constexpr(std::is_same_v<Class, Traversal>) return ForTraversal;
	else static_assert(std::is_same_v<Class, Traversal>, "a program is a Pipeline, a Kernel or a Traversal");
}

// A member of the program classes in a table, named once: its name as text, and its pointer in a
// class, formed only for a class whose row has the member (a class that lacks it never names it).
template <FixedString Name, class Pointer> struct ProgramMember {
	static constexpr auto name = Name;
	template <class Class> static constexpr auto in = Pointer{}(std::type_identity<Class>());
};
template <FixedString Name, class Pointer> constexpr ProgramMember<Name, Pointer> programMember(Pointer) { return {}; }
#define KALVOREN_PROGRAM_MEMBER(NAME) programMember<#NAME>([]<class C>(std::type_identity<C>) { return &C::NAME; })

// ---- the head: platform, index, clear, creation, name, parameters and the saved state

// Parameters is the line of setParameters: "(const Kernel kernel) -> void".
template <class Class, const auto &Heads, FixedString Parameters> constexpr auto programHead() {
	using Head = GraphicsHead<Class>;
	return std::tuple{Head::platform(), Head::platform_name(), Head::index(), Head::template clear<listedHead<Heads, "clear">>(),
		Head::template isCreated<listedHead<Heads, "isCreated">>(), Head::template setName<listedHead<Heads, "setName">>(), Head::name(),
		method<listedHead<Heads, "create">>(overload<"(void) -> bool">([](Class &program) { return program.create(); })),
		// the other program must be of the class's family
		method<listedHead<Heads, "setParameters">>(overload<Parameters, "O">([](Class &program, const Class &other) { program.setParameters(other); })),
		method<listedHead<Heads, "saveState">>(
			overload<"(Stream stream) -> bool", "O">(withoutLock([](Class &program, Stream &stream) { return program.saveState(stream); })))};
}

// ---- shader stages

// attach a shader, read a stage back (a new plain Shader each time, also shown by a property), or
// load or create a stage shader from a source form
enum StageForm { StageAttach, StageGetter, StageFile, StageSource, StageSPIRVFile, StageSPIRVWords };

template <StageForm Form, unsigned Classes, FixedString Property, class Member> struct StageRow {};
template <StageForm Form, unsigned Classes, FixedString Property = "", class Member> constexpr StageRow<Form, Classes, Property, Member> stageRow(Member) {
	return {};
}

constexpr std::tuple programStages{
	stageRow<StageAttach, Masked>(KALVOREN_PROGRAM_MEMBER(addShader)),
	stageRow<StageAttach, ForKernel>(KALVOREN_PROGRAM_MEMBER(setShader)),
	stageRow<StageGetter, ForPipeline, "vertex_shader">(KALVOREN_PROGRAM_MEMBER(getVertexShader)),
	stageRow<StageGetter, ForPipeline, "control_shader">(KALVOREN_PROGRAM_MEMBER(getControlShader)),
	stageRow<StageGetter, ForPipeline, "evaluate_shader">(KALVOREN_PROGRAM_MEMBER(getEvaluateShader)),
	stageRow<StageGetter, ForPipeline, "geometry_shader">(KALVOREN_PROGRAM_MEMBER(getGeometryShader)),
	stageRow<StageGetter, ForPipeline, "fragment_shader">(KALVOREN_PROGRAM_MEMBER(getFragmentShader)),
	stageRow<StageGetter, ForPipeline, "task_shader">(KALVOREN_PROGRAM_MEMBER(getTaskShader)),
	stageRow<StageGetter, ForPipeline, "mesh_shader">(KALVOREN_PROGRAM_MEMBER(getMeshShader)),
	stageRow<StageGetter, ForKernel, "compute_shader">(KALVOREN_PROGRAM_MEMBER(getComputeShader)),
	stageRow<StageGetter, ForTraversal, "ray_gen_shader">(KALVOREN_PROGRAM_MEMBER(getRayGenShader)),
	stageRow<StageFile, ForEvery>(KALVOREN_PROGRAM_MEMBER(loadShader)),
	stageRow<StageFile, ForEvery>(KALVOREN_PROGRAM_MEMBER(loadShaderGLSL)),
	stageRow<StageSPIRVFile, ForEvery>(KALVOREN_PROGRAM_MEMBER(loadShaderSPIRV)),
	stageRow<StageSource, ForEvery>(KALVOREN_PROGRAM_MEMBER(createShader)),
	stageRow<StageSource, ForEvery>(KALVOREN_PROGRAM_MEMBER(createShaderGLSL)),
	stageRow<StageSPIRVWords, ForEvery>(KALVOREN_PROGRAM_MEMBER(createShaderSPIRV)),
};

template <class Class, FixedString Head, auto Member> constexpr MethodDef programAttach() {
	return method<Head>(overload<"(Shader shader, bool owner) -> void", "O|i", false>(
		[](Class &program, Shader &shader, bool owner) { (program.*Member)(shader, owner); }));
}

// The row's member for the class, as a tuple of none or one.
template <class Class, const auto &Heads, StageForm Form, unsigned Classes, FixedString Property, class Member>
constexpr auto stageMember(StageRow<Form, Classes, Property, Member>) {
	if constexpr((Classes & programClass<Class>()) == 0) {
		return std::tuple<>();
	} else if constexpr(Form == StageGetter) {
		return std::tuple{accessor<Member::name, "(void) -> Shader", Property>(memberCall<Member::template in<Class>>)};
	} else {
		constexpr auto &head = listedHead<Heads, Member::name>;
		constexpr auto pointer = Member::template in<Class>;
		if constexpr(Form == StageAttach) return std::tuple{programAttach<Class, head, pointer>()};
		else if constexpr(Form == StageFile) return std::tuple{shaderTextForm<head, "name", pointer>()};
		else if constexpr(Form == StageSource) return std::tuple{shaderTextForm<head, "src", pointer>()};
		else if constexpr(Form == StageSPIRVFile) return std::tuple{shaderFileForm<head, pointer>()};
		else return std::tuple{shaderWordsForm<head, pointer>()};
	}
}

// ---- the binding layout

namespace BindingDetail {

template <class Member> struct MemberTraits;
template <class Class, class Result, class... Args> struct MemberTraits<Result (Class::*)(Args...)> {
	using Function = Result(Args...);
	using Returns = Result;
};
template <class Class, class Result, class... Args> struct MemberTraits<Result (Class::*)(Args...) const> {
	using Function = Result(Args...);
	using Returns = Result;
};

// How the texts name the types: parameters with a dot, results with two colons, a changing
// member's result (the program itself) by its class.
template <class Type> constexpr const char *parameterType() {
	if constexpr(std::is_same_v<Type, bool>) return "bool";
	else if constexpr(std::is_same_v<Type, Shader::Mask>) return "Shader.Mask";
	else if constexpr(std::is_same_v<Type, BindFlags>) return "BindFlags";
	else if constexpr(std::is_same_v<Type, TableType>) return "TableType";
	else if constexpr(std::is_same_v<Type, uint32_t>) return "uint32_t";
	else static_assert(std::is_void_v<Type>, "a binding-layout parameter is one of the layout's types");
}
template <class Class, class Type> constexpr const char *resultType() {
	if constexpr(std::is_same_v<Type, Class &>) return HandleClass<Class>::name;
	else if constexpr(std::is_same_v<Type, Shader::Mask>) return "Shader::Mask";
	else if constexpr(std::is_same_v<Type, BindFlags>) return "BindFlags";
	else if constexpr(std::is_same_v<Type, TableType>) return "TableType";
	else if constexpr(std::is_same_v<Type, uint32_t>) return "uint32_t";
	else static_assert(std::is_void_v<Type>, "a binding-layout result is one of the layout's types");
}

// Text under construction at compile time.
struct Text {
	char data[256]{};
	size_t length = 0;
	constexpr void add(const char *str) {
		while(*str != '\0') data[length++] = *str++;
	}
	constexpr void add(char c) { data[length++] = c; }
};

// The line "(<type> <name>, ...) -> <result>" from the member's types and the parameter names
// given as "index num mask".
template <class Class, FixedString Names, class Result, class... Args> consteval Text line() {
	Text text;
	text.add('(');
	const char *types[] = {parameterType<Args>()..., nullptr};
	const char *name = Names.text;
	for(size_t i = 0; i < sizeof...(Args); i++) {
		if(i != 0) text.add(", ");
		text.add(types[i]);
		text.add(' ');
		while(*name == ' ') name++;
		while(*name != ' ' && *name != '\0') text.add(*name++);
	}
	if(sizeof...(Args) == 0) text.add("void");
	text.add(") -> ");
	text.add(resultType<Class, Result>());
	return text;
}

// "I" for every parameter ("i" for a bool), the last Optional ones behind "|".
template <size_t Optional, class... Args> consteval Text format() {
	Text text;
	const char units[] = {(std::is_same_v<Args, bool> ? 'i' : 'I')..., '\0'};
	for(size_t i = 0; i < sizeof...(Args); i++) {
		if(i + Optional == sizeof...(Args)) text.add('|');
		text.add(units[i]);
	}
	return text;
}

template <Text Built> consteval auto fixed() {
	FixedString<Built.length + 1> ret;
	for(size_t i = 0; i < Built.length; i++) ret.text[i] = Built.data[i];
	return ret;
}

template <class Class, FixedString Names, class Result, class... Args> constexpr auto member_line = fixed<line<Class, Names, Result, Args...>()>();
template <size_t Optional, class... Args> constexpr auto member_format = fixed<format<Optional, Args...>()>();

template <class Class, FixedString Head, FixedString Names, size_t Optional, auto Member, class Result, class... Args, size_t... Zero>
constexpr MethodDef member(std::type_identity<Result(Args...)>, std::index_sequence<Zero...>) {
	static_assert(Optional <= sizeof...(Args), "no more optional parameters than parameters");
	constexpr auto &text = member_line<Class, Names, Result, Args...>;
	constexpr auto &units = member_format<Optional, Args...>;
	// a changing member returns the program by reference: the script gets a new object over it
	using Returned = std::conditional_t<std::is_same_v<Result, Class &>, Class, Result>;
	return method<Head>(overload<text, units, ((void)Zero, 0u)...>([](Class &program, Args... args) -> Returned { return (program.*Member)(args...); }));
}

} // namespace BindingDetail

// The categories of the kinds of bindings: Array kinds have array switches, Flags kinds binding
// flags, Table the table's type and size besides its flags.
enum BindingCategory : unsigned { PlainKind = 1, ArrayKind = 2, FlagsKind = 4, TableKind = 8, EveryKind = 15 };

// The members a kind K may have, in the order of the kind's list below.
enum BindingMember : size_t {
	BindAdd,       // addK
	BindSetNum,    // setKs
	BindGetNum,    // getNumKs, shown by the property num_ks
	BindSetOffset, // setKOffset
	BindGetOffset, // getKOffset, shown by the property k_offset
	BindSetType,   // setKType
	BindGetType,   // getKType
	BindGetSize,   // getKSize
	BindSetMask,   // setKMask
	BindGetMask,   // getKMask
	BindSetMasks,  // setKMasks
	BindGetMasks,  // getKMasks
	BindSetArray,  // setKArray
	BindGetArray,  // getKArray
	BindSetFlags,  // setKFlags
	BindGetFlags,  // getKFlags
};

template <FixedString Property, unsigned Category, class... Members> struct BindingKind {
	static constexpr auto property = Property;
	static constexpr unsigned category = Category;
	template <BindingMember Member> using member = std::tuple_element_t<Member, std::tuple<Members...>>;
};
template <FixedString Property, unsigned Category, class... Members> constexpr BindingKind<Property, Category, Members...> bindingKind(Members...) {
	return {};
}
#define KALVOREN_BINDING_KIND(K, PROPERTY, CATEGORY) \
	bindingKind<#PROPERTY, CATEGORY>(KALVOREN_PROGRAM_MEMBER(add##K), KALVOREN_PROGRAM_MEMBER(set##K##s), KALVOREN_PROGRAM_MEMBER(getNum##K##s), \
		KALVOREN_PROGRAM_MEMBER(set##K##Offset), KALVOREN_PROGRAM_MEMBER(get##K##Offset), KALVOREN_PROGRAM_MEMBER(set##K##Type), \
		KALVOREN_PROGRAM_MEMBER(get##K##Type), KALVOREN_PROGRAM_MEMBER(get##K##Size), KALVOREN_PROGRAM_MEMBER(set##K##Mask), \
		KALVOREN_PROGRAM_MEMBER(get##K##Mask), KALVOREN_PROGRAM_MEMBER(set##K##Masks), KALVOREN_PROGRAM_MEMBER(get##K##Masks), \
		KALVOREN_PROGRAM_MEMBER(set##K##Array), KALVOREN_PROGRAM_MEMBER(get##K##Array), KALVOREN_PROGRAM_MEMBER(set##K##Flags), \
		KALVOREN_PROGRAM_MEMBER(get##K##Flags))

// The kinds of bindings, in order, with their category.
constexpr std::tuple bindingKinds{
	KALVOREN_BINDING_KIND(Sampler, sampler, ArrayKind),
	KALVOREN_BINDING_KIND(Texture, texture, ArrayKind),
	KALVOREN_BINDING_KIND(Surface, surface, ArrayKind),
	KALVOREN_BINDING_KIND(Uniform, uniform, FlagsKind),
	KALVOREN_BINDING_KIND(Storage, storage, FlagsKind),
	KALVOREN_BINDING_KIND(Tracing, tracing, PlainKind),
	KALVOREN_BINDING_KIND(Texel, texel, PlainKind),
	KALVOREN_BINDING_KIND(Table, table, TableKind),
};

#undef KALVOREN_BINDING_KIND
#undef KALVOREN_PROGRAM_MEMBER

// The members of one kind, in order: the member, its parameter names, how many of them at the end
// may be left out (passing 0), the classes whose layout has it and the kind categories it exists for.
struct BindingRow {
	BindingMember member;
	const char *names;
	size_t optional;
	unsigned classes;
	unsigned kinds;
};
constexpr BindingRow bindingRows[] = {
	// member       parameters                     optional  classes   kinds
	{BindAdd,       "mask",                        0,        Masked,   PlainKind | ArrayKind},
	{BindAdd,       "mask flags",                  1,        Masked,   FlagsKind},
	{BindAdd,       "type size mask flags",        1,        Masked,   TableKind},
	{BindAdd,       "",                            0,        Unmasked, PlainKind | ArrayKind},
	{BindAdd,       "flags",                       1,        Unmasked, FlagsKind},
	{BindAdd,       "type size",                   0,        Unmasked, TableKind},
	{BindSetNum,    "num",                         0,        Unmasked, PlainKind | ArrayKind},
	{BindSetNum,    "num flags",                   1,        Unmasked, FlagsKind},
	{BindGetNum,    "",                            0,        ForEvery, EveryKind},
	{BindSetOffset, "offset",                      0,        ForEvery, EveryKind},
	{BindGetOffset, "",                            0,        ForEvery, EveryKind},
	{BindSetType,   "index type size mask flags",  1,        Masked,   TableKind},
	{BindSetType,   "index type size flags",       1,        Unmasked, TableKind},
	{BindGetType,   "index",                       0,        ForEvery, TableKind},
	{BindGetSize,   "index",                       0,        ForEvery, TableKind},
	{BindSetMask,   "index mask",                  0,        Masked,   PlainKind | ArrayKind},
	{BindSetMask,   "index mask flags",            1,        Masked,   FlagsKind | TableKind},
	{BindGetMask,   "index",                       0,        Masked,   EveryKind},
	{BindSetMasks,  "index num mask",              0,        Masked,   PlainKind},
	{BindSetMasks,  "index num mask array",        1,        Masked,   ArrayKind},
	{BindSetMasks,  "index num mask flags",        1,        Masked,   FlagsKind},
	{BindGetMasks,  "index num",                   0,        Masked,   PlainKind | ArrayKind | FlagsKind},
	{BindSetArray,  "index num array",             0,        ForEvery, ArrayKind},
	{BindGetArray,  "index",                       0,        ForEvery, ArrayKind},
	{BindSetFlags,  "index flags",                 0,        ForEvery, FlagsKind | TableKind},
	{BindGetFlags,  "index",                       0,        ForEvery, FlagsKind | TableKind},
};

namespace BindingDetail {

// a row's parameter names as compile-time text
template <size_t Row> constexpr auto row_names = [] {
	FixedString<WrapperDetail::textLength(bindingRows[Row].names) + 1> names;
	for(size_t i = 0; i < names.length(); i++) names.text[i] = bindingRows[Row].names[i];
	return names;
}();

template <BindingMember Member, FixedString Kind> consteval auto property() {
	if constexpr(Member == BindGetNum) return join<"num_", Kind, "s">();
	else return join<Kind, "_offset">();
}

// The row's member of the kind for the class, as a tuple of none or one.
template <class Class, const auto &Heads, class Kind, size_t Row> constexpr auto kindMember() {
	constexpr BindingRow row = bindingRows[Row];
	if constexpr((row.classes & programClass<Class>()) == 0 || (row.kinds & Kind::category) == 0) {
		return std::tuple<>();
	} else {
		using Member = typename Kind::template member<row.member>;
		constexpr auto pointer = Member::template in<Class>;
		using Traits = MemberTraits<std::remove_const_t<decltype(pointer)>>;
		if constexpr(row.member == BindGetNum || row.member == BindGetOffset) {
			constexpr auto &text = member_line<Class, "", typename Traits::Returns>;
			return std::tuple{accessor<Member::name, text, property<row.member, Kind::property>()>(memberCall<pointer>)};
		} else {
			return std::tuple{member<Class, listedHead<Heads, Member::name>, row_names<Row>, row.optional, pointer>(
				std::type_identity<typename Traits::Function>(), std::make_index_sequence<row.optional>())};
		}
	}
}

template <class Class, const auto &Heads, class Kind, size_t... Row> constexpr auto kindMembers(Kind, std::index_sequence<Row...>) {
	return std::tuple_cat(kindMember<Class, Heads, Kind, Row>()...);
}

} // namespace BindingDetail

// ---- everything a program class shares, in order

template <class Class, const auto &Heads, FixedString Parameters> constexpr auto programMembers() {
	auto stages = std::apply([](auto... rows) { return std::tuple_cat(stageMember<Class, Heads>(rows)...); }, programStages);
	auto layout = std::apply([](auto... kinds) {
		return std::tuple_cat(BindingDetail::kindMembers<Class, Heads>(kinds, std::make_index_sequence<std::size(bindingRows)>())...);
	}, bindingKinds);
	return std::tuple{programHead<Class, Heads, Parameters>(), stages, layout};
}

} // namespace Kalvoren
