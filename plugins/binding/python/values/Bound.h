// The ten bound types: BoundRect, BoundCircle, BoundBox, BoundSphere and BoundFrustum in float and
// double. They are base value types (a null object given to py<Class>_get yields the empty value
// silently); the matrix product transforms the first four.
#pragma once

#include <Kalvoren/math/Bounds.h>
#include "values/Frame.h"

namespace Kalvoren {

KALVOREN_VALUE_DECLARE(BoundRectf, BoundRectf)
KALVOREN_VALUE_DECLARE(BoundRectd, BoundRectd)
KALVOREN_VALUE_DECLARE(BoundCirclef, BoundCirclef)
KALVOREN_VALUE_DECLARE(BoundCircled, BoundCircled)
KALVOREN_VALUE_DECLARE(BoundBoxf, BoundBoxf)
KALVOREN_VALUE_DECLARE(BoundBoxd, BoundBoxd)
KALVOREN_VALUE_DECLARE(BoundSpheref, BoundSpheref)
KALVOREN_VALUE_DECLARE(BoundSphered, BoundSphered)
KALVOREN_VALUE_DECLARE(BoundFrustumf, BoundFrustumf)
KALVOREN_VALUE_DECLARE(BoundFrustumd, BoundFrustumd)

} // namespace Kalvoren
