// The 2D canvas as kalvoren.Canvas, and its elements: kalvoren.CanvasElement and the seven element
// kinds CanvasText ... CanvasStrip, each a kind of CanvasElement over the same engine element
// (runtime/Family.h: getCanvasElement, the conversion from any element, the family's equalPtr).
#pragma once

#include <Python.h>

#include <Kalvoren/Canvas.h>

#include "runtime/Family.h"

#include <cstdint>
#include <memory>

KALVOREN_HANDLE_DECLARE(Canvas)
KALVOREN_HANDLE_DECLARE(CanvasElement)

// A draw keeps the order it began with, whatever its callbacks change in the canvas and its
// elements: the calls of both let their callbacks change their objects.
template <> inline constexpr bool Kalvoren::pyReentrant<Kalvoren::Canvas> = true;
template <> inline constexpr bool Kalvoren::pyReentrant<Kalvoren::CanvasElement> = true;
KALVOREN_FAMILY_UPCAST(CanvasElement, getCanvasElement)
KALVOREN_FAMILY_DECLARE(CanvasText, CanvasElement)
KALVOREN_FAMILY_DECLARE(CanvasMesh, CanvasElement)
KALVOREN_FAMILY_DECLARE(CanvasRect, CanvasElement)
KALVOREN_FAMILY_DECLARE(CanvasTriangle, CanvasElement)
KALVOREN_FAMILY_DECLARE(CanvasEllipse, CanvasElement)
KALVOREN_FAMILY_DECLARE(CanvasShape, CanvasElement)
KALVOREN_FAMILY_DECLARE(CanvasStrip, CanvasElement)

namespace Kalvoren {

// The table of 256-byte rows that the loaders of fonts and images take from memory
// ("const uint8_t(*)[256] blob"): a C-contiguous bytes-like object whose length is a non-zero
// multiple of 256. Anything else passes over the form. The object's buffer is held while the
// engine reads it, which gets the rows and their count (never a table without rows).
class BlobRows {
public:
	const uint8_t (*rows() const)[256] { return view != nullptr ? static_cast<const uint8_t(*)[256]>(view->buf) : nullptr; }
	uint32_t count() const { return view != nullptr ? static_cast<uint32_t>(view->len / 256) : 0; }

private:
	friend struct PyType<BlobRows>;
	std::shared_ptr<Py_buffer> view;
};

template <> struct PyType<BlobRows> {
	static bool check(PyObject *object);
	// The buffer again, held by the rows: an exporter that refuses it now leaves its error, and the
	// engine gets no rows.
	static BlobRows get(PyObject *object);
};

} // namespace Kalvoren
