// OpenSSL, under the secure socket.
#pragma once

#include "libraries/Library.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace Kalvoren {

// Table of the OpenSSL functions behind a secure socket, client and server side, with one function
// of the engine's own, attachSocket. The others are initialised here with the library's functions
// under their own names, so a function must be added here before a caller can reach it through the
// table.
struct TLSLibrary {
	static constexpr LibraryName Name = {"TLS", "libssl and libcrypto"};
	static const TLSLibrary table;

	// Has the session read and write the connected socket fd without waiting: where it has nothing
	// to read or no room to write, the session's call asks to be made again (SSL_ERROR_WANT_READ,
	// SSL_ERROR_WANT_WRITE), and its caller waits as it likes; no write raises SIGPIPE. False where
	// no memory was left for it.
	bool (*attachSocket)(SSL *ssl, int fd);
	decltype(&::BIO_free) BIO_free = &::BIO_free;
	// Reads the caller's memory without copying it, so that memory must outlive the BIO.
	decltype(&::BIO_new_mem_buf) BIO_new_mem_buf = &::BIO_new_mem_buf;
	// Call before a session's read, write or handshake: SSL_get_error() looks at the thread's
	// error queue, and an old entry there would pass for a failure of the new call.
	decltype(&::ERR_clear_error) ERR_clear_error = &::ERR_clear_error;
	decltype(&::ERR_error_string_n) ERR_error_string_n = &::ERR_error_string_n;
	decltype(&::ERR_peek_error) ERR_peek_error = &::ERR_peek_error;
	decltype(&::EVP_PKEY_free) EVP_PKEY_free = &::EVP_PKEY_free;
	decltype(&::PEM_read_bio_PrivateKey) PEM_read_bio_PrivateKey = &::PEM_read_bio_PrivateKey;
	decltype(&::PEM_read_bio_X509) PEM_read_bio_X509 = &::PEM_read_bio_X509;
	// The store takes a reference of its own; the caller still frees its certificate.
	decltype(&::X509_STORE_add_cert) X509_STORE_add_cert = &::X509_STORE_add_cert;
	decltype(&::X509_VERIFY_PARAM_set1_ip_asc) X509_VERIFY_PARAM_set1_ip_asc = &::X509_VERIFY_PARAM_set1_ip_asc;
	decltype(&::X509_check_ca) X509_check_ca = &::X509_check_ca;
	decltype(&::X509_check_host) X509_check_host = &::X509_check_host;
	decltype(&::X509_check_ip_asc) X509_check_ip_asc = &::X509_check_ip_asc;
	decltype(&::X509_check_private_key) X509_check_private_key = &::X509_check_private_key;
	decltype(&::X509_free) X509_free = &::X509_free;
	decltype(&::X509_verify_cert_error_string) X509_verify_cert_error_string = &::X509_verify_cert_error_string;
	// OpenSSL offers many context settings, such as the least protocol version, only as macros
	// over this function, and a macro has no address to keep in a table.
	decltype(&::SSL_CTX_ctrl) SSL_CTX_ctrl = &::SSL_CTX_ctrl;
	decltype(&::SSL_CTX_free) SSL_CTX_free = &::SSL_CTX_free;
	// The store still belongs to the context and must not be freed by the caller.
	decltype(&::SSL_CTX_get_cert_store) SSL_CTX_get_cert_store = &::SSL_CTX_get_cert_store;
	decltype(&::SSL_CTX_new) SSL_CTX_new = &::SSL_CTX_new;
	decltype(&::SSL_CTX_set_default_passwd_cb) SSL_CTX_set_default_passwd_cb = &::SSL_CTX_set_default_passwd_cb;
	decltype(&::SSL_CTX_set_default_verify_paths) SSL_CTX_set_default_verify_paths = &::SSL_CTX_set_default_verify_paths;
	decltype(&::SSL_CTX_set_options) SSL_CTX_set_options = &::SSL_CTX_set_options;
	decltype(&::SSL_CTX_use_PrivateKey) SSL_CTX_use_PrivateKey = &::SSL_CTX_use_PrivateKey;
	decltype(&::SSL_CTX_use_certificate) SSL_CTX_use_certificate = &::SSL_CTX_use_certificate;
	decltype(&::SSL_accept) SSL_accept = &::SSL_accept;
	decltype(&::SSL_connect) SSL_connect = &::SSL_connect;
	// The session's counterpart of SSL_CTX_ctrl; the macro that sets the server name for SNI goes
	// through it.
	decltype(&::SSL_ctrl) SSL_ctrl = &::SSL_ctrl;
	decltype(&::SSL_free) SSL_free = &::SSL_free;
	// Borrowed from the session, so not to be freed.
	decltype(&::SSL_get0_param) SSL_get0_param = &::SSL_get0_param;
	// Gives a new reference, to be released with X509_free(), or null where the peer sent no
	// certificate.
	decltype(&::SSL_get1_peer_certificate) SSL_get1_peer_certificate = &::SSL_get1_peer_certificate;
	// Takes the return value of the session's call just made, on the same thread, with no other
	// OpenSSL call between.
	decltype(&::SSL_get_error) SSL_get_error = &::SSL_get_error;
	decltype(&::SSL_get_shutdown) SSL_get_shutdown = &::SSL_get_shutdown;
	decltype(&::SSL_get_verify_result) SSL_get_verify_result = &::SSL_get_verify_result;
	decltype(&::SSL_is_init_finished) SSL_is_init_finished = &::SSL_is_init_finished;
	decltype(&::SSL_new) SSL_new = &::SSL_new;
	decltype(&::SSL_peek) SSL_peek = &::SSL_peek;
	decltype(&::SSL_pending) SSL_pending = &::SSL_pending;
	decltype(&::SSL_read) SSL_read = &::SSL_read;
	decltype(&::SSL_set1_host) SSL_set1_host = &::SSL_set1_host;
	decltype(&::SSL_set_verify) SSL_set_verify = &::SSL_set_verify;
	decltype(&::SSL_shutdown) SSL_shutdown = &::SSL_shutdown;
	// Each added reference needs an SSL_free() of its own.
	decltype(&::SSL_up_ref) SSL_up_ref = &::SSL_up_ref;
	decltype(&::SSL_write) SSL_write = &::SSL_write;
	decltype(&::TLS_method) TLS_method = &::TLS_method;
};

} // namespace Kalvoren
