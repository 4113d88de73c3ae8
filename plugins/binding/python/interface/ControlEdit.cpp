#include "interface/ControlKind.h"

namespace Kalvoren {

namespace {

const initproc ControlEdit_init = textControlConstructor<ControlEdit>();

const PyMethodDef ControlEdit_methods[] = {familyUpcast<ControlEdit>()};

const Constant ControlEdit_constants[] = {
	{"EditModeText", ControlEdit::EditModeText},
	{"EditModePassword", ControlEdit::EditModePassword},
	{"EditModeNumber", ControlEdit::EditModeNumber},
	{"EditModeSigned", ControlEdit::EditModeSigned},
	{"EditModeUnsigned", ControlEdit::EditModeUnsigned},
	{"EditModeHexadecimal", ControlEdit::EditModeHexadecimal},
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlEdit, {.init = ControlEdit_init, .methods = ControlEdit_methods, .constants = ControlEdit_constants})
