/*
 * Binds the C++ SeparableFilter to Python: a script sets weights and shader sources, creates the
 * filter for a format and a size, and dispatches it from one texture to another. Two places need
 * more than plain forwarding. setWeights has to tell a list of Vector4f from a list of floats,
 * which a special argument type does by looking at the items. dispatch ends in an optional
 * Vector4f, which goes through a shared helper so that a wrong value raises an error and does not
 * select another overload.
 */
#include "compute/SeparableFilter.h"

#include "compute/Algorithm.h"
#include "graphics/Compute.h"
#include "graphics/Device.h"
#include "graphics/Texture.h"
#include "runtime/Conversions.h"
#include "values/Image.h"
#include "values/MathTypes.h"

namespace Kalvoren {

// The weights of setWeights' first form: a list or tuple whose items are all exactly Vector4f, an
// empty one included. Any other list or tuple goes on to the float form, whose conversion tells
// what is wrong with an item.
struct Vector4fWeights {
	// The pointer is stored without taking a reference, so it is good only while the arguments of
	// the call keep the list alive.
	PyObject *list;
};

// Overload matching uses check to see whether an argument fits and get to convert it. The
// specialization stands in Kalvoren itself because it must be declared in a namespace that
// encloses the primary template, which the unnamed one below does not.
template <> struct PyType<Vector4fWeights> {
	static bool check(PyObject *object) {
		if(!isPYArray(object)) return false;
		// For [Vector4f, 1.0] the item at 0 passes and the one at 1 returns false, so a single
		// wrong item turns down the whole list.
		for(uint32_t i = 0; i < pyArray_size(object); i++) {
			if(!PyType<Vector4f>::check(pyArray_get(object, i))) return false;
		}
		return true;
	}
	static Vector4fWeights get(PyObject *object) { return {object}; }
};

namespace {

using Mode = SeparableFilter::Mode;
using Flags = SeparableFilter::Flags;

// Forms a Vector4f passed as `values` takes: omitted the zero vector; given, it is exactly a
// Vector4f, or its conversion's error ends the call.
template <class Dispatch> PyObject *withValues(PyObject *values, Dispatch dispatch) {
	// An omitted argument arrives here as nullptr, the default in the dispatch formats. Since
	// `values` is taken as a raw PyObject, an object of any type fits the overload, and its type
	// is first tested here, when the form is already chosen and no other will be tried.
	const Vector4f *given = optionalValue<Vector4f>(values, Vector4f::zero);
	// Returning nullptr tells Python that an exception is set, as the failed conversion has done.
	// A dispatch that returns false is no exception and reaches the script as False.
	return given != nullptr ? pyTruth(dispatch(*given)) : nullptr;
}

constexpr initproc SeparableFilter_init = algorithmConstructor<"SeparableFilter", SeparableFilter>();

// There are no accessors, so a plain array of methods is enough. Where a method has several forms
// their order counts: setGaussianWeights tries the Vector4f sigma first, and a number, being no
// Vector4f, falls through to the float form. In create, flags is 0 when left out.
constexpr MethodDef SeparableFilter_methods[] = {
	method<"SeparableFilter::clear">(overload<"(void) -> void">([](SeparableFilter &filter) { filter.clear(); })),
	method<"SeparableFilter::isCreated">(overload<"(Format format, uint32_t size) -> bool", "II">(
		[](SeparableFilter &filter, Format format, uint32_t size) { return filter.isCreated(format, size); })),
	method<"SeparableFilter::setInputSource">(overload<"(SeparableFilter.Mode mode, const char* src) -> void", "Is">(
		[](SeparableFilter &filter, Mode mode, const char *src) { filter.setInputSource(mode, src); })),
	method<"SeparableFilter::getInputSource">(
		overload<"(SeparableFilter.Mode mode) -> String", "I">([](SeparableFilter &filter, Mode mode) { return filter.getInputSource(mode); })),
	method<"SeparableFilter::setOutputSource">(overload<"(SeparableFilter.Mode mode, const char* src) -> void", "Is">(
		[](SeparableFilter &filter, Mode mode, const char *src) { filter.setOutputSource(mode, src); })),
	method<"SeparableFilter::getOutputSource">(
		overload<"(SeparableFilter.Mode mode) -> String", "I">([](SeparableFilter &filter, Mode mode) { return filter.getOutputSource(mode); })),
	method<"SeparableFilter::create">(overload<"(const Device device, Format format, uint32_t size, SeparableFilter.Flags flags) -> bool", "OII|I", 0u>(
		[](SeparableFilter &filter, const Device &device, Format format, uint32_t size, Flags flags) { return filter.create(device, format, size, flags); })),
	method<"SeparableFilter::setWeights">(
		overload<"(SeparableFilter.Mode mode, Array<Vector4f> weights, bool normalize) -> void", "IO|i", false>(
			[](SeparableFilter &filter, Mode mode, Vector4fWeights weights, bool normalize) -> PyObject * {
				// The weights are copied from Python objects into an Array, the type the C++
				// setWeights takes. The lambda returns a PyObject pointer, not void, so that it
				// can report a failed allocation.
				Array<Vector4f> values;
				uint32_t size = pyArray_size(weights.list);
				// Space for all items is reserved before the first append. If that fails, the
				// filter has not been touched and keeps the weights it had.
				if(!values.reserve(size)) return PyErr_NoMemory();
				// check has already accepted each item of this list, so get is called without
				// another type test.
				for(uint32_t i = 0; i < size; i++) values.append(PyType<Vector4f>::get(pyArray_get(weights.list, i)));
				filter.setWeights(mode, values, normalize);
				// With an explicit PyObject return type the lambda has to hand back None itself;
				// the float form below returns void and leaves that to overload.
				Py_RETURN_NONE;
			}),
		overload<"(SeparableFilter.Mode mode, Array<float32_t> weights, bool normalize) -> void", "IO|i", false>(
			[](SeparableFilter &filter, Mode mode, const Array<float> &weights, bool normalize) { filter.setWeights(mode, weights, normalize); })),
	method<"SeparableFilter::setGaussianWeights">(
		overload<"(uint32_t size, const Vector4f sigma) -> void", "IO">(
			[](SeparableFilter &filter, uint32_t size, const Vector4f &sigma) { filter.setGaussianWeights(size, sigma); }),
		overload<"(uint32_t size, float32_t sigma) -> void", "If">([](SeparableFilter &filter, uint32_t size, float sigma) { filter.setGaussianWeights(size, sigma); })),
	method<"SeparableFilter::setSobelXWeights">(
		overload<"(uint32_t size) -> void", "I">([](SeparableFilter &filter, uint32_t size) { filter.setSobelXWeights(size); })),
	method<"SeparableFilter::setSobelYWeights">(
		overload<"(uint32_t size) -> void", "I">([](SeparableFilter &filter, uint32_t size) { filter.setSobelYWeights(size); })),
	method<"SeparableFilter::setBoxWeights">(overload<"(uint32_t size) -> void", "I">([](SeparableFilter &filter, uint32_t size) { filter.setBoxWeights(size); })),
	// a seventh argument that is no Slice fails the first form; a sixth that is no Slice is `values`
	method<"SeparableFilter::dispatch">(
		overload<"(Compute compute, SeparableFilter.Mode mode, uint32_t size, Texture dest, Texture src, const Slice dest_slice, const Slice src_slice, "
				 "const Vector4f values) -> bool",
			"OIIOOOO|O", nullptr>([](SeparableFilter &filter, Compute &compute, Mode mode, uint32_t size, Texture &dest, Texture &src, const Slice &dest_slice,
									 const Slice &src_slice, PyObject *values) {
			// Capturing by reference works because withValues runs the lambda before it returns,
			// while the arguments still exist.
			return withValues(values, [&](const Vector4f &given) { return filter.dispatch(compute, mode, size, dest, src, dest_slice, src_slice, given); });
		}),
		overload<"(Compute compute, SeparableFilter.Mode mode, uint32_t size, Texture dest, Texture src, const Slice src_slice, const Vector4f values) -> bool",
			"OIIOOO|O", nullptr>(
			[](SeparableFilter &filter, Compute &compute, Mode mode, uint32_t size, Texture &dest, Texture &src, const Slice &src_slice, PyObject *values) {
				// Seven arguments ending in a slice and a Vector4f come here: the first form would
				// read the Vector4f as its src_slice and turns it down.
				return withValues(values, [&](const Vector4f &given) { return filter.dispatch(compute, mode, size, dest, src, src_slice, given); });
			}),
		overload<"(Compute compute, SeparableFilter.Mode mode, uint32_t size, Texture dest, Texture src, const Vector4f values) -> bool", "OIIOO|O",
			nullptr>([](SeparableFilter &filter, Compute &compute, Mode mode, uint32_t size, Texture &dest, Texture &src, PyObject *values) {
			// The last form takes any object as its sixth argument, so a number there raises the
			// Vector4f conversion error.
			return withValues(values, [&](const Vector4f &given) { return filter.dispatch(compute, mode, size, dest, src, given); });
		})),
};

// The two modes are the values for the `mode` argument of the source, weight and dispatch methods;
// the flags go to create.
const Constant SeparableFilter_constants[] = {
	{"ModeHorizontal", SeparableFilter::ModeHorizontal},
	{"ModeVertical", SeparableFilter::ModeVertical},
	{"NumModes", SeparableFilter::NumModes},
	{"FlagNone", SeparableFilter::FlagNone},
	{"FlagRepeat", SeparableFilter::FlagRepeat},
	{"FlagZero", SeparableFilter::FlagZero},
	{"DefaultFlags", SeparableFilter::DefaultFlags},
};

} // namespace

} // namespace Kalvoren

// getsets is left out of the initializer, since this class offers its methods without any
// properties.
KALVOREN_HANDLE_DEFINE(SeparableFilter, {.init = SeparableFilter_init, .methods = SeparableFilter_methods, .constants = SeparableFilter_constants})
