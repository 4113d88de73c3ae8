// The style and canvas vertex value types that font and canvas calls take and return: FontStyle,
// StrokeStyle, GradientStyle, CanvasVertex, CanvasShapeVertex and CanvasStripVertex. Records with
// members, vector and colour properties and a keyword constructor.
#pragma once

#include <Kalvoren/math/Records.h>
#include "values/Frame.h"

namespace Kalvoren {

KALVOREN_VALUE_DECLARE(FontStyle, FontStyle)
KALVOREN_VALUE_DECLARE(StrokeStyle, StrokeStyle)
KALVOREN_VALUE_DECLARE(GradientStyle, GradientStyle)
KALVOREN_VALUE_DECLARE(CanvasVertex, CanvasVertex)
KALVOREN_VALUE_DECLARE(CanvasShapeVertex, CanvasShapeVertex)
KALVOREN_VALUE_DECLARE(CanvasStripVertex, CanvasStripVertex)

} // namespace Kalvoren
