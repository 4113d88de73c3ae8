/*
 * Wraps the engine's calendar date so that scripts can read and write it as a time number, as
 * formatted text or field by field, each form acting on the same Date inside the object. The field
 * setters come from one macro that builds signature and call from the field's name and looks the
 * method name up in Date_heads, so a new setter needs an entry there too.
 */
#include "system/Date.h"

#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

// The first argument selects the form: Date(0) takes the number line with local true, and a text
// takes the last line with a null format. The default for local is the same in setTime and
// getTime; keep the three alike, or a time set and read back without the flag would be treated in
// two ways.
constexpr initproc Date_init = constructor<"Date">(
	overload<"(void)">([] { return Date(); }),
	overload<"(int64_t time, bool local)", "L|i", true>([](int64_t time, bool local) { return Date(time, local); }),
	overload<"(const char* str, const char* format)", "s|s", nullptr>([](const char *str, const char *format) { return Date(str, format); }));

// One setter and one getter per field.
#define KALVOREN_DATE_SETTER(Name, name) \
	method<listedHead<Date_heads, "set" #Name>>(overload<"(uint32_t " #name ") -> void", "I">([](Date &date, uint32_t value) { date.set##Name(value); }))

// The literal heads of the methods that the macros below the list state.
constexpr const char *Date_heads[] = {
	"Date::setYear", "Date::setMonth", "Date::setDate", "Date::setDay", "Date::setHours", "Date::setMinutes",
	"Date::setSeconds",
};

// Attributes cannot take arguments, so time fixes local to true and string fixes the format to
// null, which equals getTime() and getString() called bare. KALVOREN_DATE_SETTER(Year, year)
// becomes the method setYear, and its value goes to the engine without a range check here.
constexpr auto Date_members = classMembers(
	method<"Date::clear">(overload<"(void) -> void">([](Date &date) { date.clear(); })),
	method<"Date::setTime">(
		overload<"(int64_t time, bool local) -> void", "L|i", true>([](Date &date, int64_t time, bool local) { date.setTime(time, local); })),
	method<"Date::getTime">(overload<"(bool local) -> int64_t", "|i", true>([](Date &date, bool local) { return date.getTime(local); })),
	property<"time">([](Date &date) { return date.getTime(true); }),
	method<"Date::setString">(overload<"(const char* str, const char* format) -> bool", "s|s", nullptr>(
		[](Date &date, const char *str, const char *format) { return date.setString(str, format); })),
	method<"Date::getString">(
		overload<"(const char* format) -> String", "|s", nullptr>([](Date &date, const char *format) { return date.getString(format); })),
	property<"string">([](Date &date) { return date.getString(nullptr); }),
	KALVOREN_DATE_SETTER(Year, year),
	KALVOREN_DATE_SETTER(Month, month),
	KALVOREN_DATE_SETTER(Date, date),
	KALVOREN_DATE_SETTER(Day, day),
	KALVOREN_DATE_SETTER(Hours, hours),
	KALVOREN_DATE_SETTER(Minutes, minutes),
	KALVOREN_DATE_SETTER(Seconds, seconds),
	accessor<"getYear", "(void) -> uint32_t", "year">(memberCall<&Date::getYear>),
	accessor<"getMonth", "(void) -> uint32_t", "month">(memberCall<&Date::getMonth>),
	accessor<"getDate", "(void) -> uint32_t", "date">(memberCall<&Date::getDate>),
	accessor<"getDay", "(void) -> uint32_t", "day">(memberCall<&Date::getDay>),
	accessor<"getHours", "(void) -> uint32_t", "hours">(memberCall<&Date::getHours>),
	accessor<"getMinutes", "(void) -> uint32_t", "minutes">(memberCall<&Date::getMinutes>),
	accessor<"getSeconds", "(void) -> uint32_t", "seconds">(memberCall<&Date::getSeconds>),
	staticAccessor<Date, "getTimeZone", "(void) -> int32_t", "time_zone">([] { return Date::getTimeZone(); }));

#undef KALVOREN_DATE_SETTER

} // namespace

} // namespace Kalvoren

// Pairs with the plain declaring macro in Date.h.
KALVOREN_HANDLE_DEFINE(Date, {.init = Date_init, .methods = Date_members.methods, .getsets = Date_members.getsets})
