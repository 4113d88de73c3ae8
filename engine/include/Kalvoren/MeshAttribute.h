// A vertex attribute of a mesh geometry: positions, normals, texture coordinates and the like,
// size elements of one format stride bytes apart, with the index array that addresses them.
//
// The storage is one block of size * stride bytes at getData(). While views of it are held
// (addView), operations that would move or free the block refuse and log instead.
#pragma once

#include <Kalvoren/Format.h>
#include <Kalvoren/MeshBase.h>
#include <Kalvoren/String.h>
#include <Kalvoren/math/Bounds.h>

namespace Kalvoren {

class MeshGeometry;
class MeshIndices;

class KALVOREN_API MeshAttribute : public HandleBase {
public:
	enum Type : uint32_t {
		TypeUnknown = 0,
		TypePosition,
		TypeBasis,
		TypeNormal,
		TypeTangent,
		TypeBinormal,
		TypeTexCoord,
		TypeWeights,
		TypeJoints,
		TypeColor,
		TypeCrease,
		TypeIndex,
		NumTypes,
	};

	// An empty handle; the other constructors make an attribute.
	MeshAttribute() noexcept = default;
	explicit MeshAttribute(const char *name, uint32_t index = 0);
	MeshAttribute(Type type, Format format, const char *name = nullptr, uint32_t index = 0);
	MeshAttribute(Type type, Format format, uint32_t size, const char *name = nullptr, uint32_t index = 0);
	MeshAttribute(Type type, Format format, uint32_t size, uint32_t index);

	MeshAttribute clonePtr() const;

	void clear();

	void setName(const char *name);
	String getName() const;

	// Replaces the storage with size zeroed elements; a format without a pixel size (unknown or
	// block) gives no storage and false.
	bool create(Type type, Format format, uint32_t size = 0);
	Type getType() const;
	static const char *getTypeName(Type type);
	const char *getTypeName() const;
	Format getFormat() const;
	// Two values share each element's bytes (packAttributes).
	bool isPacked() const;

	void setIndex(uint32_t index);
	uint32_t getIndex() const;

	void setIndices(MeshIndices &indices);
	MeshIndices getIndices() const;
	void setGeometry(MeshGeometry &geometry, bool check = true);
	MeshGeometry getGeometry() const;

	// As MeshIndices::setSize.
	bool setSize(uint32_t size, bool discard = true, bool clear = false);
	uint32_t getSize() const;
	uint32_t getStride() const;
	size_t getBytes() const;

	// One element's bytes: size is the length of the outside memory, at most the stride is
	// copied; an index past the size copies nothing and returns false.
	bool setValue(uint32_t index, const void *src, size_t size);
	bool getValue(uint32_t index, void *dest, size_t size) const;
	const void *getPtr(uint32_t index) const;
	void *getPtr(uint32_t index);
	const void *getData() const;
	void *getData();

	// Copies count(size) elements between the storage and outside memory whose elements lie
	// stride bytes apart (0: the attribute's stride); count(size) is size, or the attribute's
	// size for 0, never more than the attribute's size. Each element moves the stride bytes of
	// the attribute, or fewer when the outside stride is smaller. getDataBytes tells how many
	// bytes of outside memory a call touches.
	bool setData(const void *src, uint32_t size = 0, uint32_t stride = 0);
	bool getData(void *dest, uint32_t size = 0, uint32_t stride = 0) const;
	size_t getDataBytes(uint32_t size, uint32_t stride) const;

	// Typed element access for the 32-bit formats; null for an index past the size or a type
	// larger than the stride.
	template <class Type> Type *get(uint32_t index) {
		return (index < getSize() && sizeof(Type) <= getStride()) ? static_cast<Type *>(getPtr(index)) : nullptr;
	}

	// The 32-bit float components of element index as a vector (missing ones 0, w 1 for
	// positions); other formats are converted where they are plain.
	Vector4f getVector(uint32_t index) const;
	bool setVector(uint32_t index, const Vector4f &value);

	// -1, 0 or 1: type, format and size, then the elements; spatial types are compared after the
	// transform, within the threshold.
	int32_t compare(const MeshAttribute &attribute, const Matrix4x3f &transform = Matrix4x3f::identity, float32_t threshold = 1e-6f, bool spatial = true) const;
	// Appends the elements of an attribute of the same format.
	void addAttribute(const MeshAttribute &attribute);
	// Transforms positions (as points) and normals, tangents, binormals (as directions).
	bool setTransform(const Matrix4x3f &transform);
	// this + (attribute - this) * k, element by element.
	bool morphAttribute(const MeshAttribute &attribute, float32_t k);
	// Two attributes of the same size, each converted to format (the components it lacks are 0),
	// side by side in each element of this attribute, which keeps its type and format and takes
	// their size; false when the two do not fit its element / back into the two attributes, in
	// their own formats, at this attribute's size.
	bool packAttributes(const MeshAttribute &attribute_0, const MeshAttribute &attribute_1, Format format);
	bool unpackAttributes(MeshAttribute &attribute_0, MeshAttribute &attribute_1) const;
	// The attribute without unused and duplicate elements; the indices are rewritten.
	MeshAttribute optimizeAttribute(MeshIndices &indices) const;
	// One element per index.
	MeshAttribute toDirect(const MeshIndices &indices) const;
	MeshAttribute toFormat(Format format) const;
	MeshAttribute toType(Type type) const;

	// Statistics of the spatial elements.
	Matrix4x3f getCovarianceMatrix() const;
	// The transform into the principal axes of the elements, centred on their mean.
	Matrix4x3f getMinTransform() const;
	BoundBoxf getBoundBox() const;
	BoundSpheref getBoundSphere() const;

	size_t getMemory() const;

	void addView();
	void removeView();
	uint32_t getNumViews() const;

private:
	friend struct MeshAccess;
	explicit MeshAttribute(MeshAdopt adopt) noexcept : HandleBase(adopt.object) {}
};

} // namespace Kalvoren
