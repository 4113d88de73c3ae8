// The image geometry value types that texture, image, command and canvas calls take and return:
// Size (with arithmetic), Origin, Region, the Face, Layer and Mipmap ranges, Slice, Viewport,
// Scissor and Rect.
#pragma once

#include <Kalvoren/math/Records.h>
#include "values/Frame.h"

namespace Kalvoren {

KALVOREN_VALUE_DECLARE(Size, Size)
KALVOREN_VALUE_DECLARE(Origin, Origin)
KALVOREN_VALUE_DECLARE(Region, Region)
KALVOREN_VALUE_DECLARE(Face, Face)
KALVOREN_VALUE_DECLARE(Layer, Layer)
KALVOREN_VALUE_DECLARE(Mipmap, Mipmap)
KALVOREN_VALUE_DECLARE(Slice, Slice)
KALVOREN_VALUE_DECLARE(Viewport, Viewport)
KALVOREN_VALUE_DECLARE(Scissor, Scissor)
KALVOREN_VALUE_DECLARE(Rect, Rect)

} // namespace Kalvoren
