#include "interface/ControlKind.h"

namespace Kalvoren {

namespace {

const initproc ControlButton_init = textControlConstructor<ControlButton>();

const PyMethodDef ControlButton_methods[] = {familyUpcast<ControlButton>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlButton, {.init = ControlButton_init, .methods = ControlButton_methods})
