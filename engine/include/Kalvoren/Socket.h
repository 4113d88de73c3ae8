// The engine network sockets: Socket over POSIX sockets and SocketSSL, TLS over a socket.
//
// A stream socket listens (open with a port) or goes towards a host (open with a name and a
// port, then connect); a datagram socket binds a port or names its peer the same way and
// answers the last peer it heard from. Names may be IPv4 or IPv6 hosts or addresses.
// Reads and writes block until every byte has moved, the peer has closed, the time-out has run
// out or the socket fails; a datagram read takes one datagram, and so does an item read (a line, a
// token, a string, a block), which finds its item in that datagram alone.
//
// SocketSSL verifies the peer's certificate chain against the system trust store and the
// certificates it has loaded, and the host name when handshake is given one. A handle made from a
// SocketSSL by the Socket(Socket&) copy acts on the secure socket: its reads and writes are
// encrypted once the handshake is done.
#pragma once

#include <Kalvoren/Stream.h>

namespace Kalvoren {

class KALVOREN_API Socket : public Stream {
public:
	enum Type : uint32_t {
		TypeStream = 0,
		TypeDatagram,
		NumTypes,
	};

	// A closed socket of the type (an empty handle for a type out of range).
	explicit Socket(Type type = TypeStream);
	Socket(const Socket &socket) noexcept = default;
	Socket(Socket &&socket) noexcept = default;
	Socket &operator=(const Socket &socket) noexcept = default;
	Socket &operator=(Socket &&socket) noexcept = default;

	// A new closed socket of the same type.
	Socket clonePtr() const;

	// Listens on the port (0: one the system picks) with a queue of num connections; for a
	// datagram socket binds the port.
	bool open(uint16_t port, uint16_t num = 32);
	// Resolves the host and makes a socket towards it (a datagram socket's peer).
	bool open(const char *name, uint16_t port);
	bool open(const String &name, uint16_t port);
	void close();

	// Connects to the host given to open, within the time (0 and 0: as long as the system waits).
	bool connect(uint32_t sec, uint32_t usec = 0);
	// Takes a waiting connection of this listening socket into socket (waits up to the time-out
	// when one is set; a non-blocking socket does not wait).
	bool accept(Socket &socket);
	// Waits up to the time for bytes to read or a connection to accept (0 and 0: does not wait).
	bool select(uint32_t sec, uint32_t usec = 0);

	// The limit of every wait of reads, writes and accept (0: none).
	bool setTimeout(uint32_t sec);
	uint32_t getTimeout() const;
	bool setBlock(bool block);
	bool getBlock() const;
	// Delay small writes to merge them (Nagle's algorithm).
	bool setDelay(bool delay);
	bool getDelay() const;

	void setName(const char *name);
	void setName(const String &name);

	// The local port once bound or listening, else the port given to open.
	uint16_t getPort() const;
	int32_t getFD() const;
	Type getType() const;

	// The addresses of this host's interfaces, joined by the delimiter (a space for null).
	static String getAddress(const char *delimiter = nullptr);

protected:
	friend class SocketSSLObject;
	explicit Socket(StreamObject *object) noexcept : Stream(object) {}
	class SocketObject *getSocketObject() const;
	static class SocketObject *socketOf(const Socket &socket) { return socket.getSocketObject(); }
};

class KALVOREN_API SocketSSL : public Socket {
public:
	// A secure socket over a new stream socket.
	SocketSSL();
	// A secure socket over socket (which it shares). Once a handshake of it begins over a connection,
	// socket's own reads and writes move nothing over that connection (its bytes would come among the
	// session's records), until socket is opened anew.
	explicit SocketSSL(Socket &socket);

	// A new secure socket over a new stream socket, with the certificates this one loaded.
	SocketSSL clonePtr() const;

	// The socket under the secure one.
	Socket getSocket() const;

	// The client's handshake over the connected socket; name is the host name to verify (and to
	// send to the server).
	bool handshake(const char *name = nullptr);
	// Takes a waiting connection into socket and runs the server's handshake with the
	// certificate and key loaded here / takes it as a plain connection.
	bool accept(SocketSSL &socket);
	bool accept(Socket &socket);

	// PEM certificates and keys: a private key and the first certificate that is not a CA become
	// this side's own; CA certificates are trusted for verifying the peer.
	bool load(Stream &stream);
	bool load(const char *name);
	bool load(const String &name);

	// With verify off, the peer's certificate and name are not checked (on by default).
	void setVerify(bool verify);
	bool getVerify() const;

	bool isConnected() const;

private:
	explicit SocketSSL(StreamObject *object) noexcept : Socket(object) {}
	class SocketSSLObject *getSecure() const;
};

} // namespace Kalvoren
