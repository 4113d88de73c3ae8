// The items of the views of engine storage (images, samplers, mesh attributes and indices): one
// table gives both the size and the format of a view's items, so that a consumer reads each item
// whole and with its sign.
#pragma once

#include <Python.h>

#include <Kalvoren/Format.h>

namespace Kalvoren {

struct ViewItem {
	const char *format = nullptr;
	Py_ssize_t size = 0;
};

// The item of one component of a plain format: its struct letter ("b", "H", "e", "q", ...) and
// size; size 0 for a format whose components are no such item, which has no view.
ViewItem pyViewItem(Format format);

// The item size and format of a view, as the consumer's flags ask: without a shape it reads the
// bytes one by one, and a format only where asked for.
void pySetViewItem(Py_buffer *view, const ViewItem &item, int flags);

} // namespace Kalvoren
