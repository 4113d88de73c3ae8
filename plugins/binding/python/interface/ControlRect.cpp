#include "interface/ControlKind.h"

#include "graphics/Texture.h"

namespace Kalvoren {

namespace {

const initproc ControlRect_init = familyConstructor<ControlRect>(parentForm<ControlRect>(),
	overload<"(Control* parent, Texture texture)", "OO">([](Control *parent, Texture &texture) { return ControlRect(parent, texture); }),
	overload<"(Control* parent, const char* name)", "Os">([](Control *parent, const char *name) { return ControlRect(parent, name); }),
	overload<"(Control* parent, CanvasElement.Mode mode)", "OI">(
		[](Control *parent, CanvasElement::Mode mode) { return ControlRect(parent, mode); }));

const PyMethodDef ControlRect_methods[] = {familyUpcast<ControlRect>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlRect, {.init = ControlRect_init, .methods = ControlRect_methods})
