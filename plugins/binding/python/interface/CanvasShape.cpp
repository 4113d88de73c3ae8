/*
 * Publishes CanvasShape to Python: a shape filled from a list of positions or from SVG source,
 * with shared groups for stroke, gradient and texture coordinates.
 */
#include "interface/CanvasKind.h"

namespace Kalvoren {

namespace {

// cubic has to be given. It is read with the integer code "i", which a Python True or False fits
// as 1 or 0.
constexpr initproc CanvasShape_init = canvasKindConstructor<CanvasShape>(
	overload<"(Canvas canvas, bool cubic)", "Oi">([](Canvas &canvas, bool cubic) { return CanvasShape(canvas, cubic); }));

// createSVG uses scale 1.0 when it is left out and hands the engine's bool back, so a script
// learns of a failure from the result. The names given to positionListGroup are matched by place,
// so they must keep the order used for CanvasStrip too.
constexpr auto CanvasShape_members = classMembers(familyUpcast<CanvasShape>(),
	memberMethod<"CanvasShape::setCubic", "(bool cubic) -> void", "i", &CanvasShape::setCubic>(),
	method<"CanvasShape::isCubic">(overload<"(void) -> bool">(memberCall<&CanvasShape::isCubic>)),
	memberMethod<"CanvasShape::setThreshold", "(float32_t threshold) -> void", "f", &CanvasShape::setThreshold>(),
	accessor<"getThreshold", "(void) -> float32_t", "threshold">(memberCall<&CanvasShape::getThreshold>),
	strokeGroup<CanvasShape, "CanvasShape::setStrokeColor", "CanvasShape::setStrokeStyle">(),
	gradientGroup<CanvasShape, "CanvasShape::setGradientStyle">(),
	method<"CanvasShape::createSVG">(overload<"(const char* src, float32_t scale) -> bool", "s|f", 1.0f>(
		[](CanvasShape &shape, const char *src, float32_t scale) { return shape.createSVG(src, scale); })),
	positionListGroup<CanvasShape, "CanvasShape::clearPositions", "CanvasShape::setNumPositions", "CanvasShape::reservePositions",
		"CanvasShape::setPositions", "CanvasShape::addPositions", "CanvasShape::setPosition", "CanvasShape::getPosition",
		"CanvasShape::addPosition">(),
	texCoordGroup<CanvasShape, "CanvasShape::setTexCoord">());

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(CanvasShape, {.init = CanvasShape_init, .methods = CanvasShape_members.methods, .getsets = CanvasShape_members.getsets})
