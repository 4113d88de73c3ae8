// The four scalar value types (mutable one-number holders with a writable buffer view) and the four
// number conversions that turn a plain Python float or int into an engine number.
#pragma once

#include "values/Frame.h"

namespace Kalvoren {

KALVOREN_VALUE_TYPE_DECLARE(Scalari)
KALVOREN_VALUE_TYPE_DECLARE(Scalaru)
KALVOREN_VALUE_TYPE_DECLARE(Scalarf)
KALVOREN_VALUE_TYPE_DECLARE(Scalard)

// Exactly a float or an int, not a scalar value object: floats truncate toward zero into the integer
// forms; ints outside int32 (uint32) raise OverflowError and give -1 (4294967295); ints that no
// double holds raise OverflowError in the float forms; anything else raises the bad-argument
// TypeError and gives 0.
int32_t pyScalari_get(PyObject *object);
uint32_t pyScalaru_get(PyObject *object);
float pyScalarf_get(PyObject *object);
double pyScalard_get(PyObject *object);

} // namespace Kalvoren
