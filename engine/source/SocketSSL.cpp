#include <Kalvoren/Socket.h>
#include <Kalvoren/File.h>
#include <Kalvoren/Journal.h>

#include "SocketObject.h"
#include "StreamBytes.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <Kalvoren/Log.h>

#include <arpa/inet.h>
#include <cerrno>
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

bool waitFor(int fd, short events, int64_t usec) {
	pollfd entry = {fd, events, 0};
	int ms = usec < 0 ? -1 : static_cast<int>(std::min<int64_t>((usec + 999) / 1000, INT_MAX));
	return poll(&entry, 1, ms) > 0;
}

// Why a handshake step failed, in the TLS library's words where it has some.
std::string handshakeFailure(SSL *ssl, int ret) {
	long verified = SSL_get_verify_result(ssl);
	if(verified != X509_V_OK) return std::string("certificate verify failed: ") + X509_verify_cert_error_string(verified);
	int error = SSL_get_error(ssl, ret);
	if(unsigned long code = ERR_peek_error()) {
		char text[256] = {};
		ERR_error_string_n(code, text, sizeof(text));
		return text;
	}
	if(error == SSL_ERROR_SYSCALL) return errno != 0 ? std::strerror(errno) : "the peer closed the connection";
	if(error == SSL_ERROR_ZERO_RETURN) return "the peer closed the connection";
	return "error " + std::to_string(error);
}

} // namespace

class SocketSSLObject : public SocketObject {
public:
	explicit SocketSSLObject(const Socket &socket) : SocketObject(Socket::TypeStream), plain(socket), plain_object(Socket::socketOf(socket)) {
		context = SSL_CTX_new(TLS_method());
		if(context == nullptr) return;
		SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
		SSL_CTX_set_default_verify_paths(context);
		SSL_CTX_set_mode(context, SSL_MODE_AUTO_RETRY | SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
		SSL_CTX_set_default_passwd_cb(context, noPassphrase);
	}
	~SocketSSLObject() override {
		endSession(false);
		SSL_CTX_free(context);
		EVP_PKEY_free(key);
		for(X509 *certificate : certificates) X509_free(certificate);
	}

	SocketSSLObject *clone() const override {
		SocketSSLObject *ret = new(std::nothrow) SocketSSLObject(Socket(Socket::TypeStream));
		if(ret == nullptr) return nullptr;
		ret->name = name;
		ret->verify = verify;
		for(const std::string &pem : loaded) ret->load(pem.data(), pem.size());
		return ret;
	}
	void release() override {
		endSession(true);
		plain.clearPtr();
		plain_object = nullptr;
	}

	SocketObject *core() override { return plain_object != nullptr ? plain_object->core() : this; }
	const SocketObject *core() const override { return plain_object != nullptr ? plain_object->core() : this; }

	bool isAvailable() const override {
		{
			std::lock_guard<std::mutex> guard(session_mutex);
			if(session == nullptr && isRefused()) return false;
		}
		return hasPending() || SocketObject::isAvailable();
	}
	bool hasPending() const override {
		std::lock_guard<std::mutex> guard(session_mutex);
		return session != nullptr && SSL_pending(session) > 0;
	}

	size_t read(void *dest, size_t size) override {
		bool refused = false;
		SSL *ssl = takeSession(refused);
		if(ssl == nullptr) return refused ? 0 : core()->receive(dest, size);
		uint8_t *to = static_cast<uint8_t *>(dest);
		size_t total = 0;
		while(total < size) {
			int count = SSL_read(ssl, to + total, static_cast<int>(std::min<size_t>(size - total, INT_MAX)));
			if(count <= 0) break;
			total += static_cast<size_t>(count);
		}
		SSL_free(ssl);
		return total;
	}
	size_t write(const void *src, size_t size) override {
		bool refused = false;
		SSL *ssl = takeSession(refused);
		if(ssl == nullptr) return refused ? 0 : core()->send(src, size);
		NoSigPipe guard;
		const uint8_t *from = static_cast<const uint8_t *>(src);
		size_t total = 0;
		while(total < size) {
			int count = SSL_write(ssl, from + total, static_cast<int>(std::min<size_t>(size - total, INT_MAX)));
			if(count <= 0) break;
			total += static_cast<size_t>(count);
		}
		SSL_free(ssl);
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
		SSL_up_ref(session);
		return session;
	}
	SSL *takeSession() {
		bool refused = false;
		return takeSession(refused);
	}
	// The handshake over the present descriptor failed (guarded by session_mutex).
	bool isRefused() const { return failed && failed_generation == core()->generation; }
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
		if(session != nullptr && session_generation != core()->generation) {
			SSL_free(session);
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
		if(notify && session_generation == core()->generation) {
			NoSigPipe guard;
			SSL_shutdown(ssl);
		}
		SSL_free(ssl);
	}

	// The client's handshake. A connection whose handshake already succeeded (either side) keeps
	// its session: a second handshake over it would read the peer's records as a new hello.
	bool clientHandshake(const char *host) {
		if(host != nullptr && *host == '\0') {
			Log::printf(Log::Error, "SocketSSL::handshake(): an empty host name can't be verified\n");
			std::lock_guard<std::mutex> guard(session_mutex);
			if(!activeSession()) {
				failed = true;
				failed_generation = core()->generation;
			}
			return false;
		}
		SSL *ssl = takeSession();
		if(ssl == nullptr) return startSession(context, true, host);
		bool ok = host == nullptr || session_server || !verify || matchesPeer(ssl, host);
		SSL_free(ssl);
		if(!ok) Log::printf(Log::Error, "SocketSSL::handshake(): the connected peer is not \"%s\"\n", host);
		return ok;
	}
	static bool matchesPeer(SSL *ssl, const char *host) {
		X509 *peer = SSL_get1_peer_certificate(ssl);
		bool ok = peer != nullptr && (isAddress(host) ? X509_check_ip_asc(peer, host, 0) : X509_check_host(peer, host, 0, 0, nullptr)) == 1;
		X509_free(peer);
		return ok;
	}

	// Runs one side of the handshake over the connected descriptor. On failure the connection
	// carries nothing more: its reads and writes fail until the descriptor changes.
	bool startSession(SSL_CTX *with, bool client, const char *host) {
		endSession(false);
		SocketObject *socket = core();
		const char *function = client ? "SocketSSL::handshake()" : "SocketSSL::accept()";
		uint64_t generation = socket->generation;
		if(with == nullptr) return false;
		if(socket->fd < 0 || socket->type != Socket::TypeStream) {
			Log::printf(Log::Error, "%s: the socket is not a connected stream socket\n", function);
			return false;
		}
		SSL *ssl = SSL_new(with);
		if(ssl == nullptr || SSL_set_fd(ssl, socket->fd) != 1) {
			SSL_free(ssl);
			ERR_clear_error();
			refuse(generation);
			Log::printf(Log::Error, "%s: can't make a TLS session\n", function);
			return false;
		}
		std::string reason;
		if(client) {
			SSL_set_verify(ssl, verify ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
			if(host != nullptr) {
				bool address = isAddress(host);
				bool ok = true;
				if(verify) {
					if(address) ok = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host) == 1;
					else ok = SSL_set1_host(ssl, host) == 1;
				}
				if(ok && !address) ok = SSL_set_tlsext_host_name(ssl, host) == 1;
				if(!ok) reason = std::string("can't use the host name \"") + host + "\"";
			}
		}
		NoSigPipe guard;
		while(reason.empty()) {
			errno = 0;
			int ret = client ? SSL_connect(ssl) : SSL_accept(ssl);
			if(ret == 1) break;
			int error = SSL_get_error(ssl, ret);
			// a non-blocking socket waits here (up to its time-out): the handshake is one step
			if(socket->block || (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)) reason = handshakeFailure(ssl, ret);
			else if(!waitFor(socket->fd, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, socket->timeout != 0 ? static_cast<int64_t>(socket->timeout) * 1000000 : -1))
				reason = "timed out";
		}
		ERR_clear_error();
		if(!reason.empty()) {
			SSL_free(ssl);
			refuse(generation);
			Log::printf(Log::Error, "%s: %s\n", function, reason.c_str());
			return false;
		}
		std::lock_guard<std::mutex> lock(session_mutex);
		session = ssl;
		session_generation = socket->generation;
		session_server = !client;
		failed = false;
		return true;
	}

	bool load(const char *data, size_t size) {
		if(context == nullptr || data == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX)) return false;
		bool any = false;
		BIO *bio = BIO_new_mem_buf(data, static_cast<int>(size));
		while(bio != nullptr) {
			X509 *certificate = PEM_read_bio_X509(bio, nullptr, noPassphrase, nullptr);
			if(certificate == nullptr) break;
			any = true;
			if(X509_check_ca(certificate) != 0) X509_STORE_add_cert(SSL_CTX_get_cert_store(context), certificate);
			try {
				certificates.push_back(certificate);
			} catch(const std::bad_alloc &) {
				X509_free(certificate);
			}
		}
		BIO_free(bio);
		bio = BIO_new_mem_buf(data, static_cast<int>(size));
		EVP_PKEY *found = bio != nullptr ? PEM_read_bio_PrivateKey(bio, nullptr, noPassphrase, nullptr) : nullptr;
		BIO_free(bio);
		ERR_clear_error();
		if(found != nullptr) {
			EVP_PKEY_free(key);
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
				if(X509_check_private_key(certificate, key) != 1) continue;
				if(SSL_CTX_use_certificate(context, certificate) != 1 || SSL_CTX_use_PrivateKey(context, key) != 1) break;
				own = certificate;
				break;
			}
			ERR_clear_error();
		}
		return true;
	}

	Socket plain;
	SocketObject *plain_object;
	SSL_CTX *context = nullptr;
	mutable std::mutex session_mutex;
	SSL *session = nullptr;
	uint64_t session_generation = 0;
	bool session_server = false;
	// the handshake over the descriptor of this generation failed
	bool failed = false;
	uint64_t failed_generation = 0;
	bool verify = true;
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
	return object != nullptr ? object->plain : Socket(NumTypes);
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
	if(target->startSession(object->context, false, nullptr)) return true;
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
	Buffer pem;
	size_t total = 0;
	while(total < MaxPemSize) {
		size_t chunk = 64 * 1024;
		if(!pem.resize(total + chunk)) return false;
		size_t count = from->read(pem.data() + total, chunk);
		total += count;
		if(count != chunk) break;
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
	bool connected = ssl != nullptr && SSL_is_init_finished(ssl) == 1 && (SSL_get_shutdown(ssl) & SSL_RECEIVED_SHUTDOWN) == 0;
	SSL_free(ssl);
	return connected;
}

} // namespace Kalvoren
