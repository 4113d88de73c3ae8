// The parameter methods that materials and attachments share, stated once for both classes.
// Each macro gives method entries for the class named Class in the including file.
#pragma once

#include "runtime/Wrapper.h"

// clearParameters ... getParameterType
#define KALVOREN_PARAMETER_LIST(Class, other) \
	method<#Class "::clearParameters">(overload<"(void) -> void">([](Class &self) { self.clearParameters(); })), \
	method<#Class "::removeParameter">(overload<"(const char* type) -> bool", "s">([](Class &self, const char *type) { return self.removeParameter(type); })), \
	method<#Class "::copyParameters">(overload<"(const " #Class " " #other ") -> void", "O">([](Class &self, const Class &from) { self.copyParameters(from); })), \
	method<#Class "::findParameter">(overload<"(const char* type) -> uint32_t", "s">([](Class &self, const char *type) { return self.findParameter(type); })), \
	method<#Class "::hasParameter">(overload<"(const char* type) -> bool", "s">([](Class &self, const char *type) { return self.hasParameter(type); })), \
	method<#Class "::getNumParameters">(overload<"(void) -> uint32_t">([](Class &self) { return self.getNumParameters(); })), \
	method<#Class "::getParameterType">(overload<"(uint32_t index) -> String", "I">([](Class &self, uint32_t index) { return self.getParameterType(index); }))

// getParameterFlags, hasParameterFlag, hasParameterFlags: by position, then by type text
#define KALVOREN_PARAMETER_FLAGS(Class) \
	method<#Class "::getParameterFlags">( \
		overload<"(uint32_t index) -> " #Class "::Flags", "I">([](Class &self, uint32_t index) { return uint32_t(self.getParameterFlags(index)); }), \
		overload<"(const char* type) -> " #Class "::Flags", "s">([](Class &self, const char *type) { return uint32_t(self.getParameterFlags(type)); })), \
	method<#Class "::hasParameterFlag">( \
		overload<"(uint32_t index, " #Class ".Flags flags) -> bool", "II">( \
			[](Class &self, uint32_t index, Class::Flags flags) { return self.hasParameterFlag(index, flags); }), \
		overload<"(const char* type, " #Class ".Flags flags) -> bool", "sI">( \
			[](Class &self, const char *type, Class::Flags flags) { return self.hasParameterFlag(type, flags); })), \
	method<#Class "::hasParameterFlags">( \
		overload<"(uint32_t index, " #Class ".Flags flags) -> bool", "II">( \
			[](Class &self, uint32_t index, Class::Flags flags) { return self.hasParameterFlags(index, flags); }), \
		overload<"(const char* type, " #Class ".Flags flags) -> bool", "sI">( \
			[](Class &self, const char *type, Class::Flags flags) { return self.hasParameterFlags(type, flags); }))

// A typed getter with a default of its kind, by position or by type text. Scalars parse their
// default; values are given as objects of their type, an omitted one is Omitted.
#define KALVOREN_PARAMETER_SCALAR(Class, Name, Type, type_line, unit, Default) \
	method<#Class "::getParameter" #Name>( \
		overload<"(uint32_t index, " type_line " value) -> " type_line, "I|" unit, Default>( \
			[](Class &self, uint32_t index, Type value) { return self.getParameter##Name(index, value); }), \
		overload<"(const char* type, " type_line " value) -> " type_line, "s|" unit, Default>( \
			[](Class &self, const char *type, Type value) { return self.getParameter##Name(type, value); }))
#define KALVOREN_PARAMETER_VALUE(Class, Name, Type, name, Omitted) \
	method<#Class "::getParameter" #Name>( \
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
#define KALVOREN_PARAMETER_TEXT(Class, Name, name) \
	method<#Class "::getParameter" #Name>( \
		overload<"(uint32_t index, const String " #name ") -> String", "I|O", nullptr>( \
			[](Class &self, uint32_t index, const String &value) { return self.getParameter##Name(index, value); }), \
		overload<"(const char* type, const String " #name ") -> String", "s|O", nullptr>( \
			[](Class &self, const char *type, const String &value) { return self.getParameter##Name(type, value); }))
