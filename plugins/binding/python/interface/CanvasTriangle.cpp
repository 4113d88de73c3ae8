#include "interface/CanvasKind.h"

namespace Kalvoren {

namespace {

const initproc CanvasTriangle_init = canvasKindConstructor<CanvasTriangle>(radiusForm<CanvasTriangle>());

const PyMethodDef CanvasTriangle_methods[] = {familyUpcast<CanvasTriangle>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(CanvasTriangle, {.init = CanvasTriangle_init, .methods = CanvasTriangle_methods})
