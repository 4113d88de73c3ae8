#include "interface/ControlKind.h"

namespace Kalvoren {

namespace {

const initproc ControlText_init = textControlConstructor<ControlText>();

const PyMethodDef ControlText_methods[] = {familyUpcast<ControlText>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlText, {.init = ControlText_init, .methods = ControlText_methods})
