// The 2D canvas as kalvoren.Canvas, and its elements: kalvoren.CanvasElement and the seven element
// kinds CanvasText ... CanvasStrip, each a kind of CanvasElement over the same engine element
// (runtime/Family.h: getCanvasElement, the conversion from any element, the family's equalPtr).
#pragma once

#include <Kalvoren/Canvas.h>

#include "runtime/Family.h"

KALVOREN_HANDLE_DECLARE(Canvas)
KALVOREN_HANDLE_DECLARE(CanvasElement)
KALVOREN_FAMILY_UPCAST(CanvasElement, getCanvasElement)
KALVOREN_FAMILY_DECLARE(CanvasText, CanvasElement)
KALVOREN_FAMILY_DECLARE(CanvasMesh, CanvasElement)
KALVOREN_FAMILY_DECLARE(CanvasRect, CanvasElement)
KALVOREN_FAMILY_DECLARE(CanvasTriangle, CanvasElement)
KALVOREN_FAMILY_DECLARE(CanvasEllipse, CanvasElement)
KALVOREN_FAMILY_DECLARE(CanvasShape, CanvasElement)
KALVOREN_FAMILY_DECLARE(CanvasStrip, CanvasElement)
