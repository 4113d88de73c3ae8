/*
 * Exposes the engine's device queries to Python as one handle type. Query_members collects the
 * script-visible methods and attributes, most of them captureless lambdas that forward straight to
 * the engine object, and the define on the last line joins that list with the constructor and the
 * constants. The result getters have one lambda apiece, used by both the method and the attribute
 * of the same result, so the two cannot drift apart.
 */
#include "graphics/Query.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Query>;

// the status a script may pass is taken and ignored: the engine gets no status pointer
constexpr auto timeOf = [](Query &query, bool wait = true, PyObject * = nullptr) { return query.getTime(wait, nullptr); };
// The defaults serve the attribute form: samplesOf(query) becomes getSamples(true, nullptr), so
// reading query.samples asks the engine to wait. The unnamed last parameter only takes up the
// third value that the "|iO" format delivers.
constexpr auto samplesOf = [](Query &query, bool wait = true, PyObject * = nullptr) { return query.getSamples(wait, nullptr); };
constexpr auto statisticsOf = [](Query &query, bool wait = true, PyObject * = nullptr) { return query.getStatistics(wait, nullptr); };

// Whether the query's type is one of the given ones.
#define KALVOREN_QUERY_TYPE(NAME, ...) \
	method<listedHead<Query_heads, #NAME>>(overload<"(void) -> bool">([](Query &query) { \
		Query::Type type = query.getType(); \
		for(Query::Type wanted : {__VA_ARGS__}) { \
			if(type == wanted) return true; \
		} \
		return false; \
	}))

constexpr initproc Query_init = graphicsConstructor<Query>();

// The literal heads of the methods that the macros below the list state.
constexpr const char *Query_heads[] = {
	"Query::isTime", "Query::isClock", "Query::isSamples", "Query::isSamples1", "Query::isStatistics", "Query::isTimeType",
	"Query::isSamplesType",
};

// The type tests compare against a list: for a clock query isTimeType first misses on TypeTime,
// then returns true on TypeClock, while isTime has only TypeTime to try and returns false. In
// getTypeName the form with an argument ignores the object and names the type passed in.
constexpr auto Query_members = classMembers(
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	Head::clear<"Query::clear">(),
	Head::isCreated<"Query::isCreated">(),
	method<"Query::isAvailable">(overload<"(void) -> bool">([](Query &query) { return query.isAvailable(); })),
	method<"Query::isBegan">(overload<"(void) -> bool">([](Query &query) { return query.isBegan(); })),
	method<"Query::isEnded">(overload<"(void) -> bool">([](Query &query) { return query.isEnded(); })),
	method<"Query::create">(overload<"(Query.Type type) -> bool", "I">([](Query &query, Query::Type type) { return query.create(type); })),
	accessor<"getType", "(void) -> Query.Type", "type">(memberCall<&Query::getType>),
	method<"Query::getTypeName">(
		overload<"(Query.Type type) -> const char*", "I">([](Query &, Query::Type type) { return Query::getTypeName(type); }),
		overload<"(void) -> const char*">([](Query &query) { return query.getTypeName(); })),
	accessor<"getTypeSize", "(void) -> size_t", "type_size">(memberCall<&Query::getTypeSize>),
	KALVOREN_QUERY_TYPE(isTime, Query::TypeTime),
	KALVOREN_QUERY_TYPE(isClock, Query::TypeClock),
	KALVOREN_QUERY_TYPE(isSamples, Query::TypeSamples),
	KALVOREN_QUERY_TYPE(isSamples1, Query::TypeSamples1),
	KALVOREN_QUERY_TYPE(isStatistics, Query::TypeStatistics),
	KALVOREN_QUERY_TYPE(isTimeType, Query::TypeTime, Query::TypeClock),
	KALVOREN_QUERY_TYPE(isSamplesType, Query::TypeSamples, Query::TypeSamples1),
	method<"Query::get">(overload<"(void* dest, size_t size, bool wait) -> bool", "y*|i", true>(
		[](Query &query, WritableBytes dest, bool wait) { return query.get(dest.data, dest.size, wait); })),
	method<"Query::getTime">(overload<"(bool wait, bool* status) -> uint64_t", "|iO", true, nullptr>(timeOf)),
	property<"time">([](Query &query) { return timeOf(query); }),
	method<"Query::getSamples">(overload<"(bool wait, bool* status) -> uint32_t", "|iO", true, nullptr>(samplesOf)),
	property<"samples">([](Query &query) { return samplesOf(query); }),
	method<"Query::getStatistics">(overload<"(bool wait, bool* status) -> Query::Statistics", "|iO", true, nullptr>(statisticsOf)),
	property<"statistics">([](Query &query) { return statisticsOf(query); }));

#undef KALVOREN_QUERY_TYPE

// Scripts hand these values back through the "I" arguments of create and getTypeName.
const Constant Query_constants[] = {
	{"TypeUnknown", Query::TypeUnknown},
	{"TypeTime", Query::TypeTime},
	{"TypeClock", Query::TypeClock},
	{"TypeSamples", Query::TypeSamples},
	{"TypeSamples1", Query::TypeSamples1},
	{"TypeStatistics", Query::TypeStatistics},
	{"NumTypes", Query::NumTypes},
};

} // namespace

} // namespace Kalvoren

// Designated initializers must keep the order in which the struct declares its fields, so a
// further entry has to go in its declared place.
KALVOREN_HANDLE_DEFINE(Query, {.init = Query_init, .methods = Query_members.methods, .getsets = Query_members.getsets, .constants = Query_constants})
