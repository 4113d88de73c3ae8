#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"
#include "values/Image.h"

#include <limits>

namespace Kalvoren {

PyObject *pyCopiedText(const char *text) {
	if(text == nullptr) Py_RETURN_NONE;
	return PyUnicode_FromString(text);
}

namespace {

constexpr initproc ControlRoot_init = familyConstructor<ControlRoot>(
	overload<"(Canvas canvas, bool blob)", "O|i", false>([](Canvas &canvas, bool blob) { return ControlRoot(canvas, blob); }));

// A style blob is rows of 256 bytes: a bytes-like object of a whole, non-zero number of them, whose
// count the engine is given. Null after the ValueError for any other length.
using StyleRows = const uint8_t (*)[256];
StyleRows styleRows(const Bytes &blob, uint32_t &count) {
	if(blob.size == 0 || blob.size % 256 != 0 || blob.size / 256 > std::numeric_limits<uint32_t>::max()) {
		PyErr_Format(PyExc_ValueError, "a style blob is whole rows of 256 bytes, not %zu bytes", blob.size);
		return nullptr;
	}
	count = uint32_t(blob.size / 256);
	return static_cast<StyleRows>(blob.data);
}

// One of the five controls the root tracks: its clear, set, get (with its property) and is methods.
template <FixedString Clear, FixedString Get, FixedString Property, FixedString Is, void (ControlRoot::*ClearMember)(),
	Control (ControlRoot::*GetMember)() const, bool (ControlRoot::*IsMember)() const>
constexpr auto trackedControl(MethodDef set) {
	return std::tuple{method<Clear>(overload<"(void) -> void">([](ControlRoot &root) { (root.*ClearMember)(); })), set,
		accessor<Get, "(void) -> Control", Property>(memberCall<GetMember>), controlFlag<Is, IsMember>()};
}

// The setter of a tracked control: any object of the eighteen control classes.
template <FixedString Set, void (ControlRoot::*Member)(Control)> constexpr MethodDef trackedSetter() {
	return method<Set>(overload<"(Control control) -> void", "O">([](ControlRoot &root, Control &control) { (root.*Member)(control); }));
}

constexpr auto ControlRoot_members = classMembers(familyUpcast<ControlRoot>(),
	method<"ControlRoot::setViewport">(overload<"(uint32_t width, uint32_t height) -> void", "II">(
										   [](ControlRoot &root, uint32_t width, uint32_t height) { root.setViewport(width, height); }),
		overload<"(float32_t width, float32_t height) -> void", "ff">(
			[](ControlRoot &root, float32_t width, float32_t height) { root.setViewport(width, height); }),
		overload<"(const Viewport viewport) -> void", "O">([](ControlRoot &root, const Viewport &viewport) { root.setViewport(viewport); })),
	accessor<"getViewport", "(void) -> const Viewport", "viewport">(memberCall<&ControlRoot::getViewport>),
	accessor<"getFontName", "(void) -> String", "font_name">(memberCall<&ControlRoot::getFontName>),
	method<"ControlRoot::setFontName">(overload<"(const char* name) -> void", "s">([](ControlRoot &root, const char *name) { root.setFontName(name); }),
		overload<"(const String name) -> void", "O">([](ControlRoot &root, const String &name) { root.setFontName(name); })),
	method<"ControlRoot::setFontBlob">(overload<"(const uint8_t(*)[256] blob, const char* name) -> bool", "y*|s", Keywords{"blob name"}, nullptr>(
		[](ControlRoot &root, Bytes blob, const char *name) -> PyObject * {
			uint32_t count = 0;
			StyleRows rows = styleRows(blob, count);
			if(rows == nullptr) return nullptr;
			return PyLong_FromLong(root.setFontBlob(rows, name, count) ? 1 : 0);
		})),
	method<"ControlRoot::setFontSize">(memberForm<"(uint32_t size, bool update) -> bool", "I|i", &ControlRoot::setFontSize, false>()),
	accessor<"getFontSize", "(void) -> uint32_t", "font_size">(memberCall<&ControlRoot::getFontSize>),
	method<"ControlRoot::setFontScale">(memberForm<"(uint32_t scale, bool update) -> bool", "I|i", &ControlRoot::setFontScale, false>()),
	accessor<"getFontScale", "(void) -> uint32_t", "font_scale">(memberCall<&ControlRoot::getFontScale>),
	method<"ControlRoot::setFontStyle">(memberForm<"(const FontStyle style, bool update) -> bool", "O|i", &ControlRoot::setFontStyle, false>()),
	accessor<"getFontStyle", "(void) -> const FontStyle", "font_style">(memberCall<&ControlRoot::getFontStyle>),
	accessor<"getTextureName", "(void) -> String", "texture_name">(memberCall<&ControlRoot::getTextureName>),
	method<"ControlRoot::setTextureName">(
		overload<"(const char* name, uint32_t width, uint32_t height, float32_t border) -> bool", "s|IIf", 0u, 0u, 0.0f>(
			[](ControlRoot &root, const char *name, uint32_t width, uint32_t height, float32_t border) {
				return root.setTextureName(name, width, height, border);
			}),
		overload<"(const String name, uint32_t width, uint32_t height, float32_t border) -> bool", "O|IIf", 0u, 0u, 0.0f>(
			[](ControlRoot &root, const String &name, uint32_t width, uint32_t height, float32_t border) {
				return root.setTextureName(name, width, height, border);
			})),
	method<"ControlRoot::setTextureBlob">(overload<"(const uint8_t(*)[256] blob, const char* name, uint32_t width, uint32_t height, float32_t border) -> bool",
		"y*|sIIf", Keywords{"blob name width height border"}, nullptr, 0u, 0u, 0.0f>(
		[](ControlRoot &root, Bytes blob, const char *name, uint32_t width, uint32_t height, float32_t border) -> PyObject * {
			uint32_t count = 0;
			StyleRows rows = styleRows(blob, count);
			if(rows == nullptr) return nullptr;
			return PyLong_FromLong(root.setTextureBlob(rows, name, width, height, border, count) ? 1 : 0);
		})),
	accessor<"getTextureWidth", "(void) -> float32_t", "texture_width">(memberCall<&ControlRoot::getTextureWidth>),
	accessor<"getTextureHeight", "(void) -> float32_t", "texture_height">(memberCall<&ControlRoot::getTextureHeight>),
	// type, state and mesh numbers reach the engine as given: it keeps to its tables
	method<"ControlRoot::setTextColor">(
		memberForm<"(Control.Type type, Control.State state, const Color color) -> void", "IIO", &ControlRoot::setTextColor>()),
	method<"ControlRoot::setTextOffset">(
		memberForm<"(Control.Type type, Control.State state, const Vector3f offset) -> void", "IIO", &ControlRoot::setTextOffset>()),
	method<"ControlRoot::getTextColor">(memberForm<"(Control.Type type, Control.State state) -> const Color", "II", &ControlRoot::getTextColor>()),
	method<"ControlRoot::getTextOffset">(memberForm<"(Control.Type type, Control.State state) -> const Vector3f", "II", &ControlRoot::getTextOffset>()),
	method<"ControlRoot::setMeshColor">(
		memberForm<"(Control.Mesh mesh, Control.State state, const Color color) -> void", "IIO", &ControlRoot::setMeshColor>()),
	method<"ControlRoot::setMeshRegion">(memberForm<"(Control.Mesh mesh, const Rect grid, const Rect region, const Vector2f border) -> void", "IOOO",
		&ControlRoot::setMeshRegion>()),
	method<"ControlRoot::setMeshRegions">(memberForm<"(Control.Mesh mesh, const Rect grid, const Rect regions, const Vector2f border) -> void", "IOOO",
		&ControlRoot::setMeshRegions>()),
	method<"ControlRoot::getMeshColor">(memberForm<"(Control.Mesh mesh, Control.State state) -> uint32_t", "II", &ControlRoot::getMeshColor>()),
	method<"ControlRoot::getMeshGrid">(memberForm<"(Control.Mesh mesh) -> const Rect", "I", &ControlRoot::getMeshGrid>()),
	method<"ControlRoot::getMeshMargin">(memberForm<"(Control.Mesh mesh) -> const Rect", "I", &ControlRoot::getMeshMargin>()),
	method<"ControlRoot::getMeshRegion">(memberForm<"(Control.Mesh mesh, Control.State state) -> const Rect", "II", &ControlRoot::getMeshRegion>()),
	method<"ControlRoot::setGroupRadius">(memberForm<"(float32_t radius) -> void", "f", &ControlRoot::setGroupRadius>()),
	method<"ControlRoot::setGroupColor">(memberForm<"(const Color color) -> void", "O", &ControlRoot::setGroupColor>()),
	accessor<"getGroupRadius", "(void) -> float32_t", "group_radius">(memberCall<&ControlRoot::getGroupRadius>),
	accessor<"getGroupColor", "(void) -> const Color", "group_color">(memberCall<&ControlRoot::getGroupColor>),
	method<"ControlRoot::setPanelRadius">(memberForm<"(float32_t radius) -> void", "f", &ControlRoot::setPanelRadius>()),
	method<"ControlRoot::setPanelColor">(memberForm<"(const Color color) -> void", "O", &ControlRoot::setPanelColor>()),
	accessor<"getPanelRadius", "(void) -> float32_t", "panel_radius">(memberCall<&ControlRoot::getPanelRadius>),
	accessor<"getPanelColor", "(void) -> const Color", "panel_color">(memberCall<&ControlRoot::getPanelColor>),
	method<"ControlRoot::setCheckedColor">(memberForm<"(const Color color) -> void", "O", &ControlRoot::setCheckedColor>()),
	accessor<"getCheckedColor", "(void) -> const Color", "checked_color">(memberCall<&ControlRoot::getCheckedColor>),
	method<"ControlRoot::setSplitSize">(memberForm<"(float32_t size) -> void", "f", &ControlRoot::setSplitSize>()),
	accessor<"getSplitSize", "(void) -> float32_t", "split_size">(memberCall<&ControlRoot::getSplitSize>),
	method<"ControlRoot::setMouse">(overload<"(int32_t x, int32_t y, Control.Button buttons) -> void", "iiI">(
										[](ControlRoot &root, int32_t x, int32_t y, Control::Button buttons) { root.setMouse(x, y, buttons); }),
		overload<"(float32_t x, float32_t y, Control.Button buttons) -> void", "ffI">(
			[](ControlRoot &root, float32_t x, float32_t y, Control::Button buttons) { root.setMouse(x, y, buttons); })),
	accessor<"getMouse", "(void) -> const Vector2f", "mouse">(memberCall<&ControlRoot::getMouse>),
	accessor<"getMouseButtons", "(void) -> Control::Button", "mouse_buttons">(memberCall<&ControlRoot::getMouseButtons>),
	accessor<"getMouseX", "(void) -> float32_t", "mouse_x">(memberCall<&ControlRoot::getMouseX>),
	accessor<"getMouseY", "(void) -> float32_t", "mouse_y">(memberCall<&ControlRoot::getMouseY>),
	method<"ControlRoot::setMouseAxis">(memberForm<"(Control.Axis axis, float32_t delta) -> void", "If", &ControlRoot::setMouseAxis>()),
	method<"ControlRoot::setMouseAlign">(memberForm<"(Control.Align align, bool clear) -> void", "I|i", &ControlRoot::setMouseAlign, true>()),
	accessor<"getMouseAlign", "(void) -> Control::Align", "mouse_align">(memberCall<&ControlRoot::getMouseAlign>),
	controlAlignTests<ControlRoot, "ControlRoot::hasMouseAlign", "ControlRoot::hasMouseAligns", &ControlRoot::getMouseAlign>(),
	method<"ControlRoot::setKeyboardKey">(memberForm<"(uint32_t key, uint32_t code, bool value) -> bool", "IIi", &ControlRoot::setKeyboardKey>()),
	method<"ControlRoot::getKeyboardKey">(memberForm<"(uint32_t key, bool clear) -> bool", "I|i", &ControlRoot::getKeyboardKey, false>()),
	trackedControl<"ControlRoot::clearCurrentControl", "getCurrentControl", "current_control", "ControlRoot::isCurrentControl",
		&ControlRoot::clearCurrentControl, &ControlRoot::getCurrentControl, &ControlRoot::isCurrentControl>(
		method<"ControlRoot::setCurrentControl">(memberForm<"(Control control, bool grab) -> void", "O|i", &ControlRoot::setCurrentControl, false>())),
	accessor<"getControlGrab", "(void) -> bool", "control_grab">(memberCall<&ControlRoot::getControlGrab>),
	trackedControl<"ControlRoot::clearFocusedControl", "getFocusedControl", "focused_control", "ControlRoot::isFocusedControl",
		&ControlRoot::clearFocusedControl, &ControlRoot::getFocusedControl, &ControlRoot::isFocusedControl>(
		trackedSetter<"ControlRoot::setFocusedControl", &ControlRoot::setFocusedControl>()),
	trackedControl<"ControlRoot::clearMouseControl", "getMouseControl", "mouse_control", "ControlRoot::isMouseControl",
		&ControlRoot::clearMouseControl, &ControlRoot::getMouseControl, &ControlRoot::isMouseControl>(
		trackedSetter<"ControlRoot::setMouseControl", &ControlRoot::setMouseControl>()),
	trackedControl<"ControlRoot::clearInputControl", "getInputControl", "input_control", "ControlRoot::isInputControl",
		&ControlRoot::clearInputControl, &ControlRoot::getInputControl, &ControlRoot::isInputControl>(
		trackedSetter<"ControlRoot::setInputControl", &ControlRoot::setInputControl>()),
	trackedControl<"ControlRoot::clearModalControl", "getModalControl", "modal_control", "ControlRoot::isModalControl",
		&ControlRoot::clearModalControl, &ControlRoot::getModalControl, &ControlRoot::isModalControl>(
		trackedSetter<"ControlRoot::setModalControl", &ControlRoot::setModalControl>()),
	method<"ControlRoot::setOverlayOrder">(memberForm<"(int32_t order) -> void", "i", &ControlRoot::setOverlayOrder>()),
	accessor<"getOverlayOrder", "(void) -> int32_t", "overlay_order">(memberCall<&ControlRoot::getOverlayOrder>),
	// the callbacks of the tree run inside
	method<"ControlRoot::update">(memberForm<"(uint32_t scale, int32_t order) -> bool", "|Ii", &ControlRoot::update, 0u, 0>()),
	method<"ControlRoot::setCopyText">(overload<"(const char* text) -> void", "s">([](ControlRoot &root, const char *text) { root.setCopyText(text); }),
		overload<"(const String text) -> void", "O">([](ControlRoot &root, const String &text) { root.setCopyText(text); })),
	accessor<"getPasteText", "(void) -> String", "paste_text">(memberCall<&ControlRoot::getPasteText>),
	callbackSetter<"ControlRoot::setCopyCallback", "ControlRoot.CopyCallback", &ControlRoot::setCopyCallback, PyCallbackTextArguments<pyCopiedText>>(),
	callbackSetter<"ControlRoot::setPasteCallback", "ControlRoot.PasteCallback", &ControlRoot::setPasteCallback>());

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ControlRoot, {.init = ControlRoot_init, .methods = ControlRoot_members.methods, .getsets = ControlRoot_members.getsets})
