// The engine task pool as kalvoren.Async; other classes take it for their Async* parameters.
#pragma once

#include <Kalvoren/Async.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(Async)

// Async* parameters take a task pool or nothing: another object ends the call with pyAsync_get's error.
template <> inline constexpr bool Kalvoren::pyRefusalEndsCall<Kalvoren::Async> = true;
// A call given a task pool may wait for its threads, whose callbacks take the interpreter lock: it
// runs without the lock.
template <> inline constexpr bool Kalvoren::pyWaitsForThreads<Kalvoren::Async> = true;
// The pool takes tasks, waits and stops under locks of its own: threads share it without holds,
// so that calls on other objects that share one pool run side by side.
template <> inline constexpr bool Kalvoren::pyGuardsItself<Kalvoren::Async> = true;
