/*
 * Holds the parts of the value frame that do not depend on a type: the error checks behind its
 * guards, the rebuilding of member tables, and the registration walks. Types are readied first and
 * added to the module afterwards, in table order.
 */
#include "values/Frame.h"

#include <Kalvoren/Log.h>

#include "runtime/Steps.h"

#include <algorithm>

namespace Kalvoren {

PyObject *pyText(const String &text) { return PyUnicode_FromString(text.get()); }

PyObject *pyCheckedResult(PyObject *result) {
	// The finished object must be released here, since the caller receives only null.
	if(result != nullptr && PyErr_Occurred()) {
		Py_DECREF(result);
		return nullptr;
	}
	return result;
}

int pyCheckedStatus(int status) {
	if(status == 0 && PyErr_Occurred()) return -1;
	// A failure without an exception would surface in Python as a SystemError, so one is set.
	if(status != 0 && !PyErr_Occurred()) pyBadArguments();
	return status == 0 ? 0 : -1;
}

namespace {

template <class Entry> size_t entries(const Entry *table) {
	size_t count = 0;
	while(table != nullptr && table[count].name != nullptr) count++;
	return count;
}

} // namespace

MemberTables pyGuardedMembers(PyMemberDef *members, PyGetSetDef *getsets) {
	size_t member_count = entries(members), getset_count = entries(getsets), guarded = 0;
	for(size_t i = 0; i < member_count; i++) guarded += pyStoresBeforeChecking(members[i]) ? 1 : 0;
	if(guarded == 0) return {members, getsets};
	// kept for the life of the process, like the type objects that point to them
	PyMemberDef *new_members = new PyMemberDef[member_count - guarded + 1]{};
	// The extra zeroed entry ends each table: 4 members with 1 guarded and 2 getsets give 3 + 1
	// and 3 + 1 entries.
	PyGetSetDef *new_getsets = new PyGetSetDef[getset_count + guarded + 1]{};
	std::copy(getsets, getsets + getset_count, new_getsets);
	size_t kept = 0, added = getset_count;
	for(size_t i = 0; i < member_count; i++) {
		if(!pyStoresBeforeChecking(members[i])) {
			new_members[kept++] = members[i];
			continue;
		}
		new_getsets[added++] = pyGuardedMember(members[i]);
	}
	return {new_members, new_getsets};
}

bool pyReadyValueTypes(const char *step, std::span<const ValueTypeRecord> records) {
	for(const ValueTypeRecord &record : records) {
		// Setup must come first, as readying works from the fields it fills.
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

} // namespace Kalvoren
