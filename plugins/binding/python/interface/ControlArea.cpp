#include "interface/ControlKind.h"

namespace Kalvoren {

namespace {

const initproc ControlArea_init = familyConstructor<ControlArea>(parentForm<ControlArea>(), columnsForm<ControlArea>(),
	overload<"(Control* parent, bool horizontal, bool vertical)", "Oii">(
		[](Control *parent, bool horizontal, bool vertical) { return ControlArea(parent, horizontal, vertical); }),
	spacingForm<ControlArea>());

const PyMethodDef ControlArea_methods[] = {familyUpcast<ControlArea>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlArea, {.init = ControlArea_init, .methods = ControlArea_methods})
