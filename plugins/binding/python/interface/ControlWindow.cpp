#include "interface/ControlKind.h"

#include "graphics/Window.h"

namespace Kalvoren {

namespace {

const initproc ControlWindow_init = familyConstructor<ControlWindow>(
	overload<"(ControlRoot* root, Window parent, Window window)", "OOO">(
		[](ControlRoot *root, Window &parent, Window &window) { return ControlWindow(root, parent, window); }),
	overload<"(ControlRoot* root, Window parent, Window window, uint32_t columns)", "OOOI">(
		[](ControlRoot *root, Window &parent, Window &window, uint32_t columns) { return ControlWindow(root, parent, window, columns); }),
	overload<"(ControlRoot* root, Window parent, Window window, uint32_t columns, float32_t x, float32_t y)", "OOOIff">(
		[](ControlRoot *root, Window &parent, Window &window, uint32_t columns, float32_t x, float32_t y) {
			return ControlWindow(root, parent, window, columns, x, y);
		}));

const PyMethodDef ControlWindow_methods[] = {familyUpcast<ControlWindow>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlWindow, {.init = ControlWindow_init, .methods = ControlWindow_methods})
