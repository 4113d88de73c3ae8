#include <Kalvoren/Socket.h>
#include <Kalvoren/File.h>
#include <Kalvoren/Journal.h>

#include "libraries/TLSLibrary.h"
#include "source/Interrupt.h"
#include "source/SocketObject.h"
#include "source/StreamBytes.h"

#include <Kalvoren/Log.h>

#include <arpa/inet.h>
#include <cerrno>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <csignal>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <vector>

namespace Kalvoren {

using namespace StreamBytes;

namespace {

// Certificates and keys are small: more than this from one source is not PEM worth reading.
constexpr size_t MaxPemSize = 16 * 1024 * 1024;

// OpenSSL writes to the socket with write(), which raises SIGPIPE when the peer has gone: the
// signal is held back for the call and a pending one taken away, so the process lives on.
class NoSigPipe {
public:
	NoSigPipe() {
		sigset_t set;
		sigemptyset(&set);
		sigaddset(&set, SIGPIPE);
		pthread_sigmask(SIG_BLOCK, &set, &old);
		sigset_t pending;
		sigpending(&pending);
		was_pending = sigismember(&pending, SIGPIPE) == 1;
	}
	~NoSigPipe() {
		sigset_t pending;
		sigpending(&pending);
		if(!was_pending && sigismember(&pending, SIGPIPE) == 1) {
			sigset_t set;
			sigemptyset(&set);
			sigaddset(&set, SIGPIPE);
			timespec zero = {0, 0};
			sigtimedwait(&set, nullptr, &zero);
		}
		pthread_sigmask(SIG_SETMASK, &old, nullptr);
	}

private:
	sigset_t old;
	bool was_pending = false;
};

// Keys with a passphrase are refused rather than asked for on the terminal.
int noPassphrase(char *, int, int, void *) { return 0; }

bool isAddress(const char *name) {
	unsigned char bytes[sizeof(in6_addr)];
	return inet_pton(AF_INET, name, bytes) == 1 || inet_pton(AF_INET6, name, bytes) == 1;
}

// Whether a step that failed on a blocking socket goes on: a signal interrupted it and the
// program's interrupt check lets it (a time-out fails the same way, with another errno).
bool stepRetried(const TLSLibrary &tls, SSL *ssl, int ret) {
	int cause = errno;
	int error = tls.SSL_get_error(ssl, ret);
	errno = cause;
	return (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) && retriedAfterSignal(-1);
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

} // namespace

class SocketSSLObject : public SocketObject {
public:
	// Without the TLS library the socket has no context: its handshakes and loads fail.
	explicit SocketSSLObject(const Socket &socket)
		: SocketObject(Socket::TypeStream), plain(socket), plain_object(Socket::socketOf(socket)), tls(library<TLSLibrary>("SocketSSL::SocketSSL()")) {
		if(tls == nullptr) return;
		context = tls->SSL_CTX_new(tls->TLS_method());
		if(context == nullptr) return;
		tls->SSL_CTX_ctrl(context, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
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

	bool isAvailable() const override {
		{
			std::lock_guard<std::mutex> guard(session_mutex);
			if(session == nullptr && isRefused()) return false;
		}
		return hasPending() || SocketObject::isAvailable();
	}
	bool hasPending() const override {
		std::lock_guard<std::mutex> guard(session_mutex);
		return session != nullptr && tls->SSL_pending(session) > 0;
	}

	// The descriptor is held for the call, so that the session's reads and writes can't reach
	// another file under its number when another thread closes the socket meanwhile.
	size_t read(void *dest, size_t size) override {
		SocketObject &socket = *core();
		SocketObject::Use use(socket);
		SocketObject::ReadTurn turn(socket, use);
		if(!turn.entered()) return 0;
		bool refused = false;
		SSL *ssl = takeSession(refused);
		if(ssl == nullptr) return refused ? 0 : socket.receive(dest, size);
		uint8_t *to = static_cast<uint8_t *>(dest);
		size_t total = 0;
		while(total < size) {
			int count = tls->SSL_read(ssl, to + total, static_cast<int>(std::min<size_t>(size - total, INT_MAX)));
			if(count <= 0 && stepRetried(*tls, ssl, count)) continue;
			if(count <= 0) break;
			total += static_cast<size_t>(count);
		}
		tls->SSL_free(ssl);
		return total;
	}
	// An item whole under the plain socket's reading turn: the decrypted bytes are looked at in
	// place (SSL_peek), and only those of the item taken, so the next read gets the rest.
	void readItem(StreamItem &item) override {
		SocketObject &socket = *core();
		SocketObject::Use use(socket);
		SocketObject::ReadTurn turn(socket, use);
		if(!turn.entered()) return;
		bool refused = false;
		SSL *ssl = takeSession(refused);
		if(ssl == nullptr) {
			if(!refused) socket.receiveItem(item, use);
			return;
		}
		uint8_t block[4096];
		for(;;) {
			int count = tls->SSL_peek(ssl, block, static_cast<int>(sizeof(block)));
			if(count <= 0 && stepRetried(*tls, ssl, count)) continue;
			if(count <= 0) break;
			size_t used = 0;
			bool whole = item.take(block, static_cast<size_t>(count), used);
			// the bytes looked at wait decrypted in the session: taking them does not wait
			while(used != 0) {
				int taken = tls->SSL_read(ssl, block, static_cast<int>(used));
				if(taken <= 0) break;
				used -= static_cast<size_t>(taken);
			}
			if(whole || used != 0) break;
		}
		tls->SSL_free(ssl);
	}
	size_t write(const void *src, size_t size) override {
		SocketObject::Use use(*core());
		bool refused = false;
		SSL *ssl = takeSession(refused);
		if(ssl == nullptr) return refused ? 0 : core()->send(src, size);
		NoSigPipe guard;
		const uint8_t *from = static_cast<const uint8_t *>(src);
		size_t total = 0;
		while(total < size) {
			int count = tls->SSL_write(ssl, from + total, static_cast<int>(std::min<size_t>(size - total, INT_MAX)));
			if(count <= 0 && stepRetried(*tls, ssl, count)) continue;
			if(count <= 0) break;
			total += static_cast<size_t>(count);
		}
		tls->SSL_free(ssl);
		return total;
	}
	// A reference to the session for one read or write: a close on another thread cannot free it
	// meanwhile (the descriptor under it is closed, so the call fails instead). Without a session,
	// refused tells whether the connection's handshake failed, so no plain byte may pass.
	SSL *takeSession(bool &refused) {
		std::lock_guard<std::mutex> guard(session_mutex);
		refused = false;
		if(!activeSession()) {
			refused = isRefused();
			return nullptr;
		}
		tls->SSL_up_ref(session);
		return session;
	}
	SSL *takeSession() {
		bool refused = false;
		return takeSession(refused);
	}
	// The handshake over the present descriptor failed (guarded by session_mutex).
	bool isRefused() const { return failed && failed_generation == core()->currentGeneration(); }
	void refuse(uint64_t generation) {
		std::lock_guard<std::mutex> guard(session_mutex);
		failed = true;
		failed_generation = generation;
	}
	void close() override {
		endSession(true);
		core()->closeDescriptor();
	}

	// The session is over the descriptor it was made on, or it is dropped.
	bool activeSession() {
		if(session != nullptr && session_generation != core()->currentGeneration()) {
			tls->SSL_free(session);
			session = nullptr;
		}
		return session != nullptr;
	}
	void endSession(bool notify) {
		SSL *ssl = nullptr;
		{
			std::lock_guard<std::mutex> guard(session_mutex);
			std::swap(ssl, session);
		}
		if(ssl == nullptr) return;
		if(notify && session_generation == core()->currentGeneration()) {
			NoSigPipe guard;
			tls->SSL_shutdown(ssl);
		}
		tls->SSL_free(ssl);
	}

	// The client's handshake. A connection whose handshake already succeeded (either side) keeps
	// its session: a second handshake over it would read the peer's records as a new hello.
	bool clientHandshake(const char *host) {
		if(host != nullptr && *host == '\0') {
			Log::printf(Log::Error, "SocketSSL::handshake(): an empty host name can't be verified\n");
			std::lock_guard<std::mutex> guard(session_mutex);
			if(!activeSession()) {
				failed = true;
				failed_generation = core()->currentGeneration();
			}
			return false;
		}
		SSL *ssl = takeSession();
		if(ssl == nullptr) return startSession(*this, true, host);
		bool server;
		{
			std::lock_guard<std::mutex> guard(session_mutex);
			server = session_server;
		}
		bool ok = host == nullptr || server || !verify || matchesPeer(ssl, host);
		tls->SSL_free(ssl);
		if(!ok) Log::printf(Log::Error, "SocketSSL::handshake(): the connected peer is not \"%s\"\n", host);
		return ok;
	}
	bool matchesPeer(SSL *ssl, const char *host) const {
		X509 *peer = tls->SSL_get1_peer_certificate(ssl);
		bool ok = peer != nullptr && (isAddress(host) ? tls->X509_check_ip_asc(peer, host, 0) : tls->X509_check_host(peer, host, 0, 0, nullptr)) == 1;
		tls->X509_free(peer);
		return ok;
	}

	// Runs one side of the handshake over the connected descriptor. On failure the connection
	// carries nothing more: its reads and writes fail until the descriptor changes.
	// The context is the one of with (this socket's own, or a listener's for a connection that it
	// accepted).
	bool startSession(const SocketSSLObject &with, bool client, const char *host) {
		endSession(false);
		SocketObject::Use socket(*core());
		const char *function = client ? "SocketSSL::handshake()" : "SocketSSL::accept()";
		uint64_t generation = socket.generation;
		if(library<TLSLibrary>(function) == nullptr) {
			refuse(generation);
			return false;
		}
		if(with.context == nullptr) return false;
		if(socket.fd < 0 || socket.type != Socket::TypeStream) {
			Log::printf(Log::Error, "%s: the socket is not a connected stream socket\n", function);
			return false;
		}
		SSL *ssl;
		{
			std::lock_guard<std::mutex> guard(with.config_mutex);
			ssl = tls->SSL_new(with.context);
		}
		if(ssl == nullptr || tls->SSL_set_fd(ssl, socket.fd) != 1) {
			tls->SSL_free(ssl);
			tls->ERR_clear_error();
			refuse(generation);
			Log::printf(Log::Error, "%s: can't make a TLS session\n", function);
			return false;
		}
		std::string reason;
		if(client) {
			tls->SSL_set_verify(ssl, verify ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
			if(host != nullptr) {
				bool address = isAddress(host);
				bool ok = true;
				if(verify) {
					if(address) ok = tls->X509_VERIFY_PARAM_set1_ip_asc(tls->SSL_get0_param(ssl), host) == 1;
					else ok = tls->SSL_set1_host(ssl, host) == 1;
				}
				if(ok && !address) ok = tls->SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char *>(host)) == 1;
				if(!ok) reason = std::string("can't use the host name \"") + host + "\"";
			}
		}
		NoSigPipe guard;
		while(reason.empty()) {
			errno = 0;
			int ret = client ? tls->SSL_connect(ssl) : tls->SSL_accept(ssl);
			if(ret == 1) break;
			if(socket.block && stepRetried(*tls, ssl, ret)) continue;
			int error = tls->SSL_get_error(ssl, ret);
			// a non-blocking socket waits here (up to its time-out): the handshake is one step
			if(socket.block || (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)) reason = handshakeFailure(*tls, ssl, ret);
			else if(!waitForSocket(socket.fd, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, socket.timeout != 0 ? static_cast<int64_t>(socket.timeout) * 1000000 : -1))
				reason = "timed out";
		}
		tls->ERR_clear_error();
		if(!reason.empty()) {
			tls->SSL_free(ssl);
			refuse(generation);
			Log::printf(Log::Error, "%s: %s\n", function, reason.c_str());
			return false;
		}
		std::lock_guard<std::mutex> lock(session_mutex);
		session = ssl;
		session_generation = generation;
		session_server = !client;
		failed = false;
		return true;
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

	Socket plain;
	std::atomic<SocketObject *> plain_object;
	const TLSLibrary *tls;
	SSL_CTX *context = nullptr;
	mutable std::mutex session_mutex;
	SSL *session = nullptr;
	uint64_t session_generation = 0;
	bool session_server = false;
	// the handshake over the descriptor of this generation failed
	bool failed = false;
	uint64_t failed_generation = 0;
	std::atomic<bool> verify = true;
	// guards the context's certificates and key, and what follows
	mutable std::mutex config_mutex;
	EVP_PKEY *key = nullptr;
	X509 *own = nullptr;
	std::vector<X509 *> certificates;
	std::vector<std::string> loaded;
};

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
	if(object == nullptr || target == nullptr || object == target || !Socket::accept(socket)) return false;
	if(target->startSession(*object, false, nullptr)) return true;
	target->close();
	return false;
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
	StreamBytes::ReadStart<StreamObject> begun(*from);
	while(total < MaxPemSize) {
		size_t chunk = 64 * 1024;
		if(!pem.resize(total + chunk)) return false;
		size_t count = from->read(pem.data() + total, chunk);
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
	if(object == nullptr) return false;
	SSL *ssl = object->takeSession();
	if(ssl == nullptr) return false;
	const TLSLibrary &tls = *object->tls;
	bool connected = tls.SSL_is_init_finished(ssl) == 1 && (tls.SSL_get_shutdown(ssl) & SSL_RECEIVED_SHUTDOWN) == 0;
	tls.SSL_free(ssl);
	return connected;
}

} // namespace Kalvoren
