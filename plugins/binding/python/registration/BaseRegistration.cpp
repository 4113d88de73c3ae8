// The base layer: readies the base value types, appends the module utility functions, and adds the
// types and numeric limits to the module.
#include "registration/Registration.h"

#include "graphics/Tensor.h"
#include "runtime/Constant.h"
#include "runtime/ModuleFunctions.h"
#include "values/Bound.h"
#include "values/Color.h"
#include "values/Frame.h"
#include "values/Image.h"
#include "values/Scalar.h"
#include "values/Style.h"

#include <cfloat>
#include <cstdint>

namespace Kalvoren {

namespace {

// the base value types in registration order: the order of readying and of adding to the module
const ValueTypeRecord base_types[] = {
	KALVOREN_VALUE_RECORD(Scalari),
	KALVOREN_VALUE_RECORD(Scalaru),
	KALVOREN_VALUE_RECORD(Scalarf),
	KALVOREN_VALUE_RECORD(Scalard),
	KALVOREN_VALUE_RECORD(Color),
	KALVOREN_VALUE_RECORD(ImageColor),
	KALVOREN_VALUE_RECORD(BoundRectf),
	KALVOREN_VALUE_RECORD(BoundRectd),
	KALVOREN_VALUE_RECORD(BoundCirclef),
	KALVOREN_VALUE_RECORD(BoundCircled),
	KALVOREN_VALUE_RECORD(BoundBoxf),
	KALVOREN_VALUE_RECORD(BoundBoxd),
	KALVOREN_VALUE_RECORD(BoundSpheref),
	KALVOREN_VALUE_RECORD(BoundSphered),
	KALVOREN_VALUE_RECORD(BoundFrustumf),
	KALVOREN_VALUE_RECORD(BoundFrustumd),
	KALVOREN_VALUE_RECORD(Origin),
	KALVOREN_VALUE_RECORD(Size),
	KALVOREN_VALUE_RECORD(Region),
	KALVOREN_VALUE_RECORD(Face),
	KALVOREN_VALUE_RECORD(Layer),
	KALVOREN_VALUE_RECORD(Mipmap),
	KALVOREN_VALUE_RECORD(Slice),
	KALVOREN_VALUE_RECORD(Viewport),
	KALVOREN_VALUE_RECORD(Scissor),
	KALVOREN_VALUE_RECORD(Rect),
	KALVOREN_VALUE_RECORD(FontStyle),
	KALVOREN_VALUE_RECORD(StrokeStyle),
	KALVOREN_VALUE_RECORD(GradientStyle),
	KALVOREN_VALUE_RECORD(CanvasVertex),
	KALVOREN_VALUE_RECORD(CanvasShapeVertex),
	KALVOREN_VALUE_RECORD(CanvasStripVertex),
	KALVOREN_VALUE_RECORD(Tensor),
};

// The numeric limits: the bit patterns of one and of the sign in the 16-, 21-, 24-, 32- and 64-bit
// float formats are ints; Minf16 is the smallest subnormal half (2^-24), Minf32 and Minf64 the
// smallest normal numbers.
const Constant limit_constants[] = {
	{"Mini8", INT8_MIN},
	{"Maxi8", INT8_MAX},
	{"Maxu8", UINT8_MAX},
	{"Mini16", INT16_MIN},
	{"Maxi16", INT16_MAX},
	{"Maxu16", UINT16_MAX},
	{"Mini32", INT32_MIN},
	{"Maxi32", INT32_MAX},
	{"Maxu32", static_cast<unsigned long long>(UINT32_MAX)},
	{"Mini64", static_cast<long long>(INT64_MIN)},
	{"Maxi64", static_cast<long long>(INT64_MAX)},
	{"Maxu64", static_cast<unsigned long long>(UINT64_MAX)},
	{"MaxSize", static_cast<unsigned long long>(SIZE_MAX)},
	{"Onef16", 0x3c00ull},
	{"Onef21", 0x7c000ull},
	{"Onef24", 0x3e0000ull},
	{"Onef32", 0x3f800000ull},
	{"Onef64", 0x3ff0000000000000ull},
	{"Signf16", 0x8000ull},
	{"Signf21", 0x100000ull},
	{"Signf24", 0x800000ull},
	{"Signf32", 0x80000000ull},
	{"Signf64", 0x8000000000000000ull},
	{"Minf16", 0x1p-24},
	{"Maxf16", 65504.0},
	{"Minf32", static_cast<double>(FLT_MIN)},
	{"Maxf32", static_cast<double>(FLT_MAX)},
	{"Minf64", DBL_MIN},
	{"Maxf64", DBL_MAX},
};

// Appends one entry (room for one more, then the entry); MemoryError when the table cannot grow.
template <class Entry> bool appended(Array<Entry> &table, const Entry &entry) {
	uint32_t size = table.size();
	table.append(entry);
	if(table.size() == size + 1) return true;
	PyErr_NoMemory();
	return false;
}

} // namespace

bool pyInitBase(Array<PyMethodDef> &methods) {
	if(!pyReadyValueTypes("pyInitBase", base_types)) return false;
	if(!pyColor_constants()) return false;
	for(const PyMethodDef &function : pyModuleFunctions()) {
		if(!appended(methods, function)) return false;
	}
	return true;
}

bool pyCreateBase(PyObject *module) {
	if(!pyAddValueTypes("pyCreateBase", module, base_types)) return false;
	return pyAddConstants(module, limit_constants);
}

} // namespace Kalvoren
