// A node of a mesh's hierarchy: a parent, ordered children, the geometries and attachments it
// places, and its transforms. The local transform is relative to the parent, the global one
// to the mesh; createGlobalTransforms and createLocalTransforms derive one from the other over
// the subtree.
#pragma once

#include <Kalvoren/Array.h>
#include <Kalvoren/MeshBase.h>
#include <Kalvoren/String.h>
#include <Kalvoren/math/Math.h>

namespace Kalvoren {

class Mesh;
class MeshGeometry;
class MeshAttachment;

class KALVOREN_API MeshNode : public HandleBase {
public:
	// An empty handle; the other constructors make a node.
	MeshNode() noexcept = default;
	explicit MeshNode(const char *name);
	explicit MeshNode(Mesh &mesh, const char *name = nullptr);
	explicit MeshNode(MeshNode *parent, const char *name = nullptr);
	MeshNode(Mesh &mesh, MeshNode *parent, const char *name = nullptr);

	MeshNode clonePtr() const;
	void clear();
	// A copy of the node (name, transforms, geometries, copies of its attachments, no children)
	// added to the mesh.
	MeshNode clone(Mesh &mesh) const;

	void setName(const char *name);
	String getName() const;
	// The position in its mesh, Maxu32 outside one.
	uint32_t getIndex() const;

	// Adds the node to the mesh (with check, not twice).
	void setMesh(Mesh &mesh, bool check = true);
	Mesh getMesh() const;

	// Moves the node under another parent; the position among the parent's children.
	uint32_t setParent(MeshNode &parent, bool check = true);
	MeshNode getParent() const;
	bool isRoot() const;

	// The collections; add answers the position (with check, the existing one when the element
	// is there already), find answers Maxu32 for none, get an empty handle past the end.
	void reserveChildren(uint32_t num_children);
	uint32_t addChild(MeshNode &child, bool check = true);
	bool removeChild(MeshNode &child);
	// Lets go of every child: they become roots.
	void releaseChildren();
	uint32_t findChild(const MeshNode &child) const;
	uint32_t getNumChildren() const;
	Array<MeshNode> getChildren() const;
	MeshNode getChild(uint32_t index) const;

	void clearGeometries();
	void reserveGeometries(uint32_t num_geometries);
	uint32_t addGeometry(MeshGeometry &geometry, bool check = true);
	bool removeGeometry(MeshGeometry &geometry);
	bool replaceGeometry(MeshGeometry &old_geometry, MeshGeometry &geometry);
	uint32_t findGeometry(const MeshGeometry &geometry) const;
	uint32_t getNumGeometries() const;
	Array<MeshGeometry> getGeometries() const;
	MeshGeometry getGeometry(uint32_t index) const;

	void clearAttachments();
	void reserveAttachments(uint32_t num_attachments);
	uint32_t addAttachment(MeshAttachment &attachment, bool check = true);
	bool removeAttachment(MeshAttachment &attachment);
	bool replaceAttachment(MeshAttachment &old_attachment, MeshAttachment &attachment);
	uint32_t findAttachment(const MeshAttachment &attachment) const;
	uint32_t findAttachment(const char *name) const;
	uint32_t getNumAttachments() const;
	Array<MeshAttachment> getAttachments() const;
	MeshAttachment getAttachment(uint32_t index) const;

	void setLocalTransform(const Matrix4x3d &transform);
	const Matrix4x3d &getLocalTransform() const;
	void setGlobalTransform(const Matrix4x3d &transform);
	const Matrix4x3d &getGlobalTransform() const;
	void setPivotTransform(const Matrix4x3d &transform);
	const Matrix4x3d &getPivotTransform() const;
	void setMorphTransform(const Vector4f &transform);
	const Vector4f &getMorphTransform() const;

	// local = itransform * global here and parent^-1 * global below.
	void createLocalTransforms(const Matrix4x3d &itransform = Matrix4x3d::identity);
	// global = transform * local here and parent * local below.
	void createGlobalTransforms(const Matrix4x3d &transform = Matrix4x3d::identity);
	// Scales the translations of the node's transforms.
	void setTransform(const Vector3d &scale);

	size_t getMemory() const;

private:
	friend struct MeshAccess;
	explicit MeshNode(MeshAdopt adopt) noexcept : HandleBase(adopt.object) {}
};

} // namespace Kalvoren
