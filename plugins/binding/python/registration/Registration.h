// The three registration layers of the module, which the module entry runs in order, and the
// readying and adding steps that the entry hands to them.
#pragma once

#include <Python.h>

#include <Kalvoren/Array.h>

#include "runtime/Steps.h"

namespace Kalvoren {

// base value types, module utility functions, hand-written class extras, numeric limits
bool pyInitBase(Array<PyMethodDef> &methods);
bool pyCreateBase(PyObject *module);

// math value types and the angle constants
bool pyInitMath(Array<PyMethodDef> &methods);
bool pyCreateMath(PyObject *module);

// engine classes, their module functions and the module-level enumeration constants
bool pyInitAPI(Array<PyMethodDef> &methods);
bool pyCreateAPI(PyObject *module);

// PyType_Ready and PyModule_AddObject for the module (registration/Ready.cpp); the test build
// links steps that can be told to refuse one named type or constant.
PyRegistrationSteps pyModuleSteps();

} // namespace Kalvoren
