// The look reads the interpreter's flag of signals pending (_PyRuntime.ceval.signals_pending in
// 3.11), which its C-level handler sets on whatever thread the signal lands and which the handlers'
// run clears. It is the only mark a signal leaves between system calls that a thread can read
// without the interpreter lock: the handlers' own flags are private to the signal module, and the
// wake-up descriptor belongs to the script (signal.set_wakeup_fd). The header of the runtime's
// layout is read with the compiler's builtin atomics (its C11 atomics do not compile as C++): both
// give the flag the same size and place.
#define Py_BUILD_CORE 1
#include <Python.h>
#if PY_VERSION_HEX >= 0x030B0000 && PY_VERSION_HEX < 0x030C0000
#undef HAVE_STD_ATOMIC
#include <internal/pycore_runtime.h>
#define KALVOREN_SIGNALS_PENDING 1
#endif

#include "runtime/Interrupt.h"
#include "runtime/Trampoline.h"

namespace Kalvoren {

namespace {

bool signalsPending() {
#if defined(KALVOREN_SIGNALS_PENDING)
	return __atomic_load_n(&_PyRuntime.ceval.signals_pending._value, __ATOMIC_ACQUIRE) != 0;
#else
	// another interpreter's layout: the check runs before every wait of the main thread
	return true;
#endif
}

} // namespace

bool pyInterruptEndsWait() {
	if(!pyOnMainThread() || pyLockHeld()) return false;
	PyGILState_STATE state = PyGILState_Ensure();
	// a handler that raised before in the same call ends this wait too
	bool ends = pyCallbackInterrupted() || PyErr_Occurred() != nullptr;
	// as the interpreter's own loop does: the flag of signals pending is cleared, then the handlers
	// run, so that a signal that comes meanwhile sets it again
	if(!ends && Py_MakePendingCalls() != 0) {
		ends = true;
		pyKeepForWrapper();
	}
	PyGILState_Release(state);
	return ends;
}

PyInterruptLook pyInterruptLook() {
	if(!pyOnMainThread() || pyLockHeld()) return PyInterruptLook::Elsewhere;
	return pyCallbackInterrupted() || signalsPending() ? PyInterruptLook::Due : PyInterruptLook::Quiet;
}

} // namespace Kalvoren
