/*
 * Presents a query's pipeline counters to Python as a record with named fields and a text form.
 * One macro list of counter names produces both the field table and the printed lines, so a
 * counter added there appears in both, in the same order.
 */
#include "graphics/QueryStatistics.h"

#include <Kalvoren/String.h>

namespace Kalvoren {

namespace {

#define KALVOREN_STATISTICS_FIELDS(FIELD) \
	FIELD(num_vertices) FIELD(num_primitives) FIELD(vertex_invocations) FIELD(control_invocations) FIELD(evaluate_invocations) \
	FIELD(geometry_invocations) FIELD(geometry_primitives) FIELD(fragment_invocations) FIELD(compute_invocations) \
	FIELD(clipping_invocations) FIELD(clipping_primitives)

#define KALVOREN_STATISTICS_FIELD(NAME) KALVOREN_RECORD_FIELD(Query::Statistics, NAME),
const RecordField QueryStatistics_fields[] = {KALVOREN_STATISTICS_FIELDS(KALVOREN_STATISTICS_FIELD)};
#undef KALVOREN_STATISTICS_FIELD

// One "name: value" line per counter, the last without its line feed.
PyObject *QueryStatistics_str(PyObject *self) {
	const Query::Statistics &statistics = pyQueryStatistics_get(self);
	String text;
// The name is stringized and joined to the format, giving "num_vertices: %llu"; the cast makes the
// variadic argument match %llu.
#define KALVOREN_STATISTICS_LINE(NAME) text.append(String::format(#NAME ": %llu\n", static_cast<unsigned long long>(statistics.NAME)));
	KALVOREN_STATISTICS_FIELDS(KALVOREN_STATISTICS_LINE)
#undef KALVOREN_STATISTICS_LINE
	return PyUnicode_FromStringAndSize(text.get(), text.size() - 1);
}

#undef KALVOREN_STATISTICS_FIELDS

} // namespace

} // namespace Kalvoren

KALVOREN_RECORD_DEFINE(QueryStatistics, {.fields = QueryStatistics_fields, .str = QueryStatistics_str})
