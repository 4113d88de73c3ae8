/*
 * Publishes the root of a control tree to Python, with its viewport, style, input, tracked
 * controls, update and clipboard callbacks. Most calls are parsed and passed straight to the
 * engine, which keeps the state. The two style blob setters take a longer path: styleRows checks
 * the length and turns the bytes into rows and a count before the engine sees them, and a refused
 * blob ends the call with a ValueError. The methods of the tracked controls come from one
 * template, so that they share their shape, and pyCopiedText turns the engine's text into the
 * argument of the copy callback.
 */
#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"
#include "values/Image.h"

#include <limits>

namespace Kalvoren {

// Makes the Python argument for the copy callback, and is handed to its setter as a template
// argument. The result is a new reference that the caller owns, or null with a Python exception
// set, so the caller must hold the GIL and check for null. An empty text gives an empty str; None
// stands for a null pointer alone.
PyObject *pyCopiedText(const char *text) {
	// PyUnicode_FromString measures its argument up to the ending zero byte, so a null pointer
	// must be caught before it.
	if(text == nullptr) Py_RETURN_NONE;
	// The bytes are decoded as UTF-8 and copied, so the str does not depend on the engine's buffer
	// afterwards. Malformed UTF-8 gives null with a UnicodeDecodeError set.
	return PyUnicode_FromString(text);
}

namespace {

// The one form of its own starts from a Canvas and not from a parent control, as the root stands
// at the top of the tree. ControlRoot(canvas) is the same call as ControlRoot(canvas, False).
constexpr initproc ControlRoot_init = familyConstructor<ControlRoot>(
	overload<"(Canvas canvas, bool blob)", "O|i", false>([](Canvas &canvas, bool blob) { return ControlRoot(canvas, blob); }));

// A style blob is rows of 256 bytes: a bytes-like object of a whole, non-zero number of them, whose
// count the engine is given. Null after the ValueError for any other length.
using StyleRows = const uint8_t (*)[256];
// Writes count on success only, so a caller has to test the result before using it. Nothing is
// copied: the returned pointer leads into the blob's own memory and is good only as long as that
// memory is. A blob of 512 bytes gives a count of 2, while one of 300 leaves a remainder of 44 and
// is refused.
StyleRows styleRows(const Bytes &blob, uint32_t &count) {
	// Zero needs its own test because 0 % 256 is 0 and would pass as whole rows. The last test
	// protects the cast to uint32_t below: 4294967296 rows, a blob of 1 TiB, would otherwise wrap
	// to a count of 0.
	if(blob.size == 0 || blob.size % 256 != 0 || blob.size / 256 > std::numeric_limits<uint32_t>::max()) {
		// The size is a size_t, hence %zu, which PyErr_Format understands. The message carries the
		// refused length, so that a blob of 300 bytes is reported with that number.
		PyErr_Format(PyExc_ValueError, "a style blob is whole rows of 256 bytes, not %zu bytes", blob.size);
		// Null together with the exception set above is Python's sign of failure, and the blob
		// setters pass it on as it is.
		return nullptr;
	}
	// The division leaves no remainder and the cast loses nothing, as the tests above have already
	// refused every other size: 768 bytes give exactly 3.
	count = uint32_t(blob.size / 256);
	// The cast only changes how the flat bytes are addressed: rows[r][c] is byte r * 256 + c, so
	// rows[1][0] is byte 256 of the blob.
	return static_cast<StyleRows>(blob.data);
}

// One of the five controls the root tracks: its clear, set, get (with its property) and is methods.
template <FixedString Clear, FixedString Get, FixedString Property, FixedString Is, void (ControlRoot::*ClearMember)(),
	Control (ControlRoot::*GetMember)() const, bool (ControlRoot::*IsMember)() const>
constexpr auto trackedControl(MethodDef set) {
	// The setter comes in ready made because its arguments can differ, as with the grab flag of
	// the current control; the other three entries have the same shape for each tracked control.
	// The member pointers are template arguments, so the lambda needs no capture. Pointers of two
	// tracked controls have the same types, and a mixed set of arguments would still compile: the
	// four names and the three pointers must be kept on the same control.
	return std::tuple{method<Clear>(overload<"(void) -> void">([](ControlRoot &root) { (root.*ClearMember)(); })), set,
		accessor<Get, "(void) -> Control", Property>(memberCall<GetMember>), controlFlag<Is, IsMember>()};
}

// The setter of a tracked control: any object of the eighteen control classes.
template <FixedString Set, void (ControlRoot::*Member)(Control)> constexpr MethodDef trackedSetter() {
	// Fits members that take the control and nothing else. setCurrentControl is called with a grab
	// flag as well, so it does not match this pointer type and has its overload written out in the
	// table. The member takes its Control by value, so the call hands over a copy of the object
	// that the Python argument holds.
	return method<Set>(overload<"(Control control) -> void", "O">([](ControlRoot &root, Control &control) { (root.*Member)(control); }));
}

// Where a method has an integer and a float form, the integer one must come first. "f" also
// accepts integers, so with the order reversed the integer form would not be reached.
// setViewport(640, 480) fits "II", while setViewport(640.5, 480) fails there and goes on to "ff";
// setMouse works in the same way with "iiI" and "ffI". The clear flags have opposite defaults:
// setMouseAlign clears unless told not to, getKeyboardKey only when asked.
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
			// Starts at zero because styleRows leaves it untouched when it refuses the blob.
			uint32_t count = 0;
			// The length has to be checked before the engine call, since the engine receives a
			// bare row pointer and relies on count for its extent. rows borrows the memory of blob
			// and must not be freed here.
			StyleRows rows = styleRows(blob, count);
			// The ValueError is already set, so null is all that Python needs to raise it. This
			// early exit is why the lambda returns a PyObject pointer and not a plain bool as
			// setFontSize does.
			if(rows == nullptr) return nullptr;
			// The count goes last, behind the name, which is null when the caller leaves it out.
			// As the lambda builds its own result, Python gets the integer 1 or 0.
			return PyLong_FromLong(root.setFontBlob(rows, name, count) ? 1 : 0);
		})),
	method<"ControlRoot::setFontSize">(
		overload<"(uint32_t size, bool update) -> bool", "I|i", false>(
			[](ControlRoot &root, uint32_t size, bool update) { return root.setFontSize(size, update); })),
	accessor<"getFontSize", "(void) -> uint32_t", "font_size">(memberCall<&ControlRoot::getFontSize>),
	method<"ControlRoot::setFontScale">(
		overload<"(uint32_t scale, bool update) -> bool", "I|i", false>(
			[](ControlRoot &root, uint32_t scale, bool update) { return root.setFontScale(scale, update); })),
	accessor<"getFontScale", "(void) -> uint32_t", "font_scale">(memberCall<&ControlRoot::getFontScale>),
	method<"ControlRoot::setFontStyle">(
		overload<"(const FontStyle style, bool update) -> bool", "O|i", false>(
			[](ControlRoot &root, const FontStyle &style, bool update) { return root.setFontStyle(style, update); })),
	accessor<"getFontStyle", "(void) -> const FontStyle", "font_style">(memberCall<&ControlRoot::getFontStyle>),
	accessor<"getTextureName", "(void) -> String", "texture_name">(memberCall<&ControlRoot::getTextureName>),
	method<"ControlRoot::setTextureName">(
		overload<"(const char* name, uint32_t width, uint32_t height, float32_t border) -> bool", "s|IIf", 0u, 0u, 0.0f>(
			[](ControlRoot &root, const char *name, uint32_t width, uint32_t height, float32_t border) {
				// The three values after the name may be left out from the right:
				// setTextureName("skin") arrives as width 0, height 0 and border 0, and
				// setTextureName("skin", 64, 32) sets only the border to 0. The engine's bool is
				// returned for the frame to convert.
				return root.setTextureName(name, width, height, border);
			}),
		overload<"(const String name, uint32_t width, uint32_t height, float32_t border) -> bool", "O|IIf", 0u, 0u, 0.0f>(
			[](ControlRoot &root, const String &name, uint32_t width, uint32_t height, float32_t border) {
				// Reached with a String object, which "s" in the form above refuses. The defaults
				// are stated a second time for this form and have to match the first, or the same
				// call would act differently for a str and for a String.
				return root.setTextureName(name, width, height, border);
			})),
	method<"ControlRoot::setTextureBlob">(overload<"(const uint8_t(*)[256] blob, const char* name, uint32_t width, uint32_t height, float32_t border) -> bool",
		"y*|sIIf", Keywords{"blob name width height border"}, nullptr, 0u, 0u, 0.0f>(
		[](ControlRoot &root, Bytes blob, const char *name, uint32_t width, uint32_t height, float32_t border) -> PyObject * {
			// Read only after styleRows has succeeded, as in setFontBlob.
			uint32_t count = 0;
			// The row count follows from the length of the blob alone, not from width and height:
			// 1024 bytes give 4 rows whatever sizes the caller names.
			StyleRows rows = styleRows(blob, count);
			// Leaves before the engine is called, so a blob of the wrong length does not reach the
			// root's style.
			if(rows == nullptr) return nullptr;
			// The engine wants the count after the border, while Python callers never pass it.
			// Width, height and count are all uint32_t, so the compiler would not notice if two of
			// them changed places.
			return PyLong_FromLong(root.setTextureBlob(rows, name, width, height, border, count) ? 1 : 0);
		})),
	accessor<"getTextureWidth", "(void) -> float32_t", "texture_width">(memberCall<&ControlRoot::getTextureWidth>),
	accessor<"getTextureHeight", "(void) -> float32_t", "texture_height">(memberCall<&ControlRoot::getTextureHeight>),
	// type, state and mesh numbers reach the engine as given: it keeps to its tables
	method<"ControlRoot::setTextColor">(
		overload<"(Control.Type type, Control.State state, const Color color) -> void", "IIO">(
			[](ControlRoot &root, Control::Type type, Control::State state, const Color &color) { root.setTextColor(type, state, color); })),
	method<"ControlRoot::setTextOffset">(
		overload<"(Control.Type type, Control.State state, const Vector3f offset) -> void", "IIO">(
			[](ControlRoot &root, Control::Type type, Control::State state, const Vector3f &offset) { root.setTextOffset(type, state, offset); })),
	method<"ControlRoot::getTextColor">(
		overload<"(Control.Type type, Control.State state) -> const Color", "II">(
			[](ControlRoot &root, Control::Type type, Control::State state) { return root.getTextColor(type, state); })),
	method<"ControlRoot::getTextOffset">(
		overload<"(Control.Type type, Control.State state) -> const Vector3f", "II">(
			[](ControlRoot &root, Control::Type type, Control::State state) { return root.getTextOffset(type, state); })),
	method<"ControlRoot::setMeshColor">(
		overload<"(Control.Mesh mesh, Control.State state, const Color color) -> void", "IIO">(
			[](ControlRoot &root, Control::Mesh mesh, Control::State state, const Color &color) { root.setMeshColor(mesh, state, color); })),
	method<"ControlRoot::setMeshRegion">(
		overload<"(Control.Mesh mesh, const Rect grid, const Rect region, const Vector2f border) -> void", "IOOO">(
			[](ControlRoot &root, Control::Mesh mesh, const Rect &grid, const Rect &region, const Vector2f &border) { root.setMeshRegion(mesh, grid, region, border); })),
	method<"ControlRoot::setMeshRegions">(
		overload<"(Control.Mesh mesh, const Rect grid, const Rect regions, const Vector2f border) -> void", "IOOO">(
			[](ControlRoot &root, Control::Mesh mesh, const Rect &grid, const Rect &regions, const Vector2f &border) { root.setMeshRegions(mesh, grid, regions, border); })),
	method<"ControlRoot::getMeshColor">(
		overload<"(Control.Mesh mesh, Control.State state) -> uint32_t", "II">(
			[](ControlRoot &root, Control::Mesh mesh, Control::State state) { return root.getMeshColor(mesh, state); })),
	method<"ControlRoot::getMeshGrid">(
		overload<"(Control.Mesh mesh) -> const Rect", "I">([](ControlRoot &root, Control::Mesh mesh) { return root.getMeshGrid(mesh); })),
	method<"ControlRoot::getMeshMargin">(
		overload<"(Control.Mesh mesh) -> const Rect", "I">([](ControlRoot &root, Control::Mesh mesh) { return root.getMeshMargin(mesh); })),
	method<"ControlRoot::getMeshRegion">(
		overload<"(Control.Mesh mesh, Control.State state) -> const Rect", "II">(
			[](ControlRoot &root, Control::Mesh mesh, Control::State state) { return root.getMeshRegion(mesh, state); })),
	method<"ControlRoot::setGroupRadius">(
		overload<"(float32_t radius) -> void", "f">([](ControlRoot &root, float32_t radius) { root.setGroupRadius(radius); })),
	method<"ControlRoot::setGroupColor">(
		overload<"(const Color color) -> void", "O">([](ControlRoot &root, const Color &color) { root.setGroupColor(color); })),
	accessor<"getGroupRadius", "(void) -> float32_t", "group_radius">(memberCall<&ControlRoot::getGroupRadius>),
	accessor<"getGroupColor", "(void) -> const Color", "group_color">(memberCall<&ControlRoot::getGroupColor>),
	method<"ControlRoot::setPanelRadius">(
		overload<"(float32_t radius) -> void", "f">([](ControlRoot &root, float32_t radius) { root.setPanelRadius(radius); })),
	method<"ControlRoot::setPanelColor">(
		overload<"(const Color color) -> void", "O">([](ControlRoot &root, const Color &color) { root.setPanelColor(color); })),
	accessor<"getPanelRadius", "(void) -> float32_t", "panel_radius">(memberCall<&ControlRoot::getPanelRadius>),
	accessor<"getPanelColor", "(void) -> const Color", "panel_color">(memberCall<&ControlRoot::getPanelColor>),
	method<"ControlRoot::setCheckedColor">(
		overload<"(const Color color) -> void", "O">([](ControlRoot &root, const Color &color) { root.setCheckedColor(color); })),
	accessor<"getCheckedColor", "(void) -> const Color", "checked_color">(memberCall<&ControlRoot::getCheckedColor>),
	method<"ControlRoot::setSplitSize">(
		overload<"(float32_t size) -> void", "f">([](ControlRoot &root, float32_t size) { root.setSplitSize(size); })),
	accessor<"getSplitSize", "(void) -> float32_t", "split_size">(memberCall<&ControlRoot::getSplitSize>),
	method<"ControlRoot::setMouse">(overload<"(int32_t x, int32_t y, Control.Button buttons) -> void", "iiI">(
										[](ControlRoot &root, int32_t x, int32_t y, Control::Button buttons) { root.setMouse(x, y, buttons); }),
		overload<"(float32_t x, float32_t y, Control.Button buttons) -> void", "ffI">(
			[](ControlRoot &root, float32_t x, float32_t y, Control::Button buttons) { root.setMouse(x, y, buttons); })),
	accessor<"getMouse", "(void) -> const Vector2f", "mouse">(memberCall<&ControlRoot::getMouse>),
	accessor<"getMouseButtons", "(void) -> Control::Button", "mouse_buttons">(memberCall<&ControlRoot::getMouseButtons>),
	accessor<"getMouseX", "(void) -> float32_t", "mouse_x">(memberCall<&ControlRoot::getMouseX>),
	accessor<"getMouseY", "(void) -> float32_t", "mouse_y">(memberCall<&ControlRoot::getMouseY>),
	method<"ControlRoot::setMouseAxis">(
		overload<"(Control.Axis axis, float32_t delta) -> void", "If">(
			[](ControlRoot &root, Control::Axis axis, float32_t delta) { root.setMouseAxis(axis, delta); })),
	method<"ControlRoot::setMouseAlign">(
		overload<"(Control.Align align, bool clear) -> void", "I|i", true>(
			[](ControlRoot &root, Control::Align align, bool clear) { root.setMouseAlign(align, clear); })),
	accessor<"getMouseAlign", "(void) -> Control::Align", "mouse_align">(memberCall<&ControlRoot::getMouseAlign>),
	controlAlignTests<ControlRoot, "ControlRoot::hasMouseAlign", "ControlRoot::hasMouseAligns", &ControlRoot::getMouseAlign>(),
	method<"ControlRoot::setKeyboardKey">(
		overload<"(uint32_t key, uint32_t code, bool value) -> bool", "IIi">(
			[](ControlRoot &root, uint32_t key, uint32_t code, bool value) { return root.setKeyboardKey(key, code, value); })),
	method<"ControlRoot::getKeyboardKey">(
		overload<"(uint32_t key, bool clear) -> bool", "I|i", false>(
			[](ControlRoot &root, uint32_t key, bool clear) { return root.getKeyboardKey(key, clear); })),
	trackedControl<"ControlRoot::clearCurrentControl", "getCurrentControl", "current_control", "ControlRoot::isCurrentControl",
		&ControlRoot::clearCurrentControl, &ControlRoot::getCurrentControl, &ControlRoot::isCurrentControl>(
		method<"ControlRoot::setCurrentControl">(
			overload<"(Control control, bool grab) -> void", "O|i", false>(
				[](ControlRoot &root, Control control, bool grab) { root.setCurrentControl(control, grab); }))),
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
	method<"ControlRoot::setOverlayOrder">(
		overload<"(int32_t order) -> void", "i">([](ControlRoot &root, int32_t order) { root.setOverlayOrder(order); })),
	accessor<"getOverlayOrder", "(void) -> int32_t", "overlay_order">(memberCall<&ControlRoot::getOverlayOrder>),
	// the callbacks of the tree run inside
	method<"ControlRoot::update">(
		overload<"(uint32_t scale, int32_t order) -> bool", "|Ii", 0u, 0>(
			[](ControlRoot &root, uint32_t scale, int32_t order) { return root.update(scale, order); })),
	method<"ControlRoot::setCopyText">(overload<"(const char* text) -> void", "s">([](ControlRoot &root, const char *text) { root.setCopyText(text); }),
		overload<"(const String text) -> void", "O">([](ControlRoot &root, const String &text) { root.setCopyText(text); })),
	accessor<"getPasteText", "(void) -> String", "paste_text">(memberCall<&ControlRoot::getPasteText>),
	callbackSetter<"ControlRoot::setCopyCallback", "ControlRoot.CopyCallback", &ControlRoot::setCopyCallback, PyCallbackTextArguments<pyCopiedText>>(),
	callbackSetter<"ControlRoot::setPasteCallback", "ControlRoot.PasteCallback", &ControlRoot::setPasteCallback>());

} // namespace

} // namespace Kalvoren

// The preprocessor does not treat braces as grouping, so the commas between the fields split this
// initializer into several macro arguments, and the macro has to take a variable number of them.
// The fields are designated, which in C++ means that they must be written in the order in which
// the struct declares them.
KALVOREN_HANDLE_DEFINE(ControlRoot, {.init = ControlRoot_init, .methods = ControlRoot_members.methods, .getsets = ControlRoot_members.getsets})
