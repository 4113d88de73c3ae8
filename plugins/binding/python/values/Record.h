// The shape that the small engine records share as base value types (image geometry, styles,
// canvas vertices): the record's own default constructor gives both the no-argument value and the
// static default of py<Class>_get.
//
// A record of plain number fields lists them once, in order, with their names:
//
//   struct OriginType : RecordType<OriginType, Origin, PYOrigin_Type> {
//       static constexpr char Name[] = "Origin";
//       static constexpr Py_ssize_t BasicSize = 32;
//       using Fields = FieldList<Origin, &Origin::x, &Origin::y, &Origin::z>;
//       static constexpr const char *Names[] = {"x", "y", "z"};
//       static constexpr char Text[] = "( %u %u %u )";            // optional: the string form
//   };
//
// and gets one member per field, a constructor whose only form is every field optional by position
// or keyword ("|III"), and the string form of Text with the fields in order. A description may
// still give its own init, members or str.
#pragma once

#include "values/Frame.h"

#include <array>

namespace Kalvoren {

template <class Field> constexpr char pyParseUnit() {
	if constexpr(std::is_same_v<Field, float>) return 'f';
	else if constexpr(std::is_same_v<Field, int32_t>) return 'i';
	else if constexpr(std::is_same_v<Field, uint32_t>) return 'I';
	else static_assert(!sizeof(Field), "no parse unit for this field");
}

template <class Record, auto... Fields> struct FieldList {
	static constexpr size_t Count = sizeof...(Fields);

	// "|" and one unit per field: every field optional
	static constexpr auto Format = [] {
		std::array<char, Count + 2> ret{'|', pyParseUnit<std::remove_cvref_t<decltype(std::declval<Record &>().*Fields)>>()..., '\0'};
		return ret;
	}();

	static bool parse(Record &value, PyObject *args, PyObject *kwargs, const char *const (&names)[Count]) {
		return pyParseArguments(args, kwargs, Format.data(), names, &(value.*Fields)...);
	}

	// float fields reach the format as doubles, as C's variadic calls pass them
	static PyObject *text(const char *format, const Record &value) { return pyText(String::format(format, value.*Fields...)); }

	// one writable member per field, documented by its name for the first `documented` fields
	static PyMemberDef *members(const char *const (&names)[Count], size_t documented) {
		static const Record probe{};
		const char *base = reinterpret_cast<const char *>(&probe);
		Py_ssize_t offsets[] = {ValueOffset + (reinterpret_cast<const char *>(&(probe.*Fields)) - base)...};
		int types[] = {pyMemberType<std::remove_cvref_t<decltype(probe.*Fields)>>()...};
		static PyMemberDef table[Count + 1] = {};
		for(size_t i = 0; i < Count; i++) table[i] = {names[i], types[i], offsets[i], 0, i < documented ? names[i] : ""};
		return table;
	}
};

template <class Description, class Record, PyTypeObject &Type> struct RecordType : ValueType<Description, Record, Type> {
	static constexpr ValueKind Kind = ValueKind::Base;

	static const Record &defaultValue() {
		static const Record value{};
		return value;
	}

	static int init(Record &value, PyObject *args, PyObject *kwargs) {
		value = Record();
		return Description::Fields::parse(value, args, kwargs, Description::Names) ? 0 : -1;
	}

	static PyObject *str(const Record &value)
		requires requires { Description::Text; }
	{
		return Description::Fields::text(Description::Text, value);
	}

	static PyMemberDef *members()
		requires requires { typename Description::Fields; }
	{
		if constexpr(requires { Description::DocumentedFields; }) return Description::Fields::members(Description::Names, Description::DocumentedFields);
		else return Description::Fields::members(Description::Names, 0);
	}
};

} // namespace Kalvoren
