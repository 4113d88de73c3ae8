// One instance of an instance tracing as the record type kalvoren.TracingInstance.
//
// The record's tracing field points at the Tracing handle inside the Python object assigned to the
// tracing property; the record object keeps a reference to that object outside its 80 bytes, so
// the field never outlives what it points at. Bytes written through the buffer view are kept as
// they are and never followed.
#pragma once

#include <Kalvoren/Tracing.h>

#include "runtime/RecordType.h"

namespace Kalvoren {
template <> struct RecordExtra<Tracing::Instance> {
	struct Type {
		PyObject *tracing;
	};
	static void release(Type &extra) { Py_CLEAR(extra.tracing); }
};
} // namespace Kalvoren

KALVOREN_RECORD_DECLARE(TracingInstance, Tracing::Instance)
