/*
 * Converts Python numbers, texts and sequences into engine values, reporting refusals through the
 * interpreter's pending error. The array and buffer overloads go through convertArray and
 * convertBuffer, which view the sequence with itemsOf and store number items through
 * convertNumber. pyNumber uses that same step for a single object, so the exact-type rule is the
 * same for both. Object and text results borrow from the Python objects, which must outlive their
 * use.
 */
#include "runtime/Conversions.h"

#include <cstring>
#include <type_traits>

namespace Kalvoren {

namespace {

// The items of a list or tuple, subclasses included (the interpreter's list and tuple flags).
struct Items {
	// Points into the sequence's own storage, without references: valid only while the sequence
	// lives and is not resized.
	PyObject **items = nullptr;
	uint32_t size = 0;
	// Tells an empty list (true, size 0) from an object that is no list or tuple.
	bool sequence = false;
};

Items itemsOf(PyObject *object) {
	Items ret;
	if(object == nullptr || !(PyList_Check(object) || PyTuple_Check(object))) return ret;
	ret.items = PySequence_Fast_ITEMS(object);
	ret.size = static_cast<uint32_t>(PySequence_Fast_GET_SIZE(object));
	ret.sequence = true;
	return ret;
}

// The float and double branch goes through a double: 16777217 lands in a float as 16777216, and an
// int too large for a double stores -1 with OverflowError.
template <class Type> void storeInt(PyObject *item, Type &slot) {
	if constexpr(std::is_same_v<Type, int32_t>) slot = pyLong_AsInt32(item);
	else if constexpr(std::is_same_v<Type, uint32_t>) slot = pyLong_AsUint32(item);
	else if constexpr(std::is_same_v<Type, uint64_t>) slot = PyLong_AsUnsignedLongLong(item);
	else slot = static_cast<Type>(PyLong_AsDouble(item));
}

// For example 3.9 gives 3 in either integer type, while -1.5 gives -1 as int32 and 4294967295 as
// uint32.
template <class Type> void storeFloat(double value, Type &slot) {
	if constexpr(std::is_same_v<Type, int32_t>) slot = pyTruncateInt32(value);
	else if constexpr(std::is_same_v<Type, uint32_t>) slot = pyTruncateUint32(value);
	else slot = static_cast<Type>(value);
}

// Exact ints always, exact floats where the target takes them; any other item is refused with the
// bad-argument TypeError and its slot keeps its value.
template <class Type> void convertNumber(PyObject *item, Type &slot, bool floats) {
	if(item != nullptr && PyLong_CheckExact(item)) storeInt(item, slot);
	else if(floats && item != nullptr && PyFloat_CheckExact(item)) storeFloat(PyFloat_AS_DOUBLE(item), slot);
	else PyErr_BadArgument();
}

// Whether the conversion goes on: a text list stops at its first refused item, since the
// interpreter's text functions must not run with an error pending.
template <class Type> bool convertItem(PyObject *item, Type &slot) {
	if constexpr(std::is_same_v<Type, PyObject *>) {
		// No reference is taken; the slot is good only as long as something else keeps the item
		// alive.
		slot = item;
	} else if constexpr(std::is_same_v<Type, const char *>) {
		if(!PyUnicode_CheckExact(item)) {
			PyErr_BadArgument();
			return false;
		}
		Py_ssize_t size = 0;
		const char *text = PyUnicode_AsUTF8AndSize(item, &size);
		if(text == nullptr) return false;
		// the engine reads a text up to its first NUL: refused as the interpreter refuses it for "s"
		if(std::strlen(text) != static_cast<size_t>(size)) {
			PyErr_SetString(PyExc_ValueError, "embedded null character");
			return false;
		}
		// The text is the UTF-8 form cached inside the str, so it lives exactly as long as that
		// str.
		slot = text;
	} else {
		// Integer arrays refuse floats here, unlike convertBuffer: [1, 2.5] into an empty int32
		// array gives 1 and 0 with TypeError pending.
		convertNumber(item, slot, std::is_floating_point_v<Type>);
	}
	return true;
}

template <class Type> uint32_t convertArray(PyObject *object, Array<Type> &array) {
	Items items = itemsOf(object);
	if(!items.sequence) {
		array.resize(0);
		return 0;
	}
	// Taken before the resize so that only added slots are zeroed: growing from 2 to 4 clears
	// slots 2 and 3, and a refused item at index 1 leaves the earlier value there.
	uint32_t old_size = array.size();
	if(!array.resize(items.size)) {
		// Leaves an empty array, in step with the 0 returned.
		array = Array<Type>();
		PyErr_NoMemory();
		return 0;
	}
	for(uint32_t i = old_size; i < items.size; i++) array[i] = Type{};
	// exact items only, so no script code runs and the sequence cannot change under the walk
	for(uint32_t i = 0; i < items.size && convertItem(items.items[i], array[i]); i++) {
	}
	// The full length, even when a text list stopped early, so the count alone does not show
	// success.
	return items.size;
}

template <class Type> uint32_t convertBuffer(PyObject *object, Type *values, uint32_t count) {
	Items items = itemsOf(object);
	if(!items.sequence || values == nullptr) return 0;
	// Five items with a count of 3 convert three; with two items the buffer's third slot is left
	// untouched.
	uint32_t size = items.size < count ? items.size : count;
	for(uint32_t i = 0; i < size; i++) convertNumber(items.items[i], values[i], true);
	return size;
}

} // namespace

template <class Number> Number pyNumber(PyObject *object) {
	// What a refused object returns; an int out of range overwrites it with the conversion's error
	// result.
	Number ret = 0;
	convertNumber(object, ret, true);
	return ret;
}
// The template's body is visible only in this file, so other files can link just the four types
// instantiated here.
template int32_t pyNumber<int32_t>(PyObject *object);
template uint32_t pyNumber<uint32_t>(PyObject *object);
template float pyNumber<float>(PyObject *object);
template double pyNumber<double>(PyObject *object);

bool isPYArray(PyObject *object) {
	return object != nullptr && (PyList_CheckExact(object) || PyTuple_CheckExact(object));
}

bool isPYScalar(PyObject *object) {
	return object != nullptr && (PyFloat_CheckExact(object) || PyLong_CheckExact(object));
}

uint32_t pyArray_size(PyObject *object) {
	if(!isPYArray(object)) return 0;
	return static_cast<uint32_t>(PySequence_Fast_GET_SIZE(object));
}

PyObject *pyArray_get(PyObject *object, uint32_t index) {
	if(object == nullptr) return nullptr;
	if(PyList_CheckExact(object)) return PyList_GetItem(object, index);
	if(PyTuple_CheckExact(object)) return PyTuple_GetItem(object, index);
	return nullptr;
}

uint32_t pyArray_get(PyObject *object, Array<uint32_t> &array) { return convertArray(object, array); }
uint32_t pyArray_get(PyObject *object, Array<int32_t> &array) { return convertArray(object, array); }
uint32_t pyArray_get(PyObject *object, Array<uint64_t> &array) { return convertArray(object, array); }
uint32_t pyArray_get(PyObject *object, Array<float> &array) { return convertArray(object, array); }
uint32_t pyArray_get(PyObject *object, Array<double> &array) { return convertArray(object, array); }
uint32_t pyArray_get(PyObject *object, Array<PyObject *> &array) { return convertArray(object, array); }
uint32_t pyArray_get(PyObject *object, Array<const char *> &array) { return convertArray(object, array); }

uint32_t pyArray_get(PyObject *object, int32_t *values, uint32_t count) { return convertBuffer(object, values, count); }
uint32_t pyArray_get(PyObject *object, uint32_t *values, uint32_t count) { return convertBuffer(object, values, count); }
uint32_t pyArray_get(PyObject *object, float *values, uint32_t count) { return convertBuffer(object, values, count); }
uint32_t pyArray_get(PyObject *object, double *values, uint32_t count) { return convertBuffer(object, values, count); }

PyObject *pyBadArguments() {
	PyErr_SetString(PyExc_TypeError, "invalid arguments");
	return nullptr;
}

PyObject *pyNotImplemented() { return Py_NewRef(Py_NotImplemented); }

int32_t pyLong_AsInt32(PyObject *object) {
	int overflow = 0;
	long long value = PyLong_AsLongLongAndOverflow(object, &overflow);
	// An error may already be pending from an earlier item of a list; a genuine -1 then leaves
	// here too, with the right result.
	if(value == -1 && PyErr_Occurred()) return -1;
	// The interpreter flags only what exceeds 64 bits, so 2147483648 arrives with overflow 0 and
	// is caught by the range test.
	if(overflow != 0 || value < INT32_MIN || value > INT32_MAX) {
		PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C long");
		return -1;
	}
	return static_cast<int32_t>(value);
}

uint32_t pyLong_AsUint32(PyObject *object) {
	if(object == nullptr) {
		PyErr_BadInternalCall();
		return UINT32_MAX;
	}
	// Turns away objects with __index__, which the call below would accept; int subclasses, bool
	// included, pass.
	if(!PyLong_Check(object)) {
		PyErr_SetString(PyExc_TypeError, "an integer is required");
		return UINT32_MAX;
	}
	int overflow = 0;
	long long value = PyLong_AsLongLongAndOverflow(object, &overflow);
	// On overflow the value is -1 whatever the sign, so the flag decides: 2^70 gives overflow 1
	// and must not count as negative, while -2^70 gives -1.
	if(overflow < 0 || (overflow == 0 && value < 0)) {
		PyErr_SetString(PyExc_OverflowError, "can't convert negative value to unsigned int");
		return UINT32_MAX;
	}
	if(overflow > 0 || value > UINT32_MAX) {
		PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C unsigned long");
		return UINT32_MAX;
	}
	return static_cast<uint32_t>(value);
}

} // namespace Kalvoren
