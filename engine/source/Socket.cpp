#include <Kalvoren/Socket.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>

#include "source/Interrupt.h"
#include "source/ForkedList.h"
#include "source/SocketObject.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <new>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

namespace Kalvoren {

namespace {

uint16_t localPort(int fd) {
	sockaddr_storage address = {};
	socklen_t size = sizeof(address);
	if(getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0) return 0;
	if(address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port);
	if(address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port);
	return 0;
}

bool setFlag(int fd, int flag, bool on) {
	int flags = fcntl(fd, F_GETFL);
	if(flags < 0) return false;
	return fcntl(fd, F_SETFL, on ? (flags | flag) : (flags & ~flag)) == 0;
}

[[maybe_unused]] const bool sockets_at_fork = ForkedList<SocketObject>::atFork();

// Forks in this process's life, counted in the parent and in the child alike.
std::atomic<uint32_t> fork_count{0};
void countFork() { fork_count.fetch_add(1, std::memory_order_relaxed); }
// Forked children in this process's line, counted in the child only: a call that began before the
// fork that made this process (a signal's handler or a callback forked inside it) is the parent's.
std::atomic<uint32_t> lives{0};
void countLife() {
	countFork();
	lives.fetch_add(1, std::memory_order_relaxed);
}
[[maybe_unused]] const bool forks_counted = atFork(ForkStep::Leaves, nullptr, &countFork, &countLife);

// Sends what a stream socket holds back to merge with later writes (Nagle's algorithm), and
// leaves the option as it was.
void pushWritten(int fd) {
	int nodelay = 0;
	socklen_t size = sizeof(nodelay);
	if(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, &size) != 0 || nodelay != 0) return;
	int on = 1;
	setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
	setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, sizeof(nodelay));
}

// What a look at the waiting bytes of a stream socket shows at most.
constexpr size_t LookSize = 4096;
// The largest datagram (of UDP over IPv4 or IPv6 without jumbograms).
constexpr size_t DatagramSize = 65536;

// Takes size bytes of those that a look (MSG_PEEK) found waiting, into block (LookSize bytes):
// false where they are no longer there.
bool discard(int fd, size_t size, uint8_t *block) {
	while(size != 0) {
		ssize_t count = recv(fd, block, std::min(size, LookSize), MSG_DONTWAIT);
		if(count > 0) size -= static_cast<size_t>(count);
		else if(count == 0 || errno != EINTR) return false;
	}
	return true;
}

// How long a wait without a wake (where the process had no descriptor free for one) looks at its
// socket's generation, in microseconds.
constexpr int64_t WakeSlice = 50000;

int64_t now() {
	timespec time = {};
	clock_gettime(CLOCK_MONOTONIC, &time);
	return static_cast<int64_t>(time.tv_sec) * 1000000 + time.tv_nsec / 1000;
}

} // namespace

/*
 * SocketObject
 */

uint32_t SocketObject::forks() { return fork_count.load(std::memory_order_relaxed); }

SocketObject::SocketObject(Socket::Type socket_type) : type(socket_type) { ForkedList<SocketObject>::link(this); }

SocketObject::~SocketObject() {
	ForkedList<SocketObject>::unlink(this);
	std::lock_guard<ForkLock> guard(mutex);
	closeHeld();
}

SocketObject *SocketObject::clone() const {
	SocketObject *ret = new(std::nothrow) SocketObject(type);
	if(ret != nullptr) {
		std::lock_guard<ForkLock> guard(mutex);
		ret->setName(getName());
		ret->timeout = timeout;
		ret->block = block;
		ret->delay = delay;
	}
	return ret;
}

void SocketObject::release() { close(); }

SocketObject::Use::Use(const SocketObject &object) : socket(object) {
	std::lock_guard<ForkLock> guard(socket.mutex);
	fd = socket.fd;
	generation = socket.generation;
	type = socket.type;
	timeout = socket.timeout;
	block = socket.block;
	connected = socket.connected;
	listening = socket.listening;
	recalls = socket.recalls.load(std::memory_order_acquire);
	life = lives.load(std::memory_order_relaxed);
	socket.users++;
}

SocketObject::Use::~Use() {
	std::vector<int> last;
	{
		std::lock_guard<ForkLock> guard(socket.mutex);
		// a forked child counts none of the uses that began before it (forked())
		if(life == lives.load(std::memory_order_relaxed) && --socket.users == 0) last.swap(socket.closed);
	}
	for(int descriptor : last) ::close(descriptor);
}

bool SocketObject::isOpened() const {
	const SocketObject *socket = core();
	std::lock_guard<ForkLock> guard(socket->mutex);
	return socket->fd >= 0;
}

bool SocketObject::isAvailable() const {
	const SocketObject &socket = *core();
	Use use(socket);
	return socket.securedBy(use) == 0 && socket.holdsBytes(use);
}

bool SocketObject::holdsBytes(const Use &use) const {
	if(use.fd < 0) return false;
	uint8_t byte = 0;
	return recv(use.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

void SocketObject::forked() {
	reading.reset();
	writing.reset();
	// no call uses a descriptor that a close kept open for one
	users = 0;
	for(int descriptor : closed) ::close(descriptor);
	closed.clear();
	// the parent's: a close here makes one of the child's own
	if(wake >= 0) ::close(wake);
	wake = -1;
}

SocketObject::Turn::Turn(SocketObject &socket, const Use &use, Direction direction)
	: gate(direction == Reading ? socket.reading : socket.writing) {
	held = use.fd >= 0 && gate.enter([&] { return !socket.isCurrent(use); });
	// a close that came before the turn did ends the call all the same
	if(held && !socket.isCurrent(use)) {
		gate.leave();
		held = false;
	}
}

SocketObject::Turn::~Turn() {
	if(held) gate.leave();
}

SocketObject::Wait SocketObject::waitFor(const Use &use, short events, bool recallable) {
	return waitFor(use, use.fd, events, use.timeout != 0 ? static_cast<int64_t>(use.timeout) * 1000000 : -1, recallable);
}

SocketObject::Wait SocketObject::waitFor(const Use &use, int descriptor, short events, int64_t usec, bool recallable) {
	int woken;
	uint32_t life = lives.load(std::memory_order_relaxed);
	{
		std::lock_guard<ForkLock> guard(mutex);
		if(generation != use.generation) return Wait::Closed;
		if(recallable && recalled(use)) return Wait::Recalled;
		if(wake < 0) wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
		woken = wake;
	}
	pollfd entries[2] = {{descriptor, events, 0}, {woken, POLLIN, 0}};
	int64_t deadline = usec >= 0 ? now() + usec : -1;
	for(;;) {
		int64_t left = deadline >= 0 ? std::max<int64_t>(deadline - now(), 0) : -1;
		// without a wake the close is looked for every slice
		if(woken < 0 && (left < 0 || left > WakeSlice)) left = WakeSlice;
		int ret = waitForPeer(entries, woken >= 0 ? 2 : 1, left);
		if(!isCurrent(use)) return Wait::Closed;
		if(ret < 0) return Wait::Interrupted;
		if(recallable && recalled(use)) return Wait::Recalled;
		if(ret > 0 && entries[1].revents == 0) return Wait::Ready;
		if(ret == 0 && deadline >= 0 && now() >= deadline) return Wait::TimedOut;
		if(ret > 0 || life != lives.load(std::memory_order_relaxed)) {
			// a recall that does not end this wait let the wake go, or a handler forked and this is
			// the child, whose wake is not the parent's (forked()): the wait takes the present one
			std::lock_guard<ForkLock> guard(mutex);
			if(generation != use.generation) return Wait::Closed;
			if(wake < 0) wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
			woken = entries[1].fd = wake;
			life = lives.load(std::memory_order_relaxed);
		}
	}
}

bool SocketObject::goesOn(const Use &use, long long result, short events, bool recallable) {
	if(result >= 0) return false;
	if(errno == EAGAIN || errno == EWOULDBLOCK) return use.block && waitFor(use, events, recallable) == Wait::Ready;
	return retriedAfterSignal(result);
}

void SocketObject::recall() {
	std::lock_guard<ForkLock> guard(mutex);
	recalls.fetch_add(1, std::memory_order_acq_rel);
	if(wake >= 0) {
		uint64_t one = 1;
		[[maybe_unused]] ssize_t written = ::write(wake, &one, sizeof(one));
		letGo(wake);
		wake = -1;
	}
}

// Moves size bytes of a stream socket with move(total), which moves some of those after the total
// ones without waiting: what moved before the peer ended, the time-out ran out, a close or an
// interrupt came (or a recall, where the move is recallable), or a non-blocking socket had to
// wait. A call that moved fewer bytes than it was given found the socket empty (or full), so the
// next waits first. A blocking socket's call begins with the wait where the calls of its direction
// found nothing at first lately (a read of an answer that the peer has yet to send costs a wait and
// a read, not a read that finds nothing, a wait and a read); every WaitProbe-th such call tries
// first all the same, and where it moves bytes at once the calls go back to trying first.
template <class Move> size_t SocketObject::moved(const Use &use, size_t size, short events, bool recallable, Move move) {
	std::atomic<uint32_t> &waits = events == POLLIN ? reads_wait : writes_wait;
	uint32_t hint = waits.load(std::memory_order_relaxed);
	bool ready = !use.block || hint % WaitProbe == 0;
	// the first try tells whether the calls of this direction wait first from now on; a call that
	// waited first counts one more
	bool tried = ready;
	if(!tried) waits.store(hint + 1, std::memory_order_relaxed);
	size_t total = 0;
	while(total < size && isCurrent(use) && !(recallable && recalled(use))) {
		if(!ready && (!use.block || waitFor(use, events, recallable) != Wait::Ready)) break;
		ssize_t count = move(total);
		if(count > 0) {
			total += static_cast<size_t>(count);
			ready = total == size;
		} else if(count == 0) {
			break;
		} else if(errno == EAGAIN || errno == EWOULDBLOCK) {
			ready = false;
		} else if(!retriedAfterSignal(count)) {
			break;
		}
		if(tried) {
			tried = false;
			waits.store(count > 0 ? 0 : hint + 1, std::memory_order_relaxed);
		}
	}
	return total;
}

size_t SocketObject::readOver(void *dest, size_t size, const uint64_t *since) {
	SocketObject &socket = *core();
	Use use(socket);
	if(since != nullptr && *since != use.generation) return 0;
	Turn turn(socket, use);
	return turn.entered() && !socket.refusesPlain(use, "Socket::read()") ? socket.receive(use, dest, size) : 0;
}

void SocketObject::readItem(StreamItem &item) {
	SocketObject &socket = *core();
	Use use(socket);
	Turn turn(socket, use);
	if(turn.entered() && !socket.refusesPlain(use, "Socket::read()")) socket.receiveItem(item, use);
}

void SocketObject::secureOver(uint64_t over, uint64_t by) {
	std::lock_guard<ForkLock> guard(mutex);
	secured_by = by;
	secured_generation = over;
}

uint64_t SocketObject::securedBy(const Use &use) const {
	std::lock_guard<ForkLock> guard(mutex);
	return secured_generation == use.generation ? secured_by : 0;
}

// Looked at with the turn held: a handshake that began while the call waited for the turn held it
// then, and the connection is the session's by the time the call has it.
bool SocketObject::refusesPlain(const Use &use, const char *function) const {
	if(securedBy(use) == 0) return false;
	Log::printf(Log::Error, "%s: a SocketSSL's handshake began over the connection: its bytes go through that SocketSSL\n", function);
	return true;
}

bool SocketObject::readFilledLine(StreamText &text) {
	size_t start = text.size();
	uint64_t closes = getCloses();
	StreamBytes::FilledLineItem item(text);
	readItem(item);
	return StreamBytes::lineRead(*this, text, start, !item.failed, closes);
}

bool SocketObject::receiveItem(StreamItem &item, const Use &use, bool recallable) {
	if(use.type == Socket::TypeDatagram) {
		receiveDatagramItem(item, use);
		return true;
	}
	uint8_t block[LookSize];
	while(isCurrent(use) && !(recallable && recalled(use))) {
		ssize_t count = recv(use.fd, block, sizeof(block), MSG_PEEK | MSG_DONTWAIT);
		if(count > 0) {
			size_t used = 0;
			bool whole = item.take(block, static_cast<size_t>(count), used);
			if(!discard(use.fd, used, block) || whole) return whole;
		} else if(count == 0 || !goesOn(use, count, POLLIN, recallable)) {
			// the peer closed, the time-out ran out, a non-blocking socket has nothing, or an error
			return false;
		}
	}
	return false;
}

size_t SocketObject::write(const void *src, size_t size) {
	StreamPart part = {src, size};
	return core()->send(StreamBytes::Joined(&part, 1));
}

size_t SocketObject::writeSince(const void *src, size_t size, uint64_t closes) {
	StreamPart part = {src, size};
	return core()->send(StreamBytes::Joined(&part, 1), &closes);
}

size_t SocketObject::writeParts(const StreamPart *parts, size_t count, uint64_t closes) { return core()->send(StreamBytes::Joined(parts, count), &closes); }

bool SocketObject::flush() { return isOpened(); }

void SocketObject::close() { core()->closeDescriptor(); }

uint64_t SocketObject::currentGeneration() const {
	std::lock_guard<ForkLock> guard(mutex);
	return generation;
}

size_t SocketObject::receive(const Use &use, void *dest, size_t size, bool recallable) {
	if(use.fd < 0) return 0;
	uint8_t *to = static_cast<uint8_t *>(dest);
	if(use.type == Socket::TypeDatagram) {
		sockaddr_storage from = {};
		socklen_t from_size = sizeof(from);
		ssize_t count;
		do {
			if(use.connected) count = recv(use.fd, to, size, MSG_DONTWAIT);
			else count = recvfrom(use.fd, to, size, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &from_size);
		} while(goesOn(use, count, POLLIN));
		if(!use.connected) {
			// the sender is the peer that a later write answers
			std::lock_guard<ForkLock> guard(mutex);
			if(generation == use.generation) {
				peer = from;
				peer_size = count >= 0 ? from_size : 0;
			}
		}
		return count > 0 ? static_cast<size_t>(count) : 0;
	}
	// a blocking socket waits for the whole size (up to its time-out or the peer's end); a signal
	// whose handler raises ends it short, with the bytes that came
	return moved(use, size, POLLIN, recallable, [&](size_t total) { return recv(use.fd, to + total, size - total, MSG_DONTWAIT); });
}

// A datagram is one item: its bytes up to the item's end, the rest of it dropped, as a read of fewer
// bytes than it holds drops them; one that the item does not end in gives the item as it is.
void SocketObject::receiveDatagramItem(StreamItem &item, const Use &use) {
	std::unique_ptr<uint8_t[]> datagram(new(std::nothrow) uint8_t[DatagramSize]);
	if(datagram == nullptr) return;
	size_t size = receive(use, datagram.get(), DatagramSize);
	for(size_t at = 0; at < size;) {
		size_t used = 0;
		if(item.take(datagram.get() + at, size - at, used)) return;
		at += used;
	}
}

namespace {

// The most spans that one send takes: an item has a few parts.
constexpr size_t SentSpans = 8;

// One send of the bytes, without waiting: to a datagram socket's peer where one is given.
ssize_t sendSpans(int fd, const StreamBytes::Joined &bytes, const sockaddr_storage *to = nullptr, socklen_t to_size = 0) {
	if(to == nullptr && bytes.frontSize() == bytes.size()) return ::send(fd, bytes.front(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
	iovec spans[SentSpans];
	msghdr message = {};
	message.msg_name = const_cast<sockaddr_storage *>(to);
	message.msg_namelen = to_size;
	message.msg_iov = spans;
	message.msg_iovlen = bytes.spans(spans, SentSpans);
	return sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace

size_t SocketObject::send(const StreamBytes::Joined &bytes, const uint64_t *since) {
	Use use(*this);
	if(use.fd < 0 || (since != nullptr && *since != use.generation)) return 0;
	if(use.type == Socket::TypeDatagram) {
		// the parts of one item are one datagram
		sockaddr_storage to = {};
		socklen_t to_size = 0;
		if(!use.connected) {
			std::lock_guard<ForkLock> guard(mutex);
			to = peer;
			to_size = peer_size;
		}
		if(!use.connected && to_size == 0) return 0;
		ssize_t count;
		do {
			count = sendSpans(use.fd, bytes, use.connected ? nullptr : &to, use.connected ? 0 : to_size);
		} while(goesOn(use, count, POLLOUT));
		return count > 0 ? static_cast<size_t>(count) : 0;
	}
	// the bytes of one write stay together beside other threads' writes, and a signal handler that
	// the write's wait runs writes nothing into them
	Turn turn(*this, use, Turn::Writing);
	return turn.entered() && !refusesPlain(use, "Socket::write()") ? transmit(use, bytes) : 0;
}

size_t SocketObject::transmit(const Use &use, const StreamBytes::Joined &bytes, bool recallable) {
	// so does a blocking write
	return moved(use, bytes.size(), POLLOUT, recallable, [&](size_t total) { return sendSpans(use.fd, bytes.after(total)); });
}

bool SocketObject::attach(int descriptor, bool is_connected, const Use *since) {
	std::lock_guard<ForkLock> guard(mutex);
	if(since != nullptr && generation != since->generation) {
		::close(descriptor);
		return false;
	}
	closeHeld();
	fd = descriptor;
	connected = is_connected;
	generation++;
	if(!applyOptions()) {
		closeHeld();
		return false;
	}
	return true;
}

bool SocketObject::applyOptions() {
	if(fd < 0) return true;
	timeval limit = {static_cast<time_t>(timeout), 0};
	bool ok = setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit)) == 0;
	ok = ok && setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit)) == 0;
	// a listening socket's accept waits in poll, where a close ends it: the accept itself never
	// waits, also where another process took the connection first
	ok = ok && setFlag(fd, O_NONBLOCK, !block || listening);
	if(type == Socket::TypeStream) {
		int nodelay = delay ? 0 : 1;
		// a listening socket passes it on to the connections it accepts
		ok = ok && setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, sizeof(nodelay)) == 0;
	}
	return ok;
}

void SocketObject::closeDescriptor() {
	std::lock_guard<ForkLock> guard(mutex);
	closeHeld();
}

// A close ends the waits of this process (wake) and lets its descriptor go, once no call uses it.
// It does not end the connection, which other descriptors of it may hold: a forked child's or the
// parent's, a copy (dup), one that another program was given. The connection ends as the last of
// them closes, as with Python's sockets. What this process wrote goes out first, none of it held
// back to merge with later writes: where the last holder closes it with bytes that came and no one
// read, the system resets the connection and drops what it had not yet sent.
void SocketObject::closeHeld() {
	if(fd >= 0) {
		if(type == Socket::TypeStream && !listening) pushWritten(fd);
		letGo(fd);
	}
	fd = -1;
	connected = false;
	listening = false;
	generation++;
	if(wake >= 0) {
		uint64_t one = 1;
		[[maybe_unused]] ssize_t written = ::write(wake, &one, sizeof(one));
		letGo(wake);
		wake = -1;
	}
	// a call that waits for a turn finds the descriptor gone
	reading.wakeAll();
	writing.wakeAll();
}

void SocketObject::letGo(int descriptor) {
	if(users != 0) {
		try {
			closed.push_back(descriptor);
			return;
		} catch(const std::bad_alloc &) {
		}
	}
	::close(descriptor);
}

int SocketObject::makeDescriptor(int family) const {
	Socket::Type kind;
	{
		std::lock_guard<ForkLock> guard(mutex);
		kind = type;
	}
	return ::socket(family, (kind == Socket::TypeStream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
}

/*
 * Socket
 */

namespace {

SocketObject *makeSocket(Socket::Type type) {
	if(type >= Socket::NumTypes) return nullptr;
	return new(std::nothrow) SocketObject(type);
}

} // namespace

Socket::Socket(Type type) : Stream(makeSocket(type)) {}

SocketObject *Socket::getSocketObject() const { return get<SocketObject>(); }

Socket Socket::clonePtr() const {
	SocketObject *object = getSocketObject();
	return Socket(object != nullptr ? object->clone() : nullptr);
}

bool Socket::open(uint16_t port, uint16_t num) {
	Journal::record("Socket::open(%u, %u)", port, num);
	SocketObject *object = getSocketObject();
	if(object == nullptr) return false;
	object->close();
	SocketObject *socket = object->core();
	Type kind = getType();
	// one socket for both families where the system has IPv6
	int family = AF_INET6;
	int fd = socket->makeDescriptor(family);
	if(fd < 0) fd = socket->makeDescriptor(family = AF_INET);
	if(fd < 0) return false;
	int on = 1;
	int off = 0;
	setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
	sockaddr_storage address = {};
	socklen_t size = 0;
	if(family == AF_INET6) {
		setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
		sockaddr_in6 *in6 = reinterpret_cast<sockaddr_in6 *>(&address);
		in6->sin6_family = AF_INET6;
		in6->sin6_addr = in6addr_any;
		in6->sin6_port = htons(port);
		size = sizeof(sockaddr_in6);
	} else {
		sockaddr_in *in = reinterpret_cast<sockaddr_in *>(&address);
		in->sin_family = AF_INET;
		in->sin_addr.s_addr = htonl(INADDR_ANY);
		in->sin_port = htons(port);
		size = sizeof(sockaddr_in);
	}
	if(bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0 || (kind == TypeStream && listen(fd, num) != 0)) {
		::close(fd);
		return false;
	}
	if(!socket->attach(fd, false)) return false;
	std::lock_guard<ForkLock> guard(socket->mutex);
	if(socket->fd != fd) return false;
	socket->listening = kind == TypeStream;
	if(!socket->applyOptions()) {
		socket->closeHeld();
		return false;
	}
	socket->port = localPort(fd);
	socket->targets.clear();
	socket->peer_size = 0;
	return true;
}

bool Socket::open(const char *name, uint16_t port) {
	SocketObject *object = getSocketObject();
	if(object == nullptr || name == nullptr) return false;
	object->close();
	SocketObject *socket = object->core();
	addrinfo hints = {};
	hints.ai_family = AF_UNSPEC;
	Type kind = getType();
	hints.ai_socktype = kind == TypeStream ? SOCK_STREAM : SOCK_DGRAM;
	addrinfo *found = nullptr;
	std::string service = std::to_string(port);
	if(getaddrinfo(name, service.c_str(), &hints, &found) != 0 || found == nullptr) return false;
	std::vector<SocketObject::Address> targets;
	try {
		for(addrinfo *info = found; info != nullptr; info = info->ai_next) {
			if(info->ai_addrlen > sizeof(sockaddr_storage)) continue;
			SocketObject::Address target = {};
			std::memcpy(&target.address, info->ai_addr, info->ai_addrlen);
			target.size = info->ai_addrlen;
			targets.push_back(target);
		}
	} catch(const std::bad_alloc &) {
		targets.clear();
	}
	freeaddrinfo(found);
	if(targets.empty()) return false;
	int fd = -1;
	if(kind == TypeDatagram) {
		// attach closes the descriptor itself when it fails
		fd = socket->makeDescriptor(targets.front().address.ss_family);
		if(fd < 0 || !socket->attach(fd, false)) return false;
	}
	std::lock_guard<ForkLock> guard(socket->mutex);
	if(kind == TypeDatagram) {
		// another thread opened it anew meanwhile
		if(socket->fd != fd) return false;
		std::memcpy(&socket->peer, &targets.front().address, targets.front().size);
		socket->peer_size = targets.front().size;
	}
	socket->targets = std::move(targets);
	socket->port = port;
	return true;
}

bool Socket::open(const String &name, uint16_t port) { return open(name.get(), port); }

void Socket::close() {
	if(SocketObject *object = getSocketObject()) object->close();
}

bool Socket::connect(uint32_t sec, uint32_t usec) {
	Journal::record("Socket::connect(%u, %u)", sec, usec);
	SocketObject *object = getSocketObject();
	if(object == nullptr) return false;
	SocketObject *socket = object->core();
	// a copy: another thread may open the socket anew while this one waits
	std::vector<SocketObject::Address> targets;
	Type kind;
	try {
		std::lock_guard<ForkLock> guard(socket->mutex);
		targets = socket->targets;
		kind = socket->type;
	} catch(const std::bad_alloc &) {
		return false;
	}
	if(targets.empty()) return false;
	int64_t limit = sec == 0 && usec == 0 ? -1 : static_cast<int64_t>(sec) * 1000000 + usec;
	// a close or a new open meanwhile ends the connect, and the connection it made goes
	SocketObject::Use use(*socket);
	if(kind == TypeDatagram) {
		const SocketObject::Address &target = targets.front();
		if(use.fd < 0 || ::connect(use.fd, reinterpret_cast<const sockaddr *>(&target.address), target.size) != 0) return false;
		std::lock_guard<ForkLock> guard(socket->mutex);
		if(socket->generation != use.generation) return false;
		socket->connected = true;
		return true;
	}
	for(const SocketObject::Address &target : targets) {
		if(!socket->isCurrent(use)) return false;
		int fd = socket->makeDescriptor(target.address.ss_family);
		if(fd < 0) continue;
		setFlag(fd, O_NONBLOCK, true);
		int ret = ::connect(fd, reinterpret_cast<const sockaddr *>(&target.address), target.size);
		if(ret != 0 && errno == EINPROGRESS && socket->waitFor(use, fd, POLLOUT, limit) == SocketObject::Wait::Ready) {
			int error = 0;
			socklen_t size = sizeof(error);
			if(getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) ret = 0;
		}
		if(ret != 0) ::close(fd);
		else if(socket->attach(fd, true, &use)) return true;
	}
	return false;
}

bool Socket::accept(Socket &socket) {
	SocketObject *object = getSocketObject();
	SocketObject *target = socketOf(socket);
	if(object == nullptr || target == nullptr) return false;
	SocketObject *listener = object->core();
	SocketObject *into = target->core();
	if(listener == into) return false;
	int fd = -1;
	{
		SocketObject::Use use(*listener);
		if(!use.listening) return false;
		while(listener->isCurrent(use)) {
			fd = accept4(use.fd, nullptr, nullptr, SOCK_CLOEXEC);
			if(!listener->goesOn(use, fd, POLLIN)) break;
		}
	}
	if(fd < 0) return false;
	target->close();
	{
		std::lock_guard<ForkLock> guard(into->mutex);
		into->type = TypeStream;
	}
	if(!into->attach(fd, true)) return false;
	std::lock_guard<ForkLock> guard(into->mutex);
	if(into->fd != fd) return false;
	into->port = localPort(fd);
	into->targets.clear();
	return true;
}

bool Socket::select(uint32_t sec, uint32_t usec) {
	Journal::record("Socket::select(%u, %u)", sec, usec);
	SocketObject *object = getSocketObject();
	if(object == nullptr) return false;
	if(object->hasPending()) return true;
	SocketObject *socket = object->core();
	SocketObject::Use use(*socket);
	return use.fd >= 0 && socket->waitFor(use, use.fd, POLLIN, static_cast<int64_t>(sec) * 1000000 + usec) == SocketObject::Wait::Ready;
}

#define KALVOREN_SOCKET_STATE(TYPE, GETTER, FIELD, FAILURE) \
	TYPE Socket::GETTER() const { \
		SocketObject *object = getSocketObject(); \
		if(object == nullptr) return FAILURE; \
		SocketObject *socket = object->core(); \
		std::lock_guard<ForkLock> guard(socket->mutex); \
		return socket->FIELD; \
	}
#define KALVOREN_SOCKET_OPTION(SETTER, GETTER, TYPE, FIELD, FAILURE) \
	bool Socket::SETTER(TYPE value) { \
		SocketObject *object = getSocketObject(); \
		if(object == nullptr) return false; \
		SocketObject *socket = object->core(); \
		std::lock_guard<ForkLock> guard(socket->mutex); \
		socket->FIELD = value; \
		return socket->applyOptions(); \
	} \
	KALVOREN_SOCKET_STATE(TYPE, GETTER, FIELD, FAILURE)
KALVOREN_SOCKET_OPTION(setTimeout, getTimeout, uint32_t, timeout, 0)
KALVOREN_SOCKET_OPTION(setBlock, getBlock, bool, block, false)
KALVOREN_SOCKET_OPTION(setDelay, getDelay, bool, delay, false)
KALVOREN_SOCKET_STATE(uint16_t, getPort, port, 0)
KALVOREN_SOCKET_STATE(int32_t, getFD, fd, -1)
KALVOREN_SOCKET_STATE(Socket::Type, getType, type, TypeStream)
#undef KALVOREN_SOCKET_OPTION
#undef KALVOREN_SOCKET_STATE

void Socket::setName(const char *name) {
	if(SocketObject *object = getSocketObject()) object->setName(name);
}

void Socket::setName(const String &name) {
	if(SocketObject *object = getSocketObject()) object->setName(name);
}

String Socket::getAddress(const char *delimiter) {
	ifaddrs *list = nullptr;
	if(getifaddrs(&list) != 0) return String();
	String ret;
	for(ifaddrs *entry = list; entry != nullptr; entry = entry->ifa_next) {
		if(entry->ifa_addr == nullptr || !(entry->ifa_flags & IFF_UP)) continue;
		int family = entry->ifa_addr->sa_family;
		if(family != AF_INET && family != AF_INET6) continue;
		char text[INET6_ADDRSTRLEN] = {};
		const void *address = family == AF_INET ? static_cast<const void *>(&reinterpret_cast<sockaddr_in *>(entry->ifa_addr)->sin_addr)
												: static_cast<const void *>(&reinterpret_cast<sockaddr_in6 *>(entry->ifa_addr)->sin6_addr);
		if(inet_ntop(family, address, text, sizeof(text)) == nullptr) continue;
		if(!ret.empty()) ret.append(delimiter != nullptr ? delimiter : " ");
		ret.append(text);
	}
	freeifaddrs(list);
	return ret;
}

} // namespace Kalvoren
