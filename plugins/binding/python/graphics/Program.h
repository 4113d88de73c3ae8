// What the three programs (Pipeline, Kernel, Traversal) share: the head, the shader stages and the
// binding layout. The stages and the layout are tables: one row per member, and columns that say
// which class has it, so a class file states its part in one line, with the list of the literal
// heads of the methods it is given (a method the list lacks does not build):
//
//	constexpr const char *Kernel_heads[] = {"Kernel::getPlatform", ..., "Kernel::getTableFlags"};
//	constexpr MethodDef Kernel_methods[] = {
//		KALVOREN_PROGRAM_HEAD_METHODS(Kernel, Kernel_heads) KALVOREN_PROGRAM_STAGES(Kernel, Kernel_heads)
//		KALVOREN_BINDING_LAYOUT(Kernel, Kernel_heads, Unmasked)
//		method<"Kernel::setGroupSize">(...),
//	};
//	constexpr PyGetSetDef Kernel_getsets[] = {
//		KALVOREN_PROGRAM_HEAD_PROPERTIES(Kernel) KALVOREN_PROGRAM_STAGE_PROPERTIES(Kernel) KALVOREN_BINDING_PROPERTIES(Kernel)
//		property<"group_size_x">(...),
//	};
//
// A member that a class does not have is not generated for it: looking it up fails as for any
// missing attribute.
#pragma once

#include <Kalvoren/Kernel.h>
#include <Kalvoren/Pipeline.h>
#include <Kalvoren/Traversal.h>

#include "graphics/Graphics.h"
#include "graphics/Shader.h"
#include "graphics/ShaderSource.h"
#include "system/Stream.h"

#include <tuple>
#include <type_traits>
#include <utility>

namespace Kalvoren {

// ---- the head: platform, index, clear, creation, name, parameters and the saved state

template <class Class, const auto &Heads> struct ProgramHead : GraphicsHead<Class> {
	using Head = GraphicsHead<Class>;
	template <FixedString Method> static constexpr auto head = listedHead<Heads, Method>;

	static constexpr MethodDef getPlatform() { return Head::template getPlatform<head<"getPlatform">>(); }
	static constexpr MethodDef getPlatformName() { return Head::template getPlatformName<head<"getPlatformName">>(); }
	static constexpr MethodDef getIndex() { return Head::template getIndex<head<"getIndex">>(); }
	static constexpr MethodDef clear() { return Head::template clear<head<"clear">>(); }
	static constexpr MethodDef isCreated() { return Head::template isCreated<head<"isCreated">>(); }
	static constexpr MethodDef setName() { return Head::template setName<head<"setName">>(); }
	static constexpr MethodDef getName() { return Head::template getName<head<"getName">>(); }
	static constexpr MethodDef create() { return method<head<"create">>(overload<"(void) -> bool">([](Class &program) { return program.create(); })); }
	// the other program must be of the class's family
	template <FixedString Line> static constexpr MethodDef setParameters() {
		return method<head<"setParameters">>(overload<Line, "O">([](Class &program, const Class &other) { program.setParameters(other); }));
	}
	static constexpr MethodDef saveState() {
		return method<head<"saveState">>(overload<"(Stream stream) -> bool", "O">(withoutLock([](Class &program, Stream &stream) { return program.saveState(stream); })));
	}
};

// PARAMETERS is the line of setParameters: "(const Kernel kernel) -> void".
#define KALVOREN_PROGRAM_HEAD_METHODS(CLASS, HEADS, PARAMETERS) \
	ProgramHead<CLASS, HEADS>::getPlatform(), ProgramHead<CLASS, HEADS>::getPlatformName(), ProgramHead<CLASS, HEADS>::getIndex(), \
		ProgramHead<CLASS, HEADS>::clear(), ProgramHead<CLASS, HEADS>::isCreated(), ProgramHead<CLASS, HEADS>::setName(), \
		ProgramHead<CLASS, HEADS>::getName(), ProgramHead<CLASS, HEADS>::create(), ProgramHead<CLASS, HEADS>::setParameters<PARAMETERS>(), \
		ProgramHead<CLASS, HEADS>::saveState(),
#define KALVOREN_PROGRAM_HEAD_PROPERTIES(CLASS) \
	GraphicsHead<CLASS>::platform(), GraphicsHead<CLASS>::platform_name(), GraphicsHead<CLASS>::index(), GraphicsHead<CLASS>::name(),

// ---- choosing rows: a row's columns hold 1 where a class has the member

#define KALVOREN_WHEN(COND, ...) KALVOREN_WHEN_(COND, __VA_ARGS__)
#define KALVOREN_WHEN_(COND, ...) KALVOREN_WHEN_##COND(__VA_ARGS__)
#define KALVOREN_WHEN_0(...)
#define KALVOREN_WHEN_1(...) __VA_ARGS__,
#define KALVOREN_BOTH(A, B) KALVOREN_BOTH_(A, B)
#define KALVOREN_BOTH_(A, B) KALVOREN_BOTH_##A##B
#define KALVOREN_BOTH_00 0
#define KALVOREN_BOTH_01 0
#define KALVOREN_BOTH_10 0
#define KALVOREN_BOTH_11 1
// the column of a class among Pipeline, Kernel, Traversal
#define KALVOREN_COLUMN_Pipeline(PIPELINE, KERNEL, TRAVERSAL) PIPELINE
#define KALVOREN_COLUMN_Kernel(PIPELINE, KERNEL, TRAVERSAL) KERNEL
#define KALVOREN_COLUMN_Traversal(PIPELINE, KERNEL, TRAVERSAL) TRAVERSAL
// the column of a layout: Masked (bindings with shader-stage masks: Pipeline, Traversal) or
// Unmasked (Kernel, one stage)
#define KALVOREN_COLUMN_Masked(MASKED, UNMASKED) MASKED
#define KALVOREN_COLUMN_Unmasked(MASKED, UNMASKED) UNMASKED
// the column of a kind's category
#define KALVOREN_COLUMN_Plain(PLAIN, ARRAY, FLAGS, TABLE) PLAIN
#define KALVOREN_COLUMN_Array(PLAIN, ARRAY, FLAGS, TABLE) ARRAY
#define KALVOREN_COLUMN_Flags(PLAIN, ARRAY, FLAGS, TABLE) FLAGS
#define KALVOREN_COLUMN_Table(PLAIN, ARRAY, FLAGS, TABLE) TABLE

// ---- shader stages

template <class Class, const auto &Heads, auto Member, FixedString Name> constexpr MethodDef programAttach() {
	return method<listedHead<Heads, Name>>(overload<"(Shader shader, bool owner) -> void", "O|i", false>(
		[](Class &program, Shader &shader, bool owner) { (program.*Member)(shader, owner); }));
}

// The stage members, one row each:
//	STAGE(shape, member, property, Pipeline, Kernel, Traversal)
// attach a shader, read a stage back (a new plain Shader each time, also shown by a property), or
// load or create a stage shader from a source form.
#define KALVOREN_PROGRAM_STAGE_TABLE(STAGE, ...) \
	STAGE(Attach, addShader, , 1, 0, 1, __VA_ARGS__) \
	STAGE(Attach, setShader, , 0, 1, 0, __VA_ARGS__) \
	STAGE(Stage, getVertexShader, vertex_shader, 1, 0, 0, __VA_ARGS__) \
	STAGE(Stage, getControlShader, control_shader, 1, 0, 0, __VA_ARGS__) \
	STAGE(Stage, getEvaluateShader, evaluate_shader, 1, 0, 0, __VA_ARGS__) \
	STAGE(Stage, getGeometryShader, geometry_shader, 1, 0, 0, __VA_ARGS__) \
	STAGE(Stage, getFragmentShader, fragment_shader, 1, 0, 0, __VA_ARGS__) \
	STAGE(Stage, getTaskShader, task_shader, 1, 0, 0, __VA_ARGS__) \
	STAGE(Stage, getMeshShader, mesh_shader, 1, 0, 0, __VA_ARGS__) \
	STAGE(Stage, getComputeShader, compute_shader, 0, 1, 0, __VA_ARGS__) \
	STAGE(Stage, getRayGenShader, ray_gen_shader, 0, 0, 1, __VA_ARGS__) \
	STAGE(File, loadShader, , 1, 1, 1, __VA_ARGS__) \
	STAGE(File, loadShaderGLSL, , 1, 1, 1, __VA_ARGS__) \
	STAGE(SPIRVFile, loadShaderSPIRV, , 1, 1, 1, __VA_ARGS__) \
	STAGE(Source, createShader, , 1, 1, 1, __VA_ARGS__) \
	STAGE(Source, createShaderGLSL, , 1, 1, 1, __VA_ARGS__) \
	STAGE(SPIRVWords, createShaderSPIRV, , 1, 1, 1, __VA_ARGS__)

#define KALVOREN_PROGRAM_HEAD_OF(HEADS, MEMBER) listedHead<HEADS, #MEMBER>
#define KALVOREN_PROGRAM_STAGE_Attach(CLASS, HEADS, MEMBER) programAttach<CLASS, HEADS, &CLASS::MEMBER, #MEMBER>()
#define KALVOREN_PROGRAM_STAGE_Stage(CLASS, HEADS, MEMBER) \
	method<KALVOREN_PROGRAM_HEAD_OF(HEADS, MEMBER)>(overload<"(void) -> Shader">([](CLASS &program) { return program.MEMBER(); }))
#define KALVOREN_PROGRAM_STAGE_File(CLASS, HEADS, MEMBER) shaderTextForm<KALVOREN_PROGRAM_HEAD_OF(HEADS, MEMBER), "name", &CLASS::MEMBER>()
#define KALVOREN_PROGRAM_STAGE_Source(CLASS, HEADS, MEMBER) shaderTextForm<KALVOREN_PROGRAM_HEAD_OF(HEADS, MEMBER), "src", &CLASS::MEMBER>()
#define KALVOREN_PROGRAM_STAGE_SPIRVFile(CLASS, HEADS, MEMBER) shaderFileForm<KALVOREN_PROGRAM_HEAD_OF(HEADS, MEMBER), &CLASS::MEMBER>()
#define KALVOREN_PROGRAM_STAGE_SPIRVWords(CLASS, HEADS, MEMBER) shaderWordsForm<KALVOREN_PROGRAM_HEAD_OF(HEADS, MEMBER), &CLASS::MEMBER>()

#define KALVOREN_PROGRAM_STAGE_METHOD(SHAPE, MEMBER, PROPERTY, PIPELINE, KERNEL, TRAVERSAL, CLASS, HEADS) \
	KALVOREN_WHEN(KALVOREN_COLUMN_##CLASS(PIPELINE, KERNEL, TRAVERSAL), KALVOREN_PROGRAM_STAGE_##SHAPE(CLASS, HEADS, MEMBER))
#define KALVOREN_PROGRAM_STAGES(CLASS, HEADS) KALVOREN_PROGRAM_STAGE_TABLE(KALVOREN_PROGRAM_STAGE_METHOD, CLASS, HEADS)

#define KALVOREN_PROGRAM_PROPERTY_Stage(CLASS, MEMBER, PROPERTY) property<#PROPERTY>([](CLASS &program) { return program.MEMBER(); })
#define KALVOREN_PROGRAM_PROPERTY_Attach(CLASS, MEMBER, PROPERTY)
#define KALVOREN_PROGRAM_PROPERTY_File(CLASS, MEMBER, PROPERTY)
#define KALVOREN_PROGRAM_PROPERTY_Source(CLASS, MEMBER, PROPERTY)
#define KALVOREN_PROGRAM_PROPERTY_SPIRVFile(CLASS, MEMBER, PROPERTY)
#define KALVOREN_PROGRAM_PROPERTY_SPIRVWords(CLASS, MEMBER, PROPERTY)
#define KALVOREN_PROGRAM_STAGE_PROPERTY(SHAPE, MEMBER, PROPERTY, PIPELINE, KERNEL, TRAVERSAL, CLASS) \
	KALVOREN_WHEN(KALVOREN_BOTH(KALVOREN_COLUMN_##CLASS(PIPELINE, KERNEL, TRAVERSAL), KALVOREN_PROGRAM_IS_##SHAPE), \
		KALVOREN_PROGRAM_PROPERTY_##SHAPE(CLASS, MEMBER, PROPERTY))
#define KALVOREN_PROGRAM_IS_Stage 1
#define KALVOREN_PROGRAM_IS_Attach 0
#define KALVOREN_PROGRAM_IS_File 0
#define KALVOREN_PROGRAM_IS_Source 0
#define KALVOREN_PROGRAM_IS_SPIRVFile 0
#define KALVOREN_PROGRAM_IS_SPIRVWords 0
#define KALVOREN_PROGRAM_STAGE_PROPERTIES(CLASS) KALVOREN_PROGRAM_STAGE_TABLE(KALVOREN_PROGRAM_STAGE_PROPERTY, CLASS)

// ---- the binding layout

namespace BindingDetail {

template <class Member> struct MemberTraits;
template <class Class, class Result, class... Args> struct MemberTraits<Result (Class::*)(Args...)> {
	using Function = Result(Args...);
};
template <class Class, class Result, class... Args> struct MemberTraits<Result (Class::*)(Args...) const> {
	using Function = Result(Args...);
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

// One member of the layout, its head from the class's list, its line and format made from the engine
// member's types.
template <class Class, const auto &Heads, FixedString Name, FixedString Names, size_t Optional, auto Member> constexpr MethodDef bindingMember() {
	using Function = typename BindingDetail::MemberTraits<decltype(Member)>::Function;
	return BindingDetail::member<Class, listedHead<Heads, Name>, Names, Optional, Member>(std::type_identity<Function>(), std::make_index_sequence<Optional>());
}

// The kinds of bindings, in order, with their category: Array kinds have array switches, Flags
// kinds binding flags, Table the table's type and size besides its flags.
#define KALVOREN_BINDING_KINDS(KIND, ...) \
	KIND(Sampler, sampler, Array, __VA_ARGS__) \
	KIND(Texture, texture, Array, __VA_ARGS__) \
	KIND(Surface, surface, Array, __VA_ARGS__) \
	KIND(Uniform, uniform, Flags, __VA_ARGS__) \
	KIND(Storage, storage, Flags, __VA_ARGS__) \
	KIND(Tracing, tracing, Plain, __VA_ARGS__) \
	KIND(Texel, texel, Plain, __VA_ARGS__) \
	KIND(Table, table, Table, __VA_ARGS__)

// The members of one kind K, in order: the member's name around the kind, its parameter names,
// how many of them at the end may be left out (passing 0), the layouts that have it (Masked:
// Pipeline and Traversal; Unmasked: Kernel) and the kind categories it exists for.
#define KALVOREN_BINDING_TABLE(ROW, K, ...) \
	/*  name              parameters                     optional  Masked  Unmasked  Plain  Array  Flags  Table */ \
	ROW(add, K, ,         "mask",                        0,        1,      0,        1,     1,     0,     0,     __VA_ARGS__) \
	ROW(add, K, ,         "mask flags",                  1,        1,      0,        0,     0,     1,     0,     __VA_ARGS__) \
	ROW(add, K, ,         "type size mask flags",        1,        1,      0,        0,     0,     0,     1,     __VA_ARGS__) \
	ROW(add, K, ,         "",                            0,        0,      1,        1,     1,     0,     0,     __VA_ARGS__) \
	ROW(add, K, ,         "flags",                       1,        0,      1,        0,     0,     1,     0,     __VA_ARGS__) \
	ROW(add, K, ,         "type size",                   0,        0,      1,        0,     0,     0,     1,     __VA_ARGS__) \
	ROW(set, K, s,        "num",                         0,        0,      1,        1,     1,     0,     0,     __VA_ARGS__) \
	ROW(set, K, s,        "num flags",                   1,        0,      1,        0,     0,     1,     0,     __VA_ARGS__) \
	ROW(getNum, K, s,     "",                            0,        1,      1,        1,     1,     1,     1,     __VA_ARGS__) \
	ROW(set, K, Offset,   "offset",                      0,        1,      1,        1,     1,     1,     1,     __VA_ARGS__) \
	ROW(get, K, Offset,   "",                            0,        1,      1,        1,     1,     1,     1,     __VA_ARGS__) \
	ROW(set, K, Type,     "index type size mask flags",  1,        1,      0,        0,     0,     0,     1,     __VA_ARGS__) \
	ROW(set, K, Type,     "index type size flags",       1,        0,      1,        0,     0,     0,     1,     __VA_ARGS__) \
	ROW(get, K, Type,     "index",                       0,        1,      1,        0,     0,     0,     1,     __VA_ARGS__) \
	ROW(get, K, Size,     "index",                       0,        1,      1,        0,     0,     0,     1,     __VA_ARGS__) \
	ROW(set, K, Mask,     "index mask",                  0,        1,      0,        1,     1,     0,     0,     __VA_ARGS__) \
	ROW(set, K, Mask,     "index mask flags",            1,        1,      0,        0,     0,     1,     1,     __VA_ARGS__) \
	ROW(get, K, Mask,     "index",                       0,        1,      0,        1,     1,     1,     1,     __VA_ARGS__) \
	ROW(set, K, Masks,    "index num mask",              0,        1,      0,        1,     0,     0,     0,     __VA_ARGS__) \
	ROW(set, K, Masks,    "index num mask array",        1,        1,      0,        0,     1,     0,     0,     __VA_ARGS__) \
	ROW(set, K, Masks,    "index num mask flags",        1,        1,      0,        0,     0,     1,     0,     __VA_ARGS__) \
	ROW(get, K, Masks,    "index num",                   0,        1,      0,        1,     1,     1,     0,     __VA_ARGS__) \
	ROW(set, K, Array,    "index num array",             0,        1,      1,        0,     1,     0,     0,     __VA_ARGS__) \
	ROW(get, K, Array,    "index",                       0,        1,      1,        0,     1,     0,     0,     __VA_ARGS__) \
	ROW(set, K, Flags,    "index flags",                 0,        1,      1,        0,     0,     1,     1,     __VA_ARGS__) \
	ROW(get, K, Flags,    "index",                       0,        1,      1,        0,     0,     1,     1,     __VA_ARGS__)

#define KALVOREN_BINDING_ROW(PREFIX, K, SUFFIX, NAMES, OPTIONAL, MASKED, UNMASKED, PLAIN, ARRAY, FLAGS, TABLE, CLASS, HEADS, LAYOUT, CATEGORY) \
	KALVOREN_WHEN(KALVOREN_BOTH(KALVOREN_COLUMN_##LAYOUT(MASKED, UNMASKED), KALVOREN_COLUMN_##CATEGORY(PLAIN, ARRAY, FLAGS, TABLE)), \
		bindingMember<CLASS, HEADS, #PREFIX #K #SUFFIX, NAMES, OPTIONAL, &CLASS::PREFIX##K##SUFFIX>())
#define KALVOREN_BINDING_KIND(K, KIND_NAME, CATEGORY, CLASS, HEADS, LAYOUT) KALVOREN_BINDING_TABLE(KALVOREN_BINDING_ROW, K, CLASS, HEADS, LAYOUT, CATEGORY)
// LAYOUT is Masked for Pipeline and Traversal, Unmasked for Kernel.
#define KALVOREN_BINDING_LAYOUT(CLASS, HEADS, LAYOUT) KALVOREN_BINDING_KINDS(KALVOREN_BINDING_KIND, CLASS, HEADS, LAYOUT)

#define KALVOREN_BINDING_KIND_PROPERTIES(K, KIND_NAME, CATEGORY, CLASS) \
	property<"num_" #KIND_NAME "s">([](CLASS &program) { return program.getNum##K##s(); }), \
		property<#KIND_NAME "_offset">([](CLASS &program) { return program.get##K##Offset(); }),
#define KALVOREN_BINDING_PROPERTIES(CLASS) KALVOREN_BINDING_KINDS(KALVOREN_BINDING_KIND_PROPERTIES, CLASS)

} // namespace Kalvoren
