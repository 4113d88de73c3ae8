#include "interface/ControlKind.h"

namespace Kalvoren {

namespace {

const initproc ControlGroup_init = familyConstructor<ControlGroup>(
	overload<"(Control* parent, bool above)", "O|i", false>([](Control *parent, bool above) { return ControlGroup(parent, above); }),
	overload<"(Control* parent, const char* text, bool above)", "Os|i", false>(
		[](Control *parent, const char *text, bool above) { return ControlGroup(parent, text, above); }),
	overload<"(Control* parent, const String text, bool above)", "OO|i", false>(
		[](Control *parent, const String &text, bool above) { return ControlGroup(parent, text, above); }),
	overload<"(Control* parent, const char* text, uint32_t columns, bool above)", "OsI|i", false>(
		[](Control *parent, const char *text, uint32_t columns, bool above) { return ControlGroup(parent, text, columns, above); }),
	overload<"(Control* parent, const char* text, uint32_t columns, float32_t x, float32_t y, bool above)", "OsIff|i", false>(
		[](Control *parent, const char *text, uint32_t columns, float32_t x, float32_t y, bool above) {
			return ControlGroup(parent, text, columns, x, y, above);
		}));

const PyMethodDef ControlGroup_methods[] = {familyUpcast<ControlGroup>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlGroup, {.init = ControlGroup_init, .methods = ControlGroup_methods})
