// Engine objects that threads share. A call that lets the interpreter lock go (runtime/Wrapper.h,
// withoutLock) works on its engine objects while other threads run scripts, so it holds them for
// its span: a call of another thread that uses one of them waits, with the lock let go, until the
// holder is done, as a thread waits for a buffered file of Python's that another thread reads.
//
// What a call does to an object decides whom it waits for:
//	Read       it reads the object (a getter, a form that takes it const): it runs beside a call
//	           that only reads it too, and waits for one that changes it;
//	Look       it reads the object by what its name says (getX, isX, save...): it waits for every
//	           call of another thread, but a callback of the holding call may make it;
//	Change     it may change the object, or free or reallocate what the object holds: it waits
//	           for every call of another thread, and a callback of the holding call that makes it
//	           gets a RuntimeError instead (the engine works on the object under the callback).
// A callback that the holding call runs, on the calling thread or on one of the engine's own
// threads (a task pool's), counts as that call: it never waits for its own call's objects.
//
// A call that keeps the lock throughout takes no hold: nothing else runs while it works. When no
// object is held anywhere a call asks nothing but one load (pyObjectsHeld), so a call on objects
// that no other call uses costs what it did before.
#pragma once

#include <Python.h>

#include <Kalvoren/Handle.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>

namespace Kalvoren {

enum class PyAccess : uint8_t { Read, Look, Change };

// A class whose engine objects guard themselves against use from several threads at once (a task
// pool): its objects are never held, and calls on them never wait.
template <class Type> inline constexpr bool pyGuardsItself = false;
// The same, told by the object (a stream over a socket): a class specialises this with
// `static bool guards(const Class &)`; a derived class has its base's answer (runtime/HandleType.h).
template <class Type> struct PyGuards;

struct PyUse {
	const void *key;
	PyAccess access;
};

// The objects of one call: a few in place, more (a list of engine objects) on the heap.
class PyUses {
public:
	PyUses() = default;
	PyUses(const PyUses &) = delete;
	PyUses &operator=(const PyUses &) = delete;

	// a null key (an empty handle) is no object
	void add(const void *key, PyAccess access) {
		if(key == nullptr) return;
		if(count < Inline) items[count++] = {key, access};
		else grow({key, access});
	}
	size_t size() const { return count; }
	const PyUse &operator[](size_t index) const { return index < Inline ? items[index] : more[index - Inline]; }
	// whether there was no memory for every object
	bool failed() const { return lost; }

private:
	static constexpr size_t Inline = 8;
	void grow(const PyUse &use);

	PyUse items[Inline];
	size_t count = 0;
	size_t capacity = 0;
	bool lost = false;
	std::unique_ptr<PyUse[]> more;
};

// The objects of a call that names none.
extern const PyUses pyNoUses;

// Calls that hold objects, anywhere in the process; a hold begins with the interpreter lock held.
extern std::atomic<size_t> pyHeldObjects;
inline bool pyObjectsHeld() { return pyHeldObjects.load(std::memory_order_relaxed) != 0; }

// Waits, with the lock let go, until no call of another thread holds an object of the list in a
// way its access must wait for; true then. False with an exception set where the call must not go
// on: RuntimeError for a change that a callback of the holding call asks for, or for a wait that
// would never end (the holder waits, through other threads, for this one), and whatever a signal
// handler of the main thread raised meanwhile (Ctrl-C ends the wait). Head names the call; holding
// tells that it will hold the objects itself, so it waits for the calls paused in a callback too.
bool pyAwaitObjects(const PyUses &uses, const char *head, bool holding = false);
// One object, for the hand-written functions (a data setter, a buffer view).
bool pyAwaitObject(const void *key, PyAccess access, const char *head);

// Holds the objects of a call while it runs without the lock: made with the lock held once the
// call's objects are free (pyAwaitObjects), let go after the call, with or without the lock. Each
// object's hold only reads it (Read) or may change it (any other access). The hold lives in the
// call's frame and is linked into the process's list: taking it needs no memory, so it cannot fail.
class PyObjectHold {
public:
	explicit PyObjectHold(const PyUses &uses, bool paused = false);
	~PyObjectHold();
	PyObjectHold(const PyObjectHold &) = delete;
	PyObjectHold &operator=(const PyObjectHold &) = delete;

	const PyUses &uses;
	// the hold of a call that keeps the lock but runs a script callback (see PyPausedCall)
	const bool paused;
	unsigned long thread = 0;
	PyObjectHold *previous = nullptr;
	PyObjectHold *next = nullptr;
};

// A call that keeps the interpreter lock may still let it go to other threads: while it runs a
// script callback, the interpreter switches threads as it does in any script. The engine's work of
// the call is paused under the callback then, and a call of another thread that would work on the
// same objects without the lock waits until the callback returns, as it waits for a holder; calls
// that keep the lock go on, as they did: they take turns with the paused call through the lock.
// The call names its objects only if a callback runs: it leaves a frame on its thread (a few
// words), and the callback names the objects of the innermost frame and holds them while it runs.
struct PyCallFrame {
	void (*name)(const PyCallFrame &frame, PyUses &uses);
	const void *receiver;
	void *arguments;
	bool looks;
	const PyCallFrame *previous;
};
// The hold of a script callback over the objects of the call that runs it on its own thread.
class PyPausedCall {
public:
	PyPausedCall();
	PyPausedCall(const PyPausedCall &) = delete;
	PyPausedCall &operator=(const PyPausedCall &) = delete;

private:
	PyUses uses;
	std::optional<PyObjectHold> hold;
};

// Whether this thread runs a script callback for the engine on a thread of the engine's own (a
// task pool's); such a callback acts for the call whose work runs there.
bool pyServingEngine();

} // namespace Kalvoren
