#include "interface/ControlKind.h"

namespace Kalvoren {

namespace {

const initproc ControlScroll_init = familyConstructor<ControlScroll>(
	overload<"(Control* parent, bool vertical)", "O|i", false>([](Control *parent, bool vertical) { return ControlScroll(parent, vertical); }),
	overload<"(Control* parent, float64_t value, bool vertical)", "Od|i", false>(
		[](Control *parent, float64_t value, bool vertical) { return ControlScroll(parent, value, vertical); }),
	overload<"(Control* parent, float64_t value, float64_t frame, float64_t range, bool vertical)", "Oddd|i", false>(
		[](Control *parent, float64_t value, float64_t frame, float64_t range, bool vertical) {
			return ControlScroll(parent, value, frame, range, vertical);
		}),
	// taken only by a number too large for a double
	overload<"(Control* parent, uint32_t value, uint32_t frame, uint32_t range, bool vertical)", "OIII|i", false>(
		[](Control *parent, uint32_t value, uint32_t frame, uint32_t range, bool vertical) {
			return ControlScroll(parent, value, frame, range, vertical);
		}),
	// every call it would take is taken by the floating-point form
	errorLine<"(Control* parent, int32_t value, int32_t frame, int32_t range, bool vertical)">());

const PyMethodDef ControlScroll_methods[] = {familyUpcast<ControlScroll>()};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlScroll, {.init = ControlScroll_init, .methods = ControlScroll_methods})
