/*
 * Instantiates the shared vector description for twelve vector types from one list, and answers
 * whether an object is a vector of a given dimension in any element type.
 */
#include "values/Vector.h"

namespace Kalvoren {

// name, basic size
#define KALVOREN_VECTOR_TYPES(X) \
	X(Vector2i, 24) X(Vector2u, 24) X(Vector2f, 24) X(Vector2d, 32) \
	X(Vector3i, 32) X(Vector3u, 32) X(Vector3f, 32) X(Vector3d, 40) \
	X(Vector4i, 32) X(Vector4u, 32) X(Vector4f, 32) X(Vector4d, 48)

// The unnamed namespace closes before the define, which must match the header's declarations.
#define KALVOREN_VECTOR_DESCRIBE(Class, Size) \
	namespace { \
	constexpr char Class##Name[] = #Class; \
	using Class##Type = VectorValueType<Class, PY##Class##_Type, Class##Name, Size>; \
	} \
	KALVOREN_VALUE_DEFINE(Class, Class##Type)
KALVOREN_VECTOR_TYPES(KALVOREN_VECTOR_DESCRIBE)
#undef KALVOREN_VECTOR_DESCRIBE

namespace {

// The unused TypeList argument only carries the types for deduction; testing stops at the first
// match.
template <class... Vectors> bool anyOf(PyObject *object, TypeList<Vectors...>) { return (PyType<Vectors>::check(object) || ...); }

} // namespace

bool isPYVector2(PyObject *object) { return anyOf(object, VectorVariants<Vector2>()); }
bool isPYVector3(PyObject *object) { return anyOf(object, VectorVariants<Vector3>()); }
bool isPYVector4(PyObject *object) { return anyOf(object, VectorVariants<Vector4>()); }

} // namespace Kalvoren
