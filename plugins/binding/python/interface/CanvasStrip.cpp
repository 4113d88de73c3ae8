#include "interface/CanvasKind.h"

namespace Kalvoren {

namespace {

const initproc CanvasStrip_init = canvasKindConstructor<CanvasStrip>(
	overload<"(Canvas canvas, float32_t width)", "Of">([](Canvas &canvas, float32_t width) { return CanvasStrip(canvas, width); }));

const PyMethodDef CanvasStrip_methods[] = {familyUpcast<CanvasStrip>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(CanvasStrip, {.init = CanvasStrip_init, .methods = CanvasStrip_methods})
