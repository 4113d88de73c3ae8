// The engine byte stream as kalvoren.Stream, the base of the stream kinds. Every class that takes
// Stream arguments includes this header: a Stream parameter then takes any of the six stream
// types (the family test of PyType<Stream>) and the engine gets that object's Stream part.
#pragma once

#include <Kalvoren/Stream.h>

#include "runtime/HandleType.h"
#include "runtime/Wrapper.h"
#include "system/String.h"

KALVOREN_HANDLE_DECLARE(Stream)

namespace Kalvoren {

// Runs call on copies of the stream handles: without the interpreter lock when any of them may
// wait for a peer (a socket), so other threads go on meanwhile.
template <class Call, class... Streams> decltype(auto) pyStreamCall(Call &&call, Streams &...streams) {
	if(!(streams.isBlocking() || ...)) return call(streams...);
	return [&](auto... copies) -> decltype(auto) { return callUnlocked([&]() -> decltype(auto) { return call(copies...); }); }(streams...);
}

} // namespace Kalvoren
