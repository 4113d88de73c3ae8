/*
 * Checks what Command and Compute keep when data, bindings and copies are recorded on them.
 * kalvoren_recorder_data, wrapped by block(), takes a recorder's internal address and shows the
 * bytes held for a kind and index, so stored memory can be compared directly. The kind numbers are
 * 0 for uniform, 1 for storage, 2 for vertex, 3 for index and 4 for indirect data. Calls that
 * return nothing are judged by the journal, whose text begins with the call and its arguments and
 * also carries the reason when the call is refused. Larger groups of calls run from tables of
 * lambdas that share one recorder.
 */
#include <Kalvoren/Compute.h>
#include <Kalvoren/Device.h>

#include "EngineHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Kalvoren;

namespace {

// Turns the recorder arena off for the length of a scope. The destructor turns it on again even
// when an ASSERT leaves the test early. It always sets 1 and does not restore an earlier value, so
// an inner scope would end an outer one too soon.
struct ArenaOff {
	ArenaOff() { kalvoren_recorder_arena(0); }
	~ArenaOff() { kalvoren_recorder_arena(1); }
};

// The bytes the test hook shows for a recorder's block, or none.
std::vector<uint8_t> block(const HandleBase &recorder, unsigned kind, unsigned index) {
	unsigned long long size = 0;
	const uint8_t *data = static_cast<const uint8_t *>(kalvoren_recorder_data(recorder.getInternalPtr(), kind, index, &size));
	// The bytes are copied, so a result does not change when the recorder does. A null pointer
	// becomes an empty vector, which means callers cannot tell a missing block from one without
	// bytes.
	return data != nullptr ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}

// One data kind of a recorder: its memory and copy members and where the hook finds its block.
struct DataKind {
	const char *name;
	std::function<void *(size_t size)> get;
	std::function<void(const void *src, size_t size)> set;
	// These are the numbers the hook expects. Index and indirect data have a single block per
	// recorder, so their index is 0.
	unsigned kind, index;
	// Not owned; the recorder must outlive the table row.
	const HandleBase *recorder;
};

} // namespace

TEST(GraphicsRecorder, DataOfEveryKindIsOneBlockPerIndex) {
	Device device;
	Command command = device.createCommand();
	Compute compute = device.createCompute();
	// Several rows use the last valid index, such as 63 of 64 bindings and 15 of 16 vertex slots.
	// The index row asks for memory with one format and copies with another, so both formats have
	// to share the same block.
	const DataKind kinds[] = {
		{"Command uniform", [&](size_t size) { return command.getUniformData(3, size); }, [&](const void *src, size_t size) { command.setUniformData(3, src, size); }, 0, 3, &command},
		{"Command storage", [&](size_t size) { return command.getStorageData(63, size); }, [&](const void *src, size_t size) { command.setStorageData(63, src, size); }, 1, 63, &command},
		{"Command vertex", [&](size_t size) { return command.getVertexData(15, size); }, [&](const void *src, size_t size) { command.setVertexData(15, src, size); }, 2, 15, &command},
		{"Command index", [&](size_t size) { return command.getIndexData(FormatRu32, size); }, [&](const void *src, size_t size) { command.setIndexData(FormatRu16, src, size); }, 3, 0, &command},
		{"Command indirect", [&](size_t size) { return command.getIndirectData(size); }, [&](const void *src, size_t size) { command.setIndirectData(src, size); }, 4, 0, &command},
		{"Compute uniform", [&](size_t size) { return compute.getUniformData(0, size); }, [&](const void *src, size_t size) { compute.setUniformData(0, src, size); }, 0, 0, &compute},
		{"Compute storage", [&](size_t size) { return compute.getStorageData(1, size); }, [&](const void *src, size_t size) { compute.setStorageData(1, src, size); }, 1, 1, &compute},
		{"Compute indirect", [&](size_t size) { return compute.getIndirectData(size); }, [&](const void *src, size_t size) { compute.setIndirectData(src, size); }, 4, 0, &compute},
	};
	const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
	for(const DataKind &kind : kinds) {
		SCOPED_TRACE(kind.name);
		// memory handed out is zeroed and becomes the block
		uint8_t *memory = static_cast<uint8_t *>(kind.get(16));
		// ASSERT is needed here because the memcpy below writes through this pointer.
		ASSERT_NE(memory, nullptr);
		EXPECT_EQ(block(*kind.recorder, kind.kind, kind.index), std::vector<uint8_t>(16, 0));
		std::memcpy(memory, bytes, 12);
		// The write went through the pointer after the block had been read once, and it still
		// shows up: the pointer is the recorder's own memory, not a staging copy.
		EXPECT_EQ(block(*kind.recorder, kind.kind, kind.index)[11], 12);
		// a copy replaces it, also while the arena gives nothing
		{
			ArenaOff off;
			// Asking for memory fails without the arena, but copying into the recorder must not
			// depend on it.
			EXPECT_EQ(kind.get(16), nullptr);
			kind.set(bytes + 4, 8);
		}
		// Eight bytes from offset 4 are the values 5 to 12. The vector has exactly that size, so
		// nothing of the former 16-byte block is left behind it.
		EXPECT_EQ(block(*kind.recorder, kind.kind, kind.index), std::vector<uint8_t>(bytes + 4, bytes + 12));
		// no bytes: no block
		kind.set(bytes, 0);
		EXPECT_TRUE(block(*kind.recorder, kind.kind, kind.index).empty());
		EXPECT_EQ(kind.get(0), nullptr);
	}
	// the blocks of other indices and kinds stay apart
	command.setUniformData(4, bytes, 2);
	command.setStorageData(4, bytes + 2, 2);
	// Index 4 is used for both kinds, and each keeps its own two bytes. The compute recorder has
	// nothing at that index, since blocks belong to one recorder.
	EXPECT_EQ(block(command, 0, 4), std::vector<uint8_t>({1, 2}));
	EXPECT_EQ(block(command, 1, 4), std::vector<uint8_t>({3, 4}));
	EXPECT_TRUE(block(compute, 0, 4).empty());
}

TEST(GraphicsRecorder, DataRefusals) {
	Device device;
	Command command = device.createCommand();
	const uint8_t bytes[4] = {1, 2, 3, 4};
	JournalScope on;
	// Both limits are counts, so the limit itself is the first index refused.
	EXPECT_EQ(command.getUniformData(Command::MaxBindings, 4), nullptr);
	EXPECT_EQ(command.getVertexData(Pipeline::MaxVertices, 4), nullptr);
	// An index format has to be one the recorder accepts, such as the 16-bit and 32-bit ones used
	// above; an 8-bit format is refused.
	EXPECT_EQ(command.getIndexData(FormatRu8, 4), nullptr);
	command.setStorageData(Command::MaxBindings, bytes, 4);
	command.setVertexData(Pipeline::MaxVertices, bytes, 4);
	command.setIndexData(FormatRGBAu8n, bytes, 4);
	// A null source with a size of 4 must not create a block.
	command.setIndirectData(nullptr, 4);
	EXPECT_TRUE(block(command, 1, Command::MaxBindings).empty());
	EXPECT_TRUE(block(command, 2, Pipeline::MaxVertices).empty());
	EXPECT_TRUE(block(command, 3, 0).empty());
	EXPECT_TRUE(block(command, 4, 0).empty());
	// A refused getter is journalled with its result, so the text ends in "-> null" and the reason
	// is recorded as well.
	EXPECT_NE(on.text().find("Command::getUniformData(64, 4) -> null"), std::string::npos);
	EXPECT_NE(on.text().find("data index 64 is past 64"), std::string::npos);
	EXPECT_NE(on.text().find("invalid index format"), std::string::npos);

	// MaxData bytes in all: a block may be replaced by one as large, not joined by another
	ASSERT_NE(command.getUniformData(0, Command::MaxData), nullptr);
	// Index 0 already uses the whole allowance, so even one byte elsewhere is too many. The next
	// call replaces index 0 with a block of the same size and succeeds, because the block being
	// replaced does not count against it.
	EXPECT_EQ(command.getUniformData(1, 1), nullptr);
	EXPECT_NE(command.getUniformData(0, Command::MaxData), nullptr);
	// Setting no bytes drops the large block and gives its share back, which lets the single byte
	// at index 1 through.
	command.setUniformData(0, bytes, 0);
	EXPECT_NE(command.getUniformData(1, 1), nullptr);
	EXPECT_EQ(command.getStorageData(0, Command::MaxData + 1), nullptr);

	// an empty recorder gives nothing and keeps nothing
	Command empty = device.createDevice(1).createCommand();
	// The device made here is empty, and so is the recorder it creates. The calls below must do
	// nothing on it and must not crash.
	ASSERT_FALSE(empty.isValidPtr());
	EXPECT_EQ(empty.getUniformData(0, 4), nullptr);
	empty.setUniformData(0, bytes, 4);
	// With no recorder the hook also accepts a null size pointer.
	EXPECT_EQ(kalvoren_recorder_data(nullptr, 0, 0, nullptr), nullptr);
}

TEST(GraphicsRecorder, TheHookFindsLiveRecordersOnly) {
	const uint8_t bytes[3] = {7, 8, 9};
	// Constructed without a device, yet it stores data like a recorder made by one.
	Compute compute;
	compute.setStorageData(2, bytes, 3);
	Compute clone = compute.clonePtr();
	EXPECT_EQ(block(clone, 1, 2), std::vector<uint8_t>({7, 8, 9}));
	// The clone has its own copy of the blocks: shrinking its block to one byte leaves the
	// original at three.
	clone.setStorageData(2, bytes, 1);
	EXPECT_EQ(block(compute, 1, 2).size(), 3u);
	// The address is kept past the end of the clone on purpose. The hook must recognise that it no
	// longer belongs to a live recorder without reading through it.
	const void *address = clone.getInternalPtr();
	clone.clearPtr();
	// Starting at 1 makes it visible that the hook writes 0 when it finds nothing.
	unsigned long long size = 1;
	EXPECT_EQ(kalvoren_recorder_data(address, 1, 2, &size), nullptr);
	EXPECT_EQ(size, 0u);
	// an address of something else is never read
	int other = 0;
	EXPECT_EQ(kalvoren_recorder_data(&other, 0, 0, &size), nullptr);
	Buffer buffer;
	// A Buffer is a live object with a valid address, but it is not a recorder.
	EXPECT_EQ(kalvoren_recorder_data(buffer.getInternalPtr(), 0, 0, &size), nullptr);
}

TEST(GraphicsRecorder, BindingsPastTheirLimitsAreRefused) {
	Device device;
	Command command = device.createCommand();
	Buffer buffer = device.createBuffer(Buffer::FlagUniform, 256);
	Buffer empty = device.createDevice(1).createBuffer(Buffer::FlagUniform, 16);
	Array<Buffer> buffers;
	buffers.append(buffer);
	buffers.append(buffer);
	// One more than the 16 viewports a command takes, so the call with 17 is refused for its count
	// while the array really has that many.
	Viewport viewports[17];
	// Each row gives the start of the journal text and a part of the reason. The numbers sit just
	// past a limit or clearly over it: 200 + 100 = 300 of 256 bytes, offset 257 of 256, and two
	// buffers from 63 reaching index 64. No row binds a uniform successfully, which the row
	// expecting nothing bound at uniform 9 relies on.
	const struct {
		std::function<void()> call;
		const char *entry;
		const char *refusal;
	} cases[] = {
		{[&] { command.setUniformBuffer(Command::MaxBindings, buffer); }, "Command::setUniformBuffer(64, Buffer, 0, 0)", "uniform index 64 is past 64"},
		{[&] { command.setStorageBuffer(0, buffer, 200, 100); }, "Command::setStorageBuffer(0, Buffer, 200, 100)", "100 bytes at 200 are past"},
		{[&] { command.setVertexBuffer(Pipeline::MaxVertices, buffer); }, "Command::setVertexBuffer(16, Buffer, 0)", "vertex index 16 is past 16"},
		{[&] { command.setVertexBuffer(0, buffer, 257); }, "Command::setVertexBuffer(0, Buffer, 257)", "offset 257 is past"},
		{[&] { command.setTexelBuffer(0, empty); }, "Command::setTexelBuffer(0, Buffer)", "texel 0 is not valid"},
		{[&] { command.setStorageBuffers(63, buffers); }, "Command::setStorageBuffers(63, Array<Buffer> 2)", "2 storage bindings from 63"},
		{[&] { command.setUniformOffset(9, 16); }, "Command::setUniformOffset(9, 16, 0)", "nothing bound at uniform 9"},
		{[&] { command.setViewports(viewports, 17); }, "Command::setViewports(viewports, 17)", "17 viewports are past 16"},
		{[&] { command.setScissor(16, Scissor()); }, "Command::setScissor(16, Scissor(", "scissor 16 is past 16"},
		{[&] { command.setIndexBuffer(FormatRu8, buffer); }, "Command::setIndexBuffer(", "invalid index format"},
	};
	for(const auto &test : cases) {
		SCOPED_TRACE(test.entry);
		// A new scope for each row starts with empty text, so the call under test stands at
		// position 0.
		JournalScope on;
		test.call();
		std::string text = on.text();
		// rfind with a start of 0 matches only at the very beginning, which makes it a prefix
		// test.
		EXPECT_EQ(text.rfind(test.entry, 0), 0u) << text;
		EXPECT_NE(text.find(test.refusal), std::string::npos) << text;
	}
	// These calls are accepted. Comparing the whole text shows that no reason follows any of them.
	JournalScope on;
	command.setViewports(nullptr, 0);
	// An empty offset array is allowed beside two buffers. The call fills uniforms 0 and 1, and
	// the offset set on uniform 1 below needs that binding.
	command.setUniformBuffers(0, buffers, Array<size_t>());
	command.setUniformOffset(1, 16, true);
	EXPECT_EQ(on.text(), "Command::setViewports(null, 0)\nCommand::setUniformBuffers(0, Array<Buffer> 2, Array<size_t> 0)\n"
						 "Command::setUniformOffset(1, 16, 1)\n");
}

// The rows share two buffers and two textures and run in table order, so a row sees what earlier
// ones wrote. The checks at the end depend on this order.
TEST(GraphicsRecorder, ComputeDataOperationsRecordTheirForm) {
	Device device;
	Compute compute = device.createCompute();
	Buffer a = device.createBuffer(Buffer::FlagStorage, 64);
	Buffer b = device.createBuffer(Buffer::FlagStorage, 32);
	Texture t = device.createTexture(Texture::Type2D, FormatRGBAu8n, Size(4, 4, 1));
	Texture u = device.createTexture(Texture::Type2D, FormatRGBAu8n, Size(4, 4, 1));
	ASSERT_TRUE(t.isCreated() && u.isCreated());
	const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	const uint32_t texel = 0x01020304;
	// Text for raw data stops at "0x" because the address changes from run to run. In the false
	// rows a range or size does not fit: 60 + 8 = 68 of 64 bytes, 20 + 16 = 36 of 32, a 16-byte
	// pixel given 8 bytes, and a 2 by 2 region at 3 in a texture 4 wide.
	const struct {
		std::function<bool()> call;
		const char *entry;
		bool result;
	} cases[] = {
		{[&] { return compute.setBuffer(a, 56, bytes, 8); }, "Compute::setBuffer(Buffer, 56, 0x", true},
		{[&] { return compute.setBuffer(a, 60, bytes, 8); }, "Compute::setBuffer(Buffer, 60, 0x", false},
		{[&] { return compute.setBuffer(b, bytes, 8); }, "Compute::setBuffer(Buffer, 0x", true},
		{[&] { return compute.setBuffer(b, nullptr); }, "Compute::setBuffer(Buffer, null)", false},
		{[&] { return compute.copyBuffer(a, 8, b, 4, 16); }, "Compute::copyBuffer(Buffer, 8, Buffer, 4, 16)", true},
		{[&] { return compute.copyBuffer(b, 20, a, 16); }, "Compute::copyBuffer(Buffer, 20, Buffer, 16)", false},
		{[&] { return compute.copyBuffer(a, b, 32); }, "Compute::copyBuffer(Buffer, Buffer, 32)", true},
		{[&] { return compute.copyBuffer(b, a); }, "Compute::copyBuffer(Buffer, Buffer)", true},
		{[&] { return compute.clearBuffer(a, FormatRu32, 4, bytes, 4); }, "Compute::clearBuffer(Buffer, ", true},
		{[&] { return compute.clearBuffer(a, FormatRGBAu32, bytes, 8); }, "Compute::clearBuffer(Buffer, ", false},
		{[&] { return compute.clearBuffer(a, FormatRu16, bytes); }, "Compute::clearBuffer(Buffer, ", true},
		{[&] { return compute.clearBuffer(a); }, "Compute::clearBuffer(Buffer)", true},
		{[&] { return compute.copyTexture(t, Origin(1, 1, 0), Slice(), u, Region(0, 0, 0, 2, 2, 1), Slice()); },
			"Compute::copyTexture(Texture, Origin(1 1 0), Slice(0 1 0 1 0 1), Texture, Region(0 0 0 2 2 1), Slice(0 1 0 1 0 1))", true},
		{[&] { return compute.copyTexture(t, Origin(3, 3, 0), u, Region(0, 0, 0, 2, 2, 1)); },
			"Compute::copyTexture(Texture, Origin(3 3 0), Texture, Region(0 0 0 2 2 1))", false},
		{[&] { return compute.copyTexture(t, Slice(), u, Slice()); }, "Compute::copyTexture(Texture, Slice(0 1 0 1 0 1), Texture, Slice(0 1 0 1 0 1))", true},
		{[&] { return compute.copyTexture(t, u); }, "Compute::copyTexture(Texture, Texture)", true},
		{[&] { return compute.clearTexture(t, Region(0, 0, 0, 2, 2, 1), Slice(), &texel); },
			"Compute::clearTexture(Texture, Region(0 0 0 2 2 1), Slice(0 1 0 1 0 1), address)", true},
		{[&] { return compute.clearTexture(t, Region(3, 3, 0, 2, 2, 1), &texel); }, "Compute::clearTexture(Texture, Region(3 3 0 2 2 1), address)", false},
		{[&] { return compute.clearTexture(t, Slice(), nullptr); }, "Compute::clearTexture(Texture, Slice(0 1 0 1 0 1), null)", true},
		{[&] { return compute.clearTexture(t, &texel); }, "Compute::clearTexture(Texture, address)", true},
	};
	for(const auto &test : cases) {
		SCOPED_TRACE(test.entry);
		JournalScope on;
		EXPECT_EQ(test.call(), test.result);
		EXPECT_EQ(on.text().rfind(test.entry, 0), 0u) << on.text();
	}
	// the operations reached the buffers: a was cleared last, b holds the bytes set first
	std::vector<uint8_t> read(64);
	ASSERT_TRUE(device.getBuffer(a, read.data(), read.size()));
	// The first row had put a 1 at this byte, so 0 shows that the clear of the whole buffer ran
	// after it.
	EXPECT_EQ(read[56], 0);
	ASSERT_TRUE(device.getBuffer(b, read.data(), 32));
	// The destination comes first in a copy. The first 32 bytes of b went to a and came back with
	// copyBuffer(b, a), before a was cleared, so b still starts with the eight bytes set at the
	// beginning.
	EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.begin() + 8), std::vector<uint8_t>(bytes, bytes + 8));
}
