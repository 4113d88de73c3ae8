/*
 * Maps an engine format to the struct letter and byte size of one component, and writes these into
 * a Python buffer view.
 */
#include "media/ViewItem.h"

namespace Kalvoren {

ViewItem pyViewItem(Format format) {
	struct Kind {
		bool (*test)(Format);
		ViewItem item;
	};
	static const Kind kinds[] = {{isi8Format, {"b", 1}}, {isu8Format, {"B", 1}}, {isi16Format, {"h", 2}}, {isu16Format, {"H", 2}},
		{isf16Format, {"e", 2}}, {isi32Format, {"i", 4}}, {isu32Format, {"I", 4}}, {isf32Format, {"f", 4}}, {isi64Format, {"q", 8}},
		{isu64Format, {"Q", 8}}, {isf64Format, {"d", 8}}};
	for(const Kind &kind : kinds) {
		if(kind.test(format)) return kind.item;
	}
	return {};
}

void pySetViewItem(Py_buffer *view, const ViewItem &item, int flags) {
	// For an f32 item, a shaped request gets size 4 and "f", an unshaped one 1 and "B".
	bool shaped = (flags & PyBUF_ND) == PyBUF_ND;
	view->itemsize = shaped ? item.size : 1;
	view->format = (flags & PyBUF_FORMAT) == 0 ? nullptr : const_cast<char *>(shaped ? item.format : "B");
}

} // namespace Kalvoren
