// The argument conversions every binding of the module shares: tests for a list or tuple and for a
// plain number, list and tuple conversions into engine arrays and caller buffers, the 32-bit integer
// conversions, the shared "invalid arguments" error and the NotImplemented result of number slots.
//
// Numbers in lists convert by the full range of their element type (int32_t the int32 range,
// uint32_t 0 to 2^32-1, uint64_t 0 to 2^64-1, float and double whatever fits a double); outside it
// the item's slot receives the conversion's error result and OverflowError stays pending. A refused
// number never stops a conversion, a refused text does: callers test PyErr_Occurred() afterwards.
#pragma once

#include <Python.h>

#include <Kalvoren/Array.h>

#include <cmath>
#include <cstdint>

namespace Kalvoren {

// exactly list or tuple (subclasses fail); false for null
bool isPYArray(PyObject *object);

// exactly float or int (bool and subclasses fail); false for null
bool isPYScalar(PyObject *object);

// the length of an exact list or tuple, modulo 2^32; 0 for anything else
uint32_t pyArray_size(PyObject *object);

// the item of an exact list or tuple (borrowed); past the end null with IndexError; anything else
// null without an error
PyObject *pyArray_get(PyObject *object, uint32_t index);

// A list or tuple (subclasses included) into an engine array resized to its length; returns the
// length. Anything else empties the array and returns 0 without an error. New slots start at zero;
// the slot of a refused item keeps its value. Texts are exact str without NUL characters, and a
// text list stops at its first refused item (the slots from there keep their values).
uint32_t pyArray_get(PyObject *object, Array<uint32_t> &array);
uint32_t pyArray_get(PyObject *object, Array<int32_t> &array);
uint32_t pyArray_get(PyObject *object, Array<uint64_t> &array);
uint32_t pyArray_get(PyObject *object, Array<float> &array);
uint32_t pyArray_get(PyObject *object, Array<double> &array);
uint32_t pyArray_get(PyObject *object, Array<PyObject *> &array);
uint32_t pyArray_get(PyObject *object, Array<const char *> &array);

// Up to count items of a list or tuple (subclasses included) into a caller's buffer; returns how
// many were read. Floats into integer buffers truncate toward zero. Anything else returns 0.
uint32_t pyArray_get(PyObject *object, int32_t *values, uint32_t count);
uint32_t pyArray_get(PyObject *object, uint32_t *values, uint32_t count);
uint32_t pyArray_get(PyObject *object, float *values, uint32_t count);
uint32_t pyArray_get(PyObject *object, double *values, uint32_t count);

// sets TypeError "invalid arguments" and returns null
PyObject *pyBadArguments();

// a new reference to NotImplemented
PyObject *pyNotImplemented();

// The C long of the engine's first platform is 32 bits wide, and scripts rely on its ranges: these
// two convert where the engine converted through that long. pyLong_AsInt32 takes ints (and objects
// with __index__) in the int32 range, else OverflowError and -1. pyLong_AsUint32 takes ints only,
// 0 to 2^32-1, else OverflowError (TypeError for a non-int) and 4294967295.
int32_t pyLong_AsInt32(PyObject *object);
uint32_t pyLong_AsUint32(PyObject *object);

// An exact float or int as an engine number: ints by the full range of the target (OverflowError
// outside it), floats truncated toward zero into integers; anything else (bool, subclasses, null)
// the bad-argument TypeError and 0. Defined for int32_t, uint32_t, float and double.
template <class Number> Number pyNumber(PyObject *object);

// Truncation toward zero of a float into the integer elements of the engine: values outside the
// int32 range and NaN give -2147483648; for uint32 the value is truncated to 64 bits and the low 32
// bits are kept, NaN and values outside the int64 range giving 0.
inline int32_t pyTruncateInt32(double value) {
	if(!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
	return static_cast<int32_t>(value);
}
inline uint32_t pyTruncateUint32(double value) {
	if(!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return 0;
	return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

} // namespace Kalvoren
