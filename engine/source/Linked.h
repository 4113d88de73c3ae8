// A list of items linked through their own previous and next members, so that linking one needs
// no memory (an item may live on a caller's stack). Whoever uses the list guards it.
#pragma once

namespace Kalvoren {

template <class Item> struct Linked {
	Item *first = nullptr;

	void link(Item *item) {
		item->previous = nullptr;
		item->next = first;
		if(first != nullptr) first->previous = item;
		first = item;
	}
	// An item that is in no list stays as it is.
	void unlink(Item *item) {
		if(item->previous == nullptr && first != item) return;
		if(item->previous != nullptr) item->previous->next = item->next;
		else first = item->next;
		if(item->next != nullptr) item->next->previous = item->previous;
		item->previous = item->next = nullptr;
	}
};

} // namespace Kalvoren
