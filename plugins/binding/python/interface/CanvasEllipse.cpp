/*
 * Binds the ellipse element to Python, putting its table together from the shared groups of
 * CanvasKind.h and adding the two centre positions, which can be set together or apart.
 */
#include "interface/CanvasKind.h"

namespace Kalvoren {

namespace {

// Gives two forms: CanvasEllipse(canvas) from the shared constructor, and CanvasEllipse(canvas,
// 50.0) with a radius.
constexpr initproc CanvasEllipse_init = canvasKindConstructor<CanvasEllipse>(radiusForm<CanvasEllipse>());

// setPosition(1, 2) takes the float form with z 0; two vectors set the centres apart, one vector
// sets both. The setPosition0 and setPosition1 entries name the same member twice because the
// parameter types pick its float and its vector overload.
constexpr auto CanvasEllipse_members = classMembers(familyUpcast<CanvasEllipse>(), radiusGroup<CanvasEllipse, "CanvasEllipse::setRadius">(),
	textureNameGroup<CanvasEllipse, "CanvasEllipse::setTextureName">(),
	strokeGroup<CanvasEllipse, "CanvasEllipse::setStrokeColor", "CanvasEllipse::setStrokeStyle">(),
	gradientGroup<CanvasEllipse, "CanvasEllipse::setGradientStyle">(),
	// both centres at one point, or each its own
	method<"CanvasEllipse::setPosition">(overload<"(float32_t x, float32_t y, float32_t z) -> void", "ff|f", 0.0f>(
											 [](CanvasEllipse &ellipse, float32_t x, float32_t y, float32_t z) { ellipse.setPosition(x, y, z); }),
		overload<"(const Vector3f position_0, const Vector3f position_1) -> void", "OO">(
			[](CanvasEllipse &ellipse, const Vector3f &position_0, const Vector3f &position_1) { ellipse.setPosition(position_0, position_1); }),
		overload<"(const Vector3f position) -> void", "O">([](CanvasEllipse &ellipse, const Vector3f &position) { ellipse.setPosition(position); })),
	positionSetter<"CanvasEllipse::setPosition0", CanvasEllipse, &CanvasEllipse::setPosition0, &CanvasEllipse::setPosition0>(),
	positionSetter<"CanvasEllipse::setPosition1", CanvasEllipse, &CanvasEllipse::setPosition1, &CanvasEllipse::setPosition1>(),
	accessor<"getPosition0", "(void) -> Vector3f", "position0">(memberCall<&CanvasEllipse::getPosition0>),
	accessor<"getPosition1", "(void) -> Vector3f", "position1">(memberCall<&CanvasEllipse::getPosition1>),
	texCoordGroup<CanvasEllipse, "CanvasEllipse::setTexCoord">());

} // namespace

} // namespace Kalvoren

// No constants are passed here; the element enumerations are named on CanvasElement.
KALVOREN_HANDLE_DEFINE(CanvasEllipse, {.init = CanvasEllipse_init, .methods = CanvasEllipse_members.methods,
										  .getsets = CanvasEllipse_members.getsets})
