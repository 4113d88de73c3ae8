/*
 * Reports the machine's processors, memory, uptime and system names. The constructor reads
 * /proc/cpuinfo once into one Processor per package, and the getters for names, cores, threads and
 * frequency answer from that list. Utilisation instead reads /proc/stat at each call and compares
 * it with the ticks the call before left in the Processor, so it is the one figure that changes
 * shared state and takes the mutex. Memory, uptime and names are asked of the system each time,
 * and an empty handle gives 0 or an empty string.
 */
#include <Kalvoren/Info.h>
#include <Kalvoren/Journal.h>

#include "source/SmallFile.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <vector>

namespace Kalvoren {

namespace {

struct Processor {
	std::string name;
	std::string vendor;
	std::vector<uint32_t> threads; // the logical processors ("processor" numbers) of the package
	std::set<std::string> cores;
	// What "cpu cores" said, for systems whose blocks carry no "core id" to count.
	uint32_t reported_cores = 0;
	uint64_t frequency = 0;
	// the busy and total ticks when utilisation was last asked
	uint64_t busy = 0;
	uint64_t total = 0;
};

// A file of the system (/proc, /sys), whole; empty when it cannot be read.
std::string systemFile(const char *path) {
	std::string text;
	if(!readSmallFile(path, size_t(1) << 26, text)) text.clear();
	return text;
}

// Spaces and tabs alone give an empty text, which is how readProcessors knows the blank line that
// ends a block.
std::string trim(const std::string &text) {
	size_t begin = text.find_first_not_of(" \t");
	if(begin == std::string::npos) return std::string();
	size_t end = text.find_last_not_of(" \t\r\n");
	return text.substr(begin, end - begin + 1);
}

// A file that is missing or does not start with a number gives 0, which readProcessors takes as
// unknown.
uint64_t readNumber(const std::string &path) {
	std::istringstream file(systemFile(path.c_str()));
	uint64_t value = 0;
	file >> value;
	return file ? value : 0;
}

// The processors of /proc/cpuinfo grouped by package, in the order of their package ids.
std::vector<Processor> readProcessors() {
	std::istringstream file(systemFile("/proc/cpuinfo"));
	std::map<uint32_t, Processor> packages;
	std::map<std::string, std::string> fields;
	// Files the fields of one block under its package. A block without "processor" describes no
	// thread and is dropped, which also makes repeated blank lines harmless.
	auto flush = [&] {
		if(fields.count("processor") == 0) {
			fields.clear();
			return;
		}
		uint32_t thread = static_cast<uint32_t>(std::strtoul(fields["processor"].c_str(), nullptr, 10));
		// Without a "physical id" line the lookup gives an empty text, which strtoul turns into 0,
		// so such threads all share package 0.
		uint32_t package = static_cast<uint32_t>(std::strtoul(fields["physical id"].c_str(), nullptr, 10));
		Processor &p = packages[package];
		// The first thread of a package names it; the later ones add only their number, core and
		// frequency.
		if(p.threads.empty()) {
			p.name = fields.count("model name") ? fields["model name"] : fields["Processor"];
			p.vendor = fields.count("vendor_id") ? fields["vendor_id"] : fields["CPU implementer"];
			p.reported_cores = static_cast<uint32_t>(std::strtoul(fields["cpu cores"].c_str(), nullptr, 10));
		}
		p.threads.push_back(thread);
		// Threads of one core repeat its id and the set keeps it once: eight threads on four cores
		// leave four entries.
		if(fields.count("core id")) p.cores.insert(fields["core id"]);
		// the highest frequency a thread may run at, else the highest one seen running
		uint64_t hz = readNumber("/sys/devices/system/cpu/cpu" + std::to_string(thread) + "/cpufreq/cpuinfo_max_freq") * 1000;
		// Both sources end up in Hz: cpuinfo_max_freq is in kHz, so 3600000 becomes 3600000000,
		// and "2400.5" MHz becomes 2400500000.
		if(hz == 0 && fields.count("cpu MHz")) hz = static_cast<uint64_t>(std::llround(std::strtod(fields["cpu MHz"].c_str(), nullptr) * 1e6));
		if(hz > p.frequency) p.frequency = hz;
		fields.clear();
	};
	std::string line;
	while(std::getline(file, line)) {
		size_t colon = line.find(':');
		if(trim(line).empty()) flush();
		else if(colon != std::string::npos) fields[trim(line.substr(0, colon))] = trim(line.substr(colon + 1));
	}
	// The last block may end with the file instead of a blank line; if it was already filed,
	// fields is empty and this does nothing.
	flush();
	std::vector<Processor> ret;
	// The index that callers use is the place in this list, not the package id: packages 0 and 2
	// get the indices 0 and 1.
	for(auto &entry : packages) ret.push_back(std::move(entry.second));
	return ret;
}

// Busy and total ticks of the logical processors, from /proc/stat.
void readTicks(const std::vector<uint32_t> &threads, uint64_t &busy, uint64_t &total) {
	std::istringstream file(systemFile("/proc/stat"));
	std::set<uint32_t> wanted(threads.begin(), threads.end());
	busy = total = 0;
	std::string line;
	while(std::getline(file, line)) {
		// Only lines such as "cpu0" pass; the "cpu" line that sums all processors has a space in
		// fourth place and would count every tick twice.
		if(line.compare(0, 3, "cpu") != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9') continue;
		std::istringstream words(line.substr(3));
		uint32_t thread = 0;
		words >> thread;
		if(wanted.count(thread) == 0) continue;
		// user nice system idle iowait irq softirq steal (guest time is already in user)
		uint64_t value = 0;
		for(int column = 0; column < 8 && (words >> value); column++) {
			total += value;
			// Columns 3 and 4 are idle and iowait: "cpu0 10 0 5 80 5 0 0 0" adds 100 to total and
			// 15 to busy.
			if(column != 3 && column != 4) busy += value;
		}
	}
}

// The list is filled once by the constructor of Info; after that only the busy and total ticks in
// it change, under the mutex.
struct InfoObject : SharedObject {
	std::vector<Processor> processors;
	std::mutex mutex;

	const Processor *processor(uint32_t index) const { return index < processors.size() ? &processors[index] : nullptr; }

	// The copy gets a mutex of its own but keeps the tick counts, so its next utilisation starts
	// from the original's last reading.
	SharedObject *clone() const override {
		InfoObject *ret = new InfoObject();
		ret->processors = processors;
		return ret;
	}
};

utsname names() {
	utsname ret = {};
	uname(&ret);
	return ret;
}

} // namespace

// The handle owns the object before the reading starts, so when memory runs out in readProcessors
// the object stays valid with no processors. If the object itself cannot be made, the handle stays
// empty.
Info::Info() : HandleBase(nullptr) {
	try {
		InfoObject *object = new InfoObject();
		reset(object);
		object->processors = readProcessors();
	} catch(const std::bad_alloc &) {
	}
}

Info Info::clonePtr() const {
	InfoObject *object = get<InfoObject>();
	try {
		return Info(object != nullptr ? object->clone() : nullptr);
	} catch(const std::bad_alloc &) {
		return Info(nullptr);
	}
}

size_t Info::getSystemMemory() const {
	struct sysinfo info = {};
	if(!isValidPtr() || sysinfo(&info) != 0) return 0;
	// totalram counts in units of mem_unit bytes, so the product is the size in bytes.
	return static_cast<size_t>(info.totalram) * info.mem_unit;
}

// In microseconds, time spent suspended included: 5 s and 250000000 ns give 5250000.
uint64_t Info::getSystemUptime() const {
	timespec ts = {};
	if(!isValidPtr() || clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return 0;
	return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

String Info::getSystemName() const { return isValidPtr() ? String(names().sysname) : String(); }
String Info::getSystemVersion() const { return isValidPtr() ? String(names().version) : String(); }
String Info::getKernelVersion() const { return isValidPtr() ? String(names().release) : String(); }

uint32_t Info::getCPUCount() const {
	InfoObject *object = get<InfoObject>();
	return object != nullptr ? static_cast<uint32_t>(object->processors.size()) : 0;
}

String Info::getCPUName(uint32_t index) const {
	InfoObject *object = get<InfoObject>();
	const Processor *p = object != nullptr ? object->processor(index) : nullptr;
	return p != nullptr ? String(p->name.c_str()) : String();
}

String Info::getCPUVendor(uint32_t index) const {
	InfoObject *object = get<InfoObject>();
	const Processor *p = object != nullptr ? object->processor(index) : nullptr;
	return p != nullptr ? String(p->vendor.c_str()) : String();
}

// Counts the distinct core ids if there are any, else takes the reported number, and as a last
// resort one core for each thread.
uint32_t Info::getCPUCores(uint32_t index) const {
	InfoObject *object = get<InfoObject>();
	const Processor *p = object != nullptr ? object->processor(index) : nullptr;
	if(p == nullptr) return 0;
	if(!p->cores.empty()) return static_cast<uint32_t>(p->cores.size());
	return p->reported_cores != 0 ? p->reported_cores : static_cast<uint32_t>(p->threads.size());
}

uint32_t Info::getCPUThreads(uint32_t index) const {
	InfoObject *object = get<InfoObject>();
	const Processor *p = object != nullptr ? object->processor(index) : nullptr;
	return p != nullptr ? static_cast<uint32_t>(p->threads.size()) : 0;
}

uint64_t Info::getCPUFrequency(uint32_t index) const {
	InfoObject *object = get<InfoObject>();
	const Processor *p = object != nullptr ? object->processor(index) : nullptr;
	return p != nullptr ? p->frequency : 0;
}

// The busy share, in percent, of the ticks since the previous call for this processor. The stored
// ticks begin at 0, so the first call gives the average since boot.
uint32_t Info::getCPUUtilization(uint32_t index) const {
	InfoObject *object = get<InfoObject>();
	if(object == nullptr || index >= object->processors.size()) return 0;
	Processor &p = object->processors[index];
	uint64_t busy = 0, total = 0;
	// read without the mutex: a failed read logs, and the log's callback runs without the engine's locks
	try {
		readTicks(p.threads, busy, total);
	} catch(const std::bad_alloc &) {
		return 0;
	}
	std::lock_guard<std::mutex> guard(object->mutex);
	// Two calls may take the mutex in the other order than they read the ticks, so a count can be
	// lower than the stored one; the difference is then 0 instead of wrapping round.
	uint64_t busy_delta = busy >= p.busy ? busy - p.busy : 0;
	uint64_t total_delta = total >= p.total ? total - p.total : 0;
	p.busy = busy;
	p.total = total;
	// No tick has passed since the last call, so there is no share to give and nothing to divide
	// by.
	if(total_delta == 0) return 0;
	// Half the divisor is added to round to the nearest: 2 busy ticks of 3 give (200 + 1) / 3 =
	// 67.
	uint64_t percent = (busy_delta * 100 + total_delta / 2) / total_delta;
	return static_cast<uint32_t>(percent > 100 ? 100 : percent);
}

// Sensor figures and graphics adapters: nothing on this system reports them.
#define KALVOREN_INFO_NONE(TYPE, NAME, RESULT) \
	TYPE Info::NAME(uint32_t index) const { \
		Journal::record("Info::" #NAME "(%u)", index); \
		return RESULT; \
	}
// Each of these notes its call in the journal and gives the same result for any index, even on an
// empty handle.
KALVOREN_INFO_NONE(uint32_t, getCPUTemperature, 0)
KALVOREN_INFO_NONE(uint32_t, getCPUFanSpeed, 0)
KALVOREN_INFO_NONE(uint32_t, getCPUPower, 0)
KALVOREN_INFO_NONE(String, getGPUName, String())
KALVOREN_INFO_NONE(String, getGPUVendor, String())
KALVOREN_INFO_NONE(String, getGPUSerial, String())
KALVOREN_INFO_NONE(String, getGPUDevice, String())
KALVOREN_INFO_NONE(String, getGPUVersion, String())
KALVOREN_INFO_NONE(size_t, getGPUMemory, 0)
KALVOREN_INFO_NONE(uint32_t, getGPUScreens, 0)
KALVOREN_INFO_NONE(uint64_t, getGPUFrequency, 0)
KALVOREN_INFO_NONE(uint32_t, getGPUTemperature, 0)
KALVOREN_INFO_NONE(uint32_t, getGPUUtilization, 0)
KALVOREN_INFO_NONE(uint32_t, getGPUFanSpeed, 0)
KALVOREN_INFO_NONE(uint32_t, getGPUPower, 0)
KALVOREN_INFO_NONE(bool, isGPUThrottling, false)
#undef KALVOREN_INFO_NONE

uint32_t Info::getGPUCount() const { return 0; }

} // namespace Kalvoren
