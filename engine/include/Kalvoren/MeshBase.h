// What the mesh classes share: the way the engine builds a handle on an object it already has.
#pragma once

#include <Kalvoren/Handle.h>

namespace Kalvoren {

// A handle class built from this becomes one more owner of the object (none for null).
struct MeshAdopt {
	SharedObject *object;
};

struct MeshAccess;

} // namespace Kalvoren
