// The members every reference-counted graphics class shares, written once.
//
// A graphics handle is polymorphic (a virtual destructor and getClassName), so the per-API
// classes can derive from it and be destroyed through it. The default constructor makes a new,
// valid object that holds nothing yet (a buffer without storage, a pipeline without stages);
// copies share it; clonePtr makes a new object with a copy of its state.
#pragma once

#include <Kalvoren/Handle.h>

namespace Kalvoren {

// What the engine's own sources use to reach the object behind a handle.
struct GraphicsAccess;

} // namespace Kalvoren

#define KALVOREN_HANDLE_CLASS(CLASS) \
public: \
	virtual const char *getClassName() const; \
	KALVOREN_HANDLE_MEMBERS(CLASS, HandleBase, GraphicsAccess)
