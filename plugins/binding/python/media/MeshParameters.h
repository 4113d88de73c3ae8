// The parameter methods that materials and attachments share, stated once for both classes.
// Each macro gives method entries for the class named Class in the including file, whose heads
// come from the class's list HEADS of literal heads.
#pragma once

#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"

// clearParameters ... getParameterType
// COPY is the line of copyParameters, "(const MeshMaterial material) -> void".
#define KALVOREN_PARAMETER_LIST(Class, HEADS, COPY) \
	method<listedHead<HEADS, "clearParameters">>(overload<"(void) -> void">([](Class &self) { self.clearParameters(); })), \
	method<listedHead<HEADS, "removeParameter">>(overload<"(const char* type) -> bool", "s">([](Class &self, const char *type) { return self.removeParameter(type); })), \
	method<listedHead<HEADS, "copyParameters">>(overload<COPY, "O">([](Class &self, const Class &from) { self.copyParameters(from); })), \
	method<listedHead<HEADS, "findParameter">>(overload<"(const char* type) -> uint32_t", "s">([](Class &self, const char *type) { return self.findParameter(type); })), \
	method<listedHead<HEADS, "hasParameter">>(overload<"(const char* type) -> bool", "s">([](Class &self, const char *type) { return self.hasParameter(type); })), \
	accessor<"getNumParameters", "(void) -> uint32_t", "num_parameters">(memberCall<&Class::getNumParameters>), \
	method<listedHead<HEADS, "getParameterType">>(overload<"(uint32_t index) -> String", "I">([](Class &self, uint32_t index) { return self.getParameterType(index); }))

// getParameterFlags, hasParameterFlag, hasParameterFlags: by position, then by type text; FLAGS is
// the flags' result type ("MeshMaterial::Flags"), FLAGS_PARAMETER their parameter
// ("MeshMaterial.Flags flags").
#define KALVOREN_PARAMETER_FLAGS(Class, HEADS, FLAGS, FLAGS_PARAMETER) \
	method<listedHead<HEADS, "getParameterFlags">>( \
		overload<"(uint32_t index) -> " FLAGS, "I">([](Class &self, uint32_t index) { return uint32_t(self.getParameterFlags(index)); }), \
		overload<"(const char* type) -> " FLAGS, "s">([](Class &self, const char *type) { return uint32_t(self.getParameterFlags(type)); })), \
	method<listedHead<HEADS, "hasParameterFlag">>( \
		overload<"(uint32_t index, " FLAGS_PARAMETER ") -> bool", "II">( \
			[](Class &self, uint32_t index, Class::Flags flags) { return self.hasParameterFlag(index, flags); }), \
		overload<"(const char* type, " FLAGS_PARAMETER ") -> bool", "sI">( \
			[](Class &self, const char *type, Class::Flags flags) { return self.hasParameterFlag(type, flags); })), \
	method<listedHead<HEADS, "hasParameterFlags">>( \
		overload<"(uint32_t index, " FLAGS_PARAMETER ") -> bool", "II">( \
			[](Class &self, uint32_t index, Class::Flags flags) { return self.hasParameterFlags(index, flags); }), \
		overload<"(const char* type, " FLAGS_PARAMETER ") -> bool", "sI">( \
			[](Class &self, const char *type, Class::Flags flags) { return self.hasParameterFlags(type, flags); }))

// A typed getter with a default of its kind, by position or by type text. Scalars parse their
// default; values are given as objects of their type, an omitted one is Omitted.
#define KALVOREN_PARAMETER_SCALAR(Class, HEADS, Name, Type, type_line, unit, Default) \
	method<listedHead<HEADS, "getParameter" #Name>>( \
		overload<"(uint32_t index, " type_line " value) -> " type_line, "I|" unit, Default>( \
			[](Class &self, uint32_t index, Type value) { return self.getParameter##Name(index, value); }), \
		overload<"(const char* type, " type_line " value) -> " type_line, "s|" unit, Default>( \
			[](Class &self, const char *type, Type value) { return self.getParameter##Name(type, value); }))
#define KALVOREN_PARAMETER_VALUE(Class, HEADS, Name, Type, name, Omitted) \
	method<listedHead<HEADS, "getParameter" #Name>>( \
		overload<"(uint32_t index, const " #Type " " #name ") -> const " #Type, "I|O", nullptr>([](Class &self, uint32_t index, PyObject *value) -> PyObject * { \
			Type given = Omitted; \
			if(value != nullptr && (given = PyType<Type>::get(value), PyErr_Occurred() != nullptr)) return nullptr; \
			return PyType<Type>::make(self.getParameter##Name(index, given)); \
		}), \
		overload<"(const char* type, const " #Type " " #name ") -> const " #Type, "s|O", nullptr>([](Class &self, const char *type, PyObject *value) -> PyObject * { \
			Type given = Omitted; \
			if(value != nullptr && (given = PyType<Type>::get(value), PyErr_Occurred() != nullptr)) return nullptr; \
			return PyType<Type>::make(self.getParameter##Name(type, given)); \
		}))
#define KALVOREN_PARAMETER_TEXT(Class, HEADS, Name, name) \
	method<listedHead<HEADS, "getParameter" #Name>>( \
		overload<"(uint32_t index, const String " #name ") -> String", "I|O", nullptr>( \
			[](Class &self, uint32_t index, const String &value) { return self.getParameter##Name(index, value); }), \
		overload<"(const char* type, const String " #name ") -> String", "s|O", nullptr>( \
			[](Class &self, const char *type, const String &value) { return self.getParameter##Name(type, value); }))
