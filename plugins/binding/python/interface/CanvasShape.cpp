#include "interface/CanvasKind.h"

namespace Kalvoren {

namespace {

const initproc CanvasShape_init = canvasKindConstructor<CanvasShape>(
	overload<"(Canvas canvas, bool cubic)", "Oi">([](Canvas &canvas, bool cubic) { return CanvasShape(canvas, cubic); }));

const PyMethodDef CanvasShape_methods[] = {familyUpcast<CanvasShape>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(CanvasShape, {.init = CanvasShape_init, .methods = CanvasShape_methods})
