#include "runtime/Interrupt.h"

#include <Python.h>

#include "runtime/Trampoline.h"

namespace Kalvoren {

bool pyInterruptEndsWait() {
	if(!pyOnMainThread()) return false;
	PyGILState_STATE state = PyGILState_Ensure();
	bool ends = PyErr_Occurred() != nullptr || PyErr_CheckSignals() != 0;
	PyGILState_Release(state);
	return ends;
}

} // namespace Kalvoren
