// Calls that may wait in the kernel where no poll can watch them, run where a close reaches them.
#pragma once

#include <atomic>
#include <functional>
#include <pthread.h>
#include <sys/types.h>

namespace Kalvoren {

// A helper thread, kept from call to call, for calls that may wait in the kernel where poll cannot
// watch them: the read or write of a pty or a terminal that another reader or writer may have
// beaten to the bytes (or the room) that poll found, or an open of a FIFO that waits for its other
// end. The caller hands the call over and waits in poll beside an event of its own, which a close
// sets, and takes Ctrl-C there as every wait for a peer does (source/Interrupt.h). A wait that ends
// so cancels the helper (the C library's thread cancellation, whose signal no program can take for
// itself, so no handler of the program's is ever replaced or called) and waits for it to end; the
// next call starts another. The helper has every other signal blocked: no handler of the program's
// runs there.
//
// A cancellation may meet the call just as it completes, and then what the call returned is lost:
// so a call leaves its outcome in a kernel object that the caller reads afterwards (bytes in a pipe
// of its own, a descriptor sent over a socket), never only in the helper's memory.
class Aside {
public:
	enum Outcome {
		// the call returned
		Done,
		// the event was set, or an interrupt ended the wait: the helper was cancelled, and is gone (in
		// a child that a signal's handler forked meanwhile, the helper is the parent's, and is let be)
		Ended,
		// no helper could start, and the call did not run
		NoThread,
	};

	Aside() = default;
	// Ends an idle helper and waits for it (never one that runs a call).
	~Aside();
	Aside(const Aside &) = delete;
	Aside &operator=(const Aside &) = delete;

	// Runs call(context) on the helper, waiting beside the event wake.
	Outcome run(void (*call)(void *), void *context, int wake);

	// On the helper, in a call: gives it a table of descriptors of its own that holds only those
	// given (and the helper's own), so that a descriptor that a cancelled call opened closes as the
	// helper ends. False where the system cannot; the call then goes on in the shared table.
	bool isolate(int first, int second);

	// In a forked child, where the helper is the parent's: it is let go without a word to it.
	void forget();

private:
	bool start();
	void finish();
	static void *serve(void *self);

	pthread_t thread{};
	bool running = false;
	// the process whose thread the helper is
	pid_t process = -1;
	// events: a call is handed over (the helper waits on it), the call returned
	int work = -1;
	int done = -1;
	std::atomic<void (*)(void *)> call{nullptr};
	void *context = nullptr;
};

// /proc's name of one of the thread's descriptors, which opens what it refers to anew.
const char *descriptorPath(int fd, char (&path)[32]);

// An open by name that may wait for a peer. The name is looked up first (O_PATH, which opens
// nothing), and only a FIFO that it finds, opened to read or to write (not both), may wait, for its
// other end: aside, beside the event that goes gives (-1: none), so that a close that sets it, or an
// interrupt (source/Interrupt.h), ends the wait. Nothing else waits, whatever the name names
// meanwhile: it opens at once, not blocking. goes(wake) is asked before each step, the lookup and
// then the open of what it found: false (errno set) ends the open there. wake is null but where that
// open may wait, and then goes sets it. The descriptor, close-on-exec (a FIFO opened aside blocks);
// -1 with errno (EINTR where the wait was ended), again set where the name is to be looked up anew
// (a FIFO came there meanwhile, or a signal whose handler lets the look go on interrupted it).
int openNamed(const char *name, int flags, const std::function<bool(int *wake)> &goes, bool &again);

// An open by name of a load or a save, which may wait for a pipe's other end where the name is a FIFO
// (openNamed, beside no event): the descriptor, close-on-exec and not blocking, for readForPeer and
// writeForPeer; -1 with errno (EINTR where an interrupt ended the wait).
int openForPeer(const char *name, int flags);

} // namespace Kalvoren
