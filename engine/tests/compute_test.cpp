#include <Kalvoren/Async.h>
#include <Kalvoren/BitonicSort.h>
#include <Kalvoren/Device.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/PrefixScan.h>
#include <Kalvoren/RadixSort.h>

#include <gtest/gtest.h>

#include <string>

using namespace Kalvoren;

namespace {

struct JournalOn {
	JournalOn() {
		kalvoren_journal_clear();
		kalvoren_journal_enable(1);
	}
	~JournalOn() { kalvoren_journal_enable(0); }
	std::string text() const { return kalvoren_journal_text(); }
};

// A device with a compute and buffers for the dispatches.
struct Bench {
	Device device;
	Compute compute = device.createCompute();
	Buffer data = device.createBuffer(Buffer::FlagStorage, 1 << 16);
	Buffer dispatch = device.createBuffer(Buffer::FlagStorage, 64);
};

// An address nothing maps: reading it would end the process.
const uint32_t *const unmapped = reinterpret_cast<const uint32_t *>(uintptr_t(1) << 44);

} // namespace

TEST(PrefixScan, CreateRecordsWhatTheGettersAnswer) {
	Bench bench;
	PrefixScan scan;
	EXPECT_TRUE(scan.isValidPtr());
	EXPECT_FALSE(scan.isCreated(PrefixScan::FlagNone));
	EXPECT_EQ(scan.getGroupSize(), 0u);
	ASSERT_TRUE(scan.create(bench.device, PrefixScan::ModeMultiple, 128, 3));
	EXPECT_TRUE(scan.isCreated(PrefixScan::FlagMultiple));
	EXPECT_FALSE(scan.isCreated(PrefixScan::FlagSingle));
	EXPECT_EQ(scan.getGroupSize(), 128u);
	EXPECT_EQ(scan.getScanElements(), 512u);
	EXPECT_EQ(scan.getMaxElements(), 512u * 512u);
	EXPECT_EQ(scan.getMaxRegions(), 3u);
	// a clone keeps what was created, clear forgets it
	PrefixScan clone = scan.clonePtr();
	scan.clear();
	EXPECT_FALSE(scan.isCreated(PrefixScan::FlagNone));
	EXPECT_TRUE(clone.isCreated(PrefixScan::FlagMultiple));
	EXPECT_EQ(clone.getMaxRegions(), 3u);
}

TEST(PrefixScan, CreateRefusesWhatNoDeviceRuns) {
	Bench bench;
	struct Case {
		const char *name;
		bool (*create)(PrefixScan &scan, const Device &device);
	} cases[] = {
		{"empty device", [](PrefixScan &scan, const Device &) { Device none; none.clearPtr(); return scan.create(none, PrefixScan::ModeSingle); }},
		{"mode past the modes", [](PrefixScan &scan, const Device &device) { return scan.create(device, PrefixScan::NumModes); }},
		{"flags without a mode", [](PrefixScan &scan, const Device &device) { return scan.create(device, PrefixScan::FlagIndirect); }},
		{"no groups", [](PrefixScan &scan, const Device &device) { return scan.create(device, PrefixScan::ModeSingle, 0); }},
		{"groups past the device's", [](PrefixScan &scan, const Device &device) { return scan.create(device, PrefixScan::ModeSingle, 2048); }},
		{"no regions", [](PrefixScan &scan, const Device &device) { return scan.create(device, PrefixScan::ModeSingle, 256, 0); }},
	};
	for(const Case &c : cases) {
		PrefixScan scan;
		ASSERT_TRUE(scan.create(bench.device, PrefixScan::FlagsAll));
		EXPECT_FALSE(c.create(scan, bench.device)) << c.name;
		// a failed create leaves nothing created
		EXPECT_FALSE(scan.isCreated(PrefixScan::FlagNone)) << c.name;
	}
}

TEST(PrefixScan, DispatchesNeedTheirFlagsAndNeverReadTheRegions) {
	Bench bench;
	JournalOn journal;
	PrefixScan scan;
	ASSERT_TRUE(scan.create(bench.device, PrefixScan::ModeSingle, 256, 4));
	EXPECT_TRUE(scan.dispatch(bench.compute, bench.data, 0, 1024));
	EXPECT_FALSE(scan.dispatch(bench.compute, bench.data, 3, unmapped, unmapped));
	EXPECT_FALSE(scan.dispatchIndirect(bench.compute, bench.data, bench.dispatch, 0));
	ASSERT_TRUE(scan.create(bench.device, PrefixScan::FlagsAll, 256, 4));
	EXPECT_TRUE(scan.dispatch(bench.compute, bench.data, 3, unmapped, unmapped));
	EXPECT_FALSE(scan.dispatch(bench.compute, bench.data, 5, unmapped, unmapped));
	EXPECT_FALSE(scan.dispatch(bench.compute, bench.data, 1, nullptr, unmapped));
	EXPECT_TRUE(scan.dispatchIndirect(bench.compute, bench.data, bench.dispatch, 48));
	EXPECT_FALSE(scan.dispatchIndirect(bench.compute, bench.data, bench.dispatch, 56));
	EXPECT_TRUE(scan.dispatchIndirect(bench.compute, bench.data, 4, bench.dispatch, 0));
	EXPECT_FALSE(scan.dispatchIndirect(bench.compute, bench.data, 5, bench.dispatch, 0));
	EXPECT_NE(journal.text().find("PrefixScan::dispatch(count 3, offsets 0x100000000000, sizes 0x100000000000, flags 0)"), std::string::npos);
	// an empty compute or a buffer without storage
	Compute none;
	none.clearPtr();
	EXPECT_FALSE(scan.dispatch(none, bench.data, 0, 4));
	Buffer bare;
	EXPECT_FALSE(scan.dispatch(bench.compute, bare, 0, 4));
}

TEST(PrefixScan, CreateWithATaskPool) {
	Bench bench;
	Async pool;
	ASSERT_TRUE(pool.init(2));
	PrefixScan scan;
	EXPECT_TRUE(scan.create(bench.device, PrefixScan::ModeSingle, 256, 1, &pool));
	EXPECT_TRUE(scan.isCreated(PrefixScan::FlagSingle));
	EXPECT_FALSE(scan.create(bench.device, PrefixScan::NumModes, 256, 1, &pool));
	EXPECT_FALSE(scan.isCreated(PrefixScan::FlagNone));
	pool.shutdown();
	// a pool without threads runs the preparation at once; an empty one is refused
	Async inline_pool;
	EXPECT_TRUE(scan.create(bench.device, PrefixScan::ModeMultiple, 256, 1, &inline_pool));
	Async empty;
	empty.clearPtr();
	EXPECT_FALSE(scan.create(bench.device, PrefixScan::ModeMultiple, 256, 1, &empty));
}

TEST(RadixSort, CreatePreparesItsScanAndDataBuffer) {
	Bench bench;
	PrefixScan scan;
	RadixSort sort;
	EXPECT_FALSE(sort.getPrefixScan().isValidPtr());
	EXPECT_FALSE(sort.getDataBuffer().isValidPtr());
	ASSERT_TRUE(sort.create(bench.device, RadixSort::FlagSingle | RadixSort::FlagIndirect, scan, 1000, 64, 2));
	EXPECT_TRUE(scan.isCreated(PrefixScan::FlagSingle | PrefixScan::FlagIndirect));
	EXPECT_TRUE(sort.getPrefixScan() == scan);
	EXPECT_EQ(sort.getDataBuffer().getSize(), 8000u);
	EXPECT_EQ(sort.getDataSize(), 1000u);
	EXPECT_EQ(sort.getSortElements(), 256u);
	EXPECT_EQ(sort.getUpdateElements(), 1024u);
	EXPECT_EQ(sort.getMaxElements(), 256u * 256u);
	EXPECT_EQ(sort.getMaxRegions(), 2u);
	// the size is bounded by the scan's elements; an empty scan or size fails
	EXPECT_FALSE(sort.create(bench.device, RadixSort::ModeSingle, scan, 256 * 256 + 1, 64, 2));
	EXPECT_FALSE(sort.isCreated(RadixSort::FlagNone));
	EXPECT_FALSE(sort.create(bench.device, RadixSort::ModeSingle, scan, 0));
	PrefixScan none = scan;
	none.clearPtr();
	EXPECT_FALSE(sort.create(bench.device, RadixSort::ModeSingle, none, 16));
}

TEST(RadixSort, DispatchesCheckRegionsBitsAndFlags) {
	Bench bench;
	PrefixScan scan;
	RadixSort sort;
	ASSERT_TRUE(sort.create(bench.device, RadixSort::ModeSingle, scan, 4096));
	EXPECT_TRUE(sort.dispatch(bench.compute, bench.data, 0, 4096, 4096));
	EXPECT_FALSE(sort.dispatch(bench.compute, bench.data, 0, 4096, 4097));           // past the sort's size
	EXPECT_FALSE(sort.dispatch(bench.compute, bench.data, 0, 14000, 4096));          // past the buffer
	EXPECT_FALSE(sort.dispatch(bench.compute, bench.data, 0, 0, 16, RadixSort::FlagNone, 33));
	EXPECT_FALSE(sort.dispatch(bench.compute, bench.data, 1, unmapped, unmapped, unmapped));  // not created for regions
	EXPECT_FALSE(sort.dispatchIndirect(bench.compute, bench.data, bench.dispatch, 0));
}

TEST(BitonicSort, CreateAndDispatch) {
	Bench bench;
	BitonicSort sort;
	ASSERT_TRUE(sort.create(bench.device, BitonicSort::FlagsAll, 2048, 128, 3));
	EXPECT_EQ(sort.getDataSize(), 2048u);
	EXPECT_EQ(sort.getSortElements(), 512u);
	EXPECT_EQ(sort.getMaxRegions(), 3u);
	EXPECT_TRUE(sort.dispatch(bench.compute, bench.data, 3, unmapped, unmapped, unmapped));
	EXPECT_TRUE(sort.dispatchIndirect(bench.compute, bench.data, 3, bench.dispatch, 0));
	EXPECT_FALSE(sort.dispatchIndirect(bench.compute, bench.data, 5, bench.dispatch, 0));
	EXPECT_FALSE(sort.create(bench.device, BitonicSort::ModeSingle, 0));
	EXPECT_FALSE(sort.dispatch(bench.compute, bench.data, 0, 0, 16));
}
