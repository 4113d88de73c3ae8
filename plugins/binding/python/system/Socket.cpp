/*
 * Makes the engine socket usable from Python: construction, connecting and listening calls,
 * options and their getters. Socket_members gathers methods and properties in one list, which the
 * definition at the end splits into its method and getset tables. Calls that may wait on the
 * network are wrapped in withoutLock, while option setters and getters run with the interpreter
 * lock held. Reading and writing come from the Stream base, so no such methods are listed here.
 */
#include "system/Socket.h"

#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

// Calls that wait for the network (name look-ups, connections, handshakes, reads and writes) run
// marked withoutLock: a socket lets the interpreter lock go meanwhile.
constexpr initproc Socket_init = constructor<"Socket">(
	overload<"(Socket.Type type)", "|I", Socket::TypeStream>([](Socket::Type type) { return Socket(type); }));

// An accessor entry names a getter and a property for one engine call, so getTimeout() and timeout
// give the same value. The forms of open differ in their first argument: open(80) has an int and
// fills num with 32, while open("host", 80) has a name and may wait for its look-up. The default
// of usec is 0, so connect(5) passes 5 and 0. The address property ignores its object and calls
// the static getAddress with a null delimiter, which is also what getAddress() passes.
constexpr auto Socket_members = classMembers(
	method<"Socket::open">(
		overload<"(uint16_t port, uint16_t num) -> bool", "H|H", uint16_t(32)>(
			[](Socket &socket, uint16_t port, uint16_t num) { return socket.open(port, num); }),
		overload<"(const char* name, uint16_t port) -> bool", "sH">(
			withoutLock([](Socket &socket, const char *name, uint16_t port) { return socket.open(name, port); })),
		overload<"(const String name, uint16_t port) -> bool", "OH">(
			withoutLock([](Socket &socket, const String &name, uint16_t port) { return socket.open(name, port); }))),
	method<"Socket::close">(overload<"(void) -> void">([](Socket &socket) { socket.close(); })),
	method<"Socket::connect">(overload<"(uint32_t sec, uint32_t usec) -> bool", "I|I", 0u>(
		withoutLock([](Socket &socket, uint32_t sec, uint32_t usec) { return socket.connect(sec, usec); }))),
	method<"Socket::accept">(overload<"(Socket socket) -> bool", "O">(withoutLock([](Socket &socket, Socket &peer) { return socket.accept(peer); }))),
	method<"Socket::select">(overload<"(uint32_t sec, uint32_t usec) -> bool", "I|I", 0u>(
		withoutLock([](Socket &socket, uint32_t sec, uint32_t usec) { return socket.select(sec, usec); }))),
	method<"Socket::setTimeout">(overload<"(uint32_t sec) -> bool", "I">([](Socket &socket, uint32_t sec) { return socket.setTimeout(sec); })),
	accessor<"getTimeout", "(void) -> uint32_t", "timeout">(memberCall<&Socket::getTimeout>),
	method<"Socket::setBlock">(overload<"(bool block) -> bool", "i">([](Socket &socket, bool block) { return socket.setBlock(block); })),
	accessor<"getBlock", "(void) -> bool", "block">(memberCall<&Socket::getBlock>),
	method<"Socket::setDelay">(overload<"(bool delay) -> bool", "i">([](Socket &socket, bool delay) { return socket.setDelay(delay); })),
	accessor<"getDelay", "(void) -> bool", "delay">(memberCall<&Socket::getDelay>),
	method<"Socket::setName">(
		overload<"(const char* name) -> void", "s">([](Socket &socket, const char *name) { socket.setName(name); }),
		overload<"(const String name) -> void", "O">([](Socket &socket, const String &name) { socket.setName(name); })),
	accessor<"getPort", "(void) -> uint16_t", "port">(memberCall<&Socket::getPort>),
	accessor<"getFD", "(void) -> int32_t", "fd">(memberCall<&Socket::getFD>),
	accessor<"getType", "(void) -> Socket::Type", "type">(memberCall<&Socket::getType>),
	staticMethod<"Socket::getAddress">(
		overload<"(const char* delimiter) -> String", "|s", nullptr>([](const char *delimiter) { return Socket::getAddress(delimiter); })),
	property<"address">([](Socket &) { return Socket::getAddress(nullptr); }));

// The names follow the engine's enumerators; TypeStream is also the type that a Socket made
// without arguments gets.
const Constant Socket_constants[] = {
	{"TypeStream", Socket::TypeStream},
	{"TypeDatagram", Socket::TypeDatagram},
	{"NumTypes", Socket::NumTypes},
};

} // namespace

} // namespace Kalvoren

// The init function, both member tables and the constants meet here, at global scope like the
// matching declaration in the header.
KALVOREN_HANDLE_DEFINE(Socket, {.init = Socket_init, .methods = Socket_members.methods, .getsets = Socket_members.getsets, .constants = Socket_constants})
