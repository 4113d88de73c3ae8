/*
 * Lets scripts point an ImageSampler at an Image or at raw memory, then read, write or view its
 * texels. The overload table near the end hands converted arguments to small lambdas; those for
 * create go through createOverMemory or createOverImage, which check the layout or the slice
 * before the engine is called. The parts share one count, exports in the object's extra data:
 * getBuffer raises it, releaseBuffer lowers it, and create, the clear without a color and a
 * repeated construction ask mayRetarget first and fail while it is above zero.
 */
#include "media/ImageSampler.h"

#include "media/Image.h"
#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"
#include "values/Color.h"
#include "values/Image.h"

#include <memory>
#include <new>

namespace Kalvoren {

namespace {

using SamplerType = HandleType<ImageSampler>;

// Asked before anything that gives the sampler other texels or drops them: a view's buf is the
// pointer getData() returned when the view was made, so it would go on pointing at the old memory.
// On false a BufferError is set, and the caller just returns its failure value.
bool mayRetarget(PyObject *self) {
	Py_ssize_t exports = SamplerType::extra(self).exports;
	if(exports == 0) return true;
	PyErr_Format(PyExc_BufferError, "ImageSampler: %zd buffer views hold the texels", exports);
	return false;
}

// Positions given as integers must lie inside the extent unless they repeat.
bool inside(const ImageSampler &sampler, uint32_t x, uint32_t y, uint32_t z) {
	// The coordinates are unsigned, so no lower bound is tested, and an extent of 0 refuses every
	// position. The 2D callers pass z as 0, which needs a depth of at least 1.
	if(x < sampler.getWidth() && y < sampler.getHeight() && z < sampler.getDepth()) return true;
	PyErr_Format(PyExc_IndexError, "ImageSampler: texel (%u, %u, %u) outside %ux%ux%u", x, y, z, sampler.getWidth(), sampler.getHeight(), sampler.getDepth());
	return false;
}

// Takes t signed although the engine's index is a size_t: a script's -1 is then caught by the
// first test and shows as -1 in the message, not as a huge number.
bool insideTexels(const ImageSampler &sampler, Py_ssize_t t) {
	if(t >= 0 && size_t(t) < sampler.getTexels()) return true;
	PyErr_Format(PyExc_IndexError, "ImageSampler: texel %zd outside %zu texels", t, sampler.getTexels());
	return false;
}

// The signatures listed when createOverMemory refuses its data argument itself. They repeat the
// overloads of ImageSampler::create below in the same order, so a form added or changed there has
// to be changed here too.
constexpr const char *CreateLines[] = {
	"(Image.Type type, Format format, const Size size, size_t stride, size_t layer_size, void* data) -> bool",
	"(Image.Type type, Format format, const Size size, size_t stride, size_t layer_size, const void* data) -> bool",
	"(Image.Type type, Format format, const Size size, size_t stride, void* data) -> bool",
	"(Image.Type type, Format format, const Size size, size_t stride, const void* data) -> bool",
	"(Image image, const Slice slice) -> bool",
	"(const Image image, const Slice slice) -> bool",
};

// A script's buffer that the sampler describes: released when the sampler and its copies let go.
struct HeldBuffer {
	// Zeroed so that obj is null until PyObject_GetBuffer fills it; PyBuffer_Release does nothing
	// for a null obj, which makes the destructor harmless after a failed request.
	Py_buffer view{};
	~HeldBuffer() {
		// taking the lock in a destructor while the interpreter ends could end the thread here: the
		// view is then left to the process's end
		if(!pyLockHeld() && pyInterpreterEnding()) return;
		// the last copy may go on a pool's thread
		PyCallbackScope scope;
		// Releasing drops a reference to the exporting object and may run its code, so it needs
		// the interpreter lock that the scope takes. If the scope could not be entered, the view
		// stays unreleased.
		if(scope.entered()) PyBuffer_Release(&view);
	}
};

// Why a layout is refused: Negative is a stride or layer size below zero, Rows an overflow while
// the layer size is derived from stride and height, Past an overflow in the total. Keeping the
// reason apart from the Python error lets the address forms measure without raising.
enum class LayoutFault { None, Negative, Rows, Past };

// The bytes a layout covers, unless it is negative or past the address space.
LayoutFault measureLayout(Image::Type type, Format format, const Size &size, Py_ssize_t stride, Py_ssize_t &layer_size, bool has_layer, size_t &needed) {
	// The result counts up to the end of the last row, without the padding after it. For a 2D
	// layout 4 wide and 3 high with 4-byte pixels and a stride of 20, it is 2 * 20 + 16 = 56, not
	// 60. A cube with a layer size of 60 needs 5 * 60 + 56 = 356.
	needed = 0;
	// Must come before the casts to size_t further down, which would turn a negative value into a
	// huge positive one.
	if(stride < 0 || layer_size < 0) return LayoutFault::Negative;
	// Without a given layer size the rows follow each other directly, and the product is written
	// back through the reference, so createOverMemory later passes the derived value on to the
	// engine. With a stride of 20 and a height of 3 that is 60.
	if(!has_layer && __builtin_mul_overflow(stride, Py_ssize_t(size.height), &layer_size)) return LayoutFault::Rows;
	// The layers one behind another in memory: the depth slices of a 3D image, the six faces of a
	// cube, otherwise one. A depth given with another type adds nothing to the size.
	uint32_t layers = (type == Image::Type3D ? size.depth : 1) * (type == Image::TypeCube ? 6 : 1);
	size_t row = size_t(size.width) * getFormatPixelSize(format);
	size_t layers_part = 0, rows_part = 0;
	bool overflow = false;
	// Guards the two subtractions: with a height or depth of 0 they would wrap to the largest
	// unsigned value. Such a layout needs 0 bytes and is no fault.
	if(size.height != 0 && layers != 0) {
		// The chain stops at the first overflow, so after Past needed may hold a partial or
		// wrapped sum; the callers drop it.
		overflow = __builtin_mul_overflow(size_t(layers - 1), size_t(layer_size), &layers_part) ||
			__builtin_mul_overflow(size_t(size.height - 1), size_t(stride), &rows_part) || __builtin_add_overflow(layers_part, rows_part, &needed) ||
			__builtin_add_overflow(needed, row, &needed);
	}
	return overflow ? LayoutFault::Past : LayoutFault::None;
}

// The bytes a layout covers, or ValueError when it is past the address space or negative.
bool layoutBytes(Image::Type type, Format format, const Size &size, Py_ssize_t stride, Py_ssize_t &layer_size, bool has_layer, size_t &needed) {
	// Turns a fault into its ValueError. On true, needed and layer_size are both filled in and can
	// be used.
	switch(measureLayout(type, format, size, stride, layer_size, has_layer, needed)) {
	case LayoutFault::None: return true;
	case LayoutFault::Negative:
		PyErr_Format(PyExc_ValueError, "ImageSampler::create(): negative stride %zd or layer size %zd", stride, layer_size);
		return false;
	case LayoutFault::Rows:
		PyErr_Format(PyExc_ValueError, "ImageSampler::create(): stride %zd by height %u is past the address space", stride, size.height);
		return false;
	case LayoutFault::Past: break;
	}
	PyErr_Format(PyExc_ValueError, "ImageSampler::create(): the layout is past the address space");
	return false;
}

// What a sampler over an address reads and writes there (Address extents): the bytes of its layout,
// with a layer size or with layers of all the rows; none for a layout that the call refuses.
size_t layerLayoutBytes(Image::Type type, Format format, const Size &size, size_t stride, size_t layer_size) {
	// The cast back to signed lets measureLayout see a negative layer size that arrived as a huge
	// size_t. The local copy is there because the parameter is a reference that can be written.
	Py_ssize_t layer = Py_ssize_t(layer_size);
	size_t needed = 0;
	return measureLayout(type, format, size, Py_ssize_t(stride), layer, true, needed) == LayoutFault::None ? needed : 0;
}
size_t rowLayoutBytes(Image::Type type, Format format, const Size &size, size_t stride) {
	// Only a place for measureLayout to store the derived layer size, which is not needed here.
	Py_ssize_t layer = 0;
	size_t needed = 0;
	return measureLayout(type, format, size, Py_ssize_t(stride), layer, false, needed) == LayoutFault::None ? needed : 0;
}

// Memory at an address (data null), read and written for as long as the sampler describes it, which
// the form took only where the layout's bytes are mapped readable and writable; or a writable
// bytes-like object long enough for the layout, held for as long as the sampler reads it.
PyObject *createOverMemory(PyObject *self, Image::Type type, Format format, const Size &size, Py_ssize_t stride, Py_ssize_t layer_size, bool has_layer,
	void *memory, PyObject *data) {
	// The data argument picks the source: null means memory is used, anything else is taken as a
	// buffer and memory is ignored. The layout is measured before either is touched. Success and
	// refusal by the engine come back as the ints 1 and 0; errors found here raise.
	ImageSampler *sampler = SamplerType::self(self);
	if(sampler == nullptr || !mayRetarget(self)) return nullptr;
	size_t needed = 0;
	if(!layoutBytes(type, format, size, stride, layer_size, has_layer, needed)) return nullptr;
	if(data == nullptr) {
		// An address with its top bit set reads as negative once signed and is refused.
		if(intptr_t(memory) < 0) {
			PyErr_Format(PyExc_ValueError, "ImageSampler::create(): negative address %lld", static_cast<long long>(intptr_t(memory)));
			return nullptr;
		}
		return PyLong_FromLong(sampler->create(type, format, size, size_t(stride), size_t(layer_size), memory) ? 1 : 0);
	}
	if(PyLong_Check(data) || !PyObject_CheckBuffer(data)) return pyUnknownArguments("ImageSampler::create", false, CreateLines, std::size(CreateLines));
	auto held = std::make_shared<HeldBuffer>();
	// PyBUF_WRITABLE makes a read-only object such as bytes fail with BufferError. As neither
	// shape nor strides are asked for, the exporter has to hand out one contiguous block, so
	// comparing len with needed is enough.
	if(PyObject_GetBuffer(data, &held->view, PyBUF_WRITABLE) != 0) return nullptr;
	if(size_t(held->view.len) < needed) {
		PyErr_Format(PyExc_ValueError, "ImageSampler::create(): the buffer holds %zd bytes, the layout needs %zu", held->view.len, needed);
		return nullptr;
	}
	// If the engine refuses, held is the last reference and the script's buffer is released on
	// return.
	if(!sampler->create(type, format, size, size_t(stride), size_t(layer_size), held->view.buf)) return PyLong_FromLong(0);
	// The sampler shares ownership from here on, so the buffer stays exported after this function
	// ends. A bytearray, for one, cannot be resized while it is exported.
	sampler->setOwner(held);
	return PyLong_FromLong(1);
}

// An omitted slice arrives as null and becomes the default Slice(). None is not taken as omitted:
// it is no Slice and raises the conversion error.
PyObject *createOverImage(PyObject *self, Image &image, PyObject *slice) {
	ImageSampler *sampler = SamplerType::self(self);
	if(sampler == nullptr || !mayRetarget(self)) return nullptr;
	if(slice != nullptr && !isPYSlice(slice)) return pyConversionError(slice, "Slice"), nullptr;
	return PyLong_FromLong(sampler->create(image, slice != nullptr ? pySlice_get(slice) : Slice()) ? 1 : 0);
}

// Shared by the Color and ImageColor forms of clear. It first waits for access to change the
// sampler, and unlike the clear without a color it is not stopped by exported views.
template <class Value> PyObject *fill(PyObject *self, const Value &value) {
	ImageSampler *sampler = SamplerType::self(self);
	if(sampler == nullptr || !pyAwaitObject(*sampler, PyAccess::Change, "ImageSampler::clear")) return nullptr;
	return PyLong_FromLong(sampler->clear(value) ? 1 : 0);
}

// A second construction over a sampler whose texels are viewed would leave the views behind.
int ImageSampler_construct(PyObject *self, PyObject *args, PyObject *kwargs);

constexpr initproc ImageSampler_build = constructor<"ImageSampler">(overload<"(void)">([] { return ImageSampler(); }),
	overload<"(Image image, const Slice slice)", "O|O", nullptr>([](Image &image, PyObject *slice) -> ImageSampler {
		return ImageSampler(image, slice != nullptr ? pySlice_get(slice) : Slice());
	}),
	errorLine<"(const Image image, const Slice slice)">());

// Python code can call __init__ again on a finished object, so the views are checked first; on a
// first construction there are none to protect.
int ImageSampler_construct(PyObject *self, PyObject *args, PyObject *kwargs) {
	if(SamplerType::initialized(self) && !mayRetarget(self)) return -1;
	// the slice is checked before the engine sees anything
	if(args != nullptr && PyTuple_GET_SIZE(args) >= 1) {
		// Both lookups give borrowed references, so nothing is released here. A positional slice
		// is preferred to one given by keyword.
		PyObject *slice = PyTuple_GET_SIZE(args) >= 2 ? PyTuple_GET_ITEM(args, 1) : (kwargs != nullptr ? PyDict_GetItemString(kwargs, "slice") : nullptr);
		// Calls with a first argument that is no Image, or with more than two positional
		// arguments, pass through so that ImageSampler_build reports them.
		if(isPYImage(PyTuple_GET_ITEM(args, 0)) && slice != nullptr && !isPYSlice(slice) && PyTuple_GET_SIZE(args) <= 2) {
			pyConversionError(slice, "Slice");
			return -1;
		}
	}
	return ImageSampler_build(self, args, kwargs);
}

// Gathers the methods and the attribute getters that the type definition at the end takes. An
// accessor names both, such as getWidth and width. Lambdas that can fail return PyObject *, so
// that they can give back null with the error set; the others return plain values for the wrapper
// to convert.
constexpr auto ImageSampler_members = classMembers(
	method<"ImageSampler::clear">(
		overload<"(const Color color) -> bool", "O">([](PyObject *self, const Color &color) { return fill(self, color); }),
		overload<"(const ImageColor color) -> bool", "O">([](PyObject *self, const ImageColor &color) { return fill(self, color); }),
		overload<"(void) -> void">([](PyObject *self) -> PyObject * {
			ImageSampler *sampler = SamplerType::self(self);
			if(sampler == nullptr || !mayRetarget(self)) return nullptr;
			sampler->clear();
			Py_RETURN_NONE;
		})),
	method<"ImageSampler::isCreated">(overload<"(void) -> bool">([](ImageSampler &sampler) { return sampler.isCreated(); })),
	accessor<"getType", "(void) -> uint32_t", "type">([](ImageSampler &sampler) { return uint32_t(sampler.getType()); }),
	method<"ImageSampler::is2DType">(overload<"(void) -> bool">([](ImageSampler &sampler) { return sampler.getType() == Image::Type2D; })),
	method<"ImageSampler::is3DType">(overload<"(void) -> bool">([](ImageSampler &sampler) { return sampler.getType() == Image::Type3D; })),
	method<"ImageSampler::isCubeType">(overload<"(void) -> bool">([](ImageSampler &sampler) { return sampler.getType() == Image::TypeCube; })),
	accessor<"getFormat", "(void) -> uint32_t", "format">([](ImageSampler &sampler) { return uint32_t(sampler.getFormat()); }),
	accessor<"getFormatName", "(void) -> const char*", "format_name">([](ImageSampler &sampler) { return getFormatName(sampler.getFormat()); }),
	accessor<"getWidth", "(void) -> uint32_t", "width">(memberCall<&ImageSampler::getWidth>),
	accessor<"getHeight", "(void) -> uint32_t", "height">(memberCall<&ImageSampler::getHeight>),
	accessor<"getDepth", "(void) -> uint32_t", "depth">(memberCall<&ImageSampler::getDepth>),
	accessor<"getFaces", "(void) -> uint32_t", "faces">(memberCall<&ImageSampler::getFaces>),
	accessor<"getTexels", "(void) -> size_t", "texels">(memberCall<&ImageSampler::getTexels>),
	accessor<"getSize", "(void) -> Size", "size">([](ImageSampler &sampler) { return Size(sampler.getWidth(), sampler.getHeight(), sampler.getDepth()); }),
	accessor<"getRegion", "(void) -> Region", "region">([](ImageSampler &sampler) { return Region(0, 0, 0, sampler.getWidth(), sampler.getHeight(), sampler.getDepth()); }),
	accessor<"getStride", "(void) -> size_t", "stride">(memberCall<&ImageSampler::getStride>),
	accessor<"getLayerSize", "(void) -> size_t", "layer_size">(memberCall<&ImageSampler::getLayerSize>),
	accessor<"getPixelSize", "(void) -> uint32_t", "pixel_size">(memberCall<&ImageSampler::getPixelSize>),
	accessor<"getComponents", "(void) -> uint32_t", "components">(memberCall<&ImageSampler::getComponents>),
	accessor<"getData", "(void) -> void*", "data">(memberCall<&ImageSampler::getData>),
	// An int is an address; a bytes-like object is held while the sampler reads it. An int where the
	// layout is not mapped readable and writable fails the address form, and the object form then
	// refuses it.
	method<"ImageSampler::create">(
		overload<"(Image.Type type, Format format, const Size size, size_t stride, size_t layer_size, void* data) -> bool", "IIOnnn">(
			[](PyObject *self, Image::Type type, Format format, const Size &size, size_t stride, size_t layer_size,
				Address<void *, "type format size stride layer_size", layerLayoutBytes> data) {
				// The flag true says that the script gave the layer size, so it is checked and
				// used as it is and not derived from the stride.
				return createOverMemory(self, type, format, size, Py_ssize_t(stride), Py_ssize_t(layer_size), true, data, nullptr);
			}),
		overload<"(Image.Type type, Format format, const Size size, size_t stride, size_t layer_size, const void* data) -> bool", "IIOnnO">(
			[](PyObject *self, Image::Type type, Format format, const Size &size, size_t stride, size_t layer_size, PyObject *data) {
				return createOverMemory(self, type, format, size, Py_ssize_t(stride), Py_ssize_t(layer_size), true, nullptr, data);
			}),
		overload<"(Image.Type type, Format format, const Size size, size_t stride, void* data) -> bool", "IIOnn">(
			[](PyObject *self, Image::Type type, Format format, const Size &size, size_t stride,
				Address<void *, "type format size stride", rowLayoutBytes> data) {
				// The 0 is a placeholder: with the flag false, measureLayout replaces it by stride
				// times height.
				return createOverMemory(self, type, format, size, Py_ssize_t(stride), 0, false, data, nullptr);
			}),
		overload<"(Image.Type type, Format format, const Size size, size_t stride, const void* data) -> bool", "IIOnO">(
			[](PyObject *self, Image::Type type, Format format, const Size &size, size_t stride, PyObject *data) {
				return createOverMemory(self, type, format, size, Py_ssize_t(stride), 0, false, nullptr, data);
			}),
		overload<"(Image image, const Slice slice) -> bool", "O|O", nullptr>(
			[](PyObject *self, Image &image, PyObject *slice) { return createOverImage(self, image, slice); }),
		errorLine<"(const Image image, const Slice slice) -> bool">()),
	method<"ImageSampler::mad">(
		overload<"(const Color m, const Color a) -> bool", "OO">([](ImageSampler &sampler, const Color &m, const Color &a) { return sampler.mad(m, a); })),
	method<"ImageSampler::set2D">(overload<"(uint32_t x, uint32_t y, const ImageColor color) -> void", "IIO">(
		[](ImageSampler &sampler, uint32_t x, uint32_t y, const ImageColor &color) -> PyObject * {
			if(!inside(sampler, x, y, 0)) return nullptr;
			sampler.set2D(x, y, color);
			Py_RETURN_NONE;
		})),
	method<"ImageSampler::get2D">(overload<"(float64_t x, float64_t y, bool repeat, Image.Filter filter) -> ImageColor", "dd|iI", false, Image::FilterLinear>(
									  [](ImageSampler &sampler, double x, double y, bool repeat, Image::Filter filter) { return sampler.get2D(x, y, repeat, filter); }),
		overload<"(uint32_t x, uint32_t y, bool repeat) -> ImageColor", "II|i", false>([](ImageSampler &sampler, uint32_t x, uint32_t y, bool repeat) -> PyObject * {
			// With repeat the position may lie outside the extent, so the check is skipped and the
			// engine gets the values unchanged.
			if(!repeat && !inside(sampler, x, y, 0)) return nullptr;
			return pyImageColor_new(sampler.get2D(x, y, repeat));
		})),
	method<"ImageSampler::set3D">(overload<"(uint32_t x, uint32_t y, uint32_t z, const ImageColor color) -> void", "IIIO">(
		[](ImageSampler &sampler, uint32_t x, uint32_t y, uint32_t z, const ImageColor &color) -> PyObject * {
			if(!inside(sampler, x, y, z)) return nullptr;
			sampler.set3D(x, y, z, color);
			Py_RETURN_NONE;
		})),
	method<"ImageSampler::get3D">(overload<"(float32_t x, float32_t y, float32_t z, bool repeat, Image.Filter filter) -> ImageColor", "fff|iI", false, Image::FilterLinear>(
									  [](ImageSampler &sampler, float x, float y, float z, bool repeat, Image::Filter filter) { return sampler.get3D(x, y, z, repeat, filter); }),
		overload<"(uint32_t x, uint32_t y, uint32_t z, bool repeat) -> ImageColor", "III|i", false>(
			[](ImageSampler &sampler, uint32_t x, uint32_t y, uint32_t z, bool repeat) -> PyObject * {
				if(!repeat && !inside(sampler, x, y, z)) return nullptr;
				return pyImageColor_new(sampler.get3D(x, y, z, repeat));
			})),
	method<"ImageSampler::setCube">(overload<"(float32_t x, float32_t y, float32_t z, const ImageColor color) -> void", "fffO">(
		[](ImageSampler &sampler, float x, float y, float z, const ImageColor &color) { sampler.setCube(x, y, z, color); })),
	method<"ImageSampler::getCube">(overload<"(float32_t x, float32_t y, float32_t z, Image.Filter filter) -> ImageColor", "fff|I", Image::FilterLinear>(
		[](ImageSampler &sampler, float x, float y, float z, Image::Filter filter) { return sampler.getCube(x, y, z, filter); })),
	// the face with the two coordinates the engine writes, as one tuple
	method<"ImageSampler::getCubeFace">(overload<"(float32_t x, float32_t y, float32_t z, float32_t tx, float32_t ty) -> uint32_t", "fffff">(
		[](ImageSampler &sampler, float x, float y, float z, float tx, float ty) -> PyObject * {
			// tx and ty are this lambda's own copies, which the call overwrites, so the tuple is
			// the only way the results reach the script.
			uint32_t face = sampler.getCubeFace(x, y, z, tx, ty);
			return Py_BuildValue("(Idd)", face, double(tx), double(ty));
		})),
	method<"ImageSampler::setTexel">(overload<"(size_t t, const ImageColor color) -> void", "nO">(
		[](ImageSampler &sampler, size_t t, const ImageColor &color) -> PyObject * {
			if(!insideTexels(sampler, Py_ssize_t(t))) return nullptr;
			sampler.setTexel(size_t(t), color);
			Py_RETURN_NONE;
		})),
	method<"ImageSampler::getTexel">(overload<"(size_t t) -> ImageColor", "n">([](ImageSampler &sampler, size_t t) -> PyObject * {
		if(!insideTexels(sampler, Py_ssize_t(t))) return nullptr;
		return pyImageColor_new(sampler.getTexel(size_t(t)));
	})));


// Differs from the image's view in two ways: rows and layers may have padding, so a request can be
// impossible to meet, and the export is counted on the Python object. The view holds a reference
// to self, which keeps that count alive until the release.
int getBuffer(PyObject *self, Py_buffer *view, int flags) {
	ImageSampler *sampler = SamplerType::self(self);
	// a view hands the texels out for writing, as the image's own does
	if(sampler == nullptr || !pyAwaitObject(*sampler, PyAccess::Change, "ImageSampler")) return -1;
	Format format = sampler->getFormat();
	ViewItem item = pyViewItem(format);
	if(view == nullptr || !isPixelFormat(format) || !isPlainFormat(format) || item.size == 0) {
		PyErr_SetString(PyExc_TypeError, "invalid arguments");
		return -1;
	}
	// Innermost first, as pyPixelLayout expects. With 1-byte items, 4 components, 4 columns, 3
	// rows and a stride of 20, the view gets shape 3, 4, 4 with strides 20, 4, 1 and a len of 48.
	// It is not packed, because the row step of 20 differs from the 16 bytes of a row.
	const Py_ssize_t extents[5] = {getFormatComponents(format), sampler->getWidth(), sampler->getHeight(), sampler->getDepth(), sampler->getFaces()};
	// Depth slices and faces both step by the layer size; an extent of 1 is left out of the view,
	// so its step then has no effect.
	const Py_ssize_t steps[5] = {item.size, Py_ssize_t(sampler->getPixelSize()), Py_ssize_t(sampler->getStride()), Py_ssize_t(sampler->getLayerSize()),
		Py_ssize_t(sampler->getLayerSize())};
	// the view: components, columns, rows, depth slices and faces at the sampler's real strides
	auto *state = new(std::nothrow) PixelLayout(pyPixelLayout(item.size, extents, steps));
	if(state == nullptr) {
		PyErr_NoMemory();
		return -1;
	}
	// These flags are masks of several bits, and the contiguous ones include those of
	// PyBUF_STRIDES. Each is therefore compared with its whole mask; a test for nonzero would take
	// a plain strides request for a contiguous one.
	bool wants_strides = (flags & PyBUF_STRIDES) == PyBUF_STRIDES;
	bool c_contiguous = (flags & PyBUF_C_CONTIGUOUS) == PyBUF_C_CONTIGUOUS, f_contiguous = (flags & PyBUF_F_CONTIGUOUS) == PyBUF_F_CONTIGUOUS;
	bool any_contiguous = (flags & PyBUF_ANY_CONTIGUOUS) == PyBUF_ANY_CONTIGUOUS;
	// Padded texels can be described only to a caller that takes strides and asks for no
	// contiguity; a simple request would read padding as texels. Packed texels are in C order, so
	// they fail just a request for Fortran order alone, and then only above one dimension, where
	// the two orders differ.
	if((!state->packed && (!wants_strides || c_contiguous || f_contiguous || any_contiguous)) ||
		(f_contiguous && !c_contiguous && !any_contiguous && state->ndim > 1)) {
		// No release follows a failed request, so the layout has to be freed here.
		delete state;
		PyErr_SetString(PyExc_BufferError, "ImageSampler: the texels are not laid out as asked");
		return -1;
	}
	// The layout is passed twice: view->shape and view->strides can point into it, and
	// view->internal keeps it for releaseBuffer to delete. It must stay on the heap for as long as
	// the view exists.
	pyPixelView(view, self, sampler->getData(), item, flags, *state, state);
	// Counted after the last step that can fail, so each increment is matched by one
	// releaseBuffer.
	SamplerType::extra(self).exports++;
	return 0;
}

void releaseBuffer(PyObject *self, Py_buffer *view) {
	delete static_cast<PixelLayout *>(view->internal);
	view->internal = nullptr;
	// Once the count is back at 0, mayRetarget lets create, clear and a new construction through
	// again.
	SamplerType::extra(self).exports--;
}

PyBufferProcs ImageSampler_buffer = {&getBuffer, &releaseBuffer};

} // namespace
} // namespace Kalvoren

// The init slot takes ImageSampler_construct and not ImageSampler_build, which would skip the
// checks of exported views and of the slice.
KALVOREN_HANDLE_DEFINE(ImageSampler, {.init = ImageSampler_construct, .methods = ImageSampler_members.methods, .getsets = ImageSampler_members.getsets,
	.buffer = &ImageSampler_buffer})
