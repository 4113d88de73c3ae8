/*
 * Exercises index arrays and vertex attributes in main memory: typed storage, converting copies,
 * statistics, conversions between types and formats, and the answers to bad input. Objects are
 * reached through handles: copying a handle shares the storage, clonePtr() makes a separate one,
 * and an added view pins the storage against resizing. Failures show as false, 0, a null pointer
 * or an invalid handle, and some also leave a log line. The last tests cover those log lines,
 * refused sizes, empty handles and the zeroing of new storage.
 */
#include <Kalvoren/Log.h>
#include <Kalvoren/Mesh.h>

#include "EngineHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Kalvoren;

namespace {

// Vectors as lists, for gtest's comparisons.
template <class Vector> std::vector<double> values(const Vector &v) { return std::vector<double>(v.data(), v.data() + Vector::Components); }

} // namespace

// Index arrays

TEST(MeshIndices, StoresEveryIndexFormat) {
	for(Format format : {FormatRu8, FormatRu16, FormatRu32}) {
		MeshIndices indices(MeshIndices::TypeTriangle, format, 6, "tri");
		ASSERT_EQ(indices.getSize(), 6u);
		EXPECT_EQ(indices.getStride(), getFormatPixelSize(format));
		EXPECT_EQ(indices.getBytes(), 6u * getFormatPixelSize(format));
		indices.set(0, 1, 2, 3);
		// The largest values stay below 256 so that the same checks hold for the 8-bit format.
		indices.set(3, 250, 251, 252);
		uint32_t a, b, c;
		indices.get(3, a, b, c);
		EXPECT_EQ(indices.get(0), 1u);
		EXPECT_EQ(c, 252u);
		EXPECT_EQ(indices.getMinIndex(), 1u);
		EXPECT_EQ(indices.getMaxIndex(), 252u);
		// values are cut to the format
		indices.set(5, 0x12345);
		// Only the low bits remain, without an error: 0x12345 becomes 0x45 in 8 bits and 0x2345 in
		// 16.
		uint32_t expected = format == FormatRu8 ? 0x45u : format == FormatRu16 ? 0x2345u : 0x12345u;
		EXPECT_EQ(indices.get(5), expected);
		// past the size nothing is written and 0 read
		indices.set(6, 9);
		// 0 is also a valid index, so the null pointer or the size is what tells a read past the
		// end from a stored 0.
		EXPECT_EQ(indices.get(6), 0u);
		EXPECT_EQ(indices.getPtr(6), nullptr);
	}
	// A constructor cannot return false, so a format that is no index format shows as an array of
	// size 0.
	MeshIndices wrong(MeshIndices::TypeTriangle, FormatRGBf32, 3, nullptr);
	EXPECT_EQ(wrong.getSize(), 0u);
}

TEST(MeshIndices, PrimitiveSizesAndPredicates) {
	const std::pair<MeshIndices::Type, uint32_t> sizes[] = {{MeshIndices::TypeUnknown, 0}, {MeshIndices::TypePoint, 1}, {MeshIndices::TypeLine, 2},
		{MeshIndices::TypeTriangle, 3}, {MeshIndices::TypeQuadrilateral, 4}, {MeshIndices::TypeTetrahedron, 4}, {MeshIndices::TypeMaterial, 1},
		{MeshIndices::TypeEdge, 1}, {MeshIndices::Type(99), 0}};
	// The unknown type and numbers outside the enumeration give 0, so check the result before
	// dividing by it.
	for(auto &size : sizes) EXPECT_EQ(MeshIndices::getPrimitiveSize(size.first), size.second) << size.first;
	EXPECT_STREQ(MeshIndices::getTypeName(MeshIndices::TypeQuadrilateral), "Quadrilateral");
	EXPECT_STREQ(MeshIndices::getTypeName(MeshIndices::Type(1000)), "Invalid");
	MeshIndices direct(MeshIndices::TypePoint, FormatRu16, 4, nullptr);
	for(uint32_t i = 0; i < 4; i++) direct.set(i, i);
	// Direct means that index i holds i.
	EXPECT_TRUE(direct.isDirect());
	EXPECT_TRUE(direct.isUniform());
	MeshIndices partial(MeshIndices::TypeTriangle, FormatRu16, 4, nullptr);
	// Four indices leave a triangle incomplete, since 4 % 3 is 1.
	EXPECT_FALSE(partial.isUniform());
}

TEST(MeshIndices, DataCopiesConvertRepeatAndStayInBounds) {
	MeshIndices indices(MeshIndices::TypeTriangle, FormatRu16, 7, nullptr);
	const uint8_t src[] = {1, 2, 3};
	// With the last argument true the repeats are not counted: three one-byte values take 3 bytes.
	// With false they are: 3 * 2 * 4 is 24.
	EXPECT_EQ(indices.getDataBytes(FormatRu8, 3, 2, true), 3u);
	EXPECT_EQ(indices.getDataBytes(FormatRu32, 3, 2, false), 24u);
	// a size past the array counts the array
	EXPECT_EQ(indices.getDataBytes(FormatUnknown, 100, 1, true), 14u);
	EXPECT_EQ(indices.getDataBytes(FormatRGBf32, 3, 1, true), 0u);
	// Three values repeated three times would be nine, and the copy stops at the seventh, the end
	// of the array.
	ASSERT_TRUE(indices.setData(src, FormatRu8, 3, 3));
	const uint32_t expected[] = {1, 2, 3, 1, 2, 3, 1};
	for(uint32_t i = 0; i < 7; i++) EXPECT_EQ(indices.get(i), expected[i]);
	// The buffer is larger than needed and filled with a marker, so a write past the 3 * 2
	// requested values would show.
	std::vector<uint32_t> out(14, 0xdeadbeef);
	ASSERT_TRUE(indices.getData(out.data(), FormatRu32, 3, 2));
	EXPECT_EQ(out, std::vector<uint32_t>({1, 2, 3, 1, 2, 3, 0xdeadbeef, 0xdeadbeef, 0xdeadbeef, 0xdeadbeef, 0xdeadbeef, 0xdeadbeef, 0xdeadbeef, 0xdeadbeef}));
	// Writes the value 9 twice from offset 5; index 4 has to keep its 2.
	indices.setData(9u, 2, 5);
	EXPECT_EQ(indices.get(4), 2u);
	EXPECT_EQ(indices.get(5), 9u);
	EXPECT_EQ(indices.get(6), 9u);
	// an offset past the end fills nothing
	indices.setData(7u, 0, 100);
	EXPECT_EQ(indices.get(6), 9u);
	EXPECT_FALSE(indices.setData(src, FormatRGBAf32, 1, 1));
}

TEST(MeshIndices, ViewsPinTheStorage) {
	MeshIndices indices(MeshIndices::TypeTriangle, FormatRu16, 9, nullptr);
	const void *data = indices.getData();
	MeshIndices other = indices;
	indices.addView();
	// The count belongs to the shared storage, so a view added through one handle is seen through
	// the other.
	EXPECT_EQ(other.getNumViews(), 1u);
	// While a view exists, resizing and re-creating are refused and clear() does nothing, so the
	// raw pointer taken above stays valid.
	EXPECT_FALSE(other.setSize(100));
	EXPECT_FALSE(other.create(MeshIndices::TypeTriangle, FormatRu32, 3));
	other.clear();
	EXPECT_EQ(indices.getSize(), 9u);
	EXPECT_EQ(indices.getData(), data);
	indices.removeView();
	EXPECT_TRUE(other.setSize(100));
	// Resized through one handle and read through the other, as both share the storage.
	EXPECT_EQ(indices.getSize(), 100u);
	// a view outliving every owner still lets go
	MeshIndices last(MeshIndices::TypePoint, FormatRu8, 4, nullptr);
	last.addView();
	MeshIndices view = last;
	// The order matters: this handle first gives up its ownership, then the last owner lets go.
	// The view must still be removable through the handle that is no longer valid.
	view.unacquirePtr();
	last.clearPtr();
	EXPECT_FALSE(view.isValidPtr());
	view.removeView();
	EXPECT_EQ(view.getNumViews(), 0u);
}

TEST(MeshIndices, ConversionsBetweenTypesAndFormats) {
	MeshIndices quads(MeshIndices::TypeQuadrilateral, FormatRu16, 8, nullptr);
	for(uint32_t i = 0; i < 8; i++) quads.set(i, i);
	MeshIndices triangles = quads.toType(MeshIndices::TypeTriangle);
	ASSERT_EQ(triangles.getSize(), 12u);
	// Each quadrilateral a, b, c, d becomes the triangles a, b, c and a, c, d, so 4 to 7 give 4,
	// 5, 6 and 4, 6, 7.
	const uint32_t expected[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
	for(uint32_t i = 0; i < 12; i++) EXPECT_EQ(triangles.get(i), expected[i]);
	MeshIndices lines = triangles.toType(MeshIndices::TypeLine);
	// two quads split in two: 5 unique edges each
	EXPECT_EQ(lines.getSize(), 20u);
	// Shared corners are merged: twelve triangle indices refer to eight different vertices.
	MeshIndices points = triangles.toType(MeshIndices::TypePoint);
	EXPECT_EQ(points.getSize(), 8u);
	// Points do not tell which vertices form a triangle, so the result is an invalid handle.
	EXPECT_FALSE(points.toType(MeshIndices::TypeTriangle).isValidPtr());
	MeshIndices wide = triangles.toFormat(FormatRu32);
	EXPECT_EQ(wide.getFormat(), FormatRu32);
	// The comparison goes by the index values, so a 32-bit copy equals its 16-bit source.
	EXPECT_EQ(wide.compare(triangles), 0);
	wide.set(0, 5);
	EXPECT_EQ(wide.compare(triangles), 1);
	MeshIndices small(MeshIndices::TypeTriangle, FormatRu8, 3, nullptr);
	// The offset of 300 is added to each appended index and does not fit 8 bits, so the array
	// widens to 16 bits. The first appended index is 0 + 300, and the size becomes 3 + 12.
	small.addIndices(triangles, 300, true);
	EXPECT_EQ(small.getFormat(), FormatRu16);
	EXPECT_EQ(small.get(3), 300u);
	EXPECT_EQ(small.getSize(), 15u);
}

// Attributes

TEST(MeshAttribute, ValuesThroughEveryPlainFormat) {
	struct Case {
		Format format;
		Vector4f value;
		Vector4f expected;
	};
	// Expected values differ from the input where the format cannot hold it. A component the
	// format lacks reads back as 0, normalised formats clamp 2 to 1 and -1 to 0, and 9.6 stored as
	// an integer rounds to 10.
	const Case cases[] = {
		{FormatRGBAf32, Vector4f(1.5f, -2.0f, 3.25f, 4.0f), Vector4f(1.5f, -2.0f, 3.25f, 4.0f)},
		{FormatRGBf16, Vector4f(0.5f, -1.0f, 1024.0f, 9.0f), Vector4f(0.5f, -1.0f, 1024.0f, 0.0f)},
		{FormatRGBAu8n, Vector4f(1.0f, 0.0f, 2.0f, -1.0f), Vector4f(1.0f, 0.0f, 1.0f, 0.0f)},
		{FormatRGi16n, Vector4f(-1.0f, 1.0f, 0.0f, 0.0f), Vector4f(-1.0f, 1.0f, 0.0f, 0.0f)},
		{FormatRGBi32, Vector4f(-7.0f, 8.0f, 9.6f, 0.0f), Vector4f(-7.0f, 8.0f, 10.0f, 0.0f)},
		{FormatRf64, Vector4f(0.1f, 0.0f, 0.0f, 0.0f), Vector4f(0.1f, 0.0f, 0.0f, 0.0f)},
	};
	for(const Case &c : cases) {
		MeshAttribute attribute(MeshAttribute::TypeTexCoord, c.format, 3, "a", 0);
		ASSERT_EQ(attribute.getStride(), getFormatPixelSize(c.format));
		// Element 2 is the last of three, so this also checks the upper bound; element 3 below
		// must be refused.
		ASSERT_TRUE(attribute.setVector(2, c.value));
		Vector4f v = attribute.getVector(2);
		for(uint32_t i = 0; i < 4; i++) EXPECT_FLOAT_EQ(v.data()[i], c.expected.data()[i]) << getFormatName(c.format) << " " << i;
		EXPECT_FALSE(attribute.setVector(3, c.value));
	}
	// A block-compressed format has no single elements to address, so the attribute is left empty.
	MeshAttribute block(MeshAttribute::TypeColor, FormatBC1RGBu8n, 4, nullptr, 0);
	EXPECT_EQ(block.getSize(), 0u);
}

TEST(MeshAttribute, ElementAndDataCopiesHonourSizeAndStride) {
	MeshAttribute attribute(MeshAttribute::TypePosition, FormatRGBf32, 4, "position", 0);
	std::vector<float> src(4 * 4);
	for(uint32_t i = 0; i < src.size(); i++) src[i] = float(i);
	// outside elements 16 bytes apart: 3 of them touch 2 * 16 + 12 bytes
	EXPECT_EQ(attribute.getDataBytes(3, 16), 44u);
	// Size 0 stands for all elements and stride 0 for tightly packed ones: 4 * 12 bytes.
	EXPECT_EQ(attribute.getDataBytes(0, 0), 48u);
	// The size is cut to the four elements present. The stride of 8 is smaller than the element,
	// so the last one counts 8 bytes instead of 12.
	EXPECT_EQ(attribute.getDataBytes(10, 8), 3u * 8u + 8u);
	ASSERT_TRUE(attribute.setData(src.data(), 3, 16));
	// A source stride of 16 bytes is four floats, so element 1 starts at src[4] and the z of
	// element 2 is src[10]. Element 3 was not part of the copy and remains zero.
	EXPECT_EQ(attribute.getVector(1).x, 4.0f);
	EXPECT_EQ(attribute.getVector(2).z, 10.0f);
	EXPECT_EQ(attribute.getVector(3).x, 0.0f);
	std::vector<float> out(8, -1.0f);
	// a stride smaller than the element moves only that many bytes
	ASSERT_TRUE(attribute.getData(out.data(), 2, 8));
	EXPECT_EQ(out, std::vector<float>({0, 1, 4, 5, -1, -1, -1, -1}));
	float value[3] = {7, 8, 9};
	// The size given is far larger than the element. The copy has to stop at the element's 12
	// bytes, or it would read past the end of value.
	EXPECT_TRUE(attribute.setValue(3, value, sizeof(value) + 100));
	EXPECT_EQ(attribute.getVector(3).y, 8.0f);
	EXPECT_FALSE(attribute.setValue(4, value, sizeof(value)));
	EXPECT_EQ(attribute.get<Vector3f>(3)->z, 9.0f);
	// A type larger than the element gives null, as does an index past the end, so check the
	// pointer before using it.
	EXPECT_EQ(attribute.get<Vector4f>(3), nullptr);
	EXPECT_EQ(attribute.get<Vector3f>(4), nullptr);
}

TEST(MeshAttribute, StatisticsAgainstDirectSums) {
	MeshAttribute attribute(MeshAttribute::TypePosition, FormatRGBf32, 4, nullptr, 0);
	const Vector3f points[] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 4, 0), Vector3f(2, 4, 2)};
	for(uint32_t i = 0; i < 4; i++) attribute.setVector(i, Vector4f(points[i], 1.0f));
	BoundBoxf box = attribute.getBoundBox();
	EXPECT_EQ(values(box.min), values(Vector3f(0, 0, 0)));
	EXPECT_EQ(values(box.max), values(Vector3f(2, 4, 2)));
	BoundSpheref sphere = attribute.getBoundSphere();
	// Only containment is tested, with a small margin for rounding; the sphere need not be the
	// smallest one.
	for(const Vector3f &p : points) EXPECT_LE(length(p - sphere.center), sphere.radius + 1e-5f);
	Matrix4x3f covariance = attribute.getCovarianceMatrix();
	// mean (1, 2, 0.5): var x = 1, var y = 4, cov(x, z) = 0.5
	EXPECT_FLOAT_EQ(covariance.m00, 1.0f);
	EXPECT_FLOAT_EQ(covariance.m11, 4.0f);
	EXPECT_FLOAT_EQ(covariance.m02, 0.5f);
	EXPECT_FLOAT_EQ(covariance.m20, 0.5f);
	// A clone has its own storage, so the transform leaves the source as it was. With a shared
	// handle the comparisons below would mean nothing.
	MeshAttribute moved = attribute.clonePtr();
	ASSERT_TRUE(moved.setTransform(Matrix4x3f::translate(Vector3f(1, 0, 0))));
	EXPECT_EQ(moved.getVector(0).x, 1.0f);
	// The matrix is applied to the attribute before it is compared, so the untransformed source
	// matches the moved clone.
	EXPECT_EQ(attribute.compare(moved, Matrix4x3f::translate(Vector3f(1, 0, 0))), 0);
	EXPECT_NE(attribute.compare(moved), 0);
	MeshAttribute half = attribute.clonePtr();
	ASSERT_TRUE(half.morphAttribute(moved, 0.5f));
	// Halfway between x = 2 in the source and x = 3 in the moved copy.
	EXPECT_FLOAT_EQ(half.getVector(3).x, 2.5f);
}

TEST(MeshAttribute, OptimizeJoinsDuplicatesAndRewritesIndices) {
	MeshAttribute attribute(MeshAttribute::TypeTexCoord, FormatRGf32, 4, nullptr, 0);
	attribute.setVector(0, Vector4f(1, 1, 0, 0));
	attribute.setVector(1, Vector4f(2, 2, 0, 0));
	attribute.setVector(2, Vector4f(1, 1, 0, 0));
	attribute.setVector(3, Vector4f(9, 9, 0, 0));
	MeshIndices indices(MeshIndices::TypeTriangle, FormatRu16, 3, nullptr);
	indices.set(0, 2, 1, 0);
	// Returns a new attribute and rewrites the given indices in place, so the two belong together
	// afterwards. Elements 0 and 2 are equal and become one, and the unreferenced (9, 9) is
	// dropped: the indices 2, 1, 0 turn into 0, 1, 0. The source attribute keeps its four
	// elements.
	MeshAttribute optimized = attribute.optimizeAttribute(indices);
	ASSERT_EQ(optimized.getSize(), 2u);
	EXPECT_EQ(indices.get(0), 0u);
	EXPECT_EQ(indices.get(1), 1u);
	EXPECT_EQ(indices.get(2), 0u);
	EXPECT_EQ(optimized.getVector(1).x, 2.0f);
	MeshAttribute direct = attribute.toDirect(indices);
	// The result has one element per index, three here, whatever the size of the attribute.
	EXPECT_EQ(direct.getSize(), 3u);
	MeshAttribute packed(MeshAttribute::TypeTexCoord, FormatRGBAf32, 0, nullptr, 0);
	MeshAttribute second = attribute.clonePtr();
	// two values of 16 bytes do not fit an element of 16
	EXPECT_FALSE(packed.packAttributes(attribute, second, FormatRGBAf32));
	// Two values of 8 bytes fill the 16-byte element exactly. The target started empty and takes
	// its size from the sources.
	ASSERT_TRUE(packed.packAttributes(attribute, second, FormatRGf32));
	EXPECT_TRUE(packed.isPacked());
	// The first two components come from one source and the last two from the other; both hold (9,
	// 9) at element 3.
	EXPECT_EQ(values(packed.getVector(3)), values(Vector4f(9, 9, 9, 9)));
	MeshAttribute a(MeshAttribute::TypeTexCoord, FormatRGf32, 0, nullptr, 0), b(MeshAttribute::TypeTexCoord, FormatRGf32, 0, nullptr, 0);
	// The targets start empty and are sized by the call.
	ASSERT_TRUE(packed.unpackAttributes(a, b));
	EXPECT_EQ(b.getVector(1).x, 2.0f);
	EXPECT_EQ(attribute.toFormat(FormatRGf16).getVector(3).x, 9.0f);
	// Conversions return a new attribute, so the source must still report its old type.
	EXPECT_EQ(attribute.toType(MeshAttribute::TypeColor).getType(), MeshAttribute::TypeColor);
	EXPECT_EQ(attribute.getType(), MeshAttribute::TypeTexCoord);
}

TEST(MeshData, HugeSizesAreRefusedNotAllocated) {
	// The refusals below are expected, so the log is quieted. The checks do not end the test when
	// they fail, so the line that sets the level back is still reached.
	Log::setLevel(Log::Fatal);
	MeshIndices indices(MeshIndices::TypeTriangle, FormatRu32, 0xffffffffu, nullptr);
	EXPECT_EQ(indices.getSize(), 0u);
	// 2^31 indices of 4 bytes are 2^33 bytes, which a 32-bit product would wrap to 0 and let
	// through. The 2^28 attribute elements of 32 bytes below come to the same number.
	EXPECT_FALSE(indices.setSize(0x80000000u));
	MeshAttribute attribute(MeshAttribute::TypePosition, FormatRGBAf64, 0x10000000u, nullptr, 0);
	EXPECT_EQ(attribute.getSize(), 0u);
	EXPECT_FALSE(attribute.setSize(0xffffffffu));
	// A refused size must leave the object usable for a later, sensible request.
	EXPECT_TRUE(attribute.create(MeshAttribute::TypePosition, FormatRGBAf64, 4));
	MeshAnimation animation("a");
	animation.setNumTransforms(0xffffffffu);
	EXPECT_EQ(animation.getNumTransforms(), 0u);
	Log::setLevel(Log::Message);
}

// The log and journal lines of the calls given a format name it as the engine's other lines do: a
// format without a name (a number past the table) by an empty name, never by a null pointer for %s,
// which glibc prints as "(null)" and C leaves undefined.
TEST(MeshData, LogLinesNameAFormatWithoutANameByAnEmptyName) {
	const Format unnamed = Format(FormatNumFormats + 7);
	// A precondition of the cases below: if this number had a name, the empty-name lines would not
	// be tested.
	ASSERT_EQ(getFormatName(unnamed), nullptr);
	MeshIndices indices(MeshIndices::TypeTriangle, FormatRu16, 3, nullptr);
	uint16_t values[3] = {1, 2, 3};
	// Each case holds a call to run later, the result it must return and the text it must leave in
	// the log or journal.
	struct Case {
		const char *title;
		std::function<bool()> call;
		bool result;
		std::string line;
	};
	const Case cases[] = {
		{"an attribute of a format without a name", [&] { return MeshAttribute("a").create(MeshAttribute::TypePosition, unnamed, 3); }, false,
			"Log::printf(1, MeshAttribute::create():  is not an element format\n)"},
		{"an attribute of a format that is no element's", [] { return MeshAttribute("a").create(MeshAttribute::TypePosition, FormatBC1RGBu8n, 3); }, false,
			"Log::printf(1, MeshAttribute::create(): BC1RGBu8n is not an element format\n)"},
		{"indices of a format without a name", [&] { return MeshIndices("i").create(MeshIndices::TypeTriangle, unnamed, 3); }, false,
			"Log::printf(1, MeshIndices::create():  is not an index format\n)"},
		{"indices of a format that is no index's", [] { return MeshIndices("i").create(MeshIndices::TypeTriangle, FormatRGBf32, 3); }, false,
			"Log::printf(1, MeshIndices::create(): RGBf32 is not an index format\n)"},
		{"indices set from a format without a name", [&] { return indices.setData(values, unnamed, 3); }, false, "MeshIndices::setData(, 3, 1)"},
		{"indices read into a format without a name", [&] { return indices.getData(values, unnamed, 3); }, false, "MeshIndices::getData(, 3, 1)"},
		{"indices read into a named format", [&] { return indices.getData(values, FormatRu16, 3); }, true, "MeshIndices::getData(Ru16, 3, 1)"},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.title);
		// A fresh collector for each case, created before the call, so a line from an earlier case
		// cannot satisfy this one.
		ReportedErrors reported;
		EXPECT_EQ(c.call(), c.result);
		EXPECT_TRUE(reported.contains(c.line)) << reported.text();
		EXPECT_FALSE(reported.contains("(null)")) << reported.text();
	}
}

TEST(MeshData, EmptyHandlesAnswerTheFailureResult) {
	MeshIndices indices;
	MeshAttribute attribute;
	EXPECT_FALSE(indices.isValidPtr());
	EXPECT_EQ(indices.getSize(), 0u);
	// create() fills an existing object and does not make one. An empty handle therefore fails,
	// while a handle constructed with just a name, as in the log cases above, has an object to
	// fill.
	EXPECT_FALSE(indices.create(MeshIndices::TypeTriangle, FormatRu16, 3));
	EXPECT_EQ(indices.getData(), nullptr);
	EXPECT_FALSE(indices.toType(MeshIndices::TypeLine).isValidPtr());
	EXPECT_STREQ(indices.getTypeName(), "Unknown");
	EXPECT_EQ(values(attribute.getVector(0)), values(Vector4f::zero));
	EXPECT_FALSE(attribute.setValue(0, "x", 1));
	EXPECT_FALSE(attribute.getGeometry().isValidPtr());
	EXPECT_FALSE(attribute.optimizeAttribute(indices).isValidPtr());
	EXPECT_EQ(attribute.getMemory(), 0u);
	// Adding a view through an empty handle has nothing to count, and the pair of calls must pass
	// without effect.
	indices.addView();
	indices.removeView();
	EXPECT_EQ(indices.getNumViews(), 0u);
}

// New storage reads as zeros, also where the block of a freed one, written all over, comes back.
TEST(MeshData, NewStorageIsZeroedWhereFreedStorageIsReused) {
	// The null check comes first, so a failed allocation counts as not zeroed instead of being
	// read.
	auto zeroed = [](const void *data, size_t bytes) {
		const uint8_t *at = static_cast<const uint8_t *>(data);
		return data != nullptr && std::all_of(at, at + bytes, [](uint8_t byte) { return byte == 0; });
	};
	// The index arrays range from 24 bytes to 6 MiB, since an allocator may serve small and large
	// blocks in different ways.
	for(uint32_t size : {6u, 4098u, 3u << 19}) {
		// The allocator is free to return another block, so several rounds make it likelier that a
		// dirty one comes back.
		for(int round = 0; round < 3; round++) {
			MeshIndices dirty(MeshIndices::TypeTriangle, FormatRu32, size, nullptr);
			// This has to stop the test on failure: the raw fill on the next line relies on the
			// storage having the full size.
			ASSERT_EQ(dirty.getSize(), size);
			std::memset(dirty.getData(), 0xa5, size_t(size) * 4);
			// Releases the dirty block before the next array is created, so that its memory can be
			// handed out again.
			dirty.clearPtr();
			MeshIndices indices(MeshIndices::TypeTriangle, FormatRu32, size, nullptr);
			ASSERT_EQ(indices.getSize(), size);
			EXPECT_TRUE(zeroed(indices.getData(), size_t(size) * 4)) << size;

			MeshAttribute attribute(MeshAttribute::TypePosition, FormatRGBf32, size);
			ASSERT_EQ(attribute.getSize(), size);
			std::memset(attribute.getData(), 0xa5, size_t(size) * 12);
			// Growing must keep the old contents and zero just the added half. The buffer may
			// move, so the pointer is fetched again afterwards.
			ASSERT_TRUE(attribute.setSize(size * 2, false));
			const uint8_t *grown = static_cast<const uint8_t *>(attribute.getData());
			EXPECT_EQ(grown[0], 0xa5);
			EXPECT_TRUE(zeroed(grown + size_t(size) * 12, size_t(size) * 12)) << size;
		}
	}
}
