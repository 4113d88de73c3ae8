#include "interface/ControlKind.h"

namespace Kalvoren {

namespace {

const initproc ControlCombo_init = familyConstructor<ControlCombo>(parentForm<ControlCombo>());

const PyMethodDef ControlCombo_methods[] = {familyUpcast<ControlCombo>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlCombo, {.init = ControlCombo_init, .methods = ControlCombo_methods})
