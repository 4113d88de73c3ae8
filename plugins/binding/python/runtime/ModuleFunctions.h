// The module's integer and interpolation helpers: ispot, isaligned, npot, align, udiv, clamp,
// saturate and lerp, in the order in which they open the module function table.
#pragma once

#include <Python.h>

#include <span>

namespace Kalvoren {

// positional arguments only (METH_VARARGS), the empty doc
std::span<const PyMethodDef> pyModuleFunctions();

} // namespace Kalvoren
