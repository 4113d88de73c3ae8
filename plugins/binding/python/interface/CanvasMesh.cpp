#include "interface/CanvasKind.h"

namespace Kalvoren {

namespace {

const initproc CanvasMesh_init = canvasKindConstructor<CanvasMesh>(
	overload<"(Canvas canvas, CanvasElement.Mode mode)", "OI">([](Canvas &canvas, CanvasElement::Mode mode) { return CanvasMesh(canvas, mode); }));

const PyMethodDef CanvasMesh_methods[] = {familyUpcast<CanvasMesh>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(CanvasMesh, {.init = CanvasMesh_init, .methods = CanvasMesh_methods})
