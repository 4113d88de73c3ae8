// The objects of one kind in the program, each of which a forked child puts right.
#pragma once

#include "source/ForkLock.h"
#include "source/Linked.h"

#include <mutex>

namespace Kalvoren {

// The objects of a kind (Item, with previous and next members and forked()), linked through them,
// so that a forked child runs forked() on each, its only thread, with the list held. Never
// destroyed: objects may go while the program ends. The lock, a leaf of those that a fork takes, is held across fork, so that
// the child finds it free and the list whole.
// A source file of the kind registers the fork's handlers at load: a namespace-scope
// `const bool ... = ForkedList<Item>::atFork();`.
template <class Item> class ForkedList {
public:
	static void link(Item *item) {
		ForkedList &items = get();
		std::lock_guard<std::mutex> guard(items.mutex);
		items.list.link(item);
	}
	static void unlink(Item *item) {
		ForkedList &items = get();
		std::lock_guard<std::mutex> guard(items.mutex);
		items.list.unlink(item);
	}
	static bool atFork() {
		return Kalvoren::atFork(
			ForkStep::Leaves,
			[] { get().mutex.lock(); },
			[] { get().mutex.unlock(); },
			[] {
				for(Item *item = get().list.first; item != nullptr; item = item->next) item->forked();
				get().mutex.unlock();
			});
	}

private:
	static ForkedList &get() {
		static ForkedList *items = new ForkedList();
		return *items;
	}

	std::mutex mutex;
	Linked<Item> list;
};

} // namespace Kalvoren
