// The module entry: builds the module function table, lets the base, math and class layers fill
// it and ready their types, creates the module and lets the same layers add their types and
// constants. The first failing step ends the import with the error it set. The engine's waits for
// a peer ask the module whether a signal ends them (runtime/Interrupt.h), and a fork makes the
// holds of shared objects anew in the child (runtime/ObjectUse.h).
#include <Python.h>

#include <Kalvoren/Async.h>
#include <Kalvoren/System.h>

#include "registration/Registration.h"
#include "runtime/Interrupt.h"
#include "runtime/ObjectUse.h"
#include "runtime/Trampoline.h"

using namespace Kalvoren;

namespace {

constexpr int ApiVersion = 1013;
constexpr uint32_t ReservedFunctions = 1024;

PyModuleDef module_definition = {PyModuleDef_HEAD_INIT};

} // namespace

extern "C" __attribute__((visibility("default"))) PyObject *PyInit_kalvorend() {
	pyUseRegistrationSteps(pyModuleSteps());
	if(!pyNoteMainThread() || !pyStopCallbacksAtExit() || !pyObjectUseInit(&Async::getTaskContext, &Async::setTaskContext, &Async::getThreadWork, &Async::waitWaitsFor)) return nullptr;
	Async::setWaitObserver(&pyPoolWaitObserved);
	static_assert(int(PyInterruptLook::Due) == System::InterruptDue && int(PyInterruptLook::Quiet) == System::InterruptQuiet);
	System::setInterruptCheck(&pyInterruptEndsWait, [] { return System::InterruptLook(pyInterruptLook()); });
	pyNoteLostCallCheck(&Async::isCallLost);
	Array<PyMethodDef> methods;
	methods.reserve(ReservedFunctions);

	if(!pyInitBase(methods)) return nullptr;
	if(!pyInitMath(methods)) return nullptr;
	if(!pyInitAPI(methods)) return nullptr;

	// the closing entry lies just past the counted ones; the length is not raised
	if(!methods.reserve(methods.size() + 1)) {
		PyErr_NoMemory();
		return nullptr;
	}
	methods.get()[methods.size()] = PyMethodDef{nullptr, nullptr, 0, nullptr};

	module_definition.m_name = "kalvoren";
	module_definition.m_doc = "Kalvoren Engine";
	module_definition.m_size = -1;
	module_definition.m_methods = methods.release();

	PyObject *module = PyModule_Create2(&module_definition, ApiVersion);
	if(module == nullptr) return nullptr;

	if(!pyCreateBase(module) || !pyCreateMath(module) || !pyCreateAPI(module)) {
		Py_DECREF(module);
		return nullptr;
	}
	return module;
}
