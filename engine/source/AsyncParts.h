// How the engine's calls wait for work of their own on a task pool (engine/source/Async.cpp): the
// one way, for every call given a pool. Nothing here is part of the public interface.
#pragma once

#include <Kalvoren/Async.h>

#include <cstdint>
#include <functional>

namespace Kalvoren {

// When the calling thread takes parts that no thread of the pool has taken.
enum class Claims : uint8_t {
	// At once, beside the pool's threads: work that calls no script, where the caller is a thread
	// like any other.
	AtOnce,
	// Where the pool leaves them untaken, as its state says: on a thread that works for a task of
	// the pool (a thread of it, or one that runs a part of a call that such a task made, at any
	// depth: the pool's threads may all wait for it), where the pool runs no thread, where no task
	// of the call is left to take them (Async::clear dropped them), and where no thread of the pool
	// waits free to take the call's next queued helper before the tasks ahead of it (the pool's
	// threads may all run other work, which may wait for what this call holds). A free thread that
	// a loaded machine schedules late keeps its parts, so that callbacks run on the pool.
	Untaken,
};

// Runs work(0) to work(count - 1), each once, on the pool's threads and on the calling thread, and
// returns once every part that began has ended, however it left (a part's thread ended by its
// interpreter included). The calling thread runs the parts that no thread took, as claims says, so
// a wait for one's own work never waits for a part that no thread will run. Without a running pool
// the calling thread runs them all. False where a part was lost: the call's thread forked (in a
// callback of its work) while a thread that the child lacks ran the part.
bool runParts(Async *async, uint32_t count, const std::function<void(uint32_t)> &work, Claims claims);

} // namespace Kalvoren
