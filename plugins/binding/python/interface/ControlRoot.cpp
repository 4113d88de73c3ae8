#include "interface/ControlKind.h"

namespace Kalvoren {

namespace {

const initproc ControlRoot_init = familyConstructor<ControlRoot>(
	overload<"(Canvas canvas, bool blob)", "O|i", false>([](Canvas &canvas, bool blob) { return ControlRoot(canvas, blob); }));

const PyMethodDef ControlRoot_methods[] = {familyUpcast<ControlRoot>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlRoot, {.init = ControlRoot_init, .methods = ControlRoot_methods})
