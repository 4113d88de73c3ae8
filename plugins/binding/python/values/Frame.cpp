#include "values/Frame.h"

#include <Kalvoren/Log.h>

#include "runtime/Registration.h"

#include <algorithm>

namespace Kalvoren {

PyObject *pyText(const String &text) { return PyUnicode_FromString(text.get()); }

PyObject *pyCheckedResult(PyObject *result) {
	if(result != nullptr && PyErr_Occurred()) {
		Py_DECREF(result);
		return nullptr;
	}
	return result;
}

int pyCheckedStatus(int status) {
	if(status == 0 && PyErr_Occurred()) return -1;
	if(status != 0 && !PyErr_Occurred()) pyBadArguments();
	return status == 0 ? 0 : -1;
}

namespace {

bool storesBeforeChecking(const PyMemberDef &member) {
	return member.type == T_DOUBLE || member.type == T_LONGLONG || member.type == T_ULONGLONG;
}

PyObject *guardedMemberGet(PyObject *self, void *closure) {
	return PyMember_GetOne(reinterpret_cast<const char *>(self), static_cast<PyMemberDef *>(closure));
}

int guardedMemberSet(PyObject *self, PyObject *value, void *closure) {
	const PyMemberDef *member = static_cast<const PyMemberDef *>(closure);
	alignas(8) char scratch[8] = {};
	PyMemberDef local = *member;
	local.offset = 0;
	if(PyMember_SetOne(scratch, &local, value) < 0) return -1;
	std::memcpy(reinterpret_cast<char *>(self) + member->offset, scratch, sizeof(scratch));
	return 0;
}

template <class Entry> size_t entries(const Entry *table) {
	size_t count = 0;
	while(table != nullptr && table[count].name != nullptr) count++;
	return count;
}

} // namespace

MemberTables pyGuardedMembers(PyMemberDef *members, PyGetSetDef *getsets) {
	size_t member_count = entries(members), getset_count = entries(getsets), guarded = 0;
	for(size_t i = 0; i < member_count; i++) guarded += storesBeforeChecking(members[i]) ? 1 : 0;
	if(guarded == 0) return {members, getsets};
	// kept for the life of the process, like the type objects that point to them
	PyMemberDef *new_members = new PyMemberDef[member_count - guarded + 1]{};
	PyGetSetDef *new_getsets = new PyGetSetDef[getset_count + guarded + 1]{};
	std::copy(getsets, getsets + getset_count, new_getsets);
	size_t kept = 0, added = getset_count;
	for(size_t i = 0; i < member_count; i++) {
		if(!storesBeforeChecking(members[i])) {
			new_members[kept++] = members[i];
			continue;
		}
		new_getsets[added++] = {members[i].name, guardedMemberGet, guardedMemberSet, members[i].doc, new PyMemberDef(members[i])};
	}
	return {new_members, new_getsets};
}

bool pyReadyValueTypes(const char *step, std::span<const ValueTypeRecord> records) {
	for(const ValueTypeRecord &record : records) {
		if(record.setup != nullptr) record.setup();
		if(pyReadyType(record.type) < 0) {
			Log::printf(Log::Error, "%s(): can't init %s type\n", step, record.name);
			return false;
		}
		Py_INCREF(record.type);
	}
	return true;
}

bool pyAddValueTypes(const char *step, PyObject *module, std::span<const ValueTypeRecord> records) {
	for(const ValueTypeRecord &record : records) {
		if(pyAddObject(module, record.name, reinterpret_cast<PyObject *>(record.type)) < 0) {
			Log::printf(Log::Error, "%s(): can't add %s type\n", step, record.name);
			return false;
		}
	}
	return true;
}

bool pySetTypeConstant(PyTypeObject &type, const char *name, PyObject *value) {
	if(value == nullptr) return false;
	int status = PyDict_SetItemString(type.tp_dict, name, value);
	Py_DECREF(value);
	if(status < 0) return false;
	PyType_Modified(&type);
	return true;
}

} // namespace Kalvoren
