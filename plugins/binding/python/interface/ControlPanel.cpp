#include "interface/ControlKind.h"

namespace Kalvoren {

namespace {

const initproc ControlPanel_init = familyConstructor<ControlPanel>(parentForm<ControlPanel>(), columnsForm<ControlPanel>(), spacingForm<ControlPanel>());

const PyMethodDef ControlPanel_methods[] = {familyUpcast<ControlPanel>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlPanel, {.init = ControlPanel_init, .methods = ControlPanel_methods})
