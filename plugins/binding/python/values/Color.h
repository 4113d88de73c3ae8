// The colour value types: Color (float RGBA with arithmetic, transfer functions, 8-bit packings and
// ten named colours) and ImageColor (four 32-bit texel words), and the colour property accessors
// that records holding a Color use.
#pragma once

#include <Kalvoren/math/Color.h>
#include "values/Frame.h"

namespace Kalvoren {

KALVOREN_VALUE_DECLARE(Color, Color)
KALVOREN_VALUE_DECLARE(ImageColor, ImageColor)

// A property over a Color stored inside an object; the closure is its byte offset in the object.
// The getter returns a copy; the setter takes exactly a Color, and deleting writes the zero colour.
PyObject *pyColor_getter(PyObject *self, void *closure);
int pyColor_setter(PyObject *self, PyObject *value, void *closure);

// Stores the ten named colours (zero, black, white, gray, red, yellow, green, cyan, blue, magenta)
// as class attributes of the readied Color type; false with the error set when one cannot be.
bool pyColor_constants();

} // namespace Kalvoren
