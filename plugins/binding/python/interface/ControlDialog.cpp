#include "interface/ControlKind.h"

namespace Kalvoren {

namespace {

const initproc ControlDialog_init = familyConstructor<ControlDialog>(parentForm<ControlDialog>(), columnsForm<ControlDialog>(), spacingForm<ControlDialog>());

const PyMethodDef ControlDialog_methods[] = {familyUpcast<ControlDialog>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlDialog, {.init = ControlDialog_init, .methods = ControlDialog_methods})
