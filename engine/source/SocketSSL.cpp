#include <Kalvoren/Socket.h>
#include <Kalvoren/File.h>
#include <Kalvoren/Journal.h>

#include "libraries/TLSLibrary.h"
#include "source/Interrupt.h"
#include "source/SocketObject.h"
#include "source/StreamBytes.h"

#include <Kalvoren/Log.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>

namespace Kalvoren {

using namespace StreamBytes;

namespace {

// The most that one record of TLS carries, which a write hands the TLS library at a time.
constexpr size_t RecordSize = 16384;

// Certificates and keys are small: more than this from one source is not PEM worth reading.
constexpr size_t MaxPemSize = 16 * 1024 * 1024;

// Keys with a passphrase are refused rather than asked for on the terminal.
int noPassphrase(char *, int, int, void *) { return 0; }

bool isAddress(const char *name) {
	unsigned char bytes[sizeof(in6_addr)];
	return inet_pton(AF_INET, name, bytes) == 1 || inet_pton(AF_INET6, name, bytes) == 1;
}

// Why a handshake step failed, in the TLS library's words where it has some.
std::string handshakeFailure(const TLSLibrary &tls, SSL *ssl, int ret) {
	long verified = tls.SSL_get_verify_result(ssl);
	if(verified != X509_V_OK) return std::string("certificate verify failed: ") + tls.X509_verify_cert_error_string(verified);
	int error = tls.SSL_get_error(ssl, ret);
	if(unsigned long code = tls.ERR_peek_error()) {
		char text[256] = {};
		tls.ERR_error_string_n(code, text, sizeof(text));
		return text;
	}
	if(error == SSL_ERROR_SYSCALL) return errno != 0 ? std::strerror(errno) : "the peer closed the connection";
	if(error == SSL_ERROR_ZERO_RETURN) return "the peer closed the connection";
	return "error " + std::to_string(error);
}

// Whether the TLS library's error (of SSL_ERROR_SSL) on a session that was made ends it: not where
// the peer ended the connection without ending the session first (as Python's SSLSocket.close()
// does), nor where such an end closed the session for writes too (protocol is shutdown).
bool failsSession(unsigned long code) {
	if(ERR_GET_LIB(code) != ERR_LIB_SSL) return true;
	int reason = ERR_GET_REASON(code);
	return reason != SSL_R_UNEXPECTED_EOF_WHILE_READING && reason != SSL_R_PROTOCOL_IS_SHUTDOWN;
}

// The ids of secure sockets (SocketObject::secureOver).
std::atomic<uint64_t> secure_ids{0};

} // namespace

// A secure socket. Every call of the TLS library on a session is made under the session's lock,
// by one thread at a time, and never waits: the session reads and writes the socket without waiting
// (TLSLibrary::attachSocket), and a call that finds nothing to read or no room to write lets the
// lock go and waits in poll, where a close ends the wait, so that a read that waits for the peer
// lets a write go on, and the other way round. Reads take the plain socket's reading turn and
// writes its writing turn. Renegotiation is refused: with it a write could take the bytes of a
// read that waits for them in poll.
class SocketSSLObject : public SocketObject {
public:
	// Without the TLS library the socket has no context: its handshakes and loads fail.
	explicit SocketSSLObject(const Socket &socket)
		: SocketObject(Socket::TypeStream), id(secure_ids.fetch_add(1, std::memory_order_relaxed) + 1), plain(socket),
		  plain_object(Socket::socketOf(socket)), tls(library<TLSLibrary>("SocketSSL::SocketSSL()")) {
		if(tls == nullptr) return;
		context = tls->SSL_CTX_new(tls->TLS_method());
		if(context == nullptr) return;
		tls->SSL_CTX_ctrl(context, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
		tls->SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION);
		tls->SSL_CTX_set_default_verify_paths(context);
		tls->SSL_CTX_ctrl(context, SSL_CTRL_MODE, SSL_MODE_AUTO_RETRY | SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER, nullptr);
		tls->SSL_CTX_set_default_passwd_cb(context, noPassphrase);
	}
	~SocketSSLObject() override {
		if(tls == nullptr) return;
		endSession(false);
		tls->SSL_CTX_free(context);
		tls->EVP_PKEY_free(key);
		for(X509 *certificate : certificates) tls->X509_free(certificate);
	}

	SocketSSLObject *clone() const override {
		SocketSSLObject *ret = new(std::nothrow) SocketSSLObject(Socket(Socket::TypeStream));
		if(ret == nullptr) return nullptr;
		ret->setName(getName());
		ret->verify = verify.load();
		std::lock_guard<std::mutex> guard(config_mutex);
		for(const std::string &pem : loaded) ret->load(pem.data(), pem.size());
		return ret;
	}
	// The plain socket's object stays until this one goes, as a call on another thread may use it
	// still; where no other handle has it, its connection ends now, as when it went with this one.
	void release() override {
		endSession(true);
		SocketObject *object = plain_object.exchange(nullptr, std::memory_order_acq_rel);
		if(object != nullptr && plain.getCountPtr() == 1) object->close();
	}

	SocketObject *core() override {
		SocketObject *object = plain_object.load(std::memory_order_acquire);
		return object != nullptr ? object->core() : this;
	}
	const SocketObject *core() const override {
		const SocketObject *object = plain_object.load(std::memory_order_acquire);
		return object != nullptr ? object->core() : this;
	}

	// What a call does over the descriptor it found: the session's bytes where a handshake over it
	// succeeded; it waits where a handshake over it is under way, and looks again once that one has
	// ended; none where one failed or was cut and waits to go on, where none was made yet over a
	// connection of a socket on which a handshake was begun before (or of one that a secure listener
	// accepts), whose handshake another thread may be about to make, where another secure socket
	// over the same socket began one over it, or in a forked child where another thread of the
	// parent was making one as it forked (forked()); plain bytes otherwise.
	enum class Mode { Plain, Refused, Pending, Secure };
	Mode modeOf(const Use &use) const {
		uint64_t by = core()->securedBy(use);
		std::lock_guard<ForkLock> guard(session_lock);
		if(session != nullptr && session_generation == use.generation) return Mode::Secure;
		if(shaking_now && use.generation >= shaking_first && use.generation <= shaking_last) return Mode::Pending;
		bool refused = secured || (failed && failed_generation == use.generation) || (cut != nullptr && cut_generation == use.generation) ||
					   (by != 0 && by != id) || abandoned == use.generation;
		return refused ? Mode::Refused : Mode::Plain;
	}
	// From now on the socket moves no plain bytes.
	void secure() {
		std::lock_guard<ForkLock> guard(session_lock);
		secured = true;
	}

	bool isAvailable() const override {
		const SocketObject &socket = *core();
		Use use(socket);
		Mode mode = modeOf(use);
		if(mode == Mode::Refused || mode == Mode::Pending) return false;
		return (mode == Mode::Secure && hasPending()) || socket.holdsBytes(use);
	}
	bool hasPending() const override {
		const SocketObject &socket = *core();
		std::lock_guard<ForkLock> guard(session_lock);
		return session != nullptr && session_generation == socket.generation.load(std::memory_order_acquire) && tls->SSL_pending(session) > 0;
	}

	// One call of the TLS library on the session over the descriptor of use, under the session's
	// lock: false where there is none (a close came). error is what the library makes of a result
	// of 0 or less. Where the library fails the session (the peer's alert, a record that does not
	// decrypt), the session ends, as a handshake that failed: the connection moves nothing more, and
	// the call (function) writes the library's reason in the log. So a client whose handshake the
	// server failed only after the client's own part was done (TLS 1.3, where the client sends its
	// Finished last) is told so by its next read that meets the server's alert.
	template <class Call> bool step(SocketObject &socket, const Use &use, const char *function, Call call, int &result, int &error) {
		SSL *failing = nullptr;
		char reason[256] = {};
		{
			std::lock_guard<ForkLock> guard(session_lock);
			if(session == nullptr || session_generation != use.generation || !socket.isCurrent(use)) return false;
			result = call(session);
			error = result > 0 ? SSL_ERROR_NONE : tls->SSL_get_error(session, result);
			if(error == SSL_ERROR_SSL) {
				unsigned long code = tls->ERR_peek_error();
				if(failsSession(code)) {
					if(code != 0) tls->ERR_error_string_n(code, reason, sizeof(reason));
					else std::strcpy(reason, "the TLS library failed the session");
					std::swap(failing, session);
					failed = true;
					failed_generation = session_generation;
					unsent.clear();
				}
			}
			// the thread's queue of errors stays empty for the next call's answer
			if(error == SSL_ERROR_SSL || error == SSL_ERROR_SYSCALL) tls->ERR_clear_error();
		}
		if(failing != nullptr) {
			tls->SSL_free(failing);
			tls->ERR_clear_error();
			Log::printf(Log::Error, "%s: %s\n", function, reason);
		}
		return true;
	}
	// Whether a step that could not go on now goes on: a blocking socket waits for what the session
	// wants, without the session's lock.
	static bool waited(SocketObject &socket, const Use &use, int error) {
		if(error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return false;
		return use.block && socket.waitFor(use, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT) == Wait::Ready;
	}
	// Moves size bytes through the session with call(ssl, done, count), which moves count of them
	// after the done ones and gives how many it moved: what moved before the peer ended, the
	// time-out ran out, a close or an interrupt came, or a non-blocking socket had to wait.
	template <class Call> size_t transfer(SocketObject &socket, const Use &use, size_t size, Call call) {
		size_t total = 0;
		while(total < size) {
			int count = 0, error = SSL_ERROR_NONE;
			int chunk = static_cast<int>(std::min<size_t>(size - total, INT_MAX));
			if(!step(socket, use, "SocketSSL::read()", [&](SSL *ssl) { return call(ssl, total, chunk); }, count, error)) break;
			if(count > 0) total += static_cast<size_t>(count);
			else if(!waited(socket, use, error)) break;
		}
		return total;
	}

	// A close ends the session before it lets the descriptor go: it counts as a close from the moment
	// it begins, so that a read that finds the session ended by it is cut, not at the end of its data.
	uint64_t getCloses() const override { return core()->generation.load(std::memory_order_acquire) + closing.load(std::memory_order_acquire); }
	// Whether the count of closes is since still, for a call over the descriptor of use (none given:
	// whatever it is).
	bool holds(const Use &use, const uint64_t *since) const { return since == nullptr || *since == use.generation + closing.load(std::memory_order_acquire); }

	// A read, a write or a handshake of the socket that the thread is inside, for as long as it lives.
	// A signal handler that its wait runs (wherever it waits: for its turn, for a handshake's
	// outcome, for the peer) may call the socket again on the same thread: a read or a write of the
	// same direction (nested) moves nothing, and a handshake under any of them (within) is refused,
	// as each would wait for the call that it interrupted, or come among its bytes. A handshake also
	// counts itself (shakers), so that a forked child knows whether another thread was making one.
	enum class Doing { Reading, Writing, Shaking };
	class Inside {
	public:
		Inside(SocketSSLObject *socket, Doing doing) : socket(socket), doing(doing), outer(innermost) {
			for(const Inside *call = outer; call != nullptr; call = call->outer) {
				if(call->socket != socket) continue;
				within = true;
				nested = nested || call->doing == doing;
			}
			innermost = this;
			if(doing == Doing::Shaking) socket->shakers.fetch_add(1, std::memory_order_relaxed);
		}
		~Inside() {
			innermost = outer;
			if(doing == Doing::Shaking) socket->shakers.fetch_sub(1, std::memory_order_relaxed);
		}
		Inside(const Inside &) = delete;
		Inside &operator=(const Inside &) = delete;

		// How many calls of the socket that do that the calling thread is inside (in a forked child:
		// the thread that forked).
		static uint32_t count(const SocketSSLObject *socket, Doing doing) {
			uint32_t calls = 0;
			for(const Inside *call = innermost; call != nullptr; call = call->outer) calls += call->socket == socket && call->doing == doing;
			return calls;
		}

		bool nested = false;
		bool within = false;

	private:
		SocketSSLObject *socket;
		Doing doing;
		Inside *outer;
		static thread_local Inside *innermost;
	};

	// Waits while a handshake is under way over the descriptor of use, in the handshakes' turn, which
	// that handshake holds: false where a close or an interrupt ended the wait, or where the caller
	// runs inside the handshake (a signal handler that its wait runs), which it would wait for.
	bool awaitHandshake(SocketObject &socket, const Use &use) {
		while(modeOf(use) == Mode::Pending) {
			if(!shaking.enter([&] { return !socket.isCurrent(use); })) return false;
			shaking.leave();
		}
		return true;
	}
	// A read or a write (of direction) over the descriptor that the call finds, or only over that of
	// the count of closes since, made with the turn of its direction held once no handshake is under
	// way over it: through the session where a handshake made one (secure), plain where none was
	// begun (plain, which tells whether it is done), and not at all where one failed or was cut. A
	// plain move that a handshake calls back (recall) goes on, over the same descriptor, as the
	// handshake's outcome says: so no byte moves plain while a handshake runs, neither the records
	// that it waits for nor those of the call.
	template <class Plain, class Secure> void through(Turn::Direction direction, const uint64_t *since, Plain plain, Secure secure) {
		Inside call(this, direction == Turn::Reading ? Doing::Reading : Doing::Writing);
		if(call.nested) return;
		SocketObject &socket = *core();
		uint64_t first = 0;
		for(bool again = false;; again = true) {
			Use use(socket);
			if(!holds(use, since) || (again && use.generation != first)) return;
			first = use.generation;
			if(!awaitHandshake(socket, use)) return;
			Turn turn(socket, use, direction);
			if(!turn.entered()) return;
			Mode mode = modeOf(use);
			if(mode == Mode::Secure) secure(socket, use);
			if(mode != Mode::Pending && (mode != Mode::Plain || plain(socket, use))) return;
		}
	}

	// The descriptor is held for the call, so that the session's reads and writes can't reach
	// another file under its number when another thread closes the socket meanwhile; given since,
	// only a session over the descriptor of that count of closes is read.
	size_t readOver(void *dest, size_t size, const uint64_t *since) override {
		uint8_t *to = static_cast<uint8_t *>(dest);
		size_t total = 0;
		through(
			Turn::Reading, since,
			[&](SocketObject &socket, const Use &use) {
				total += socket.receive(use, to + total, size - total, true);
				return total == size || !socket.recalled(use);
			},
			[&](SocketObject &socket, const Use &use) {
				uint8_t *into = to + total;
				total += transfer(socket, use, size - total, [&](SSL *ssl, size_t done, int count) { return tls->SSL_read(ssl, into + done, count); });
			});
		return total;
	}
	// An item whole under the plain socket's reading turn: the decrypted bytes are looked at in
	// place (SSL_peek), and only those of the item taken, so the next read gets the rest.
	void readItem(StreamItem &item) override {
		through(
			Turn::Reading, nullptr,
			[&](SocketObject &socket, const Use &use) { return socket.receiveItem(item, use, true) || !socket.recalled(use); },
			[&](SocketObject &socket, const Use &use) { secureItem(item, socket, use); });
	}
	void secureItem(StreamItem &item, SocketObject &socket, const Use &use) {
		uint8_t block[4096];
		for(;;) {
			int count = 0, error = SSL_ERROR_NONE;
			if(!step(socket, use, "SocketSSL::read()", [&](SSL *ssl) { return tls->SSL_peek(ssl, block, static_cast<int>(sizeof(block))); }, count, error))
				return;
			if(count <= 0) {
				if(waited(socket, use, error)) continue;
				return;
			}
			size_t used = 0;
			bool whole = item.take(block, static_cast<size_t>(count), used);
			// the bytes looked at wait decrypted in the session, which no other read takes
			while(used != 0) {
				int taken = 0;
				if(!step(socket, use, "SocketSSL::read()", [&](SSL *ssl) { return tls->SSL_read(ssl, block, static_cast<int>(used)); }, taken, error) ||
				   taken <= 0)
					return;
				used -= static_cast<size_t>(taken);
			}
			if(whole) return;
		}
	}
	size_t write(const void *src, size_t size) override {
		StreamPart part = {src, size};
		return writeOver(Joined(&part, 1), nullptr);
	}
	size_t writeSince(const void *src, size_t size, uint64_t closes) override {
		StreamPart part = {src, size};
		return writeOver(Joined(&part, 1), &closes);
	}
	// The parts in one writing turn, in records cut from them as from one run of bytes: no small last
	// part goes in a record of its own.
	size_t writeParts(const StreamPart *parts, size_t count, uint64_t closes) override { return writeOver(Joined(parts, count), &closes); }
	// A write over the descriptor that the call finds, or only over that of the count of closes since.
	size_t writeOver(const Joined &bytes, const uint64_t *since) {
		size_t total = 0;
		through(
			Turn::Writing, since,
			[&](SocketObject &socket, const Use &use) {
				if(use.type != Socket::TypeStream) {
					total = socket.send(bytes, &use.generation);
					return true;
				}
				total += socket.transmit(use, bytes.after(total), true);
				return total == bytes.size() || !socket.recalled(use);
			},
			[&](SocketObject &socket, const Use &use) { total += sendSecure(socket, use, bytes.after(total)); });
		return total;
	}
	// A write through the session, a record at a time. A record that the session began to send and
	// could not finish (its wait for room ended by an interrupt or the time-out, or the socket does
	// not block) stays begun: the TLS library sends nothing else before it. Its bytes count as
	// written, and the session keeps them (unsent) to finish it before the next write's own bytes,
	// so that the peer gets what the call said it wrote and then what the next one writes.
	size_t sendSecure(SocketObject &socket, const Use &use, const Joined &bytes) {
		if(!sendUnsent(socket, use)) return 0;
		// a record that spans two parts is copied here, and stays here while the session retries it
		uint8_t spanning[RecordSize];
		size_t total = 0, size = bytes.size();
		while(total < size) {
			int count = 0, error = SSL_ERROR_NONE;
			int chunk = static_cast<int>(std::min(size - total, RecordSize));
			const uint8_t *record = bytes.after(total).run(size_t(chunk), spanning);
			if(!step(socket, use, "SocketSSL::write()", [&](SSL *ssl) { return tls->SSL_write(ssl, record, chunk); }, count, error)) break;
			if(count > 0) total += static_cast<size_t>(count);
			else if(!waited(socket, use, error)) {
				if((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) && keepUnsent(socket, use, record, chunk)) total += static_cast<size_t>(chunk);
				break;
			}
		}
		return total;
	}
	// Finishes the record that a write left begun: false where it can't now.
	bool sendUnsent(SocketObject &socket, const Use &use) {
		for(;;) {
			int count = 0, error = SSL_ERROR_NONE;
			bool done = false;
			bool stepped = step(
				socket, use, "SocketSSL::write()",
				[&](SSL *ssl) {
					if(unsent.empty()) {
						done = true;
						return 1;
					}
					int ret = tls->SSL_write(ssl, unsent.data(), static_cast<int>(unsent.size()));
					if(ret > 0) unsent.erase(unsent.begin(), unsent.begin() + ret);
					return ret;
				},
				count, error);
			if(!stepped) return false;
			if(done) return true;
			if(count <= 0 && !waited(socket, use, error)) return false;
		}
	}
	// Keeps the bytes of a record that the session began to send, for sendUnsent.
	bool keepUnsent(SocketObject &socket, const Use &use, const uint8_t *from, int size) {
		std::lock_guard<ForkLock> guard(session_lock);
		if(session == nullptr || session_generation != use.generation || !socket.isCurrent(use)) return false;
		try {
			unsent.assign(from, from + size);
		} catch(const std::bad_alloc &) {
			return false;
		}
		return true;
	}
	void refuse(uint64_t generation) {
		std::lock_guard<ForkLock> guard(session_lock);
		failed = true;
		failed_generation = generation;
	}
	void close() override {
		closing.fetch_add(1, std::memory_order_acq_rel);
		endSession(true);
		core()->closeDescriptor();
		// a call that waits for a handshake's outcome finds the descriptor gone
		shaking.wakeAll();
	}

	// Ends the session, and a handshake that an interrupt cut. Its end is told to the peer
	// (close_notify) only by the process that made it, over the descriptor it was made on, and where
	// no fork came since: a forked child's session is a copy of the parent's state, and either
	// process may go on over the connection. The descriptor carries no plain bytes after it, as after
	// a failed handshake.
	void endSession(bool notify) {
		SocketObject &socket = *core();
		Use use(socket);
		SSL *ssl, *begun;
		{
			std::lock_guard<ForkLock> guard(session_lock);
			ssl = session;
			begun = cut;
			session = nullptr;
			cut = nullptr;
			if(begun != nullptr) {
				failed = true;
				failed_generation = cut_generation;
			}
			if(ssl != nullptr) {
				failed = true;
				failed_generation = session_generation;
				if(notify && session_generation == use.generation && socket.isCurrent(use) && session_forks == forks()) {
					// a record that a write left begun goes first, where the socket takes it now
					if(!unsent.empty() && tls->SSL_write(ssl, unsent.data(), static_cast<int>(unsent.size())) == static_cast<int>(unsent.size()))
						unsent.clear();
					if(unsent.empty()) tls->SSL_shutdown(ssl);
				}
			}
			unsent.clear();
		}
		if(ssl == nullptr && begun == nullptr) return;
		tls->SSL_free(ssl);
		tls->SSL_free(begun);
		tls->ERR_clear_error();
	}

	// A handshake under way over the descriptors of the generations first to last (an accept's: those
	// that it may attach), for as long as it lives: a read or a write over one of them waits for its
	// outcome (modeOf). Made by the thread that holds the handshakes' turn (shaking), and gone before
	// that thread lets the turn go.
	class UnderWay {
	public:
		UnderWay(SocketSSLObject &socket, uint64_t first, uint64_t last) : socket(socket) { mark(first, last); }
		~UnderWay() {
			std::lock_guard<ForkLock> guard(socket.session_lock);
			socket.shaking_now = false;
		}
		UnderWay(const UnderWay &) = delete;
		UnderWay &operator=(const UnderWay &) = delete;
		// the descriptor that an accept attached
		void mark(uint64_t first, uint64_t last) {
			std::lock_guard<ForkLock> guard(socket.session_lock);
			socket.shaking_now = true;
			socket.shaking_first = first;
			socket.shaking_last = last;
		}

	private:
		SocketSSLObject &socket;
	};

	// The client's handshake. A connection whose handshake already succeeded (either side) keeps
	// its session: a second handshake over it would read the peer's records as a new hello.
	// Handshakes of several threads over one connection take turns (shaking): one makes the session,
	// and the others, once it is made, answer for it, rather than send hellos of their own among its
	// records. One that an interrupt cut goes on at the next handshake. One that a signal handler
	// makes inside a read, a write or a handshake of the socket on the same thread is refused, made
	// session or not: it would wait for the call that it interrupted, or send among its bytes.
	bool clientHandshake(const char *host) {
		Inside call(this, Doing::Shaking);
		if(call.within) {
			Log::printf(Log::Error, "SocketSSL::handshake(): it runs inside a read, a write or a handshake of the socket on this thread\n");
			return false;
		}
		SocketObject &socket = *core();
		Use use(socket);
		bool empty = host != nullptr && *host == '\0';
		if(!empty && !shaking.enter([&] { return !socket.isCurrent(use); })) {
			if(!socket.isCurrent(use)) Log::printf(Log::Error, "SocketSSL::handshake(): the socket was closed\n");
			else if(shaking.isMine()) Log::printf(Log::Error, "SocketSSL::handshake(): a handshake of the socket is under way on this thread\n");
			return false;
		}
		std::optional<Entered> turn;
		if(!empty) turn.emplace(shaking);
		bool made, ok = true;
		{
			std::lock_guard<ForkLock> guard(session_lock);
			made = session != nullptr && session_generation == use.generation;
			if(empty) {
				ok = false;
				if(!made) {
					failed = true;
					failed_generation = use.generation;
				}
			} else if(made && host != nullptr && !session_server && verify) {
				ok = matchesPeer(session, host);
			}
		}
		if(empty) Log::printf(Log::Error, "SocketSSL::handshake(): an empty host name can't be verified\n");
		else if(!ok) Log::printf(Log::Error, "SocketSSL::handshake(): the connected peer is not \"%s\"\n", host);
		if(!ok || made) return ok;
		UnderWay under_way(*this, use.generation, use.generation);
		return startSession(*this, true, host);
	}
	// The server's side of a connection that a secure listener (with) accepts into this socket with
	// accept(): from before the accept, so that a read or a write of the connection it attaches waits
	// for the handshake's outcome. A connection whose handshake failed is closed.
	template <class Accept> bool serverHandshake(const SocketSSLObject &with, Accept accept) {
		Inside call(this, Doing::Shaking);
		SocketObject &socket = *core();
		Use before(socket);
		if(!shaking.enter([&] { return !socket.isCurrent(before); })) return false;
		Entered turn(shaking);
		UnderWay under_way(*this, before.generation + 1, UINT64_MAX);
		if(!accept()) return false;
		under_way.mark(socket.currentGeneration(), socket.currentGeneration());
		if(startSession(with, false, nullptr)) return true;
		close();
		return false;
	}
	bool matchesPeer(SSL *ssl, const char *host) const {
		X509 *peer = tls->SSL_get1_peer_certificate(ssl);
		bool ok = peer != nullptr && (isAddress(host) ? tls->X509_check_ip_asc(peer, host, 0) : tls->X509_check_host(peer, host, 0, 0, nullptr)) == 1;
		tls->X509_free(peer);
		return ok;
	}
	// Whether the connection's handshake succeeded and the peer has not ended the session.
	bool isConnected() const {
		Use use(*core());
		std::lock_guard<ForkLock> guard(session_lock);
		if(session == nullptr || session_generation != use.generation) return false;
		return tls->SSL_is_init_finished(session) == 1 && (tls->SSL_get_shutdown(session) & SSL_RECEIVED_SHUTDOWN) == 0;
	}

	// Runs one side of the handshake over the connected descriptor, marked under way by the caller,
	// which holds the handshakes' turn. On failure the connection carries nothing more: its reads and
	// writes fail until the descriptor changes. Where an interrupt cuts it, its session waits for the
	// next handshake over the descriptor, which goes on with it, as Python's do_handshake does after
	// the same interrupt; the reads and writes meanwhile move nothing. The context is the one of with
	// (this socket's own, or a listener's for a connection that it accepted).
	bool startSession(const SocketSSLObject &with, bool client, const char *host) {
		SocketObject &socket = *core();
		Use use(socket);
		const char *function = client ? "SocketSSL::handshake()" : "SocketSSL::accept()";
		if(library<TLSLibrary>(function) == nullptr) {
			refuse(use.generation);
			return false;
		}
		if(with.context == nullptr) return false;
		if(use.fd < 0 || use.type != Socket::TypeStream) {
			// a datagram socket's handshake fails as it begins: it carries no plain bytes afterwards,
			// as any socket whose handshake failed
			if(use.fd >= 0) {
				secure();
				refuse(use.generation);
			}
			Log::printf(Log::Error, "%s: the socket is not a connected stream socket\n", function);
			return false;
		}
		// no byte of a handshake goes over a connection whose session is another's: looked at before
		// and again once the turns are held, as another secure socket's handshake may take them first
		if(const char *owned = ownerOf(socket, use)) {
			Log::printf(Log::Error, "%s: %s\n", function, owned);
			return false;
		}
		SSL *ssl = nullptr;
		{
			std::lock_guard<ForkLock> guard(session_lock);
			if(cut != nullptr && cut_generation == use.generation) std::swap(ssl, cut);
		}
		bool resumed = ssl != nullptr;
		std::string reason;
		if(!resumed) {
			endSession(false);
			{
				std::lock_guard<std::mutex> guard(with.config_mutex);
				ssl = tls->SSL_new(with.context);
			}
			if(ssl == nullptr || !tls->attachSocket(ssl, use.fd)) {
				tls->SSL_free(ssl);
				tls->ERR_clear_error();
				refuse(use.generation);
				Log::printf(Log::Error, "%s: can't make a TLS session\n", function);
				return false;
			}
			if(client) reason = aimAt(ssl, host);
		}
		// the plain reads and writes made through this socket before the handshake began give way,
		// and go on as its outcome says; the handshake then holds both turns, so that no other call
		// takes its records or sends among them
		std::optional<Turn> writing, reading;
		if(reason.empty()) {
			socket.recall();
			writing.emplace(socket, use, Turn::Writing);
			if(writing->entered()) reading.emplace(socket, use, Turn::Reading);
			if(!(reading && reading->entered()) && socket.isCurrent(use)) {
				// a signal handler inside a read or write of the socket that holds a turn, or an
				// interrupt: nothing was sent, and a new handshake leaves the connection as it was
				bool inside = socket.holdsTurn(reading ? Turn::Reading : Turn::Writing);
				if(resumed) keepCut(ssl, use.generation);
				else tls->SSL_free(ssl);
				Log::printf(Log::Error, "%s: %s\n", function, inside ? "it runs inside a read or a write of the socket" : "interrupted");
				return false;
			}
			if(!(reading && reading->entered())) reason = "the socket was closed";
			else if(const char *owned = ownerOf(socket, use)) {
				if(resumed) keepCut(ssl, use.generation);
				else tls->SSL_free(ssl);
				Log::printf(Log::Error, "%s: %s\n", function, owned);
				return false;
			}
		}
		// the handshake begins: whatever its outcome, the socket means its connections to be secure
		// from now on, so that no plain byte of another thread's goes out over one opened anew before
		// the handshake over it, nor comes in from there; and the connection is this socket's, so that
		// the plain socket under it moves no byte among the session's records
		if(reason.empty()) {
			secure();
			socket.secureOver(use.generation, id);
		}
		bool cut_now = false;
		// the session is this call's own until it is made: its steps need no lock, and its waits
		// (up to the time-out, also on a non-blocking socket) end at a close
		while(reason.empty()) {
			errno = 0;
			int ret = client ? tls->SSL_connect(ssl) : tls->SSL_accept(ssl);
			if(ret == 1) break;
			int error = tls->SSL_get_error(ssl, ret);
			if(error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
				reason = handshakeFailure(*tls, ssl, ret);
				break;
			}
			switch(socket.waitFor(use, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT)) {
			case Wait::Ready: break;
			case Wait::TimedOut: reason = "timed out"; break;
			case Wait::Closed: reason = "the socket was closed"; break;
			case Wait::Interrupted:
			case Wait::Recalled:
				reason = "interrupted";
				cut_now = client;
				break;
			}
		}
		tls->ERR_clear_error();
		// a resumed handshake checks the name that it is given now too
		bool named = !resumed || host == nullptr || !verify || !reason.empty() || matchesPeer(ssl, host);
		if(reason.empty()) {
			std::lock_guard<ForkLock> guard(session_lock);
			if(session == nullptr && socket.isCurrent(use)) {
				session = ssl;
				session_generation = use.generation;
				session_server = !client;
				session_forks = forks();
				failed = false;
				secured = true;
				unsent.clear();
				ssl = nullptr;
			} else {
				reason = "the socket was closed";
			}
		}
		if(ssl == nullptr) {
			if(!named) Log::printf(Log::Error, "%s: the connected peer is not \"%s\"\n", function, host);
			return named;
		}
		if(cut_now && socket.isCurrent(use)) keepCut(ssl, use.generation);
		else {
			tls->SSL_free(ssl);
			refuse(use.generation);
		}
		Log::printf(Log::Error, "%s: %s\n", function, reason.c_str());
		return false;
	}
	// Why the connection of the descriptor of use is not this socket's to make a handshake over (null
	// where it is).
	const char *ownerOf(const SocketObject &socket, const Use &use) const {
		if(abandoned == use.generation) return "another thread of the parent process was making the connection's handshake as this process forked";
		uint64_t by = socket.securedBy(use);
		return by != 0 && by != id ? "another SocketSSL's handshake began over the connection" : nullptr;
	}
	// The checks of a client's session: the peer's certificate, and its name where one is given;
	// why they can't be made ("" where they can).
	std::string aimAt(SSL *ssl, const char *host) {
		tls->SSL_set_verify(ssl, verify ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
		if(host == nullptr) return std::string();
		bool address = isAddress(host);
		bool ok = true;
		if(verify) {
			if(address) ok = tls->X509_VERIFY_PARAM_set1_ip_asc(tls->SSL_get0_param(ssl), host) == 1;
			else ok = tls->SSL_set1_host(ssl, host) == 1;
		}
		if(ok && !address) ok = tls->SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char *>(host)) == 1;
		return ok ? std::string() : std::string("can't use the host name \"") + host + "\"";
	}
	// Keeps the session of a handshake that an interrupt cut, for the next handshake.
	void keepCut(SSL *ssl, uint64_t generation) {
		SSL *old;
		{
			std::lock_guard<ForkLock> guard(session_lock);
			old = cut;
			cut = ssl;
			cut_generation = generation;
		}
		tls->SSL_free(old);
	}
	// In a forked child (its only thread, the locks of the engine not yet let go): a handshake that
	// another thread was making, or about to make (inside handshake() or an accept), is not under way
	// there, and the connection that it was made over moves nothing there, handshakes included, nor
	// through the plain socket under it: the parent's handshake goes on over it. Where the session
	// was made already, the child keeps its copy, which its handshake answers for without a byte. A
	// handshake that the forking thread itself makes (a signal handler that its wait ran forked) goes
	// on in the child.
	void forked() override {
		SocketObject::forked();
		bool mine = shaking.isMine();
		bool another = shaking.reset();
		uint32_t own = Inside::count(this, Doing::Shaking);
		another = another || shakers.load(std::memory_order_relaxed) > own;
		shakers.store(own, std::memory_order_relaxed);
		if(mine || !another) return;
		SocketObject &socket = *core();
		uint64_t current = socket.generation.load(std::memory_order_relaxed);
		bool over = !shaking_now || (current >= shaking_first && current <= shaking_last);
		shaking_now = false;
		if(!over || (session != nullptr && session_generation == current)) return;
		abandoned = current;
		socket.secured_by = id;
		socket.secured_generation = current;
	}

	// Loads run without the interpreter lock: two threads may load into one socket at once.
	bool load(const char *data, size_t size) {
		if(context == nullptr || data == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX)) return false;
		std::lock_guard<std::mutex> guard(config_mutex);
		bool any = false;
		BIO *bio = tls->BIO_new_mem_buf(data, static_cast<int>(size));
		while(bio != nullptr) {
			X509 *certificate = tls->PEM_read_bio_X509(bio, nullptr, noPassphrase, nullptr);
			if(certificate == nullptr) break;
			any = true;
			if(tls->X509_check_ca(certificate) != 0) tls->X509_STORE_add_cert(tls->SSL_CTX_get_cert_store(context), certificate);
			try {
				certificates.push_back(certificate);
			} catch(const std::bad_alloc &) {
				tls->X509_free(certificate);
			}
		}
		tls->BIO_free(bio);
		bio = tls->BIO_new_mem_buf(data, static_cast<int>(size));
		EVP_PKEY *found = bio != nullptr ? tls->PEM_read_bio_PrivateKey(bio, nullptr, noPassphrase, nullptr) : nullptr;
		tls->BIO_free(bio);
		tls->ERR_clear_error();
		if(found != nullptr) {
			tls->EVP_PKEY_free(key);
			key = found;
			own = nullptr;
			any = true;
		}
		if(!any) return false;
		try {
			loaded.emplace_back(data, size);
		} catch(const std::bad_alloc &) {
		}
		// this side's own certificate is the one that belongs to the key
		if(key != nullptr && own == nullptr) {
			for(X509 *certificate : certificates) {
				if(tls->X509_check_private_key(certificate, key) != 1) continue;
				if(tls->SSL_CTX_use_certificate(context, certificate) != 1 || tls->SSL_CTX_use_PrivateKey(context, key) != 1) break;
				own = certificate;
				break;
			}
			tls->ERR_clear_error();
		}
		return true;
	}

	// the socket's own, never 0 (SocketObject::secureOver)
	const uint64_t id;
	Socket plain;
	std::atomic<SocketObject *> plain_object;
	const TLSLibrary *tls;
	SSL_CTX *context = nullptr;
	// guards the session and what follows, and is held over every call of the TLS library on it
	mutable ForkLock session_lock;
	SSL *session = nullptr;
	// the descriptor it is over, and the forks there had been as it was made
	uint64_t session_generation = 0;
	uint32_t session_forks = 0;
	bool session_server = false;
	// the handshake over the descriptor of this generation failed
	bool failed = false;
	uint64_t failed_generation = 0;
	// a handshake was begun once (or the socket takes connections that a secure listener accepts): a
	// connection without a session moves nothing
	bool secured = false;
	// in a forked child, the descriptor's generation whose handshake another thread of the parent was
	// making (forked()): none, NoGeneration
	static constexpr uint64_t NoGeneration = UINT64_MAX;
	uint64_t abandoned = NoGeneration;
	// the handshake calls under way (Inside)
	std::atomic<uint32_t> shakers{0};
	std::atomic<bool> verify = true;
	// the closes that began (getCloses)
	std::atomic<uint64_t> closing{0};
	// under the session's lock: the bytes of a record that a write left begun (sendSecure)
	std::vector<uint8_t> unsent;
	// The handshakes' turn: a handshake holds it from before it is marked under way until its
	// outcome is recorded, and a read or a write that meets one under way waits in it.
	Gate shaking;
	// under the session's lock: a handshake is under way over the descriptors of the generations
	// from shaking_first to shaking_last (UnderWay)
	bool shaking_now = false;
	uint64_t shaking_first = 0;
	uint64_t shaking_last = 0;
	// the session of a handshake that an interrupt cut over the descriptor of cut_generation, which
	// the next handshake over it goes on with
	SSL *cut = nullptr;
	uint64_t cut_generation = 0;
	// guards the context's certificates and key, and what follows
	mutable std::mutex config_mutex;
	EVP_PKEY *key = nullptr;
	X509 *own = nullptr;
	std::vector<X509 *> certificates;
	std::vector<std::string> loaded;
};

thread_local SocketSSLObject::Inside *SocketSSLObject::Inside::innermost = nullptr;

namespace {

SocketSSLObject *makeSecure(const Socket &socket) {
	try {
		return new SocketSSLObject(socket);
	} catch(const std::bad_alloc &) {
		return nullptr;
	}
}

} // namespace

SocketSSL::SocketSSL() : Socket(makeSecure(Socket(TypeStream))) {}

SocketSSL::SocketSSL(Socket &socket) : Socket(makeSecure(socket)) {}

SocketSSLObject *SocketSSL::getSecure() const { return get<SocketSSLObject>(); }

SocketSSL SocketSSL::clonePtr() const {
	SocketSSLObject *object = getSecure();
	return SocketSSL(object != nullptr ? object->clone() : nullptr);
}

Socket SocketSSL::getSocket() const {
	SocketSSLObject *object = getSecure();
	return object != nullptr && object->plain_object.load(std::memory_order_acquire) != nullptr ? object->plain : Socket(NumTypes);
}

bool SocketSSL::handshake(const char *name) {
	Journal::record("SocketSSL::handshake(%s)", name != nullptr ? name : "null");
	SocketSSLObject *object = getSecure();
	return object != nullptr && object->clientHandshake(name);
}

bool SocketSSL::accept(SocketSSL &socket) {
	SocketSSLObject *object = getSecure();
	SocketSSLObject *target = socket.getSecure();
	if(object == nullptr || target == nullptr || object == target) return false;
	// nothing plain moves over the connection before its handshake
	target->secure();
	return target->serverHandshake(*object, [&] { return Socket::accept(socket); });
}

bool SocketSSL::accept(Socket &socket) {
	return Socket::accept(socket);
}

bool SocketSSL::load(Stream &stream) {
	SocketSSLObject *object = getSecure();
	StreamObject *from = objectOf(stream);
	if(object == nullptr || from == nullptr) return false;
	if(library<TLSLibrary>("SocketSSL::load()") == nullptr) return false;
	Buffer pem;
	size_t total = 0;
	Reads begun(*from);
	while(total < MaxPemSize) {
		size_t chunk = 64 * 1024;
		if(!pem.resize(total + chunk)) return false;
		size_t count = begun.read(pem.data() + total, chunk);
		total += count;
		if(count != chunk) break;
	}
	// a close of the stream on another thread cuts the certificates short
	if(begun.cut()) {
		Log::printf(Log::Error, "SocketSSL::load(): the stream was closed while it was read\n");
		return false;
	}
	return total < MaxPemSize && object->load(reinterpret_cast<const char *>(pem.data()), total);
}

bool SocketSSL::load(const char *name) {
	if(name == nullptr || getSecure() == nullptr) return false;
	File file;
	if(!file.open(name, "rb")) return false;
	return load(file);
}

bool SocketSSL::load(const String &name) { return load(name.get()); }

void SocketSSL::setVerify(bool verify) {
	if(SocketSSLObject *object = getSecure()) object->verify = verify;
}

bool SocketSSL::getVerify() const {
	SocketSSLObject *object = getSecure();
	return object != nullptr && object->verify;
}

bool SocketSSL::isConnected() const {
	SocketSSLObject *object = getSecure();
	return object != nullptr && object->isConnected();
}

} // namespace Kalvoren
