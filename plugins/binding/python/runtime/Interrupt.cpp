#include "runtime/Interrupt.h"

#include <Python.h>

#include "runtime/Trampoline.h"

namespace Kalvoren {

bool pyInterruptEndsWait() {
	if(!pyOnMainThread() || pyLockHeld()) return false;
	PyGILState_STATE state = PyGILState_Ensure();
	// a handler that raised before in the same call ends this wait too
	bool ends = pyCallbackInterrupted() || PyErr_Occurred() != nullptr;
	if(!ends && PyErr_CheckSignals() != 0) {
		ends = true;
		pyKeepForWrapper();
	}
	PyGILState_Release(state);
	return ends;
}

} // namespace Kalvoren
