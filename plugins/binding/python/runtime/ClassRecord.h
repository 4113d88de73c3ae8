// The record through which an engine class hands its type to the class layer.
//
// Each class file builds one record (the handle frame of runtime/HandleType.h, the record frame of
// runtime/RecordType.h and the static-only frame below do it) and registers it while the module is
// loaded. pyInitAPI then walks the fixed registration order and, for every class whose record is
// present, hands the type its tables (filling those of a record type), sets its type fields,
// readies it and stores its constants; pyCreateAPI adds it to the module. A class without a record
// is simply absent.
#pragma once

#include <Python.h>
#include <structmember.h>

#include <Kalvoren/Array.h>

#include "runtime/Constant.h"
#include "runtime/MethodTable.h"

#include <span>

namespace Kalvoren {

enum class ClassKind {
	Handle,      // an engine object after the object header; slots, methods, properties
	Record,      // a plain engine record: members, properties, a buffer view
	StaticOnly,  // static methods and constants; cannot be instantiated
};

struct ClassRecord {
	const char *name = nullptr;       // as the module shows it: "Async", "CommandDrawArraysIndirect"
	const char *type_name = nullptr;  // "kalvoren." and the name, static text
	const char *log_name = nullptr;   // in failure messages, where it differs from the name
	ClassKind kind = ClassKind::Handle;
	PyTypeObject *type = nullptr;
	PyTypeObject *base = nullptr;     // the type object of the base class, for derived classes
	Py_ssize_t basicsize = 0;

	// The method table, and the property table of a handle class, whole and closed by the empty
	// entry: constant data written when the module is compiled (runtime/MethodTable.h).
	std::span<const MethodDef> method_table;
	std::span<const PyGetSetDef> getset_table;
	// A record type's properties (the hand-written ones first, then those of its fields) and
	// members, which follow from its fields and are filled in this order as it is readied.
	Array<PyGetSetDef> *getsets = nullptr;
	std::span<const PyGetSetDef> first_getsets;
	std::span<const PyGetSetDef> own_getsets;
	Array<PyMemberDef> *members = nullptr;
	std::span<const PyMemberDef> own_members;

	PyNumberMethods *number = nullptr;             // handle classes and record types
	inquiry nb_bool = nullptr;
	PyBufferProcs *buffer = nullptr;               // record types and the classes with a data view
	destructor dealloc = nullptr;
	initproc init = nullptr;
	reprfunc str = nullptr;

	std::span<const Constant> constants;
};

// What a class file states of a static-only class: its static methods (the hand-written ones that
// stand first, then the generated ones) and constants.
struct StaticMembers {
	std::span<const MethodDef> first_methods;
	std::span<const MethodDef> methods;
	std::span<const Constant> constants;
};
ClassRecord pyStaticRecord(const char *name, const char *type_name, PyTypeObject &type, std::span<const MethodDef> method_table,
	const StaticMembers &members);

// Called from static initialisers of the class files; the records are walked at import.
bool pyRegisterClass(const ClassRecord &record);
// Classes of the test build of the module, readied and added after all engine classes.
bool pyRegisterTestClass(const ClassRecord &record);
// The module-level functions of the class layer, appended to the module function table at their
// place in the registration order (after the class Desktop).
bool pyRegisterModuleFunctions(std::span<const MethodDef> functions);

} // namespace Kalvoren

// The exported name of a static-only class (its type object) for its header, and its definition
// with the record (the method table joined when the module is compiled) for its source:
//	KALVOREN_STATIC_DEFINE(Time, {.methods = Time_methods, .constants = Time_constants})
#define KALVOREN_STATIC_DECLARE(Class) \
	namespace Kalvoren { \
	extern PyTypeObject PY##Class##_Type; \
	}
#define KALVOREN_STATIC_DEFINE_WITH(Registration, Class, ...) \
	namespace Kalvoren { \
	PyTypeObject PY##Class##_Type = {PyVarObject_HEAD_INIT(nullptr, 0)}; \
	static constexpr StaticMembers Class##_members_given __VA_ARGS__; \
	static constexpr auto Class##_method_table = pyJoinTables<Class##_members_given.first_methods.size() + \
		Class##_members_given.methods.size(), MethodDef>(Class##_members_given.first_methods, Class##_members_given.methods); \
	[[maybe_unused]] static const bool Class##_registered = \
		Registration(pyStaticRecord(#Class, "kalvoren." #Class, PY##Class##_Type, Class##_method_table, Class##_members_given)); \
	}
#define KALVOREN_STATIC_DEFINE(Class, ...) KALVOREN_STATIC_DEFINE_WITH(pyRegisterClass, Class, __VA_ARGS__)
