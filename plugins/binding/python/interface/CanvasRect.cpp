/*
 * Publishes CanvasRect to Python, mostly by putting together shared groups for radius, texture
 * name, stroke, gradient and texture coordinates, with size and position added by hand.
 */
#include "interface/CanvasKind.h"

namespace Kalvoren {

namespace {

// The form written out here needs canvas, radius and size together, as "OfO" has no optional part.
// It is listed after the shared radius form, so that one is tried first.
constexpr initproc CanvasRect_init = canvasKindConstructor<CanvasRect>(radiusForm<CanvasRect>(),
	overload<"(Canvas canvas, float32_t radius, const Vector2f size)", "OfO">(
		[](Canvas &canvas, float32_t radius, const Vector2f &size) { return CanvasRect(canvas, radius, size); }));

// setSize takes two numbers or one Vector2f, and the count and type of the arguments tell them
// apart. setPosition is named twice in positionSetter so that each template parameter can pick its
// own overload of the engine's setter by type.
constexpr auto CanvasRect_members = classMembers(familyUpcast<CanvasRect>(), radiusGroup<CanvasRect, "CanvasRect::setRadius">(),
	textureNameGroup<CanvasRect, "CanvasRect::setTextureName">(),
	strokeGroup<CanvasRect, "CanvasRect::setStrokeColor", "CanvasRect::setStrokeStyle">(),
	gradientGroup<CanvasRect, "CanvasRect::setGradientStyle">(),
	method<"CanvasRect::setSize">(overload<"(float32_t width, float32_t height) -> void", "ff">(
									  [](CanvasRect &rect, float32_t width, float32_t height) { rect.setSize(width, height); }),
		overload<"(const Vector2f size) -> void", "O">([](CanvasRect &rect, const Vector2f &size) { rect.setSize(size); })),
	accessor<"getSize", "(void) -> Vector2f", "size">(memberCall<&CanvasRect::getSize>),
	accessor<"getWidth", "(void) -> float32_t", "width">(memberCall<&CanvasRect::getWidth>),
	accessor<"getHeight", "(void) -> float32_t", "height">(memberCall<&CanvasRect::getHeight>),
	positionSetter<"CanvasRect::setPosition", CanvasRect, &CanvasRect::setPosition, &CanvasRect::setPosition>(),
	accessor<"getPosition", "(void) -> Vector3f", "position">(memberCall<&CanvasRect::getPosition>),
	texCoordGroup<CanvasRect, "CanvasRect::setTexCoord">());

} // namespace

} // namespace Kalvoren

// Methods and getsets come from the same members object, as one accessor entry carries both a
// method name and an attribute name, such as getWidth and width.
KALVOREN_HANDLE_DEFINE(CanvasRect, {.init = CanvasRect_init, .methods = CanvasRect_members.methods, .getsets = CanvasRect_members.getsets})
