// The record through which an engine class hands its type to the class layer.
//
// Each class file builds one record (the handle protocol of runtime/HandleType.h does it for the
// handle classes) and registers it while the module is loaded. pyInitAPI then walks the fixed
// registration order and, for every class whose record is present, fills its tables behind what
// the base layer put there, sets its type fields, readies it and stores its constants; pyCreateAPI
// adds it to the module. A class without a record is simply absent.
#pragma once

#include <Python.h>
#include <structmember.h>

#include "runtime/Array.h"

#include <span>

namespace Kalvoren {

enum class ClassKind {
	Handle,      // an engine object after the object header; slots, methods, properties
	Record,      // a plain engine record: members, properties, a buffer view
	StaticOnly,  // static methods and constants; cannot be instantiated
};

// A class constant: an int, or (text set) a str made from the engine's exported text.
struct ClassConstant {
	const char *name;
	long value = 0;
	const char *const *text = nullptr;
};

struct ClassRecord {
	const char *name = nullptr;       // as the module shows it: "Async", "CommandDrawArraysIndirect"
	const char *type_name = nullptr;  // "kalvoren." and the name, static text
	const char *log_name = nullptr;   // in failure messages, where it differs from the name
	ClassKind kind = ClassKind::Handle;
	PyTypeObject *type = nullptr;
	PyTypeObject *base = nullptr;     // the type object of the base class, for derived classes
	Py_ssize_t basicsize = 0;

	// The exported tables; the step appends behind the entries the base layer put there.
	Array<PyMethodDef> *methods = nullptr;
	std::span<const PyMethodDef> pointer_methods;  // go before the class's own methods
	std::span<const PyMethodDef> own_methods;
	Array<PyGetSetDef> *getsets = nullptr;         // handle classes and record types
	std::span<const PyGetSetDef> own_getsets;
	Array<PyMemberDef> *members = nullptr;         // record types
	std::span<const PyMemberDef> own_members;

	PyNumberMethods *number = nullptr;             // handle classes and record types
	inquiry nb_bool = nullptr;
	PyBufferProcs *buffer = nullptr;               // record types and the classes with a data view
	getbufferproc getbuffer = nullptr;             // null keeps what the base layer set
	destructor dealloc = nullptr;
	initproc init = nullptr;
	reprfunc str = nullptr;

	std::span<const ClassConstant> constants;
};

// Called from static initialisers of the class files; the records are walked at import.
bool pyRegisterClass(const ClassRecord &record);
// Classes of the test build of the module, readied and added after all engine classes.
bool pyRegisterTestClass(const ClassRecord &record);
// The module-level format and platform functions, appended to the module function table after
// the class Desktop.
bool pyRegisterModuleFunctions(std::span<const PyMethodDef> functions);

} // namespace Kalvoren
