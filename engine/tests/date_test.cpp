/*
 * Checks how Date converts between seconds since 1970, calendar fields and text, in UTC and in a
 * local zone, and how handles share one date. The fixture pins the process to UTC before a test
 * body and compares the engine's memory afterwards, so a date left allocated fails its test. The
 * tables pair an input with the text expected from getString(), the common yardstick for parsing,
 * setters and time changes.
 */
#include <Kalvoren/Allocator.h>
#include <Kalvoren/Date.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace Kalvoren;

namespace {

// Each test runs in a time zone it names and leaves the process's zone as it found it.
class DateTest : public testing::Test {
protected:
	// The old zone is saved before zoned() overwrites it, and the memory baseline is taken last,
	// just before the test body.
	void SetUp() override {
		const char *old = std::getenv("TZ");
		had_zone = old != nullptr;
		// Copied, because a later setenv may invalidate the pointer from getenv; had_zone keeps an
		// unset TZ apart from an empty one.
		if(had_zone) zone = old;
		zoned("UTC0");
		memory = Allocator::getMemory();
	}
	void TearDown() override {
		if(had_zone) setenv("TZ", zone.c_str(), 1);
		else unsetenv("TZ");
		tzset();
		EXPECT_EQ(Allocator::getMemory(), memory) << "engine memory leaked";
	}
	// tzset makes the C library take up the new TZ at once, so a test can change zones midway.
	static void zoned(const char *tz) {
		setenv("TZ", tz, 1);
		tzset();
	}
	static std::string text(const Date &date) { return date.getString().get(); }

	bool had_zone = false;
	std::string zone;
	size_t memory = 0;
};

} // namespace

TEST_F(DateTest, TimesAndFields) {
	struct Case {
		int64_t time;
		const char *text;
		// Days of the week count from Sunday as 0: 1 January 1970 was a Thursday, hence 4.
		uint32_t day;
	};
	const Case cases[] = {
		{0, "1970-01-01 00:00:00", 4},
		{-1, "1969-12-31 23:59:59", 3},
		{951782400, "2000-02-29 00:00:00", 2},
		{1715776244, "2024-05-15 12:30:44", 3},
		{253402300799, "9999-12-31 23:59:59", 5},
		{-62135596800, "0001-01-01 00:00:00", 1},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.text);
		Date date(c.time, false);
		EXPECT_EQ(text(date), c.text);
		EXPECT_EQ(date.getTime(false), c.time);
		EXPECT_EQ(date.getTime(true), c.time) << "the zone is UTC";
		EXPECT_EQ(date.getDay(), c.day);
		Date parsed(c.text);
		EXPECT_EQ(parsed.getTime(false), c.time);
	}
	Date date(1715776244, false);
	EXPECT_EQ(date.getYear(), 2024u);
	EXPECT_EQ(date.getMonth(), 5u);
	EXPECT_EQ(date.getDate(), 15u);
	EXPECT_EQ(date.getHours(), 12u);
	EXPECT_EQ(date.getMinutes(), 30u);
	EXPECT_EQ(date.getSeconds(), 44u);
	// One second past either end of the years 1 to 9999, then the extremes of the type. The date
	// must keep its last good value.
	const int64_t outside[] = {253402300800, -62135596801, INT64_MAX, INT64_MIN};
	for(int64_t time : outside) {
		date.setTime(time, false);
		EXPECT_EQ(text(date), "2024-05-15 12:30:44") << time;
		date.setTime(time, true);
		EXPECT_EQ(text(date), "2024-05-15 12:30:44") << time;
	}
	EXPECT_EQ(text(Date("never a date")), "1970-01-01 00:00:00");
	date.clear();
	EXPECT_EQ(date.getTime(false), 0);
}

TEST_F(DateTest, LocalTimeFollowsTheZone) {
	// POSIX zone texts count hours west of Greenwich as positive, so EST5 gives -18000 seconds and
	// JST-9 below gives +32400.
	zoned("EST5");
	EXPECT_EQ(Date::getTimeZone(), -5 * 3600);
	// The cast selects the constructor from a number; a plain 0 could also convert to a text
	// pointer.
	Date date(int64_t(0));
	EXPECT_EQ(text(date), "1969-12-31 19:00:00");
	EXPECT_EQ(date.getTime(), 0);
	EXPECT_EQ(date.getTime(false), -5 * 3600) << "the same fields read as UTC";
	date.setTime(0, false);
	EXPECT_EQ(text(date), "1970-01-01 00:00:00");
	// Midnight in a zone five hours behind UTC is 05:00 UTC, so 18000.
	EXPECT_EQ(date.getTime(true), 5 * 3600);
	zoned("JST-9");
	EXPECT_EQ(Date::getTimeZone(), 9 * 3600);
	EXPECT_EQ(text(Date(0, true)), "1970-01-01 09:00:00");

	time_t now = std::time(nullptr);
	Date current;
	EXPECT_LE(std::llabs(current.getTime() - static_cast<int64_t>(now)), 2);
}

TEST_F(DateTest, SettersRefuseOrRollOver) {
	struct Case {
		const char *start;
		void (Date::*setter)(uint32_t);
		uint32_t value;
		const char *result;
	};
	// setMonth keeps the day number and lets it run on: February 2023 has 28 days, so day 31
	// becomes 3 March, but 2 March in the leap year 2024. setDay moves within the week that starts
	// on Sunday: from Wednesday 15 May, 0 gives the 12th and 6 the 18th. 31 December 9999 is a
	// Friday, so its Saturday would fall in year 10000 and is refused.
	const Case cases[] = {
		{"2023-01-31 10:20:30", &Date::setMonth, 2, "2023-03-03 10:20:30"},
		{"2024-01-31 10:20:30", &Date::setMonth, 2, "2024-03-02 10:20:30"},
		{"2023-02-10 10:20:30", &Date::setDate, 31, "2023-03-03 10:20:30"},
		{"2023-02-10 10:20:30", &Date::setDate, 28, "2023-02-28 10:20:30"},
		{"2024-02-29 10:20:30", &Date::setYear, 2023, "2023-03-01 10:20:30"},
		{"2024-05-15 10:20:30", &Date::setDay, 0, "2024-05-12 10:20:30"},
		{"2024-05-15 10:20:30", &Date::setDay, 6, "2024-05-18 10:20:30"},
		{"2024-05-15 10:20:30", &Date::setHours, 23, "2024-05-15 23:20:30"},
		{"2024-05-15 10:20:30", &Date::setMinutes, 0, "2024-05-15 10:00:30"},
		{"2024-05-15 10:20:30", &Date::setSeconds, 59, "2024-05-15 10:20:59"},
		// out of range: nothing changes
		{"2024-05-15 10:20:30", &Date::setYear, 0, "2024-05-15 10:20:30"},
		{"2024-05-15 10:20:30", &Date::setYear, 10000, "2024-05-15 10:20:30"},
		{"2024-05-15 10:20:30", &Date::setYear, 4294967295u, "2024-05-15 10:20:30"},
		{"2024-05-15 10:20:30", &Date::setMonth, 0, "2024-05-15 10:20:30"},
		{"2024-05-15 10:20:30", &Date::setMonth, 13, "2024-05-15 10:20:30"},
		{"2024-05-15 10:20:30", &Date::setDate, 0, "2024-05-15 10:20:30"},
		{"2024-05-15 10:20:30", &Date::setDate, 32, "2024-05-15 10:20:30"},
		{"2024-05-15 10:20:30", &Date::setDay, 7, "2024-05-15 10:20:30"},
		{"2024-05-15 10:20:30", &Date::setHours, 24, "2024-05-15 10:20:30"},
		{"2024-05-15 10:20:30", &Date::setMinutes, 60, "2024-05-15 10:20:30"},
		{"2024-05-15 10:20:30", &Date::setSeconds, 60, "2024-05-15 10:20:30"},
		// a roll-over or a move that would leave the years 1 to 9999
		{"9999-12-31 10:20:30", &Date::setDay, 6, "9999-12-31 10:20:30"},
		{"0001-01-01 10:20:30", &Date::setDay, 0, "0001-01-01 10:20:30"},
		{"9999-12-01 10:20:30", &Date::setDate, 31, "9999-12-31 10:20:30"},
		{"9999-11-30 10:20:30", &Date::setMonth, 12, "9999-12-30 10:20:30"},
		{"9999-01-31 10:20:30", &Date::setMonth, 2, "9999-03-03 10:20:30"},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(std::string(c.start) + " <- " + std::to_string(c.value));
		Date date(c.start);
		ASSERT_EQ(text(date), c.start);
		(date.*c.setter)(c.value);
		EXPECT_EQ(text(date), c.result);
	}
}

TEST_F(DateTest, Texts) {
	struct Case {
		const char *str;
		const char *format;
		bool read;
		const char *result;
	};
	// A day of the month may run over, as 30 February 2024 becomes 1 March, but month 13, hour 24
	// and trailing words are refused.
	const Case cases[] = {
		{"2024-05-15", nullptr, true, "2024-05-15 00:00:00"},
		{"2024-05-15T01:02:03", nullptr, true, "2024-05-15 01:02:03"},
		{"2024-05-15 01:02", nullptr, true, "2024-05-15 01:02:00"},
		{"  2024-05-15 01:02:03  ", nullptr, true, "2024-05-15 01:02:03"},
		{"2024-02-30", nullptr, true, "2024-03-01 00:00:00"},
		{"15/05/2024 7h", "%d/%m/%Y %Hh", true, "2024-05-15 07:00:00"},
		{"1715776244", "%s", true, "2024-05-15 12:30:44"},
		{"2024-13-01", nullptr, false, nullptr},
		{"2024-05-15 24:00:00", nullptr, false, nullptr},
		{"2024-05-15 extra", nullptr, false, nullptr},
		{"10000-01-01", nullptr, false, nullptr},
		{"", nullptr, false, nullptr},
		{"2024-05-15", "%d/%m/%Y", false, nullptr},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.str);
		// Starts at 7 seconds, not 0, so that a failed read that cleared the date would show.
		Date date(7, false);
		EXPECT_EQ(date.setString(c.str, c.format), c.read);
		EXPECT_EQ(text(date), c.read ? c.result : "1970-01-01 00:00:07");
	}
	Date date("2024-05-15 12:30:44");
	EXPECT_STREQ(date.getString("%A %d %B %Y").get(), "Wednesday 15 May 2024");
	EXPECT_STREQ(date.getString("").get(), "");
	// Day of the year in a leap year: 31 + 29 + 31 + 30 + 15 = 136.
	EXPECT_STREQ(date.getString("%j").get(), "136");
	std::string wide(3000, 'x');
	EXPECT_EQ(std::string(date.getString((wide + "%Y").c_str()).get()), wide + "2024");
	EXPECT_FALSE(date.setString(nullptr));
}

TEST_F(DateTest, HandlesShareAndEmptyHandlesFail) {
	Date date("2024-05-15");
	Date shared = date;
	Date clone = date.clonePtr();
	shared.setYear(2000);
	EXPECT_EQ(date.getYear(), 2000u);
	EXPECT_EQ(clone.getYear(), 2024u);

	// Destroys the one object behind both handles, so shared is empty too: its getters give zero
	// or empty text and its setters do nothing.
	date.destroyPtr();
	EXPECT_EQ(shared.getYear(), 0u);
	shared.setYear(2001);
	EXPECT_FALSE(shared.setString("2024-05-15"));
	EXPECT_EQ(shared.getTime(), 0);
	EXPECT_STREQ(shared.getString().get(), "");
	EXPECT_FALSE(shared.clonePtr().isValidPtr());
}
