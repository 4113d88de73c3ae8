#include "runtime/Trampoline.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>

namespace Kalvoren {

constinit thread_local PyInterruption pyInterruption;
std::atomic<bool> pyCallbacksBound{false};

namespace {

bool isInterruption() { return PyErr_ExceptionMatches(PyExc_SystemExit) || PyErr_ExceptionMatches(PyExc_KeyboardInterrupt); }

} // namespace

void pyCallbackPrintError() {
	if(PyErr_Occurred() == nullptr) return;
	if(isInterruption() && pyInterruption.depth != 0 && pyInterruption.type == nullptr) {
		PyErr_Fetch(&pyInterruption.type, &pyInterruption.value, &pyInterruption.traceback);
		pyInterruption.kept_depth = pyInterruption.depth;
		return;
	}
	// A callback deep in a chain of calls (a pooled load in the callback of another, and so on) may
	// have raised at the recursion limit, where the printing's own calls (sys.excepthook, the stream's
	// write) would fail in turn and leave only the interpreter's last-resort dump: the printing gets
	// the room that the interpreter itself gives the handling of a RecursionError.
	constexpr int Calls = 50;
	struct Room {
		PyThreadState *thread = PyThreadState_Get();
		Room() { thread->recursion_remaining += Calls; }
		// (a thread that the finalising interpreter ends as the printing takes the lock back leaves
		// through here, its thread state gone)
		~Room() {
			if(pyLockHeld()) thread->recursion_remaining -= Calls;
		}
		Room(const Room &) = delete;
		Room &operator=(const Room &) = delete;
	} room;
	if(PyErr_ExceptionMatches(PyExc_SystemExit)) {
		// PyErr_PrintEx would exit the process here, under the engine's feet and maybe off the
		// main thread.
		PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
		PyErr_Fetch(&type, &value, &traceback);
		PyErr_NormalizeException(&type, &value, &traceback);
		if(traceback != nullptr && value != nullptr) PyException_SetTraceback(value, traceback);
		PyErr_Display(type, value, traceback);
		Py_XDECREF(type);
		Py_XDECREF(value);
		Py_XDECREF(traceback);
	} else {
		PyErr_PrintEx(0);
	}
	PyErr_Clear();
}

bool pyCallbackInterrupted() { return pyInterruption.type != nullptr; }

bool pyKeepForWrapper() {
	if(pyInterruption.depth == 0) return false;
	if(pyInterruption.type != nullptr) {
		pyCallbackPrintError();
		return true;
	}
	PyErr_Fetch(&pyInterruption.type, &pyInterruption.value, &pyInterruption.traceback);
	pyInterruption.kept_depth = pyInterruption.depth;
	return true;
}

void PyCallbackCall::leaveKept() {
	state->depth--;
	if(state->kept_depth > state->depth) state->kept_depth = state->depth;
	// a thread that the finalising interpreter ends unwinds through here without the lock
	if(state->depth != 0 || !pyLockHeld()) return;
	PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
	PyErr_Fetch(&type, &value, &traceback);
	PyErr_Restore(state->type, state->value, state->traceback);
	state->type = state->value = state->traceback = nullptr;
	pyCallbackPrintError();
	PyErr_Restore(type, value, traceback);
}

void PyCallbackCall::restoreKept() {
	PyErr_Restore(state->type, state->value, state->traceback);
	state->type = state->value = state->traceback = nullptr;
}

String pyCallbackStrText(PyObject *result) {
	Py_ssize_t size = 0;
	const char *text = PyUnicode_AsUTF8AndSize(result, &size);
	if(text == nullptr) {
		pyCallbackPrintError();
		return String();
	}
	if(static_cast<size_t>(size) >= String::Maxu32) {
		PyErr_SetString(PyExc_OverflowError, "callback text is longer than a String can hold");
		pyCallbackPrintError();
		return String();
	}
	return String(text, static_cast<uint32_t>(size));
}

namespace {

std::atomic<unsigned long> main_thread{0};

// Set at the interpreter's exit. The engine threads on their way to the lock are counted, so that
// the exit waits until none is left to take it.
std::atomic<bool> ending{false};
std::atomic<uint32_t> arriving{0};

struct Arrival {
	Arrival() { arriving.fetch_add(1); }
	~Arrival() {
		if(arriving.fetch_sub(1) == 1) arriving.notify_all();
	}
	Arrival(const Arrival &) = delete;
	Arrival &operator=(const Arrival &) = delete;
};

// An atexit function, so it runs before the interpreter ends its threads and takes down what a
// thread without a thread state of its own needs to take the lock. A pool's task may wait for a
// script for good, so nothing is joined: the callbacks on their way in are let through, and later
// ones answer their default result.
PyObject *stopCallbacks(PyObject *, PyObject *) {
	ending.store(true);
	Py_BEGIN_ALLOW_THREADS
	for(uint32_t count = arriving.load(); count != 0; count = arriving.load()) arriving.wait(count);
	Py_END_ALLOW_THREADS
	Py_RETURN_NONE;
}

PyMethodDef stop_callbacks = {"stop_engine_callbacks", stopCallbacks, METH_NOARGS, nullptr};

// Set in a forked child on the thread that forked, which is the interpreter's main thread there.
thread_local bool forked_here = false;
// The callback scopes open on this thread, and in a forked child those that were open on the thread
// that forked as it forked (the callback it forked in and those around it). A scope opened later in
// the child (a callback of a call that the child makes) closes into the child's own work; only the
// first of those open at the fork to close returns towards the work of the parent's other thread.
thread_local uint32_t open_scopes = 0;
thread_local uint32_t scopes_at_fork = 0;

bool (*call_lost)() = nullptr;

// Ends a forked child whose thread works for a call that is not in it; with the lock.
[[noreturn]] void endLostChild() {
	for(const char *name : {"stdout", "stderr"}) {
		PyObject *stream = PySys_GetObject(name);
		PyObject *done = stream != nullptr && stream != Py_None ? PyObject_CallMethod(stream, "flush", nullptr) : nullptr;
		Py_XDECREF(done);
		PyErr_Clear();
	}
	static const char line[] = "kalvoren: a forked child ends at the return of a callback of a pool's task that works for a call "
							   "of another thread of its parent: that call is not in the child\n";
	ssize_t written = write(2, line, sizeof(line) - 1);
	(void)written;
	_exit(PyLostCallStatus);
}

// An engine thread's thread state is made without the interpreter lock, under a lock of the
// interpreter's own that CPython 3.11 takes in a forked child before it makes it anew: a fork as
// another thread makes one would leave the child waiting for good. They are made under this mutex,
// which a fork takes first.
std::mutex &making() {
	// never destroyed: engine threads may call back while the process ends
	static std::mutex *instance = new std::mutex();
	return *instance;
}

void beforeFork() { making().lock(); }
void afterForkInParent() { making().unlock(); }
// Only the thread that forked is in the child: no engine thread of the parent is on its way to the
// lock there.
void afterForkInChild() {
	new(&making()) std::mutex();
	main_thread = PyThread_get_thread_ident();
	arriving.store(0);
	forked_here = true;
	scopes_at_fork = open_scopes;
}

} // namespace

bool pyNoteMainThread() {
	static const bool registered = pthread_atfork(&beforeFork, &afterForkInParent, &afterForkInChild) == 0;
	if(!registered) {
		PyErr_SetString(PyExc_RuntimeError, "can't register the module's fork handlers");
		return false;
	}
	if(_PyOS_IsMainThread()) {
		main_thread = PyThread_get_thread_ident();
		return true;
	}
	// imported on another thread: the threading module knows the main one
	PyObject *threading = PyImport_ImportModule("threading");
	PyObject *thread = threading != nullptr ? PyObject_CallMethod(threading, "main_thread", nullptr) : nullptr;
	PyObject *ident = thread != nullptr ? PyObject_GetAttrString(thread, "ident") : nullptr;
	if(ident != nullptr) main_thread = PyLong_AsUnsignedLong(ident);
	Py_XDECREF(ident);
	Py_XDECREF(thread);
	Py_XDECREF(threading);
	return PyErr_Occurred() == nullptr;
}

void pyNoteLostCallCheck(bool (*check)()) { call_lost = check; }

bool pyOnMainThread() { return PyThread_get_thread_ident() == main_thread; }

bool pyLockHeld() {
	if(_Py_IsFinalizing() && PyThread_get_thread_ident() != main_thread) return false;
	return PyGILState_Check() != 0;
}

bool pyInterpreterEnding() {
	return _Py_IsFinalizing() != 0 || !Py_IsInitialized();
}

bool pyStopCallbacksAtExit() {
	ending.store(false);
	PyObject *atexit = PyImport_ImportModule("atexit");
	PyObject *hook = atexit != nullptr ? PyCFunction_New(&stop_callbacks, nullptr) : nullptr;
	PyObject *done = hook != nullptr ? PyObject_CallMethod(atexit, "register", "O", hook) : nullptr;
	Py_XDECREF(done);
	Py_XDECREF(hook);
	Py_XDECREF(atexit);
	return done != nullptr;
}

PyCallbackScope::PyCallbackScope() {
	// a thread without a thread state is an engine thread
	if(PyGILState_GetThisThreadState() == nullptr) {
		Arrival arrival;
		if(ending.load()) return;
		PyThreadState *thread_state = nullptr;
		{
			std::lock_guard<std::mutex> guard(making());
			thread_state = PyThreadState_New(PyInterpreterState_Main());
		}
		if(thread_state == nullptr) return;
		PyEval_RestoreThread(thread_state);
		made = true;
	} else {
		state = PyGILState_Ensure();
	}
	held = true;
	open_scopes++;
	PyErr_Fetch(&type, &value, &traceback);
}

PyCallbackScope::~PyCallbackScope() noexcept(false) {
	if(!held) return;
	uint32_t depth = open_scopes--;
	if(!pyLockHeld()) return;
	if(forked_here && depth <= scopes_at_fork && call_lost != nullptr && call_lost()) endLostChild();
	PyErr_Restore(type, value, traceback);
	if(!made) {
		PyGILState_Release(state);
	} else if(forked_here) {
		// In a forked child the thread that forked is the interpreter's only one: deleting its state
		// would leave none, and CPython 3.11 would then hand out its initial thread state again,
		// which it still takes for in use, and abort. The state stays, as an interpreter thread's
		// own does.
		PyEval_SaveThread();
	} else {
		PyThreadState_Clear(PyThreadState_Get());
		PyThreadState_DeleteCurrent();
	}
}

} // namespace Kalvoren
