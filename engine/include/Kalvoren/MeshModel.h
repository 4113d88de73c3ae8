// A mesh packed into device buffers for drawing.
//
// create and load take geometries (of a mesh, one, a list, or a mesh file) and pack them on the
// CPU: every geometry's triangles become one range of the index buffer, its corners unique
// vertices of one range of the vertex buffer, laid out as the pipeline's vertex streams say (all
// streams back to back in one buffer; a pipeline without attributes gets positions as RGBf32).
// With FlagMaterials a geometry's triangles are ordered by material and each material has its
// own ranges; triangles of no material follow the last one. Indices count from the geometry's
// base vertex: 16-bit with FlagIndices10 or FlagIndices16, 32-bit with FlagIndices32, else 16-bit
// where every geometry fits. A meshlet flag also splits each material into meshlets of at most
// that many vertices and triangles (the meshlet buffer: 16-byte records of vertex offset, triangle
// offset, vertex count and triangle count, then the meshlets' vertex indices as uint32, then
// their triangles as three bytes each).
//
// Each buffer is made by its hook: when a callback is set it is called first with the packed
// bytes, their size and whether the buffer is device-writable (FlagBufferWrite); any answer but
// true refuses the buffer, and then the whole create. A geometry without positions or triangles,
// an empty list, an invalid device and an unusable layout fail the create with a log line and
// leave the model empty. With an initialised task pool, load runs on one of its threads (so do
// the callbacks) and returns when done.
#pragma once

#include <Kalvoren/Async.h>
#include <Kalvoren/Device.h>
#include <Kalvoren/Function.h>
#include <Kalvoren/Mesh.h>

#include <memory>

namespace Kalvoren {

class KALVOREN_API MeshModel {
public:
	enum Flags : uint32_t {
		FlagNone = 0,
		FlagDirect = 1u << 0,
		FlagVerbose = 1u << 1,
		FlagOptimize = 1u << 2,
		FlagMaterials = 1u << 3,
		FlagIndices10 = 1u << 4,
		FlagIndices16 = 1u << 5,
		FlagIndices32 = 1u << 6,
		FlagMeshlet64x84 = 1u << 7,
		FlagMeshlet64x126 = 1u << 8,
		FlagMeshlet96x169 = 1u << 9,
		FlagMeshlet128x212 = 1u << 10,
		FlagBufferWrite = 1u << 11,
		FlagBufferSource = 1u << 12,
		FlagBufferStorage = 1u << 13,
		FlagBufferTracing = 1u << 14,
		FlagBufferAddress = 1u << 15,
		FlagBufferTexel = 1u << 16,
		FlagMeshlets = FlagMeshlet64x84 | FlagMeshlet64x126 | FlagMeshlet96x169 | FlagMeshlet128x212,
		DefaultFlags = FlagVerbose | FlagMaterials,
		NumFlags = 17,
	};

	using CreateCallback = Function<bool(const void *data, size_t size, bool flag)>;

	MeshModel();
	virtual ~MeshModel();
	MeshModel(const MeshModel &) = delete;
	MeshModel &operator=(const MeshModel &) = delete;

	virtual const char *getClassName() const;

	// Releases the buffers and ranges: the model is not created.
	void clear();
	bool isCreated() const;
	Flags getFlags() const;

	bool load(const Device &device, const Pipeline &pipeline, const char *name, Flags flags = DefaultFlags, Async *async = nullptr);
	bool load(const Device &device, const Pipeline &pipeline, Stream &stream, Flags flags = DefaultFlags, Async *async = nullptr);
	bool create(const Device &device, const Pipeline &pipeline, const char *name, Flags flags = DefaultFlags);
	bool create(const Device &device, const Pipeline &pipeline, const Mesh &mesh, Flags flags = DefaultFlags);
	bool create(const Device &device, const Pipeline &pipeline, const MeshGeometry &geometry, Flags flags = DefaultFlags);
	bool create(const Device &device, const Pipeline &pipeline, const Array<MeshGeometry> &geometries, Flags flags = DefaultFlags);

	// The setter keeps a copy; an empty function removes the callback.
	void setVertexBufferCallback(const CreateCallback &func);
	void setIndexBufferCallback(const CreateCallback &func);
	void setMeshBufferCallback(const CreateCallback &func);

	// Binds the vertex streams from index on and the index buffer; a pipeline given is bound first.
	void setBuffers(Command &command, uint32_t index = 0, const Pipeline *pipeline = nullptr) const;
	// Draws every geometry, one geometry, or one material of a geometry: indexed triangles, or
	// their meshlets when the model has them. A range past the model draws nothing.
	void draw(Command &command, uint32_t geometry, uint32_t material) const;
	void draw(Command &command, uint32_t geometry) const;
	void draw(Command &command) const;
	void drawInstanced(Command &command, uint32_t geometry, uint32_t material, uint32_t num_instances, uint32_t base_instance) const;
	void drawInstanced(Command &command, uint32_t geometry, uint32_t num_instances, uint32_t base_instance = 0) const;

	uint32_t getNumVertices() const;
	uint32_t getNumVertexBuffers() const;
	// 0 past the streams.
	uint32_t getVertexBufferStride(uint32_t index) const;
	size_t getVertexBufferOffset(uint32_t index) const;
	Buffer getVertexBuffer() const;

	uint32_t getNumIndices() const;
	Format getIndexFormat() const;
	Buffer getIndexBuffer() const;

	uint32_t getNumMeshlets() const;
	Buffer getMeshletBuffer() const;

	// Ranges of a geometry and of a material of a geometry; 0 past them.
	uint32_t getNumGeometries() const;
	uint32_t getNumGeometryIndices(uint32_t geometry) const;
	uint32_t getNumGeometryVertices(uint32_t geometry) const;
	uint32_t getNumGeometryMeshlets(uint32_t geometry) const;
	uint32_t getGeometryBaseIndex(uint32_t geometry) const;
	uint32_t getGeometryBaseVertex(uint32_t geometry) const;
	uint32_t getGeometryBaseMeshlet(uint32_t geometry) const;
	uint32_t getNumMaterials(uint32_t geometry) const;
	uint32_t getNumMaterialIndices(uint32_t geometry, uint32_t material) const;
	uint32_t getNumMaterialVertices(uint32_t geometry, uint32_t material) const;
	uint32_t getNumMaterialMeshlets(uint32_t geometry, uint32_t material) const;
	uint32_t getMaterialBaseIndex(uint32_t geometry, uint32_t material) const;
	uint32_t getMaterialBaseVertex(uint32_t geometry, uint32_t material) const;
	uint32_t getMaterialBaseMeshlet(uint32_t geometry, uint32_t material) const;

	// The bytes of the three buffers.
	size_t getMemory() const;

	struct State;

protected:
	// Make the model's buffer of each kind from the packed bytes on the device.
	virtual bool create_vertex_buffer(const Device &device, const void *data, size_t size, bool flag);
	virtual bool create_index_buffer(const Device &device, const void *data, size_t size, bool flag);
	virtual bool create_meshlet_buffer(const Device &device, const void *data, size_t size, bool flag);

private:
	std::unique_ptr<State> state;
};

inline MeshModel::Flags operator|(MeshModel::Flags a, MeshModel::Flags b) { return MeshModel::Flags(uint32_t(a) | uint32_t(b)); }

} // namespace Kalvoren
