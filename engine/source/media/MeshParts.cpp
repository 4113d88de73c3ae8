/*
 * Joints, materials and attachments of a mesh work here as handles over shared objects. Their
 * methods turn the handle into its object pointer; without an object a setter does nothing and a
 * getter gives an empty or neutral value, Maxu32 or the caller's default. Materials and
 * attachments also hold a parameter list keyed by text, in which flags record the kinds of value
 * set, and two macros write the shared parameter methods once for both classes. Linking to a
 * geometry, or an attachment to a node, is passed on to that owner. Cloning leaves this owner out,
 * and clearing calls release before it resets the remaining fields.
 */
#include "source/media/MeshObjects.h"

#include <cstring>

namespace Kalvoren {

// The parameter type texts.
#define KALVOREN_TEXT(CLASS, NAME, TEXT) const char *CLASS::Type##NAME = TEXT;
// These texts are the keys of the parameter lists. They are matched by content and case, so a
// parameter stored under a changed text is no longer found through the constant. Both classes use
// "diffuse", "specular" and "height" without a clash, because each object has a list of its own.
KALVOREN_TEXT(MeshMaterial, Bump, "bump")
KALVOREN_TEXT(MeshMaterial, Height, "height")
KALVOREN_TEXT(MeshMaterial, Normal, "normal")
KALVOREN_TEXT(MeshMaterial, Emission, "emission")
KALVOREN_TEXT(MeshMaterial, Occlusion, "occlusion")
KALVOREN_TEXT(MeshMaterial, Opacity, "opacity")
KALVOREN_TEXT(MeshMaterial, Ambient, "ambient")
KALVOREN_TEXT(MeshMaterial, Diffuse, "diffuse")
KALVOREN_TEXT(MeshMaterial, Specular, "specular")
KALVOREN_TEXT(MeshMaterial, Metallic, "metallic")
KALVOREN_TEXT(MeshMaterial, Roughness, "roughness")
KALVOREN_TEXT(MeshMaterial, Shininess, "shininess")
KALVOREN_TEXT(MeshMaterial, Glossiness, "glossiness")
KALVOREN_TEXT(MeshMaterial, Transparent, "transparent")
KALVOREN_TEXT(MeshMaterial, Transparency, "transparency")
KALVOREN_TEXT(MeshMaterial, Transmission, "transmission")
KALVOREN_TEXT(MeshMaterial, Reflective, "reflective")
KALVOREN_TEXT(MeshMaterial, Reflectivity, "reflectivity")
KALVOREN_TEXT(MeshMaterial, RefractiveIndex, "refractive_index")
KALVOREN_TEXT(MeshMaterial, Clearcoat, "clearcoat")
KALVOREN_TEXT(MeshMaterial, ClearcoatNormal, "clearcoat_normal")
KALVOREN_TEXT(MeshMaterial, ClearcoatRoughness, "clearcoat_roughness")
KALVOREN_TEXT(MeshMaterial, ClearcoatGlossiness, "clearcoat_glossiness")
KALVOREN_TEXT(MeshMaterial, Iridescence, "iridescence")
KALVOREN_TEXT(MeshMaterial, IridescenceThickness, "iridescence_thickness")
KALVOREN_TEXT(MeshMaterial, IridescenceRefractiveIndex, "iridescence_refractive_index")
KALVOREN_TEXT(MeshMaterial, Sheen, "sheen")
KALVOREN_TEXT(MeshMaterial, SheenRoughness, "sheen_roughness")
KALVOREN_TEXT(MeshMaterial, Volume, "volume")
KALVOREN_TEXT(MeshMaterial, VolumeThickness, "volume_thickness")
KALVOREN_TEXT(MeshMaterial, Anisotropy, "anisotropy")
KALVOREN_TEXT(MeshMaterial, AnisotropyAngle, "anisotropy_angle")
KALVOREN_TEXT(MeshMaterial, DoubleSided, "double_sided")
KALVOREN_TEXT(MeshMaterial, AlphaBlend, "alpha_blend")
KALVOREN_TEXT(MeshMaterial, AlphaMask, "alpha_mask")
KALVOREN_TEXT(MeshMaterial, Technique, "technique")
KALVOREN_TEXT(MeshMaterial, TexCoord, "texcoord")
KALVOREN_TEXT(MeshAttachment, Color, "color")
KALVOREN_TEXT(MeshAttachment, Intensity, "intensity")
KALVOREN_TEXT(MeshAttachment, Temperature, "temperature")
KALVOREN_TEXT(MeshAttachment, InnerAngle, "inner_angle")
KALVOREN_TEXT(MeshAttachment, OuterAngle, "outer_angle")
KALVOREN_TEXT(MeshAttachment, Attenuation, "attenuation")
KALVOREN_TEXT(MeshAttachment, Diffuse, "diffuse")
KALVOREN_TEXT(MeshAttachment, Specular, "specular")
KALVOREN_TEXT(MeshAttachment, Width, "width")
KALVOREN_TEXT(MeshAttachment, Height, "height")
KALVOREN_TEXT(MeshAttachment, Radius, "radius")
KALVOREN_TEXT(MeshAttachment, Length, "length")
KALVOREN_TEXT(MeshAttachment, Shadow, "shadow")
KALVOREN_TEXT(MeshAttachment, Aspect, "aspect")
KALVOREN_TEXT(MeshAttachment, FovX, "fov_x")
KALVOREN_TEXT(MeshAttachment, FovY, "fov_y")
KALVOREN_TEXT(MeshAttachment, SizeX, "size_x")
KALVOREN_TEXT(MeshAttachment, SizeY, "size_y")
KALVOREN_TEXT(MeshAttachment, ZNear, "znear")
KALVOREN_TEXT(MeshAttachment, ZFar, "zfar")
KALVOREN_TEXT(MeshAttachment, FStop, "fstop")
KALVOREN_TEXT(MeshAttachment, Exposure, "exposure")
KALVOREN_TEXT(MeshAttachment, ApertureX, "aperture_x")
KALVOREN_TEXT(MeshAttachment, ApertureY, "aperture_y")
KALVOREN_TEXT(MeshAttachment, FocalLength, "focal_length")
KALVOREN_TEXT(MeshAttachment, FocusDistance, "focus_distance")
#undef KALVOREN_TEXT

uint32_t ParameterList::find(const char *type) const {
	// strcmp must not be given a null pointer, so a null type is answered as not found before the
	// loop.
	if(type == nullptr) return Maxu32;
	for(size_t i = 0; i < items.size(); i++) {
		// The first match wins. The index is a position in the list, so it holds only until an
		// earlier parameter is removed or the list is replaced.
		if(std::strcmp(items[i].type.get(), type) == 0) return static_cast<uint32_t>(i);
	}
	return Maxu32;
}

// Finds or creates: adding a type that is already present returns the old entry with its flags and
// values, so the caller changes it in place. The reference points into items and must not be kept
// across another add or remove.
Parameter &ParameterList::add(const char *type) {
	uint32_t index = find(type);
	if(index != Maxu32) return items[index];
	items.emplace_back();
	items.back().type = type;
	return items.back();
}

bool ParameterList::remove(const char *type) {
	uint32_t index = find(type);
	if(index == Maxu32) return false;
	// Later entries move down by one. With "bump", "normal", "opacity" in the list, removing
	// "bump" turns index 2 for "opacity" into 1, so a loop that removes by index must not step
	// forward after a removal.
	items.erase(items.begin() + index);
	return true;
}

// Orders two lists for sorting and equality. Entries are compared by position, so the same
// parameters added in another order count as different. Values are compared whether or not their
// flag is set. Text comparisons return their result as it comes, so callers should look at the
// sign only, not at exactly -1 or 1.
int32_t ParameterList::compare(const ParameterList &other) const {
	// The length decides first: a list of two entries sorts before a list of three, whatever they
	// hold. After this check both lists can be walked with one index.
	if(items.size() != other.items.size()) return items.size() < other.items.size() ? -1 : 1;
	for(size_t i = 0; i < items.size(); i++) {
		const Parameter &a = items[i], &b = other.items[i];
		if(int32_t c = a.type.compare(b.type.get())) return c;
		if(a.flags != b.flags) return a.flags < b.flags ? -1 : 1;
		// False sorts before true.
		if(a.value_bool != b.value_bool) return a.value_bool ? 1 : -1;
		if(a.value_scalar != b.value_scalar) return a.value_scalar < b.value_scalar ? -1 : 1;
		// Bytes are compared here, not numbers, which gives a consistent order but not a numeric
		// one. On a little-endian machine 1.0f is stored as 00 00 80 3f and 2.0f as 00 00 00 40;
		// the third byte decides, so 1.0f sorts after 2.0f. By the same rule 0.0f and -0.0f
		// differ.
		if(int32_t c = std::memcmp(&a.value_vector, &b.value_vector, sizeof(Vector4f))) return c < 0 ? -1 : 1;
		if(int32_t c = std::memcmp(&a.value_matrix, &b.value_matrix, sizeof(Matrix3x2f))) return c < 0 ? -1 : 1;
		if(int32_t c = std::memcmp(&a.value_color, &b.value_color, sizeof(Color))) return c < 0 ? -1 : 1;
		if(int32_t c = a.value_name.compare(b.value_name.get())) return c;
		if(int32_t c = a.value_layout.compare(b.value_layout.get())) return c;
		// Images and blobs are compared by the identity of their internal object, not by content:
		// two separate images with the same pixels differ. An unset value counts as null. The
		// order follows addresses, so it can change from one run to the next and should not be
		// stored. The lambda is generic because the two handle types differ.
		auto pointer = [](const auto &handle) { return handle ? handle->getInternalPtr() : nullptr; };
		if(pointer(a.value_image) != pointer(b.value_image)) return pointer(a.value_image) < pointer(b.value_image) ? -1 : 1;
		if(pointer(a.value_blob) != pointer(b.value_blob)) return pointer(a.value_blob) < pointer(b.value_blob) ? -1 : 1;
	}
	return 0;
}

namespace {

// These three helpers are the one way from a handle to its object here. A const handle still
// yields a writable object, since const covers the handle and not what it shares, so callers test
// for null and keep to reading in const methods themselves.
JointObject *jointOf(const MeshJoint &joint) { return MeshAccess::get<JointObject>(joint); }
MaterialObject *materialOf(const MeshMaterial &material) { return MeshAccess::get<MaterialObject>(material); }
AttachmentObject *attachmentOf(const MeshAttachment &attachment) { return MeshAccess::get<AttachmentObject>(attachment); }

// The macros below call parametersOf(*this) without knowing the class; overloading on the handle
// type picks the right object. The pointer leads into that object and is good only as long as the
// object lives.
ParameterList *parametersOf(const MeshMaterial &material) {
	MaterialObject *o = materialOf(material);
	return o ? &o->parameters : nullptr;
}
ParameterList *parametersOf(const MeshAttachment &attachment) {
	AttachmentObject *o = attachmentOf(attachment);
	return o ? &o->parameters : nullptr;
}

// One template serves both kinds of key, an index or a type text, and passes a missing list on as
// a missing parameter, so getters need a single null test.
template <class Key> const Parameter *lookup(const ParameterList *list, Key key) { return list ? list->get(key) : nullptr; }

// Indexed directly by the attachment type, so the order must follow the enum and each value below
// NumTypes needs an entry. A new type needs its name here in the same position.
constexpr const char *attachment_names[] = {"Unknown", "LightGlobal", "LightPoint", "LightSpot", "LightImage", "CameraPerspective", "CameraOrthographic"};

} // namespace

// The parameter methods of both classes; their flag values differ, so each names its own.
#define KALVOREN_PARAMETER_GETTERS(CLASS, KEY) \
	CLASS::Flags CLASS::getParameterFlags(KEY key) const { \
		const Parameter *p = lookup(parametersOf(*this), key); \
		return Flags(p ? p->flags : 0); \
	} \
	bool CLASS::hasParameterFlag(KEY key, Flags flags) const { return (getParameterFlags(key) & flags) != 0; } \
	bool CLASS::hasParameterFlags(KEY key, Flags flags) const { return (getParameterFlags(key) & flags) == flags; } \
	bool CLASS::getParameterBool(KEY key, bool value) const { \
		const Parameter *p = lookup(parametersOf(*this), key); \
		return (p && (p->flags & FlagBool)) ? p->value_bool : value; \
	} \
	float32_t CLASS::getParameterScalarf32(KEY key, float32_t value) const { \
		const Parameter *p = lookup(parametersOf(*this), key); \
		return (p && (p->flags & FlagScalarf32)) ? p->value_scalar : value; \
	} \
	Vector4f CLASS::getParameterVector4f(KEY key, const Vector4f &value) const { \
		const Parameter *p = lookup(parametersOf(*this), key); \
		return (p && (p->flags & FlagVector4f)) ? p->value_vector : value; \
	} \
	Color CLASS::getParameterColor(KEY key, const Color &value) const { \
		const Parameter *p = lookup(parametersOf(*this), key); \
		return (p && (p->flags & FlagColor)) ? p->value_color : value; \
	} \
	String CLASS::getParameterName(KEY key, const String &value) const { \
		const Parameter *p = lookup(parametersOf(*this), key); \
		return (p && (p->flags & FlagName)) ? p->value_name : value; \
	}

// An add method sets the flag of its kind and leaves the other flags alone, so one parameter can
// hold several kinds at once: adding true and then 0.5f under "opacity" keeps both, and the bool
// and scalar getters each find theirs. A getter whose flag is missing returns the caller's default
// instead of converting another kind. copyParameters replaces the whole list rather than merging.
// The getters are expanded twice, for index and text keys.
#define KALVOREN_PARAMETERS(CLASS) \
	void CLASS::clearParameters() { \
		if(ParameterList *list = parametersOf(*this)) list->items.clear(); \
	} \
	bool CLASS::removeParameter(const char *type) { \
		ParameterList *list = parametersOf(*this); \
		return list && list->remove(type); \
	} \
	void CLASS::copyParameters(const CLASS &other) { \
		ParameterList *list = parametersOf(*this), *from = parametersOf(other); \
		if(list && from && list != from) list->items = from->items; \
	} \
	uint32_t CLASS::findParameter(const char *type) const { \
		ParameterList *list = parametersOf(*this); \
		return list ? list->find(type) : Maxu32; \
	} \
	bool CLASS::hasParameter(const char *type) const { return findParameter(type) != Maxu32; } \
	uint32_t CLASS::getNumParameters() const { \
		ParameterList *list = parametersOf(*this); \
		return list ? static_cast<uint32_t>(list->items.size()) : 0; \
	} \
	String CLASS::getParameterType(uint32_t index) const { \
		const Parameter *p = lookup(parametersOf(*this), index); \
		return p ? p->type : String(); \
	} \
	void CLASS::addParameter(const char *type, bool value) { \
		if(ParameterList *list = parametersOf(*this)) { \
			Parameter &p = list->add(type); \
			p.flags |= FlagBool; \
			p.value_bool = value; \
		} \
	} \
	void CLASS::addParameter(const char *type, float32_t value) { \
		if(ParameterList *list = parametersOf(*this)) { \
			Parameter &p = list->add(type); \
			p.flags |= FlagScalarf32; \
			p.value_scalar = value; \
		} \
	} \
	void CLASS::addParameter(const char *type, const Vector4f &value) { \
		if(ParameterList *list = parametersOf(*this)) { \
			Parameter &p = list->add(type); \
			p.flags |= FlagVector4f; \
			p.value_vector = value; \
		} \
	} \
	void CLASS::addParameter(const char *type, const Color &color) { \
		if(ParameterList *list = parametersOf(*this)) { \
			Parameter &p = list->add(type); \
			p.flags |= FlagColor; \
			p.value_color = color; \
		} \
	} \
	KALVOREN_PARAMETER_GETTERS(CLASS, uint32_t) \
	KALVOREN_PARAMETER_GETTERS(CLASS, const char *)

// The flag names inside the macros resolve in the scope of the class being expanded, so the same
// text uses each class's own flag values. Errors in a macro body are reported at these two lines.
KALVOREN_PARAMETERS(MeshMaterial)
KALVOREN_PARAMETERS(MeshAttachment)
#undef KALVOREN_PARAMETERS
#undef KALVOREN_PARAMETER_GETTERS

// MeshJoint

SharedObject *JointObject::clone() const {
	// The geometry is left out on purpose of the copy: the new joint has to be added to one with
	// setGeometry. The node link, in contrast, is carried over.
	JointObject *ret = new JointObject();
	ret->name = name;
	ret->node.set(node.get());
	ret->indices = indices;
	ret->bound_box = bound_box;
	ret->bound_sphere = bound_sphere;
	ret->itransform = itransform;
	return ret;
}

void JointObject::release() {
	// Drops only the links to other objects. The name, the bounds and the transform stay, and
	// clear resets them itself.
	node.reset();
	indices = MeshIndices();
	geometry.reset();
}

// The object has just been created by the base initializer, so it is used without a null test.
MeshJoint::MeshJoint(const char *name) : HandleBase(new JointObject()) { jointOf(*this)->name = name; }
// The delegated constructor has to finish first, because setGeometry ignores a handle that has no
// object yet.
MeshJoint::MeshJoint(MeshGeometry &geometry, const char *name) : MeshJoint(name) { setGeometry(geometry, true); }

MeshJoint MeshJoint::clonePtr() const {
	JointObject *o = jointOf(*this);
	return MeshAccess::adopt<MeshJoint>(o ? o->clone() : nullptr);
}

void MeshJoint::clear() {
	if(JointObject *o = jointOf(*this)) {
		o->release();
		o->name.clear();
		o->bound_box = BoundBoxf();
		o->bound_sphere = BoundSpheref();
		o->itransform = Matrix4x3f::identity;
	}
}

void MeshJoint::setName(const char *name) {
	if(JointObject *o = jointOf(*this)) o->name = name;
}
String MeshJoint::getName() const {
	JointObject *o = jointOf(*this);
	return o ? o->name : String();
}
// Only the joint records this link; the node is not told about the joint. An attachment's setNode
// works the other way and goes through the node.
void MeshJoint::setNode(MeshNode &node) {
	if(JointObject *o = jointOf(*this)) o->node.set(node);
}
MeshNode MeshJoint::getNode() const {
	JointObject *o = jointOf(*this);
	return o ? o->node.get() : MeshNode();
}
// Maxu32 stands for no node, so test for it before using the result as an array index.
uint32_t MeshJoint::getNodeIndex() const {
	MeshNode node = getNode();
	return node.isValidPtr() ? node.getIndex() : Maxu32;
}
// A joint without a valid node gives the identity, which callers cannot tell from a node that
// really has an identity transform; getNodeIndex or getNode shows the difference.
Matrix4x3d MeshJoint::getLocalTransform() const {
	MeshNode node = getNode();
	return node.isValidPtr() ? node.getLocalTransform() : Matrix4x3d::identity;
}
Matrix4x3d MeshJoint::getGlobalTransform() const {
	MeshNode node = getNode();
	return node.isValidPtr() ? node.getGlobalTransform() : Matrix4x3d::identity;
}
void MeshJoint::setIndices(MeshIndices &indices) {
	if(JointObject *o = jointOf(*this)) {
		o->indices = indices;
		// Called on the joint's own member, after the assignment, so it acts on the indices now
		// held and not on whatever the joint held before.
		o->indices.acquirePtr();
	}
}
MeshIndices MeshJoint::getIndices() const {
	JointObject *o = jointOf(*this);
	return o ? o->indices : MeshIndices();
}
void MeshJoint::setGeometry(MeshGeometry &geometry, bool check) {
	if(jointOf(*this) == nullptr) return;
	// Nothing is written to the joint here. The geometry receives the handle and the check flag
	// and does the linking.
	geometry.addJoint(*this, check);
}
MeshGeometry MeshJoint::getGeometry() const {
	JointObject *o = jointOf(*this);
	return o ? o->geometry.get() : MeshGeometry();
}

namespace {
// The bound getters return references, so for a handle without an object they need something that
// outlives the call. A temporary would leave the caller with a dangling reference.
const BoundBoxf empty_box;
const BoundSpheref empty_sphere;
} // namespace

void MeshJoint::setBoundBox(const BoundBoxf &box) {
	if(JointObject *o = jointOf(*this)) o->bound_box = box;
}
const BoundBoxf &MeshJoint::getBoundBox() const {
	JointObject *o = jointOf(*this);
	// With an object, the reference leads into it: a later setBoundBox shows through, and the
	// reference ends with the object. Copy the box to keep it.
	return o ? o->bound_box : empty_box;
}
void MeshJoint::setBoundSphere(const BoundSpheref &sphere) {
	if(JointObject *o = jointOf(*this)) o->bound_sphere = sphere;
}
const BoundSpheref &MeshJoint::getBoundSphere() const {
	JointObject *o = jointOf(*this);
	return o ? o->bound_sphere : empty_sphere;
}
void MeshJoint::setITransform(const Matrix4x3f &itransform) {
	if(JointObject *o = jointOf(*this)) o->itransform = itransform;
}
const Matrix4x3f &MeshJoint::getITransform() const {
	JointObject *o = jointOf(*this);
	return o ? o->itransform : Matrix4x3f::identity;
}
// Two handles to the same object are equal at once, and a handle without an object sorts first.
// Otherwise the name decides, then the bytes of itransform. Node, indices, bounds and geometry
// take no part, so joints that differ only there compare as 0.
int32_t MeshJoint::compare(const MeshJoint &joint) const {
	JointObject *a = jointOf(*this), *b = jointOf(joint);
	if(a == b) return 0;
	if(a == nullptr || b == nullptr) return a == nullptr ? -1 : 1;
	if(int32_t c = a->name.compare(b->name.get())) return c;
	int32_t c = std::memcmp(&a->itransform, &b->itransform, sizeof(Matrix4x3f));
	return c < 0 ? -1 : c > 0 ? 1 : 0;
}
// Counts the object and the text buffer of the name; what the indices hold is not included.
size_t MeshJoint::getMemory() const { return jointOf(*this) ? sizeof(JointObject) + jointOf(*this)->name.capacity() : 0; }

// MeshMaterial

SharedObject *MaterialObject::clone() const {
	// The parameters are copied as a list of their own, so adding or removing entries in the clone
	// leaves the source list alone. The geometry is not carried over.
	MaterialObject *ret = new MaterialObject();
	ret->name = name;
	ret->data = data;
	ret->indices = indices;
	ret->parameters = parameters;
	return ret;
}

void MaterialObject::release() {
	// Name and data are kept here and emptied by clear, which is the fuller reset.
	indices = MeshIndices();
	geometry.reset();
	parameters.items.clear();
}

MeshMaterial::MeshMaterial(const char *name) : HandleBase(new MaterialObject()) { materialOf(*this)->name = name; }
MeshMaterial::MeshMaterial(MeshGeometry &geometry, const char *name) : MeshMaterial(name) { setGeometry(geometry, true); }

MeshMaterial MeshMaterial::clonePtr() const {
	MaterialObject *o = materialOf(*this);
	return MeshAccess::adopt<MeshMaterial>(o ? o->clone() : nullptr);
}
void MeshMaterial::clear() {
	if(MaterialObject *o = materialOf(*this)) {
		o->release();
		o->name.clear();
		o->data.clear();
	}
}
void MeshMaterial::setName(const char *name) {
	if(MaterialObject *o = materialOf(*this)) o->name = name;
}
String MeshMaterial::getName() const {
	MaterialObject *o = materialOf(*this);
	return o ? o->name : String();
}
uint32_t MeshMaterial::getIndex() const {
	MaterialObject *o = materialOf(*this);
	if(o == nullptr) return Maxu32;
	MeshGeometry geometry = o->geometry.get();
	// The index is looked up in the geometry on each call and not stored in the material, so it
	// follows changes in the geometry. Keep it outside a loop where it does not change.
	return geometry.findMaterial(*this);
}
void MeshMaterial::setIndices(MeshIndices &indices) {
	if(MaterialObject *o = materialOf(*this)) {
		o->indices = indices;
		o->indices.acquirePtr();
	}
}
MeshIndices MeshMaterial::getIndices() const {
	MaterialObject *o = materialOf(*this);
	return o ? o->indices : MeshIndices();
}
void MeshMaterial::setGeometry(MeshGeometry &geometry, bool check) {
	// As for joints, the geometry does the linking, and a handle without an object is not passed
	// on.
	if(materialOf(*this) != nullptr) geometry.addMaterial(*this, check);
}
MeshGeometry MeshMaterial::getGeometry() const {
	MaterialObject *o = materialOf(*this);
	return o ? o->geometry.get() : MeshGeometry();
}
void MeshMaterial::setData(const char *data) {
	if(MaterialObject *o = materialOf(*this)) o->data = data;
}
void MeshMaterial::setData(const String &data) {
	if(MaterialObject *o = materialOf(*this)) o->data = data;
}
String MeshMaterial::getData() const {
	MaterialObject *o = materialOf(*this);
	return o ? o->data : String();
}
// A null layout means leave the layout as it is, not remove it. After adding "diffuse" with name
// "a" and layout "rgb", adding it again with "b" and null gives name "b" and still layout "rgb",
// with both flags set.
void MeshMaterial::addParameter(const char *type, const char *name, const char *layout) {
	if(ParameterList *list = parametersOf(*this)) {
		Parameter &p = list->add(type);
		p.flags |= FlagName;
		p.value_name = name;
		if(layout != nullptr) {
			p.flags |= FlagLayout;
			p.value_layout = layout;
		}
	}
}
void MeshMaterial::addParameter(const char *type, const String &name, const char *layout) { addParameter(type, name.get(), layout); }
// An image joins what the parameter already holds: a name set earlier under the same type stays,
// with its flag, so a texture can have both.
void MeshMaterial::addParameter(const char *type, const Image &image, const char *layout) {
	if(ParameterList *list = parametersOf(*this)) {
		Parameter &p = list->add(type);
		p.flags |= FlagImage;
		p.value_image = image;
		if(layout != nullptr) {
			p.flags |= FlagLayout;
			p.value_layout = layout;
		}
	}
}
void MeshMaterial::addParameter(const char *type, Blob &blob, const char *layout) {
	if(ParameterList *list = parametersOf(*this)) {
		Parameter &p = list->add(type);
		p.flags |= FlagBlob;
		p.value_blob = blob;
		if(layout != nullptr) {
			p.flags |= FlagLayout;
			p.value_layout = layout;
		}
	}
}
Image MeshMaterial::getParameterImage(uint32_t index) const {
	const Parameter *p = lookup(parametersOf(*this), index);
	// Tests the stored value itself, not FlagImage, because it is dereferenced in the same
	// expression and has to be present for that.
	return (p && p->value_image) ? *p->value_image : Image();
}
Blob MeshMaterial::getParameterBlob(uint32_t index) const {
	const Parameter *p = lookup(parametersOf(*this), index);
	return (p && p->value_blob) ? *p->value_blob : Blob();
}
void MeshMaterial::addParameter(const char *type, const Matrix3x2f &value) {
	if(ParameterList *list = parametersOf(*this)) {
		Parameter &p = list->add(type);
		p.flags |= FlagMatrix3x2f;
		p.value_matrix = value;
	}
}
// The default is returned both when the index has no parameter and when the parameter exists
// without a matrix, so pass a value that suits both cases.
Matrix3x2f MeshMaterial::getParameterMatrix3x2f(uint32_t index, const Matrix3x2f &value) const {
	const Parameter *p = lookup(parametersOf(*this), index);
	return (p && (p->flags & FlagMatrix3x2f)) ? p->value_matrix : value;
}
Matrix3x2f MeshMaterial::getParameterMatrix3x2f(const char *type, const Matrix3x2f &value) const {
	const Parameter *p = lookup(parametersOf(*this), type);
	return (p && (p->flags & FlagMatrix3x2f)) ? p->value_matrix : value;
}
// A parameter can exist without a layout, since the layout is optional when a name, image or blob
// is added; it then gives the caller's default.
String MeshMaterial::getParameterLayout(uint32_t index, const String &value) const {
	const Parameter *p = lookup(parametersOf(*this), index);
	return (p && (p->flags & FlagLayout)) ? p->value_layout : value;
}
String MeshMaterial::getParameterLayout(const char *type, const String &value) const {
	const Parameter *p = lookup(parametersOf(*this), type);
	return (p && (p->flags & FlagLayout)) ? p->value_layout : value;
}
// Name, data and parameters decide, in this order. Indices and geometry take no part, so equal
// materials from two geometries compare as 0.
int32_t MeshMaterial::compare(const MeshMaterial &material) const {
	MaterialObject *a = materialOf(*this), *b = materialOf(material);
	if(a == b) return 0;
	if(a == nullptr || b == nullptr) return a == nullptr ? -1 : 1;
	if(int32_t c = a->name.compare(b->name.get())) return c;
	if(int32_t c = a->data.compare(b->data.get())) return c;
	return a->parameters.compare(b->parameters);
}
size_t MeshMaterial::getMemory() const {
	MaterialObject *o = materialOf(*this);
	// An estimate from the number of entries: ten parameters add ten times sizeof(Parameter).
	// Texts, images and blobs the entries refer to are not added.
	return o ? sizeof(MaterialObject) + o->parameters.items.size() * sizeof(Parameter) : 0;
}

// MeshAttachment

SharedObject *AttachmentObject::clone() const {
	// The node is not carried over, so the clone belongs to none until setNode is called. The
	// transform is copied.
	AttachmentObject *ret = new AttachmentObject();
	ret->name = name;
	ret->data = data;
	ret->type = type;
	ret->parameters = parameters;
	ret->transform = transform;
	return ret;
}

void AttachmentObject::release() {
	node.reset();
	parameters.items.clear();
}

MeshAttachment::MeshAttachment(const char *name) : HandleBase(new AttachmentObject()) { attachmentOf(*this)->name = name; }
// Delegation has already created the object, so the type can be written without a null test.
MeshAttachment::MeshAttachment(Type type, const char *name) : MeshAttachment(name) { attachmentOf(*this)->type = type; }
MeshAttachment::MeshAttachment(MeshNode &node, const char *name) : MeshAttachment(name) { setNode(node, true); }

MeshAttachment MeshAttachment::clonePtr() const {
	AttachmentObject *o = attachmentOf(*this);
	return MeshAccess::adopt<MeshAttachment>(o ? o->clone() : nullptr);
}
void MeshAttachment::clear() {
	if(AttachmentObject *o = attachmentOf(*this)) {
		o->release();
		o->name.clear();
		o->data.clear();
		// Together with the identity transform this brings the object back to a neutral state;
		// release has removed only the node and the parameters.
		o->type = TypeUnknown;
		o->transform = Matrix4x3f::identity;
	}
}
void MeshAttachment::setType(Type type) {
	if(AttachmentObject *o = attachmentOf(*this)) o->type = type;
}
MeshAttachment::Type MeshAttachment::getType() const {
	AttachmentObject *o = attachmentOf(*this);
	return o ? o->type : TypeUnknown;
}
// The range test comes before the table access, so a value of NumTypes or above gives "Invalid"
// instead of a read past the table. TypeUnknown, the result of getType without an object, has a
// name of its own.
const char *MeshAttachment::getTypeName(Type type) { return type < NumTypes ? attachment_names[type] : "Invalid"; }
const char *MeshAttachment::getTypeName() const { return getTypeName(getType()); }
void MeshAttachment::setName(const char *name) {
	if(AttachmentObject *o = attachmentOf(*this)) o->name = name;
}
String MeshAttachment::getName() const {
	AttachmentObject *o = attachmentOf(*this);
	return o ? o->name : String();
}
void MeshAttachment::setNode(MeshNode &node, bool check) {
	// The node does the linking and receives the check flag, so a node can keep its list of
	// attachments in step.
	if(attachmentOf(*this) != nullptr) node.addAttachment(*this, check);
}
MeshNode MeshAttachment::getNode() const {
	AttachmentObject *o = attachmentOf(*this);
	return o ? o->node.get() : MeshNode();
}
void MeshAttachment::setData(const char *data) {
	if(AttachmentObject *o = attachmentOf(*this)) o->data = data;
}
void MeshAttachment::setData(const String &data) {
	if(AttachmentObject *o = attachmentOf(*this)) o->data = data;
}
String MeshAttachment::getData() const {
	AttachmentObject *o = attachmentOf(*this);
	return o ? o->data : String();
}
// Keep this overload: without it a string literal would go to the bool version, since pointer to
// bool is a built-in conversion and is preferred to building a String.
void MeshAttachment::addParameter(const char *type, const char *name) {
	if(ParameterList *list = parametersOf(*this)) {
		Parameter &p = list->add(type);
		p.flags |= FlagName;
		p.value_name = name;
	}
}
void MeshAttachment::addParameter(const char *type, const String &name) { addParameter(type, name.get()); }
// Scales the present transform instead of replacing it, so calls add up: from the identity, two
// calls with a scale of 2 on each axis give 4. Set a matrix first to start afresh.
void MeshAttachment::setTransform(const Vector3f &scale) {
	if(AttachmentObject *o = attachmentOf(*this)) o->transform = o->transform * Matrix4x3f::scale(scale);
}
void MeshAttachment::setTransform(const Matrix4x3f &transform) {
	if(AttachmentObject *o = attachmentOf(*this)) o->transform = transform;
}
// The reference leads into the object and sees later changes; without an object it refers to the
// shared identity constant.
const Matrix4x3f &MeshAttachment::getTransform() const {
	AttachmentObject *o = attachmentOf(*this);
	return o ? o->transform : Matrix4x3f::identity;
}
int32_t MeshAttachment::compare(const MeshAttachment &attachment) const {
	AttachmentObject *a = attachmentOf(*this), *b = attachmentOf(attachment);
	if(a == b) return 0;
	if(a == nullptr || b == nullptr) return a == nullptr ? -1 : 1;
	// The type goes before the name, so a sorted list groups attachments by type. Data, transform
	// and node are not compared: two lights that differ only in transform give 0.
	if(a->type != b->type) return a->type < b->type ? -1 : 1;
	if(int32_t c = a->name.compare(b->name.get())) return c;
	return a->parameters.compare(b->parameters);
}
size_t MeshAttachment::getMemory() const {
	AttachmentObject *o = attachmentOf(*this);
	return o ? sizeof(AttachmentObject) + o->parameters.items.size() * sizeof(Parameter) : 0;
}

} // namespace Kalvoren
