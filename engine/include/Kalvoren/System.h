// The process and its surroundings: environment variables, shared libraries, running programs
// and the thread id.
#pragma once

#include <Kalvoren/String.h>

namespace Kalvoren {

class KALVOREN_API System {
public:
	System() = delete;

	// The system's id of the calling thread.
	static uint32_t getThreadID();

	// Sets a variable of the process environment (a null value removes it); false for an empty
	// name or one with '=' or a NUL in it. getEnvironment gives "" for a variable that is not set.
	static bool setEnvironment(const char *name, const char *value);
	static bool setEnvironment(const String &name, const char *value);
	static String getEnvironment(const char *name);
	static String getEnvironment(const String &name);

	// Shared libraries by file name or path (the system's search rules apply). getFunction and
	// closeLibrary take only handles that loadLibrary gave and that are not closed yet: any other
	// value finds nothing and closes nothing.
	static void *loadLibrary(const char *name);
	static void *loadLibrary(const String &name);
	static void *getFunction(void *handle, const char *name);
	static void *getFunction(void *handle, const String &name);
	static void closeLibrary(void *handle);

	// Runs a program. The command is the program and its arguments, separated by blanks; single
	// and double quotes group and a backslash takes the next character as it is. No shell reads
	// the command: nothing in it is expanded or redirected. The program is found on the PATH.
	// Without wait: true when it started. With wait: true when it ran and exited with status 0; a
	// wait that the interrupt check ends (setInterruptCheck) fails and leaves the program running,
	// collected once it ends. The program starts with every signal at its default action and none
	// blocked.
	static bool exec(const char *command, bool wait = false);
	static bool exec(const String &command, bool wait = false);
	// Opens a document or address with the desktop's program for it (xdg-open); false where
	// there is no desktop session or the opener cannot start.
	static bool open(const char *command);
	static bool open(const String &command);

	// A wait for a peer that a signal interrupts (a socket's accept, connect, select, reads and
	// writes, a pipe or device opened or read by name, a File's opens, reads and writes of a pipe,
	// a device or a command and its close's wait for the command, exec's wait for its program, a
	// shader compile) asks the check
	// whether to end: true ends it, and the call fails as when the peer is gone (a read or write
	// that moved some bytes gives their count; a close leaves the command running, collected once it
	// ends); false, or no check, waits on. A blocking socket's or descriptor's read or write that a
	// signal cuts short asks it too. A program whose signal handlers decide sets it (the Python
	// module: whether a handler raised). It runs on the waiting thread, which may be any; null
	// removes it.
	//
	// A program whose handlers run on some threads only, or that can tell whether a signal came that
	// no handler has run for yet, sets a look as well: it runs on the waiting thread before each wait
	// for a peer, and must be cheap (no lock that another thread may hold long). Elsewhere: no
	// handler runs on this thread, and its waits go on whatever signal comes, the check unasked.
	// Quiet: handlers run here and no signal waits for one. Due: a signal came that a handler has yet
	// to run for (or the call was ended by one already): the check is asked before the wait begins,
	// and is asked to run the handlers, so that the look says Due again only for a signal that comes
	// after. On a thread where the look says Quiet, a wait for a peer looks again at least every
	// InterruptSlice microseconds: a signal that came between the look and the wait, or that another
	// thread took (whose handler runs here all the same), ends it then. Without a look, waits ask the
	// check only where a signal interrupts them.
	enum InterruptLook { InterruptElsewhere, InterruptQuiet, InterruptDue };
	using InterruptCheck = bool (*)();
	using InterruptLooker = InterruptLook (*)();
	static constexpr int64_t InterruptSlice = 50000;
	static void setInterruptCheck(InterruptCheck check, InterruptLooker look = nullptr);
};

} // namespace Kalvoren
