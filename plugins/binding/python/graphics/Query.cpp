#include "graphics/Query.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Query>;

constexpr auto typeOf = [](Query &query) { return query.getType(); };
constexpr auto typeSizeOf = [](Query &query) { return query.getTypeSize(); };
// the status a script may pass is taken and ignored: the engine gets no status pointer
constexpr auto timeOf = [](Query &query, bool wait = true, PyObject * = nullptr) { return query.getTime(wait, nullptr); };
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

constexpr MethodDef Query_methods[] = {
	Head::getPlatform<"Query::getPlatform">(),
	Head::getPlatformName<"Query::getPlatformName">(),
	Head::getIndex<"Query::getIndex">(),
	Head::clear<"Query::clear">(),
	Head::isCreated<"Query::isCreated">(),
	method<"Query::isAvailable">(overload<"(void) -> bool">([](Query &query) { return query.isAvailable(); })),
	method<"Query::isBegan">(overload<"(void) -> bool">([](Query &query) { return query.isBegan(); })),
	method<"Query::isEnded">(overload<"(void) -> bool">([](Query &query) { return query.isEnded(); })),
	method<"Query::create">(overload<"(Query.Type type) -> bool", "I">([](Query &query, Query::Type type) { return query.create(type); })),
	method<"Query::getType">(overload<"(void) -> Query.Type">(typeOf)),
	method<"Query::getTypeName">(
		overload<"(Query.Type type) -> const char*", "I">([](Query &, Query::Type type) { return Query::getTypeName(type); }),
		overload<"(void) -> const char*">([](Query &query) { return query.getTypeName(); })),
	method<"Query::getTypeSize">(overload<"(void) -> size_t">(typeSizeOf)),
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
	method<"Query::getSamples">(overload<"(bool wait, bool* status) -> uint32_t", "|iO", true, nullptr>(samplesOf)),
	method<"Query::getStatistics">(overload<"(bool wait, bool* status) -> Query::Statistics", "|iO", true, nullptr>(statisticsOf)),
};

#undef KALVOREN_QUERY_TYPE

constexpr PyGetSetDef Query_getsets[] = {
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	property<"type">(typeOf),
	property<"type_size">(typeSizeOf),
	property<"time">([](Query &query) { return timeOf(query); }),
	property<"samples">([](Query &query) { return samplesOf(query); }),
	property<"statistics">([](Query &query) { return statisticsOf(query); }),
};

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

KALVOREN_HANDLE_DEFINE(Query, {.init = Query_init, .methods = Query_methods, .getsets = Query_getsets, .constants = Query_constants})
