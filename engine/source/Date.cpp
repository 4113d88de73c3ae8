#include <Kalvoren/Date.h>
#include <Kalvoren/Journal.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

namespace Kalvoren {

namespace {

constexpr int64_t Day = 86400;
// 0001-01-01 00:00:00 and 9999-12-31 23:59:59 as seconds since 1970.
constexpr int64_t FirstClock = -62135596800ll;
constexpr int64_t LastClock = 253402300799ll;

const char *const ReadFormats[] = {"%Y-%m-%d %H:%M:%S", "%Y-%m-%dT%H:%M:%S", "%Y-%m-%d %H:%M", "%Y-%m-%d"};

const char *text(const char *str) { return str != nullptr ? str : "(null)"; }

// The wall clock is kept as the seconds that the fields would be in UTC, so the calendar
// arithmetic never depends on the time zone.
struct DateObject : SharedObject {
	int64_t clock = 0;
	SharedObject *clone() const override {
		DateObject *ret = new DateObject();
		ret->clock = clock;
		return ret;
	}
};

bool inRange(int64_t clock) { return clock >= FirstClock && clock <= LastClock; }

tm fields(int64_t clock) {
	tm ret = {};
	time_t value = static_cast<time_t>(clock);
	gmtime_r(&value, &ret);
	return ret;
}

// The clock of the fields, days past the end of a month rolled over; false outside the years.
bool toClock(tm t, int64_t &clock) {
	t.tm_isdst = 0;
	int64_t value = static_cast<int64_t>(timegm(&t));
	if(!inRange(value)) return false;
	clock = value;
	return true;
}

// Reads the text with one format; the whole text, trailing blanks aside, must match.
bool parse(const char *str, const char *format, int64_t &clock) {
	tm t = {};
	t.tm_year = 70;
	t.tm_mday = 1;
	const char *end = strptime(str, format, &t);
	if(end == nullptr) return false;
	while(std::isspace(static_cast<unsigned char>(*end))) end++;
	if(*end != '\0') return false;
	if(t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour < 0 || t.tm_hour > 23 ||
		t.tm_min < 0 || t.tm_min > 59 || t.tm_sec < 0 || t.tm_sec > 60) {
		return false;
	}
	return toClock(t, clock);
}

void assign(DateObject *object, int64_t time, bool local) {
	if(object == nullptr || time < FirstClock - Day || time > LastClock + Day) return;
	time_t value = static_cast<time_t>(time);
	tm t = {};
	if(local) {
		tzset();
		if(localtime_r(&value, &t) == nullptr) return;
	} else if(gmtime_r(&value, &t) == nullptr) {
		return;
	}
	toClock(t, object->clock);
}

bool assign(DateObject *object, const char *str, const char *format) {
	if(object == nullptr || str == nullptr) return false;
	if(format != nullptr) return parse(str, format, object->clock);
	for(const char *read : ReadFormats) {
		if(parse(str, read, object->clock)) return true;
	}
	return false;
}

} // namespace

Date::Date() : HandleBase(new DateObject()) {
	Journal::record("Date::Date()");
	// the precise clock: time() reads a coarse one that may still show the previous second
	const auto now = std::chrono::system_clock::now().time_since_epoch();
	assign(get<DateObject>(), static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count()), true);
}

Date::Date(int64_t time, bool local) : HandleBase(new DateObject()) {
	Journal::record("Date::Date(%lld, %u)", static_cast<long long>(time), local ? 1u : 0u);
	assign(get<DateObject>(), time, local);
}

Date::Date(const char *str, const char *format) : HandleBase(new DateObject()) {
	Journal::record("Date::Date(%s, %s)", text(str), text(format));
	assign(get<DateObject>(), str, format);
}

Date Date::clonePtr() const {
	DateObject *object = get<DateObject>();
	return Date(object != nullptr ? object->clone() : nullptr);
}

void Date::clear() {
	if(DateObject *object = get<DateObject>()) object->clock = 0;
}

void Date::setTime(int64_t time, bool local) {
	Journal::record("Date::setTime(%lld, %u)", static_cast<long long>(time), local ? 1u : 0u);
	assign(get<DateObject>(), time, local);
}

int64_t Date::getTime(bool local) const {
	Journal::record("Date::getTime(%u)", local ? 1u : 0u);
	DateObject *object = get<DateObject>();
	if(object == nullptr) return 0;
	if(!local) return object->clock;
	tm t = fields(object->clock);
	t.tm_isdst = -1;
	tzset();
	return static_cast<int64_t>(mktime(&t));
}

bool Date::setString(const char *str, const char *format) {
	Journal::record("Date::setString(%s, %s)", text(str), text(format));
	return assign(get<DateObject>(), str, format);
}

String Date::getString(const char *format) const {
	Journal::record("Date::getString(%s)", text(format));
	DateObject *object = get<DateObject>();
	if(object == nullptr) return String();
	tm t = fields(object->clock);
	// strftime writes years below 1000 with fewer digits
	if(format == nullptr) {
		return String::format("%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
	}
	if(*format == '\0') return String();
	try {
		// strftime gives 0 both for a buffer too small and for an empty result, so the buffer
		// grows a few times and then the result is taken as empty
		std::string buffer(64 + std::strlen(format) * 4, '\0');
		for(int attempt = 0; attempt < 6; attempt++) {
			size_t size = strftime(buffer.data(), buffer.size(), format, &t);
			if(size != 0) return String(buffer.c_str(), static_cast<uint32_t>(size));
			buffer.resize(buffer.size() * 4);
		}
	} catch(const std::bad_alloc &) {
	}
	return String();
}

// One setter shape: the field is replaced when it is inside its range and the result stays
// inside the years.
#define KALVOREN_DATE_FIELD(NAME, FIELD, LOW, HIGH, OFFSET) \
	void Date::set##NAME(uint32_t value) { \
		DateObject *object = get<DateObject>(); \
		if(object == nullptr || static_cast<int64_t>(value) < (LOW) || value > (HIGH)) return; \
		tm t = fields(object->clock); \
		t.FIELD = static_cast<int>(value) - (OFFSET); \
		toClock(t, object->clock); \
	} \
	uint32_t Date::get##NAME() const { \
		DateObject *object = get<DateObject>(); \
		return object != nullptr ? static_cast<uint32_t>(fields(object->clock).FIELD + (OFFSET)) : 0; \
	}

KALVOREN_DATE_FIELD(Year, tm_year, 1, 9999, 1900)
KALVOREN_DATE_FIELD(Month, tm_mon, 1, 12, 1)
KALVOREN_DATE_FIELD(Date, tm_mday, 1, 31, 0)
KALVOREN_DATE_FIELD(Hours, tm_hour, 0, 23, 0)
KALVOREN_DATE_FIELD(Minutes, tm_min, 0, 59, 0)
KALVOREN_DATE_FIELD(Seconds, tm_sec, 0, 59, 0)

#undef KALVOREN_DATE_FIELD

void Date::setDay(uint32_t day) {
	DateObject *object = get<DateObject>();
	if(object == nullptr || day > 6) return;
	int64_t clock = object->clock + (static_cast<int64_t>(day) - fields(object->clock).tm_wday) * Day;
	if(inRange(clock)) object->clock = clock;
}

uint32_t Date::getDay() const {
	DateObject *object = get<DateObject>();
	return object != nullptr ? static_cast<uint32_t>(fields(object->clock).tm_wday) : 0;
}

int32_t Date::getTimeZone() {
	tzset();
	time_t now = std::time(nullptr);
	tm t = {};
	if(localtime_r(&now, &t) == nullptr) return 0;
	return static_cast<int32_t>(t.tm_gmtoff);
}

} // namespace Kalvoren
