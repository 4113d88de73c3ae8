/*
 * Puts an OpenSSL session on a connected socket through a BIO whose reads and writes never block.
 * attachSocket() builds the BIO from one shared method table; OpenSSL then calls socketRead() and
 * socketWrite(), which turn a passing errno into a retry flag.
 */
#include "libraries/TLSLibrary.h"

#include <cerrno>
#include <cstdint>
#include <sys/socket.h>

namespace Kalvoren::tls {

namespace {

int descriptorOf(BIO *bio) { return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))); }

// Nothing to move now, or a signal came: the session's call is made again.
bool passing(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

int socketRead(BIO *bio, char *to, int size) {
	BIO_clear_retry_flags(bio);
	ssize_t count = recv(descriptorOf(bio), to, static_cast<size_t>(size), MSG_DONTWAIT);
	// Any other failure, and the 0 of a closed peer, goes back without the flag, so the session
	// does not ask for a retry.
	if(count < 0 && passing(errno)) BIO_set_retry_read(bio);
	return static_cast<int>(count);
}

int socketWrite(BIO *bio, const char *from, int size) {
	BIO_clear_retry_flags(bio);
	ssize_t count = send(descriptorOf(bio), from, static_cast<size_t>(size), MSG_DONTWAIT | MSG_NOSIGNAL);
	if(count < 0 && passing(errno)) BIO_set_retry_write(bio);
	return static_cast<int>(count);
}

// The session flushes what it wrote, which went to the socket already.
long socketControl(BIO *, int command, long, void *) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

BIO_METHOD *makeMethod() {
	BIO_METHOD *method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "socket without waits");
	if(method != nullptr && (BIO_meth_set_read(method, socketRead) != 1 || BIO_meth_set_write(method, socketWrite) != 1 ||
							 BIO_meth_set_ctrl(method, socketControl) != 1)) {
		BIO_meth_free(method);
		method = nullptr;
	}
	return method;
}

} // namespace

bool attachSocket(SSL *ssl, int fd) {
	// Made once, on the first call; a failure is kept too, and later calls return false.
	static BIO_METHOD *const method = makeMethod();
	BIO *bio = method != nullptr ? BIO_new(method) : nullptr;
	if(bio == nullptr) return false;
	// The descriptor itself sits in the data pointer, so nothing is allocated for it and freeing
	// the BIO leaves the socket open.
	BIO_set_data(bio, reinterpret_cast<void *>(static_cast<intptr_t>(fd)));
	BIO_set_init(bio, 1);
	// The session takes over the single reference, given for both directions, and frees the BIO
	// with itself.
	SSL_set_bio(ssl, bio, bio);
	return true;
}

} // namespace Kalvoren::tls

// attachSocket is the one member without an initialiser.
KALVOREN_LIBRARY(TLS, &tls::attachSocket)
