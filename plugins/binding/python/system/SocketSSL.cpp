/*
 * Gives Python the secure socket, made either fresh or over an existing socket. The constructor is
 * written by hand, because it accepts one socket object or nothing, and both ways end in place,
 * which puts the new engine object into self. The remaining methods forward to the engine, with
 * handshake, accept and load marked withoutLock.
 */
#include "system/SocketSSL.h"

#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

// Its own shape: one Socket or SocketSSL object alone gives a secure socket over that object's
// Socket part; nothing at all (keywords are not looked at) a new one; anything else the TypeError.
int SocketSSL_init(PyObject *self, PyObject *args, PyObject *kwargs) {
	// A null args is read as a call without arguments.
	Py_ssize_t count = args != nullptr ? PyTuple_GET_SIZE(args) : 0;
	// With a keyword beside the socket this test fails, and the call ends in the TypeError below.
	if(count == 1 && (kwargs == nullptr || PyDict_GET_SIZE(kwargs) == 0) && PyType<Socket>::check(PyTuple_GET_ITEM(args, 0))) {
		Socket *socket = PyType<Socket>::self(PyTuple_GET_ITEM(args, 0));
		// In an init function -1 means failure with an exception set.
		if(socket == nullptr) return -1;
		return PyType<SocketSSL>::place(self, [&] { return SocketSSL(*socket); });
	}
	if(count != 0) {
		static const char *const lines[] = {"(void)"};
		pyUnknownArguments("SocketSSL", true, lines, 1);
		return -1;
	}
	return PyType<SocketSSL>::place(self, [] { return SocketSSL(); });
}

// In accept the SocketSSL line stands before the Socket one, since a Socket parameter takes a
// secure socket too.
constexpr MethodDef SocketSSL_methods[] = {
	method<"SocketSSL::getSocket">(overload<"(void) -> Socket">([](SocketSSL &socket) { return socket.getSocket(); })),
	method<"SocketSSL::handshake">(overload<"(const char* name) -> bool", "|s", nullptr>(
		withoutLock([](SocketSSL &socket, const char *name) { return socket.handshake(name); }))),
	method<"SocketSSL::accept">(
		overload<"(SocketSSL socket) -> bool", "O">(withoutLock([](SocketSSL &socket, SocketSSL &peer) { return socket.accept(peer); })),
		overload<"(Socket socket) -> bool", "O">(withoutLock([](SocketSSL &socket, Socket &peer) { return socket.accept(peer); }))),
	method<"SocketSSL::load">(
		overload<"(Stream stream) -> bool", "O">(withoutLock([](SocketSSL &socket, Stream &stream) { return socket.load(stream); })),
		overload<"(const char* name) -> bool", "s">(withoutLock([](SocketSSL &socket, FileName name) { return socket.load(name); })),
		overload<"(const String name) -> bool", "O">(withoutLock([](SocketSSL &socket, const FileNameString &name) { return socket.load(name); }))),
	method<"SocketSSL::isConnected">(overload<"(void) -> bool">([](SocketSSL &socket) { return socket.isConnected(); })),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(SocketSSL, {.init = SocketSSL_init, .methods = SocketSSL_methods})
