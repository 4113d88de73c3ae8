/*
 * Binds the engine's Canvas to Python: a constructor and a table of methods and properties, joined
 * into one class by the macro at the end. The forms of a method are tried in table order, and the
 * first one that fits the arguments runs a lambda or a member pointer on the engine object. Fonts
 * and textures may also come from memory: check decides whether an object can serve as a table of
 * rows, then get takes its buffer again and holds it while the engine reads.
 */
#include "interface/Canvas.h"

#include "graphics/Command.h"
#include "graphics/Device.h"
#include "graphics/Pipeline.h"
#include "graphics/Target.h"
#include "graphics/Texture.h"
#include "interface/CanvasKind.h"
#include "interface/Font.h"
#include "runtime/Callback.h"
#include "system/Stream.h"

namespace Kalvoren {

// Decides only whether the blob form applies, so it keeps nothing: the buffer is taken, measured
// and given back. A false result has to leave no Python error behind, because another form of the
// same method may still accept the object.
bool PyType<BlobRows>::check(PyObject *object) {
	if(object == nullptr || !PyObject_CheckBuffer(object)) return false;
	Py_buffer view;
	// A read-only buffer is enough, so bytes pass as well as bytearray. Contiguity matters because
	// the engine walks the memory as plain rows, and a strided view would give it the wrong bytes.
	if(PyObject_GetBuffer(object, &view, PyBUF_C_CONTIGUOUS) != 0) {
		// The failed request has set an exception. Left pending, it would surface later from a
		// call that went well through another form.
		PyErr_Clear();
		return false;
	}
	// The length is in bytes whatever the item type: 512 bytes make 2 rows, 300 leave a remainder
	// of 44 and are refused, and an empty buffer fails the first test. The upper bound protects
	// the cast in count(): 2^32 rows would become 0 there.
	bool rows = view.len > 0 && view.len % 256 == 0 && view.len / 256 <= UINT32_MAX;
	PyBuffer_Release(&view);
	return rows;
}

// Repeats no length test, so it relies on check having accepted the same object. When the buffer
// is refused, the result holds no view, rows() is null and count() is 0, with the Python error
// still set.
BlobRows PyType<BlobRows>::get(PyObject *object) {
	BlobRows ret;
	// Until the request succeeds the structure has a plain owner: on the early return it is freed
	// without PyBuffer_Release, which is meant for a filled view. It lives on the heap because
	// copies of BlobRows share it.
	auto view = std::make_unique<Py_buffer>();
	if(PyObject_GetBuffer(object, view.get(), PyBUF_C_CONTIGUOUS) != 0) return ret;
	// Ownership moves to the shared pointer, whose deleter first gives the buffer back and then
	// frees the structure. The last copy of the rows runs it, and since it calls into Python, that
	// copy must go away while the thread holds the interpreter lock.
	ret.view.reset(view.release(), [](Py_buffer *view) {
		PyBuffer_Release(view);
		delete view;
	});
	return ret;
}

namespace {

constexpr initproc Canvas_init = constructor<"Canvas">(overload<"(void)">([] { return Canvas(); }),
	overload<"(Canvas* parent)", "O">([](Canvas *parent) { return Canvas(parent); }));

// A font or an image from a stream: a socket may wait for its peer.
template <auto Add> constexpr auto streamForm() {
	// The lambda runs with the interpreter lock dropped, so it may use the converted values but
	// must make no Python call.
	return overload<"(const char* name, Stream stream) -> bool", "sO">(
		withoutLock([](Canvas &canvas, const char *name, Stream &stream) { return (canvas.*Add)(name, stream); }));
}
// Shares the format "sO" with the stream form, so the type of the second argument picks between
// them. The blob is taken by value, which keeps the buffer exported until Add returns. There is no
// withoutLock here: dropping the rows releases a Python buffer.
template <auto Add> constexpr auto blobForm() {
	return overload<"(const char* name, const uint8_t(*)[256] blob) -> bool", "sO">(
		[](Canvas &canvas, const char *name, BlobRows blob) { return (canvas.*Add)(name, blob.rows(), blob.count()); });
}
using AddFromStream = bool (Canvas::*)(const char *, Stream &);
using AddFromRows = bool (Canvas::*)(const char *, const uint8_t (*)[256], uint32_t);

// An accessor entry carries two names, a getter method and a property, for one engine getter; the
// accessors here are given no setter, so values are changed through the set methods. Engine
// members with several overloads need a lambda with typed parameters or a static_cast, as addFont
// and addTexture have, since the bare name would be ambiguous as a template argument.
constexpr auto Canvas_members = classMembers(
	method<"Canvas::clear">(overload<"(void) -> void">(memberCall<&Canvas::clear>)),
	method<"Canvas::isCreated">(overload<"(void) -> bool">(memberCall<&Canvas::isCreated>)),
	method<"Canvas::getScale">(overload<"(const Target target, uint32_t scale) -> uint32_t", "O|I", 100u>(
		[](Canvas &canvas, const Target &target, uint32_t scale) { return canvas.getScale(target, scale); })),
	method<"Canvas::create">(
		overload<"(const Device device, Format color, Format depth, uint32_t multisample, uint32_t scale) -> bool", "OII|II", 1u, 0u>(
			[](Canvas &canvas, const Device &device, Format color, Format depth, uint32_t multisample, uint32_t scale) {
				// create(device, color, depth) arrives here with multisample 1 and scale 0. A
				// Target in second place does not parse as "I", so such a call falls through to
				// the next form.
				return canvas.create(device, color, depth, multisample, scale);
			}),
		overload<"(const Device device, const Target target, uint32_t scale) -> bool", "OO|I", 0u>(
			[](Canvas &canvas, const Device &device, const Target &target, uint32_t scale) { return canvas.create(device, target, scale); })),
	memberMethod<"Canvas::setPipelineHash", "(uint32_t hash) -> void", "I", &Canvas::setPipelineHash>(),
	accessor<"getPipelineHash", "(void) -> uint32_t", "pipeline_hash">(memberCall<&Canvas::getPipelineHash>),
	accessor<"getColorFormat", "(void) -> Format", "color_format">(memberCall<&Canvas::getColorFormat>),
	accessor<"getDepthFormat", "(void) -> Format", "depth_format">(memberCall<&Canvas::getDepthFormat>),
	accessor<"getMultisample", "(void) -> uint32_t", "multisample">(memberCall<&Canvas::getMultisample>),
	memberMethod<"Canvas::setOrder", "(int32_t order) -> void", "i", &Canvas::setOrder>(),
	accessor<"getOrder", "(void) -> int32_t", "order">(memberCall<&Canvas::getOrder>),
	memberMethod<"Canvas::setEnabled", "(bool enabled) -> void", "i", &Canvas::setEnabled>(),
	method<"Canvas::isEnabled">(overload<"(void) -> bool">(memberCall<&Canvas::isEnabled>)),
	// two ints take the unsigned form, two numbers of which one is a float the float form
	method<"Canvas::setViewport">(overload<"(uint32_t width, uint32_t height) -> void", "II">(
									  [](Canvas &canvas, uint32_t width, uint32_t height) { canvas.setViewport(width, height); }),
		overload<"(float32_t width, float32_t height) -> void", "ff">(
			[](Canvas &canvas, float32_t width, float32_t height) { canvas.setViewport(width, height); }),
		overload<"(const Viewport viewport) -> void", "O">([](Canvas &canvas, const Viewport &viewport) { canvas.setViewport(viewport); })),
	accessor<"getViewport", "(void) -> Viewport", "viewport">(memberCall<&Canvas::getViewport>),
	accessor<"getWidth", "(void) -> float32_t", "width">(memberCall<&Canvas::getWidth>),
	accessor<"getHeight", "(void) -> float32_t", "height">(memberCall<&Canvas::getHeight>),
	method<"Canvas::clearColor">(overload<"(void) -> void">(memberCall<&Canvas::clearColor>)),
	method<"Canvas::setColor">(overload<"(float32_t r, float32_t g, float32_t b, float32_t a) -> void", "ffff">(
								   [](Canvas &canvas, float32_t r, float32_t g, float32_t b, float32_t a) { canvas.setColor(r, g, b, a); }),
		overload<"(const Color color) -> void", "O">([](Canvas &canvas, const Color &color) { canvas.setColor(color); })),
	accessor<"getColor", "(void) -> Color", "color">(memberCall<&Canvas::getColor>),
	method<"Canvas::clearScissor">(overload<"(void) -> void">(memberCall<&Canvas::clearScissor>)),
	memberMethod<"Canvas::setScissor", "(const Rect scissor) -> void", "O", &Canvas::setScissor>(),
	accessor<"getScissor", "(void) -> Rect", "scissor">(memberCall<&Canvas::getScissor>),
	method<"Canvas::clearTransform">(overload<"(void) -> void">(memberCall<&Canvas::clearTransform>)),
	memberMethod<"Canvas::setTransform", "(const Matrix4x4f transform) -> void", "O", &Canvas::setTransform>(),
	accessor<"getTransform", "(void) -> Matrix4x4f", "transform">(memberCall<&Canvas::getTransform>),
	memberMethod<"Canvas::setParent", "(Canvas parent) -> uint32_t", "O", &Canvas::setParent>(),
	accessor<"getParent", "(void) -> Canvas", "parent">(memberCall<&Canvas::getParent>),
	memberMethod<"Canvas::addChild", "(Canvas child) -> uint32_t", "O", &Canvas::addChild>(),
	memberMethod<"Canvas::removeChild", "(Canvas child) -> bool", "O", &Canvas::removeChild>(),
	memberMethod<"Canvas::raiseChild", "(Canvas child) -> bool", "O", &Canvas::raiseChild>(),
	memberMethod<"Canvas::lowerChild", "(Canvas child) -> bool", "O", &Canvas::lowerChild>(),
	method<"Canvas::releaseChildren">(overload<"(void) -> void">(memberCall<&Canvas::releaseChildren>)),
	memberMethod<"Canvas::findChild", "(const Canvas child) -> uint32_t", "O", &Canvas::findChild>(),
	memberMethod<"Canvas::isChild", "(const Canvas child) -> bool", "O", &Canvas::isChild>(),
	accessor<"getNumChildren", "(void) -> uint32_t", "num_children">(memberCall<&Canvas::getNumChildren>),
	method<"Canvas::getChildren">(overload<"(void) -> Array<Canvas>">(memberCall<&Canvas::getChildren>)),
	indexGetter<"Canvas::getChild", "(uint32_t index) -> const Canvas", "(uint32_t index) -> Canvas", &Canvas::getChild>(),
	memberMethod<"Canvas::addElement", "(CanvasElement element) -> uint32_t", "O", &Canvas::addElement>(),
	memberMethod<"Canvas::removeElement", "(CanvasElement element) -> bool", "O", &Canvas::removeElement>(),
	memberMethod<"Canvas::raiseElement", "(CanvasElement element) -> bool", "O", &Canvas::raiseElement>(),
	memberMethod<"Canvas::lowerElement", "(CanvasElement element) -> bool", "O", &Canvas::lowerElement>(),
	memberMethod<"Canvas::findElement", "(const CanvasElement element) -> uint32_t", "O", &Canvas::findElement>(),
	memberMethod<"Canvas::isElement", "(const CanvasElement element) -> bool", "O", &Canvas::isElement>(),
	accessor<"getNumElements", "(void) -> uint32_t", "num_elements">(memberCall<&Canvas::getNumElements>),
	method<"Canvas::getElements">(overload<"(void) -> Array<CanvasElement>">(memberCall<&Canvas::getElements>)),
	indexGetter<"Canvas::getElement", "(uint32_t index) -> const CanvasElement", "(uint32_t index) -> CanvasElement", &Canvas::getElement>(),
	memberMethod<"Canvas::isFont", "(const char* name) -> bool", "s", &Canvas::isFont>(),
	method<"Canvas::addFont">(streamForm<static_cast<AddFromStream>(&Canvas::addFont)>(), blobForm<static_cast<AddFromRows>(&Canvas::addFont)>()),
	memberMethod<"Canvas::removeFont", "(const char* name) -> void", "s", &Canvas::removeFont>(),
	memberMethod<"Canvas::getFont", "(const char* name) -> Font", "s", &Canvas::getFont>(),
	memberMethod<"Canvas::isTexture", "(const char* name) -> bool", "s", &Canvas::isTexture>(),
	method<"Canvas::addTexture">(streamForm<static_cast<AddFromStream>(&Canvas::addTexture)>(),
		overload<"(const char* name, Texture texture) -> bool", "sO">(
			[](Canvas &canvas, const char *name, Texture &texture) { return canvas.addTexture(name, texture); }),
		blobForm<static_cast<AddFromRows>(&Canvas::addTexture)>()),
	memberMethod<"Canvas::removeTexture", "(const char* name) -> void", "s", &Canvas::removeTexture>(),
	memberMethod<"Canvas::getTexture", "(const char* name) -> Texture", "s", &Canvas::getTexture>(),
	memberMethod<"Canvas::setDepthMask", "(Pipeline.DepthMask mask) -> void", "I", &Canvas::setDepthMask>(),
	accessor<"getDepthMask", "(void) -> Pipeline.DepthMask", "depth_mask">(memberCall<&Canvas::getDepthMask>),
	memberMethod<"Canvas::setDepthFunc", "(Pipeline.DepthFunc func) -> void", "I", &Canvas::setDepthFunc>(),
	accessor<"getDepthFunc", "(void) -> Pipeline.DepthFunc", "depth_func">(memberCall<&Canvas::getDepthFunc>),
	method<"Canvas::draw">(overload<"(Command command, const Target target) -> void", "OO">(
							   [](Canvas &canvas, Command &command, const Target &target) { canvas.draw(command, target); }),
		overload<"(Command command) -> void", "O">([](Canvas &canvas, Command &command) { canvas.draw(command); })),
	callbackSetter<"Canvas::setCreateCallback", "Canvas.CreateCallback", &Canvas::setCreateCallback>(),
	callbackSetter<"Canvas::setPipelineCallback", "Canvas.PipelineCallback", &Canvas::setPipelineCallback>(),
	callbackSetter<"Canvas::setBeginCallback", "Canvas.BeginCallback", &Canvas::setBeginCallback>(),
	callbackSetter<"Canvas::setDrawCallback", "Canvas.DrawCallback", &Canvas::setDrawCallback>(),
	accessor<"getNumDrawPipelines", "(void) -> uint32_t", "num_draw_pipelines">(memberCall<&Canvas::getNumDrawPipelines>),
	accessor<"getNumDrawElements", "(void) -> uint32_t", "num_draw_elements">(memberCall<&Canvas::getNumDrawElements>),
	accessor<"getNumDrawCommands", "(void) -> uint32_t", "num_draw_commands">(memberCall<&Canvas::getNumDrawCommands>),
	accessor<"getRect", "(void) -> Rect", "rect">(memberCall<&Canvas::getRect>));

} // namespace

} // namespace Kalvoren

// The designated initialisers must keep the order of the fields in the structure they fill. The
// tables have static storage, so pointers to them stay valid for the life of the module.
KALVOREN_HANDLE_DEFINE(Canvas, {.init = Canvas_init, .methods = Canvas_members.methods, .getsets = Canvas_members.getsets})
