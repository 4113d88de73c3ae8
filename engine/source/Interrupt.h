// The engine's side of System::setInterruptCheck, for the waits that a signal interrupts (EINTR).
#pragma once

namespace Kalvoren {

// Whether the wait ends: the program's check says so; without a check it goes on.
bool interruptEndsWait();

} // namespace Kalvoren
