// Where the records that the class files register while the module is loaded (runtime/ClassRecord.h)
// wait for the class layer, which walks them at import and keeps its progress beside each.
#pragma once

#include "runtime/ClassRecord.h"

#include <span>
#include <vector>

namespace Kalvoren {

struct RegisteredClass {
	ClassRecord record;
	bool test = false;   // a class of the test build
	bool ready = false;
	bool held = false;   // one reference to the type, waiting for the module
};

std::vector<RegisteredClass> &pyRegisteredClasses();
std::span<const MethodDef> pyRegisteredModuleFunctions();

} // namespace Kalvoren
