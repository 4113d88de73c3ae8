// The engine's CPU image as kalvoren.Image; other classes take and return its objects.
#pragma once

#include <Kalvoren/Image.h>

#include "media/ViewItem.h"
#include "runtime/HandleType.h"

#include <span>
#include <type_traits>

KALVOREN_HANDLE_DECLARE(Image)

namespace Kalvoren {

// The hand-written data methods and buffer view (media/ImageData.cpp).
PyObject *pyImage_setData(PyObject *self, PyObject *args, PyObject *kwargs);
PyObject *pyImage_getData(PyObject *self, PyObject *args, PyObject *kwargs);
inline constexpr MethodDef Image_data_methods[2] = {
	{"setData", &pyImage_setData, METH_VARARGS | METH_KEYWORDS, ""},
	{"getData", &pyImage_getData, METH_VARARGS | METH_KEYWORDS, ""},
};
extern PyBufferProcs PYImage_buffer;

// The shape of a view of pixels (an image's or a sampler's): the dimensions whose extent is above
// 1, outermost first, with their byte steps, and the bytes from the first item to past the last.
struct PixelLayout {
	int ndim = 0;
	Py_ssize_t shape[6]{};
	Py_ssize_t strides[6]{};
	Py_ssize_t len = 0;
	bool packed = true;
};
// extents and steps innermost first (components, columns, rows, ...), at most six
PixelLayout pyPixelLayout(Py_ssize_t itemsize, std::span<const Py_ssize_t> extents, std::span<const Py_ssize_t> steps);
// Fills a view of the pixels at data, items of item, whose layout and internal state live in state.
void pyPixelView(Py_buffer *view, PyObject *self, void *data, const ViewItem &item, int flags, PixelLayout &layout, void *state);

// BufferError while views or samplers hold the image's pixels: the operations that free or move
// them ask first. True when the operation may go on.
bool pyImageMayReallocate(const Image &image);

// The same as the check of a call marked withoutLock (runtime/Wrapper.h): every Image the call is
// given may have its pixels made anew.
inline constexpr auto imagesMayReallocate = [](const auto &...arguments) {
	bool may = true;
	(
		[&] {
			if constexpr(std::is_same_v<std::remove_cvref_t<decltype(arguments)>, Image>) may = may && pyImageMayReallocate(arguments);
		}(),
		...);
	return may;
};

} // namespace Kalvoren
