// Image's raw data methods and its buffer view.
#include "media/Image.h"

#include "values/Image.h"

#include <Kalvoren/Format.h>

#include <cstring>
#include <new>

namespace Kalvoren {

bool pyImageMayReallocate(const Image &image) {
	uint32_t exports = image.getDataExports();
	if(exports == 0) return true;
	PyErr_Format(PyExc_BufferError, "Image: %u buffer views or samplers hold the pixels", exports);
	return false;
}

namespace {

// A Slice, Face, Layer or Mipmap selects; anything else is the first face, layer and level.
Slice sliceArgument(PyObject *object) {
	Slice slice;
	if(object == nullptr) return slice;
	if(isPYSlice(object)) slice = pySlice_get(object);
	else if(isPYFace(object)) slice = Slice(pyFace_get(object));
	else if(isPYLayer(object)) slice = Slice(pyLayer_get(object));
	else if(isPYMipmap(object)) slice = Slice(pyMipmap_get(object));
	return slice;
}

// Copies between a script's buffer and the image, after checking how much the copy touches.
template <bool ToScript> PyObject *copyData(PyObject *self, PyObject *args, PyObject *kwargs) {
	Image *image = PyType<Image>::self(self);
	if(image == nullptr) return nullptr;
	static const char *src_keywords[] = {"src", "slice", "alignment", "stride", nullptr};
	static const char *dest_keywords[] = {"dest", "slice", "alignment", "stride", nullptr};
	Py_buffer buffer{};
	PyObject *slice_object = nullptr;
	unsigned int alignment = 1, stride = 0;
	if(!PyArg_ParseTupleAndKeywords(args, kwargs, ToScript ? "w*|OII" : "y*|OII", const_cast<char **>(ToScript ? dest_keywords : src_keywords), &buffer,
		   &slice_object, &alignment, &stride)) {
		PyErr_SetString(PyExc_TypeError, "invalid arguments");
		return nullptr;
	}
	struct Release {
		Py_buffer *buffer;
		~Release() { PyBuffer_Release(buffer); }
	} release{&buffer};
	// a load or a save of another thread may work on the pixels without the interpreter lock
	if(!pyAwaitObject(*image, ToScript ? PyAccess::Read : PyAccess::Change, ToScript ? "Image::getData" : "Image::setData")) return nullptr;
	if(buffer.buf == nullptr || buffer.len == 0) Py_RETURN_NONE;
	Slice slice = sliceArgument(slice_object);
	size_t needed = image->getCopySize(slice, alignment, stride);
	if(needed == 0) {
		PyErr_Format(PyExc_ValueError, "Image::%s(): the slice, alignment %u or stride %u does not fit the image", ToScript ? "getData" : "setData",
			alignment, stride);
		return nullptr;
	}
	if(size_t(buffer.len) < needed) {
		PyErr_Format(PyExc_ValueError, "Image::%s(): the buffer holds %zd bytes, the slice needs %zu", ToScript ? "getData" : "setData", buffer.len, needed);
		return nullptr;
	}
	if constexpr(ToScript) image->getData(buffer.buf, slice, alignment, stride);
	else image->setData(buffer.buf, slice, alignment, stride);
	Py_RETURN_NONE;
}

// What a view keeps: the dimensions it hands out and a handle that counts it as an export.
struct ViewState {
	PixelLayout layout;
	Image image;
};

int getBuffer(PyObject *self, Py_buffer *view, int flags) {
	Image *image = PyType<Image>::self(self);
	// a view hands the pixels out for writing
	if(image == nullptr || !pyAwaitObject(*image, PyAccess::Change, "Image")) return -1;
	Format format = image->getFormat();
	ViewItem item = pyViewItem(format);
	if(view == nullptr || !isPixelFormat(format) || !isPlainFormat(format) || item.size == 0) {
		PyErr_SetString(PyExc_TypeError, "invalid arguments");
		return -1;
	}
	void *data = image->getData(Slice());
	if(data == nullptr) {
		PyErr_SetString(PyExc_BufferError, "Image: the image has no pixel memory");
		return -1;
	}
	// innermost first: components, width, height, depth, faces, layers, packed
	const Py_ssize_t extents[6] = {getFormatComponents(format), image->getWidth(), image->getHeight(), image->getDepth(), image->getFaces(), image->getLayers()};
	Py_ssize_t steps[6] = {item.size};
	for(int i = 1; i < 6; i++) steps[i] = steps[i - 1] * extents[i - 1];
	ViewState *state = new(std::nothrow) ViewState{pyPixelLayout(item.size, extents, steps), *image};
	if(state == nullptr) {
		PyErr_NoMemory();
		return -1;
	}
	if((flags & PyBUF_F_CONTIGUOUS) == PyBUF_F_CONTIGUOUS && (flags & PyBUF_C_CONTIGUOUS) != PyBUF_C_CONTIGUOUS && state->layout.ndim > 1) {
		delete state;
		PyErr_SetString(PyExc_BufferError, "Image: the pixels are C-contiguous");
		return -1;
	}
	// the view's handle counts the export without owning the image: the pixels outlive a
	// destroyed image until the view is released
	state->image.unacquirePtr();
	state->image.acquireData();
	pyPixelView(view, self, data, item, flags, state->layout, state);
	return 0;
}

void releaseBuffer(PyObject *, Py_buffer *view) {
	ViewState *state = static_cast<ViewState *>(view->internal);
	if(state == nullptr) return;
	state->image.releaseData();
	delete state;
	view->internal = nullptr;
}

} // namespace

PixelLayout pyPixelLayout(Py_ssize_t itemsize, std::span<const Py_ssize_t> extents, std::span<const Py_ssize_t> steps) {
	PixelLayout layout;
	Py_ssize_t shape[6], strides[6], packed = itemsize;
	layout.len = itemsize;
	for(size_t i = 0; i < extents.size(); i++) {
		if(extents[i] <= 1) continue;
		shape[layout.ndim] = extents[i];
		strides[layout.ndim] = steps[i];
		layout.packed = layout.packed && steps[i] == packed;
		packed *= extents[i];
		layout.len *= extents[i];
		layout.ndim++;
	}
	for(int i = 0; i < layout.ndim; i++) {
		layout.shape[i] = shape[layout.ndim - 1 - i];
		layout.strides[i] = strides[layout.ndim - 1 - i];
	}
	return layout;
}

void pyPixelView(Py_buffer *view, PyObject *self, void *data, const ViewItem &item, int flags, PixelLayout &layout, void *state) {
	bool shaped = (flags & PyBUF_ND) == PyBUF_ND;
	view->buf = data;
	view->obj = Py_NewRef(self);
	view->len = layout.len;
	view->readonly = 0;
	pySetViewItem(view, item, flags);
	view->ndim = shaped ? layout.ndim : 1;
	view->shape = shaped ? layout.shape : nullptr;
	view->strides = (flags & PyBUF_STRIDES) == PyBUF_STRIDES ? layout.strides : nullptr;
	view->suboffsets = nullptr;
	view->internal = state;
}

PyObject *pyImage_setData(PyObject *self, PyObject *args, PyObject *kwargs) { return copyData<false>(self, args, kwargs); }
PyObject *pyImage_getData(PyObject *self, PyObject *args, PyObject *kwargs) { return copyData<true>(self, args, kwargs); }

PyBufferProcs PYImage_buffer = {&getBuffer, &releaseBuffer};

} // namespace Kalvoren
