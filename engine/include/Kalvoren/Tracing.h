// Ray-tracing acceleration structures, described by their geometry.
//
// A tracing is of one kind: instances (a buffer of instance records), triangles (geometries of
// vertex and index buffers) or bounds (geometries of bounding-box buffers). The stand-in keeps
// the description; the build, update and memory sizes and the address are 0, as there is no GPU.
// Buffers given to a tracing must be created; ranges past them, geometry indices past the list
// and geometry of another kind are refused with a log line.
#pragma once

#include <Kalvoren/Buffer.h>
#include <Kalvoren/math/Matrix.h>

namespace Kalvoren {

class KALVOREN_API Tracing : public HandleBase {
	KALVOREN_HANDLE_CLASS(Tracing)

	enum Type : uint32_t {
		TypeUnknown = 0,
		TypeInstance,
		TypeTriangle,
		TypeBound,
		NumTypes,
	};

	enum Flags : uint32_t {
		FlagNone = 0,
		FlagInfo = 1u << 0,
		FlagUpdate = 1u << 1,
		FlagCompact = 1u << 2,
		FlagTransparent = 1u << 3,
		FlagFastBuild = 1u << 4,
		FlagFastTrace = 1u << 5,
		DefaultFlags = FlagNone,
		NumFlags = 6,
	};

	// Bytes of one instance as the device keeps it in an instance buffer.
	enum : uint32_t { InstanceSize = 64 };

	// One instance as a script or the device fills it.
	struct alignas(16) Instance {
		Matrix4x3f transform;
		uint32_t data;
		uint32_t mask;
		uint32_t flags;
		uint32_t offset;
		Tracing *tracing;
	};

	// The arguments of an indirect build.
	struct BuildIndirect {
		uint32_t num_primitives;
		uint32_t base_primitive;
		uint32_t base_vertex;
		uint32_t base_transform;
	};

	Platform getPlatform() const;
	uint32_t getIndex() const;

	// Forgets the geometry, the creation and the build.
	void clear();
	bool isCreated() const;
	bool isBuilt() const;

	void setName(const char *name);
	String getName() const;

	bool create(Type type, Flags flags = DefaultFlags);
	Type getType() const;
	const char *getTypeName() const;
	static const char *getTypeName(Type type);
	Flags getFlags() const;

	// Takes the other tracing's type, flags and geometry.
	void setParameters(const Tracing &tracing);

	uint32_t getNumGeometries() const;

	// Instances: num_instances records of InstanceSize bytes from offset in the buffer.
	void setInstanceBuffer(uint32_t num_instances, Buffer &buffer, size_t offset = 0);
	void setInstanceBuffer(Buffer &buffer, size_t offset = 0);
	void setNumInstances(uint32_t num_instances);
	uint32_t getNumInstances() const;
	Buffer getInstanceBuffer() const;
	size_t getInstanceOffset() const;

	// BuildIndirect records for indirect builds.
	void setIndirectBuffer(Buffer &buffer, size_t offset = 0);
	Buffer getIndirectBuffer() const;
	size_t getIndirectOffset() const;

	// Triangle geometry. addVertexBuffer appends a geometry; addIndexBuffer gives the first
	// geometry without indices its indices (appending one when every geometry has them). The
	// adders return the geometry index, Maxu32 when refused.
	uint32_t addVertexBuffer(uint32_t num_vertices, Format format, size_t stride, Buffer buffer, size_t offset = 0);
	void setVertexBuffer(uint32_t index, uint32_t num_vertices, Buffer &buffer, size_t offset = 0);
	void setVertexBuffer(uint32_t index, Buffer &buffer, size_t offset = 0);
	void setNumVertices(uint32_t index, uint32_t num_vertices);
	uint32_t getNumVertices(uint32_t index) const;
	Format getVertexFormat(uint32_t index) const;
	uint32_t getVertexStride(uint32_t index) const;
	Buffer getVertexBuffer(uint32_t index) const;
	size_t getVertexOffset(uint32_t index) const;

	uint32_t addIndexBuffer(uint32_t num_indices, Format format, Buffer buffer, size_t offset = 0);
	void setIndexBuffer(uint32_t index, uint32_t num_indices, Buffer &buffer, size_t offset = 0);
	void setIndexBuffer(uint32_t index, Buffer &buffer, size_t offset = 0);
	void setNumIndices(uint32_t index, uint32_t num_indices);
	uint32_t getNumIndices(uint32_t index) const;
	Format getIndexFormat(uint32_t index) const;
	Buffer getIndexBuffer(uint32_t index) const;
	size_t getIndexOffset(uint32_t index) const;

	// Bound geometry: num_bounds boxes of stride bytes.
	uint32_t addBoundBuffer(uint32_t num_bounds, size_t stride, Buffer buffer, size_t offset = 0);
	void setBoundBuffer(uint32_t index, uint32_t num_bounds, Buffer &buffer, size_t offset = 0);
	void setBoundBuffer(uint32_t index, Buffer &buffer, size_t offset = 0);
	void setNumBounds(uint32_t index, uint32_t num_bounds);
	uint32_t getNumBounds(uint32_t index) const;
	uint32_t getBoundStride(uint32_t index) const;
	Buffer getBoundBuffer(uint32_t index) const;
	size_t getBoundOffset(uint32_t index) const;

	String getDescription() const;
	uint64_t getTracingAddress() const;
	size_t getBuildSize() const;
	size_t getUpdateSize() const;
	size_t getMemory() const;
};

inline Tracing::Flags operator|(Tracing::Flags a, Tracing::Flags b) { return Tracing::Flags(uint32_t(a) | uint32_t(b)); }

static_assert(sizeof(Tracing::Instance) == 80 && alignof(Tracing::Instance) == 16);
static_assert(offsetof(Tracing::Instance, data) == 48 && offsetof(Tracing::Instance, tracing) == 64);
static_assert(sizeof(Tracing::BuildIndirect) == 16);

} // namespace Kalvoren
