// The buffer that a script hands to a vector, quaternion or matrix constructor, read one way for
// every value type.
//
// Items of any native integer or floating format are read (a native or little-endian prefix is
// allowed): floating items by the engine's element conversion, integer items by value, with
// OverflowError outside an integer element's range, as list items are. A view of any other item,
// or one without shape, strides or format, is refused, so a value is never made from
// reinterpreted bytes. The view is released on every path.
#pragma once

#include <Python.h>

namespace Kalvoren {

class ElementBuffer {
public:
	enum class Kind { None, Signed, Unsigned, Real };

	explicit ElementBuffer(PyObject *object);
	~ElementBuffer();
	ElementBuffer(const ElementBuffer &) = delete;
	ElementBuffer &operator=(const ElementBuffer &) = delete;

	// a described view of readable items with at least one dimension
	bool valid() const { return acquired && kind != Kind::None && view.shape != nullptr && view.strides != nullptr && view.ndim >= 1; }
	int dimensions() const { return view.ndim; }
	Py_ssize_t shape(int dimension) const { return view.shape[dimension]; }
	Py_ssize_t stride(int dimension) const { return view.strides[dimension]; }

	// The item at a byte offset from the first one as an element (int32_t, uint32_t, float or
	// double); OverflowError for an integer out of the element's range.
	template <class Element> Element read(Py_ssize_t offset) const;

	// The first count items of the first dimension; false without an error when the view is not
	// valid or does not hold exactly count items there, false with the error for an item out of range.
	template <class Element> bool readAll(Element *elements, Py_ssize_t count) const {
		if(!valid() || shape(0) != count) return false;
		for(Py_ssize_t i = 0; i < count; i++) {
			elements[i] = read<Element>(i * stride(0));
			if(PyErr_Occurred()) return false;
		}
		return true;
	}

private:
	Py_buffer view{};
	bool acquired = false;
	Kind kind = Kind::None;
};

} // namespace Kalvoren
