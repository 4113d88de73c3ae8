// The engine byte stream as kalvoren.Stream, the base of the stream kinds. Every class that takes
// Stream arguments includes this header: a Stream parameter then takes any of the six stream
// types (the family test of PyType<Stream>) and the engine gets that object's Stream part.
#pragma once

#include <Kalvoren/Stream.h>

#include "runtime/HandleType.h"
#include "runtime/Wrapper.h"
#include "system/String.h"

KALVOREN_HANDLE_DECLARE(Stream)

// A call marked withoutLock that is given a stream which may wait for a peer (a socket; a file or a
// source of a pipe, a device or a command) lets the interpreter lock go, so other threads go on
// meanwhile; the other streams (a regular file, memory) keep it.
template <> struct Kalvoren::PyWaits<Kalvoren::Stream> {
	static bool waits(const Stream &stream) { return stream.isBlocking(); }
};

// Such a stream takes reads, writes and a close from several threads at once, guarding itself as a
// socket does: calls on it never wait for each other (runtime/ObjectUse.h).
template <> struct Kalvoren::PyGuards<Kalvoren::Stream> {
	static bool guards(const Stream &stream) { return stream.isBlocking(); }
};

namespace Kalvoren {

// The start of a script's open of a stream by name (File.open, Source.open), taken with the
// interpreter lock held, once the open has taken its arguments and before the lock goes
// (withoutLock<openStart>, whose lambda takes Taken<Stream::OpenStart> last): a close that another
// thread makes after that ends the open, also one that comes before the open's engine call.
inline constexpr auto openStart = [](const Stream &stream, const auto &...) { return stream.getOpenStart(); };

} // namespace Kalvoren
