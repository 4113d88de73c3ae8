/*
 * Checks the compute helpers on the host side: what create records and refuses, and which
 * dispatches are accepted for the flags, counts and buffer sizes at hand. No test reads back a
 * computed result; success is seen in the returned bool, the getters and the journal text. The
 * classes build on each other, so a test first creates a sort, which fills in the scan it is
 * given, and then hands that sort to the grid or tree. Many cases sit exactly on a limit and one
 * step past it.
 */
#include <Kalvoren/Async.h>
#include <Kalvoren/BitonicSort.h>
#include <Kalvoren/CubeFilter.h>
#include <Kalvoren/Device.h>
#include <Kalvoren/FourierTransform.h>
#include <Kalvoren/PrefixScan.h>
#include <Kalvoren/RadixSort.h>
#include <Kalvoren/SeparableFilter.h>
#include <Kalvoren/SpatialGrid.h>
#include <Kalvoren/SpatialTree.h>
#include <Kalvoren/TensorGraph.h>

#include "EngineHooks.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kalvoren;

namespace {

// A device with a compute and buffers for the dispatches.
struct Bench {
	// The compute and both buffers are made from device by their initialisers, and members are
	// initialised in the order they are declared, so device has to stay first.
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
	// The scan takes four elements for each one of the group size, 4 * 128 = 512, and the largest
	// count is the square of that, 262144.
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
		// Each case starts from a scan that was created in full. With a fresh scan the isCreated
		// check below would pass even if a refused create kept the old state.
		ASSERT_TRUE(scan.create(bench.device, PrefixScan::FlagsAll));
		EXPECT_FALSE(c.create(scan, bench.device)) << c.name;
		// a failed create leaves nothing created
		EXPECT_FALSE(scan.isCreated(PrefixScan::FlagNone)) << c.name;
	}
}

TEST(PrefixScan, DispatchesNeedTheirFlagsAndNeverReadTheRegions) {
	Bench bench;
	JournalScope journal;
	PrefixScan scan;
	ASSERT_TRUE(scan.create(bench.device, PrefixScan::ModeSingle, 256, 4));
	EXPECT_TRUE(scan.dispatch(bench.compute, bench.data, 0, 1024));
	EXPECT_FALSE(scan.dispatch(bench.compute, bench.data, 3, unmapped, unmapped));
	EXPECT_FALSE(scan.dispatchIndirect(bench.compute, bench.data, bench.dispatch, 0));
	ASSERT_TRUE(scan.create(bench.device, PrefixScan::FlagsAll, 256, 4));
	// The pointers can't be read, so passing here proves that dispatch does not look into the
	// region arrays. What it does check is the count against the limit of 4 and that no pointer is
	// null.
	EXPECT_TRUE(scan.dispatch(bench.compute, bench.data, 3, unmapped, unmapped));
	EXPECT_FALSE(scan.dispatch(bench.compute, bench.data, 5, unmapped, unmapped));
	EXPECT_FALSE(scan.dispatch(bench.compute, bench.data, 1, nullptr, unmapped));
	// The parameters of one dispatch take 16 bytes: from offset 48 they end at 64, the size of the
	// buffer, while from 56 they would end at 72.
	EXPECT_TRUE(scan.dispatchIndirect(bench.compute, bench.data, bench.dispatch, 48));
	EXPECT_FALSE(scan.dispatchIndirect(bench.compute, bench.data, bench.dispatch, 56));
	EXPECT_TRUE(scan.dispatchIndirect(bench.compute, bench.data, 4, bench.dispatch, 0));
	EXPECT_FALSE(scan.dispatchIndirect(bench.compute, bench.data, 5, bench.dispatch, 0));
	// The journal writes the region pointers as plain numbers, 1 << 44 being 0x100000000000, so
	// logging the call does not read them either.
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
	// The scan goes in uncreated and comes out created with the flags the sort needs. Of the
	// numbers, 1000 elements at 8 bytes each give the 8000 of the data buffer, and the group size
	// of 64 gives 4 * 64 = 256 sort elements and 16 * 64 = 1024 update elements.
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
	// Offsets count elements of 4 bytes. The buffer of 65536 bytes holds 16384 of them, and 14000
	// + 4096 = 18096 runs past that; taken as bytes the same region would have fitted.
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

TEST(SpatialGrid, CreateNeedsACreatedSort) {
	Bench bench;
	PrefixScan scan;
	RadixSort sort;
	SpatialGrid grid;
	// A sort object that exists but was not created is not enough. The grid takes its limit from
	// the sort: after the create for 2048 elements, 2048 are accepted and 2049 refused.
	EXPECT_FALSE(grid.create(bench.device, sort));
	EXPECT_FALSE(grid.isCreated());
	ASSERT_TRUE(sort.create(bench.device, RadixSort::ModeSingle, scan, 2048));
	ASSERT_TRUE(grid.create(bench.device, sort, 128));
	EXPECT_TRUE(grid.getRadixSort() == sort);
	EXPECT_EQ(grid.getGroupSize(), 128u);
	EXPECT_TRUE(grid.dispatch(bench.compute, bench.data, 0, 2048));
	EXPECT_FALSE(grid.dispatch(bench.compute, bench.data, 0, 2049));
	EXPECT_FALSE(grid.dispatch(bench.compute, bench.data, 0, 16, 0));
	// the sort was created without indirect dispatches
	EXPECT_FALSE(grid.dispatchIndirect(bench.compute, bench.data, bench.dispatch, 0));
}

TEST(SpatialTree, CreatePreparesBuffersForItsLeaves) {
	Bench bench;
	PrefixScan scan;
	RadixSort sort;
	ASSERT_TRUE(sort.create(bench.device, RadixSort::FlagsAll, scan, 4096, 256, 2));
	SpatialTree tree;
	ASSERT_TRUE(tree.create(bench.device, SpatialTree::FlagSingleUpdate, sort, 100, 64, 2));
	EXPECT_TRUE(tree.isCreated(SpatialTree::FlagSingleUpdate));
	EXPECT_FALSE(tree.isCreated(SpatialTree::FlagMultiple));
	// A binary tree over 100 leaves has 2 * 100 - 1 = 199 nodes. The parents buffer holds 4 bytes
	// for each node, 796 in all, and the hash buffer 8 bytes for each leaf.
	EXPECT_EQ(tree.getMaxNodes(), 199u);
	EXPECT_EQ(tree.getBoundsNodes(), 128u);
	EXPECT_EQ(tree.getHashBuffer().getSize(), 800u);
	EXPECT_EQ(tree.getParentsBuffer().getSize(), 199u * 4);
	EXPECT_EQ(tree.getCounterBuffer().getSize(), 32u);
	EXPECT_FALSE(tree.create(bench.device, SpatialTree::ModeSingle, sort, 4097));
	RadixSort none;
	EXPECT_FALSE(tree.create(bench.device, SpatialTree::ModeSingle, none, 16));
	EXPECT_FALSE(tree.getHashBuffer().isValidPtr());
}

TEST(SpatialTree, DispatchesCheckNodesHashesAndFlags) {
	Bench bench;
	PrefixScan scan;
	RadixSort sort;
	ASSERT_TRUE(sort.create(bench.device, RadixSort::FlagsAll, scan, 4096, 256, 2));
	SpatialTree tree;
	ASSERT_TRUE(tree.create(bench.device, SpatialTree::FlagsAll, sort, 512, 256, 2));
	// Room for exactly 2 * 512 - 1 = 1023 nodes, so 512 leaves fit from node 0 and starting at
	// node 1 is already one node too far.
	Buffer nodes = bench.device.createBuffer(Buffer::FlagStorage, sizeof(SpatialTree::Node) * 1023);
	EXPECT_TRUE(tree.dispatch(bench.compute, SpatialTree::HashXYZ10, nodes, 0, 512));
	EXPECT_FALSE(tree.dispatch(bench.compute, SpatialTree::HashXYZ10, nodes, 1, 512));  // past the nodes
	EXPECT_FALSE(tree.dispatch(bench.compute, SpatialTree::NumHashes, nodes, 0, 8));
	// The tree was created with FlagsAll and 8 leaves fit, so it is the pair that is refused:
	// FlagOptimize does not go with HashXY10.
	EXPECT_FALSE(tree.dispatch(bench.compute, SpatialTree::HashXY10, nodes, 0, 8, SpatialTree::FlagOptimize));
	EXPECT_TRUE(tree.dispatch(bench.compute, SpatialTree::HashXY10, nodes, 2, unmapped, unmapped));
	EXPECT_FALSE(tree.dispatch(bench.compute, SpatialTree::HashXY10, nodes, 3, unmapped, unmapped));
	EXPECT_TRUE(tree.dispatchIndirect(bench.compute, SpatialTree::HashXY10, nodes, 2, bench.dispatch, 32));
	// Two regions from 48 would end at 80, past the 64 bytes, while the single form below needs
	// just 16 and ends on the limit.
	EXPECT_FALSE(tree.dispatchIndirect(bench.compute, SpatialTree::HashXY10, nodes, 2, bench.dispatch, 48));
	EXPECT_TRUE(tree.dispatchIndirect(bench.compute, SpatialTree::HashXY10, nodes, bench.dispatch, 48));
}

TEST(CubeFilter, TheTextureFormPicksTheMode) {
	Bench bench;
	CubeFilter filter;
	// Order 2 gives (2 + 1) * (2 + 1) = 9 harmonics.
	ASSERT_TRUE(filter.create(bench.device, CubeFilter::ModeCube, 2, 64, 64));
	EXPECT_EQ(filter.getHarmonics(), 9u);
	Texture cube = bench.device.createTextureCube(FormatRGBAf32, 64);
	Texture panorama = bench.device.createTexture2D(FormatRGBAf32, 64, 32);
	Texture large = bench.device.createTextureCube(FormatRGBAf32, 128);
	EXPECT_TRUE(filter.dispatch(bench.compute, bench.data, 0, cube));
	EXPECT_TRUE(filter.dispatch(bench.compute, cube, Slice(), bench.data, 16));
	// Refused because the filter was created for cubes; the type of the texture, not an argument,
	// decides which mode is needed.
	EXPECT_FALSE(filter.dispatch(bench.compute, panorama, bench.data, 0));
	EXPECT_FALSE(filter.dispatch(bench.compute, bench.data, 0, large));
	// nine harmonics of 16 bytes from the offset
	EXPECT_TRUE(filter.dispatch(bench.compute, bench.data, (1 << 16) - 9 * 16, cube));
	EXPECT_FALSE(filter.dispatch(bench.compute, bench.data, (1 << 16) - 9 * 16 + 4, cube));
	EXPECT_FALSE(filter.create(bench.device, CubeFilter::ModeCube, CubeFilter::MaxOrder + 1));
	EXPECT_EQ(filter.getHarmonics(), 0u);
}

TEST(SeparableFilter, GeneratedWeights) {
	Bench bench;
	JournalScope journal;
	SeparableFilter filter;
	filter.setGaussianWeights(3, 0.0f);
	filter.setSobelXWeights(3);
	filter.setBoxWeights(4);
	Array<float32_t> weights;
	weights.append(1.0f);
	weights.append(3.0f);
	filter.setWeights(SeparableFilter::ModeVertical, weights, true);
	filter.setWeights(SeparableFilter::NumModes, weights, true);
	std::string text = journal.text();
	// The journal keeps the arguments as they were passed: the weights show as 1 and 3, before any
	// normalising, and the mode as its number.
	EXPECT_NE(text.find("SeparableFilter::setWeights(mode 1, Array<float32_t> [1, 3], normalize 1)"), std::string::npos);
	ASSERT_TRUE(filter.create(bench.device, FormatRGBAf32, 4));
	Texture texture = bench.device.createTexture2D(FormatRGBAf32, 16, 16);
	// The sizes accepted below follow the weights set last for each mode: the box of 4 for
	// horizontal, and for vertical the two weights that replaced it. That is why 4 passes here but
	// fails for vertical, where 2 is right.
	EXPECT_TRUE(filter.dispatch(bench.compute, SeparableFilter::ModeHorizontal, 4, texture, texture));
	EXPECT_FALSE(filter.dispatch(bench.compute, SeparableFilter::ModeVertical, 4, texture, texture));
	EXPECT_TRUE(filter.dispatch(bench.compute, SeparableFilter::ModeVertical, 2, texture, texture));
	EXPECT_FALSE(filter.dispatch(bench.compute, SeparableFilter::NumModes, 2, texture, texture));
	EXPECT_TRUE(filter.isCreated(FormatRGBAf32, 4));
	EXPECT_FALSE(filter.isCreated(FormatRGBAf32, 5));
	filter.setInputSource(SeparableFilter::ModeVertical, "value.x = 1.0;");
	EXPECT_STREQ(filter.getInputSource(SeparableFilter::ModeVertical).get(), "value.x = 1.0;");
	EXPECT_STREQ(filter.getInputSource(SeparableFilter::NumModes).get(), "");
}

TEST(FourierTransform, ModesAndSizes) {
	Bench bench;
	FourierTransform transform;
	ASSERT_TRUE(transform.create(bench.device, FourierTransform::FlagsPlanar, 32, 16));
	EXPECT_TRUE(transform.isCreated(FourierTransform::ModeRGBf16p));
	// The type of the argument picks the overload. The same number cast to Mode is taken as one
	// mode, which it is not, while as flags it stands for the set that was created.
	EXPECT_FALSE(transform.isCreated(FourierTransform::Mode(FourierTransform::FlagsPlanar)));
	EXPECT_TRUE(transform.isCreated(FourierTransform::FlagsPlanar));
	Texture fits = bench.device.createTexture2D(FormatRGBAf32, 32, 16);
	Texture tall = bench.device.createTexture2D(FormatRGBAf32, 32, 32);
	EXPECT_TRUE(transform.dispatch(bench.compute, FourierTransform::ModeRGBf32p, FourierTransform::ForwardCtoC, fits, fits));
	EXPECT_FALSE(transform.dispatch(bench.compute, FourierTransform::ModeRGBf32p, FourierTransform::ForwardCtoC, fits, tall));
	EXPECT_FALSE(transform.dispatch(bench.compute, FourierTransform::ModeRf16i, FourierTransform::ForwardCtoC, fits, fits));
	EXPECT_FALSE(transform.dispatch(bench.compute, FourierTransform::ModeRGBf32p, FourierTransform::NumOperations, fits, fits));
}

TEST(TensorGraph, SizeQueriesWriteTheDestinationOnly) {
	Bench bench;
	TensorGraph graph;
	Tensor a, b, dest;
	// A tensor holds a pointer to its buffer, so bench.data has to outlive the tensors. The size
	// query below fills in the sizes of dest and leaves this pointer as it is.
	a.buffer = b.buffer = dest.buffer = &bench.data;
	a.width = 8, a.height = 4;
	b.width = 16, b.height = 8;
	EXPECT_FALSE(graph.dispatch(bench.compute, TensorGraph::MatMul, dest, a, b, TensorGraph::FlagSizeQuery));
	ASSERT_TRUE(graph.create(bench.device));
	// MatMul takes the width of b and the height of a: 8 wide and 4 high times 16 wide and 8 high
	// gives 16 by 4. The inner sizes agree, a.width 8 with b.height 8.
	ASSERT_TRUE(graph.dispatch(bench.compute, TensorGraph::MatMul, dest, a, b, TensorGraph::FlagSizeQuery));
	EXPECT_EQ(dest.width, 16u);
	EXPECT_EQ(dest.height, 4u);
	EXPECT_EQ(dest.buffer, &bench.data);
	// dest keeps stride 0, and later axis 4, for the rest of the test. Conv and Cat are refused
	// with them, yet the Copy at the end takes the same dest, so such fields are checked by
	// operation.
	dest.stride = 0;
	EXPECT_FALSE(graph.dispatch(bench.compute, TensorGraph::Conv, dest, a, b, TensorGraph::FlagSizeQuery));
	dest.axis = 4;
	EXPECT_FALSE(graph.dispatch(bench.compute, TensorGraph::Cat, dest, a, b, TensorGraph::FlagSizeQuery));
	// a dispatch that is no query needs created buffers behind every tensor
	Tensor bare;
	EXPECT_FALSE(graph.dispatch(bench.compute, TensorGraph::Copy, dest, bare));
	EXPECT_TRUE(graph.dispatch(bench.compute, TensorGraph::Copy, dest, a));
	EXPECT_FALSE(graph.dispatch(bench.compute, TensorGraph::Operation(TensorGraph::NumOperations), dest, a));
}
