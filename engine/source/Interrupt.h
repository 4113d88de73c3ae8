// The engine's side of System::setInterruptCheck, for the waits that a signal interrupts (EINTR).
#pragma once

#include <cerrno>

namespace Kalvoren {

// Whether the wait ends: the program's check says so; without a check it goes on.
bool interruptEndsWait();

// Whether a system call that failed (a negative result) goes on: a signal interrupted it and the
// program's check lets the wait go on.
inline bool retriedAfterSignal(long long result) { return result < 0 && errno == EINTR && !interruptEndsWait(); }

} // namespace Kalvoren
