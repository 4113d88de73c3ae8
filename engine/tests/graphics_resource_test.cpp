/*
 * Covers buffers, textures, tables, samplers, queries and fences, together with the Device calls
 * that fill, copy and clear them. The tests keep three states apart: an empty handle, a valid
 * object that holds nothing, and a created object with memory. Range checks are probed at the last
 * value that fits and the first that does not, and a refused call must leave earlier contents and
 * settings alone. Bytes are written and read back through Device, with pattern() as the source
 * where a misplaced copy has to show.
 */
#include <Kalvoren/Device.h>
#include <Kalvoren/Journal.h>

#include <gtest/gtest.h>

#include "BoundedChild.h"

#include <cstring>
#include <numeric>
#include <vector>

using namespace Kalvoren;

namespace {

// Gives the bytes 3, 10, 17 and so on, wrapping at 256. As 7 is odd, no value repeats within 256
// bytes, so a copy that is shifted or cut short does not compare equal.
std::vector<uint8_t> pattern(size_t size) {
	std::vector<uint8_t> ret(size);
	for(size_t i = 0; i < size; i++) ret[i] = uint8_t(i * 7 + 3);
	return ret;
}

} // namespace

TEST(GraphicsHandles, EmptyAndDefaultObjects) {
	// the default constructor makes a valid object holding nothing; an empty handle fails every call
	Buffer buffer;
	EXPECT_TRUE(buffer.isValidPtr());
	EXPECT_FALSE(buffer.isCreated());
	EXPECT_STREQ(buffer.getClassName(), "Buffer");
	// A table without entries hands out an empty handle, which is a simple way to get one.
	Buffer empty = BufferTable().get(0);
	EXPECT_FALSE(empty.isValidPtr());
	EXPECT_FALSE(empty.create(Buffer::FlagRead, 16));
	EXPECT_EQ(empty.getSize(), 0u);
	Device device;
	// Even a write of zero bytes fails, because the handle is looked at whatever the size.
	EXPECT_FALSE(device.setBuffer(empty, nullptr, 0));
	// An empty device passes its state on: what it creates is empty too, and its own calls return
	// false.
	Device invalid = device.createDevice(1);
	EXPECT_FALSE(invalid.isValidPtr());
	EXPECT_FALSE(invalid.createBuffer(Buffer::FlagRead, 16).isValidPtr());
	EXPECT_FALSE(invalid.flush());
	Context d3d(PlatformD3D12);
	// The platform of the context decides: a Direct3D 12 context gives an empty device, a Vulkan
	// one a working device.
	EXPECT_FALSE(Device(d3d).isValidPtr());
	Context vk(PlatformVK);
	EXPECT_EQ(Device(vk).getPlatform(), PlatformVK);
}

TEST(GraphicsHandles, CloneCopiesState) {
	Device device;
	Buffer buffer = device.createBuffer(Buffer::FlagStorage, 64);
	std::vector<uint8_t> data = pattern(64);
	ASSERT_TRUE(device.setBuffer(buffer, data.data(), data.size()));
	// clonePtr() makes a second object with its own memory, while the plain copy further down only
	// adds a reference to the same object.
	Buffer clone = buffer.clonePtr();
	EXPECT_NE(clone.getInternalPtr(), buffer.getInternalPtr());
	std::vector<uint8_t> read(64);
	ASSERT_TRUE(device.getBuffer(clone, read.data(), read.size()));
	EXPECT_EQ(read, data);
	Buffer shared = buffer;
	EXPECT_EQ(buffer.getCountPtr(), 2u);
	// destroyPtr() ends the object for all its handles, not just the one it is called on, so
	// buffer becomes invalid as well.
	shared.destroyPtr();
	EXPECT_FALSE(buffer.isValidPtr());
	EXPECT_FALSE(device.getBuffer(buffer, read.data(), read.size()));
}

#if !defined(__SANITIZE_ADDRESS__) // the sanitizer cannot run in a bounded address space
// A clone that finds no room for a copy of the memory is not created, so that no call reads or
// writes memory it does not have.
TEST(GraphicsHandles, ACloneWithoutRoomForItsMemoryIsNotCreated) {
	Device device;
	// 256u << 20 is 256 MiB, four times the bound used below. The originals are allocated first,
	// so inside the bound only the clones ask for large memory.
	Buffer buffer = device.createBuffer(Buffer::FlagStorage, 256u << 20);
	Texture texture = device.createTexture2D(FormatRGBAu8n, 8192);
	ASSERT_TRUE(buffer.isCreated() && texture.isCreated());
	int status = runBounded(64u << 20, [&] {
		Buffer buffer_clone = buffer.clonePtr();
		Texture texture_clone = texture.clonePtr();
		// The clone must still be a valid object; only its created state may be missing. The
		// return values tell the outcomes apart in the message at the end.
		if(!buffer_clone.isValidPtr() || buffer_clone.isCreated()) return 11;
		if(!texture_clone.isValidPtr() || texture_clone.isCreated()) return 12;
		const uint8_t zero[4] = {};
		if(device.clearBuffer(buffer_clone) || device.clearTexture(texture_clone, zero) || device.createMipmaps(texture_clone)) return 13;
		return 0;
	});
	EXPECT_EQ(status, 0) << "11: a buffer, 12: a texture clone created without memory, 13: a call on one of them succeeded, "
							"100: no limit, 101: an exception, above 128: a signal";
}
#endif

TEST(GraphicsBuffer, CreationAndFlags) {
	Buffer buffer;
	// 100 bytes are not a multiple of the 16-byte pixel of this format. The format does not
	// restrict the size of a buffer.
	EXPECT_TRUE(buffer.create(Buffer::FlagRead | Buffer::FlagWrite, 100, FormatRGBAf32));
	EXPECT_EQ(buffer.getSize(), 100u);
	EXPECT_EQ(buffer.getFormat(), FormatRGBAf32);
	EXPECT_EQ(buffer.getPlatform(), PlatformVK);
	EXPECT_STREQ(buffer.getFlagsName().get(), "Read Write");
	EXPECT_FALSE(buffer.create(Buffer::FlagRead, 0));
	EXPECT_FALSE(buffer.create(Buffer::FlagRead, Buffer::MaxSize + 1));
	EXPECT_FALSE(buffer.create(Buffer::Flags(1u << 21), 16));
	EXPECT_FALSE(buffer.create(Buffer::FlagRead, 16, FormatNumFormats));
	// Four refused creations came before this, and each had to leave the working buffer untouched.
	EXPECT_EQ(buffer.getSize(), 100u);
	buffer.clear();
	EXPECT_FALSE(buffer.isCreated());
	EXPECT_EQ(buffer.getSize(), 0u);
}

TEST(GraphicsBuffer, TransferRanges) {
	Device device;
	Buffer buffer = device.createBuffer(Buffer::FlagStorage, 256);
	Buffer other = device.createBuffer(Buffer::FlagStorage, 64);
	std::vector<uint8_t> data = pattern(64), read(256);
	struct Case {
		size_t offset, size;
		bool ok;
	};
	// 192 + 64 = 256 reaches the end exactly and 193 + 64 = 257 passes it. An empty range may
	// start at the end but not after it. In the last row the sum wraps around to 1, so a check
	// that only compares offset + size with 256 would let it through.
	const Case cases[] = {{0, 64, true}, {192, 64, true}, {193, 64, false}, {256, 0, true}, {257, 0, false}, {size_t(-1), 2, false}};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.offset);
		EXPECT_EQ(device.setBuffer(buffer, c.offset, data.data(), c.size), c.ok);
		EXPECT_EQ(device.getBuffer(buffer, c.offset, read.data(), c.size), c.ok);
		EXPECT_EQ(device.mapBuffer(buffer, c.offset, c.size) != nullptr, c.ok);
	}
	// The range at 192 was written by the second row; the refused write at 193 must not have
	// shifted it.
	ASSERT_TRUE(device.getBuffer(buffer, 192, read.data(), 64));
	EXPECT_TRUE(std::equal(data.begin(), data.end(), read.begin()));
	EXPECT_TRUE(buffer.isMapped());
	// The loop mapped the buffer three times with success, yet a single unmap ends the mapping and
	// a second one is refused.
	EXPECT_TRUE(device.unmapBuffer(buffer));
	EXPECT_FALSE(device.unmapBuffer(buffer));
	// copies between buffers, and a copy past the source changes nothing
	EXPECT_TRUE(device.copyBuffer(other, 0, buffer, 192, 64));
	// The destination comes first: 8 + 64 = 72 is past the 64 bytes of other, though the source
	// range would fit.
	EXPECT_FALSE(device.copyBuffer(other, 8, buffer, 0, 64));
	std::vector<uint8_t> copy(64);
	ASSERT_TRUE(device.getBuffer(other, copy.data(), 64));
	EXPECT_EQ(copy, data);
	// a clear repeats one pixel of the format
	uint32_t value = 0x11223344u;
	// Without a length the clear runs from byte 8 to the end, which is 56 bytes or 14 copies of
	// the value.
	EXPECT_TRUE(device.clearBuffer(other, FormatRu32, 8, &value, sizeof(value)));
	// A pixel of this format has 16 bytes and only 4 are given.
	EXPECT_FALSE(device.clearBuffer(other, FormatRGBAu32, 0, &value, sizeof(value)));
	ASSERT_TRUE(device.getBuffer(other, copy.data(), 64));
	for(size_t i = 8; i < 64; i += 4) EXPECT_EQ(std::memcmp(copy.data() + i, &value, 4), 0) << i;
	EXPECT_TRUE(device.clearBuffer(other));
	ASSERT_TRUE(device.getBuffer(other, copy.data(), 64));
	// Unsigned bytes cannot cancel out, so a sum of 0 means every byte is 0.
	EXPECT_EQ(std::accumulate(copy.begin(), copy.end(), 0u), 0u);
	device.releaseBuffer(other);
	EXPECT_FALSE(other.isCreated());
	EXPECT_FALSE(device.setBuffer(other, data.data(), 1));
}

TEST(GraphicsTexture, CreationAndSizes) {
	struct Case {
		bool ok;
		Texture::Type type;
		uint32_t width, height, depth, faces, layers, mipmaps;
		size_t memory;
	};
	Texture t2, t3, cube, layered, mips, block, bad;
	// The textures are created while this array is being built, and the second member of each pair
	// keeps the result. The mipmapped one has levels 8x4, 4x2, 2x1 and 1x1, which is 43 texels of
	// 4 bytes. The block format rounds 10x6 up to 3x2 blocks of 8 bytes.
	const std::pair<Case, bool> cases[] = {
		{{true, Texture::Type2D, 16, 8, 1, 1, 1, 1, 16 * 8 * 4}, t2.create2D(FormatRGBAu8n, 16, 8)},
		{{true, Texture::Type3D, 4, 4, 4, 1, 1, 1, 4 * 4 * 4 * 16}, t3.create3D(FormatRGBAf32, 4)},
		{{true, Texture::TypeCube, 8, 8, 1, 6, 2, 1, 8 * 8 * 2 * 6 * 2}, cube.createCube(FormatRGu8n, 8, 2)},
		{{true, Texture::Type2D, 8, 8, 1, 1, 3, 1, 8 * 8 * 3}, layered.create2D(FormatRu8, 8, 8, 3)},
		{{true, Texture::Type2D, 8, 4, 1, 1, 1, 4, (32 + 8 + 2 + 1) * 4}, mips.create2D(FormatRf32, 8, 4, Texture::FlagMipmaps)},
		{{true, Texture::Type2D, 10, 6, 1, 1, 1, 1, 3 * 2 * 8}, block.create2D(FormatBC1RGBu8n, 10, 6)},
	};
	for(const auto &c : cases) EXPECT_TRUE(c.second);
	// The order must match the rows of cases, since both are read with the same index.
	const Texture *textures[] = {&t2, &t3, &cube, &layered, &mips, &block};
	for(size_t i = 0; i < 6; i++) {
		const Case &c = cases[i].first;
		const Texture &t = *textures[i];
		SCOPED_TRACE(i);
		EXPECT_EQ(t.getType(), c.type);
		EXPECT_EQ(t.getWidth(), c.width);
		EXPECT_EQ(t.getHeight(), c.height);
		EXPECT_EQ(t.getDepth(), c.depth);
		EXPECT_EQ(t.getFaces(), c.faces);
		EXPECT_EQ(t.getLayers(), c.layers);
		EXPECT_EQ(t.getMipmaps(), c.mipmaps);
		EXPECT_EQ(t.getMemory(), c.memory);
	}
	EXPECT_EQ(mips.getWidth(2), 2u);
	// Halving a height of 4 three times would give 0; a level never gets smaller than 1. Past the
	// last level the size does read 0, as the next check shows.
	EXPECT_EQ(mips.getHeight(3), 1u);
	EXPECT_EQ(mips.getWidth(4), 0u);
	EXPECT_EQ(mips.findMipmap(Size(2, 1, 1)), 2u);
	// The search wants an exact size: level 2 is 2x1, and no level is 3x1.
	EXPECT_EQ(mips.findMipmap(Size(3, 1, 1)), String::Maxu32);
	EXPECT_EQ(mips.getSlice(1).mipmap, 1u);
	EXPECT_EQ(mips.getSlice(9).mipmaps, 0u);
	// refused creations leave the texture as it was
	EXPECT_FALSE(bad.create2D(FormatRGBAf32, 1u << 31, 1u << 31));
	EXPECT_FALSE(bad.create2D(FormatRGBAf32, 0, 4));
	EXPECT_FALSE(bad.create2D(FormatUnknown, 4, 4));
	// The faces of a cube are square, so 4x8 is refused; the next line is refused because a 2D
	// texture has a depth of 1.
	EXPECT_FALSE(bad.create(Texture::TypeCube, FormatRGBAu8n, Size(4, 8, 1), 1));
	EXPECT_FALSE(bad.create(Texture::Type2D, FormatRGBAu8n, Size(4, 4, 2), 1));
	EXPECT_FALSE(bad.create(Texture::NumTypes, FormatRGBAu8n, Size(4, 4, 1), 1));
	EXPECT_FALSE(t2.create2D(FormatRGBAf32, 0xffffffffu, 0xffffffffu, 0xffffffffu));
	EXPECT_EQ(t2.getWidth(), 16u);
	EXPECT_FALSE(bad.isCreated());
	Texture ms;
	EXPECT_TRUE(ms.create2D(FormatRGBAu8n, 4, 4, Texture::FlagMultisample4 | Texture::FlagTarget));
	EXPECT_EQ(ms.getMultisample(), 4u);
	// The names follow the library's own order, not the order in which the flags were combined.
	EXPECT_STREQ(ms.getFlagsName().get(), "Target Multisample4");
	EXPECT_STREQ(Texture::getTypeName(Texture::TypeCube), "Cube");
	EXPECT_EQ(Texture::getTypeName(Texture::NumTypes), nullptr);
}

TEST(GraphicsTexture, CopyAndClear) {
	Device device;
	Texture a = device.createTexture2D(FormatRu8, 8, 8);
	Texture b = device.createTexture2D(FormatRu8, 8, 8);
	Texture wide = device.createTexture2D(FormatRGBAu8n, 8, 8);
	uint8_t one = 7, two = 9;
	ASSERT_TRUE(device.clearTexture(a, &one));
	EXPECT_TRUE(device.clearTexture(a, Region(2, 2, 0, 2, 2, 1), &two));
	// Two texels from x = 7 would need column 8 of a texture that ends at 7.
	EXPECT_FALSE(device.clearTexture(a, Region(7, 0, 0, 2, 1, 1), &two));
	EXPECT_TRUE(device.copyTexture(b, a));
	// The sizes agree, but a texel has one byte in one texture and four in the other.
	EXPECT_FALSE(device.copyTexture(wide, a));
	EXPECT_TRUE(device.copyTexture(b, Origin(0, 0, 0), a, Region(2, 2, 0, 2, 2, 1)));
	EXPECT_FALSE(device.copyTexture(b, Origin(7, 7, 0), a, Region(2, 2, 0, 2, 2, 1)));
	Texture cube = device.createTextureCube(FormatRu8, 4);
	// Face 5 is the last of six, so one face from there is fine and two are not.
	EXPECT_TRUE(device.clearTexture(cube, Slice(Face(5, 1)), &one));
	EXPECT_FALSE(device.clearTexture(cube, Slice(Face(5, 2)), &one));
	Texture block = device.createTexture2D(FormatBC1RGBu8n, 8, 8);
	EXPECT_TRUE(device.clearTexture(block, Region(4, 4, 0, 4, 4, 1), nullptr));
	// Compressed data can be cleared only in whole 4x4 blocks, and x = 2 would cut through one.
	// The region at 4, 4 above starts on a block edge.
	EXPECT_FALSE(device.clearTexture(block, Region(2, 0, 0, 4, 4, 1), nullptr));
	Texture mips = device.createTexture2D(FormatRGBAu8n, 8, 8, Texture::FlagMipmaps);
	EXPECT_TRUE(device.createMipmaps(mips));
	EXPECT_FALSE(device.createMipmaps(block));
}

TEST(GraphicsTables, HoldBuffersAndTextures) {
	Device device;
	Buffer b0 = device.createBuffer(Buffer::FlagStorage, 16), b1 = device.createBuffer(Buffer::FlagStorage, 32);
	Array<Buffer> buffers;
	buffers.append(b0);
	buffers.append(b1);
	// The second argument hands ownership to the table, so clearing the table later also releases
	// b0 and b1.
	BufferTable table = device.createBufferTable(buffers, true);
	EXPECT_EQ(table.getSize(), 2u);
	EXPECT_EQ(table.get(1).getInternalPtr(), b1.getInternalPtr());
	EXPECT_TRUE(table.isOwner(0));
	EXPECT_FALSE(table.isOwner(2));
	EXPECT_FALSE(table.get(2).isValidPtr());
	// The sum of the two buffers, 16 + 32.
	EXPECT_EQ(table.getMemory(), 48u);
	BufferTable sized = device.createBufferTable(4);
	EXPECT_TRUE(device.setBufferTable(sized, 3, b0));
	EXPECT_FALSE(device.setBufferTable(sized, 4, b0));
	// Two buffers from slot 3 would need slot 4, which a table of four does not have.
	EXPECT_FALSE(device.setBufferTable(sized, 3, buffers));
	EXPECT_FALSE(sized.isOwner(3));
	// Other references do not protect an owned buffer: b0 also sits in the table named sized and
	// is still released here.
	table.clear();
	EXPECT_FALSE(b0.isCreated());
	TextureTable textures = device.createTextureTable(Texture::Type2D, 2);
	Texture texture = device.createTexture2D(FormatRGBAu8n, 4);
	Texture cube = device.createTextureCube(FormatRGBAu8n, 4);
	EXPECT_TRUE(device.setTextureTable(textures, 1, texture));
	EXPECT_FALSE(device.setTextureTable(textures, 0, cube));
	EXPECT_STREQ(textures.getTypeName(), "2D");
	// An empty slot adds nothing, so the table reports just the one texture set at index 1.
	EXPECT_EQ(textures.getMemory(), texture.getMemory());
}

TEST(GraphicsState, SamplerQueryFence) {
	Sampler sampler;
	sampler.setFilter(Sampler::FilterTrilinear);
	// An invalid filter is ignored and the previous one stays, whereas the anisotropy below is
	// lowered to the limit of 16.
	sampler.setFilter(Sampler::NumFilters);
	EXPECT_EQ(sampler.getFilter(), Sampler::FilterTrilinear);
	sampler.setAnisotropy(64);
	EXPECT_EQ(sampler.getAnisotropy(), 16u);
	sampler.setWrapMode(Sampler::WrapModeClamp, Sampler::WrapModeMirror, Sampler::WrapModeBorder);
	EXPECT_EQ(sampler.getWrapModeT(), Sampler::WrapModeMirror);
	sampler.setLodBias(0.1f);
	EXPECT_EQ(sampler.getLodBias(), 0.1f);
	sampler.setBorderColor(1.0f, 0.5f, 0.25f, 1.0f);
	Sampler copy;
	copy.setParameters(sampler);
	EXPECT_EQ(copy.getBorderColor().g, 0.5f);
	EXPECT_EQ(copy.getWrapModeR(), Sampler::WrapModeBorder);

	Device device;
	Query query = device.createQuery(Query::TypeStatistics);
	EXPECT_EQ(query.getTypeSize(), sizeof(Query::Statistics));
	EXPECT_FALSE(query.isAvailable());
	EXPECT_TRUE(device.beginQuery(query));
	// A query that is already running cannot be started again. Its result becomes available only
	// once endQuery() has been called.
	EXPECT_FALSE(device.beginQuery(query));
	device.endQuery(query);
	EXPECT_TRUE(query.isAvailable());
	uint8_t small[8];
	// Eight bytes are too few for a Statistics record, so nothing may be written and the call
	// fails.
	EXPECT_FALSE(query.get(small, sizeof(small)));
	bool status = false;
	Query::Statistics statistics = query.getStatistics(true, &status);
	EXPECT_TRUE(status);
	// Nothing was drawn between begin and end, so the vertex count is 0.
	EXPECT_EQ(statistics.num_vertices, 0u);
	EXPECT_FALSE(device.createQuery(Query::NumTypes).isValidPtr());

	Fence fence = device.createFence(Fence::FlagShared | Fence::FlagSemaphore);
	EXPECT_STREQ(fence.getFlagsName().get(), "Semaphore Shared");
	EXPECT_FALSE(fence.isSignaled());
	EXPECT_TRUE(device.signalFence(fence));
	EXPECT_TRUE(fence.isSignaled());
	EXPECT_TRUE(device.waitFence(fence));
	EXPECT_FALSE(Fence().create(Fence::Flags(16)));
	// Pins the size of the structure: adding or resizing a field of Features fails here until the
	// number is updated.
	EXPECT_EQ(sizeof(Device::Features), 200u);
	EXPECT_EQ(device.getFeatures().vendorID, 0x1af4u);
}
