// The engine's named values of the value math.
#include <Kalvoren/math/Math.h>

namespace Kalvoren {

// Defines one static member as an explicit specialisation. The constructor arguments are variadic
// because their number differs: one for a zero vector, four for a quaternion. The semicolon is
// part of the macro, so its uses carry none.
#define KALVOREN_CONSTANT(TYPE, NAME, ...) template <> const TYPE TYPE::NAME = TYPE(__VA_ARGS__);
#define KALVOREN_VECTOR_CONSTANTS(ELEMENT) \
	KALVOREN_CONSTANT(Vector2<ELEMENT>, zero, ELEMENT(0)) \
	KALVOREN_CONSTANT(Vector3<ELEMENT>, zero, ELEMENT(0)) \
	KALVOREN_CONSTANT(Vector4<ELEMENT>, zero, ELEMENT(0))
// Contains the vector zeros too, so an element type takes one of the two lists: expanding both for
// it would define the zeros twice. The identity quaternion has its 1 in the last argument, and the
// 3x2 and 4x3 identities leave the last column, the translation, at 0.
#define KALVOREN_REAL_CONSTANTS(ELEMENT) \
	KALVOREN_VECTOR_CONSTANTS(ELEMENT) \
	KALVOREN_CONSTANT(Vector2<ELEMENT>, one, ELEMENT(1)) \
	KALVOREN_CONSTANT(Vector3<ELEMENT>, one, ELEMENT(1)) \
	KALVOREN_CONSTANT(Vector4<ELEMENT>, one, ELEMENT(1)) \
	KALVOREN_CONSTANT(Quaternion<ELEMENT>, zero, ELEMENT(0), ELEMENT(0), ELEMENT(0), ELEMENT(0)) \
	KALVOREN_CONSTANT(Quaternion<ELEMENT>, identity, ELEMENT(0), ELEMENT(0), ELEMENT(0), ELEMENT(1)) \
	KALVOREN_CONSTANT(Matrix3x2<ELEMENT>, zero, Vector3<ELEMENT>(ELEMENT(0)), Vector3<ELEMENT>(ELEMENT(0))) \
	KALVOREN_CONSTANT(Matrix3x2<ELEMENT>, identity, Vector3<ELEMENT>(1, 0, 0), Vector3<ELEMENT>(0, 1, 0)) \
	KALVOREN_CONSTANT(Matrix4x3<ELEMENT>, zero, Vector4<ELEMENT>(ELEMENT(0)), Vector4<ELEMENT>(ELEMENT(0)), Vector4<ELEMENT>(ELEMENT(0))) \
	KALVOREN_CONSTANT(Matrix4x3<ELEMENT>, identity, Vector4<ELEMENT>(1, 0, 0, 0), Vector4<ELEMENT>(0, 1, 0, 0), Vector4<ELEMENT>(0, 0, 1, 0)) \
	KALVOREN_CONSTANT(Matrix4x4<ELEMENT>, zero, Vector4<ELEMENT>(ELEMENT(0)), Vector4<ELEMENT>(ELEMENT(0)), Vector4<ELEMENT>(ELEMENT(0)), \
		Vector4<ELEMENT>(ELEMENT(0))) \
	KALVOREN_CONSTANT(Matrix4x4<ELEMENT>, identity, Vector4<ELEMENT>(1, 0, 0, 0), Vector4<ELEMENT>(0, 1, 0, 0), Vector4<ELEMENT>(0, 0, 1, 0), \
		Vector4<ELEMENT>(0, 0, 0, 1))

// Integer elements get the vector zeros alone; ones, quaternions and matrices are defined for the
// two floating-point types.
KALVOREN_VECTOR_CONSTANTS(int32_t)
KALVOREN_VECTOR_CONSTANTS(uint32_t)
KALVOREN_REAL_CONSTANTS(float32_t)
KALVOREN_REAL_CONSTANTS(float64_t)

const Color Color::zero(0.0f, 0.0f, 0.0f, 0.0f);
// Opaque: it differs from zero in alpha alone, so the two are not interchangeable.
const Color Color::black(0.0f, 0.0f, 0.0f, 1.0f);
const Color Color::white(1.0f, 1.0f, 1.0f, 1.0f);
const Color Color::gray(0.5f, 0.5f, 0.5f, 1.0f);
const Color Color::red(1.0f, 0.0f, 0.0f, 1.0f);
const Color Color::yellow(1.0f, 1.0f, 0.0f, 1.0f);
const Color Color::green(0.0f, 1.0f, 0.0f, 1.0f);
const Color Color::cyan(0.0f, 1.0f, 1.0f, 1.0f);
const Color Color::blue(0.0f, 0.0f, 1.0f, 1.0f);
const Color Color::magenta(1.0f, 0.0f, 1.0f, 1.0f);

} // namespace Kalvoren
