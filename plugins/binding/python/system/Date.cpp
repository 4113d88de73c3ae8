#include "system/Date.h"

#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

constexpr initproc Date_init = constructor<"Date">(
	overload<"(void)">([] { return Date(); }),
	overload<"(int64_t time, bool local)", "L|i", true>([](int64_t time, bool local) { return Date(time, local); }),
	overload<"(const char* str, const char* format)", "s|s", nullptr>([](const char *str, const char *format) { return Date(str, format); }));

// One setter and one getter per field.
#define KALVOREN_DATE_SETTER(Name, name) \
	method<listedHead<Date_heads, "set" #Name>>(overload<"(uint32_t " #name ") -> void", "I">([](Date &date, uint32_t value) { date.set##Name(value); }))
#define KALVOREN_DATE_GETTER(Name) method<listedHead<Date_heads, "get" #Name>>(overload<"(void) -> uint32_t">([](Date &date) { return date.get##Name(); }))

// The literal heads of the methods that the macros below the list state.
constexpr const char *Date_heads[] = {
	"Date::setYear", "Date::setMonth", "Date::setDate", "Date::setDay", "Date::setHours", "Date::setMinutes",
	"Date::setSeconds", "Date::getYear", "Date::getMonth", "Date::getDate", "Date::getDay", "Date::getHours",
	"Date::getMinutes", "Date::getSeconds",
};

constexpr MethodDef Date_methods[] = {
	method<"Date::clear">(overload<"(void) -> void">([](Date &date) { date.clear(); })),
	method<"Date::setTime">(
		overload<"(int64_t time, bool local) -> void", "L|i", true>([](Date &date, int64_t time, bool local) { date.setTime(time, local); })),
	method<"Date::getTime">(overload<"(bool local) -> int64_t", "|i", true>([](Date &date, bool local) { return date.getTime(local); })),
	method<"Date::setString">(overload<"(const char* str, const char* format) -> bool", "s|s", nullptr>(
		[](Date &date, const char *str, const char *format) { return date.setString(str, format); })),
	method<"Date::getString">(
		overload<"(const char* format) -> String", "|s", nullptr>([](Date &date, const char *format) { return date.getString(format); })),
	KALVOREN_DATE_SETTER(Year, year),
	KALVOREN_DATE_SETTER(Month, month),
	KALVOREN_DATE_SETTER(Date, date),
	KALVOREN_DATE_SETTER(Day, day),
	KALVOREN_DATE_SETTER(Hours, hours),
	KALVOREN_DATE_SETTER(Minutes, minutes),
	KALVOREN_DATE_SETTER(Seconds, seconds),
	KALVOREN_DATE_GETTER(Year),
	KALVOREN_DATE_GETTER(Month),
	KALVOREN_DATE_GETTER(Date),
	KALVOREN_DATE_GETTER(Day),
	KALVOREN_DATE_GETTER(Hours),
	KALVOREN_DATE_GETTER(Minutes),
	KALVOREN_DATE_GETTER(Seconds),
	staticMethod<"Date::getTimeZone">(overload<"(void) -> int32_t">([] { return Date::getTimeZone(); })),
};

#undef KALVOREN_DATE_SETTER
#undef KALVOREN_DATE_GETTER

constexpr PyGetSetDef Date_getsets[] = {
	property<"time">([](Date &date) { return date.getTime(true); }),
	property<"string">([](Date &date) { return date.getString(nullptr); }),
	property<"year">([](Date &date) { return date.getYear(); }),
	property<"month">([](Date &date) { return date.getMonth(); }),
	property<"date">([](Date &date) { return date.getDate(); }),
	property<"day">([](Date &date) { return date.getDay(); }),
	property<"hours">([](Date &date) { return date.getHours(); }),
	property<"minutes">([](Date &date) { return date.getMinutes(); }),
	property<"seconds">([](Date &date) { return date.getSeconds(); }),
	property<"time_zone">([](Date &) { return Date::getTimeZone(); }),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Date, {.init = Date_init, .methods = Date_methods, .getsets = Date_getsets})
