/*
 * Publishes CanvasTriangle to Python, with shared groups for radius, stroke and gradient and with
 * its three corners, which can be set one by one or all together.
 */
#include "interface/CanvasKind.h"

namespace Kalvoren {

namespace {

// No form is added to the shared radius one, so the corners are not constructor arguments and are
// set afterwards.
constexpr initproc CanvasTriangle_init = canvasKindConstructor<CanvasTriangle>(radiusForm<CanvasTriangle>());

// Each corner has its own setter and getter, numbered from 0 to 2, and the number must agree in
// the script name, the engine member and the attribute.
constexpr auto CanvasTriangle_members = classMembers(familyUpcast<CanvasTriangle>(), radiusGroup<CanvasTriangle, "CanvasTriangle::setRadius">(),
	strokeGroup<CanvasTriangle, "CanvasTriangle::setStrokeColor", "CanvasTriangle::setStrokeStyle">(),
	gradientGroup<CanvasTriangle, "CanvasTriangle::setGradientStyle">(),
	positionSetter<"CanvasTriangle::setPosition0", CanvasTriangle, &CanvasTriangle::setPosition0, &CanvasTriangle::setPosition0>(),
	positionSetter<"CanvasTriangle::setPosition1", CanvasTriangle, &CanvasTriangle::setPosition1, &CanvasTriangle::setPosition1>(),
	positionSetter<"CanvasTriangle::setPosition2", CanvasTriangle, &CanvasTriangle::setPosition2, &CanvasTriangle::setPosition2>(),
	method<"CanvasTriangle::setPosition">(
		overload<"(const Vector3f position_0, const Vector3f position_1, const Vector3f position_2) -> void", "OOO">(
			[](CanvasTriangle &triangle, const Vector3f &position_0, const Vector3f &position_1, const Vector3f &position_2) {
				// Takes all three corners as Vector3f objects; "OOO" has no optional part, so a
				// call with one or two corners does not fit.
				triangle.setPosition(position_0, position_1, position_2);
			})),
	accessor<"getPosition0", "(void) -> Vector3f", "position0">(memberCall<&CanvasTriangle::getPosition0>),
	accessor<"getPosition1", "(void) -> Vector3f", "position1">(memberCall<&CanvasTriangle::getPosition1>),
	accessor<"getPosition2", "(void) -> Vector3f", "position2">(memberCall<&CanvasTriangle::getPosition2>));

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(CanvasTriangle, {.init = CanvasTriangle_init, .methods = CanvasTriangle_members.methods,
										   .getsets = CanvasTriangle_members.getsets})
