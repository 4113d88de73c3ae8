/*
 * Reads numbers out of any Python buffer for the value constructors. Construction acquires the
 * view and classifies its item format once; read() then loads an item at its stored width, widens
 * it and converts it to the element type. A refused object raises nothing and just leaves the
 * buffer not valid, while an item out of range leaves an error pending.
 */
#include "values/ElementBuffer.h"

#include <Kalvoren/math/Scalar.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace Kalvoren {

namespace {

// A native struct format of one item ("f", "@i", "<H" ...); byte-swapped and composite formats are
// not read.
ElementBuffer::Kind itemKind(const char *format, Py_ssize_t size) {
	using Kind = ElementBuffer::Kind;
	// A '<' prefix is treated as native and half floats are unpacked as little-endian, so both
	// need such a host.
	static_assert(std::endian::native == std::endian::little);
	if(format == nullptr) return Kind::None;
	if(format[0] == '@' || format[0] == '=' || format[0] == '<') format++;
	if(format[0] == '\0' || format[1] != '\0') return Kind::None;
	// The size comes from the view, not the letter, because 'l' may be 4 or 8 bytes.
	bool integer = size == 1 || size == 2 || size == 4 || size == 8;
	switch(format[0]) {
	case 'b': case 'h': case 'i': case 'l': case 'q': case 'n': return integer ? Kind::Signed : Kind::None;
	case 'B': case 'H': case 'I': case 'L': case 'Q': case 'N': return integer ? Kind::Unsigned : Kind::None;
	case 'e': return size == 2 ? Kind::Real : Kind::None;
	case 'f': return size == 4 ? Kind::Real : Kind::None;
	case 'd': return size == 8 ? Kind::Real : Kind::None;
	default: return Kind::None;
	}
}

template <class Integer> Integer loadInteger(const char *item, Py_ssize_t size) {
	using Narrow = std::conditional_t<std::is_signed_v<Integer>, int8_t, uint8_t>;
	using Short = std::conditional_t<std::is_signed_v<Integer>, int16_t, uint16_t>;
	using Word = std::conditional_t<std::is_signed_v<Integer>, int32_t, uint32_t>;
	// Copied bytewise because an item may be unaligned. The signed type matters: byte 0xFF widens
	// to -1 as signed and 255 as unsigned.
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
template <class Element, class Integer> Element integerElement(Integer value) {
	if constexpr(std::is_integral_v<Element>) {
		// Compares by value across signedness: -1 is refused for uint32_t, where a cast would give
		// 4294967295.
		if(!std::in_range<Element>(value)) {
			PyErr_SetString(PyExc_OverflowError, "buffer item out of the element's range");
			return Element(0);
		}
	}
	return static_cast<Element>(value);
}

} // namespace

ElementBuffer::ElementBuffer(PyObject *object) {
	if(!PyObject_CheckBuffer(object)) return;
	// Accepts read-only and strided exporters, and asks for the shape, strides and format that
	// valid() needs.
	if(PyObject_GetBuffer(object, &view, PyBUF_RECORDS_RO) < 0) {
		PyErr_Clear();
		return;
	}
	acquired = true;
	kind = itemKind(view.format, view.itemsize);
}

ElementBuffer::~ElementBuffer() {
	if(acquired) PyBuffer_Release(&view);
}

template <class Element> Element ElementBuffer::read(Py_ssize_t offset) const {
	const char *item = static_cast<const char *>(view.buf) + offset;
	switch(kind) {
	case Kind::Real: return convertElement<Element>(loadReal(item, view.itemsize));
	case Kind::Signed: return integerElement<Element>(loadInteger<int64_t>(item, view.itemsize));
	case Kind::Unsigned: return integerElement<Element>(loadInteger<uint64_t>(item, view.itemsize));
	default: return Element(0);
	}
}

// The template body is visible only here, so each further element type needs its own line.
template int32_t ElementBuffer::read<int32_t>(Py_ssize_t) const;
template uint32_t ElementBuffer::read<uint32_t>(Py_ssize_t) const;
template float ElementBuffer::read<float>(Py_ssize_t) const;
template double ElementBuffer::read<double>(Py_ssize_t) const;

} // namespace Kalvoren
