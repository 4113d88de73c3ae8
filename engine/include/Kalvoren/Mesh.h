// A mesh scene: nodes, geometries and animations with a coordinate basis, loaded from and saved
// to files, engine strings and streams.
//
// Files: Wavefront OBJ (".obj" names; streams whose bytes are not the native format) and the
// engine's own binary format, in which a whole scene round-trips (every other name, and
// streams). A file that cannot be read gives false and a line in the log, never a partial mesh.
#pragma once

#include <Kalvoren/Array.h>
#include <Kalvoren/Async.h>
#include <Kalvoren/MeshAnimation.h>
#include <Kalvoren/MeshAttribute.h>
#include <Kalvoren/MeshGeometry.h>
#include <Kalvoren/MeshIndices.h>
#include <Kalvoren/MeshNode.h>
#include <Kalvoren/MeshParts.h>
#include <Kalvoren/Stream.h>
#include <Kalvoren/String.h>

namespace Kalvoren {

class KALVOREN_API Mesh : public HandleBase {
public:
	enum Flags : uint32_t {
		FlagNone = 0,
		// saving OBJ: no material library file is written beside it
		FlagEmbed = 1u << 0,
		// loading: 32-bit indices even where 16 bits hold them
		Flag32Bit = 1u << 1,
	};

	enum Basis : uint32_t {
		BasisUnknown = 0,
		BasisXUpRight,
		BasisYUpRight,
		BasisZUpRight,
		BasisXUpLeft,
		BasisYUpLeft,
		BasisZUpLeft,
		BasisZUpMaya,
		NumBases,
	};

	enum Axis : uint32_t {
		AxisUnknown = 0,
		AxisPX,
		AxisPY,
		AxisPZ,
		AxisNX,
		AxisNY,
		AxisNZ,
		NumAxes,
	};

	Mesh();

	// A copy of the whole scene.
	Mesh clonePtr() const;
	void clear();

	// With an initialised task pool the work runs on it; the call returns when it is done.
	bool info(const char *name, Flags flags = FlagNone, Async *async = nullptr);
	bool info(const String &name, Flags flags = FlagNone, Async *async = nullptr);
	bool info(Stream &stream, Flags flags = FlagNone, Async *async = nullptr);
	bool load(const char *name, Flags flags = FlagNone, Async *async = nullptr);
	bool load(const String &name, Flags flags = FlagNone, Async *async = nullptr);
	bool load(Stream &stream, Flags flags = FlagNone, Async *async = nullptr);
	bool save(const char *name, Flags flags = FlagNone) const;
	bool save(const String &name, Flags flags = FlagNone) const;
	bool save(Stream &stream, Flags flags = FlagNone) const;
	// A mesh read by info holds the structure without the vertex data; only load loads.
	bool isLoaded() const;

	void setName(const char *name);
	String getName() const;

	// The axes must name three different dimensions; the basis is the enumerated one they make,
	// BasisUnknown for others.
	bool setBasis(Axis front, Axis right, Axis up);
	bool setBasis(Basis basis);
	Basis getBasis() const;
	Axis getFrontAxis() const;
	Axis getRightAxis() const;
	Axis getUpAxis() const;
	const char *getFrontAxisName() const;
	const char *getRightAxisName() const;
	const char *getUpAxisName() const;
	String getBasisName() const;
	static const char *getAxisName(Axis axis);
	static const char *getBasisName(Basis basis);

	// The collections answer as MeshNode's do.
	void clearNodes();
	void reserveNodes(uint32_t num_nodes);
	uint32_t addNode(MeshNode &node, bool check = true);
	bool removeNode(MeshNode &node);
	uint32_t findNode(const MeshNode &node) const;
	uint32_t findNode(const char *name) const;
	uint32_t getNumNodes() const;
	Array<MeshNode> getNodes() const;
	MeshNode getNode(uint32_t index) const;
	void createLocalTransforms(const Matrix4x3d &itransform = Matrix4x3d::identity);
	void createGlobalTransforms(const Matrix4x3d &transform = Matrix4x3d::identity);

	void clearGeometries();
	void reserveGeometries(uint32_t num_geometries);
	// The first form also places the geometry in the node.
	uint32_t addGeometry(MeshGeometry &geometry, MeshNode &node, bool check = true);
	uint32_t addGeometry(MeshGeometry &geometry, bool check = true);
	bool removeGeometry(MeshGeometry &geometry);
	bool replaceGeometry(MeshGeometry &old_geometry, MeshGeometry &geometry);
	uint32_t findGeometry(const MeshGeometry &geometry) const;
	uint32_t findGeometry(const char *name) const;
	uint32_t getNumGeometries() const;
	Array<MeshGeometry> getGeometries() const;
	MeshGeometry getGeometry(uint32_t index) const;
	bool hasGeometryIndices(MeshIndices::Type type) const;
	bool hasGeometryAttribute(MeshAttribute::Type type) const;
	// Position elements and primitives over all geometries.
	size_t getNumGeometryPositions() const;
	size_t getNumGeometryPrimitives() const;

	void clearAnimations();
	void reserveAnimations(uint32_t num_animations);
	uint32_t addAnimation(MeshAnimation &animation, bool check = true);
	bool removeAnimation(MeshAnimation &animation);
	bool replaceAnimation(MeshAnimation &old_animation, MeshAnimation &animation);
	uint32_t findAnimation(const MeshAnimation &animation) const;
	uint32_t findAnimation(const char *name) const;
	uint32_t getNumAnimations() const;
	Array<MeshAnimation> getAnimations() const;
	MeshAnimation getAnimation(uint32_t index) const;

	// Bounds in mesh space: the geometries of a node under its global transform, a geometry
	// under the global transforms of the nodes that place it (as it is when none does), all.
	BoundBoxd getBoundBox(const MeshNode &node) const;
	BoundBoxd getBoundBox(const MeshGeometry &geometry) const;
	BoundBoxd getBoundBox() const;

	// The geometry operations over every geometry; true when all of them succeed. On a task pool the
	// geometries that share an index list or an attribute are worked on by one thread, in the mesh's
	// order, so the result is the one without a pool.
	bool createBounds(bool force = false, Async *async = nullptr);
	bool createNormals(float32_t angle, bool force = false, Async *async = nullptr);
	bool createNormals(bool force = false, Async *async = nullptr);
	bool createTangents(bool force = false, Async *async = nullptr);
	bool createBasis(float32_t angle, bool force = false, Async *async = nullptr);
	bool createBasis(bool force = false, Async *async = nullptr);
	bool createIslands(uint32_t max_attributes, uint32_t max_primitives, bool force = false, Async *async = nullptr);
	bool optimizeIndices(uint32_t cache = 32, bool transparent = false, Async *async = nullptr);
	bool optimizeAttributes(Async *async = nullptr);
	void optimizeMaterials();
	// Flips triangles whose winding disagrees with their normals (counter-clockwise is front,
	// clockwise with the flag).
	bool optimizeWinding(bool clockwise = false);
	// Joins geometries that compare equal within the threshold; depth limits the passes.
	void optimizeGeometries(float32_t threshold = 0.001f, uint32_t depth = 16);
	void optimizeAnimations(float32_t threshold = 1e-6f);
	// Orders nodes parents first and geometries by the order nodes place them.
	bool optimizeOrder();
	// One geometry of all: index arrays and attributes of a type and format appended.
	void mergeGeometries();
	bool packAttributes(bool remove = true);
	bool unpackAttributes(bool remove = true);
	// Scales positions, node translations and animation translations.
	bool setTransform(const Vector3d &scale);

	size_t getMemory() const;

private:
	friend struct MeshAccess;
	explicit Mesh(MeshAdopt adopt) noexcept : HandleBase(adopt.object) {}
};

} // namespace Kalvoren
