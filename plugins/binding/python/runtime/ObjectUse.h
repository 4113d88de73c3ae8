// Engine objects that threads share. A call that lets the interpreter lock go (runtime/Wrapper.h,
// withoutLock) works on its engine objects while other threads run scripts, so it holds them for
// its span: a call of another thread that uses one of them waits, with the lock let go, until the
// holder is done, as a thread waits for a buffered file of Python's that another thread reads.
//
// The rules the holds keep:
// - What a call does to an object decides whom it waits for. Read (a getter, a form that takes the
//   object const, a method whose name says it reads: getX, isX, hasX, findX, toX, save...) runs
//   beside other calls that read it and waits for one that changes it; Change (any other form: it
//   may change the object, or free or reallocate what it holds) waits for every other call on it.
// - An object is known by its whole: a part (a node of a document, a geometry of a mesh, an
//   attribute of a geometry) waits as the document or mesh that it belongs to does, and an object
//   whose calls use what another keeps waits as that one does (a canvas's elements and fonts, and a
//   root over the canvas, as the canvas) (pyUseKey, runtime/HandleType.h; SharedObject::whole).
// - A call works on the objects it waited for: a wait lets other threads give a Python object of
//   the call another engine object (a second __init__, a node moved to another document), so after
//   one the call names its objects again and waits for those (pyAwaitNamed). What a call holds
//   without the lock it owns until it returns (runtime/Wrapper.h, Held): dropping the Python object
//   that owned it frees nothing under the call.
// - A callback acts for the call that runs it, on the calling thread or on a task pool's thread
//   (a task carries the call that queued it, Async::setTaskContext): it reads that call's objects
//   and those of the calls that call runs in, without waiting, and changing one of them raises
//   RuntimeError (the engine works on the object under the callback); for the objects of other
//   calls it waits as any thread does.
// - A call that keeps the lock throughout takes no hold: nothing else runs while it works. One that
//   keeps the lock but runs a script callback is paused under it while the callback runs: it holds
//   its objects then, as a change (its work goes on afterwards). A call of another thread that would
//   work on one of them without the lock waits until the callback returns. A change of one, by the
//   callback or by a call of another thread that keeps the lock (which runs, as the callback does,
//   while the paused call waits), is refused to the callback and waits on another thread, unless the
//   call's class keeps whole under that (pyReentrant: a window's run loop, a canvas's draw, the
//   controls' and dialogs' events), which takes both, for every object of the call (a canvas's draw
//   callbacks record into the command it draws with, its create callback may make its device anew).
// - Waiters get their turns in the order they came: a call waits for the holds it cannot go beside
//   and for the calls that came before it and wait for what it uses in a way it cannot go beside
//   (a change waiting is not passed by later reads, and a holder that takes the same object again
//   and again, keeping the lock between, lets a waiter in). A callback never waits behind a waiter
//   that waits for the callback's own call.
// - A call that a thread makes while a call of its own waits for its turn (a signal handler that the
//   wait runs, a collection's callback or a finalizer under it) never waits behind that call, nor
//   behind a waiter that waits for it: the waiting call goes on only once it has returned. It goes on
//   where the holds let it, or waits for them (its thread's waiting call with it), and a wait of
//   another thread behind its thread's waiting call waits for it as well.
// - Only a wait that would never end is refused (RuntimeError): one whose holder waits, through
//   other threads and their calls, for this thread's call, or for a call of this thread that waits
//   under it. A wait for a task pool's tasks (Async's wait and shutdown, PyPoolWait) is such a way
//   too: the calls that its thread acts for wait for the tasks of that pool that the wait waits for,
//   and so for the threads that run them, or that work for them one pool or more deeper (a part of a
//   pooled call that the task made, whose callback made another...: Async::getThreadWork names that
//   chain, and Async::waitWaitsFor, asked by waitsFor in ObjectUse.cpp, says whether the wait waits
//   for it). Such a thread may wait for an object, or for another pool in turn: a way passes any
//   number of held objects and waits for pools, in any order, and a waiter on a way that leads back
//   to it is refused. A task that a wait runs on its own thread (a wait on a pool from one of its
//   threads runs queued tasks) is refused a wait for the calls that the waiting thread acts for.
//   A ring of waits for pools alone is the engine's to end (its wait returns false); every ring that
//   passes a held object passes a waiter for it, which is refused.
// - A waiter is judged whatever the number of waiters and of the ways between them. Each change of
//   the holds and waiters (a hold made or let go, a waiter come or gone, a wait for a pool begun or
//   ended) is looked at once, under the holds' mutex, and every waiter gets its verdict. Where no
//   way of waiting can lead back to a waiter's own call or thread (no waiter is kept out by a hold
//   that a waiter's thread works for, no thread waits twice, made a hold while it waits or waits for
//   a pool), the counts of the waiters and holds that the change touches give the verdicts: a
//   waiter goes on once no hold keeps it out and no earlier waiter uses its objects in a way they
//   cannot go beside. Otherwise the table is looked at as a whole, in time that grows with the
//   waiters, holds and objects (a search of the waiters before it, or of their turns, where its wait
//   may lead back to it). Only the waiters that may go on, or whose wait is refused, wake (each on
//   its own condition variable). A waiter looks at the table itself only where a look had no memory.
// - The holds' own mutex is never held while Python code runs or while an allocation of Python's
//   may collect: errors are raised after it is let go.
// - A forked child starts with the holds and waiters of the thread that forked only (the others'
//   threads are not in the child). It keeps the holds of every call that thread works for as well
//   (a pool task's callback that forked works for a call of another thread, and a task that a wait
//   for a pool runs works for the waiting call too), for good: their calls never return there. A
//   task's callback that forked for a call of another thread ends the child as it returns
//   (runtime/Trampoline.h): the rest of the task works on that call's state, which the child lacks. The thread's callbacks
//   are refused a change of their objects as before, and a call of another thread of the child that
//   would wait for one is refused (RuntimeError).
//
// - The drop of a part's last handle (a node taken out of its document) lets the part go, which
//   changes its whole. It never waits: where a call holds the whole, the drop hands the handle over
//   to the whole (pyHandOverPart), and the part is let go once no call holds the whole, by the
//   thread that lets the last hold go or by the next call that finds the whole free, always with
//   the interpreter lock (which keeps out the calls that keep the lock, as a hold keeps out those
//   that let it go). A part whose whole a call holds for good (a daemon thread's at exit, a call of
//   another thread of a forked child's parent) is left to the process's end.
//
// When no object is held, nobody waits and no part waits for its whole, a call asks nothing but one
// load (pyObjectsHeld), so a call on objects that no other call uses costs what it did before.
#pragma once

#include <Python.h>

#include <Kalvoren/Handle.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace Kalvoren {

enum class PyAccess : uint8_t { Read, Change };

// A class whose engine objects guard themselves against use from several threads at once (a task
// pool): its objects are never held, and calls on them never wait.
template <class Type> inline constexpr bool pyGuardsItself = false;
// The same, told by the object (a stream over a socket): a class specialises this with
// `static bool guards(const Class &)`; a derived class has its base's answer (runtime/HandleType.h).
template <class Type> struct PyGuards;
// A class whose engine calls stay whole when the script callbacks that they run on the calling
// thread change the objects that they work on (a window whose close callback destroys it, a
// canvas whose draw callbacks reorder it): such a call that keeps the lock lets its callbacks
// change its objects. A derived class has its base's answer (runtime/HandleType.h).
template <class Type> inline constexpr bool pyReentrant = false;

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
	// takes the other's objects (the items past its count were never set)
	PyUses &operator=(PyUses &&other) noexcept {
		for(size_t i = 0; i < other.count && i < Inline; i++) items[i] = other.items[i];
		count = other.count;
		capacity = other.capacity;
		lost = other.lost;
		more = std::move(other.more);
		other.count = other.capacity = 0;
		return *this;
	}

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
	// the same objects in the same order, each used the same way
	bool operator==(const PyUses &other) const {
		if(count != other.count || lost != other.lost) return false;
		for(size_t i = 0; i < count; i++) {
			if((*this)[i].key != other[i].key || (*this)[i].access != other[i].access) return false;
		}
		return true;
	}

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

// Holds, waiters and parts handed over to their wholes, anywhere in the process; a hold begins with
// the interpreter lock held.
extern std::atomic<size_t> pyHeldObjects;
inline bool pyObjectsHeld() { return pyHeldObjects.load(std::memory_order_relaxed) != 0; }

// Waits, with the lock let go, until the call may use the objects of the list as it asks (see the
// rules above); true then. False with an exception set where the call must not go on: RuntimeError
// for a change of an object of the call that runs this callback, or for a wait that would never
// end, and whatever a signal handler of the main thread raised meanwhile (Ctrl-C ends the wait).
// Head names the call; holding tells that it will hold the objects itself, without the lock;
// waited, where given, is set when the call had to wait (other threads ran meanwhile).
bool pyAwaitObjects(const PyUses &uses, const char *head, bool holding = false, bool *waited = nullptr);
// The same for the objects that name lists (uses holds what it listed first). A wait lets other
// threads run, and they may give a Python object of the call another engine object (a second
// __init__, a part moved to another whole): the call then names its objects again and, where they
// changed, waits for the new ones, so that it works on the objects it waited for.
template <class Name> bool pyAwaitNamed(PyUses &uses, const char *head, bool holding, Name &&name) {
	for(;;) {
		bool waited = false;
		if(!pyAwaitObjects(uses, head, holding, &waited)) return false;
		if(!waited) return true;
		PyUses named;
		name(named);
		if(named == uses) return true;
		uses = std::move(named);
	}
}

// Holds the objects of a call while it runs without the lock: made with the lock held once the
// call's objects are free (pyAwaitObjects), let go after the call, with or without the lock. The
// hold lives in the call's frame and is linked into the process's list: taking it needs no
// memory, so it cannot fail. While it lives, the thread acts for it: callbacks that run here, and
// the tasks that the call queues on a pool, are its own (Async's task context names it).
class PyObjectHold {
public:
	explicit PyObjectHold(const PyUses &uses, bool paused = false, bool reentrant = false);
	// The copy that a forked child keeps of a hold that another thread of the parent made, for the
	// forking thread that acts for it (see the rules above): in memory of the child's own, never let
	// go, as its call never returns there.
	PyObjectHold(const PyUses &uses, const PyObjectHold &original);
	~PyObjectHold();
	PyObjectHold(const PyObjectHold &) = delete;
	PyObjectHold &operator=(const PyObjectHold &) = delete;

	const PyUses &uses;
	// the hold of a call that keeps the lock but runs a script callback (see PyPausedCall), and
	// whether its callbacks may change its objects (pyReentrant)
	const bool paused;
	const bool reentrant;
	// kept by a forked child for its forking thread (see above)
	const bool forked = false;
	// this hold's number, and that of the hold whose work the thread did as it was made
	uint64_t id = 0;
	uint64_t parent = 0;
	unsigned long thread = 0;
	bool linked = false;
	PyObjectHold *previous = nullptr;
	PyObjectHold *next = nullptr;
};

// The last handle of a part, handed over to its whole by the part's drop (runtime/HandleType.h): key
// names the whole, and free lets the handle (and with it the part) go.
struct PyDroppedPart {
	const void *key;
	void (*free)(PyDroppedPart *part);
	// the parts handed over to the same whole; in the first of them, how many they are and the first
	// part of the next whole
	PyDroppedPart *next = nullptr;
	size_t count = 0;
	PyDroppedPart *other = nullptr;
};
// Takes the part where a call holds its whole (true): it is let go once no call holds the whole (see
// the rules above). False where nothing holds the whole: the caller lets it go now, with the lock.
// Asked with the interpreter lock held.
bool pyHandOverPart(PyDroppedPart *part);
// Whether a call holds the object that key names.
bool pyObjectHeld(const void *key);

// A call that keeps the interpreter lock may still let it go to other threads: while it runs a
// script callback, the interpreter switches threads as it does in any script. The engine's work of
// the call is paused under the callback then (see the rules above). The call names its objects
// only if a callback runs: it leaves a frame on its thread (a few words), and the callback names
// the objects of the innermost frame and holds them while it runs.
struct PyCallFrame {
	void (*name)(const PyCallFrame &frame, PyUses &uses);
	const void *receiver;
	void *arguments;
	bool looks;
	bool reentrant;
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

// A wait for the tasks of the pool that key names (Async::getPoolKey), for its span: made and let
// go without the interpreter lock, around the engine's wait (Async's wait or shutdown). The holds
// follow it while the engine waits, as the engine tells (pyPoolWaitObserved): from once it has joined
// the engine's waits, which it does only where it waits for tasks that another wait does not close a
// ring with, until it ends.
class PyPoolWait {
public:
	explicit PyPoolWait(uintptr_t key);
	~PyPoolWait();
	PyPoolWait(const PyPoolWait &) = delete;
	PyPoolWait &operator=(const PyPoolWait &) = delete;

	const uintptr_t pool;
	const uint64_t acting;
	const unsigned long thread;
	// what the thread works for on pools as the engine's wait began (Async::getThreadWork)
	uintptr_t work = 0;
	// whether the engine waits, and whether the holds follow the wait
	bool observed = false;
	bool linked = false;
	// the waits for pools of this thread below this one (a wait on a pool from one of its threads
	// runs its tasks, whose callbacks may wait in turn)
	PyPoolWait *const outer;
	PyPoolWait *previous = nullptr;
	PyPoolWait *next = nullptr;

	void leave();
};

// What the engine tells of its waits for pools' tasks (Async::setWaitObserver): the module passes
// this to it as it is imported.
void pyPoolWaitObserved(uintptr_t pool, uintptr_t waiting, bool begins);

// The module calls this as it is imported: it hands over the engine's task context (Async's word
// of a thread that the tasks it queues carry to a pool's threads, which tells a callback there whom
// it acts for), the word of what a thread works for on pools and the question whether a wait for a
// pool waits for a thread that works so (Async::getThreadWork, Async::waitWaitsFor), and registers
// what a fork does to the holds. Until then every thread acts for its own holds only.
bool pyObjectUseInit(uintptr_t (*get_context)(), void (*set_context)(uintptr_t), uintptr_t (*thread_work)(), bool (*waits_for)(uintptr_t, uintptr_t, uintptr_t));

} // namespace Kalvoren
