/*
 * Keeps the state of query and fence handles in the QueryObject and FenceObject behind them. A
 * query is created with a type, then begun and ended by a recorder's beginQuery and endQuery,
 * which stamp its times. Once it has ended, get, getTime, getSamples and getStatistics deliver the
 * result, all through queryResult. A handle with no object behind it reads as not created, and
 * create on it returns false. A fence gets its flags and its first signaled state together in
 * create.
 */
#include "source/graphics/Objects.h"

namespace Kalvoren {

namespace {

// Indexed by Query::Type, like the sizes below, so a new type needs an entry at the same place in
// both.
const char *const query_type_names[Query::NumTypes] = {"Unknown", "Time", "Clock", "Samples", "Samples1", "Statistics"};
// The bytes queryResult needs in dest and writes there for each type.
const size_t query_type_sizes[Query::NumTypes] = {0, sizeof(uint64_t), sizeof(uint64_t), sizeof(uint32_t), sizeof(uint32_t),
	sizeof(Query::Statistics)};
const char *const fence_flag_names[] = {"Semaphore", "Signaled", "Shared", "Extern"};

} // namespace

KALVOREN_HANDLE_DEFINE(Query, QueryObject)
KALVOREN_HANDLE_HEAD(Query, QueryObject)

void Query::clear() {
	QueryObject *object = GraphicsAccess::get<QueryObject>(*this);
	if(object == nullptr) return;
	object->type = TypeUnknown;
	object->created = object->began = object->ended = false;
}

// Each expansion is a getter that reads one flag and gives false without an object. isAvailable
// and isEnded share the ended flag, so a result is available as soon as the query has ended.
#define KALVOREN_QUERY_STATE(NAME, FIELD) \
	bool Query::NAME() const { \
		const QueryObject *object = GraphicsAccess::get<QueryObject>(*this); \
		return object != nullptr && object->FIELD; \
	}
KALVOREN_QUERY_STATE(isCreated, created)
KALVOREN_QUERY_STATE(isAvailable, ended)
KALVOREN_QUERY_STATE(isBegan, began)
KALVOREN_QUERY_STATE(isEnded, ended)
#undef KALVOREN_QUERY_STATE

bool Query::create(Type type) {
	QueryObject *object = GraphicsAccess::get<QueryObject>(*this);
	if(object == nullptr) return false;
	if(type == TypeUnknown || type >= NumTypes) {
		graphicsError("Query::create(): invalid type %u", static_cast<uint32_t>(type));
		return false;
	}
	object->type = type;
	object->created = true;
	// Creating a query again drops an earlier result, since readers need ended.
	object->began = object->ended = false;
	if(object->platform == PlatformUnknown) object->platform = StandInPlatform;
	return true;
}

Query::Type Query::getType() const {
	const QueryObject *object = GraphicsAccess::get<QueryObject>(*this);
	return object != nullptr ? object->type : TypeUnknown;
}

const char *Query::getTypeName() const { return getTypeName(getType()); }
const char *Query::getTypeName(Type type) { return type < NumTypes ? query_type_names[type] : nullptr; }
size_t Query::getTypeSize() const { return query_type_sizes[getType()]; }

namespace {

// The result of an ended query into dest; wait changes nothing, as work completes at once.
bool queryResult(const Query &query, void *dest, size_t size) {
	const QueryObject *object = GraphicsAccess::get<QueryObject>(query);
	if(object == nullptr || !object->ended || dest == nullptr) return false;
	size_t type_size = query_type_sizes[object->type];
	// A larger dest is accepted, but only the first type_size bytes are written.
	if(size < type_size) return false;
	uint64_t value = 0;
	// With a begin time of 100 and an end time of 350, a time query gives 250 and a clock query
	// gives 350.
	if(object->type == Query::TypeTime) value = object->end_time - object->begin_time;
	else if(object->type == Query::TypeClock) value = object->end_time;
	// The types without a value here, samples and statistics, read as zeros.
	std::memset(dest, 0, type_size);
	if(object->type == Query::TypeTime || object->type == Query::TypeClock) std::memcpy(dest, &value, sizeof(value));
	return true;
}

const char *statusText(const bool *status) { return status != nullptr ? "status" : "null"; }

} // namespace

bool Query::get(void *dest, size_t size, bool wait) const {
	Journal::record("Query::get(%zu, %u)", size, uint32_t(wait));
	return queryResult(*this, dest, size);
}

uint64_t Query::getTime(bool wait, bool *status) const {
	Journal::record("Query::getTime(%u, %s)", uint32_t(wait), statusText(status));
	uint64_t ret = 0;
	// The type is tested first because queryResult compares sizes alone: a four byte samples
	// result would fit into these eight bytes.
	bool done = (getType() == TypeTime || getType() == TypeClock) && queryResult(*this, &ret, sizeof(ret));
	if(status != nullptr) *status = done;
	return done ? ret : 0;
}

uint32_t Query::getSamples(bool wait, bool *status) const {
	Journal::record("Query::getSamples(%u, %s)", uint32_t(wait), statusText(status));
	uint32_t ret = 0;
	bool done = (getType() == TypeSamples || getType() == TypeSamples1) && queryResult(*this, &ret, sizeof(ret));
	if(status != nullptr) *status = done;
	return done ? ret : 0;
}

Query::Statistics Query::getStatistics(bool wait, bool *status) const {
	Journal::record("Query::getStatistics(%u, %s)", uint32_t(wait), statusText(status));
	Statistics ret = {};
	bool done = getType() == TypeStatistics && queryResult(*this, &ret, sizeof(ret));
	if(status != nullptr) *status = done;
	// Still all zeros when the read failed, as queryResult writes to it only on success.
	return ret;
}

KALVOREN_HANDLE_DEFINE(Fence, FenceObject)
KALVOREN_HANDLE_HEAD(Fence, FenceObject)

void Fence::clear() {
	FenceObject *object = GraphicsAccess::get<FenceObject>(*this);
	if(object == nullptr) return;
	object->flags = FlagNone;
	object->created = object->signaled = false;
}

bool Fence::isCreated() const {
	const FenceObject *object = GraphicsAccess::get<FenceObject>(*this);
	return object != nullptr && object->created;
}

bool Fence::create(Flags flags) {
	FenceObject *object = GraphicsAccess::get<FenceObject>(*this);
	if(object == nullptr) return false;
	// Rejects bits above the known flags: were NumFlags 4, the mask would be 0xf and 0x10 would
	// fail.
	if(flags & ~((1u << NumFlags) - 1)) {
		graphicsError("Fence::create(): invalid flags 0x%x", static_cast<uint32_t>(flags));
		return false;
	}
	object->flags = flags;
	object->created = true;
	object->signaled = (flags & FlagSignaled) != 0;
	if(object->platform == PlatformUnknown) object->platform = StandInPlatform;
	return true;
}

Fence::Flags Fence::getFlags() const {
	const FenceObject *object = GraphicsAccess::get<FenceObject>(*this);
	return object != nullptr ? object->flags : FlagNone;
}

String Fence::getFlagsName() const { return flagsName(getFlags(), fence_flag_names, NumFlags); }

String Fence::getDescription() const {
	const FenceObject *object = GraphicsAccess::get<FenceObject>(*this);
	if(object == nullptr || !object->created) return String();
	String flags = getFlagsName();
	// The brackets go with the flag names, so a fence without any reads as plain "Fence".
	return String::format("Fence%s%s%s", flags.empty() ? "" : " (", flags.get(), flags.empty() ? "" : ")");
}

bool Fence::isSignaled() const {
	const FenceObject *object = GraphicsAccess::get<FenceObject>(*this);
	return object != nullptr && object->signaled;
}

} // namespace Kalvoren
