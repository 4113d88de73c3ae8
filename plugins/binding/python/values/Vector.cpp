#include "values/Vector.h"

#include <bit>

namespace Kalvoren {

namespace {

enum class ItemKind { Signed, Unsigned, Real };

// A native struct format of one item ("f", "@i", "<H" ...); byte-swapped and composite formats are
// not read.
std::optional<ItemKind> itemKind(const char *format, Py_ssize_t size) {
	static_assert(std::endian::native == std::endian::little);
	if(format == nullptr) return std::nullopt;
	if(format[0] == '@' || format[0] == '=' || format[0] == '<') format++;
	if(format[0] == '\0' || format[1] != '\0') return std::nullopt;
	bool integer = size == 1 || size == 2 || size == 4 || size == 8;
	switch(format[0]) {
	case 'b': case 'h': case 'i': case 'l': case 'q': case 'n': return integer ? std::optional(ItemKind::Signed) : std::nullopt;
	case 'B': case 'H': case 'I': case 'L': case 'Q': case 'N': return integer ? std::optional(ItemKind::Unsigned) : std::nullopt;
	case 'e': return size == 2 ? std::optional(ItemKind::Real) : std::nullopt;
	case 'f': return size == 4 ? std::optional(ItemKind::Real) : std::nullopt;
	case 'd': return size == 8 ? std::optional(ItemKind::Real) : std::nullopt;
	default: return std::nullopt;
	}
}

template <class Integer> Integer loadInteger(const char *item, Py_ssize_t size) {
	using Narrow = std::conditional_t<std::is_signed_v<Integer>, int8_t, uint8_t>;
	using Short = std::conditional_t<std::is_signed_v<Integer>, int16_t, uint16_t>;
	using Word = std::conditional_t<std::is_signed_v<Integer>, int32_t, uint32_t>;
	auto load = [item]<class Type>(Type) {
		Type ret;
		std::memcpy(&ret, item, sizeof(Type));
		return static_cast<Integer>(ret);
	};
	switch(size) {
	case 1: return load(Narrow());
	case 2: return load(Short());
	case 4: return load(Word());
	default: return load(Integer());
	}
}

double loadReal(const char *item, Py_ssize_t size) {
	if(size == 2) return PyFloat_Unpack2(item, 1);
	if(size == 4) {
		float ret;
		std::memcpy(&ret, item, sizeof(ret));
		return ret;
	}
	double ret;
	std::memcpy(&ret, item, sizeof(ret));
	return ret;
}

// an integer item by value: the element's range or OverflowError
template <class Scalar, class Integer> Scalar integerElement(Integer value) {
	if constexpr(std::is_integral_v<Scalar>) {
		if(!std::in_range<Scalar>(value)) {
			PyErr_SetString(PyExc_OverflowError, "buffer item out of the vector element's range");
			return Scalar(0);
		}
	}
	return static_cast<Scalar>(value);
}

} // namespace

template <class Scalar> bool pyReadBufferItems(const Py_buffer &view, Scalar *values, uint32_t count) {
	if(view.ndim < 1 || view.shape == nullptr || view.strides == nullptr || view.shape[0] != count) return false;
	std::optional<ItemKind> kind = itemKind(view.format, view.itemsize);
	if(!kind) return false;
	for(uint32_t i = 0; i < count; i++) {
		const char *item = static_cast<const char *>(view.buf) + i * view.strides[0];
		if(*kind == ItemKind::Real) values[i] = convertElement<Scalar>(loadReal(item, view.itemsize));
		else if(*kind == ItemKind::Signed) values[i] = integerElement<Scalar>(loadInteger<int64_t>(item, view.itemsize));
		else values[i] = integerElement<Scalar>(loadInteger<uint64_t>(item, view.itemsize));
		if(PyErr_Occurred()) return false;
	}
	return true;
}

template bool pyReadBufferItems(const Py_buffer &view, int32_t *values, uint32_t count);
template bool pyReadBufferItems(const Py_buffer &view, uint32_t *values, uint32_t count);
template bool pyReadBufferItems(const Py_buffer &view, float32_t *values, uint32_t count);
template bool pyReadBufferItems(const Py_buffer &view, float64_t *values, uint32_t count);

// name, basic size
#define KALVOREN_VECTOR_TYPES(X) \
	X(Vector2i, 24) X(Vector2u, 24) X(Vector2f, 24) X(Vector2d, 32) \
	X(Vector3i, 32) X(Vector3u, 32) X(Vector3f, 32) X(Vector3d, 40) \
	X(Vector4i, 32) X(Vector4u, 32) X(Vector4f, 32) X(Vector4d, 48)

#define KALVOREN_VECTOR_DESCRIBE(Class, Size) \
	namespace { \
	constexpr char Class##Name[] = #Class; \
	using Class##Type = VectorValueType<Class, PY##Class##_Type, Class##Name, Size>; \
	} \
	KALVOREN_VALUE_DEFINE(Class, Class##Type)
KALVOREN_VECTOR_TYPES(KALVOREN_VECTOR_DESCRIBE)
#undef KALVOREN_VECTOR_DESCRIBE

namespace {

template <class... Vectors> bool anyOf(PyObject *object, TypeList<Vectors...>) { return (PyType<Vectors>::check(object) || ...); }

} // namespace

bool isPYVector2(PyObject *object) { return anyOf(object, VectorVariants<Vector2>()); }
bool isPYVector3(PyObject *object) { return anyOf(object, VectorVariants<Vector3>()); }
bool isPYVector4(PyObject *object) { return anyOf(object, VectorVariants<Vector4>()); }

} // namespace Kalvoren
