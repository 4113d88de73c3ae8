/*
 * Binds the ControlSplit control to Python through two constructor forms and a table of plain
 * forwarding members, which the last line assembles into the Python type.
 */
#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

namespace Kalvoren {

namespace {

// The vertical form comes first, so (parent, 1) is read as vertical = true, while (parent, 0.5)
// does not fit an int and becomes the value.
constexpr initproc ControlSplit_init = familyConstructor<ControlSplit>(
	overload<"(Control* parent, bool vertical)", "O|i", false>([](Control *parent, bool vertical) { return ControlSplit(parent, vertical); }),
	overload<"(Control* parent, float32_t value, bool vertical)", "Of|i", false>(
		[](Control *parent, float32_t value, bool vertical) { return ControlSplit(parent, value, vertical); }));

// Value and handle size are float32_t, so Python's 0.1 is narrowed to about 0.100000001 on its way
// in. Unlike the value, controls_size has a getter here and no setter.
constexpr auto ControlSplit_members = classMembers(familyUpcast<ControlSplit>(),
	method<"ControlSplit::setAbsolute">(
		overload<"(bool absolute) -> void", "i">([](ControlSplit &split, bool absolute) { split.setAbsolute(absolute); })),
	controlFlag<"ControlSplit::isAbsolute", &ControlSplit::isAbsolute>(),
	method<"ControlSplit::setVertical">(
		overload<"(bool vertical) -> void", "i">([](ControlSplit &split, bool vertical) { split.setVertical(vertical); })),
	controlFlag<"ControlSplit::isHorizontal", &ControlSplit::isHorizontal>(),
	controlFlag<"ControlSplit::isVertical", &ControlSplit::isVertical>(),
	method<"ControlSplit::setValue">(overload<"(float32_t value) -> void", "f">([](ControlSplit &split, float32_t value) { split.setValue(value); })),
	accessor<"getValue", "(void) -> float32_t", "value">(memberCall<&ControlSplit::getValue>),
	method<"ControlSplit::setHandleSize">(
		overload<"(float32_t size) -> void", "f">([](ControlSplit &split, float32_t size) { split.setHandleSize(size); })),
	accessor<"getHandleSize", "(void) -> float32_t", "handle_size">(memberCall<&ControlSplit::getHandleSize>),
	accessor<"getControlsSize", "(void) -> const Vector2f", "controls_size">(memberCall<&ControlSplit::getControlsSize>));

} // namespace

} // namespace Kalvoren

// A member added to the table reaches Python through these two lists without a change here.
KALVOREN_HANDLE_DEFINE(ControlSplit, {.init = ControlSplit_init, .methods = ControlSplit_members.methods, .getsets = ControlSplit_members.getsets})
