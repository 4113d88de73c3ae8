#include "interface/ControlKind.h"

namespace Kalvoren {

namespace {

const initproc ControlSlider_init = textControlConstructor<ControlSlider>(
	overload<"(Control* parent, const char* text, uint32_t digits)", "OsI">(
		[](Control *parent, const char *text, uint32_t digits) { return ControlSlider(parent, text, digits); }),
	overload<"(Control* parent, const char* text, uint32_t digits, float64_t value)", "OsId">(
		[](Control *parent, const char *text, uint32_t digits, float64_t value) { return ControlSlider(parent, text, digits, value); }),
	overload<"(Control* parent, const char* text, uint32_t digits, float64_t value, float64_t min, float64_t max)", "OsIddd">(
		[](Control *parent, const char *text, uint32_t digits, float64_t value, float64_t min, float64_t max) {
			return ControlSlider(parent, text, digits, value, min, max);
		}),
	overload<"(Control* parent, const char* text, float64_t value, float64_t min, float64_t max)", "Osddd">(
		[](Control *parent, const char *text, float64_t value, float64_t min, float64_t max) { return ControlSlider(parent, text, value, min, max); }),
	// taken only by a number too large for a double
	overload<"(Control* parent, const char* text, uint32_t value, uint32_t min, uint32_t max)", "OsIII">(
		[](Control *parent, const char *text, uint32_t value, uint32_t min, uint32_t max) { return ControlSlider(parent, text, value, min, max); }),
	// every call it would take is taken by the floating-point form
	errorLine<"(Control* parent, const char* text, int32_t value, int32_t min, int32_t max)">());

const PyMethodDef ControlSlider_methods[] = {familyUpcast<ControlSlider>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlSlider, {.init = ControlSlider_init, .methods = ControlSlider_methods})
