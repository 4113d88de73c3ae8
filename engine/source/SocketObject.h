// The objects behind Socket and SocketSSL handles, shared by their sources.
#pragma once

#include <Kalvoren/Socket.h>

#include "source/ForkLock.h"
#include "source/Gate.h"

#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace Kalvoren {

// Waits for the events on the descriptor for at most usec microseconds (negative: without a limit).
// A signal ends a wait, and a call that it interrupted fails, only where the program's interrupt
// check says so (System::setInterruptCheck; retriedAfterSignal in source/Interrupt.h).
bool waitForSocket(int fd, short events, int64_t usec);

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
	size_t read(void *dest, size_t size) override;
	size_t write(const void *src, size_t size) override;
	bool flush() override;
	// A stream socket's item is read whole under the reading turn, a block of bytes at a time
	// looked at in place (MSG_PEEK) and only those of the item taken: the next read gets the rest.
	void readItem(StreamItem &item) override;

	// The plain socket that holds the descriptor and the options.
	virtual SocketObject *core() { return this; }
	virtual const SocketObject *core() const { return this; }
	virtual void close();
	// Bytes wait inside the object (decrypted and not yet read).
	virtual bool hasPending() const { return false; }

	// The descriptor and its state as one call found them, the descriptor held open for the call:
	// a close on another thread meanwhile shuts it down at once, which ends the call's waits, and
	// closes it when the last call that uses it has left, so that its number cannot pass to another
	// file while a call still reads or writes it.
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

	private:
		const SocketObject &socket;
	};

	// The reading turn of the plain socket (core), which one read or one item read holds while it
	// takes its bytes, so that those of another thread's call come before or after them, not among
	// them; writes, connects and accepts go on beside it. A wait for it ends where the descriptor
	// that the call found (use) was closed or replaced, or where an interrupt ends it.
	class ReadTurn {
	public:
		ReadTurn(SocketObject &socket, const Use &use);
		~ReadTurn();
		ReadTurn(const ReadTurn &) = delete;
		ReadTurn &operator=(const ReadTurn &) = delete;

		bool entered() const { return held; }

	private:
		SocketObject &socket;
		bool held;
	};

	size_t receive(void *dest, size_t size);
	// readItem's work on the plain socket, with the reading turn held for the descriptor of use.
	void receiveItem(StreamItem &item, const Use &use);
	size_t send(const void *src, size_t size);
	// Takes over a new descriptor with this socket's options; the old one is closed.
	bool attach(int fd, bool connected);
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

	// with the mutex held
	bool applyOptions();
	void closeHeld();

	// In a forked child (the list of every socket held, the child's only thread): the threads that
	// held or waited for the reading turn, or used the descriptor, are not there.
	void forked();
	// the neighbours in the list of every socket, which its mutex guards
	SocketObject *previous = nullptr;
	SocketObject *next = nullptr;

private:
	Gate reading;
	// the calls that use a descriptor now, and the descriptors closed while they did
	mutable uint32_t users = 0;
	mutable std::vector<int> closed;
};

} // namespace Kalvoren
