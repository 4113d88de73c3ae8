/*
 * Manages one geometry of a mesh: its children, index arrays, attributes, joints, materials,
 * bounds, transform and visibility distances. MeshGeometry is a handle, and its methods fetch the
 * GeometryObject behind it and work on the lists held there. Links run both ways: the geometry
 * lists its parts and children, while a part links back to its geometry and a child to up to two
 * parents, so code that edits a list must also keep the back links in step. Searches give a list
 * position or Maxu32, and the has and typed get methods build on them. On a null handle the
 * setters do nothing and the getters return an empty or default value.
 */
#include "source/media/MeshObjects.h"

namespace Kalvoren {

namespace {

GeometryObject *geometryOf(const MeshGeometry &geometry) { return MeshAccess::get<GeometryObject>(geometry); }

// The index-th element of a list that passes the test, Maxu32 for none.
template <class Handle, class Test> uint32_t findNth(const HandleList<Handle> &list, uint32_t index, Test test) {
	// The index is only counted down when the test passes, because && stops early. With index 1
	// and matches at positions 2 and 5, position 2 lowers it to 0 and position 5 is returned. The
	// result is a position in the whole list, not among the matches, so it can be passed to the
	// list's get().
	for(uint32_t i = 0; i < list.size(); i++) {
		if(test(list.items[i]) && index-- == 0) return i;
	}
	return Maxu32;
}

// Counts with the same kind of test as findNth, so a count of n means that findNth succeeds for
// indices 0 to n - 1.
template <class Handle, class Test> uint32_t countOf(const HandleList<Handle> &list, Test test) {
	uint32_t ret = 0;
	for(const Handle &item : list.items) ret += test(item) ? 1 : 0;
	return ret;
}

// The bound getters return references, so a null handle needs an object that outlives the call.
// These two serve that purpose.
const BoundBoxf empty_box;
const BoundSpheref empty_sphere;

} // namespace

// Breaks the links that lead to and from this object. The children come first, because once the
// child list is cleared there is no way left to reach their parent links.
void GeometryObject::release() {
	for(MeshGeometry &child : children.items) {
		if(GeometryObject *c = geometryOf(child)) {
			for(Link<MeshGeometry> &parent : c->parents) {
				// A child has two parent slots, and the other one may name a different geometry,
				// so only links to this object are reset.
				if(parent.is(this)) parent.reset();
			}
		}
	}
	children.clear();
	indices.clear();
	attributes.clear();
	joints.clear();
	materials.clear();
	mesh.reset();
	parents[0].reset();
	parents[1].reset();
}

// The base class takes the new object first; only then can geometryOf() find it to store the name.
MeshGeometry::MeshGeometry(const char *name) : HandleBase(new GeometryObject()) { geometryOf(*this)->name = name; }
// Delegating to the name constructor makes sure the object exists before setMesh() hands this
// geometry to the mesh.
MeshGeometry::MeshGeometry(Mesh &mesh, const char *name) : MeshGeometry(name) { setMesh(mesh, true); }

// Makes a deep copy: plain fields are assigned, and index arrays, attributes, joints and materials
// are cloned one by one. The mesh, parent and child links are not carried over, so the caller has
// to attach the copy where it is wanted. A null handle gives an empty handle.
MeshGeometry MeshGeometry::clonePtr() const {
	const GeometryObject *o = geometryOf(*this);
	if(o == nullptr) return MeshGeometry();
	MeshGeometry handle(o->name.get());
	GeometryObject *ret = geometryOf(handle);
	ret->bound_box = o->bound_box;
	ret->bound_sphere = o->bound_sphere;
	ret->transform = o->transform;
	ret->joint_itransform = o->joint_itransform;
	ret->min_visibility = o->min_visibility;
	ret->max_visibility = o->max_visibility;
	ret->visibility_error = o->visibility_error;
	ret->optimized = o->optimized;
	// copies of the parts, with their links to index arrays kept within the copy
	std::vector<std::pair<const SharedObject *, MeshIndices>> copies;
	// Clones an index array on first request and returns that same clone afterwards, keyed by the
	// source object. If two attributes share one array, both copies end up sharing one cloned
	// array; cloning at each use would split them and break comparisons made by object.
	auto copyOf = [&](const MeshIndices &indices) {
		for(auto &copy : copies) {
			if(copy.first == MeshAccess::object(indices)) return copy.second;
		}
		MeshIndices copy = indices.clonePtr();
		copies.emplace_back(MeshAccess::object(indices), copy);
		return copy;
	};
	// The listed arrays are cloned first, so the copy keeps their order and the parts below find
	// them already made.
	for(const MeshIndices &indices : o->indices.items) {
		// The add methods take a non-const reference, so the clone needs a named local variable
		// here and in the loops below.
		MeshIndices copy = copyOf(indices);
		handle.addIndices(copy, false);
	}
	for(const MeshAttribute &attribute : o->attributes.items) {
		MeshAttribute copy = attribute.clonePtr();
		MeshIndices indices = attribute.getIndices();
		if(indices.isValidPtr()) {
			// An array that is used by a part but missing from the geometry's own list is cloned
			// here too. It is then linked to the part only and, as in the source, stays out of the
			// list.
			MeshIndices indices_copy = copyOf(indices);
			copy.setIndices(indices_copy);
		}
		handle.addAttribute(copy, false);
	}
	for(const MeshJoint &joint : o->joints.items) {
		MeshJoint copy = joint.clonePtr();
		MeshIndices indices = joint.getIndices();
		if(indices.isValidPtr()) {
			MeshIndices indices_copy = copyOf(indices);
			copy.setIndices(indices_copy);
		}
		handle.addJoint(copy, false);
	}
	for(const MeshMaterial &material : o->materials.items) {
		MeshMaterial copy = material.clonePtr();
		MeshIndices indices = material.getIndices();
		if(indices.isValidPtr()) {
			MeshIndices indices_copy = copyOf(indices);
			copy.setIndices(indices_copy);
		}
		handle.addMaterial(copy, false);
	}
	return handle;
}


// Takes the geometry out of its parents, drops its children and parts, and puts the plain fields
// back to their defaults. The mesh link is not changed here, so the geometry is not removed from
// its mesh.
void MeshGeometry::clear() {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr) return;
	for(uint32_t slot = 0; slot < 2; slot++) {
		// removeChild() resets every link to that parent. If both slots name the same parent, the
		// second pass therefore finds an empty slot and skips it.
		MeshGeometry parent = o->parents[slot].get();
		if(parent.isValidPtr()) parent.removeChild(*this);
	}
	releaseChildren();
	clearIndices();
	clearAttributes();
	clearJoints();
	clearMaterials();
	o->name.clear();
	o->bound_box = BoundBoxf();
	o->bound_sphere = BoundSpheref();
	o->transform = o->joint_itransform = Matrix4x3f::identity;
	o->min_visibility = 0.0f;
	// Together with the minimum of 0 this means no limit, which hasVisibilityRange() reports as
	// false.
	o->max_visibility = FLT_MAX;
	o->visibility_error = 0.0f;
	o->optimized = false;
}

void MeshGeometry::setName(const char *name) {
	if(GeometryObject *o = geometryOf(*this)) o->name = name;
}
String MeshGeometry::getName() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->name : String();
}
// The position is not stored; the mesh is asked to search for it at each call, so it follows
// changes in the mesh's list.
uint32_t MeshGeometry::getIndex() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->mesh.get().findGeometry(*this) : Maxu32;
}
void MeshGeometry::setMesh(Mesh &mesh, bool check) {
	// The mesh does the linking in addGeometry(); nothing is written to the mesh link here.
	if(geometryOf(*this) != nullptr) mesh.addGeometry(*this, check);
}
Mesh MeshGeometry::getMesh() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->mesh.get() : MeshAccess::adopt<Mesh>(nullptr);
}

// The parent does the work, so the result is the one addChild0() gives: Maxu32 for a null handle
// or when the link would form a cycle.
uint32_t MeshGeometry::setParent0(MeshGeometry &parent, bool check) { return parent.addChild0(*this, check); }
uint32_t MeshGeometry::setParent1(MeshGeometry &parent, bool check) { return parent.addChild1(*this, check); }
MeshGeometry MeshGeometry::getParent0() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->parents[0].get() : MeshGeometry();
}
MeshGeometry MeshGeometry::getParent1() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->parents[1].get() : MeshGeometry();
}
bool MeshGeometry::isRoot() const {
	GeometryObject *o = geometryOf(*this);
	// Both parent slots have to be empty. A null handle is not a root.
	return o && o->parents[0].object() == nullptr && o->parents[1].object() == nullptr;
}

void MeshGeometry::reserveChildren(uint32_t num_children) {
	if(GeometryObject *o = geometryOf(*this)) o->children.reserve(num_children);
}

namespace {

// Whether a geometry is the other one or above it along the parent links.
bool isAncestor(const GeometryObject *ancestor, const GeometryObject *geometry, uint32_t depth = 0) {
	// An empty parent slot ends this branch of the walk. The depth limit bounds the recursion; an
	// ancestor further up than that is not found.
	if(geometry == nullptr || depth > 1024) return false;
	// The test comes before the parents are visited, so a geometry counts as its own ancestor and
	// cannot be added to itself.
	if(geometry == ancestor) return true;
	for(const Link<MeshGeometry> &parent : geometry->parents) {
		// Both parents have to be followed, since the ancestor may be reachable through only one
		// of them.
		if(isAncestor(ancestor, static_cast<const GeometryObject *>(parent.object()), depth + 1)) return true;
	}
	return false;
}

// Shared by both addChild methods; the slot, 0 or 1, selects which parent link of the child is
// written. The children list is the same for both slots, so the list alone does not tell through
// which slot a child was added.
uint32_t addChildTo(MeshGeometry &parent, MeshGeometry &child, uint32_t slot, bool check) {
	GeometryObject *p = geometryOf(parent), *c = geometryOf(child);
	if(p == nullptr || c == nullptr) return Maxu32;
	// children are owned: a geometry never becomes its own ancestor
	if(isAncestor(c, p)) {
		Log::printf(Log::Error, "MeshGeometry::addChild%u(): the child is an ancestor\n", slot);
		return Maxu32;
	}
	c->parents[slot].set(parent);
	return p->children.add(child, check);
}

} // namespace

uint32_t MeshGeometry::addChild0(MeshGeometry &child, bool check) { return addChildTo(*this, child, 0, check); }
uint32_t MeshGeometry::addChild1(MeshGeometry &child, bool check) { return addChildTo(*this, child, 1, check); }

bool MeshGeometry::removeChild(MeshGeometry &child) {
	GeometryObject *o = geometryOf(*this), *c = geometryOf(child);
	// The links are only touched once the child was really in the list, so a failed call leaves
	// the child as it was.
	if(o == nullptr || c == nullptr || !o->children.remove(child)) return false;
	// The child may name this geometry in both slots, and a single removal clears both. A link to
	// another parent is kept.
	for(Link<MeshGeometry> &parent : c->parents) {
		if(parent.is(o)) parent.reset();
	}
	return true;
}
void MeshGeometry::releaseChildren() {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr) return;
	// The back links are reset while the list still gives access to the children; clearing the
	// list first would leave them naming a parent that no longer lists them.
	for(MeshGeometry &child : o->children.items) {
		if(GeometryObject *c = geometryOf(child)) {
			for(Link<MeshGeometry> &parent : c->parents) {
				if(parent.is(o)) parent.reset();
			}
		}
	}
	o->children.clear();
}
uint32_t MeshGeometry::findChild(const MeshGeometry &child) const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->children.find(child) : Maxu32;
}
uint32_t MeshGeometry::getNumChildren() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->children.size() : 0;
}
Array<MeshGeometry> MeshGeometry::getChildren() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->children.array() : Array<MeshGeometry>();
}
MeshGeometry MeshGeometry::getChild(uint32_t index) const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->children.get(index) : MeshGeometry();
}

// Index arrays

void MeshGeometry::clearIndices() {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr) return;
	for(MeshIndices &indices : o->indices.items) {
		// The array may live on through other handles, so its link to this geometry is cut before
		// the list lets go of it.
		if(IndicesObject *i = MeshAccess::get<IndicesObject>(indices)) i->geometry.reset();
	}
	o->indices.clear();
}
void MeshGeometry::reserveIndices(uint32_t num_indices) {
	if(GeometryObject *o = geometryOf(*this)) o->indices.reserve(num_indices);
}
uint32_t MeshGeometry::addIndices(MeshIndices &indices, bool check) {
	GeometryObject *o = geometryOf(*this);
	IndicesObject *i = MeshAccess::get<IndicesObject>(indices);
	if(o == nullptr || i == nullptr) return Maxu32;
	// An array has a single geometry link, so adding it to a second geometry moves the link there
	// without removing the array from the first one's list.
	i->geometry.set(*this);
	return o->indices.add(indices, check);
}
bool MeshGeometry::removeIndices(MeshIndices &indices) {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr || !o->indices.remove(indices)) return false;
	if(IndicesObject *i = MeshAccess::get<IndicesObject>(indices)) {
		// The array may have been added to another geometry since, which overwrites its link. Only
		// a link that still names this geometry is reset.
		if(i->geometry.is(o)) i->geometry.reset();
	}
	return true;
}
bool MeshGeometry::replaceIndices(MeshIndices &old_indices, MeshIndices &indices) {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr || !o->indices.replace(old_indices, indices)) return false;
	// Runs only after the swap in the list succeeded, so a failed replace does not attach the new
	// array.
	if(IndicesObject *i = MeshAccess::get<IndicesObject>(indices)) i->geometry.set(*this);
	return true;
}
uint32_t MeshGeometry::findIndices(const MeshIndices &indices) const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->indices.find(indices) : Maxu32;
}
uint32_t MeshGeometry::findIndices(MeshIndices::Type type) const {
	GeometryObject *o = geometryOf(*this);
	// Index 0 asks for the first array of this type; later ones of the same type can only be
	// reached by position.
	return o ? findNth(o->indices, 0, [&](const MeshIndices &i) { return i.getType() == type; }) : Maxu32;
}
bool MeshGeometry::hasIndices(MeshIndices::Type type) const { return findIndices(type) != Maxu32; }
// Only triangle and quadrilateral arrays count as solid; a geometry with index arrays of other
// types alone gives false.
bool MeshGeometry::hasSolidIndices() const { return hasIndices(MeshIndices::TypeTriangle) || hasIndices(MeshIndices::TypeQuadrilateral); }
uint32_t MeshGeometry::getNumIndices(MeshIndices::Type type) const {
	GeometryObject *o = geometryOf(*this);
	return o ? countOf(o->indices, [&](const MeshIndices &i) { return i.getType() == type; }) : 0;
}
uint32_t MeshGeometry::getNumIndices() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->indices.size() : 0;
}
MeshIndices MeshGeometry::getIndices(MeshIndices::Type type) const {
	GeometryObject *o = geometryOf(*this);
	// If the type is missing, Maxu32 is passed on, so this relies on the list's get() accepting a
	// position out of range.
	return o ? o->indices.get(findIndices(type)) : MeshIndices();
}
MeshIndices MeshGeometry::getIndices(uint32_t index) const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->indices.get(index) : MeshIndices();
}
Array<MeshIndices> MeshGeometry::getIndices() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->indices.array() : Array<MeshIndices>();
}

// Attributes

void MeshGeometry::clearAttributes() {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr) return;
	for(MeshAttribute &attribute : o->attributes.items) {
		if(AttributeObject *a = MeshAccess::get<AttributeObject>(attribute)) a->geometry.reset();
	}
	o->attributes.clear();
}
void MeshGeometry::reserveAttributes(uint32_t num_attributes) {
	if(GeometryObject *o = geometryOf(*this)) o->attributes.reserve(num_attributes);
}
// Links the attribute to its index array and lists both. The result is that of adding the
// attribute; the position of the array is not reported.
uint32_t MeshGeometry::addAttribute(MeshAttribute &attribute, MeshIndices &indices, bool check) {
	// Tested before anything is written, so a failed call changes neither the attribute nor the
	// index list.
	if(geometryOf(*this) == nullptr || !attribute.isValidPtr()) return Maxu32;
	attribute.setIndices(indices);
	// A null index handle is still passed to the attribute above, but it is not entered in the
	// index list.
	if(indices.isValidPtr()) addIndices(indices, true);
	return addAttribute(attribute, check);
}
uint32_t MeshGeometry::addAttribute(MeshAttribute &attribute, bool check) {
	GeometryObject *o = geometryOf(*this);
	AttributeObject *a = MeshAccess::get<AttributeObject>(attribute);
	if(o == nullptr || a == nullptr) return Maxu32;
	a->geometry.set(*this);
	return o->attributes.add(attribute, check);
}
bool MeshGeometry::removeAttribute(MeshAttribute &attribute) {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr || !o->attributes.remove(attribute)) return false;
	if(AttributeObject *a = MeshAccess::get<AttributeObject>(attribute)) {
		// As with index arrays, the attribute may already belong to another geometry, and that
		// link has to stay.
		if(a->geometry.is(o)) a->geometry.reset();
	}
	return true;
}
bool MeshGeometry::replaceAttribute(MeshAttribute &old_attribute, MeshAttribute &attribute) {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr || !o->attributes.replace(old_attribute, attribute)) return false;
	if(AttributeObject *a = MeshAccess::get<AttributeObject>(attribute)) a->geometry.set(*this);
	return true;
}
// Moves the attributes from one index array to another and updates the index list to match.
// Returns true if an attribute was relinked or the old array was listed. Joints and materials are
// not relinked here.
bool MeshGeometry::replaceAttributeIndices(const MeshIndices &old_indices, MeshIndices &indices) {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr || !old_indices.isValidPtr() || !indices.isValidPtr()) return false;
	bool ret = false;
	for(MeshAttribute &attribute : o->attributes.items) {
		// Arrays are compared by object, not by content, so an equal but separate array does not
		// match.
		if(MeshAccess::object(attribute.getIndices()) == MeshAccess::object(old_indices)) {
			attribute.setIndices(indices);
			ret = true;
		}
	}
	// replaceIndices() and removeIndices() take a non-const reference, which the const parameter
	// cannot supply.
	MeshIndices old_copy = old_indices;
	if(o->indices.find(old_indices) != Maxu32) {
		// The new array takes the old one's place only if it is not listed yet. Otherwise it would
		// appear twice, so the old entry is just removed.
		if(o->indices.find(indices) == Maxu32) replaceIndices(old_copy, indices);
		else removeIndices(old_copy);
		ret = true;
	}
	return ret;
}
uint32_t MeshGeometry::findAttribute(MeshAttribute::Type type, Format format, uint32_t index) const {
	GeometryObject *o = geometryOf(*this);
	// The index counts only attributes where both type and format match, while the result is a
	// position among all attributes.
	return o ? findNth(o->attributes, index, [&](const MeshAttribute &a) { return a.getType() == type && a.getFormat() == format; }) : Maxu32;
}
uint32_t MeshGeometry::findAttribute(MeshAttribute::Type type, uint32_t index) const {
	GeometryObject *o = geometryOf(*this);
	// With attributes of type position, normal, position, asking for position with index 1 gives
	// 2.
	return o ? findNth(o->attributes, index, [&](const MeshAttribute &a) { return a.getType() == type; }) : Maxu32;
}
uint32_t MeshGeometry::findAttribute(const char *name, uint32_t index) const {
	GeometryObject *o = geometryOf(*this);
	// A null name matches nothing; it is turned away before it can reach compare().
	if(o == nullptr || name == nullptr) return Maxu32;
	return findNth(o->attributes, index, [&](const MeshAttribute &a) { return a.getName().compare(name) == 0; });
}
uint32_t MeshGeometry::findAttribute(const MeshAttribute &attribute) const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->attributes.find(attribute) : Maxu32;
}
bool MeshGeometry::hasAttribute(MeshAttribute::Type type, Format format, uint32_t index) const { return findAttribute(type, format, index) != Maxu32; }
bool MeshGeometry::hasAttribute(MeshAttribute::Type type, uint32_t index) const { return findAttribute(type, index) != Maxu32; }
bool MeshGeometry::hasAttribute(const char *name, uint32_t index) const { return findAttribute(name, index) != Maxu32; }
bool MeshGeometry::hasAttribute(const MeshAttribute &attribute) const { return findAttribute(attribute) != Maxu32; }
uint32_t MeshGeometry::getNumAttributes(MeshAttribute::Type type) const {
	GeometryObject *o = geometryOf(*this);
	return o ? countOf(o->attributes, [&](const MeshAttribute &a) { return a.getType() == type; }) : 0;
}
uint32_t MeshGeometry::getNumAttributes(const MeshIndices &indices) const {
	GeometryObject *o = geometryOf(*this);
	// A null handle gives 0 instead of counting the attributes that have no index array.
	if(o == nullptr || !indices.isValidPtr()) return 0;
	return countOf(o->attributes, [&](const MeshAttribute &a) { return MeshAccess::object(a.getIndices()) == MeshAccess::object(indices); });
}
uint32_t MeshGeometry::getNumAttributes() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->attributes.size() : 0;
}
MeshAttribute MeshGeometry::getAttribute(MeshAttribute::Type type, uint32_t index) const {
	GeometryObject *o = geometryOf(*this);
	// The index counts attributes of this type only, unlike the overload below, which takes a
	// position in the whole list.
	return o ? o->attributes.get(findAttribute(type, index)) : MeshAttribute();
}
MeshAttribute MeshGeometry::getAttribute(uint32_t index) const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->attributes.get(index) : MeshAttribute();
}
Array<MeshAttribute> MeshGeometry::getAttributes() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->attributes.array() : Array<MeshAttribute>();
}

// Joints

void MeshGeometry::clearJoints() {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr) return;
	for(MeshJoint &joint : o->joints.items) {
		if(JointObject *j = MeshAccess::get<JointObject>(joint)) j->geometry.reset();
	}
	o->joints.clear();
}
void MeshGeometry::reserveJoints(uint32_t num_joints) {
	if(GeometryObject *o = geometryOf(*this)) o->joints.reserve(num_joints);
}
uint32_t MeshGeometry::addJoint(MeshJoint &joint, MeshNode &node, bool check) {
	// Checked before setNode(), so the joint keeps its old node when the call fails.
	if(geometryOf(*this) == nullptr || !joint.isValidPtr()) return Maxu32;
	joint.setNode(node);
	return addJoint(joint, check);
}
uint32_t MeshGeometry::addJoint(MeshJoint &joint, bool check) {
	GeometryObject *o = geometryOf(*this);
	JointObject *j = MeshAccess::get<JointObject>(joint);
	if(o == nullptr || j == nullptr) return Maxu32;
	j->geometry.set(*this);
	return o->joints.add(joint, check);
}
bool MeshGeometry::removeJoint(MeshJoint &joint) {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr || !o->joints.remove(joint)) return false;
	if(JointObject *j = MeshAccess::get<JointObject>(joint)) {
		if(j->geometry.is(o)) j->geometry.reset();
	}
	return true;
}
bool MeshGeometry::replaceJoint(MeshJoint &old_joint, MeshJoint &joint) {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr || !o->joints.replace(old_joint, joint)) return false;
	if(JointObject *j = MeshAccess::get<JointObject>(joint)) j->geometry.set(*this);
	return true;
}
uint32_t MeshGeometry::findJoint(const MeshJoint &joint) const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->joints.find(joint) : Maxu32;
}
uint32_t MeshGeometry::findJoint(const MeshNode &node) const {
	GeometryObject *o = geometryOf(*this);
	// A null node is rejected first, so joints without a node are not reported as a match.
	if(o == nullptr || !node.isValidPtr()) return Maxu32;
	// Finds the first joint bound to this very node object; a different node with the same name
	// does not match.
	return findNth(o->joints, 0, [&](const MeshJoint &j) { return MeshAccess::object(j.getNode()) == MeshAccess::object(node); });
}
uint32_t MeshGeometry::findJoint(const char *name) const {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr || name == nullptr) return Maxu32;
	return findNth(o->joints, 0, [&](const MeshJoint &j) { return j.getName().compare(name) == 0; });
}
uint32_t MeshGeometry::getNumJoints() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->joints.size() : 0;
}
Array<MeshJoint> MeshGeometry::getJoints() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->joints.array() : Array<MeshJoint>();
}
MeshJoint MeshGeometry::getJoint(uint32_t index) const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->joints.get(index) : MeshJoint();
}

// Materials

void MeshGeometry::clearMaterials() {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr) return;
	for(MeshMaterial &material : o->materials.items) {
		if(MaterialObject *m = MeshAccess::get<MaterialObject>(material)) m->geometry.reset();
	}
	o->materials.clear();
}
void MeshGeometry::reserveMaterials(uint32_t num_materials) {
	if(GeometryObject *o = geometryOf(*this)) o->materials.reserve(num_materials);
}
uint32_t MeshGeometry::addMaterial(MeshMaterial &material, MeshIndices &indices, bool check) {
	if(geometryOf(*this) == nullptr || !material.isValidPtr()) return Maxu32;
	// Unlike the attribute version, this only links the array to the material and does not enter
	// it in the geometry's index list.
	material.setIndices(indices);
	return addMaterial(material, check);
}
uint32_t MeshGeometry::addMaterial(MeshMaterial &material, bool check) {
	GeometryObject *o = geometryOf(*this);
	MaterialObject *m = MeshAccess::get<MaterialObject>(material);
	if(o == nullptr || m == nullptr) return Maxu32;
	m->geometry.set(*this);
	return o->materials.add(material, check);
}
bool MeshGeometry::removeMaterial(MeshMaterial &material) {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr || !o->materials.remove(material)) return false;
	if(MaterialObject *m = MeshAccess::get<MaterialObject>(material)) {
		// Keeps the link if the material has been added to another geometry in the meantime.
		if(m->geometry.is(o)) m->geometry.reset();
	}
	return true;
}
bool MeshGeometry::replaceMaterial(MeshMaterial &old_material, MeshMaterial &material) {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr || !o->materials.replace(old_material, material)) return false;
	if(MaterialObject *m = MeshAccess::get<MaterialObject>(material)) m->geometry.set(*this);
	return true;
}
uint32_t MeshGeometry::findMaterial(const MeshMaterial &material) const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->materials.find(material) : Maxu32;
}
uint32_t MeshGeometry::findMaterial(const char *name) const {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr || name == nullptr) return Maxu32;
	return findNth(o->materials, 0, [&](const MeshMaterial &m) { return m.getName().compare(name) == 0; });
}
uint32_t MeshGeometry::getNumMaterials() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->materials.size() : 0;
}
Array<MeshMaterial> MeshGeometry::getMaterials() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->materials.array() : Array<MeshMaterial>();
}
MeshMaterial MeshGeometry::getMaterial(uint32_t index) const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->materials.get(index) : MeshMaterial();
}

// Bounds, transforms and visibility

void MeshGeometry::setBoundBox(const BoundBoxf &box) {
	if(GeometryObject *o = geometryOf(*this)) o->bound_box = box;
}
const BoundBoxf &MeshGeometry::getBoundBox() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->bound_box : empty_box;
}
void MeshGeometry::setBoundSphere(const BoundSpheref &sphere) {
	if(GeometryObject *o = geometryOf(*this)) o->bound_sphere = sphere;
}
const BoundSpheref &MeshGeometry::getBoundSphere() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->bound_sphere : empty_sphere;
}

// Works in two ways. Without apply the matrix is only stored, and the call succeeds. With apply it
// is passed to the attributes to change their data, while the stored transform and the bounds are
// not updated here.
bool MeshGeometry::setTransform(const Matrix4x3f &transform, bool apply) {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr) return false;
	if(!apply) {
		o->transform = transform;
		return true;
	}
	bool ret = false;
	// The |= operator does not stop early, so every attribute is transformed even after one has
	// succeeded. The result is true if at least one accepted the matrix.
	for(MeshAttribute &attribute : o->attributes.items) ret |= attribute.setTransform(transform);
	return ret;
}
bool MeshGeometry::setTransform(const Vector3f &scale) {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr) return false;
	bool ret = false;
	for(MeshAttribute &attribute : o->attributes.items) {
		// Scaling goes to position attributes only; the others, the stored transform and the
		// bounds are not touched here.
		if(attribute.getType() == MeshAttribute::TypePosition) ret |= attribute.setTransform(Matrix4x3f::scale(scale));
	}
	return ret;
}
const Matrix4x3f &MeshGeometry::getTransform() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->transform : Matrix4x3f::identity;
}
void MeshGeometry::setJointITransform(const Matrix4x3f &itransform) {
	if(GeometryObject *o = geometryOf(*this)) o->joint_itransform = itransform;
}
const Matrix4x3f &MeshGeometry::getJointITransform() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->joint_itransform : Matrix4x3f::identity;
}

void MeshGeometry::setMinVisibility(float32_t distance) {
	if(GeometryObject *o = geometryOf(*this)) o->min_visibility = distance;
}
void MeshGeometry::setMaxVisibility(float32_t distance) {
	if(GeometryObject *o = geometryOf(*this)) o->max_visibility = distance;
}
// The values are stored as given, with no check that min is below max.
void MeshGeometry::setVisibilityRange(float32_t min, float32_t max) {
	setMinVisibility(min);
	setMaxVisibility(max);
}
float32_t MeshGeometry::getMinVisibility() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->min_visibility : 0.0f;
}
float32_t MeshGeometry::getMaxVisibility() const {
	GeometryObject *o = geometryOf(*this);
	// A null handle gives 0 here, not the FLT_MAX that clear() sets for a geometry without a
	// limit.
	return o ? o->max_visibility : 0.0f;
}
bool MeshGeometry::hasVisibilityRange() const {
	GeometryObject *o = geometryOf(*this);
	// A limit on either side is enough: the range 0 to 50 gives true, 0 to FLT_MAX gives false.
	return o && (o->min_visibility > 0.0f || o->max_visibility < FLT_MAX);
}
void MeshGeometry::setVisibilityError(float32_t error) {
	if(GeometryObject *o = geometryOf(*this)) o->visibility_error = error;
}
float32_t MeshGeometry::getVisibilityError() const {
	GeometryObject *o = geometryOf(*this);
	return o ? o->visibility_error : 0.0f;
}

bool MeshGeometry::isOptimized() const {
	GeometryObject *o = geometryOf(*this);
	return o && o->optimized;
}

size_t MeshGeometry::getMemory() const {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr) return 0;
	// Adds the object itself, the space reserved for its name and what the listed parts report.
	// Children are not included, so a caller who wants a whole tree has to add them up, and an
	// index array that only a part links to is not added by this method.
	size_t ret = sizeof(GeometryObject) + o->name.capacity();
	for(const MeshIndices &indices : o->indices.items) ret += indices.getMemory();
	for(const MeshAttribute &attribute : o->attributes.items) ret += attribute.getMemory();
	for(const MeshJoint &joint : o->joints.items) ret += joint.getMemory();
	for(const MeshMaterial &material : o->materials.items) ret += material.getMemory();
	return ret;
}

} // namespace Kalvoren
