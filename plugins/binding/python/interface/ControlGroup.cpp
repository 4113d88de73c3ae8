/*
 * Builds the Python type of ControlGroup from constants made at compile time. The constructor is a
 * list of forms, each a format string with a lambda that makes the group, and the member table
 * joins methods of this class with blocks shared by other control classes. A setter call is parsed
 * by its format and passed on to the engine's member, while getters and flags go through
 * memberCall. Nothing is stored here: the state stays in the engine's group, and the last
 * statement hands both tables to the handle definition.
 */
#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

namespace Kalvoren {

namespace {

// The codes after the bar are optional and take their defaults from the last template argument, so
// above is false when left out. ControlGroup(parent, "Title", True) fails the first form, because
// "Title" is no integer for "i", and fits the second. The String form needs "O", as "s" refuses a
// String object.
constexpr initproc ControlGroup_init = familyConstructor<ControlGroup>(
	overload<"(Control* parent, bool above)", "O|i", false>([](Control *parent, bool above) { return ControlGroup(parent, above); }),
	overload<"(Control* parent, const char* text, bool above)", "Os|i", false>(
		[](Control *parent, const char *text, bool above) { return ControlGroup(parent, text, above); }),
	overload<"(Control* parent, const String text, bool above)", "OO|i", false>(
		[](Control *parent, const String &text, bool above) { return ControlGroup(parent, text, above); }),
	overload<"(Control* parent, const char* text, uint32_t columns, bool above)", "OsI|i", false>(
		[](Control *parent, const char *text, uint32_t columns, bool above) { return ControlGroup(parent, text, columns, above); }),
	overload<"(Control* parent, const char* text, uint32_t columns, float32_t x, float32_t y, bool above)", "OsIff|i", false>(
		[](Control *parent, const char *text, uint32_t columns, float32_t x, float32_t y, bool above) {
			// A call such as (parent, "Title", 2, 4.0, 8.0) has five arguments and the forms
			// listed before take at most four, so it ends up here with columns 2, x 4 and y 8.
			return ControlGroup(parent, text, columns, x, y, above);
		}));

// setAbove has its own default: text is true when left out, unlike the constructor's flag. The
// lambdas given to textSetter take const auto & because they run once for the UTF-8 pointer and
// once for the String, and they must stay without captures, since textSetter creates them anew
// with Set{}.
constexpr auto ControlGroup_members = classMembers(familyUpcast<ControlGroup>(),
	method<"ControlGroup::setAbove">(
		overload<"(bool above, bool text) -> void", "i|i", true>([](ControlGroup &group, bool above, bool text) { group.setAbove(above, text); })),
	controlFlag<"ControlGroup::isAbove", &ControlGroup::isAbove>(),
	controlFlag<"ControlGroup::isBelow", &ControlGroup::isBelow>(),
	method<"ControlGroup::setFoldable">(
		overload<"(bool foldable) -> void", "i">([](ControlGroup &group, bool foldable) { group.setFoldable(foldable); })),
	controlFlag<"ControlGroup::isFoldable", &ControlGroup::isFoldable>(),
	method<"ControlGroup::setExpanded">(
		overload<"(bool expanded) -> void", "i">([](ControlGroup &group, bool expanded) { group.setExpanded(expanded); })),
	controlFlag<"ControlGroup::isExpanded", &ControlGroup::isExpanded>(),
	method<"ControlGroup::setBackground">(
		overload<"(bool background) -> void", "i">([](ControlGroup &group, bool background) { group.setBackground(background); })),
	accessor<"getBackground", "(void) -> bool", "background">(memberCall<&ControlGroup::getBackground>),
	method<"ControlGroup::setGroupRadius">(
		overload<"(float32_t radius) -> void", "f">([](ControlGroup &group, float32_t radius) { group.setGroupRadius(radius); })),
	accessor<"getGroupRadius", "(void) -> float32_t", "group_radius">(memberCall<&ControlGroup::getGroupRadius>),
	method<"ControlGroup::setGroupColor">(
		overload<"(const Color color) -> void", "O">([](ControlGroup &group, const Color &color) { group.setGroupColor(color); })),
	accessor<"getGroupColor", "(void) -> const Color", "group_color">(memberCall<&ControlGroup::getGroupColor>),
	controlStyles<ControlGroup, "ControlGroup::setStrokeStyle", "ControlGroup::setGradientStyle">(),
	textSetter<"ControlGroup::setFoldedText", ControlGroup>([](ControlGroup &group, const auto &text) { group.setFoldedText(text); }),
	accessor<"getFoldedText", "(void) -> String", "folded_text">(memberCall<&ControlGroup::getFoldedText>),
	textSetter<"ControlGroup::setExpandedText", ControlGroup>([](ControlGroup &group, const auto &text) { group.setExpandedText(text); }),
	accessor<"getExpandedText", "(void) -> String", "expanded_text">(memberCall<&ControlGroup::getExpandedText>),
	controlColumns<ControlGroup, "ControlGroup::setColumns", "ControlGroup::setSpacing", "ControlGroup::setColumnRatio", "ControlGroup::getColumnRatio">(),
	callbackSetter<"ControlGroup::setClickedCallback", "ControlGroup.ClickedCallback", &ControlGroup::setClickedCallback>(),
	controlFlag<"ControlGroup::isClicked", &ControlGroup::isClicked>(),
	accessor<"getCanvasRect", "(void) -> CanvasRect", "canvas_rect">(memberCall<&ControlGroup::getCanvasRect>));

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlGroup, {.init = ControlGroup_init, .methods = ControlGroup_members.methods, .getsets = ControlGroup_members.getsets})
