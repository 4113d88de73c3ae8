// Textures, texture tables, samplers, queries, fences and tracings of the stand-in: the state they
// keep, the overload each call reached, and the input they refuse.
#include <Kalvoren/Device.h>

#include "EngineHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kalvoren;

namespace {

// Rounds up, so a partial block counts as a whole one: 13 pixels in blocks of 4 give (13 + 3) / 4
// = 4. The sum is 32-bit and would wrap for a size near 2^32; the callers here pass 13 at most.
size_t blocks(uint32_t size, uint32_t block) { return (size + block - 1) / block; }

// Bytes of a width x height x depth level of a format, block formats in whole blocks.
size_t levelBytes(Format format, uint32_t width, uint32_t height, uint32_t depth) {
	// The first factor is a size_t, so the whole product is computed in that width. Depth is not
	// divided into blocks. With 4 x 4 blocks of 8 bytes, a 13 x 7 level takes 4 * 2 * 1 * 8 = 64
	// bytes.
	return blocks(width, getFormatBlockWidth(format)) * blocks(height, getFormatBlockHeight(format)) * depth * getFormatBlockSize(format);
}

} // namespace

// Compares the memory a texture reports with a size worked out here from the format's block, for a
// single level, a mipmap chain and a layered cube. No width or height is a multiple of four, so
// formats with 4 x 4 blocks must round up at the edges.
TEST(GraphicsTexture, EveryFormatOwnsItsBytes) {
	// The loop leaves out the two end markers of the enumeration, so a format added between them
	// is tested without a change here.
	for(uint32_t f = FormatUnknown + 1; f < FormatNumFormats; f++) {
		Format format = Format(f);
		SCOPED_TRACE(getFormatName(format));
		// A block size of 0 would turn the expected sizes below into 0 and empty the checks of
		// meaning, so the test stops at such a format.
		ASSERT_NE(getFormatBlockSize(format), 0u);
		Texture plain, chain, cube;
		ASSERT_TRUE(plain.create2D(format, 13, 7));
		EXPECT_EQ(plain.getFormat(), format);
		EXPECT_EQ(plain.getMemory(), levelBytes(format, 13, 7, 1));
		// The longest side sets the number of levels: 9, 4, 2, 1 makes four. Depth shrinks along
		// with the other sides, which is why the sum below asks for it at each level.
		ASSERT_TRUE(chain.create3D(format, 9, 5, 3, Texture::FlagMipmaps));
		EXPECT_EQ(chain.getMipmaps(), 4u);
		size_t total = 0;
		for(uint32_t m = 0; m < chain.getMipmaps(); m++) total += levelBytes(format, chain.getWidth(m), chain.getHeight(m), chain.getDepth(m));
		EXPECT_EQ(chain.getMemory(), total);
		ASSERT_TRUE(cube.createCube(format, 6, 2));
		// Six faces times two layers. With 4 x 4 blocks a side of 6 takes two blocks, so the cube
		// holds 2 * 2 * 12 = 48 blocks.
		EXPECT_EQ(cube.getMemory(), levelBytes(format, 6, 6, 1) * 6 * 2);
	}
}

// Each case asks an existing texture for a shape it can't have. Creation must return false and
// also leave the old format, size and memory in place, so the checks after the call matter as much
// as its result.
TEST(GraphicsTexture, SizesPastMemoryAreRefused) {
	struct Case {
		const char *what;
		bool (*create)(Texture &texture);
	};
	// Some products overflow 64 bits: a 2D side of 2^32 - 1 squared, times 32 bytes, is about
	// 2^69. Others are plain large numbers: 8192 x 4096 x 16 bytes x 8 samples is 4 GiB, and 8192
	// x 8192 x 16 bytes is 1 GiB before the lower levels add about a third.
	const Case cases[] = {
		{"2D side past 2^32 bytes", [](Texture &t) { return t.create2D(FormatRGBAf64, 0xffffffffu, 0xffffffffu); }},
		{"2D layers past memory", [](Texture &t) { return t.create2D(FormatRGBAf32, 4096, 4096, 0xffffffffu); }},
		{"3D past memory", [](Texture &t) { return t.create3D(FormatRGBAf32, 0xffffffffu); }},
		{"cube layers past memory", [](Texture &t) { return t.createCube(FormatBC7RGBAu8n, 0x10000, 0xffffffffu); }},
		{"multisample past memory", [](Texture &t) { return t.create2D(FormatRGBAf32, 8192, 4096, Texture::FlagMultisample8); }},
		{"mipmaps past memory", [](Texture &t) { return t.create2D(FormatRGBAf32, 8192, 8192, Texture::FlagMipmaps); }},
		{"size 0", [](Texture &t) { return t.create(Texture::Type3D, FormatRu8, Size(4, 0, 4), 1); }},
		{"layers 0", [](Texture &t) { return t.create2D(FormatRu8, 4, 4, 0u, Texture::FlagNone); }},
		{"unknown flags", [](Texture &t) { return t.create2D(FormatRu8, 4, Texture::Flags(0xffffffffu)); }},
		{"format past the list", [](Texture &t) { return t.create2D(FormatNumFormats, 4); }},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Texture texture;
		// A fresh texture for each case, so one that was changed by mistake can't hide or cause a
		// failure in the next. Its 4 x 2 pixels of 4 bytes are the 32 bytes expected below.
		ASSERT_TRUE(texture.create2D(FormatRGBAu8n, 4, 2));
		EXPECT_FALSE(c.create(texture));
		// a refused creation leaves the texture as it was
		EXPECT_EQ(texture.getFormat(), FormatRGBAu8n);
		EXPECT_EQ(texture.getSize().width, 4u);
		EXPECT_EQ(texture.getMemory(), 32u);
	}
}

// The creation functions differ only in their parameters, so the journal line is what proves which
// overload ran. The getters then show that the parameters left out got their values: a single side
// fills the others, and layers become 1.
TEST(GraphicsTexture, EachCreationRecordsItsOverload) {
	struct Case {
		bool (*create)(Texture &texture);
		const char *entry;
		Texture::Type type;
		uint32_t width, height, depth, layers;
	};
	// Enumerators appear in the journal as numbers, a size as 4x4x1. The argument types pick the
	// overload: 3u is a layer count, while Texture::FlagRead in the same place is taken as flags
	// and prints as 1.
	const Case cases[] = {
		{[](Texture &t) { return t.create(Texture::TypeCube, FormatRu8, Size(4, 4, 1), 2); }, "Texture::create(3, 2, 4x4x1, 2, 0)", Texture::TypeCube, 4, 4, 1, 2},
		{[](Texture &t) { return t.create2D(FormatRu8, 8, 4, 3u, Texture::FlagRead); }, "Texture::create2D(2, 8, 4, 3, 1)", Texture::Type2D, 8, 4, 1, 3},
		{[](Texture &t) { return t.create2D(FormatRu8, 8, 4, Texture::FlagRead); }, "Texture::create2D(2, 8, 4, 1)", Texture::Type2D, 8, 4, 1, 1},
		{[](Texture &t) { return t.create2D(FormatRu8, 8, Texture::FlagRead); }, "Texture::create2D(2, 8, 1)", Texture::Type2D, 8, 8, 1, 1},
		{[](Texture &t) { return t.create3D(FormatRu8, 8, 4, 2, Texture::FlagRead); }, "Texture::create3D(2, 8, 4, 2, 1)", Texture::Type3D, 8, 4, 2, 1},
		{[](Texture &t) { return t.create3D(FormatRu8, 8, Texture::FlagRead); }, "Texture::create3D(2, 8, 1)", Texture::Type3D, 8, 8, 8, 1},
		{[](Texture &t) { return t.createCube(FormatRu8, 8, 2u, Texture::FlagRead); }, "Texture::createCube(2, 8, 2, 1)", Texture::TypeCube, 8, 8, 1, 2},
		{[](Texture &t) { return t.createCube(FormatRu8, 8, Texture::FlagRead); }, "Texture::createCube(2, 8, 1)", Texture::TypeCube, 8, 8, 1, 1},
	};
	// The expected lines spell the format as 2. If the enumeration is renumbered, this stops the
	// test with the real cause instead of eight wrong texts.
	ASSERT_EQ(uint32_t(FormatRu8), 2u);
	for(const Case &c : cases) {
		SCOPED_TRACE(c.entry);
		Texture texture;
		// The text is compared as a whole, so the journal opens after the texture exists and
		// nothing but the creation may come between here and the comparison.
		JournalScope journal;
		EXPECT_TRUE(c.create(texture));
		EXPECT_EQ(journal.text(), std::string(c.entry) + "\n");
		EXPECT_EQ(texture.getType(), c.type);
		Size size = texture.getSize();
		EXPECT_EQ(size.width, c.width);
		EXPECT_EQ(size.height, c.height);
		EXPECT_EQ(size.depth, c.depth);
		EXPECT_EQ(texture.getLayers(), c.layers);
		EXPECT_EQ(texture.getFaces(), c.type == Texture::TypeCube ? 6u : 1u);
	}
}

// A slice is a base and a count for faces, layers and levels. The cube has 6 faces, 2 layers and 3
// levels, and a slice that leaves any of these ranges must be refused by clears and copies, as
// source and as destination.
TEST(GraphicsTexture, SlicesPastTheTextureMoveNoByte) {
	Device device;
	Texture cube = device.createTextureCube(FormatRGBAu8n, 4, 2, Texture::FlagMipmaps);
	Texture other = device.createTextureCube(FormatRGBAu8n, 4, 2, Texture::FlagMipmaps);
	ASSERT_EQ(cube.getMipmaps(), 3u);
	// Some bases lie past the end, and Face(5, 2) starts inside but ends at 7. The huge counts
	// wrap in 32 bits: 1 + 0xffffffff is 0, so a check that compares base + count with the limit
	// would let them through. The last entry has zero layers, and an empty range is refused too.
	const Slice outside[] = {
		Slice(Face(6, 1)),
		Slice(Face(5, 2)),
		Slice(Face(1, 0xffffffffu)),
		Slice(Layer(2, 1)),
		Slice(Layer(1, 0xffffffffu)),
		Slice(Mipmap(3, 1)),
		Slice(Mipmap(2, 0xfffffffeu)),
		Slice(Layer(0, 0), Face(0, 1), Mipmap(0, 1)),
	};
	// Four bytes, one whole pixel of the cube's format.
	const uint32_t value = 0x01020304u;
	for(const Slice &slice : outside) {
		SCOPED_TRACE(testing::Message() << slice.face << "+" << slice.faces << " " << slice.layer << "+" << slice.layers << " " << slice.mipmap
										<< "+" << slice.mipmaps);
		EXPECT_FALSE(device.clearTexture(cube, slice, &value));
		EXPECT_FALSE(device.clearTexture(cube, Region(0, 0, 0, 1, 1, 1), slice, &value));
		EXPECT_FALSE(device.copyTexture(cube, slice, other, Slice()));
		EXPECT_FALSE(device.copyTexture(other, Slice(), cube, slice));
	}
	// the last face, layer and level are inside
	EXPECT_TRUE(device.clearTexture(cube, Slice(Layer(1, 1), Face(5, 1), Mipmap(2, 1)), &value));
	EXPECT_TRUE(device.copyTexture(other, Slice(Layer(1, 1), Face(5, 1), Mipmap(2, 1)), cube, Slice(Layer(1, 1), Face(5, 1), Mipmap(2, 1))));
	// The cube has levels 0 to 2. A query past them gives 0 and does not settle at the 1 x 1 of
	// the last level, so callers can tell a missing level from the smallest one.
	EXPECT_EQ(cube.getWidth(3), 0u);
	EXPECT_EQ(cube.getSize(7).width, 0u);
	EXPECT_EQ(cube.getRegion(3).height, 0u);
	EXPECT_EQ(cube.getSlice(3).mipmaps, 0u);
}

// Follows a table from refused descriptions through a filled slot to its clearing. The valid sizes
// end at MaxSize, included, and neither end marker of the type enumeration counts as a type.
TEST(GraphicsTexture, TablesHoldTexturesByIndex) {
	Device device;
	TextureTable table;
	EXPECT_FALSE(table.create(Texture::TypeUnknown, 4));
	EXPECT_FALSE(table.create(Texture::NumTypes, 4));
	EXPECT_FALSE(table.create(Texture::Type2D, 0));
	EXPECT_FALSE(table.create(Texture::Type2D, TextureTable::MaxSize + 1));
	ASSERT_TRUE(table.create(Texture::Type3D, 3));
	Texture volume = device.createTexture3D(FormatRf32, 4);
	// The last argument hands the texture over to the table. That is what isOwner() reports below
	// and why clearing the table also ends the texture that volume refers to.
	EXPECT_TRUE(device.setTextureTable(table, 2, volume, true));
	EXPECT_EQ(table.get(2).getInternalPtr(), volume.getInternalPtr());
	EXPECT_TRUE(table.isOwner(2));
	// Index 3 is the first past the table's three slots. Lookups outside it give an invalid handle
	// rather than a fault, the same answer as slot 0, which is inside but was never set.
	for(uint32_t index : {3u, 0xffffffffu}) {
		EXPECT_FALSE(table.get(index).isValidPtr());
		EXPECT_FALSE(table.isOwner(index));
	}
	EXPECT_FALSE(table.get(0).isValidPtr());
	EXPECT_EQ(table.getMemory(), volume.getMemory());
	// clearing a table drops its type and releases what it owns
	table.clear();
	EXPECT_FALSE(table.isCreated());
	EXPECT_EQ(table.getType(), Texture::TypeUnknown);
	EXPECT_EQ(table.getSize(), 0u);
	EXPECT_FALSE(volume.isCreated());
}

// Sets each parameter, tries values past the enumerations, then reads everything back from the
// sampler and from a copy made by setParameters(). The journal part at the end tells the overloads
// of the wrap mode and border color setters apart.
TEST(GraphicsState, SamplerParametersRoundTrip) {
	Sampler sampler;
	sampler.setFilter(Sampler::FilterBipoint);
	sampler.setAnisotropy(8);
	sampler.setWrapModeS(Sampler::WrapModeClamp);
	sampler.setWrapModeT(Sampler::WrapModeMirror);
	sampler.setWrapModeR(Sampler::WrapModeBorder);
	sampler.setLodMin(-2.5f);
	sampler.setLodMax(7.0f);
	sampler.setLodBias(0.1f);
	sampler.setBorderColor(Color(0.25f, 0.5f, 0.75f, 1.0f));
	sampler.setCompareFunc(Sampler::CompareFuncGreaterEqual);
	sampler.setReductionMode(Sampler::ReductionModeMax);
	// values past their enumeration are refused and leave the parameter as it was
	sampler.setFilter(Sampler::NumFilters);
	sampler.setWrapModeT(Sampler::NumWrapModes);
	// Two of the three modes are valid, yet the call must change none: S stays at clamp and T at
	// mirror, as the loop below checks.
	sampler.setWrapMode(Sampler::WrapModeRepeat, Sampler::WrapModeRepeat, Sampler::WrapMode(7));
	sampler.setCompareFunc(Sampler::NumCompareFunctions);
	sampler.setReductionMode(Sampler::ReductionMode(0xffffffffu));
	Sampler copy;
	copy.setParameters(sampler);
	for(const Sampler *s : {&sampler, &copy}) {
		EXPECT_EQ(s->getFilter(), Sampler::FilterBipoint);
		EXPECT_TRUE(s->isPointFilter());
		EXPECT_EQ(s->getAnisotropy(), 8u);
		EXPECT_TRUE(s->hasAnisotropy());
		EXPECT_EQ(s->getWrapModeS(), Sampler::WrapModeClamp);
		EXPECT_EQ(s->getWrapModeT(), Sampler::WrapModeMirror);
		EXPECT_EQ(s->getWrapModeR(), Sampler::WrapModeBorder);
		EXPECT_EQ(s->getLodMin(), -2.5f);
		EXPECT_EQ(s->getLodMax(), 7.0f);
		EXPECT_EQ(s->getLodBias(), 0.1f);
		EXPECT_EQ(s->getBorderColor().b, 0.75f);
		EXPECT_EQ(s->getCompareFunc(), Sampler::CompareFuncGreaterEqual);
		EXPECT_EQ(s->getReductionMode(), Sampler::ReductionModeMax);
	}
	// Opened after the setup, so the text holds just the four setters that follow. The color
	// overload prints as Color(...), the one with four floats as bare numbers.
	JournalScope journal;
	sampler.setWrapMode(Sampler::WrapModeRepeat);
	sampler.setWrapMode(Sampler::WrapModeRepeat, Sampler::WrapModeRepeat, Sampler::WrapModeRepeat);
	sampler.setBorderColor(1.0f, 0.0f, 0.0f, 1.0f);
	sampler.setBorderColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
	EXPECT_EQ(journal.text(),
		"Sampler::setWrapMode(1)\nSampler::setWrapMode(1, 1, 1)\nSampler::setBorderColor(1, 0, 0, 1)\n"
		"Sampler::setBorderColor(Color(0 1 0 1))\n");
	EXPECT_EQ(sampler.getWrapModeS(), Sampler::WrapModeRepeat);
	sampler.clear();
	EXPECT_EQ(sampler.getFilter(), Sampler().getFilter());
	EXPECT_EQ(sampler.getLodBias(), 0.0f);
}

// A query gives a result only after it has begun and ended on the device, so the first get() fails
// and the same query answers later. The journal then shows the arguments as they arrived, defaults
// included.
TEST(GraphicsState, QueryReadersRecordTheirArguments) {
	Device device;
	Query query;
	EXPECT_FALSE(query.create(Query::TypeUnknown));
	EXPECT_FALSE(query.create(Query::Type(7)));
	ASSERT_TRUE(query.create(Query::TypeSamples1));
	EXPECT_EQ(query.getTypeSize(), 4u);
	EXPECT_STREQ(query.getTypeName(), "Samples1");
	EXPECT_EQ(Query::getTypeName(Query::NumTypes), nullptr);
	uint32_t samples = 7;
	// nothing has ended: no result
	EXPECT_FALSE(query.get(&samples, sizeof(samples)));
	ASSERT_TRUE(device.beginQuery(query));
	EXPECT_TRUE(query.isBegan());
	device.endQuery(query);
	EXPECT_TRUE(query.isEnded());
	JournalScope journal;
	// A samples result has 4 bytes and the buffer 16. Only bytes 0 to 3 may be written: byte 3
	// turns from 0xee to 0 while byte 4 keeps its mark.
	uint8_t wide[16] = {0xee, 0xee, 0xee, 0xee, 0xee, 0xee};
	EXPECT_TRUE(query.get(wide, sizeof(wide), false));
	EXPECT_EQ(wide[3], 0u);
	EXPECT_EQ(wide[4], 0xeeu);
	bool status = false;
	EXPECT_EQ(query.getSamples(false, &status), 0u);
	EXPECT_TRUE(status);
	EXPECT_EQ(query.getTime(), 0u);
	// This query counts samples and has no statistics. The status was left true by the call
	// before, so reading false shows that the failure was written and not just left alone.
	Query::Statistics statistics = query.getStatistics(true, &status);
	EXPECT_FALSE(status);
	EXPECT_EQ(statistics.clipping_primitives, 0u);
	// The status pointer is recorded as a word, not as an address, so the text is the same in each
	// run. getTime() was called bare and shows its defaults, 1 and null.
	EXPECT_EQ(journal.text(),
		"Query::get(16, 0)\nQuery::getSamples(0, status)\nQuery::getTime(1, null)\nQuery::getStatistics(1, status)\n");
	query.clear();
	EXPECT_FALSE(query.isCreated());
	EXPECT_EQ(query.getTypeSize(), 0u);
}

// Creation keeps exactly the flags it was given. A second creation with an unknown bit, 0x10, is
// refused and leaves the fence as it was.
TEST(GraphicsState, FenceKeepsItsFlags) {
	Fence fence;
	EXPECT_FALSE(fence.isCreated());
	EXPECT_EQ(fence.getDescription().size(), 0u);
	ASSERT_TRUE(fence.create(Fence::FlagSignaled | Fence::FlagExtern));
	EXPECT_EQ(fence.getFlags(), Fence::FlagSignaled | Fence::FlagExtern);
	EXPECT_STREQ(fence.getFlagsName().get(), "Signaled Extern");
	EXPECT_TRUE(fence.isSignaled());
	EXPECT_FALSE(fence.create(Fence::Flags(0x10)));
	EXPECT_EQ(fence.getFlags(), Fence::FlagSignaled | Fence::FlagExtern);
	fence.clear();
	EXPECT_FALSE(fence.isCreated());
	EXPECT_EQ(fence.getFlags(), Fence::FlagNone);
}

// Fills the geometry lists to the last byte of a 48-byte buffer, then tries calls that overstep by
// little or by a lot. After each one the whole visible state must still be what the three add
// calls made.
TEST(GraphicsTracing, RefusedGeometryChangesNothing) {
	Device device;
	Buffer small = device.createBuffer(Buffer::FlagTracing, 48);
	Buffer big = device.createBuffer(Buffer::FlagTracing, 4096);
	Tracing triangles, bounds, instances;
	ASSERT_TRUE(triangles.create(Tracing::TypeTriangle));
	{
		JournalScope journal;
		ASSERT_TRUE(bounds.create(Tracing::TypeBound, Tracing::FlagUpdate | Tracing::FlagCompact));
		ASSERT_TRUE(instances.create(Tracing::TypeInstance));
		// Bounds are type 3, and update with compact makes flags 6; instances are type 1 without
		// flags.
		EXPECT_EQ(journal.text(), "Tracing::create(3, 6)\nTracing::create(1, 0)\n");
	}
	EXPECT_EQ(bounds.getFlags(), Tracing::Flags(6));
	// Four vertices of 12 bytes fill the 48 bytes exactly. The six 16-bit indices end at 16 + 12 =
	// 28, and two bounds of 24 bytes fill the buffer again, so the refusals below can be off by
	// one element.
	ASSERT_EQ(triangles.addVertexBuffer(4, FormatRGBf32, 12, small), 0u);
	ASSERT_EQ(triangles.addIndexBuffer(6, FormatRu16, small, 16), 0u);
	ASSERT_EQ(bounds.addBoundBuffer(2, 24, small), 0u);
	struct Refusal {
		const char *what;
		// Lambdas without captures convert to this plain function pointer, so all the objects are
		// passed in, used or not.
		void (*call)(Tracing &triangles, Tracing &bounds, Tracing &instances, Buffer &small, Buffer &big);
	};
	// Against 48 bytes, 5 vertices need 60, an offset of 1 makes the end 49, and 17 indices end at
	// 16 + 34 = 50 where 16 would just fit. 0xffffffff vertices of 12 bytes don't fit in 32 bits.
	// Calls that add the wrong kind of geometry must not lengthen the list either.
	const Refusal refusals[] = {
		{"geometry index past the list", [](Tracing &t, Tracing &, Tracing &, Buffer &, Buffer &big) { t.setVertexBuffer(1, 4, big); }},
		{"index with all bits", [](Tracing &t, Tracing &, Tracing &, Buffer &, Buffer &) { t.setNumVertices(0xffffffffu, 1); }},
		{"vertices past the buffer", [](Tracing &t, Tracing &, Tracing &, Buffer &small, Buffer &) { t.setVertexBuffer(0, 5, small); }},
		{"offset past the buffer", [](Tracing &t, Tracing &, Tracing &, Buffer &small, Buffer &) { t.setVertexBuffer(0, small, 1); }},
		{"count times stride overflows", [](Tracing &t, Tracing &, Tracing &, Buffer &, Buffer &) { t.setNumVertices(0, 0xffffffffu); }},
		{"indices past the buffer", [](Tracing &t, Tracing &, Tracing &, Buffer &small, Buffer &) { t.setIndexBuffer(0, 17, small, 16); }},
		{"bounds on triangles", [](Tracing &t, Tracing &, Tracing &, Buffer &, Buffer &big) { t.addBoundBuffer(1, 24, big); }},
		{"vertices on bounds", [](Tracing &, Tracing &b, Tracing &, Buffer &, Buffer &big) { b.addVertexBuffer(1, FormatRGBf32, 12, big); }},
		{"bounds past the buffer", [](Tracing &, Tracing &b, Tracing &, Buffer &small, Buffer &) { b.setNumBounds(0, 3); }},
		{"instances past the buffer", [](Tracing &, Tracing &, Tracing &i, Buffer &small, Buffer &) { i.setInstanceBuffer(1, small); }},
		{"instances on triangles", [](Tracing &t, Tracing &, Tracing &, Buffer &, Buffer &big) { t.setInstanceBuffer(1, big); }},
		{"an empty buffer", [](Tracing &t, Tracing &, Tracing &, Buffer &, Buffer &) {
			 Buffer empty = BufferTable().get(0);
			 t.setVertexBuffer(0, empty);
		 }},
	};
	// The objects are shared by all cases. A change that slips through shows first under the case
	// that made it, then in the later ones too, so read the first failure.
	for(const Refusal &r : refusals) {
		SCOPED_TRACE(r.what);
		r.call(triangles, bounds, instances, small, big);
		EXPECT_EQ(triangles.getNumGeometries(), 1u);
		EXPECT_EQ(triangles.getNumVertices(0), 4u);
		EXPECT_EQ(triangles.getVertexBuffer(0).getInternalPtr(), small.getInternalPtr());
		EXPECT_EQ(triangles.getVertexOffset(0), 0u);
		EXPECT_EQ(triangles.getNumIndices(0), 6u);
		EXPECT_EQ(triangles.getIndexOffset(0), 16u);
		EXPECT_EQ(bounds.getNumGeometries(), 1u);
		EXPECT_EQ(bounds.getNumBounds(0), 2u);
		EXPECT_EQ(instances.getNumInstances(), 0u);
		EXPECT_FALSE(instances.getInstanceBuffer().isValidPtr());
	}
	// Geometry 7 doesn't exist: getters answer with 0, the unknown format or an invalid buffer.
	EXPECT_EQ(triangles.getVertexStride(7), 0u);
	EXPECT_EQ(triangles.getIndexFormat(7), FormatUnknown);
	EXPECT_FALSE(triangles.getBoundBuffer(7).isValidPtr());
	instances.setInstanceBuffer(3, big, 64);
	EXPECT_EQ(instances.getNumInstances(), 3u);
	EXPECT_EQ(instances.getInstanceOffset(), 64u);
	EXPECT_STREQ(Tracing::getTypeName(Tracing::TypeBound), "Bound");
	EXPECT_EQ(Tracing::getTypeName(Tracing::NumTypes), nullptr);
	EXPECT_EQ(instances.getTracingAddress(), 0u);
	EXPECT_EQ(instances.getUpdateSize(), 0u);
	EXPECT_EQ(instances.getMemory(), 0u);
}
