/*
 * Checks the queries that tell whether a range of addresses, or a text that ends in a zero item,
 * lies in mapped memory with the needed access. A fixture lays out neighbouring pages with
 * different access and runs the same tables of offsets against two sources of region data, so both
 * have to give the same answers. The last test asks the plain mappedRange in a forked child, which
 * reports back through its exit status.
 */
#include "runtime/AddressSpace.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

using namespace Kalvoren;
using AddressSpaceDetail::Source;

namespace {

// Pages in a row: read-write, read-only, mapped without access, then one where nothing is mapped.
// The read-write page holds UTF-32 codes that end after two ("aa"), then codes that run on through
// the read-only page and never end there.
class Pages : public testing::TestWithParam<Source> {
protected:
	void SetUp() override {
		// Skipping comes before the mapping, so base is still 0 when TearDown runs and nothing is
		// unmapped.
		if(GetParam() == Source::Query && !AddressSpaceDetail::kernelAnswersQueries()) GTEST_SKIP() << "this kernel answers no questions about regions";
		page = size_t(sysconf(_SC_PAGESIZE));
		// One mapping of four pages makes them neighbours; taking the last one out again leaves a
		// hole right behind the third.
		void *memory = mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		ASSERT_NE(memory, MAP_FAILED);
		base = uintptr_t(memory);
		auto *codes = static_cast<uint32_t *>(memory);
		// The codes are written before mprotect takes the write access away from the second page.
		// With pages of 4096 bytes these are 1024 times 'a', then 1024 times 'b'.
		for(size_t i = 0; i < 2 * page / 4; i++) codes[i] = i < page / 4 ? 'a' : 'b';
		codes[2] = 0;
		ASSERT_EQ(mprotect(at(page), page, PROT_READ), 0);
		ASSERT_EQ(mprotect(at(2 * page), page, PROT_NONE), 0);
		ASSERT_EQ(munmap(at(3 * page), page), 0);
	}
	void TearDown() override {
		// The fourth page is already gone, so three are left to unmap.
		if(base != 0) munmap(at(0), 3 * page);
	}
	void *at(size_t offset) const { return reinterpret_cast<void *>(base + offset); }
	bool range(size_t offset, size_t size, bool write) const { return AddressSpaceDetail::mappedRange(GetParam(), base + offset, size, write); }
	bool text(size_t offset, size_t limit) const { return AddressSpaceDetail::mappedText(GetParam(), base + offset, 4, limit, false); }

	size_t page = 0;
	uintptr_t base = 0;
};

TEST_P(Pages, RangesAreMappedWithTheirAccess) {
	struct Case {
		const char *what;
		size_t offset, size;
		bool write, mapped;
	};
	// The ranges from page - 8 have eight bytes on each side of a border, so two regions must be
	// joined and the stricter access decides: reading passes, writing fails. A range of no bytes
	// counts as mapped anywhere, even for writing.
	const Case cases[] = {
		{"in the read-write page, written", 8, 16, true, true},
		{"the whole read-write page, written", 0, page, true, true},
		{"from the read-write page into the read-only one, read", page - 8, 16, false, true},
		{"from the read-write page into the read-only one, written", page - 8, 16, true, false},
		{"the read-only page, read", page, page, false, true},
		{"the read-only page, written", page, 4, true, false},
		{"into the page without access", 2 * page - 4, 8, false, false},
		{"the page without access", 2 * page, 1, false, false},
		{"where nothing is mapped", 3 * page, 1, false, false},
		{"no bytes where nothing is mapped", 3 * page, 0, true, true},
	};
	for(const Case &c : cases) EXPECT_EQ(range(c.offset, c.size, c.write), c.mapped) << c.what;
	EXPECT_FALSE(AddressSpaceDetail::mappedRange(GetParam(), base, SIZE_MAX, false)) << "a range past the address space";
	// The start plus 8 wraps around to 4, so comparing the wrapped end with a region's end would
	// wrongly accept it.
	EXPECT_FALSE(AddressSpaceDetail::mappedRange(GetParam(), UINTPTR_MAX - 3, 8, false)) << "a range that wraps around";
}

TEST_P(Pages, TextsEndInMappedMemory) {
	struct Case {
		const char *what;
		size_t offset, limit;
		bool mapped;
	};
	// With pages of 4096 bytes this is (8192 - 12) / 4 = 2045 codes, whose last byte is the last
	// one of the read-only page. A limit of 2045 therefore needs nothing beyond it, and 2046
	// reaches the page without access.
	const size_t running = (2 * page - 12) / 4;  // the codes from the third one to the page without access
	const Case cases[] = {
		{"a text that ends", 0, SIZE_MAX, true},
		{"a text at an odd address, its items read by their bytes", 1, SIZE_MAX, true},
		{"a text that runs through the read-only page into the page without access", 12, SIZE_MAX, false},
		{"the same text, its limit before the end", 12, running, true},
		{"the same text, one code more", 12, running + 1, false},
		{"a code across the end of the read-only page", 2 * page - 2, 1, false},
		{"no codes where nothing is mapped", 3 * page, 0, true},
		{"a text where nothing is mapped", 3 * page, SIZE_MAX, false},
	};
	// The text at offset 1 ends as well: on a little-endian machine its second item, at offset 5,
	// takes three zero bytes of the second 'a' and one of the zero code.
	for(const Case &c : cases) EXPECT_EQ(text(c.offset, c.limit), c.mapped) << c.what;
}

// Any length is answered by the regions alone: a reservation of a gigabyte is never touched, so
// it costs no memory.
TEST_P(Pages, AGigabyteIsAnsweredByItsRegion) {
	const size_t size = size_t(1) << 30;
	void *memory = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
	ASSERT_NE(memory, MAP_FAILED);
	EXPECT_TRUE(AddressSpaceDetail::mappedRange(GetParam(), uintptr_t(memory), size, false));
	// The region is mapped for reading alone, so the same range is refused for writing.
	EXPECT_FALSE(AddressSpaceDetail::mappedRange(GetParam(), uintptr_t(memory), size, true));
	munmap(memory, size);
}

INSTANTIATE_TEST_SUITE_P(AddressSpace, Pages, testing::Values(Source::Query, Source::Text),
	[](const testing::TestParamInfo<Source> &info) { return info.param == Source::Query ? "Query" : "Text"; });

// A forked child asks about its own memory, not about its parent's.
TEST(AddressSpace, AForkedChildAsksAboutItself) {
	const size_t page = size_t(sysconf(_SC_PAGESIZE));
	int local = 0;
	// The parent asks before the fork, so anything the query might keep from its first use would
	// be inherited by the child.
	ASSERT_TRUE(mappedRange(uintptr_t(&local), sizeof(local), true));
	pid_t child = fork();
	ASSERT_NE(child, -1);
	if(child == 0) {
		// This page is mapped after the fork and exists in the child alone, so an answer drawn
		// from the parent's regions would not know it.
		void *own = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		// _exit ends the child without the exit handlers and stream flushing it inherited from the
		// test program.
		_exit(own != MAP_FAILED && mappedRange(uintptr_t(own), page, true) ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
