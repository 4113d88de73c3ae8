// The opens by name under way on a stream, which a close of the stream ends (File, Source): an
// open may wait for the other end of a pipe, and the stream stays closed after a close meanwhile.
#pragma once

#include "source/Linked.h"

#include <atomic>
#include <cstdint>

namespace Kalvoren {

class File;

// Closes a file for good, an open by name under way and every open that begins after it: the file
// of a source's open, which a close of the source ends wherever the file's open stands (before it
// began, looking the name up or waiting for a pipe's other end).
void shutFile(File &file);

// Each open (an Opening with the members closes, previous and next) is linked here while it may
// wait, and notes the count of closes as it begins, so that it can tell a close that came since.
// The stream's mutex guards it all, but for underWay, which is read without it.
template <class Opening> class Openings {
public:
	void begin(Opening &pending) {
		pending.closes = closes;
		list.link(&pending);
		count.fetch_add(1, std::memory_order_relaxed);
	}
	void end(Opening &pending) {
		list.unlink(&pending);
		count.fetch_sub(1, std::memory_order_relaxed);
	}
	// A close: stop(pending) ends each open under way, which then finds closedSince.
	template <class Stop> void close(Stop stop) {
		closes++;
		each(stop);
	}
	bool closedSince(const Opening &pending) const { return closes != pending.closes; }
	template <class Visit> void each(Visit visit) {
		for(Opening *pending = list.first; pending != nullptr; pending = pending->next) visit(*pending);
	}
	bool underWay() const { return count.load(std::memory_order_relaxed) != 0; }

private:
	uint64_t closes = 0;
	Linked<Opening> list;
	std::atomic<uint32_t> count{0};
};

} // namespace Kalvoren
