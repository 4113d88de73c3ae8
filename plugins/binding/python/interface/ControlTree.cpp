#include "interface/ControlKind.h"

namespace Kalvoren {

namespace {

const initproc ControlTree_init = familyConstructor<ControlTree>(parentForm<ControlTree>());

const PyMethodDef ControlTree_methods[] = {familyUpcast<ControlTree>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlTree, {.init = ControlTree_init, .methods = ControlTree_methods})
