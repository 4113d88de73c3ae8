#include "interface/ControlKind.h"

namespace Kalvoren {

namespace {

const initproc ControlCheck_init = textControlConstructor<ControlCheck>(
	overload<"(Control* parent, const char* text, bool checked)", "Osi">(
		[](Control *parent, const char *text, bool checked) { return ControlCheck(parent, text, checked); }),
	overload<"(Control* parent, const String text, bool checked)", "OOi">(
		[](Control *parent, const String &text, bool checked) { return ControlCheck(parent, text, checked); }));

const PyMethodDef ControlCheck_methods[] = {familyUpcast<ControlCheck>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlCheck, {.init = ControlCheck_init, .methods = ControlCheck_methods})
