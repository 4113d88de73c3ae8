#include "interface/CanvasKind.h"

#include "values/MathTypes.h"

namespace Kalvoren {

namespace {

const initproc CanvasRect_init = canvasKindConstructor<CanvasRect>(radiusForm<CanvasRect>(),
	overload<"(Canvas canvas, float32_t radius, const Vector2f size)", "OfO">(
		[](Canvas &canvas, float32_t radius, const Vector2f &size) { return CanvasRect(canvas, radius, size); }));

const PyMethodDef CanvasRect_methods[] = {familyUpcast<CanvasRect>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(CanvasRect, {.init = CanvasRect_init, .methods = CanvasRect_methods})
