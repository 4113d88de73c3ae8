#include "interface/ControlKind.h"

namespace Kalvoren {

namespace {

const initproc ControlSplit_init = familyConstructor<ControlSplit>(
	overload<"(Control* parent, bool vertical)", "O|i", false>([](Control *parent, bool vertical) { return ControlSplit(parent, vertical); }),
	overload<"(Control* parent, float32_t value, bool vertical)", "Of|i", false>(
		[](Control *parent, float32_t value, bool vertical) { return ControlSplit(parent, value, vertical); }));

const PyMethodDef ControlSplit_methods[] = {familyUpcast<ControlSplit>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlSplit, {.init = ControlSplit_init, .methods = ControlSplit_methods})
