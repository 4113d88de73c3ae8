#include <Kalvoren/Socket.h>
#include <Kalvoren/File.h>
#include <Kalvoren/Journal.h>

#include "SocketObject.h"
#include "StreamBytes.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <climits>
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

	bool isAvailable() const override { return hasPending() || SocketObject::isAvailable(); }
	bool hasPending() const override {
		std::lock_guard<std::mutex> guard(session_mutex);
		return session != nullptr && SSL_pending(session) > 0;
	}

	size_t read(void *dest, size_t size) override {
		SSL *ssl = takeSession();
		if(ssl == nullptr) return core()->receive(dest, size);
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
		SSL *ssl = takeSession();
		if(ssl == nullptr) return core()->send(src, size);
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
	// meanwhile (the descriptor under it is closed, so the call fails instead).
	SSL *takeSession() {
		std::lock_guard<std::mutex> guard(session_mutex);
		if(!activeSession()) return nullptr;
		SSL_up_ref(session);
		return session;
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

	// Runs one side of the handshake over the connected descriptor.
	bool startSession(SSL_CTX *with, bool client, const char *host) {
		endSession(false);
		SocketObject *socket = core();
		if(with == nullptr || socket->fd < 0 || socket->type != Socket::TypeStream) return false;
		SSL *ssl = SSL_new(with);
		if(ssl == nullptr || SSL_set_fd(ssl, socket->fd) != 1) {
			SSL_free(ssl);
			return false;
		}
		bool ok = true;
		if(client) {
			SSL_set_verify(ssl, verify ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
			if(host != nullptr && *host != '\0') {
				bool address = isAddress(host);
				if(verify) {
					if(address) ok = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host) == 1;
					else ok = SSL_set1_host(ssl, host) == 1;
				}
				if(ok && !address) ok = SSL_set_tlsext_host_name(ssl, host) == 1;
			}
		}
		NoSigPipe guard;
		while(ok) {
			int ret = client ? SSL_connect(ssl) : SSL_accept(ssl);
			if(ret == 1) break;
			int error = SSL_get_error(ssl, ret);
			// a non-blocking socket waits here (up to its time-out): the handshake is one step
			if(socket->block || (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)) ok = false;
			else ok = waitFor(socket->fd, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, socket->timeout != 0 ? static_cast<int64_t>(socket->timeout) * 1000000 : -1);
		}
		ERR_clear_error();
		if(!ok) {
			SSL_free(ssl);
			return false;
		}
		std::lock_guard<std::mutex> lock(session_mutex);
		session = ssl;
		session_generation = socket->generation;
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
	return object != nullptr && object->startSession(object->context, true, name);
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
