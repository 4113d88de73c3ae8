/*
 * Publishes the base Control class to Python: construction, type and state queries, the tree of
 * parents and children, size, position and margins, and the enum values as class constants. A
 * control can be built empty, as the child of a parent, or as a child with a width and an optional
 * height that falls back to 0.0. Calls arrive with the Control part of whatever object the script
 * holds and go straight to the engine control, so the wrappers keep no state of their own. Type
 * tests compare the engine's type number and do not look at the Python class.
 */
#include "interface/Control.h"

#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"
#include "values/Image.h"

namespace Kalvoren {

namespace {

// Control has no conversion: one control object builds a child of it.
constexpr initproc Control_init = constructor<"Control">(overload<"(void)">([] { return Control(); }), parentForm<Control>(),
	overload<"(Control* parent, float32_t width, float32_t height)", "Of|f", 0.0f>(
		[](Control *parent, float32_t width, float32_t height) { return Control(parent, width, height); }));

// A test of the engine control's type number, whatever the class of the object that holds it.
template <FixedString Head, Control::Type Type> constexpr MethodDef kindTest() {
	// The test is plain equality with one type number, so a related kind does not count: a control
	// whose type is TypeDialog answers true to isDialog and false to isPanel. Type is a template
	// argument, which lets a lambda without captures use it and keeps the entry a compile-time
	// constant. A script object declared as plain Control, such as one returned by getParent,
	// still answers by the engine's type. A new engine type needs its own kindTest line in the
	// members table and its own row in the constants; neither is derived from the enum.
	return method<Head>(overload<"(void) -> bool">([](Control &control) { return control.getType() == Type; }));
}

// Every control object passes its Control part: its own handle, or the base part of a kind. Results
// are objects of the declared class, whatever kind the engine's control is.
constexpr auto Control_members = classMembers(
	accessor<"getType", "(void) -> Control::Type", "type">(memberCall<&Control::getType>),
	method<"Control::getTypeName">(
		overload<"(Control.Type type) -> const char*", "I">([](Control &, Control::Type type) { return Control::getTypeName(type); }),
		overload<"(void) -> const char*">([](Control &control) { return control.getTypeName(); })),
	kindTest<"Control::isUnknown", Control::TypeUnknown>(),
	kindTest<"Control::isRoot", Control::TypeRoot>(),
	kindTest<"Control::isText", Control::TypeText>(),
	kindTest<"Control::isRect", Control::TypeRect>(),
	kindTest<"Control::isGrid", Control::TypeGrid>(),
	kindTest<"Control::isGroup", Control::TypeGroup>(),
	kindTest<"Control::isPanel", Control::TypePanel>(),
	kindTest<"Control::isDialog", Control::TypeDialog>(),
	kindTest<"Control::isWindow", Control::TypeWindow>(),
	kindTest<"Control::isCheck", Control::TypeCheck>(),
	kindTest<"Control::isCombo", Control::TypeCombo>(),
	kindTest<"Control::isButton", Control::TypeButton>(),
	kindTest<"Control::isSlider", Control::TypeSlider>(),
	kindTest<"Control::isScroll", Control::TypeScroll>(),
	kindTest<"Control::isSplit", Control::TypeSplit>(),
	kindTest<"Control::isArea", Control::TypeArea>(),
	kindTest<"Control::isTree", Control::TypeTree>(),
	kindTest<"Control::isEdit", Control::TypeEdit>(),
	method<"Control::setAlign">(
		overload<"(Control.Align align) -> void", "I">([](Control &control, Control::Align align) { control.setAlign(align); })),
	accessor<"getAlign", "(void) -> Control::Align", "align">(memberCall<&Control::getAlign>),
	controlAlignTests<Control, "Control::hasAlign", "Control::hasAligns", &Control::getAlign>(),
	// a spacer is a control of no kind that says so; the alignment of a kind is not asked
	method<"Control::isSpacer">(overload<"(void) -> bool">([](Control &control) {
		// The alignment is a set of bits, so the mask finds AlignSpacer among other flags:
		// TypeUnknown with AlignLeft and AlignSpacer set gives true, TypeUnknown with AlignLeft
		// alone gives false, and TypeText with AlignSpacer gives false at the first test. The
		// parentheses around the mask are needed, because != binds tighter than & in C++; without
		// them AlignSpacer != 0 would be worked out first and the alignment masked with that truth
		// value instead of the flag.
		return control.getType() == Control::TypeUnknown && (control.getAlign() & Control::AlignSpacer) != 0;
	})),
	method<"Control::setCreated">(overload<"(bool created) -> void", "i">([](Control &control, bool created) { control.setCreated(created); })),
	controlFlag<"Control::isCreated", &Control::isCreated>(),
	method<"Control::setEnabled">(overload<"(bool enabled) -> void", "i">([](Control &control, bool enabled) { control.setEnabled(enabled); })),
	controlFlag<"Control::isEnabled", &Control::isEnabled>(),
	controlFlag<"Control::wasEnabled", &Control::wasEnabled>(),
	controlFlag<"Control::wasUpdated", &Control::wasUpdated>(),
	method<"Control::setDisabled">(overload<"(bool disabled) -> void", "i">([](Control &control, bool disabled) { control.setDisabled(disabled); })),
	controlFlag<"Control::isDisabled", &Control::isDisabled>(),
	accessor<"getCanvas", "(void) -> Canvas", "canvas">(memberCall<&Control::getCanvas>),
	accessor<"getRoot", "(void) -> ControlRoot", "root">(memberCall<&Control::getRoot>),
	accessor<"getPanel", "(void) -> ControlPanel", "panel">(memberCall<&Control::getPanel>),
	method<"Control::setParent">(
		overload<"(Control parent) -> uint32_t", "O">([](Control &control, Control &parent) { return control.setParent(parent); })),
	accessor<"getParent", "(void) -> Control", "parent">(memberCall<&Control::getParent>),
	controlFlag<"Control::isParentEnabled", &Control::isParentEnabled>(),
	controlFlag<"Control::isParentDisabled", &Control::isParentDisabled>(),
	method<"Control::addChild">(
		overload<"(Control child) -> uint32_t", "O">([](Control &control, Control &child) { return control.addChild(child); })),
	method<"Control::setChild">(
		overload<"(uint32_t index, Control child) -> Control", "IO">(
			[](Control &control, uint32_t index, Control &child) { return control.setChild(index, child); })),
	method<"Control::raiseChild">(
		overload<"(Control child) -> bool", "O">([](Control &control, Control &child) { return control.raiseChild(child); })),
	method<"Control::lowerChild">(
		overload<"(Control child) -> bool", "O">([](Control &control, Control &child) { return control.lowerChild(child); })),
	method<"Control::removeChild">(
		overload<"(Control child) -> bool", "O">([](Control &control, Control &child) { return control.removeChild(child); })),
	method<"Control::releaseChildren">(overload<"(void) -> void">(memberCall<&Control::releaseChildren>)),
	method<"Control::findChild">(
		overload<"(const Control child) -> uint32_t", "O">([](Control &control, const Control &child) { return control.findChild(child); })),
	method<"Control::isChild">(
		overload<"(const Control child, bool hierarchy) -> bool", "O|i", false>(
			[](Control &control, const Control &child, bool hierarchy) { return control.isChild(child, hierarchy); })),
	accessor<"getNumChildren", "(void) -> uint32_t", "num_children">(memberCall<&Control::getNumChildren>),
	method<"Control::getChildren">(overload<"(void) -> Array<Control>">(memberCall<&Control::getChildren>)),
	// one form, listed in the text under both of the engine's getters
	method<"Control::getChild">(
		overload<"(uint32_t index) -> const Control", "I">([](Control &control, uint32_t index) { return control.getChild(index); }),
		errorLine<"(uint32_t index) -> Control">()),
	method<"Control::setSize">(
		overload<"(float32_t width, float32_t height) -> void", "ff">([](Control &control, float32_t width, float32_t height) { control.setSize(width, height); }),
		overload<"(const Vector2f size) -> void", "O">([](Control &control, const Vector2f &size) { control.setSize(size); })),
	accessor<"getSize", "(void) -> const Vector2f", "size">(memberCall<&Control::getSize>),
	accessor<"getWidth", "(void) -> float32_t", "width">(memberCall<&Control::getWidth>),
	accessor<"getHeight", "(void) -> float32_t", "height">(memberCall<&Control::getHeight>),
	method<"Control::setPosition">(overload<"(float32_t x, float32_t y, float32_t z) -> void", "ff|f", 0.0f>(
									   [](Control &control, float32_t x, float32_t y, float32_t z) { control.setPosition(x, y, z); }),
		overload<"(const Vector3f position) -> void", "O">([](Control &control, const Vector3f &position) { control.setPosition(position); })),
	accessor<"getPosition", "(void) -> const Vector3f", "position">(memberCall<&Control::getPosition>),
	accessor<"getPositionX", "(void) -> float32_t", "position_x">(memberCall<&Control::getPositionX>),
	accessor<"getPositionY", "(void) -> float32_t", "position_y">(memberCall<&Control::getPositionY>),
	method<"Control::setOffset">(overload<"(float32_t x, float32_t y, float32_t z) -> void", "ff|f", 0.0f>(
									 [](Control &control, float32_t x, float32_t y, float32_t z) { control.setOffset(x, y, z); }),
		overload<"(const Vector3f offset) -> void", "O">([](Control &control, const Vector3f &offset) { control.setOffset(offset); })),
	accessor<"getOffset", "(void) -> const Vector3f", "offset">(memberCall<&Control::getOffset>),
	accessor<"getOffsetX", "(void) -> float32_t", "offset_x">(memberCall<&Control::getOffsetX>),
	accessor<"getOffsetY", "(void) -> float32_t", "offset_y">(memberCall<&Control::getOffsetY>),
	method<"Control::setMargin">(
		overload<"(float32_t left, float32_t right, float32_t bottom, float32_t top) -> void", "ffff">(
			[](Control &control, float32_t left, float32_t right, float32_t bottom, float32_t top) { control.setMargin(left, right, bottom, top); }),
		overload<"(float32_t horizontal, float32_t vertical) -> void", "ff">(
			[](Control &control, float32_t horizontal, float32_t vertical) { control.setMargin(horizontal, vertical); }),
		overload<"(float32_t value) -> void", "f">([](Control &control, float32_t value) { control.setMargin(value); }),
		overload<"(const Rect margin) -> void", "O">([](Control &control, const Rect &margin) { control.setMargin(margin); })),
	accessor<"getMargin", "(void) -> const Rect", "margin">(memberCall<&Control::getMargin>),
	accessor<"getRect", "(void) -> const Rect", "rect">(memberCall<&Control::getRect>),
	accessor<"getState", "(void) -> Control::State", "state">(memberCall<&Control::getState>));

// Names and values that scripts see on the class, such as Control.TypeButton. The values are taken
// from the engine's enums, so a renumbering there needs no edit here, but each name is paired with
// its enumerator by hand and a mismatch would still compile. Rows are grouped by enum, and each
// group ends with its Num entry, which is a count and not a usable type, state, mesh, alignment,
// button, axis or key. The array takes its length from the rows, so adding one is enough to extend
// it.
const Constant Control_constants[] = {
	{"TypeUnknown", Control::TypeUnknown},
	{"TypeRoot", Control::TypeRoot},
	{"TypeText", Control::TypeText},
	{"TypeRect", Control::TypeRect},
	{"TypeGrid", Control::TypeGrid},
	{"TypeGroup", Control::TypeGroup},
	{"TypePanel", Control::TypePanel},
	{"TypeDialog", Control::TypeDialog},
	{"TypeWindow", Control::TypeWindow},
	{"TypeCheck", Control::TypeCheck},
	{"TypeCombo", Control::TypeCombo},
	{"TypeButton", Control::TypeButton},
	{"TypeSlider", Control::TypeSlider},
	{"TypeScroll", Control::TypeScroll},
	{"TypeSplit", Control::TypeSplit},
	{"TypeArea", Control::TypeArea},
	{"TypeTree", Control::TypeTree},
	{"TypeEdit", Control::TypeEdit},
	{"NumTypes", Control::NumTypes},
	{"StateUnknown", Control::StateUnknown},
	{"StateNormal", Control::StateNormal},
	{"StateFocused", Control::StateFocused},
	{"StatePressed", Control::StatePressed},
	{"StateDisabled", Control::StateDisabled},
	{"NumStates", Control::NumStates},
	{"MeshCheck", Control::MeshCheck},
	{"MeshButton", Control::MeshButton},
	{"MeshSliderLine", Control::MeshSliderLine},
	{"MeshHScrollLine", Control::MeshHScrollLine},
	{"MeshVScrollLine", Control::MeshVScrollLine},
	{"MeshSliderHandle", Control::MeshSliderHandle},
	{"MeshHScrollHandle", Control::MeshHScrollHandle},
	{"MeshVScrollHandle", Control::MeshVScrollHandle},
	{"MeshBackground", Control::MeshBackground},
	{"MeshSelection", Control::MeshSelection},
	{"MeshBorder", Control::MeshBorder},
	{"MeshFrame", Control::MeshFrame},
	{"NumMeshes", Control::NumMeshes},
	{"AlignNone", Control::AlignNone},
	{"AlignLeft", Control::AlignLeft},
	{"AlignRight", Control::AlignRight},
	{"AlignBottom", Control::AlignBottom},
	{"AlignTop", Control::AlignTop},
	{"AlignCenterX", Control::AlignCenterX},
	{"AlignCenterY", Control::AlignCenterY},
	{"AlignExpandX", Control::AlignExpandX},
	{"AlignExpandY", Control::AlignExpandY},
	{"AlignOverlap", Control::AlignOverlap},
	{"AlignSpacer", Control::AlignSpacer},
	{"AlignAspect", Control::AlignAspect},
	{"AlignLeftBottom", Control::AlignLeftBottom},
	{"AlignLeftTop", Control::AlignLeftTop},
	{"AlignRightBottom", Control::AlignRightBottom},
	{"AlignRightTop", Control::AlignRightTop},
	{"AlignCenter", Control::AlignCenter},
	{"AlignExpand", Control::AlignExpand},
	{"NumAligns", Control::NumAligns},
	{"ButtonNone", Control::ButtonNone},
	{"ButtonLeft", Control::ButtonLeft},
	{"ButtonLeft2", Control::ButtonLeft2},
	{"ButtonRight", Control::ButtonRight},
	{"ButtonRight2", Control::ButtonRight2},
	{"ButtonMiddle", Control::ButtonMiddle},
	{"ButtonMiddle2", Control::ButtonMiddle2},
	{"NumButtons", Control::NumButtons},
	{"AxisUnknown", Control::AxisUnknown},
	{"AxisX", Control::AxisX},
	{"AxisY", Control::AxisY},
	{"AxisZ", Control::AxisZ},
	{"AxisW", Control::AxisW},
	{"NumAxes", Control::NumAxes},
	{"KeyNone", Control::KeyNone},
	{"KeyTab", Control::KeyTab},
	{"KeyBackspace", Control::KeyBackspace},
	{"KeyDelete", Control::KeyDelete},
	{"KeyInsert", Control::KeyInsert},
	{"KeyReturn", Control::KeyReturn},
	{"KeyPrior", Control::KeyPrior},
	{"KeyNext", Control::KeyNext},
	{"KeyEnd", Control::KeyEnd},
	{"KeyHome", Control::KeyHome},
	{"KeyUp", Control::KeyUp},
	{"KeyDown", Control::KeyDown},
	{"KeyLeft", Control::KeyLeft},
	{"KeyRight", Control::KeyRight},
	{"KeyShift", Control::KeyShift},
	{"KeyCtrl", Control::KeyCtrl},
	{"KeyAlt", Control::KeyAlt},
	{"KeyCmd", Control::KeyCmd},
	{"NumKeys", Control::NumKeys},
};

} // namespace

} // namespace Kalvoren

// Unlike the canvas classes, Control also passes a constants table; it comes last because
// designated initialisers follow the field order. In the methods passed here, the number of
// arguments picks the form: setMargin(8, 4) means horizontal 8 and vertical 4, four numbers are
// left, right, bottom and top, and three numbers fit no form. setPosition and setOffset fill a
// missing z with 0.0, so setPosition(10, 20) passes (10, 20, 0) and does not keep an earlier z.
// isChild passes hierarchy as false unless the script gives it.
KALVOREN_HANDLE_DEFINE(Control, {.init = Control_init, .methods = Control_members.methods, .getsets = Control_members.getsets,
	.constants = Control_constants})
