/*
 * Implements the scene node handle, whose state lives in a shared NodeObject, and keeps links
 * between nodes, attachments and their owners in step. Methods first fetch the object and fall
 * back to a neutral result when the handle is empty. Children and attachments carry a link back to
 * their node, so code that changes those lists must change the link as well; geometries are shared
 * and have no such link. Adding a child or attachment moves it off its former node. Local and
 * global transforms are stored separately, and neither follows the other until one of the create
 * methods walks the hierarchy.
 */
#include "source/media/MeshObjects.h"

namespace Kalvoren {

namespace {

NodeObject *nodeOf(const MeshNode &node) { return MeshAccess::get<NodeObject>(node); }

} // namespace

// Copies the name, the transforms, the morph vector and the geometry handles, so both nodes refer
// to the same geometries. Mesh, parent, children and attachments stay empty, because a child or
// attachment links back to a single node.
SharedObject *NodeObject::clone() const {
	NodeObject *ret = new NodeObject();
	ret->name = name;
	ret->geometries.items = geometries.items;
	ret->local = local;
	ret->global = global;
	ret->pivot = pivot;
	ret->morph = morph;
	return ret;
}

void NodeObject::release() {
	// the children stay whole for scripts that hold them; they only lose their parent
	for(MeshNode &child : children.items) {
		if(NodeObject *c = nodeOf(child)) c->parent.reset();
	}
	for(MeshAttachment &attachment : attachments.items) {
		if(AttachmentObject *a = MeshAccess::get<AttachmentObject>(attachment)) a->node.reset();
	}
	// The lists are emptied only after the loops above, since they are the way to reach the
	// objects whose links must be cleared.
	children.clear();
	geometries.clear();
	attachments.clear();
	mesh.reset();
	parent.reset();
}

MeshNode::MeshNode(const char *name) : HandleBase(new NodeObject()) { nodeOf(*this)->name = name; }
MeshNode::MeshNode(Mesh &mesh, const char *name) : MeshNode(name) { setMesh(mesh, true); }
MeshNode::MeshNode(MeshNode *parent, const char *name) : MeshNode(name) {
	if(parent != nullptr) setParent(*parent, true);
}
MeshNode::MeshNode(Mesh &mesh, MeshNode *parent, const char *name) : MeshNode(name) {
	setMesh(mesh, true);
	if(parent != nullptr) setParent(*parent, true);
}

MeshNode MeshNode::clonePtr() const {
	NodeObject *o = nodeOf(*this);
	return MeshAccess::adopt<MeshNode>(o ? o->clone() : nullptr);
}

// Detaches the node from its parent, children, geometries and attachments and restores the default
// values. The mesh link is left as it is.
void MeshNode::clear() {
	NodeObject *o = nodeOf(*this);
	if(o == nullptr) return;
	MeshNode parent = o->parent.get();
	if(parent.isValidPtr()) parent.removeChild(*this);
	releaseChildren();
	clearGeometries();
	clearAttachments();
	o->name.clear();
	o->local = o->global = o->pivot = Matrix4x3d::identity;
	o->morph = Vector4f::zero;
}

MeshNode MeshNode::clone(Mesh &mesh) const {
	NodeObject *o = nodeOf(*this);
	if(o == nullptr || !mesh.isValidPtr()) return MeshNode();
	MeshNode ret = MeshAccess::adopt<MeshNode>(o->clone());
	for(const MeshAttachment &attachment : o->attachments.items) {
		// Attachments need copies: addAttachment() would take the original off this node and
		// change the list being walked. The copy is new, so the duplicate check can be skipped.
		MeshAttachment copy = attachment.clonePtr();
		ret.addAttachment(copy, false);
	}
	mesh.addNode(ret, false);
	return ret;
}

void MeshNode::setName(const char *name) {
	if(NodeObject *o = nodeOf(*this)) o->name = name;
}
String MeshNode::getName() const {
	NodeObject *o = nodeOf(*this);
	return o ? o->name : String();
}
// The node stores no index; its mesh is asked each time, so a result should not be kept across
// changes to the mesh's nodes.
uint32_t MeshNode::getIndex() const {
	NodeObject *o = nodeOf(*this);
	return o ? o->mesh.get().findNode(*this) : Maxu32;
}

void MeshNode::setMesh(Mesh &mesh, bool check) {
	if(nodeOf(*this) != nullptr) mesh.addNode(*this, check);
}
Mesh MeshNode::getMesh() const {
	NodeObject *o = nodeOf(*this);
	return o ? o->mesh.get() : MeshAccess::adopt<Mesh>(nullptr);
}

uint32_t MeshNode::setParent(MeshNode &parent, bool check) { return parent.addChild(*this, check); }
MeshNode MeshNode::getParent() const {
	NodeObject *o = nodeOf(*this);
	return o ? o->parent.get() : MeshNode();
}
// A node whose parent object has gone counts as a root, because its link then reads as empty. An
// empty handle is not a root.
bool MeshNode::isRoot() const {
	NodeObject *o = nodeOf(*this);
	return o && o->parent.object() == nullptr;
}

// Counts above 1048576 are ignored by the list, which then simply grows as children are added.
void MeshNode::reserveChildren(uint32_t num_children) {
	if(NodeObject *o = nodeOf(*this)) o->children.reserve(num_children);
}

// Returns the child's index, or Maxu32 when refused. With check set, a child already in the list
// keeps its entry and that index is returned; without it the handle is appended unconditionally.
// The mesh links of both nodes are untouched.
uint32_t MeshNode::addChild(MeshNode &child, bool check) {
	NodeObject *o = nodeOf(*this), *c = nodeOf(child);
	if(o == nullptr || c == nullptr || o == c) return Maxu32;
	// a node never becomes its own ancestor
	for(NodeObject *p = o; p != nullptr; p = static_cast<NodeObject *>(p->parent.object())) {
		if(p == c) {
			Log::printf(Log::Error, "MeshNode::addChild(): the child is an ancestor\n");
			return Maxu32;
		}
	}
	// The old parent must be read before the link is overwritten, or its list would keep the
	// child.
	MeshNode old_parent = c->parent.get();
	if(old_parent.isValidPtr() && nodeOf(old_parent) != o) old_parent.removeChild(child);
	c->parent.set(*this);
	return o->children.add(child, check);
}

bool MeshNode::removeChild(MeshNode &child) {
	NodeObject *o = nodeOf(*this), *c = nodeOf(child);
	if(o == nullptr || c == nullptr || !o->children.remove(child)) return false;
	// The link is cleared only while it still names this node, so a child that has since been
	// linked elsewhere keeps its new parent.
	if(c->parent.is(o)) c->parent.reset();
	return true;
}

void MeshNode::releaseChildren() {
	NodeObject *o = nodeOf(*this);
	if(o == nullptr) return;
	for(MeshNode &child : o->children.items) {
		if(NodeObject *c = nodeOf(child)) c->parent.reset();
	}
	o->children.clear();
}

uint32_t MeshNode::findChild(const MeshNode &child) const {
	NodeObject *o = nodeOf(*this);
	return o ? o->children.find(child) : Maxu32;
}
uint32_t MeshNode::getNumChildren() const {
	NodeObject *o = nodeOf(*this);
	return o ? o->children.size() : 0;
}
// The array is built afresh, so children can be added or removed while the caller walks it.
Array<MeshNode> MeshNode::getChildren() const {
	NodeObject *o = nodeOf(*this);
	return o ? o->children.array() : Array<MeshNode>();
}
MeshNode MeshNode::getChild(uint32_t index) const {
	NodeObject *o = nodeOf(*this);
	return o ? o->children.get(index) : MeshNode();
}

void MeshNode::clearGeometries() {
	if(NodeObject *o = nodeOf(*this)) o->geometries.clear();
}
void MeshNode::reserveGeometries(uint32_t num_geometries) {
	if(NodeObject *o = nodeOf(*this)) o->geometries.reserve(num_geometries);
}
// Nothing is taken from other nodes here, so one geometry may be listed by several nodes at once.
uint32_t MeshNode::addGeometry(MeshGeometry &geometry, bool check) {
	NodeObject *o = nodeOf(*this);
	return o ? o->geometries.add(geometry, check) : Maxu32;
}
bool MeshNode::removeGeometry(MeshGeometry &geometry) {
	NodeObject *o = nodeOf(*this);
	return o && o->geometries.remove(geometry);
}
bool MeshNode::replaceGeometry(MeshGeometry &old_geometry, MeshGeometry &geometry) {
	NodeObject *o = nodeOf(*this);
	return o && o->geometries.replace(old_geometry, geometry);
}
uint32_t MeshNode::findGeometry(const MeshGeometry &geometry) const {
	NodeObject *o = nodeOf(*this);
	return o ? o->geometries.find(geometry) : Maxu32;
}
uint32_t MeshNode::getNumGeometries() const {
	NodeObject *o = nodeOf(*this);
	return o ? o->geometries.size() : 0;
}
Array<MeshGeometry> MeshNode::getGeometries() const {
	NodeObject *o = nodeOf(*this);
	return o ? o->geometries.array() : Array<MeshGeometry>();
}
MeshGeometry MeshNode::getGeometry(uint32_t index) const {
	NodeObject *o = nodeOf(*this);
	return o ? o->geometries.get(index) : MeshGeometry();
}

void MeshNode::clearAttachments() {
	NodeObject *o = nodeOf(*this);
	if(o == nullptr) return;
	for(MeshAttachment &attachment : o->attachments.items) {
		if(AttachmentObject *a = MeshAccess::get<AttachmentObject>(attachment)) a->node.reset();
	}
	o->attachments.clear();
}
void MeshNode::reserveAttachments(uint32_t num_attachments) {
	if(NodeObject *o = nodeOf(*this)) o->attachments.reserve(num_attachments);
}
// Works as addChild() does: an attachment belongs to one node, so it leaves its former node before
// it is linked and listed here.
uint32_t MeshNode::addAttachment(MeshAttachment &attachment, bool check) {
	NodeObject *o = nodeOf(*this);
	AttachmentObject *a = MeshAccess::get<AttachmentObject>(attachment);
	if(o == nullptr || a == nullptr) return Maxu32;
	MeshNode old_node = a->node.get();
	if(old_node.isValidPtr() && nodeOf(old_node) != o) old_node.removeAttachment(attachment);
	a->node.set(*this);
	return o->attachments.add(attachment, check);
}
bool MeshNode::removeAttachment(MeshAttachment &attachment) {
	NodeObject *o = nodeOf(*this);
	if(o == nullptr || !o->attachments.remove(attachment)) return false;
	if(AttachmentObject *a = MeshAccess::get<AttachmentObject>(attachment)) {
		if(a->node.is(o)) a->node.reset();
	}
	return true;
}
bool MeshNode::replaceAttachment(MeshAttachment &old_attachment, MeshAttachment &attachment) {
	NodeObject *o = nodeOf(*this);
	if(o == nullptr || !o->attachments.replace(old_attachment, attachment)) return false;
	// Clearing the old link first matters when both arguments are the same attachment: the link is
	// then set again and ends on this node, while the reverse order would leave it empty.
	if(AttachmentObject *a = MeshAccess::get<AttachmentObject>(old_attachment)) a->node.reset();
	if(AttachmentObject *a = MeshAccess::get<AttachmentObject>(attachment)) a->node.set(*this);
	return true;
}
uint32_t MeshNode::findAttachment(const MeshAttachment &attachment) const {
	NodeObject *o = nodeOf(*this);
	return o ? o->attachments.find(attachment) : Maxu32;
}
// Compares names in list order and returns the first match, so later attachments of the same name
// are reached only by index.
uint32_t MeshNode::findAttachment(const char *name) const {
	NodeObject *o = nodeOf(*this);
	if(o == nullptr || name == nullptr) return Maxu32;
	for(uint32_t i = 0; i < o->attachments.size(); i++) {
		if(o->attachments.items[i].getName().compare(name) == 0) return i;
	}
	return Maxu32;
}
uint32_t MeshNode::getNumAttachments() const {
	NodeObject *o = nodeOf(*this);
	return o ? o->attachments.size() : 0;
}
Array<MeshAttachment> MeshNode::getAttachments() const {
	NodeObject *o = nodeOf(*this);
	return o ? o->attachments.array() : Array<MeshAttachment>();
}
MeshAttachment MeshNode::getAttachment(uint32_t index) const {
	NodeObject *o = nodeOf(*this);
	return o ? o->attachments.get(index) : MeshAttachment();
}

// Defines a setter and getter for each stored value. The getter returns a reference into the
// object, so it shows later changes and must not outlive the object; EMPTY therefore has to be a
// lasting constant, not a temporary. Setting one transform does not update the others or the
// children.
#define KALVOREN_NODE_VALUE(NAME, TYPE, FIELD, EMPTY) \
	void MeshNode::set##NAME(const TYPE &transform) { \
		if(NodeObject *o = nodeOf(*this)) o->FIELD = transform; \
	} \
	const TYPE &MeshNode::get##NAME() const { \
		NodeObject *o = nodeOf(*this); \
		return o ? o->FIELD : EMPTY; \
	}
KALVOREN_NODE_VALUE(LocalTransform, Matrix4x3d, local, Matrix4x3d::identity)
KALVOREN_NODE_VALUE(GlobalTransform, Matrix4x3d, global, Matrix4x3d::identity)
KALVOREN_NODE_VALUE(PivotTransform, Matrix4x3d, pivot, Matrix4x3d::identity)
KALVOREN_NODE_VALUE(MorphTransform, Vector4f, morph, Vector4f::zero)
#undef KALVOREN_NODE_VALUE

void MeshNode::createLocalTransforms(const Matrix4x3d &itransform) {
	// Expects current global transforms throughout the subtree, and itransform as the inverse of
	// the parent's global. With plain translations, a parent at x = 10 and a child at x = 13 give
	// the child a local x of -10 + 13 = 3.
	NodeObject *o = nodeOf(*this);
	if(o == nullptr) return;
	o->local = itransform * o->global;
	Matrix4x3d inverse_global = inverse(o->global);
	for(MeshNode &child : o->children.items) child.createLocalTransforms(inverse_global);
}

void MeshNode::createGlobalTransforms(const Matrix4x3d &transform) {
	NodeObject *o = nodeOf(*this);
	if(o == nullptr) return;
	// The node's global must be written before the children are visited, as they build on it. A
	// parent at x = 10 with a child local of 3 puts the child at 13, and a grandchild local of 2
	// lands at 15.
	o->global = transform * o->local;
	for(MeshNode &child : o->children.items) child.createGlobalTransforms(o->global);
}

void MeshNode::setTransform(const Vector3d &scale) {
	NodeObject *o = nodeOf(*this);
	if(o == nullptr) return;
	// Only the translation column is scaled, so rotation and scale parts stay as they were: a
	// factor of 0.01 on each axis turns a translation of (100, 50, 0) into (1, 0.5, 0). Children
	// are not visited, so a whole hierarchy needs a call per node.
	for(Matrix4x3d *m : {&o->local, &o->global, &o->pivot}) {
		m->m03 *= scale.x;
		m->m13 *= scale.y;
		m->m23 *= scale.z;
	}
}

size_t MeshNode::getMemory() const {
	NodeObject *o = nodeOf(*this);
	if(o == nullptr) return 0;
	// Counts reserved capacity rather than used entries, and for the lists only the handles, not
	// the objects behind them. Capacities of 4, 2 and 0 add six handles to the object and its
	// name.
	return sizeof(NodeObject) + o->name.capacity() + (o->children.items.capacity() + o->geometries.items.capacity() + o->attachments.items.capacity()) * sizeof(HandleBase);
}

} // namespace Kalvoren
