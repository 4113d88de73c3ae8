/*
 * Drives sockets over the loopback interface: TCP streams, UDP datagrams and TLS sessions. Pair
 * joins a listener, a client and the accepted end, so a test can read and write from both sides.
 * Sender goes past the engine's sockets to send raw datagrams. FailedOptions works through a
 * thread-local pointer with the setsockopt and close defined here, to make an option fail and to
 * refill a closed descriptor number. SecureSocket makes certificates once for its tests, and its
 * Session serves one handshake on a second thread; start has to give a port before the client is
 * opened.
 */
#include <Kalvoren/Blob.h>
#include <Kalvoren/File.h>
#include <Kalvoren/Socket.h>

#include "Interposed.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <string_view>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Kalvoren;

namespace {

// A connected pair over loopback: a client towards host and the connection the server accepted.
struct Pair {
	Socket server;
	Socket client;
	Socket peer;
	// Runs on one thread: the server listens once it is opened, so the kernel completes the
	// client's connect before accept takes the connection from its queue. Accepting first would
	// wait for a client that has not started. Port 0 lets the kernel choose a free port, which
	// getPort then hands to the client.
	bool connect(const char *host) {
		if(!server.open(0) || !client.open(host, server.getPort()) || !client.connect(5)) return false;
		return server.accept(peer);
	}
};

// The port is read before the close, and nothing holds it afterwards, so a connect to it is
// refused as long as no other process takes it meanwhile.
uint16_t freePort() {
	Socket socket;
	socket.open(0);
	uint16_t port = socket.getPort();
	socket.close();
	return port;
}

} // namespace

TEST(Socket, StreamRoundTripsOverBothFamilies) {
	for(const char *host : {"127.0.0.1", "::1", "localhost"}) {
		SCOPED_TRACE(host);
		Pair pair;
		ASSERT_TRUE(pair.connect(host));
		EXPECT_TRUE(pair.client.isOpened());
		EXPECT_GE(pair.peer.getFD(), 0);
		// An accepted socket has the listener's local port, not one of its own.
		EXPECT_EQ(pair.peer.getPort(), pair.server.getPort());
		EXPECT_TRUE(pair.client.writeu32e(0xcafef00d));
		EXPECT_TRUE(pair.client.puts("hello"));
		EXPECT_EQ(pair.peer.readu32e(), 0xcafef00du);
		EXPECT_EQ(std::string_view(pair.peer.gets().get()), "hello");
		EXPECT_TRUE(pair.peer.writeString("back", 0));
		// char(0) selects the overload that takes a terminator; a bare 0 could also convert to the
		// status pointer of the other overload.
		EXPECT_EQ(std::string_view(pair.client.readString(char(0)).get()), "back");

		// the peer closes in the middle of a read: the read gives what came
		pair.peer.write("abc", 3);
		pair.peer.close();
		char buffer[16] = {};
		EXPECT_EQ(pair.client.read(buffer, sizeof(buffer)), 3u);
		// With the 3 bytes taken, the closed connection gives 0 at once instead of waiting.
		EXPECT_EQ(pair.client.read(buffer, sizeof(buffer)), 0u);
		EXPECT_FALSE(pair.peer.isOpened());
		EXPECT_EQ(pair.peer.write("x", 1), 0u);
	}
}

TEST(Socket, LargeTransfersBetweenThreads) {
	Pair pair;
	ASSERT_TRUE(pair.connect("127.0.0.1"));
	std::string data(3 << 20, '\0');
	// i * 31 alone repeats every 256 bytes; the shifted term changes the pattern every 2048, so a
	// lost or swapped block shows. Index 256 gives 0 as index 0 does, but index 2048 gives 1.
	for(size_t i = 0; i < data.size(); i++) data[i] = static_cast<char>(i * 31 + (i >> 11));
	// The write needs its own thread: 3 MiB may not fit in the socket buffers, and then it blocks
	// until the other side reads.
	auto sender = std::async(std::launch::async, [&] { return pair.client.write(data.data(), data.size()); });
	Blob received;
	bool status = false;
	// The size ends the copy. The client stays open, so a copy up to the end of the stream would
	// keep waiting.
	EXPECT_EQ(received.writeStream(pair.peer, data.size(), &status), data.size());
	EXPECT_TRUE(status);
	EXPECT_EQ(sender.get(), data.size());
	EXPECT_EQ(std::memcmp(received.getData(), data.data(), data.size()), 0);
}

namespace {

struct Inner : Stream {
	// Deriving from Stream lets the test call objectOf by its plain name. The reference owns
	// nothing, so the stream has to outlive it.
	static StreamObject &of(const Stream &stream) { return *objectOf(stream); }
};

} // namespace

TEST(Socket, AReadOfAConnectionMovesNothingOfTheNextOne) {
	Pair first, second;
	ASSERT_TRUE(first.connect("127.0.0.1"));
	ASSERT_TRUE(second.server.open(0));
	StreamObject &object = Inner::of(first.client);
	// Taken while the first connection is open: this count names that connection in the readSince
	// calls below.
	uint64_t closes = first.client.getCloses();
	ASSERT_TRUE(first.peer.puts("first"));
	char head[6] = {};
	ASSERT_EQ(object.readSince(head, sizeof(head), closes), sizeof(head));
	EXPECT_EQ(std::string_view(head, sizeof(head)), "first\n");
	// the same socket connected again, to another peer that has sent its line already
	ASSERT_TRUE(first.client.open("127.0.0.1", second.server.getPort()) && first.client.connect(5));
	ASSERT_TRUE(second.server.accept(second.peer));
	ASSERT_TRUE(second.peer.puts("second"));
	char taken[16] = {};
	// Opening the socket again moved its close count on, so the old count no longer matches,
	// although the object is the same and "second" may be waiting. The gets after it proves that
	// no byte was taken.
	EXPECT_EQ(object.readSince(taken, sizeof(taken), closes), 0u) << "nothing of the connection after a close";
	EXPECT_EQ(std::string_view(first.client.gets().get()), "second") << "the new connection whole";
}

TEST(Socket, DatagramsAnswerTheirLastPeer) {
	Socket server(Socket::TypeDatagram);
	ASSERT_TRUE(server.open(0));
	EXPECT_EQ(server.getType(), Socket::TypeDatagram);
	Socket client(Socket::TypeDatagram);
	ASSERT_TRUE(client.open("127.0.0.1", server.getPort()));
	// The address given to open is enough to send; the connect comes later in this test.
	EXPECT_EQ(client.write("ping", 4), 4u);
	EXPECT_TRUE(server.select(5));
	char buffer[64] = {};
	EXPECT_EQ(server.read(buffer, sizeof(buffer)), 4u) << "one datagram";
	EXPECT_STREQ(buffer, "ping");
	// The server was given no address: it answers the sender of the datagram it read last, so this
	// write has to follow a read.
	EXPECT_EQ(server.write("pong!", 5), 5u);
	EXPECT_EQ(client.read(buffer, sizeof(buffer)), 5u);
	EXPECT_EQ(std::string_view(buffer, 5), "pong!");
	EXPECT_TRUE(client.connect(1));
	EXPECT_EQ(client.write("again", 5), 5u);
	EXPECT_EQ(server.read(buffer, 2), 2u) << "a short read takes a part of one datagram";
	Socket unnamed(Socket::TypeDatagram);
	EXPECT_EQ(unnamed.write("x", 1), 0u) << "no peer to send to";
	Socket listening(Socket::TypeDatagram);
	Socket into;
	EXPECT_FALSE(listening.accept(into));
}

namespace {

// A sender of datagrams to a port of this host, empty ones too (which a stream's write does not send).
struct Sender {
	Sender() : fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
	~Sender() { ::close(fd); }
	bool send(std::string_view bytes, uint16_t port) const {
		sockaddr_in to = {};
		to.sin_family = AF_INET;
		to.sin_port = htons(port);
		to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		// For an empty datagram sendto gives 0, which equals the size; a failure is -1, which
		// equals no size here.
		return ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof(to)) == ssize_t(bytes.size());
	}
	const int fd;
};

} // namespace

TEST(Socket, AnItemReadOfADatagramFindsItsItemInThatDatagramAlone) {
	enum Read { Gets, ReadLine, ReadToken, ReadTerminated, ReadWithLength };
	// (read, the datagram, what the read gives, its status)
	const struct {
		Read read;
		// Rows whose bytes contain a NUL give their length, as a plain literal would end there:
		// "\x03\0\0\0onetwo" is a 4-byte length of 3 and 6 bytes of text, 10 in all, and the read
		// gives "one".
		std::string_view datagram;
		std::string_view item;
		bool status;
	} rows[] = {
		{Gets, "\nhello\n", "", true},
		{Gets, "last\r", "last\r", true},
		{Gets, "", "", false},
		{ReadLine, "\nhello\n", "hello", true},
		{ReadLine, "\r\n\n\r\nlast\r", "last\r", true},
		{ReadLine, "\n\r\n\n", "", false},
		{ReadLine, "", "", false},
		{ReadToken, " \n\t one two", "one", true},
		{ReadToken, " \r\n\t ", "", false},
		{ReadTerminated, "one;two;", "one", true},
		{ReadTerminated, "no end", "no end", false},
		{ReadWithLength, std::string_view("\x03\0\0\0onetwo", 10), "one", true},
		{ReadWithLength, std::string_view("\x09\0\0\0one", 7), "", false},
	};
	Socket socket(Socket::TypeDatagram);
	ASSERT_TRUE(socket.open(0));
	// Bounds the waits, so that a read which went past its own datagram and used up "next" fails
	// the test instead of hanging it.
	ASSERT_TRUE(socket.setTimeout(10));
	Sender sender;
	for(const auto &row : rows) {
		SCOPED_TRACE(testing::Message() << row.read << " of \"" << row.datagram << "\"");
		// Both datagrams are queued before the read. An item without its end, such as "no end",
		// could therefore run on into "next", and the last check would notice.
		ASSERT_TRUE(sender.send(row.datagram, socket.getPort()) && sender.send("next", socket.getPort()));
		// Starts as the opposite of the expected value, so a read that leaves the status unset
		// fails.
		bool status = !row.status;
		String item;
		switch(row.read) {
		case Gets: item = socket.gets(&status); break;
		case ReadLine: item = socket.readLine(&status); break;
		case ReadToken: item = socket.readToken(&status); break;
		case ReadTerminated: item = socket.readString(';', &status); break;
		case ReadWithLength: item = socket.readString(&status); break;
		}
		EXPECT_EQ(std::string_view(item.get(), item.size()), row.item);
		EXPECT_EQ(status, row.status);
		char next[16] = {};
		EXPECT_EQ(socket.read(next, sizeof(next)), 4u) << "the next datagram whole";
		EXPECT_EQ(std::string_view(next), "next");
	}
}

TEST(Socket, FailuresAreResults) {
	Socket socket;
	// The .invalid domain is reserved and does not resolve, so the failure comes from the name
	// lookup.
	EXPECT_FALSE(socket.open("no-such-host.invalid", 80));
	EXPECT_FALSE(socket.connect(1)) << "nowhere to connect to";
	// open succeeds although nobody listens there; the refusal shows in connect.
	ASSERT_TRUE(socket.open("127.0.0.1", freePort()));
	EXPECT_FALSE(socket.connect(2)) << "refused";
	EXPECT_EQ(socket.write("x", 1), 0u);
	Socket accepted;
	EXPECT_FALSE(socket.accept(accepted)) << "not listening";
	// NumTypes is one past the usable types: such a socket holds no object, and its calls fail as
	// results.
	EXPECT_FALSE(Socket(Socket::NumTypes).isValidPtr());
	EXPECT_FALSE(Socket(Socket::NumTypes).open(0));

	// a time-out ends waits for a connection and for bytes
	Pair pair;
	ASSERT_TRUE(pair.connect("127.0.0.1"));
	EXPECT_TRUE(pair.server.setTimeout(1));
	EXPECT_EQ(pair.server.getTimeout(), 1u);
	// The pair's one connection was accepted already, so the queue is empty and the wait runs into
	// the time-out.
	EXPECT_FALSE(pair.server.accept(accepted));
	EXPECT_TRUE(pair.peer.setTimeout(1));
	bool status = true;
	EXPECT_EQ(pair.peer.readu32(&status), 0u);
	EXPECT_FALSE(status);
	EXPECT_FALSE(pair.peer.select(0, 1000));
	EXPECT_FALSE(pair.server.accept(pair.server)) << "a socket is not accepted into itself";
	// a non-blocking socket does not wait at all
	EXPECT_TRUE(pair.server.setBlock(false));
	EXPECT_FALSE(pair.server.getBlock());
	EXPECT_FALSE(pair.server.accept(accepted));
	EXPECT_TRUE(pair.client.setDelay(false));
	EXPECT_FALSE(pair.client.getDelay());
}

TEST(Socket, OwnAddresses) {
	String all = Socket::getAddress(nullptr);
	EXPECT_NE(std::string_view(all.get()).find("127.0.0.1"), std::string_view::npos);
	String joined = Socket::getAddress("|");
	EXPECT_EQ(std::string_view(joined.get()).find(' '), std::string_view::npos);
}

/*
 * setsockopt and close as the engine calls them, interposed in this test program: while a test
 * asks on its own thread, the socket's options cannot be set, and the number of a descriptor that
 * is closed goes at once to another file, as another thread's open may take it. Otherwise both
 * only forward to the next definition (the C library's, or the sanitizer's in front of it).
 */
namespace {

// Switches the interposed functions for the current thread during its lifetime. The destructor
// sets the pointer to null and does not restore an earlier one, so a thread can have one at a
// time. A copy's destructor would switch it off too early, hence no copying.
class FailedOptions {
public:
	FailedOptions() { active = this; }
	~FailedOptions() { active = nullptr; }
	FailedOptions(const FailedOptions &) = delete;
	FailedOptions &operator=(const FailedOptions &) = delete;

	// The number of the first descriptor closed meanwhile, now open on /dev/null; -1 when none was.
	int getReused() const { return reused; }

	// Per thread, so closes and options on other threads are forwarded unchanged.
	static thread_local FailedOptions *active;
	int reused = -1;
};
thread_local FailedOptions *FailedOptions::active = nullptr;

} // namespace

extern "C" int setsockopt(int fd, int level, int name, const void *value, socklen_t size) noexcept {
	static auto *const forward = nextDefinition<int(int, int, int, const void *, socklen_t)>("setsockopt");
	// Fails the receive time-out and forwards the other options, so the descriptor is made and
	// then fails at this step.
	if(FailedOptions::active != nullptr && level == SOL_SOCKET && name == SO_RCVTIMEO) {
		errno = EINVAL;
		return -1;
	}
	return forward(fd, level, name, value, size);
}

extern "C" int close(int fd) {
	static auto *const forward = nextDefinition<int(int)>("close");
	int ret = forward(fd);
	FailedOptions *failed = FailedOptions::active;
	// The descriptor is closed first, so its number is free to take. If open gets another number,
	// dup3 moves the file over: with 7 closed and 5 opened, 5 is copied onto 7 and then closed.
	// Calling forward there keeps this function from entering itself. reused limits the swap to
	// the first close.
	if(ret == 0 && failed != nullptr && failed->reused < 0) {
		int other = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
		if(other >= 0 && other != fd) {
			dup3(other, fd, O_CLOEXEC);
			forward(other);
		}
		failed->reused = fd;
	}
	return ret;
}

// A new descriptor whose options cannot be set fails the datagram open or the connect, and is
// closed there once: a second close would end the file that took its number meanwhile.
TEST(Socket, ADescriptorWhoseOptionsFailIsClosedOnce) {
	Socket server;
	// The cast keeps 0 from being taken for a null host name.
	ASSERT_TRUE(server.open(uint16_t(0), 4));
	for(Socket::Type type : {Socket::TypeDatagram, Socket::TypeStream}) {
		SCOPED_TRACE(type == Socket::TypeStream ? "connect" : "datagram open");
		Socket socket(type);
		if(type == Socket::TypeStream) {
			ASSERT_TRUE(socket.open("127.0.0.1", server.getPort()));
		}
		// The step that makes the descriptor: open for datagrams, connect for streams.
		auto attempt = [&] { return type == Socket::TypeStream ? socket.connect(5) : socket.open("127.0.0.1", server.getPort()); };
		int reused = -1;
		{
			// The inner scope ends the forced failure before the second attempt, and the number is
			// copied out before the object goes.
			FailedOptions failed;
			EXPECT_FALSE(attempt());
			reused = failed.getReused();
		}
		ASSERT_GE(reused, 0) << "the new descriptor was closed";
		// F_GETFD fails on a closed number, so a second close by the engine would show here.
		EXPECT_NE(fcntl(reused, F_GETFD), -1) << "the file that took its number is still open";
		::close(reused);
		EXPECT_FALSE(socket.isOpened());
		EXPECT_TRUE(attempt()) << "the socket works once its options can be set";
	}
}

namespace {

// A CA, a server certificate for localhost and 127.0.0.1 signed by it, and a certificate of
// another CA, made with the openssl command.
class SecureSocket : public testing::Test {
protected:
	// Runs once before the tests of this fixture. The commands are joined with &&, so the first
	// failure leaves made false and SetUp skips the tests.
	static void SetUpTestSuite() {
		char name[] = "/tmp/kalvoren_tls_XXXXXX";
		dir = mkdtemp(name);
		std::string script = "cd '" + dir + "' && "
			"printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > ext && "
			"openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=CA && "
			"openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout other.key -out other.pem -days 2 -subj /CN=Other && "
			"openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr -subj /CN=localhost && "
			"openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile ext";
		// The parentheses make the redirection cover the whole chain, not just its last command.
		made = std::system(("(" + script + ") >/dev/null 2>&1").c_str()) == 0;
	}
	static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
	void SetUp() override {
		if(!made) GTEST_SKIP() << "the openssl command could not make certificates";
	}
	static std::string path(const char *name) { return dir + "/" + name; }

	// Serves one secure connection on a thread; the client runs handshake.
	struct Session {
		SocketSSL server;
		SocketSSL peer;
		std::future<bool> served;
		uint16_t start() {
			server.load(path("server.pem").c_str());
			server.load(path("server.key").c_str());
			if(!server.open(0)) return 0;
			// Ends the thread's accept when no client comes.
			server.setTimeout(5);
			served = std::async(std::launch::async, [this] {
				bool ok = server.accept(peer);
				if(ok) peer.writeString("secret", 0);
				return ok;
			});
			return server.getPort();
		}
	};

	static inline std::string dir;
	static inline bool made = false;
};

} // namespace

TEST_F(SecureSocket, TrustedChainAndRightName) {
	Session session;
	uint16_t port = session.start();
	ASSERT_NE(port, 0);
	SocketSSL client;
	EXPECT_TRUE(client.load(path("ca.pem").c_str()));
	ASSERT_TRUE(client.open("127.0.0.1", port));
	ASSERT_TRUE(client.connect(5));
	client.setTimeout(5);
	// connect makes the plain connection; the socket counts as connected after the handshake.
	EXPECT_FALSE(client.isConnected());
	ASSERT_TRUE(client.handshake("localhost"));
	EXPECT_TRUE(client.isConnected());
	// Waits for the serving thread, which must be done with session.peer before this thread reads
	// from it.
	EXPECT_TRUE(session.served.get());
	EXPECT_EQ(std::string_view(client.readString(char(0)).get()), "secret");
	// the socket under it and a plain handle on the secure socket see one connection
	Socket under = client.getSocket();
	EXPECT_EQ(under.getFD(), client.getFD());
	// A Socket handle made from the secure socket shares its object, so the value still arrives
	// through the peer's TLS, and closing the handle closes the client.
	Socket part(client);
	EXPECT_TRUE(part.writeu32(7));
	EXPECT_EQ(session.peer.readu32(), 7u);
	part.close();
	EXPECT_FALSE(client.isConnected());
}

TEST_F(SecureSocket, UntrustedChainWrongNameAndNoVerification) {
	struct Case {
		const char *name;
		const char *trust;
		const char *host;
		bool verify;
		bool connects;
	};
	const Case cases[] = {
		{"untrusted chain", "other.pem", "localhost", true, false},
		{"wrong host name", "ca.pem", "example.org", true, false},
		{"address in the certificate", "ca.pem", "127.0.0.1", true, true},
		{"nothing trusted", nullptr, nullptr, true, false},
		{"verification off", nullptr, "example.org", false, true},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Session session;
		uint16_t port = session.start();
		ASSERT_NE(port, 0);
		SocketSSL client;
		if(c.trust != nullptr) {
			EXPECT_TRUE(client.load(path(c.trust).c_str()));
		}
		client.setVerify(c.verify);
		ASSERT_TRUE(client.open("127.0.0.1", port));
		ASSERT_TRUE(client.connect(5));
		client.setTimeout(5);
		EXPECT_EQ(client.handshake(c.host), c.connects);
		EXPECT_EQ(client.isConnected(), c.connects);
		// Closed before get, so the server's handshake ends instead of waiting for a client that
		// has given up.
		if(!c.connects) client.close();
		EXPECT_EQ(session.served.get(), c.connects);
	}
}

TEST_F(SecureSocket, LoadsFromStreamsAndRefusesOtherBytes) {
	SocketSSL socket;
	Blob blob("pem");
	File file;
	ASSERT_TRUE(file.open(path("server.pem").c_str(), "rb"));
	EXPECT_TRUE(socket.load(file));
	blob.write("not a certificate", 17);
	// load reads from the current position, which the write left at the end.
	blob.seek(0);
	EXPECT_FALSE(socket.load(blob));
	EXPECT_FALSE(socket.load(path("missing.pem").c_str()));
	EXPECT_FALSE(SocketSSL(socket).getSocket().isOpened());
	SocketSSL clone = socket.clonePtr();
	EXPECT_TRUE(clone.isValidPtr());
	EXPECT_FALSE(clone.handshake()) << "not connected";
}
