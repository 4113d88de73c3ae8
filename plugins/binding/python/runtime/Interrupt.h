// The module's answers to the engine's questions about signals before and during a wait for a peer
// (System::setInterruptCheck, set as the module is imported): as with Python's own calls, a wait
// ends when a handler raises (Ctrl-C's KeyboardInterrupt), and goes on after one that does not (a
// handler that counts) and on threads other than the main one, where no handler runs. A call that
// keeps the interpreter lock while it waits (none should) waits on: nothing else of the script runs
// then, its handlers neither.
#pragma once

namespace Kalvoren {

// Runs the script's signal handlers on the main thread, taking the interpreter lock for them. A
// handler's exception is kept for the wrapper that made the engine call, which raises it as the call
// returns (pyKeepForWrapper); while it is kept, every later wait of the call ends as well, and the
// call's callbacks answer their default result without running.
bool pyInterruptEndsWait();

// The look before each wait, without the interpreter lock (System::InterruptLook, in the same
// order): Elsewhere off the main thread (and where the lock is held), Due where a signal came whose
// handler has not run yet (the interpreter's own flag of signals pending, which the handlers' run
// clears) or where the call keeps an exception already, Quiet otherwise.
enum class PyInterruptLook { Elsewhere, Quiet, Due };
PyInterruptLook pyInterruptLook();

} // namespace Kalvoren
