/*
 * Describes the four fields of an indirect tracing build to Python as a plain record, with no
 * constructor or methods of its own given here.
 */
#include "graphics/TracingBuildIndirect.h"

namespace Kalvoren {

namespace {

const RecordField TracingBuildIndirect_fields[] = {
	KALVOREN_RECORD_FIELD(Tracing::BuildIndirect, num_primitives),
	KALVOREN_RECORD_FIELD(Tracing::BuildIndirect, base_primitive),
	KALVOREN_RECORD_FIELD(Tracing::BuildIndirect, base_vertex),
	KALVOREN_RECORD_FIELD(Tracing::BuildIndirect, base_transform),
};

} // namespace

} // namespace Kalvoren

KALVOREN_RECORD_DEFINE(TracingBuildIndirect, {.fields = TracingBuildIndirect_fields})
