// A calendar date and time of day, to the second, from the year 1 to the year 9999.
//
// A Date holds wall-clock fields; `local` says how a time value relates to them: the fields are
// the local time of the value (the system's time zone, TZ included) or its UTC time. Time values
// are seconds since 1970-01-01 00:00:00 UTC. Fields: year 1 to 9999, month 1 to 12, date (the
// day of the month) 1 to 31, day (of the week) 0 (Sunday) to 6, hours 0 to 23, minutes and
// seconds 0 to 59. A setter given a value outside its field's range, or one that would move the
// date outside the years 1 to 9999, changes nothing; a date past the end of its month rolls
// over into the next (February 30 becomes March 1 or 2), and setDay moves within the week that
// starts on Sunday.
#pragma once

#include <Kalvoren/Handle.h>
#include <Kalvoren/String.h>

namespace Kalvoren {

class KALVOREN_API Date : public HandleBase {
public:
	// The current local date and time.
	Date();
	explicit Date(int64_t time, bool local = true);
	// Text as setString reads it; a text that cannot be read gives 1970-01-01 00:00:00.
	explicit Date(const char *str, const char *format = nullptr);

	// A new date with this one's fields.
	Date clonePtr() const;

	// 1970-01-01 00:00:00.
	void clear();

	// A time value outside the years 1 to 9999 changes nothing.
	void setTime(int64_t time, bool local = true);
	int64_t getTime(bool local = true) const;

	// Reads the text with a strftime-style format (strptime); the whole text must match. Without a
	// format "YYYY-MM-DD hh:mm:ss", "YYYY-MM-DDThh:mm:ss", "YYYY-MM-DD hh:mm" and "YYYY-MM-DD" are
	// accepted. False, with the date unchanged, for a text that does not match.
	bool setString(const char *str, const char *format = nullptr);
	// The text in a strftime format; "YYYY-MM-DD hh:mm:ss" without one.
	String getString(const char *format = nullptr) const;

	void setYear(uint32_t year);
	void setMonth(uint32_t month);
	void setDate(uint32_t date);
	void setDay(uint32_t day);
	void setHours(uint32_t hours);
	void setMinutes(uint32_t minutes);
	void setSeconds(uint32_t seconds);
	uint32_t getYear() const;
	uint32_t getMonth() const;
	uint32_t getDate() const;
	uint32_t getDay() const;
	uint32_t getHours() const;
	uint32_t getMinutes() const;
	uint32_t getSeconds() const;

	// The local time's offset from UTC now, in seconds east of Greenwich.
	static int32_t getTimeZone();

private:
	explicit Date(SharedObject *object) : HandleBase(object) {}
};

} // namespace Kalvoren
