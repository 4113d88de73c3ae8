/*
 * Property getter and setter that share one closure, a heap copy of the member: reads go straight
 * to the field, while writes convert into a local buffer first.
 */
#include "runtime/Members.h"

#include <cstring>

namespace Kalvoren {

namespace {

PyObject *guardedMemberGet(PyObject *self, void *closure) {
	return PyMember_GetOne(reinterpret_cast<const char *>(self), static_cast<PyMemberDef *>(closure));
}

int guardedMemberSet(PyObject *self, PyObject *value, void *closure) {
	const PyMemberDef *member = static_cast<const PyMemberDef *>(closure);
	alignas(8) char scratch[8] = {};
	PyMemberDef local = *member;
	// PyMember_SetOne adds the offset to the address it is given, so zero makes it write at the
	// start of scratch.
	local.offset = 0;
	if(PyMember_SetOne(scratch, &local, value) < 0) return -1;
	// every guarded member type is eight bytes wide
	std::memcpy(reinterpret_cast<char *>(self) + member->offset, scratch, sizeof(scratch));
	return 0;
}

} // namespace

bool pyStoresBeforeChecking(const PyMemberDef &member) {
	return member.type == T_DOUBLE || member.type == T_LONGLONG || member.type == T_ULONGLONG;
}

PyGetSetDef pyGuardedMember(const PyMemberDef &member) {
	return {member.name, guardedMemberGet, guardedMemberSet, member.doc, new PyMemberDef(member)};
}

} // namespace Kalvoren
