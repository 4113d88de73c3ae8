// The trampoline side of callbacks: Python callables as engine callbacks, written once for every
// callback signature. Class files state their callback setters as rows (runtime/Callback.h); the
// wrapper toolkit binds every callback parameter through what is here.
//
// A callback of signature S (the engine's Function<S>) is tested first and bound only once the
// whole form has been accepted:
//
//	using Pressed = void(ControlButton, float32_t, float32_t);
//	if(!pyCallbackCheck<Pressed>(func)) -> this form does not match (None and non-callables fail)
//	button.setPressedCallback(pyCallbackBind<Pressed>(func));
//
// Binding takes one reference to the callable and never gives it back: the engine may call any
// copy of the Function for as long as it likes, so every callable ever bound lives on until the
// process ends. An optional callable (the mesh progress callbacks) comes as null when absent:
// pyCallbackCheckOptional<S> accepts null, pyCallbackBindOptional<S> then gives an empty
// Function that the engine does not call.
//
// When the engine calls back, PyCallback<S>::trampoline takes the interpreter lock (from any
// thread; an engine thread calls no script once the interpreter exits), wraps each argument with PyType<Arg>::make, calls the callable with the argument tuple
// and answers: a bool callback is true only for the True object itself; a String callback gets
// the text of a str result, else an empty String; a void callback ignores the result. Any
// exception, also one from making the arguments (then the callable is not called), is printed
// and cleared; an exception the thread had pending before the call is kept. A SystemExit or
// KeyboardInterrupt is the exception: inside a wrapper's engine call (PyCallbackCall below) it
// is kept instead, the call's later callbacks answer their default result without running (so
// an engine loop fed by a bool callback ends), and the wrapper raises it again when the engine
// returns. One trampoline serves every callback type of one signature: the trampoline of a
// class's callback type (py<Class>_<Name>Callback) is PyCallback<S>::trampoline of its signature.
//
// A callback may pass its own argument conversion, a type with a static `make<Arg>(const Arg &)`:
// PyCallback<S, Conversion>; PyCallbackTextArguments<Text> is the default conversion with texts
// made by a function of the class's (a dropped file's name, None for no text). The wrapper toolkit
// finds a callback parameter `const Function<S> &` through PyCallbackOf<Function<S>>, which is
// PyCallback<S>, and one of type PyConvertedCallback<S, Conversion> through PyCallback<S, Conversion>.
#pragma once

#include <Python.h>

#include <Kalvoren/Function.h>
#include <Kalvoren/String.h>

#include "runtime/ObjectUse.h"
#include "runtime/PyType.h"

#include <atomic>
#include <type_traits>
#include <utility>

namespace Kalvoren {

// The default conversion of a callback's arguments: the module's one conversion trait.
struct PyCallbackArguments {
	template <class Type> static PyObject *make(const Type &value) { return PyType<Type>::make(value); }
};

// The default conversion, with the texts (const char*, null included) made by Text.
template <PyObject *(*Text)(const char *)> struct PyCallbackTextArguments {
	template <class Type> static PyObject *make(const Type &value) {
		if constexpr(std::is_same_v<Type, const char *>) return Text(value);
		else return PyType<Type>::make(value);
	}
};

// Prints the pending exception with its traceback to sys.stderr without recording it as the
// interpreter's last exception, and clears it; a SystemExit is printed like any other error, as it
// cannot end the process from inside an engine call. Inside a PyCallbackCall on this thread, a
// SystemExit or KeyboardInterrupt is kept for the wrapper instead (the first one; a later one is
// printed, as the script sees only the first).
void pyCallbackPrintError();

// Whether this thread holds the interpreter lock. A thread that waits for the lock while the
// interpreter finalises is ended by an unwind from inside the interpreter: the destructors on its
// way find the lock gone and must leave Python alone. Once finalising has begun no thread but the
// main one holds the lock again, and neither the lock's test (late in finalising it answers yes to
// every thread) nor the interpreter's own main-thread test (it needs a thread state) can be asked
// there, so another thread is told no by its identity alone.
bool pyLockHeld();
// Whether the interpreter has begun to end (or has ended): a thread without the lock then takes it
// no more, as that would end the thread.
bool pyInterpreterEnding();
// Notes the interpreter's main thread, for pyLockHeld; the module calls it as it is imported. In a
// forked child the thread that forked is the main one, as the interpreter has it there.
bool pyNoteMainThread();
// Whether the calling thread is that main thread, which runs the script's signal handlers; asked
// with or without the lock.
bool pyOnMainThread();
// The engine's answer whether the calling thread, in a forked child, works for a call whose thread
// is not in the child (Async::isCallLost); the module hands it over as it is imported. A callback
// that returns on such a thread ends the child (see PyCallbackScope).
void pyNoteLostCallCheck(bool (*check)());
// The exit status of such a child.
constexpr int PyLostCallStatus = 70;

// An engine call made by a wrapper, around which the engine may call scripts back on this thread:
// the script stops with Ctrl-C or sys.exit() in a callback as it would in its own code. Scopes
// nest (a callback may call the engine again); each raises only what was kept during its own span.
//
//	PyCallbackCall call;
//	bool ok = window.run(loop);
//	if(call.raiseKept()) return nullptr;
// What a thread keeps for the wrappers in whose engine calls it runs callbacks: the exception, and
// the depth of the innermost call whose span it was kept in (lowered to the enclosing call's as each
// call ends without raising it).
struct PyInterruption {
	uint32_t depth = 0;
	uint32_t kept_depth = 0;
	// the innermost call on this thread that keeps the lock while callbacks may run (runtime/ObjectUse.h)
	const PyCallFrame *frame = nullptr;
	PyObject *type = nullptr;
	PyObject *value = nullptr;
	PyObject *traceback = nullptr;
};
// Reached on every wrapper call: through a TLS descriptor, which once the thread's block is made
// costs a short call and no lookup (the module is opened with dlopen, so its storage is not
// placed with the process's own).
extern constinit thread_local PyInterruption pyInterruption;

class PyCallbackCall {
public:
	PyCallbackCall() : state(&pyInterruption) { state->depth++; }
	// printing may let the lock go and take it back: see PyCallbackScope
	~PyCallbackCall() noexcept(false) {
		if(state->type != nullptr) [[unlikely]] leaveKept();
		else state->depth--;
	}
	PyCallbackCall(const PyCallbackCall &) = delete;
	PyCallbackCall &operator=(const PyCallbackCall &) = delete;

	// Sets the SystemExit or KeyboardInterrupt kept during this call as the pending exception
	// (replacing any other) and answers true; false when there is none. Holds the interpreter lock.
	bool raiseKept() {
		if(state->type == nullptr || state->kept_depth < state->depth) return false;
		restoreKept();
		return true;
	}

private:
	// not raised by its wrapper: an outer call raises it, else it is printed as before
	void leaveKept();
	void restoreKept();

	PyInterruption *state;
};

// Set for good once a script callable is bound to the engine (a bound callable is kept for good):
// until then no engine call can run a script, so a call that keeps the interpreter lock throughout
// needs no PyCallbackCall around it.
extern std::atomic<bool> pyCallbacksBound;
inline bool pyCallbacksMayRun() { return pyCallbacksBound.load(std::memory_order_relaxed); }

// Whether this thread keeps a SystemExit or KeyboardInterrupt for a wrapper: callbacks then do
// not run.
bool pyCallbackInterrupted();

// Keeps the pending exception for the wrapper in whose engine call this thread runs, as a
// callback's KeyboardInterrupt is kept (a signal handler's that ended a wait: any exception), so that
// the wrapper raises it as the call returns; one raised after another was kept is printed. False,
// leaving it pending, outside such a call. Holds the interpreter lock.
bool pyKeepForWrapper();

// The text of a str; the empty String after printing the error of one that has none.
String pyCallbackStrText(PyObject *result);

// The text of a String callback's result: a str or a String object gives its text, anything else
// the empty String. Never leaves an exception set. (The String object's conversion is the String
// class's, known where a callback with a text result is bound.)
template <class Text = String> String pyCallbackText(PyObject *result) {
	if(PyUnicode_Check(result)) return pyCallbackStrText(result);
	if(!PyType<Text>::check(result)) return String();
	const String &text = PyType<Text>::get(result);
	if(PyErr_Occurred() != nullptr) {
		pyCallbackPrintError();
		return String();
	}
	return text;
}

// Stops scripts from being called on engine threads once the interpreter begins to end: the module
// calls it as it is imported, and at the interpreter's exit (before its threads are ended) engine
// threads start no callback any more, their callbacks answering the default result. Callbacks
// already running end as the interpreter's own threads do.
bool pyStopCallbacksAtExit();

// The interpreter lock for one callback, from any thread; an exception that was pending on this
// thread is set aside for the call and restored afterwards. An engine thread gets a thread state for
// the callback, which goes with it, except on the thread that forked in a forked child, which keeps
// it. In a child that a callback forked on a pool's thread whose task works for a call of another
// thread of the parent, the callback's return ends the child (PyLostCallStatus, with a line on
// stderr, after Python's streams are flushed): the rest of the task works on that call's state,
// which lies in the memory of a thread that the child lacks. On an engine thread at the interpreter's exit it takes nothing (entered() is false). A thread
// that the finalising interpreter ends while it takes the lock, or while the script runs, unwinds
// from inside the interpreter: the destructor lets the unwind pass and leaves Python alone then.
class PyCallbackScope {
public:
	PyCallbackScope();
	~PyCallbackScope() noexcept(false);
	PyCallbackScope(const PyCallbackScope &) = delete;
	PyCallbackScope &operator=(const PyCallbackScope &) = delete;

	bool entered() const { return held; }

private:
	bool held = false;
	// whether the thread had no thread state before: an engine thread's is made for the callback
	bool made = false;
	PyGILState_STATE state = PyGILState_UNLOCKED;
	PyObject *type = nullptr;
	PyObject *value = nullptr;
	PyObject *traceback = nullptr;
};

// What the engine receives from a callable's result (a new reference, or null after an
// exception); the result is released.
template <class Result> Result pyCallbackResult(PyObject *result) {
	static_assert(std::is_void_v<Result> || std::is_same_v<Result, bool> || std::is_same_v<Result, String>,
		"callbacks answer nothing, a bool or a String");
	if(result == nullptr) {
		pyCallbackPrintError();
		return FunctionDetail::defaultResult<Result>();
	}
	if constexpr(std::is_void_v<Result>) {
		Py_DECREF(result);
	} else {
		Result answer = [&] {
			if constexpr(std::is_same_v<Result, bool>) return result == Py_True;
			else return pyCallbackText(result);
		}();
		Py_DECREF(result);
		return answer;
	}
}

template <class Signature, class Conversion = PyCallbackArguments> struct PyCallback;

template <class R, class... Args, class Conversion> struct PyCallback<R(Args...), Conversion> {
	using Outer = Function<R(Args...)>;
	using Inner = Function<R(Args..., PyObject *)>;

	// Whether the object can be bound; never raises, takes no reference.
	static bool check(PyObject *object) { return object != nullptr && PyCallable_Check(object); }
	static bool checkOptional(PyObject *object) { return object == nullptr || check(object); }

	// The Function the engine takes, calling the trampoline with the callable last. The object
	// must have passed check; it gains one reference, kept for good.
	static Outer bind(PyObject *callable) { return Outer(inner(callable)); }

	// An empty Function when the callable is absent (null).
	static Outer bindOptional(PyObject *callable) {
		Outer outer;
		if(callable != nullptr) outer = inner(callable);
		return outer;
	}

	static R trampoline(Args... args, PyObject *callable) {
		if(callable == nullptr || !Py_IsInitialized() || pyCallbackInterrupted()) return FunctionDetail::defaultResult<R>();
		PyCallbackScope scope;
		if(!scope.entered()) return FunctionDetail::defaultResult<R>();
		PyPausedCall paused;
		Reference arguments{PyTuple_New(sizeof...(Args))};
		if(arguments.object == nullptr || !fill(arguments.object, std::index_sequence_for<Args...>(), args...)) {
			pyCallbackPrintError();
			return FunctionDetail::defaultResult<R>();
		}
		return pyCallbackResult<R>(PyObject_Call(callable, arguments.object, nullptr));
	}

private:
	static Inner inner(PyObject *callable) {
		Inner inner(&trampoline);
		inner.template setArgument<sizeof...(Args)>(callable);
		Py_INCREF(callable);
		pyCallbacksBound.store(true, std::memory_order_relaxed);
		return inner;
	}

	struct Reference {
		PyObject *object;
		~Reference() noexcept(false) {
			if(object != nullptr && pyLockHeld()) Py_DECREF(object);
		}
	};

	// Stops at the first argument that cannot be made, so nothing after it is made.
	template <size_t... Index> static bool fill([[maybe_unused]] PyObject *tuple, std::index_sequence<Index...>, const Args &...args) {
		return (setItem(tuple, Index, Conversion::template make<Args>(args)) && ...);
	}
	static bool setItem(PyObject *tuple, Py_ssize_t index, PyObject *item) {
		if(item == nullptr) return false;
		PyTuple_SET_ITEM(tuple, index, item);
		return true;
	}
};

template <class Signature> bool pyCallbackCheck(PyObject *object) { return PyCallback<Signature>::check(object); }
template <class Signature> bool pyCallbackCheckOptional(PyObject *object) { return PyCallback<Signature>::checkOptional(object); }
template <class Signature> Function<Signature> pyCallbackBind(PyObject *callable) { return PyCallback<Signature>::bind(callable); }
template <class Signature> Function<Signature> pyCallbackBindOptional(PyObject *callable) {
	return PyCallback<Signature>::bindOptional(callable);
}

// A wrapper parameter of type Function<S> is a callback argument: PyCallbackOf<Function<S>> is
// its PyCallback; isPyCallbackArgument<T> tells the toolkit which parameters those are.
template <class Type> struct PyCallbackOf;
template <class Signature> struct PyCallbackOf<Function<Signature>> : PyCallback<Signature> {};
template <class Type> inline constexpr bool isPyCallbackArgument = false;
template <class Signature> inline constexpr bool isPyCallbackArgument<Function<Signature>> = true;

// A callback parameter whose arguments reach the script through a conversion of its own: the
// engine receives it as its Function<S>.
template <class Signature, class Conversion> struct PyConvertedCallback : Function<Signature> {
	PyConvertedCallback(const Function<Signature> &function) : Function<Signature>(function) {}
};
template <class Signature, class Conversion> struct PyCallbackOf<PyConvertedCallback<Signature, Conversion>> : PyCallback<Signature, Conversion> {};
template <class Signature, class Conversion> inline constexpr bool isPyCallbackArgument<PyConvertedCallback<Signature, Conversion>> = true;

} // namespace Kalvoren
