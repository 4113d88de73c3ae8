// The module's answer to the engine's question whether a wait for a peer that a signal interrupted
// ends (System::setInterruptCheck, set as the module is imported): as with Python's own calls, it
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

} // namespace Kalvoren
