// A geometry of a mesh: index arrays, vertex attributes, joints and materials, bounds, a
// transform and a visibility range, and its place in a graph of geometries with two parents
// (a coarser level of detail joins finer ones).
//
// The collections answer as MeshNode's do: add gives the position (with check, the existing
// one when the element is there already), find gives Maxu32 for none, get gives an empty
// handle past the end. Arguments named position, normal, tangent, texcoord, index and material
// pick an attribute, index array or material by position; Maxu32 picks the first that fits.
#pragma once

#include <Kalvoren/Array.h>
#include <Kalvoren/Format.h>
#include <Kalvoren/MeshAttribute.h>
#include <Kalvoren/MeshIndices.h>
#include <Kalvoren/MeshBase.h>
#include <Kalvoren/String.h>
#include <Kalvoren/math/Math.h>

namespace Kalvoren {

class Mesh;
class MeshNode;
class MeshJoint;
class MeshMaterial;

class KALVOREN_API MeshGeometry : public HandleBase {
public:
	static constexpr uint32_t Maxu32 = 0xffffffffu;

	// An empty handle; the other constructors make a geometry.
	MeshGeometry() noexcept = default;
	explicit MeshGeometry(const char *name);
	explicit MeshGeometry(Mesh &mesh, const char *name = nullptr);

	// A copy with copies of the index arrays, attributes, joints and materials, linked alike.
	MeshGeometry clonePtr() const;
	void clear();

	void setName(const char *name);
	String getName() const;
	uint32_t getIndex() const;

	void setMesh(Mesh &mesh, bool check = true);
	Mesh getMesh() const;

	// The geometry becomes a child of the parent in the parent's slot 0 or 1.
	uint32_t setParent0(MeshGeometry &parent, bool check = true);
	uint32_t setParent1(MeshGeometry &parent, bool check = true);
	MeshGeometry getParent0() const;
	MeshGeometry getParent1() const;
	bool isRoot() const;

	void reserveChildren(uint32_t num_children);
	uint32_t addChild0(MeshGeometry &child, bool check = true);
	uint32_t addChild1(MeshGeometry &child, bool check = true);
	bool removeChild(MeshGeometry &child);
	void releaseChildren();
	uint32_t findChild(const MeshGeometry &child) const;
	uint32_t getNumChildren() const;
	Array<MeshGeometry> getChildren() const;
	MeshGeometry getChild(uint32_t index) const;

	void clearIndices();
	void reserveIndices(uint32_t num_indices);
	uint32_t addIndices(MeshIndices &indices, bool check = true);
	bool removeIndices(MeshIndices &indices);
	bool replaceIndices(MeshIndices &old_indices, MeshIndices &indices);
	uint32_t findIndices(const MeshIndices &indices) const;
	uint32_t findIndices(MeshIndices::Type type) const;
	bool hasIndices(MeshIndices::Type type) const;
	// Triangles or quadrilaterals.
	bool hasSolidIndices() const;
	uint32_t getNumIndices(MeshIndices::Type type) const;
	uint32_t getNumIndices() const;
	MeshIndices getIndices(MeshIndices::Type type) const;
	MeshIndices getIndices(uint32_t index) const;
	Array<MeshIndices> getIndices() const;

	void clearAttributes();
	void reserveAttributes(uint32_t num_attributes);
	// The first form also gives the attribute its index array.
	uint32_t addAttribute(MeshAttribute &attribute, MeshIndices &indices, bool check = true);
	uint32_t addAttribute(MeshAttribute &attribute, bool check = true);
	bool removeAttribute(MeshAttribute &attribute);
	bool replaceAttribute(MeshAttribute &old_attribute, MeshAttribute &attribute);
	// Every attribute of the old index array takes the new one, which also replaces the old one
	// in the list of index arrays.
	bool replaceAttributeIndices(const MeshIndices &old_indices, MeshIndices &indices);
	// The index-th attribute of the type (and format, or name).
	uint32_t findAttribute(MeshAttribute::Type type, Format format, uint32_t index = 0) const;
	uint32_t findAttribute(MeshAttribute::Type type, uint32_t index = 0) const;
	uint32_t findAttribute(const char *name, uint32_t index = 0) const;
	uint32_t findAttribute(const MeshAttribute &attribute) const;
	bool hasAttribute(MeshAttribute::Type type, Format format, uint32_t index = 0) const;
	bool hasAttribute(MeshAttribute::Type type, uint32_t index = 0) const;
	bool hasAttribute(const char *name, uint32_t index = 0) const;
	bool hasAttribute(const MeshAttribute &attribute) const;
	uint32_t getNumAttributes(MeshAttribute::Type type) const;
	uint32_t getNumAttributes(const MeshIndices &indices) const;
	uint32_t getNumAttributes() const;
	MeshAttribute getAttribute(MeshAttribute::Type type, uint32_t index = 0) const;
	MeshAttribute getAttribute(uint32_t index) const;
	Array<MeshAttribute> getAttributes() const;

	void clearJoints();
	void reserveJoints(uint32_t num_joints);
	uint32_t addJoint(MeshJoint &joint, MeshNode &node, bool check = true);
	uint32_t addJoint(MeshJoint &joint, bool check = true);
	bool removeJoint(MeshJoint &joint);
	bool replaceJoint(MeshJoint &old_joint, MeshJoint &joint);
	uint32_t findJoint(const MeshJoint &joint) const;
	uint32_t findJoint(const MeshNode &node) const;
	uint32_t findJoint(const char *name) const;
	uint32_t getNumJoints() const;
	Array<MeshJoint> getJoints() const;
	MeshJoint getJoint(uint32_t index) const;

	void clearMaterials();
	void reserveMaterials(uint32_t num_materials);
	uint32_t addMaterial(MeshMaterial &material, MeshIndices &indices, bool check = true);
	uint32_t addMaterial(MeshMaterial &material, bool check = true);
	bool removeMaterial(MeshMaterial &material);
	bool replaceMaterial(MeshMaterial &old_material, MeshMaterial &material);
	uint32_t findMaterial(const MeshMaterial &material) const;
	uint32_t findMaterial(const char *name) const;
	uint32_t getNumMaterials() const;
	Array<MeshMaterial> getMaterials() const;
	MeshMaterial getMaterial(uint32_t index) const;

	void setBoundBox(const BoundBoxf &box);
	const BoundBoxf &getBoundBox() const;
	void setBoundSphere(const BoundSpheref &sphere);
	const BoundSpheref &getBoundSphere() const;

	// Stores the transform, or with apply transforms the spatial attributes and keeps the
	// transform as it was; the scale form scales the positions. False without positions.
	bool setTransform(const Matrix4x3f &transform, bool apply = false);
	bool setTransform(const Vector3f &scale);
	const Matrix4x3f &getTransform() const;
	void setJointITransform(const Matrix4x3f &itransform);
	const Matrix4x3f &getJointITransform() const;

	// Distances from the viewer between which the geometry is drawn; 0 and the largest float
	// when no range is set.
	void setMinVisibility(float32_t distance);
	void setMaxVisibility(float32_t distance);
	void setVisibilityRange(float32_t min, float32_t max);
	float32_t getMinVisibility() const;
	float32_t getMaxVisibility() const;
	bool hasVisibilityRange() const;
	void setVisibilityError(float32_t error);
	float32_t getVisibilityError() const;

	// Bounds of the positions; without force only when none are set. False without positions.
	bool createBounds(bool force = false, uint32_t position = Maxu32);
	// Normals of the triangles (and quadrilaterals) of the positions: smooth over each position
	// without an angle, split where faces meet at more than angle degrees with one. Without
	// force an existing normal attribute is kept; append adds a new attribute instead of
	// replacing the old one. The position of the normal attribute, Maxu32 on failure.
	uint32_t createNormals(float32_t angle, bool force = false, uint32_t position = Maxu32, bool append = false);
	uint32_t createNormals(bool force = false, uint32_t position = Maxu32, bool append = false);
	// Tangents from positions, normals and texture coordinates (w is the handedness).
	uint32_t createTangents(bool force = false, uint32_t position = Maxu32, uint32_t normal = Maxu32, uint32_t texcoord = Maxu32, bool append = false);
	// The tangent frames as quaternions (TypeBasis); normals and tangents are made as needed.
	uint32_t createBasis(float32_t angle, bool force = false, uint32_t position = Maxu32, uint32_t normal = Maxu32, uint32_t tangent = Maxu32, bool append = false);
	uint32_t createBasis(bool force = false, uint32_t position = Maxu32, uint32_t normal = Maxu32, uint32_t tangent = Maxu32, bool append = false);
	// Splits the triangles into islands of at most max_attributes vertices and max_primitives
	// triangles, in triangle order: a TypeIsland index array with the island of each triangle.
	uint32_t createIslands(uint32_t max_attributes, uint32_t max_primitives, bool force = false, uint32_t index = Maxu32, uint32_t position = Maxu32, bool append = false);

	// Reorders triangles for the vertex cache (and, unless transparent, against overdraw).
	bool optimizeIndices(uint32_t cache = 32, bool transparent = false, uint32_t index = Maxu32, uint32_t position = Maxu32);
	// Reorders the elements of each attribute in the order its indices first use them.
	bool optimizeAttributes(uint32_t material = Maxu32);
	// Joins materials that compare equal and drops those no primitive uses.
	void optimizeMaterials();
	// Pairs of float attributes of one type, format (of one or two components) and index array into
	// one packed attribute of twice the components / back.
	bool packAttributes(bool remove = true);
	bool unpackAttributes(bool remove = true);

	// -1, 0 or 1: index arrays, then attributes (spatial ones after the transform, within the
	// threshold).
	int32_t compare(const MeshGeometry &geometry, const Matrix4x3f &transform = Matrix4x3f::identity, float32_t threshold = 1e-6f, bool spatial = true) const;
	bool isOptimized() const;
	// Every attribute has index arrays whose indices lie inside it, and primitives are whole.
	bool validate() const;

	size_t getMemory() const;

private:
	friend struct MeshAccess;
	explicit MeshGeometry(MeshAdopt adopt) noexcept : HandleBase(adopt.object) {}
};

} // namespace Kalvoren
