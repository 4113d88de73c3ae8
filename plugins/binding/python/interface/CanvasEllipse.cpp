#include "interface/CanvasKind.h"

namespace Kalvoren {

namespace {

const initproc CanvasEllipse_init = canvasKindConstructor<CanvasEllipse>(radiusForm<CanvasEllipse>());

const PyMethodDef CanvasEllipse_methods[] = {familyUpcast<CanvasEllipse>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(CanvasEllipse, {.init = CanvasEllipse_init, .methods = CanvasEllipse_methods})
