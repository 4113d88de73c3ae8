// Constants of the module and of its types: one record for an int, an unsigned int, a float, an
// engine text or a value object, and one adder for both places.
#pragma once

#include <Python.h>

#include <cstdint>
#include <span>
#include <type_traits>

namespace Kalvoren {

struct Constant {
	enum class Kind : uint8_t { Signed, Unsigned, Real, Text, Object };

	template <class Number>
		requires(std::is_integral_v<Number> || std::is_enum_v<Number>)
	constexpr Constant(const char *name, Number number) : name(name) {
		using Integer = std::conditional_t<std::is_enum_v<Number>, std::underlying_type<Number>, std::type_identity<Number>>::type;
		if constexpr(std::is_signed_v<Integer>) {
			kind = Kind::Signed;
			value.signed_value = static_cast<long long>(number);
		} else {
			kind = Kind::Unsigned;
			value.unsigned_value = static_cast<unsigned long long>(number);
		}
	}
	constexpr Constant(const char *name, double number) : name(name), kind(Kind::Real) { value.real = number; }
	// the engine's exported text, read when the constant is added (null gives "")
	constexpr Constant(const char *name, const char *const *text) : name(name), kind(Kind::Text) { value.text = text; }
	// an object made when the constant is added (a value type's zero, a colour)
	constexpr Constant(const char *name, PyObject *(*make)()) : name(name), kind(Kind::Object) { value.make = make; }

	const char *name;
	Kind kind;
	union {
		long long signed_value;
		unsigned long long unsigned_value;
		double real;
		const char *const *text;
		PyObject *(*make)();
	} value{};
};

// A new reference to the constant's Python object, or null with the error.
PyObject *pyConstantObject(const Constant &constant);

// Adds the constants in order to a module (through pyAddObject, runtime/Steps.h) or to a readied type's dictionary
// (then PyType_Modified once). Stops at the first refusal, with the error set, the refused value
// released.
bool pyAddConstants(PyObject *owner, std::span<const Constant> constants);

} // namespace Kalvoren
