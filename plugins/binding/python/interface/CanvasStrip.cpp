/*
 * Publishes CanvasStrip to Python: a line with a width and an offset, whose points come from a
 * position list or from a quadratic or cubic curve. The curve lambdas are templates over the point
 * type, so the same body serves the Vector2f and the Vector3f form of each method.
 */
#include "interface/CanvasKind.h"

namespace Kalvoren {

namespace {

// The width is required, as "Of" has no optional part; setWidth can change it later.
constexpr initproc CanvasStrip_init = canvasKindConstructor<CanvasStrip>(
	overload<"(Canvas canvas, float32_t width)", "Of">([](Canvas &canvas, float32_t width) { return CanvasStrip(canvas, width); }));

// A curve through points of one type, the threshold 1 when left out: two-component points first,
// then three-component ones; the first point of another type ends a form.
template <class Point> constexpr auto quadratic = [](CanvasStrip &strip, const Point &p0, const Point &p1, const Point &p2, float32_t threshold) {
	// Point also fixes the parameter types the form checks. Points of mixed types fit neither
	// form: with a Vector2f first and a Vector3f second, the two-component form stops at p1 and
	// the three-component form at p0.
	strip.createQuadratic(p0, p1, p2, threshold);
};
// Four points are required before the optional threshold, so a call with three points and a number
// does not fit this form; that shape belongs to createQuadratic.
template <class Point> constexpr auto cubic = [](CanvasStrip &strip, const Point &p0, const Point &p1, const Point &p2, const Point &p3,
												  float32_t threshold) { strip.createCubic(p0, p1, p2, p3, threshold); };

constexpr auto CanvasStrip_members = classMembers(familyUpcast<CanvasStrip>(),
	memberMethod<"CanvasStrip::setWidth", "(float32_t width) -> void", "f", &CanvasStrip::setWidth>(),
	accessor<"getWidth", "(void) -> float32_t", "width">(memberCall<&CanvasStrip::getWidth>),
	memberMethod<"CanvasStrip::setOffset", "(float32_t offset) -> void", "f", &CanvasStrip::setOffset>(),
	accessor<"getOffset", "(void) -> float32_t", "offset">(memberCall<&CanvasStrip::getOffset>),
	strokeGroup<CanvasStrip, "CanvasStrip::setStrokeColor", "CanvasStrip::setStrokeStyle">(),
	method<"CanvasStrip::createQuadratic">(
		overload<"(const Vector2f p0, const Vector2f p1, const Vector2f p2, float32_t threshold) -> void", "OOO|f", 1.0f>(quadratic<Vector2f>),
		overload<"(const Vector3f p0, const Vector3f p1, const Vector3f p2, float32_t threshold) -> void", "OOO|f", 1.0f>(quadratic<Vector3f>)),
	method<"CanvasStrip::createCubic">(
		overload<"(const Vector2f p0, const Vector2f p1, const Vector2f p2, const Vector2f p3, float32_t threshold) -> void", "OOOO|f", 1.0f>(
			cubic<Vector2f>),
		overload<"(const Vector3f p0, const Vector3f p1, const Vector3f p2, const Vector3f p3, float32_t threshold) -> void", "OOOO|f", 1.0f>(
			cubic<Vector3f>)),
	positionListGroup<CanvasStrip, "CanvasStrip::clearPositions", "CanvasStrip::setNumPositions", "CanvasStrip::reservePositions",
		"CanvasStrip::setPositions", "CanvasStrip::addPositions", "CanvasStrip::setPosition", "CanvasStrip::getPosition",
		"CanvasStrip::addPosition">());

} // namespace

} // namespace Kalvoren

// The curve forms were instantiated for Vector2f and Vector3f by the table above; another point
// type needs its own overload entry there, with a matching signature string.
KALVOREN_HANDLE_DEFINE(CanvasStrip, {.init = CanvasStrip_init, .methods = CanvasStrip_members.methods, .getsets = CanvasStrip_members.getsets})
