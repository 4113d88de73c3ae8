#include "interface/CanvasKind.h"

#include "system/String.h"

namespace Kalvoren {

namespace {

const initproc CanvasText_init = canvasKindConstructor<CanvasText>(
	overload<"(Canvas canvas, const char* text)", "Os">([](Canvas &canvas, const char *text) { return CanvasText(canvas, text); }),
	overload<"(Canvas canvas, const String text)", "OO">([](Canvas &canvas, const String &text) { return CanvasText(canvas, text); }));

const PyMethodDef CanvasText_methods[] = {familyUpcast<CanvasText>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(CanvasText, {.init = CanvasText_init, .methods = CanvasText_methods})
