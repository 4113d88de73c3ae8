#include "source/Aside.h"

#include "source/Interrupt.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Kalvoren {

namespace {

void post(int event) {
	uint64_t one = 1;
	while(::write(event, &one, sizeof(one)) < 0 && errno == EINTR) {
	}
}

} // namespace

Aside::~Aside() {
	if(running) {
		call.store(nullptr, std::memory_order_release);
		post(work);
		pthread_join(thread, nullptr);
	}
	finish();
}

bool Aside::start() {
	work = eventfd(0, EFD_CLOEXEC);
	done = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	pthread_attr_t attributes;
	if(work < 0 || done < 0 || pthread_attr_init(&attributes) != 0) {
		finish();
		return false;
	}
	pthread_attr_setstacksize(&attributes, size_t(256) << 10);
	sigset_t all, mask;
	sigfillset(&all);
	pthread_sigmask(SIG_SETMASK, &all, &mask);
	process = getpid();
	running = pthread_create(&thread, &attributes, &serve, this) == 0;
	pthread_sigmask(SIG_SETMASK, &mask, nullptr);
	pthread_attr_destroy(&attributes);
	if(!running) finish();
	return running;
}

void Aside::finish() {
	running = false;
	if(work >= 0) ::close(work);
	if(done >= 0) ::close(done);
	work = done = -1;
}

void *Aside::serve(void *self) {
	Aside &aside = *static_cast<Aside *>(self);
	for(;;) {
		uint64_t count;
		// a cancellation point: a cancellation that came as the last call returned ends the helper here
		if(::read(aside.work, &count, sizeof(count)) < 0) {
			if(errno == EINTR) continue;
			return nullptr;
		}
		void (*handed)(void *) = aside.call.load(std::memory_order_acquire);
		if(handed == nullptr) return nullptr;
		handed(aside.context);
		post(aside.done);
	}
}

Aside::Outcome Aside::run(void (*handed)(void *), void *with, int wake) {
	if(!running && !start()) return NoThread;
	context = with;
	call.store(handed, std::memory_order_release);
	post(work);
	pollfd entries[2] = {{done, POLLIN, 0}, {wake, POLLIN, 0}};
	for(;;) {
		int ready = waitForPeer(entries, 2, -1);
		// a handler of a signal that interrupted the wait forked, and this is the child
		if(getpid() != process) {
			forget();
			return Ended;
		}
		// a call that returned as the close came has its outcome, and the helper serves on
		if(ready > 0 && entries[0].revents != 0) {
			uint64_t count;
			while(::read(done, &count, sizeof(count)) < 0 && errno == EINTR) {
			}
			return Done;
		}
		// the event was set, an interrupt ended the wait, or poll failed
		if(ready != 0) break;
	}
	pthread_cancel(thread);
	pthread_join(thread, nullptr);
	finish();
	return Ended;
}

bool Aside::isolate(int first, int second) {
	int keep[] = {first, second, work, done};
	std::sort(std::begin(keep), std::end(keep));
	// the table is copied up to the highest descriptor kept, and the others close in the copy
	if(keep[3] < 0 || close_range(unsigned(keep[3]) + 1, ~0U, CLOSE_RANGE_UNSHARE) != 0) return false;
	unsigned from = 0;
	for(int kept : keep) {
		if(kept < 0 || unsigned(kept) < from) continue;
		if(unsigned(kept) > from) close_range(from, unsigned(kept) - 1, 0);
		from = unsigned(kept) + 1;
	}
	return true;
}

void Aside::forget() {
	finish();
}

} // namespace Kalvoren
