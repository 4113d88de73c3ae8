#include "runtime/ClassRegistry.h"

namespace Kalvoren {

namespace {

std::span<const MethodDef> &moduleFunctions() {
	static std::span<const MethodDef> functions;
	return functions;
}

} // namespace

std::vector<RegisteredClass> &pyRegisteredClasses() {
	// room for the 198 classes and the test build's own from the start: the records are large,
	// and growing the list one registration at a time copied them over and over while loading
	static std::vector<RegisteredClass> records = [] {
		std::vector<RegisteredClass> made;
		made.reserve(256);
		return made;
	}();
	return records;
}

std::span<const MethodDef> pyRegisteredModuleFunctions() { return moduleFunctions(); }

ClassRecord pyStaticRecord(const char *name, const char *type_name, PyTypeObject &type, std::span<const MethodDef> method_table,
	const StaticMembers &members) {
	ClassRecord record;
	record.name = name;
	record.type_name = type_name;
	record.kind = ClassKind::StaticOnly;
	record.type = &type;
	record.basicsize = sizeof(PyObject);
	record.method_table = method_table;
	record.constants = members.constants;
	return record;
}

bool pyRegisterClass(const ClassRecord &record) {
	pyRegisteredClasses().push_back({record, false});
	return true;
}

bool pyRegisterTestClass(const ClassRecord &record) {
	pyRegisteredClasses().push_back({record, true});
	return true;
}

bool pyRegisterModuleFunctions(std::span<const MethodDef> functions) {
	moduleFunctions() = functions;
	return true;
}

} // namespace Kalvoren
