/*
 * Checks Info against what Linux itself reports through sysconf, uname and /proc/uptime, and pins
 * down what Info and Desktop answer when there is nothing to report. A bad index, a destroyed
 * handle or an absent display is expected to give zero, an empty string, false or String::Maxu32.
 * The results depend on the host: the tests expect that Info finds no GPU and that Desktop reaches
 * no display. Each test makes its own handles, but the Desktop test also uses the Journal shared
 * by the whole process, so it clears it before and after.
 */
#include <Kalvoren/Desktop.h>
#include <Kalvoren/Info.h>
#include <Kalvoren/Journal.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

using namespace Kalvoren;

namespace {

// Only the first number of /proc/uptime is read, the seconds since boot; the idle time after it is
// left. If the file can't be opened the result stays 0.
double procUptime() {
	std::ifstream file("/proc/uptime");
	double seconds = 0;
	file >> seconds;
	return seconds;
}

} // namespace

TEST(Info, SystemFigures) {
	Info info;
	EXPECT_EQ(info.getSystemMemory(), static_cast<size_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<size_t>(sysconf(_SC_PAGE_SIZE)));
	// Uptime moves on while the test runs, so the figure under test is held between a reading
	// taken before it and one taken after.
	double before = procUptime();
	uint64_t uptime = info.getSystemUptime();
	double after = procUptime();
	EXPECT_GE(uptime, static_cast<uint64_t>(before * 1e6));
	// /proc/uptime has only hundredths of a second, so the true uptime may lie up to 0.01 s past
	// the reading: after 100.25 the bound is about 100,260,000 microseconds.
	EXPECT_LE(uptime, static_cast<uint64_t>((after + 0.01) * 1e6));
	utsname names = {};
	ASSERT_EQ(uname(&names), 0);
	EXPECT_STREQ(info.getSystemName().get(), names.sysname);
	EXPECT_STREQ(info.getSystemVersion().get(), names.version);
	EXPECT_STREQ(info.getKernelVersion().get(), names.release);
}

TEST(Info, Processors) {
	Info info;
	ASSERT_GE(info.getCPUCount(), 1u);
	uint32_t threads = 0;
	// Threads are summed over the CPUs and must come to the number of online logical processors,
	// so an index here stands for a whole processor, not for one thread.
	for(uint32_t i = 0; i < info.getCPUCount(); i++) {
		SCOPED_TRACE(i);
		threads += info.getCPUThreads(i);
		EXPECT_GE(info.getCPUCores(i), 1u);
		EXPECT_LE(info.getCPUCores(i), info.getCPUThreads(i));
		EXPECT_STRNE(info.getCPUName(i).get(), "");
		EXPECT_LE(info.getCPUUtilization(i), 100u);
		// The second call follows at once, so the bound must also hold when hardly any time has
		// passed since the last one.
		EXPECT_LE(info.getCPUUtilization(i), 100u);
	}
	EXPECT_EQ(threads, static_cast<uint32_t>(sysconf(_SC_NPROCESSORS_ONLN)));

	// Valid indexes end at the count minus one, so the count itself is the first one out of range.
	uint32_t past = info.getCPUCount();
	EXPECT_STREQ(info.getCPUName(past).get(), "");
	EXPECT_STREQ(info.getCPUVendor(past).get(), "");
	EXPECT_EQ(info.getCPUCores(past), 0u);
	EXPECT_EQ(info.getCPUThreads(past), 0u);
	EXPECT_EQ(info.getCPUFrequency(past), 0u);
	EXPECT_EQ(info.getCPUUtilization(String::Maxu32), 0u);
}

TEST(Info, NoSensorsNoAdapters) {
	Info info;
	EXPECT_EQ(info.getGPUCount(), 0u);
	// Index 0 is past the end for GPUs, but for CPUs it is a real processor, so its zeros mean
	// that no sensor gave a reading.
	for(uint32_t index : {0u, 1u, String::Maxu32}) {
		EXPECT_EQ(info.getCPUTemperature(index), 0u);
		EXPECT_EQ(info.getCPUFanSpeed(index), 0u);
		EXPECT_EQ(info.getCPUPower(index), 0u);
		EXPECT_STREQ(info.getGPUName(index).get(), "");
		EXPECT_STREQ(info.getGPUVendor(index).get(), "");
		EXPECT_STREQ(info.getGPUSerial(index).get(), "");
		EXPECT_STREQ(info.getGPUDevice(index).get(), "");
		EXPECT_STREQ(info.getGPUVersion(index).get(), "");
		EXPECT_EQ(info.getGPUMemory(index), 0u);
		EXPECT_EQ(info.getGPUScreens(index), 0u);
		EXPECT_EQ(info.getGPUFrequency(index), 0u);
		EXPECT_EQ(info.getGPUTemperature(index), 0u);
		EXPECT_EQ(info.getGPUUtilization(index), 0u);
		EXPECT_EQ(info.getGPUFanSpeed(index), 0u);
		EXPECT_EQ(info.getGPUPower(index), 0u);
		EXPECT_FALSE(info.isGPUThrottling(index));
	}
}

TEST(Info, CloneAndEmptyHandle) {
	Info info;
	Info clone = info.clonePtr();
	EXPECT_EQ(clone.getCPUCount(), info.getCPUCount());
	// Copied into std::string so that the contents are compared and not the two pointers.
	EXPECT_EQ(std::string(clone.getCPUName(0).get()), std::string(info.getCPUName(0).get()));
	// The clone must own a separate object: it still has to answer at the end of the test, after
	// this one is gone.
	info.destroyPtr();
	EXPECT_EQ(info.getCPUCount(), 0u);
	EXPECT_EQ(info.getSystemMemory(), 0u);
	EXPECT_EQ(info.getSystemUptime(), 0u);
	EXPECT_STREQ(info.getSystemName().get(), "");
	EXPECT_STREQ(info.getCPUName(0).get(), "");
	EXPECT_FALSE(info.clonePtr().isValidPtr());
	EXPECT_GE(clone.getCPUCount(), 1u);
}

TEST(Desktop, NoDisplayGivesFailures) {
	Journal::clear();
	Journal::setEnabled(true);
	Desktop desktop;
	EXPECT_FALSE(desktop.update());
	EXPECT_EQ(desktop.getWidth(), 0u);
	EXPECT_EQ(desktop.getWidth(0), 0u);
	EXPECT_EQ(desktop.getHeight(), 0u);
	EXPECT_EQ(desktop.getHeight(1), 0u);
	EXPECT_EQ(desktop.getPositionX(), 0);
	EXPECT_EQ(desktop.getPositionX(2), 0);
	EXPECT_EQ(desktop.getPositionY(), 0);
	EXPECT_EQ(desktop.getPositionY(3), 0);
	EXPECT_EQ(desktop.getScale(), 0.0f);
	EXPECT_EQ(desktop.getNumScreens(), 0u);
	EXPECT_STREQ(desktop.getScreenName(0).get(), "");
	EXPECT_STREQ(desktop.getScreenDevice(0).get(), "");
	EXPECT_EQ(desktop.getScreenWidth(0), 0u);
	EXPECT_EQ(desktop.getScreenHeight(0), 0u);
	EXPECT_EQ(desktop.getScreenPositionX(0), 0);
	EXPECT_EQ(desktop.getScreenPositionY(0), 0);
	EXPECT_EQ(desktop.getScreenFrequency(0), 0u);
	EXPECT_EQ(desktop.getNumModes(0), 0u);
	EXPECT_EQ(desktop.getModeWidth(0, 1), 0u);
	EXPECT_EQ(desktop.getModeHeight(0, 1), 0u);
	EXPECT_EQ(desktop.getModeIndex(0, 640, 480), String::Maxu32);
	EXPECT_FALSE(desktop.setMode(0, 640, 480));
	EXPECT_FALSE(desktop.restoreMode(0));
	EXPECT_EQ(desktop.getScreenIndex(-5, 7), String::Maxu32);
	EXPECT_FALSE(desktop.setMouse(-5, 7));
	// Values other than zero show that a failed getMouse leaves its outputs alone; they also turn
	// up as its arguments in the journal.
	int32_t x = 11, y = -12;
	EXPECT_FALSE(desktop.getMouse(x, y));
	EXPECT_EQ(x, 11);
	EXPECT_EQ(y, -12);
	Journal::setEnabled(false);
	// The text holds every Desktop call above in order with its arguments, so a call added,
	// dropped or moved there needs the same change here.
	EXPECT_STREQ(kalvoren_journal_text(),
		"Desktop::update()\nDesktop::getWidth()\nDesktop::getWidth(0)\nDesktop::getHeight()\nDesktop::getHeight(1)\n"
		"Desktop::getPositionX()\nDesktop::getPositionX(2)\nDesktop::getPositionY()\nDesktop::getPositionY(3)\n"
		"Desktop::getScale()\nDesktop::getNumScreens()\nDesktop::getScreenName(0)\nDesktop::getScreenDevice(0)\n"
		"Desktop::getScreenWidth(0)\nDesktop::getScreenHeight(0)\nDesktop::getScreenPositionX(0)\n"
		"Desktop::getScreenPositionY(0)\nDesktop::getScreenFrequency(0)\nDesktop::getNumModes(0)\n"
		"Desktop::getModeWidth(0, 1)\nDesktop::getModeHeight(0, 1)\nDesktop::getModeIndex(0, 640, 480)\n"
		"Desktop::setMode(0, 640, 480)\nDesktop::restoreMode(0)\nDesktop::getScreenIndex(-5, 7)\nDesktop::setMouse(-5, 7)\n"
		"Desktop::getMouse(11, -12)\n");
	Journal::clear();
	Desktop clone = desktop.clonePtr();
	EXPECT_TRUE(clone.isValidPtr());
	EXPECT_NE(clone.getInternalPtr(), desktop.getInternalPtr());
}
