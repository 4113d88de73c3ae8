// The objects behind Socket and SocketSSL handles, shared by their sources.
#pragma once

#include <Kalvoren/Socket.h>

#include "source/ForkLock.h"
#include "source/Gate.h"
#include "source/StreamBytes.h"

#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace Kalvoren {

// A plain socket. A secure socket's object derives from it and hands every socket operation to
// the plain socket under it (core), keeping only the encrypted reads and writes.
class SocketObject : public StreamObject {
public:
	struct Address {
		sockaddr_storage address;
		socklen_t size;
	};

	explicit SocketObject(Socket::Type type);
	~SocketObject() override;

	SocketObject *clone() const override;
	void release() override;

	bool isOpened() const override;
	bool isAvailable() const override;
	bool isBlocking() const override { return true; }
	size_t read(void *dest, size_t size) override { return readOver(dest, size, nullptr); }
	size_t readSince(void *dest, size_t size, uint64_t closes) override { return readOver(dest, size, &closes); }
	size_t write(const void *src, size_t size) override;
	size_t writeSince(const void *src, size_t size, uint64_t closes) override;
	// The parts go in one turn of a stream socket's writing, in as few sends as the socket takes them
	// in (no small last part behind the others), and as one datagram of a datagram socket.
	size_t writeParts(const StreamPart *parts, size_t count, uint64_t closes) override;
	// The count of the plain socket's descriptors: a close or a new open changes it.
	uint64_t getCloses() const override { return core()->generation.load(std::memory_order_acquire); }
	bool flush() override;
	// A stream socket's item is read whole under the reading turn, a block of bytes at a time
	// looked at in place (MSG_PEEK) and only those of the item taken: the next read gets the rest.
	void readItem(StreamItem &item) override;
	// A line that is not empty is one item, the empty lines before it passed over in it: a datagram
	// socket's is found in the one datagram that the read takes.
	bool readFilledLine(StreamText &text) override;

	// A read over the descriptor that the call finds, or only over that of generation since, where one
	// is given: every step of it then moves bytes of that descriptor only.
	virtual size_t readOver(void *dest, size_t size, const uint64_t *since);

	// The plain socket that holds the descriptor and the options.
	virtual SocketObject *core() { return this; }
	virtual const SocketObject *core() const { return this; }
	virtual void close();
	// Bytes wait inside the object (decrypted and not yet read).
	virtual bool hasPending() const { return false; }

	// The descriptor and its state as one call found them, the descriptor held open for the call:
	// a close on another thread meanwhile ends the call's waits at once (waitFor) and closes it
	// when the last call that uses it has left, so that its number cannot pass to another file
	// while a call still reads or writes it.
	class Use {
	public:
		explicit Use(const SocketObject &socket);
		~Use();
		Use(const Use &) = delete;
		Use &operator=(const Use &) = delete;

		int fd;
		uint64_t generation;
		Socket::Type type;
		uint32_t timeout;
		bool block;
		bool connected;
		bool listening;
		// the socket's count of recalls as the use began
		uint64_t recalls;

	private:
		const SocketObject &socket;
		// the forked children in the process's line as the use began
		uint32_t life;
	};

	// A turn of the plain socket (core) for one direction, which one call holds while it moves its
	// bytes, so that those of another thread's call come before or after them, not among them:
	// reads and item reads take the reading turn, a stream socket's writes the writing turn (a
	// secure socket's too, as the TLS library goes on with a write that had to wait only with the
	// same bytes), and a secure socket's handshake both. Calls of the other direction, connects and
	// accepts go on beside it. A wait for a turn ends where the descriptor that the call found (use)
	// was closed or replaced, or where an interrupt ends it. The thread that holds a turn is refused
	// it (a signal handler that the wait of its call runs): its call moves nothing.
	class Turn {
	public:
		enum Direction { Reading, Writing };
		Turn(SocketObject &socket, const Use &use, Direction direction = Reading);
		~Turn();
		Turn(const Turn &) = delete;
		Turn &operator=(const Turn &) = delete;

		bool entered() const { return held; }

	private:
		Gate &gate;
		bool held;
	};
	// Whether the calling thread holds the turn of the direction.
	bool holdsTurn(Turn::Direction direction) const { return (direction == Turn::Reading ? reading : writing).isMine(); }

	// How a wait for the peer ended.
	enum class Wait { Ready, TimedOut, Closed, Interrupted, Recalled };
	// Waits until the descriptor of use has one of the events, up to the socket's time-out (none:
	// without a limit). A recallable wait (a plain move of a secure socket's) ends where a recall
	// came since use began.
	Wait waitFor(const Use &use, short events, bool recallable = false);
	// The same on another descriptor (a connect's) for at most usec microseconds (negative: without
	// a limit). A close or a new open of the socket ends it at once, through a descriptor of this
	// process's own that the close signals (wake): neither ends the waits of a forked child or of
	// the parent, nor acts on the connection that they share. A signal ends it only where the
	// program's interrupt check says so (System::setInterruptCheck; source/Interrupt.h).
	Wait waitFor(const Use &use, int descriptor, short events, int64_t usec, bool recallable = false);
	// Whether a call that failed with result goes on: a socket that blocks found nothing to move
	// now and waited for the events, or a signal interrupted the call and the program's check lets
	// it go on.
	bool goesOn(const Use &use, long long result, short events, bool recallable = false);
	// Whether the descriptor of use is still the socket's: no close or open came since.
	bool isCurrent(const Use &use) const { return generation.load(std::memory_order_acquire) == use.generation; }

	// A secure socket over this one (by, its id) began a handshake over the connection of the
	// descriptor of generation: from then on, until the socket is opened anew, the connection is that
	// secure socket's, and this socket's own reads and writes (through a plain handle of it) move
	// nothing, as no plain byte may cross among the session's records.
	void secureOver(uint64_t generation, uint64_t by);
	// The id of the secure socket whose handshake began over the descriptor of use (0: none).
	uint64_t securedBy(const Use &use) const;
	// Whether bytes wait to be read on the descriptor of use.
	bool holdsBytes(const Use &use) const;
	// Ends the recallable waits of this process on the socket and every plain move that holds a
	// turn and was recallable as it began: they give what they moved until then. A secure socket's
	// handshake calls back the plain reads and writes made through it before it takes the turns.
	void recall();
	// Whether a recall came since use began.
	bool recalled(const Use &use) const { return recalls.load(std::memory_order_acquire) != use.recalls; }

	// A stream socket's read or write of size bytes, each step of it made by move without waiting
	// (in Socket.cpp).
	template <class Move> size_t moved(const Use &use, size_t size, short events, bool recallable, Move move);
	// Of the calls of each direction (reads, writes) that began lately, how many in a row found
	// nothing to move at first: where some did, the next begin with the wait (but every WaitProbe-th).
	// A hint only, which threads may race to set.
	static constexpr uint32_t WaitProbe = 8;
	std::atomic<uint32_t> reads_wait{0};
	std::atomic<uint32_t> writes_wait{0};
	// A read over the descriptor of use, with the reading turn held for a stream socket.
	size_t receive(const Use &use, void *dest, size_t size, bool recallable = false);
	// readItem's work on the plain socket, with the reading turn held for the descriptor of use:
	// whether the item is whole (a datagram's always is).
	bool receiveItem(StreamItem &item, const Use &use, bool recallable = false);
	void receiveDatagramItem(StreamItem &item, const Use &use);
	// A write of the bytes under the writing turn (a stream socket's), only over the descriptor of
	// generation since, where one is given.
	size_t send(const StreamBytes::Joined &bytes, const uint64_t *since = nullptr);
	// A stream socket's write of the bytes over the descriptor of use, with the writing turn held.
	size_t transmit(const Use &use, const StreamBytes::Joined &bytes, bool recallable = false);
	// Whether a plain read or write of this socket's own, with its turn held, is refused: a secure
	// socket's handshake began over the descriptor of use (with a line in the log naming the call).
	bool refusesPlain(const Use &use, const char *function) const;
	// Takes over a new descriptor with this socket's options; the old one is closed. Given the use
	// of a call that made it, only where the socket was neither closed nor opened since: else the
	// new descriptor is closed.
	bool attach(int fd, bool connected, const Use *since = nullptr);
	void closeDescriptor();
	int makeDescriptor(int family) const;
	uint64_t currentGeneration() const;

	// Everything below is guarded by the mutex, which no call holds while it waits: calls without
	// the interpreter lock (a read, an accept, a connect) use one socket from several threads.
	mutable ForkLock mutex;
	Socket::Type type;
	int fd = -1;
	// changes whenever the descriptor does, so a session made over one notices (read without the
	// mutex by a call that waits for the reading turn)
	std::atomic<uint64_t> generation{0};
	uint16_t port = 0;
	uint32_t timeout = 0;
	bool block = true;
	bool delay = true;
	bool connected = false;
	bool listening = false;
	// where open named (a stream socket connects to one of them); a datagram socket's peer
	std::vector<Address> targets;
	sockaddr_storage peer = {};
	socklen_t peer_size = 0;
	// the secure socket whose handshake began over the descriptor of secured_generation (secureOver)
	uint64_t secured_by = 0;
	uint64_t secured_generation = 0;

	// Forks in this process's life, counted in the parent and in the child alike: a TLS session made
	// before one is shared with another process.
	static uint32_t forks();

	// with the mutex held
	bool applyOptions();
	void closeHeld();
	// Closes a descriptor of the socket's once no call uses it.
	void letGo(int descriptor);

	// In a forked child (the list of every socket held, the child's only thread): the threads that
	// held or waited for a turn, or used or waited on the descriptor, are not there, and the wake
	// of the parent's waits is the parent's. The forking thread keeps its own turns (Gate::reset).
	virtual void forked();
	// the neighbours in the list of every socket, which its mutex guards
	SocketObject *previous = nullptr;
	SocketObject *next = nullptr;

private:
	Gate reading;
	Gate writing;
	// The event that a close or a recall signals to end the waits of this process on the descriptor
	// of the present generation, made as the first of them begins (-1: none yet). A recall lets it
	// go as a close does; the waits that it does not end take the next one.
	int wake = -1;
	// the recalls (recall()) in the socket's life
	std::atomic<uint64_t> recalls{0};
	// the calls that use a descriptor now, and the descriptors closed while they did
	mutable uint32_t users = 0;
	mutable std::vector<int> closed;
};

} // namespace Kalvoren
