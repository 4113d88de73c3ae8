// What the two mesh classes with data views share: the view's shape and strides kept in the
// object, the view that pins the engine storage while it is held, and the refusal of operations
// that would move that storage meanwhile.
#pragma once

#include <Python.h>

#include <Kalvoren/Format.h>

#include "media/ViewItem.h"
#include "runtime/HandleType.h"
#include "values/Bound.h"
#include "values/Color.h"
#include "values/MathTypes.h"

#include <cstdint>

namespace Kalvoren {

struct ViewStorage {
	Py_ssize_t shape[8];
	Py_ssize_t strides[8];
};

// BufferError, as bytearray raises it, while views of the storage are held.
template <class Handle> bool pyStoragePinned(const Handle &handle) {
	if(handle.getNumViews() == 0) return false;
	PyErr_SetString(PyExc_BufferError, "Existing exports of data: object cannot be re-sized");
	return true;
}

// The layout a view exports.
struct ViewLayout {
	void *data;
	Py_ssize_t rows;
	Py_ssize_t columns;
	Py_ssize_t row_stride;
	ViewItem item;
};

// Fills a view of the layout; the view holds a handle of its own that pins the storage until
// the view is released, whatever happens to the object's handle meanwhile.
template <class Handle> int pyFillView(PyObject *object, ViewStorage &storage, const Handle &handle, const ViewLayout &layout, Py_buffer *view, int flags) {
	static char empty = 0;
	Py_ssize_t len = layout.rows * layout.columns * layout.item.size;
	bool nd = (flags & PyBUF_ND) == PyBUF_ND, strided = (flags & PyBUF_STRIDES) == PyBUF_STRIDES;
	// without strides the consumer reads the rows as packed
	if(nd && !strided && layout.rows > 1 && layout.row_stride != layout.columns * layout.item.size) {
		PyErr_SetString(PyExc_BufferError, "the storage is not contiguous");
		return -1;
	}
	storage.shape[0] = layout.rows;
	storage.shape[1] = layout.columns;
	storage.strides[0] = layout.row_stride;
	storage.strides[1] = layout.item.size;
	view->buf = layout.data != nullptr ? layout.data : &empty;
	view->obj = Py_NewRef(object);
	view->len = len;
	view->readonly = 0;
	pySetViewItem(view, layout.item, flags);
	view->ndim = nd ? 2 : 1;
	view->shape = nd ? storage.shape : nullptr;
	view->strides = strided ? storage.strides : nullptr;
	view->suboffsets = nullptr;
	Handle *pin = new Handle(handle);
	pin->addView();
	view->internal = pin;
	return 0;
}

template <class Handle> void pyReleaseView(PyObject *, Py_buffer *view) {
	Handle *pin = static_cast<Handle *>(view->internal);
	if(pin == nullptr) return;
	pin->removeView();
	delete pin;
	view->internal = nullptr;
}

// Refuses a buffer shorter than the bytes a copy touches, naming both sizes.
inline bool pyBufferHolds(const char *method, Py_ssize_t length, size_t needed) {
	if(static_cast<size_t>(length) >= needed) return true;
	PyErr_Format(PyExc_ValueError, "%s(): the buffer holds %zd bytes, %zu are needed", method, length, needed);
	return false;
}

} // namespace Kalvoren
