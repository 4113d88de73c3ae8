// An index array of a mesh geometry: primitives (points, lines, triangles, quadrilaterals,
// tetrahedra) or per-primitive groupings (materials, islands, groups, joints, edges), stored
// as unsigned 8-, 16- or 32-bit indices.
//
// The storage is one block of size * stride bytes at getData(). While views of it are held
// (addView), operations that would move or free the block refuse and log instead.
#pragma once

#include <Kalvoren/Format.h>
#include <Kalvoren/MeshBase.h>
#include <Kalvoren/String.h>

namespace Kalvoren {

class MeshGeometry;
class MeshAttribute;

class KALVOREN_API MeshIndices : public HandleBase {
public:
	enum Type : uint32_t {
		TypeUnknown = 0,
		TypePoint,
		TypeLine,
		TypeTriangle,
		TypeQuadrilateral,
		TypeTetrahedron,
		TypeMaterial,
		TypeIsland,
		TypeGroup,
		TypeJoint,
		TypeEdge,
		NumTypes,
	};

	// An empty handle; the other constructors make an index array.
	MeshIndices() noexcept = default;
	explicit MeshIndices(const char *name);
	MeshIndices(Type type, Format format, const char *name = nullptr);
	MeshIndices(Type type, Format format, uint32_t size, const char *name = nullptr);

	MeshIndices clonePtr() const;

	void clear();

	void setName(const char *name);
	String getName() const;

	// Replaces the storage; only FormatRu8, FormatRu16 and FormatRu32 are index formats.
	bool create(Type type, Format format, uint32_t size = 0);
	Type getType() const;
	// "Triangle" and so on; "Invalid" for a number outside the enumeration.
	static const char *getTypeName(Type type);
	const char *getTypeName() const;
	// Indices per primitive: point 1, line 2, triangle 3, quadrilateral 4, tetrahedron 4; 1 for
	// the grouping types and 0 for TypeUnknown.
	uint32_t getPrimitiveSize() const;
	static uint32_t getPrimitiveSize(Type type);
	Format getFormat() const;

	void setGeometry(MeshGeometry &geometry, bool check = true);
	MeshGeometry getGeometry() const;

	// Resizes the storage to size indices. discard drops the old indices, clear zeroes the
	// new storage; without them the old indices stay and new ones are zero.
	bool setSize(uint32_t size, bool discard = true, bool clear = false);
	uint32_t getSize() const;
	uint32_t getStride() const;
	size_t getBytes() const;

	// Indices past the size are ignored by set and read as 0 by get.
	void set(uint32_t index, uint32_t value);
	void set(uint32_t index, uint32_t value_0, uint32_t value_1);
	void set(uint32_t index, uint32_t value_0, uint32_t value_1, uint32_t value_2);
	void set(uint32_t index, uint32_t value_0, uint32_t value_1, uint32_t value_2, uint32_t value_3);
	uint32_t get(uint32_t index) const;
	void get(uint32_t index, uint32_t &value_0, uint32_t &value_1) const;
	void get(uint32_t index, uint32_t &value_0, uint32_t &value_1, uint32_t &value_2) const;
	void get(uint32_t index, uint32_t &value_0, uint32_t &value_1, uint32_t &value_2, uint32_t &value_3) const;
	// The address of an index, null past the size.
	const void *getPtr(uint32_t index) const;
	void *getPtr(uint32_t index);
	const void *getData() const;
	void *getData();

	// Copies between the storage and outside memory in the given index format (FormatUnknown:
	// the array's own). setData reads count(size) indices from src and writes them repeat times
	// one after another; getData writes count(size) indices repeat times to dest. count(size) is
	// size, or the array's size for 0, never more than the array's size; with repeat the writes
	// into the array end at its size. getDataBytes tells how many bytes of outside memory a
	// call touches: count * pixel size for setData, count * pixel size * repeat for getData.
	// An unknown or non-index format copies nothing and returns false.
	bool setData(const void *src, Format format = FormatUnknown, uint32_t size = 0, uint32_t repeat = 1);
	bool getData(void *dest, Format format = FormatUnknown, uint32_t size = 0, uint32_t repeat = 1) const;
	size_t getDataBytes(Format format, uint32_t size, uint32_t repeat, bool read) const;
	// Fills size indices (0: to the end) from offset with value.
	void setData(uint32_t value, uint32_t size = 0, uint32_t offset = 0);

	// Every index equals its position / every primitive has the same number of indices.
	bool isDirect() const;
	bool isUniform() const;
	uint32_t getMinIndex() const;
	uint32_t getMaxIndex() const;

	// -1, 0 or 1 by type, size and then the indices.
	int32_t compare(const MeshIndices &indices) const;
	// Appends the indices of another array, each plus offset; with expand the format widens to
	// hold the largest index.
	void addIndices(const MeshIndices &indices, uint32_t offset, bool expand = false);

	// A new array in another index format (values that do not fit are cut to the format).
	MeshIndices toFormat(Format format) const;
	// A new array of another type: triangles from quadrilaterals, lines from triangles or
	// quadrilaterals (unique edges), points from any primitive; the position attribute, when
	// given, is used to split quadrilaterals along their shorter diagonal.
	MeshIndices toType(Type type) const;
	MeshIndices toType(Type type, const MeshAttribute &position_attribute) const;

	size_t getMemory() const;

	// Buffer views of the storage: while any is held, the storage is not moved or freed.
	void addView();
	void removeView();
	uint32_t getNumViews() const;

private:
	friend struct MeshAccess;
	explicit MeshIndices(MeshAdopt adopt) noexcept : HandleBase(adopt.object) {}
};

} // namespace Kalvoren
