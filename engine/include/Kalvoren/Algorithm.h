// What the compute algorithms share: each is a reference-counted handle with the members of
// Kalvoren/HandleClass.h, whose default constructor makes a new algorithm that is not created yet,
// whose copies share it and whose clonePtr makes a new algorithm holding a copy of what was created.
//
// The stand-in's algorithms keep what create was given and check each dispatch against it (the
// modes and flags created, the limits that follow from the sizes, the ranges of the buffers), and
// record every call in the engine journal; they run no work on a device. The address arguments
// of the dispatches (offsets and sizes of several regions) are passed through and never read.
#pragma once

#include <Kalvoren/HandleClass.h>

#include <cstdint>

namespace Kalvoren {

class Async;
class Buffer;
class Compute;
class Device;
class Texture;

} // namespace Kalvoren
