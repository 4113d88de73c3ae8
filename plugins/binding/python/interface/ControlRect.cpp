/*
 * Publishes the engine's rectangle control to Python: how it is drawn, which texture it shows and
 * which callbacks it runs. The table mixes the shared drawing and style blocks with methods that
 * belong to this class alone. Arguments are parsed by the format of the first form that accepts
 * them and passed on unchanged to the engine's object, which holds all the state. The setCallback
 * flag and the callback setters are separate things: the flag takes a bool, the setters take the
 * Python functions. The three click setters share one callback type name,
 * ControlRect.ClickedCallback.
 */
#include "interface/ControlKind.h"
#include "interface/ControlMembers.h"

#include "graphics/Texture.h"
#include "values/Image.h"

namespace Kalvoren {

namespace {

// After the parent, the type of the second argument picks the form. A Texture object fits the
// first; a str such as "icon" is no Texture, so it moves on to "Os" and is used as a name; an
// integer fails both and reaches "OI" as a drawing mode. A new form with two arguments has to
// differ from these by type, or the earlier one in the list takes its calls.
constexpr initproc ControlRect_init = familyConstructor<ControlRect>(parentForm<ControlRect>(),
	overload<"(Control* parent, Texture texture)", "OO">([](Control *parent, Texture &texture) { return ControlRect(parent, texture); }),
	overload<"(Control* parent, const char* name)", "Os">([](Control *parent, const char *name) { return ControlRect(parent, name); }),
	overload<"(Control* parent, CanvasElement.Mode mode)", "OI">(
		[](Control *parent, CanvasElement::Mode mode) { return ControlRect(parent, mode); }));

using Drawing = ControlDrawing<ControlRect>;

// The callbacks of a panel, dialog or window receive it as a ControlRect.
constexpr auto ControlRect_members = classMembers(familyUpcast<ControlRect>(),
	// whether clicks reach the callbacks: a flag, not a callable
	method<"ControlRect::setCallback">(
		overload<"(bool callback) -> void", "i">([](ControlRect &rect, bool callback) { rect.setCallback(callback); })),
	accessor<"getCallback", "(void) -> bool", "callback">(memberCall<&ControlRect::getCallback>),
	method<"ControlRect::setFullscreen">(
		overload<"(bool fullscreen) -> void", "i">([](ControlRect &rect, bool fullscreen) { rect.setFullscreen(fullscreen); })),
	controlFlag<"ControlRect::isFullscreen", &ControlRect::isFullscreen>(),
	Drawing::mode<"ControlRect::setMode">(),
	Drawing::pipeline<"ControlRect::setPipeline">(),
	method<"ControlRect::setRadius">(
		overload<"(float32_t radius) -> void", "f">([](ControlRect &rect, float32_t radius) { rect.setRadius(radius); })),
	accessor<"getRadius", "(void) -> float32_t", "radius">(memberCall<&ControlRect::getRadius>),
	Drawing::color<"ControlRect::setColor">(),
	controlStyles<ControlRect, "ControlRect::setStrokeStyle", "ControlRect::setGradientStyle">(),
	method<"ControlRect::setMipmap">(
		overload<"(float32_t mipmap) -> void", "f">([](ControlRect &rect, float32_t mipmap) { rect.setMipmap(mipmap); })),
	accessor<"getMipmap", "(void) -> float32_t", "mipmap">(memberCall<&ControlRect::getMipmap>),
	Drawing::filter<"ControlRect::setFilter">(),
	Drawing::anisotropy<"ControlRect::setAnisotropy">(),
	method<"ControlRect::setWrapMode">(
		overload<"(Sampler.WrapMode mode) -> void", "I">([](ControlRect &rect, Sampler::WrapMode mode) { rect.setWrapMode(mode); })),
	accessor<"getWrapMode", "(void) -> Sampler::WrapMode", "wrap_mode">(memberCall<&ControlRect::getWrapMode>),
	Drawing::blend<"ControlRect::setBlend">(),
	method<"ControlRect::setTexture">(
		overload<"(Texture texture, bool linear) -> void", "O|i", false>(
			[](ControlRect &rect, Texture &texture, bool linear) { rect.setTexture(texture, linear); })),
	accessor<"getTexture", "(void) -> Texture", "texture">(memberCall<&ControlRect::getTexture>),
	accessor<"getTextureLinear", "(void) -> bool", "texture_linear">(memberCall<&ControlRect::getTextureLinear>),
	method<"ControlRect::setTextureName">(
		overload<"(const char* name) -> void", "s">([](ControlRect &rect, const char *name) { rect.setTextureName(name); }),
		overload<"(const String name) -> void", "O">([](ControlRect &rect, const String &name) { rect.setTextureName(name); })),
	accessor<"getTextureName", "(void) -> String", "texture_name">(memberCall<&ControlRect::getTextureName>),
	method<"ControlRect::setTextureScale">(
		overload<"(float32_t scale_x, float32_t scale_y) -> void", "ff">(
			[](ControlRect &rect, float32_t scale_x, float32_t scale_y) { rect.setTextureScale(scale_x, scale_y); })),
	accessor<"getTextureScaleX", "(void) -> float32_t", "texture_scale_x">(memberCall<&ControlRect::getTextureScaleX>),
	accessor<"getTextureScaleY", "(void) -> float32_t", "texture_scale_y">(memberCall<&ControlRect::getTextureScaleY>),
	method<"ControlRect::setTextureFlip">(
		overload<"(bool flip_x, bool flip_y) -> void", "ii">(
			[](ControlRect &rect, bool flip_x, bool flip_y) { rect.setTextureFlip(flip_x, flip_y); })),
	accessor<"getTextureFlipX", "(void) -> bool", "texture_flip_x">(memberCall<&ControlRect::getTextureFlipX>),
	accessor<"getTextureFlipY", "(void) -> bool", "texture_flip_y">(memberCall<&ControlRect::getTextureFlipY>),
	method<"ControlRect::setTextureProj">(
		overload<"(bool projection) -> void", "i">([](ControlRect &rect, bool projection) { rect.setTextureProj(projection); })),
	accessor<"getTextureProj", "(void) -> bool", "texture_proj">(memberCall<&ControlRect::getTextureProj>),
	method<"ControlRect::setTexCoord">(overload<"(float32_t left, float32_t right, float32_t bottom, float32_t top) -> void", "ffff">(
										   [](ControlRect &rect, float32_t left, float32_t right, float32_t bottom, float32_t top) {
											   // The order is left, right, bottom, top, so both
											   // horizontal edges come before the vertical ones.
											   // setTexCoord(0.0, 0.5, 0.0, 1.0) therefore means
											   // left 0, right 0.5, bottom 0 and top 1. All four
											   // are floats, so a swapped pair would still compile
											   // and parse. A call with a single Rect has too few
											   // arguments for "ffff" and goes to the second form.
											   rect.setTexCoord(left, right, bottom, top);
										   }),
		overload<"(const Rect texcoord) -> void", "O">([](ControlRect &rect, const Rect &texcoord) { rect.setTexCoord(texcoord); })),
	accessor<"getTexCoord", "(void) -> const Rect", "tex_coord">(memberCall<&ControlRect::getTexCoord>),
	callbackSetter<"ControlRect::setPressedCallback", "ControlRect.PressedCallback", &ControlRect::setPressedCallback>(),
	callbackSetter<"ControlRect::setReleasedCallback", "ControlRect.ReleasedCallback", &ControlRect::setReleasedCallback>(),
	callbackSetter<"ControlRect::setClickedCallback", "ControlRect.ClickedCallback", &ControlRect::setClickedCallback>(),
	callbackSetter<"ControlRect::setClicked2Callback", "ControlRect.ClickedCallback", &ControlRect::setClicked2Callback>(),
	callbackSetter<"ControlRect::setClickedRightCallback", "ControlRect.ClickedCallback", &ControlRect::setClickedRightCallback>(),
	accessor<"getCanvasRect", "(void) -> CanvasRect", "canvas_rect">(memberCall<&ControlRect::getCanvasRect>),
	accessor<"getCanvasMesh", "(void) -> CanvasMesh", "canvas_mesh">(memberCall<&ControlRect::getCanvasMesh>));

} // namespace

} // namespace Kalvoren

// Both halves have to come from the same ControlRect_members, because an accessor fills two
// tables: getRadius goes among the methods and radius among the properties. The constants it names
// sit in an unnamed namespace and are visible in this source file only, so the definition has to
// stay in the same file as the tables.
KALVOREN_HANDLE_DEFINE(ControlRect, {.init = ControlRect_init, .methods = ControlRect_members.methods, .getsets = ControlRect_members.getsets})
