// What the interface classes (fonts, canvases and their elements, controls, dialogs) share.
//
// Every interface class is a reference-counted handle (Handle.h): copies share one engine
// object, and a handle of a base class made from a handle of a derived class refers to the
// same object. The default constructor makes a new, valid object; all-zero bytes are a valid
// empty handle on which every method returns its failure result. A conversion constructor
// X(Base &) is a real downcast: the new handle refers to the object only when the object is an
// X or derives from it, else it is empty. Every constructor call is recorded in the journal.
//
// Callbacks are engine Functions that the setters copy; the engine calls them on the calling
// thread from inside its own calls (draw, update, run), each with its own handles of the
// objects involved, so a callback may release the object that calls it.
#pragma once

#include <Kalvoren/Handle.h>

namespace Kalvoren {

// What the engine's own sources use to reach the object behind an interface handle.
struct InterfaceAccess;

} // namespace Kalvoren

#define KALVOREN_INTERFACE_CLASS(CLASS, BASE) KALVOREN_HANDLE_MEMBERS(CLASS, BASE, InterfaceAccess)
