#include "runtime/AddressSpace.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Kalvoren {

namespace {

struct Region {
	uintptr_t start = 0;
	uintptr_t end = 0;
	bool read = false;
	bool write = false;
};

// Unknown: the kernel could not be asked (the caller asks another way, or refuses the address).
enum class Answer { Yes, No, Unknown };

bool allows(const Region &region, bool write) { return region.read && (region.write || !write); }

// The kernel's question about the region that covers an address (Linux 6.11 and later), laid out as
// the kernel lays it out: older system headers lack it.
struct RegionQuery {
	uint64_t size;
	uint64_t query_flags;
	uint64_t query_addr;
	uint64_t vma_start;
	uint64_t vma_end;
	uint64_t vma_flags;
	uint64_t vma_page_size;
	uint64_t vma_offset;
	uint64_t inode;
	uint32_t dev_major;
	uint32_t dev_minor;
	uint32_t vma_name_size;
	uint32_t build_id_size;
	uint64_t vma_name_addr;
	uint64_t build_id_addr;
};
static_assert(sizeof(RegionQuery) == 104, "the kernel's record");
constexpr unsigned long RegionQueryCode = _IOWR('f', 17, RegionQuery);
constexpr uint64_t RegionReadable = 0x1;
constexpr uint64_t RegionWritable = 0x2;

int openMaps() { return open("/proc/self/maps", O_RDONLY | O_CLOEXEC); }

// One question per region, on a descriptor of the maps file.
struct RegionQueries {
	int fd;
	int error = 0;
	Answer covering(uintptr_t address, Region &region) {
		RegionQuery query{};
		query.size = sizeof(query);
		query.query_addr = address;
		if(ioctl(fd, RegionQueryCode, &query) != 0) {
			error = errno;
			return error == ENOENT ? Answer::No : Answer::Unknown;
		}
		region = {uintptr_t(query.vma_start), uintptr_t(query.vma_end), (query.vma_flags & RegionReadable) != 0, (query.vma_flags & RegionWritable) != 0};
		return Answer::Yes;
	}
};

// The maps file's lines, read in address order as far as the questions go: each question's address
// is at or past the one before.
class MapsText {
public:
	MapsText() : fd(openMaps()) {}
	~MapsText() {
		if(fd >= 0) close(fd);
	}
	MapsText(const MapsText &) = delete;
	MapsText &operator=(const MapsText &) = delete;

	Answer covering(uintptr_t address, Region &region) {
		while(true) {
			if(!held && !next()) return failed ? Answer::Unknown : Answer::No;
			held = true;
			if(line.end <= address) {
				held = false;
				continue;
			}
			if(line.start > address) return Answer::No;
			region = line;
			return Answer::Yes;
		}
	}

private:
	int get() {
		if(position == length) {
			if(fd < 0) return fail();
			ssize_t count;
			do {
				count = read(fd, buffer, sizeof(buffer));
			} while(count < 0 && errno == EINTR);
			if(count < 0) return fail();
			if(count == 0) return -1;
			position = 0;
			length = size_t(count);
		}
		return static_cast<unsigned char>(buffer[position++]);
	}
	int fail() {
		failed = true;
		return -1;
	}
	static int hexDigit(int c) {
		if(c >= '0' && c <= '9') return c - '0';
		if(c >= 'a' && c <= 'f') return c - 'a' + 10;
		return -1;
	}
	// "start-end perms ...": the range and its access
	bool next() {
		uintptr_t bounds[2] = {0, 0};
		int c = get();
		if(c < 0) return false;
		for(int part = 0; part < 2; part++, c = get()) {
			for(; c != (part == 0 ? '-' : ' '); c = get()) {
				int digit = hexDigit(c);
				if(digit < 0) {
					fail();
					return false;
				}
				bounds[part] = bounds[part] * 16 + uintptr_t(digit);
			}
		}
		int write = get();
		line = {bounds[0], bounds[1], c == 'r', write == 'w'};
		while(c >= 0 && c != '\n') c = get();
		return !failed;
	}

	int fd;
	char buffer[4096];
	size_t position = 0;
	size_t length = 0;
	Region line;
	bool held = false;
	bool failed = false;
};

template <class Regions> Answer rangeIn(Regions &regions, uintptr_t address, size_t size, bool write) {
	uintptr_t end = 0;
	if(__builtin_add_overflow(address, size, &end)) return Answer::No;
	Region region;
	for(uintptr_t at = address; at < end; at = region.end) {
		Answer answer = regions.covering(at, region);
		if(answer != Answer::Yes) return answer;
		if(!allows(region, write)) return Answer::No;
	}
	return Answer::Yes;
}

// read by its bytes: the item may lie at any address
bool zeroItem(uintptr_t at, size_t item_size) {
	const unsigned char *bytes = reinterpret_cast<const unsigned char *>(at);
	for(size_t i = 0; i < item_size; i++) {
		if(bytes[i] != 0) return false;
	}
	return true;
}

// Each item is read only once the regions up to its end are known to allow it.
template <class Regions> Answer textIn(Regions &regions, uintptr_t address, size_t item_size, size_t limit, bool write) {
	if(item_size == 0) return Answer::Yes;
	uintptr_t known = address;
	Region region;
	for(uintptr_t at = address; limit != 0; limit--) {
		uintptr_t next = 0;
		if(__builtin_add_overflow(at, item_size, &next)) return Answer::No;
		while(known < next) {
			Answer answer = regions.covering(known, region);
			if(answer != Answer::Yes) return answer;
			if(!allows(region, write)) return Answer::No;
			known = region.end;
		}
		if(zeroItem(at, item_size)) return Answer::Yes;
		at = next;
	}
	return Answer::Yes;
}

// One descriptor serves every question, from any thread: the query keeps no state in it. A forked
// child's copy would describe the parent, so the child lets it go at once.
std::atomic<int> shared_maps{-1};
std::atomic<bool> query_missing{false};

void forgetInChild() {
	int fd = shared_maps.exchange(-1);
	if(fd >= 0) close(fd);
}

// The shared descriptor, opened on first use where the kernel answers the query; else -1.
int sharedMaps() {
	int fd = shared_maps.load(std::memory_order_acquire);
	if(fd >= 0 || query_missing.load(std::memory_order_relaxed)) return fd;
	static const bool forgotten_in_child = pthread_atfork(nullptr, nullptr, forgetInChild) == 0;
	fd = forgotten_in_child ? openMaps() : -1;
	if(fd < 0) return -1;
	// this frame's own address is mapped: a kernel that cannot say so lacks the query
	Region region;
	RegionQueries probe{fd};
	if(probe.covering(uintptr_t(&region), region) != Answer::Yes) {
		close(fd);
		query_missing.store(true, std::memory_order_relaxed);
		return -1;
	}
	int expected = -1;
	if(shared_maps.compare_exchange_strong(expected, fd, std::memory_order_acq_rel)) return fd;
	close(fd);
	return expected;
}

template <class Check> Answer byQuery(Check &&check) {
	int fd = sharedMaps();
	if(fd < 0) return Answer::Unknown;
	RegionQueries regions{fd};
	Answer answer = check(regions);
	// a script closed the descriptor, or its number now names another file: a new one next time
	if(answer == Answer::Unknown && (regions.error == EBADF || regions.error == ENOTTY || regions.error == EINVAL)) {
		shared_maps.compare_exchange_strong(fd, -1);
	}
	return answer;
}

template <class Check> Answer byText(Check &&check) {
	MapsText regions;
	return check(regions);
}

// Where neither way answers, nothing is known to be mapped.
template <class Check> bool ask(Check &&check) {
	Answer answer = byQuery(check);
	if(answer == Answer::Unknown) answer = byText(check);
	return answer == Answer::Yes;
}

template <class Check> bool askBy(AddressSpaceDetail::Source source, Check &&check) {
	return (source == AddressSpaceDetail::Source::Query ? byQuery(check) : byText(check)) == Answer::Yes;
}

} // namespace

bool mappedRange(uintptr_t address, size_t size, bool write) {
	return size == 0 || ask([&](auto &regions) { return rangeIn(regions, address, size, write); });
}

bool mappedText(uintptr_t address, size_t item_size, size_t limit, bool write) {
	return limit == 0 || ask([&](auto &regions) { return textIn(regions, address, item_size, limit, write); });
}

namespace AddressSpaceDetail {

bool kernelAnswersQueries() { return sharedMaps() >= 0; }

bool mappedRange(Source source, uintptr_t address, size_t size, bool write) {
	return askBy(source, [&](auto &regions) { return rangeIn(regions, address, size, write); });
}

bool mappedText(Source source, uintptr_t address, size_t item_size, size_t limit, bool write) {
	return askBy(source, [&](auto &regions) { return textIn(regions, address, item_size, limit, write); });
}

} // namespace AddressSpaceDetail

} // namespace Kalvoren
