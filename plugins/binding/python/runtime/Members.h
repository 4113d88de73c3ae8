// Members over the fields of a value held in a Python object (value types and record types).
#pragma once

#include <Python.h>
#include <structmember.h>

#include <cstdint>
#include <type_traits>

namespace Kalvoren {

// The interpreter's member type of a field.
template <class Type> constexpr int pyMemberType() {
	if constexpr(std::is_same_v<Type, float>) return T_FLOAT;
	else if constexpr(std::is_same_v<Type, double>) return T_DOUBLE;
	else if constexpr(std::is_same_v<Type, int32_t>) return T_INT;
	else if constexpr(std::is_same_v<Type, uint32_t>) return T_UINT;
	else if constexpr(std::is_same_v<Type, bool>) return T_BOOL;
	else if constexpr(std::is_same_v<Type, uint8_t>) return T_UBYTE;
	else if constexpr(std::is_same_v<Type, int64_t>) return T_LONGLONG;
	else if constexpr(std::is_same_v<Type, uint64_t>) return T_ULONGLONG;
	else static_assert(!sizeof(Type), "no member type for this field");
}

// CPython's setters of double and 64-bit members store the error result (-1) before they report a
// refused value. Such a member is served instead as a property that runs the same conversion on a
// scratch copy and stores only what it accepted.
bool pyStoresBeforeChecking(const PyMemberDef &member);
// The property that serves such a member (its closure, a copy of the member, lives for good).
PyGetSetDef pyGuardedMember(const PyMemberDef &member);

} // namespace Kalvoren
