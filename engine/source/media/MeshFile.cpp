#include "libraries/ObjLibrary.h"
#include "source/FileReader.h"
#include "source/MappedBlocks.h"
#include "source/media/MeshObjects.h"

#include <fast_float/fast_float.h>

#include <array>
#include <charconv>
#include <cinttypes>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>

#include <sys/stat.h>

namespace Kalvoren {

namespace {

// The native format: a magic, a version, then the scene in little-endian binary, every count
// ahead of what it counts. Values are stored bit for bit.
constexpr uint8_t magic[8] = {'K', 'V', 'M', 'E', 'S', 'H', 0, 1};
constexpr uint32_t version = 1;

class Writer {
public:
	std::vector<uint8_t> &bytes;
	explicit Writer(std::vector<uint8_t> &bytes) : bytes(bytes) {}
	void raw(const void *data, size_t size) {
		const uint8_t *p = static_cast<const uint8_t *>(data);
		bytes.insert(bytes.end(), p, p + size);
	}
	template <class Type> void value(const Type &v) { raw(&v, sizeof(Type)); }
	void u32(uint32_t v) { value(v); }
	void text(const String &s) {
		u32(s.size());
		raw(s.get(), s.size());
	}
	template <class Vector> void vector(const Vector &v) { raw(v.data(), sizeof(typename Vector::Scalar) * Vector::Components); }
	template <class Matrix> void matrix(const Matrix &m) { raw(m.data(), sizeof(typename Matrix::Scalar) * Matrix::Rows * Matrix::Columns); }
	void box(const BoundBoxf &b) {
		vector(b.min);
		vector(b.max);
	}
	void sphere(const BoundSpheref &s) {
		vector(s.center);
		value(s.radius);
	}
};

// Reads with every size checked against what is left; a failure sticks.
class Reader {
public:
	Reader(const uint8_t *data, size_t size) : data(data), size(size) {}
	bool ok = true;

	size_t left() const { return ok ? size - offset : 0; }
	void raw(void *dest, size_t count) {
		if(!ok || count > left()) {
			fail("the data ends early");
			std::memset(dest, 0, count);
			return;
		}
		std::memcpy(dest, data + offset, count);
		offset += count;
	}
	const uint8_t *take(size_t count) {
		if(!ok || count > left()) {
			fail("the data ends early");
			return nullptr;
		}
		offset += count;
		return data + offset - count;
	}
	template <class Type> Type value() {
		Type ret{};
		raw(&ret, sizeof(Type));
		return ret;
	}
	uint32_t u32() { return value<uint32_t>(); }
	// A count of things each at least item bytes long.
	uint32_t count(size_t item) {
		uint32_t ret = u32();
		if(ok && static_cast<uint64_t>(ret) * item > left()) {
			fail("a count is larger than the data");
			return 0;
		}
		return ret;
	}
	// An index below limit, or Maxu32.
	uint32_t reference(uint32_t limit) {
		uint32_t ret = u32();
		if(ret != Maxu32 && ret >= limit) {
			fail("a reference is out of range");
			return Maxu32;
		}
		return ret;
	}
	String text() {
		uint32_t length = count(1);
		const uint8_t *p = take(length);
		return p ? String(reinterpret_cast<const char *>(p), length) : String();
	}
	template <class Vector> Vector vector() {
		Vector ret = Vector::zero;
		raw(ret.data(), sizeof(typename Vector::Scalar) * Vector::Components);
		return ret;
	}
	template <class Matrix> Matrix matrix() {
		Matrix ret = Matrix::identity;
		raw(ret.data(), sizeof(typename Matrix::Scalar) * Matrix::Rows * Matrix::Columns);
		return ret;
	}
	BoundBoxf box() {
		BoundBoxf ret;
		ret.min = vector<Vector3f>();
		ret.max = vector<Vector3f>();
		return ret;
	}
	BoundSpheref sphere() {
		BoundSpheref ret;
		ret.center = vector<Vector3f>();
		ret.radius = value<float32_t>();
		return ret;
	}
	void fail(const char *reason) {
		if(ok) Log::printf(Log::Error, "Mesh: corrupt mesh data at byte %zu: %s\n", offset, reason);
		ok = false;
	}

private:
	const uint8_t *data;
	size_t size;
	size_t offset = 0;
};

void writeParameters(Writer &w, const ParameterList &list) {
	w.u32(static_cast<uint32_t>(list.items.size()));
	for(const Parameter &p : list.items) {
		w.text(p.type);
		w.u32(p.flags);
		w.value<uint8_t>(p.value_bool);
		w.value(p.value_scalar);
		w.vector(p.value_vector);
		w.matrix(p.value_matrix);
		w.raw(&p.value_color, sizeof(Color));
		w.text(p.value_name);
		w.text(p.value_layout);
	}
}

void readParameters(Reader &r, ParameterList &list) {
	uint32_t count = r.count(16);
	for(uint32_t i = 0; i < count && r.ok; i++) {
		Parameter p;
		p.type = r.text();
		p.flags = r.u32();
		p.value_bool = r.value<uint8_t>() != 0;
		p.value_scalar = r.value<float32_t>();
		p.value_vector = r.vector<Vector4f>();
		p.value_matrix = r.matrix<Matrix3x2f>();
		r.raw(&p.value_color, sizeof(Color));
		p.value_name = r.text();
		p.value_layout = r.text();
		list.items.push_back(std::move(p));
	}
}

// The bytes of a key's value: its scalars without the padding of the aligned types.
constexpr size_t valueBytes(const Matrix4x3d *) { return 12 * sizeof(float64_t); }
constexpr size_t valueBytes(const Vector3d *) { return 3 * sizeof(float64_t); }
constexpr size_t valueBytes(const Vector3f *) { return 3 * sizeof(float32_t); }
constexpr size_t valueBytes(const Vector4f *) { return 4 * sizeof(float32_t); }
constexpr size_t valueBytes(const Quaternionf *) { return 4 * sizeof(float32_t); }
template <class Value> constexpr size_t keyBytes() { return valueBytes(static_cast<const Value *>(nullptr)); }

template <class Value> void writeKeys(Writer &w, const std::vector<Key<Value>> &keys) {
	w.u32(static_cast<uint32_t>(keys.size()));
	for(const Key<Value> &key : keys) {
		w.value(key.time);
		w.raw(&key.value, keyBytes<Value>());
	}
}

template <class Value> void readKeys(Reader &r, std::vector<Key<Value>> &keys) {
	uint32_t count = r.count(8 + keyBytes<Value>());
	for(uint32_t i = 0; i < count && r.ok; i++) {
		Key<Value> key{r.value<float64_t>(), Value()};
		std::memset(static_cast<void *>(&key.value), 0, sizeof(Value));
		r.raw(&key.value, keyBytes<Value>());
		keys.push_back(key);
	}
}

} // namespace

bool isNative(const uint8_t *data, size_t size) { return size >= sizeof(magic) && std::memcmp(data, magic, sizeof(magic)) == 0; }

namespace {

// A part that the script destroyed while the mesh still lists it is written as an empty one,
// so the indices of the parts after it stay as they are.
template <class Object> class Part {
public:
	template <class Handle> explicit Part(const Handle &handle) : object(MeshAccess::get<Object>(handle)) {
		if(object == nullptr) {
			blank = std::make_unique<Object>();
			object = blank.get();
		}
	}
	const Object *operator->() const { return object; }

private:
	std::unique_ptr<Object> blank;
	const Object *object;
};

} // namespace

bool writeNative(const Mesh &mesh, std::vector<uint8_t> &bytes) {
	MeshObject *m = MeshAccess::get<MeshObject>(mesh);
	if(m == nullptr) return false;
	Writer w(bytes);
	w.raw(magic, sizeof(magic));
	w.u32(version);
	w.text(m->name);
	w.u32(m->front), w.u32(m->right), w.u32(m->up);
	auto geometryIndex = [&](const MeshGeometry &g) { return g.isValidPtr() ? m->geometries.find(g) : Maxu32; };
	auto nodeIndex = [&](const MeshNode &n) { return n.isValidPtr() ? m->nodes.find(n) : Maxu32; };
	w.u32(m->geometries.size());
	for(const MeshGeometry &geometry : m->geometries.items) {
		Part<GeometryObject> g(geometry);
		w.text(g->name);
		w.box(g->bound_box);
		w.sphere(g->bound_sphere);
		w.matrix(g->transform);
		w.matrix(g->joint_itransform);
		w.value(g->min_visibility), w.value(g->max_visibility), w.value(g->visibility_error);
		w.value<uint8_t>(g->optimized);
		w.u32(geometryIndex(g->parents[0].get()));
		w.u32(geometryIndex(g->parents[1].get()));
		w.u32(g->children.size());
		for(const MeshGeometry &child : g->children.items) w.u32(geometryIndex(child));
		auto indicesIndex = [&](const MeshIndices &i) { return i.isValidPtr() ? g->indices.find(i) : Maxu32; };
		w.u32(g->indices.size());
		for(const MeshIndices &indices : g->indices.items) {
			Part<IndicesObject> i(indices);
			w.text(i->name);
			w.u32(i->type), w.u32(i->format), w.u32(i->size);
			w.raw(i->data.bytes.data(), i->data.bytes.size());
		}
		w.u32(g->attributes.size());
		for(const MeshAttribute &attribute : g->attributes.items) {
			Part<AttributeObject> a(attribute);
			w.text(a->name);
			w.u32(a->index), w.u32(a->type), w.u32(a->format), w.u32(a->size);
			w.value<uint8_t>(a->packed);
			w.u32(a->packed_format);
			w.u32(indicesIndex(a->indices));
			w.raw(a->data.bytes.data(), a->data.bytes.size());
		}
		w.u32(g->joints.size());
		for(const MeshJoint &joint : g->joints.items) {
			Part<JointObject> j(joint);
			w.text(j->name);
			w.u32(nodeIndex(j->node.get()));
			w.u32(indicesIndex(j->indices));
			w.box(j->bound_box);
			w.sphere(j->bound_sphere);
			w.matrix(j->itransform);
		}
		w.u32(g->materials.size());
		for(const MeshMaterial &material : g->materials.items) {
			Part<MaterialObject> mo(material);
			w.text(mo->name);
			w.text(mo->data);
			w.u32(indicesIndex(mo->indices));
			writeParameters(w, mo->parameters);
		}
	}
	w.u32(m->nodes.size());
	for(const MeshNode &node : m->nodes.items) {
		Part<NodeObject> n(node);
		w.text(n->name);
		w.matrix(n->local), w.matrix(n->global), w.matrix(n->pivot);
		w.vector(n->morph);
		w.u32(n->children.size());
		for(const MeshNode &child : n->children.items) w.u32(nodeIndex(child));
		w.u32(n->geometries.size());
		for(const MeshGeometry &geometry : n->geometries.items) w.u32(geometryIndex(geometry));
		w.u32(n->attachments.size());
		for(const MeshAttachment &attachment : n->attachments.items) {
			Part<AttachmentObject> a(attachment);
			w.text(a->name);
			w.text(a->data);
			w.u32(a->type);
			w.matrix(a->transform);
			writeParameters(w, a->parameters);
		}
	}
	w.u32(m->animations.size());
	for(const MeshAnimation &animation : m->animations.items) {
		Part<AnimationObject> a(animation);
		w.text(a->name);
		w.u32(static_cast<uint32_t>(a->tracks.size()));
		for(const MeshTransform &track : a->tracks) {
			Part<TransformObject> t(track);
			writeKeys(w, t->transforms);
			writeKeys(w, t->translates);
			writeKeys(w, t->rotates);
			writeKeys(w, t->scales);
			writeKeys(w, t->morphs);
		}
	}
	return true;
}

bool readNative(Mesh &mesh, const uint8_t *data, size_t size, bool info) {
	MeshObject *m = MeshAccess::get<MeshObject>(mesh);
	if(m == nullptr || !isNative(data, size)) return false;
	Reader r(data + sizeof(magic), size - sizeof(magic));
	if(r.u32() != version) {
		Log::printf(Log::Error, "Mesh: unknown mesh data version\n");
		return false;
	}
	m->name = r.text();
	uint32_t axes[3] = {r.u32(), r.u32(), r.u32()};
	for(uint32_t axis : axes) {
		if(axis >= Mesh::NumAxes) r.fail("an axis is out of range");
	}
	m->front = Mesh::Axis(axes[0]), m->right = Mesh::Axis(axes[1]), m->up = Mesh::Axis(axes[2]);
	struct Pending {
		MeshJoint joint;
		uint32_t node;
	};
	std::vector<Pending> joints;
	std::vector<std::array<uint32_t, 2>> parents;
	std::vector<std::vector<uint32_t>> children;
	uint32_t num_geometries = r.count(64);
	for(uint32_t gi = 0; gi < num_geometries && r.ok; gi++) {
		String name = r.text();
		MeshGeometry geometry(name.get());
		mesh.addGeometry(geometry, false);
		GeometryObject *g = MeshAccess::get<GeometryObject>(geometry);
		g->bound_box = r.box();
		g->bound_sphere = r.sphere();
		g->transform = r.matrix<Matrix4x3f>();
		g->joint_itransform = r.matrix<Matrix4x3f>();
		g->min_visibility = r.value<float32_t>(), g->max_visibility = r.value<float32_t>(), g->visibility_error = r.value<float32_t>();
		g->optimized = r.value<uint8_t>() != 0;
		parents.push_back({r.reference(num_geometries), r.reference(num_geometries)});
		children.emplace_back();
		uint32_t num_children = r.count(4);
		for(uint32_t i = 0; i < num_children && r.ok; i++) children.back().push_back(r.reference(num_geometries));
		uint32_t num_indices = r.count(16);
		for(uint32_t i = 0; i < num_indices && r.ok; i++) {
			String indices_name = r.text();
			uint32_t type = r.u32(), format = r.u32(), count = r.u32();
			if(type >= MeshIndices::NumTypes || (format != FormatRu8 && format != FormatRu16 && format != FormatRu32)) r.fail("an index array has an unknown type or format");
			size_t bytes = static_cast<size_t>(count) * getFormatPixelSize(Format(format));
			const uint8_t *src = r.take(bytes);
			if(!r.ok) break;
			MeshIndices indices(MeshIndices::Type(type), Format(format), info ? 0 : count, indices_name.get());
			if(!info && indices.getSize() != count) r.fail("can't allocate an index array");
			else if(!info) copyBytes(indices.getData(), src, bytes);
			geometry.addIndices(indices, false);
		}
		uint32_t num_attributes = r.count(32);
		for(uint32_t i = 0; i < num_attributes && r.ok; i++) {
			String attribute_name = r.text();
			uint32_t index = r.u32(), type = r.u32(), format = r.u32(), count = r.u32();
			bool packed = r.value<uint8_t>() != 0;
			uint32_t packed_format = r.u32();
			uint32_t indices = r.reference(g->indices.size());
			uint32_t stride = isPixelFormat(Format(format)) ? getFormatPixelSize(Format(format)) : 0;
			// an attribute that was never created has no format and no elements
			bool blank = format == FormatUnknown && count == 0;
			if(type >= MeshAttribute::NumTypes || (stride == 0 && !blank)) r.fail("an attribute has an unknown type or format");
			size_t bytes = static_cast<size_t>(count) * stride;
			const uint8_t *src = r.take(bytes);
			if(!r.ok) break;
			MeshAttribute attribute = blank ? MeshAttribute(attribute_name.get(), index)
				: MeshAttribute(MeshAttribute::Type(type), Format(format), info ? 0 : count, attribute_name.get(), index);
			if(!info && attribute.getSize() != count) r.fail("can't allocate an attribute");
			else if(!info) copyBytes(attribute.getData(), src, bytes);
			AttributeObject *a = MeshAccess::get<AttributeObject>(attribute);
			a->type = MeshAttribute::Type(type);
			a->packed = packed;
			a->packed_format = Format(packed_format);
			if(indices != Maxu32) {
				MeshIndices list = g->indices.items[indices];
				attribute.setIndices(list);
			}
			geometry.addAttribute(attribute, false);
		}
		uint32_t num_joints = r.count(16);
		for(uint32_t i = 0; i < num_joints && r.ok; i++) {
			String joint_name = r.text();
			MeshJoint joint(joint_name.get());
			uint32_t node = r.u32();
			uint32_t indices = r.reference(g->indices.size());
			JointObject *j = MeshAccess::get<JointObject>(joint);
			j->bound_box = r.box();
			j->bound_sphere = r.sphere();
			j->itransform = r.matrix<Matrix4x3f>();
			if(indices != Maxu32) j->indices = g->indices.items[indices];
			geometry.addJoint(joint, false);
			joints.push_back({joint, node});
		}
		uint32_t num_materials = r.count(16);
		for(uint32_t i = 0; i < num_materials && r.ok; i++) {
			String material_name = r.text();
			MeshMaterial material(material_name.get());
			MaterialObject *mo = MeshAccess::get<MaterialObject>(material);
			mo->data = r.text();
			uint32_t indices = r.reference(g->indices.size());
			if(indices != Maxu32) mo->indices = g->indices.items[indices];
			readParameters(r, mo->parameters);
			geometry.addMaterial(material, false);
		}
	}
	std::vector<std::vector<uint32_t>> node_children;
	uint32_t num_nodes = r.count(32);
	for(uint32_t ni = 0; ni < num_nodes && r.ok; ni++) {
		String name = r.text();
		MeshNode node(name.get());
		mesh.addNode(node, false);
		NodeObject *n = MeshAccess::get<NodeObject>(node);
		n->local = r.matrix<Matrix4x3d>();
		n->global = r.matrix<Matrix4x3d>();
		n->pivot = r.matrix<Matrix4x3d>();
		n->morph = r.vector<Vector4f>();
		node_children.emplace_back();
		uint32_t num_children = r.count(4);
		for(uint32_t i = 0; i < num_children && r.ok; i++) node_children.back().push_back(r.reference(num_nodes));
		uint32_t num_refs = r.count(4);
		for(uint32_t i = 0; i < num_refs && r.ok; i++) {
			uint32_t g = r.reference(num_geometries);
			if(g != Maxu32 && r.ok) node.addGeometry(m->geometries.items[g], false);
		}
		uint32_t num_attachments = r.count(16);
		for(uint32_t i = 0; i < num_attachments && r.ok; i++) {
			String attachment_name = r.text();
			MeshAttachment attachment(attachment_name.get());
			AttachmentObject *a = MeshAccess::get<AttachmentObject>(attachment);
			a->data = r.text();
			uint32_t type = r.u32();
			a->type = MeshAttachment::Type(type);
			a->transform = r.matrix<Matrix4x3f>();
			readParameters(r, a->parameters);
			node.addAttachment(attachment, false);
		}
	}
	uint32_t num_animations = r.count(8);
	for(uint32_t ai = 0; ai < num_animations && r.ok; ai++) {
		String name = r.text();
		MeshAnimation animation(name.get());
		uint32_t num_tracks = r.count(20);
		animation.setNumTransforms(num_tracks);
		for(uint32_t t = 0; t < num_tracks && r.ok; t++) {
			TransformObject *track = MeshAccess::get<TransformObject>(animation.getTransform(t));
			if(track == nullptr) {
				r.fail("can't allocate an animation track");
				break;
			}
			readKeys(r, track->transforms);
			readKeys(r, track->translates);
			readKeys(r, track->rotates);
			readKeys(r, track->scales);
			readKeys(r, track->morphs);
		}
		mesh.addAnimation(animation, false);
	}
	if(!r.ok) return false;
	// the links between parts, now that all of them exist
	for(uint32_t gi = 0; gi < m->geometries.size(); gi++) {
		GeometryObject *g = MeshAccess::get<GeometryObject>(m->geometries.items[gi]);
		for(uint32_t slot = 0; slot < 2; slot++) {
			if(parents[gi][slot] != Maxu32) g->parents[slot].set(m->geometries.items[parents[gi][slot]]);
		}
		for(uint32_t child : children[gi]) {
			if(child != Maxu32) g->children.add(m->geometries.items[child], false);
		}
	}
	for(uint32_t ni = 0; ni < m->nodes.size(); ni++) {
		for(uint32_t child : node_children[ni]) {
			if(child == Maxu32 || child == ni) continue;
			m->nodes.items[ni].addChild(m->nodes.items[child], true);
		}
	}
	for(Pending &pending : joints) {
		if(pending.node != Maxu32) {
			if(pending.node >= m->nodes.size()) {
				Log::printf(Log::Error, "Mesh: corrupt mesh data: a joint's node is out of range\n");
				return false;
			}
			pending.joint.setNode(m->nodes.items[pending.node]);
		}
	}
	return true;
}

// Wavefront OBJ

namespace {

// The textures of a material that a library gives, by their keywords and the parameters that hold them.
constexpr size_t NumObjTextures = 5;
std::array<std::pair<const char *, const char *>, NumObjTextures> objTextures() {
	return {{
		{"map_Ka", MeshMaterial::TypeAmbient},
		{"map_Kd", MeshMaterial::TypeDiffuse},
		{"map_Ks", MeshMaterial::TypeSpecular},
		{"map_bump", MeshMaterial::TypeBump},
		{"map_d", MeshMaterial::TypeOpacity},
	}};
}

MeshMaterial makeMaterial(const ObjMaterial &m) {
	MeshMaterial ret(m.name);
	ret.addParameter(MeshMaterial::TypeAmbient, Color(m.ambient[0], m.ambient[1], m.ambient[2], 1.0f));
	ret.addParameter(MeshMaterial::TypeDiffuse, Color(m.diffuse[0], m.diffuse[1], m.diffuse[2], 1.0f));
	ret.addParameter(MeshMaterial::TypeSpecular, Color(m.specular[0], m.specular[1], m.specular[2], 1.0f));
	ret.addParameter(MeshMaterial::TypeEmission, Color(m.emission[0], m.emission[1], m.emission[2], 1.0f));
	ret.addParameter(MeshMaterial::TypeShininess, static_cast<float32_t>(m.shininess));
	ret.addParameter(MeshMaterial::TypeOpacity, static_cast<float32_t>(m.dissolve));
	ret.addParameter(MeshMaterial::TypeRefractiveIndex, static_cast<float32_t>(m.ior));
	const char *textures[NumObjTextures] = {m.ambient_texture, m.diffuse_texture, m.specular_texture, m.bump_texture, m.alpha_texture};
	for(size_t i = 0; i < NumObjTextures; i++) {
		if(*textures[i] != '\0') ret.addParameter(objTextures()[i].second, textures[i]);
	}
	return ret;
}

// Tables as large as the text, grown without a second copy.
template <class Type> using ObjTable = MappedArray<Type>;

// What a corner of a face indexes: its position, texture coordinate and normal.
enum ObjElement : uint32_t { ObjPosition, ObjTexcoord, ObjNormal, NumObjElements };

// The faces between two group or object lines. Of each table that most texts leave alike, the
// items are kept only from the first one that differs: the texture coordinates and normals of the
// corners (Maxu32 for none), the corners of each face (3) and the material of each face (-1).
// Its materials are those its faces have and those that usemtl lines name before its first face, in
// the order they first name them.
struct ObjShape {
	std::string name;
	ObjTable<uint32_t> corners[NumObjElements];
	ObjTable<uint32_t> sizes;
	ObjTable<int32_t> materials;
	std::vector<int> named;
	size_t faces = 0;
	bool polygons = false;

	size_t numCorners() const { return corners[ObjPosition].size(); }
	uint32_t corner(uint32_t element, size_t i) const { return corners[element].empty() ? Maxu32 : corners[element][i]; }
	uint32_t faceSize(size_t f) const { return sizes.empty() ? 3 : sizes[f]; }
	int32_t faceMaterial(size_t f) const { return materials.empty() ? -1 : materials[f]; }
	// Adds value to a table kept from its first item that differs from alike, of size items so far.
	template <class Type> static void add(ObjTable<Type> &table, size_t size, Type value, Type alike) {
		if(table.empty()) {
			if(value == alike) return;
			table.append(size, alike);
		}
		table.push_back(value);
	}
};

// The characters that separate the words of an OBJ line.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
	while(!text.empty() && isBlank(text.front())) text.remove_prefix(1);
	while(!text.empty() && isBlank(text.back())) text.remove_suffix(1);
	return text;
}

// The text of a line before its comment, which a '#' that begins a word begins.
std::string_view uncommented(std::string_view text) {
	for(size_t i = 0; i < text.size(); i++) {
		if(text[i] == '#' && (i == 0 || isBlank(text[i - 1]))) return text.substr(0, i);
	}
	return text;
}

// The name that the rest of a newmtl line gives a material: its text before a comment, without
// the blanks around it.
std::string_view materialName(std::string_view text) { return trimmed(uncommented(text)); }

// The OBJ text read in blocks of whole lines, line by line: the numbers through fast_float, the
// indices checked against what they index, the material libraries through tinyobjloader (each
// material made once, and copied for each shape that uses it).
class ObjReader {
public:
	ObjReader(const char *function, const char *directory) : function(function), directory(directory) {}

	bool read(SourceReader &text);

	ObjTable<float32_t> positions, normals, texcoords;
	std::vector<ObjShape> shapes;
	std::vector<MeshMaterial> materials;

private:
	void skipBlanks() {
		while(at < end && isBlank(*at)) at++;
	}
	std::string_view token() {
		skipBlanks();
		const char *begin = at;
		while(at < end && !isBlank(*at)) at++;
		return std::string_view(begin, at - begin);
	}
	bool keyword(std::string_view word) {
		if(size_t(end - at) < word.size() || std::memcmp(at, word.data(), word.size()) != 0) return false;
		if(at + word.size() != end && !isBlank(at[word.size()])) return false;
		at += word.size();
		return true;
	}
	// count numbers of the line, 0 where it has fewer (words that are no numbers count as 0)
	void numbers(ObjTable<float32_t> &values, uint32_t count) {
		for(uint32_t i = 0; i < count; i++) {
			skipBlanks();
			float32_t value = 0.0f;
			if(at < end && *at == '+') at++;
			fast_float::from_chars_result result = fast_float::from_chars(at, end, value);
			if(result.ec != std::errc()) value = 0.0f;
			at = result.ptr;
			while(at < end && !isBlank(*at)) at++;
			values.push_back(value);
		}
	}
	// One index of a corner, of count elements so far: 1 the first element, -1 the last one.
	bool index(size_t count, uint32_t &ret);
	// The lines from begin up to last, which ends a line or the text.
	bool lines(const char *begin, const char *last);
	bool face();
	// The rest of the line without the blanks around it.
	std::string_view rest() {
		skipBlanks();
		std::string_view ret(at, end - at);
		while(!ret.empty() && isBlank(ret.back())) ret.remove_suffix(1);
		return ret;
	}
	void useMaterial();
	// Adds the material to those the shape names, once.
	void nameMaterial(int id);
	bool loadLibraries();
	bool loadLibrary(const std::string &file, bool &loaded);
	void startShape(std::string name);
	bool fail(const char *reason) {
		Log::printf(Log::Error, "Mesh: can't read OBJ: line %zu: %s\n", line, reason);
		return false;
	}

	const char *function;
	const char *directory;
	const char *at = nullptr;
	const char *end = nullptr;
	size_t line = 0;
	int32_t material = -1;
	std::map<std::string, int> material_ids;
	std::set<std::string, std::less<>> unknown_materials;
	std::vector<std::string> libraries;
	ObjShape shape;
	// the number of the shape that last named each material (shapes count from 1)
	std::vector<size_t> named_by;
	size_t shape_number = 1;
};

bool ObjReader::index(size_t count, uint32_t &ret) {
	int64_t value = 0;
	std::from_chars_result result = std::from_chars(at, end, value);
	if(result.ec != std::errc()) return fail("a face index is no number in range");
	at = result.ptr;
	if(value == 0) return fail("a face index of 0");
	// relative indices count back from the last element so far
	if(value < 0) value += int64_t(count) + 1;
	// later elements may follow: the range is checked once the text is read
	if(value <= 0 || value > int64_t(Maxu32)) return fail("a face index out of range");
	ret = uint32_t(value - 1);
	return true;
}

bool ObjReader::face() {
	size_t first = shape.numCorners();
	// a comment ends the corners: no index holds a '#'
	if(const char *comment = static_cast<const char *>(std::memchr(at, '#', end - at))) end = comment;
	for(skipBlanks(); at < end; skipBlanks()) {
		// position, position/texcoord, position//normal or position/texcoord/normal
		uint32_t c[NumObjElements] = {Maxu32, Maxu32, Maxu32};
		const size_t counts[NumObjElements] = {positions.size() / 3, texcoords.size() / 2, normals.size() / 3};
		for(uint32_t part = 0; part < NumObjElements; part++) {
			bool empty = at == end || *at == '/' || isBlank(*at);
			if(empty && part == ObjPosition) return fail("a corner without a position");
			if(!empty && !index(counts[part], c[part])) return false;
			if(at == end || *at != '/' || part + 1 == NumObjElements) break;
			at++;
		}
		if(at != end && !isBlank(*at)) return fail("a face corner is malformed");
		size_t size = shape.numCorners();
		for(uint32_t part = ObjTexcoord; part < NumObjElements; part++) ObjShape::add(shape.corners[part], size, c[part], Maxu32);
		shape.corners[ObjPosition].push_back(c[ObjPosition]);
	}
	uint32_t corners = static_cast<uint32_t>(shape.numCorners() - first);
	if(corners < 3) {
		// a face of fewer corners is no face
		for(ObjTable<uint32_t> &table : shape.corners) table.truncate(first);
		return true;
	}
	ObjShape::add(shape.sizes, shape.faces, corners, 3u);
	ObjShape::add(shape.materials, shape.faces, material, -1);
	// a material named before the shape began is the shape's once a face of it has it
	nameMaterial(material);
	shape.faces++;
	shape.polygons |= corners != 3;
	return true;
}

void ObjReader::startShape(std::string name) {
	if(shape.faces != 0) shapes.push_back(std::move(shape));
	shape = ObjShape();
	shape.name = std::move(name);
	shape_number++;
}

// The rest of the line names the material, blanks and all, where a library has that name (as
// this module writes it); else its text before a comment does, else its first word, as other
// readers take it. A line without a name ends the material of the faces that follow, as one whose
// name no library has does.
void ObjReader::useMaterial() {
	std::string_view name = rest();
	auto found = name.empty() ? material_ids.end() : material_ids.find(std::string(name));
	std::string_view stated = materialName(name);
	if(found == material_ids.end() && !stated.empty()) found = material_ids.find(std::string(stated));
	if(found == material_ids.end() && !name.empty()) found = material_ids.find(std::string(token()));
	material = found != material_ids.end() ? found->second : -1;
	// a name that no library gives is told once: the faces after it have no material
	if(material < 0 && !stated.empty() && unknown_materials.emplace(stated).second)
		Log::printf(Log::Warning, "Mesh: OBJ line %zu: no material library gives \"%.*s\": its faces have no material\n", line, int(stated.size()), stated.data());
	// one named after the faces of a shape is the next one's, where its faces have it
	if(shape.faces == 0) nameMaterial(material);
}

void ObjReader::nameMaterial(int id) {
	if(id < 0) return;
	if(named_by.size() <= size_t(id)) named_by.resize(materials.size(), 0);
	if(named_by[id] == shape_number) return;
	named_by[id] = shape_number;
	shape.named.push_back(id);
}

// The names of libraries that an mtllib line gives, read one way: a backslash before a blank, a
// backslash or an n is an escape (the blank or backslash itself, \n a line feed, which no line can
// hold), before anything else it stands for itself. The whole line names one library, with blanks
// (as this module and other programs write it), or its words name several.
struct LibraryNames {
	std::string whole;
	std::vector<std::string> words;
};

bool escapes(std::string_view text, size_t i) {
	return text[i] == '\\' && i + 1 < text.size() && (isBlank(text[i + 1]) || text[i + 1] == '\\' || text[i + 1] == 'n');
}

LibraryNames libraryNames(std::string_view line) {
	LibraryNames ret;
	std::string word;
	for(size_t i = 0; i < line.size(); i++) {
		bool escaped = escapes(line, i);
		char c = escaped ? (line[++i] == 'n' ? '\n' : line[i]) : line[i];
		ret.whole += c;
		if(escaped || !isBlank(c)) {
			word += c;
		} else if(!word.empty()) {
			ret.words.push_back(std::move(word));
			word.clear();
		}
	}
	if(!word.empty()) ret.words.push_back(std::move(word));
	return ret;
}

bool ObjReader::loadLibraries() {
	// library files lie beside the OBJ file; a stream has none
	if(directory == nullptr) return true;
	// one library where a regular file beside the OBJ has the whole name
	LibraryNames names = libraryNames(rest());
	struct stat info;
	if(!names.whole.empty() && ::stat((std::string(directory) + names.whole).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
		bool loaded = false;
		return loadLibrary(names.whole, loaded);
	}
	// else the first of its words that is there
	for(const std::string &name : names.words) {
		bool loaded = false;
		if(!loadLibrary(name, loaded)) return false;
		if(loaded) return true;
	}
	return true;
}

// The line after a newmtl line that gives the material a name of its own, where the name that the
// newmtl line gives stands for another (this module's writer gives each material of a library a name
// that no other has, so that none is merged with another on the way back).
constexpr std::string_view GivenName = "# material name:";

// The names that a library's lines give its materials, by the name that their newmtl lines give.
std::map<std::string, std::string> givenNames(std::string_view text) {
	std::map<std::string, std::string> ret;
	std::set<std::string> seen;
	std::optional<std::string> material;
	while(!text.empty()) {
		size_t end = text.find('\n');
		std::string_view line = text.substr(0, end);
		text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
		if(!line.empty() && line.back() == '\r') line.remove_suffix(1);
		if(material && line.substr(0, GivenName.size()) == GivenName) {
			// the given name is taken once: the rest of this line is no line of its own
			std::string_view given = line.substr(GivenName.size());
			if(!given.empty() && given.front() == ' ') given.remove_prefix(1);
			ret.emplace(std::move(*material), given);
			material.reset();
			continue;
		}
		material.reset();
		// the name of the first material of each name, which a usemtl line finds
		std::string_view word = trimmed(line);
		if(word.substr(0, 6) == "newmtl" && word.size() > 6 && isBlank(word[6])) {
			std::string name(materialName(word.substr(7)));
			if(seen.insert(name).second) material.emplace(std::move(name));
		}
	}
	return ret;
}

// Reads the materials of a library file beside the OBJ, once; loaded tells whether it was there.
bool ObjReader::loadLibrary(const std::string &file, bool &loaded) {
	loaded = std::find(libraries.begin(), libraries.end(), file) != libraries.end();
	if(loaded) return true;
	const ObjLibrary *obj = library<ObjLibrary>(function);
	if(obj == nullptr) return false;
	// only a regular file is read: a name may lead to a device or a pipe, which never ends; a
	// library that is not there leaves its materials out
	FileReader library("Mesh", (std::string(directory) + file).c_str(), SIZE_MAX, FileReader::Optional);
	if(!library.isOpened()) return true;
	std::string text;
	size_t size = 0;
	if(!library.readRest(roomIn(text), size)) return false;
	std::unique_ptr<ObjMaterials, decltype(obj->release)> read(obj->read(text.data(), size), obj->release);
	if(read == nullptr) return fail("no memory for the materials");
	std::map<std::string, std::string> given = givenNames(std::string_view(text.data(), size));
	// the first of materials with one name is the one found, by the name without the blanks around
	// it, as a usemtl line gives it
	for(size_t i = 0; i < obj->count(read.get()); i++) {
		ObjMaterial material;
		obj->material(read.get(), i, material);
		std::string name(materialName(material.name));
		MeshMaterial made = makeMaterial(material);
		// the name without the comment of its line (and the blanks before it)
		std::string_view stated = uncommented(material.name);
		if(stated.size() != std::strlen(material.name)) {
			while(!stated.empty() && isBlank(stated.back())) stated.remove_suffix(1);
			made.setName(std::string(stated).c_str());
		}
		if(material_ids.emplace(name, static_cast<int>(materials.size())).second) {
			auto own = given.find(name);
			if(own != given.end()) made.setName(own->second.c_str());
		}
		materials.push_back(std::move(made));
	}
	libraries.push_back(file);
	loaded = true;
	return true;
}

bool ObjReader::read(SourceReader &text) {
	// a line longer than a block grows it, once the text goes on past it (an endless line stops
	// where its source does); a large block grows by moving its pages, without a copy
	std::unique_ptr<char[], decltype(&std::free)> memory(nullptr, &std::free);
	std::span<char> block;
	auto grow = [&](size_t size) {
		char *grown = static_cast<char *>(std::realloc(memory.get(), size));
		if(grown == nullptr) throw std::bad_alloc();
		memory.release();
		memory.reset(grown);
		block = std::span<char>(grown, size);
	};
	grow(size_t(1) << 20);
	size_t kept = 0;
	for(;;) {
		size_t size = 0;
		if(kept == block.size()) {
			char more[4096];
			size = text.read(more, sizeof(more));
			if(size != 0) {
				grow(block.size() * 2);
				std::memcpy(block.data() + kept, more, size);
			}
		} else {
			size = text.read(block.data() + kept, block.size() - kept);
		}
		if(size == 0) {
			// the last line of a text cut short is not judged
			if(text.failed()) return false;
			if(kept != 0 && !lines(block.data(), block.data() + kept)) return false;
			break;
		}
		// the kept bytes hold no line's end
		const char *newline = static_cast<const char *>(memrchr(block.data() + kept, '\n', size));
		size += kept;
		kept = newline != nullptr ? size_t(block.data() + size - (newline + 1)) : size;
		if(newline != nullptr && !lines(block.data(), newline + 1)) return false;
		if(newline != nullptr) std::memmove(block.data(), newline + 1, kept);
	}
	startShape(std::string());
	return true;
}

bool ObjReader::lines(const char *next, const char *last) {
	while(next < last) {
		line++;
		at = next;
		const char *newline = static_cast<const char *>(std::memchr(next, '\n', last - next));
		end = newline != nullptr ? newline : last;
		next = end + (newline != nullptr);
		skipBlanks();
		if(at == end) continue;
		switch(*at) {
			case 'v':
				if(keyword("v")) numbers(positions, 3);
				else if(keyword("vn")) numbers(normals, 3);
				else if(keyword("vt")) numbers(texcoords, 2);
				break;
			case 'f':
				if(keyword("f") && !face()) return false;
				break;
			case 'o':
				if(keyword("o")) {
					skipBlanks();
					std::string_view name(at, end - at);
					while(!name.empty() && isBlank(name.back())) name.remove_suffix(1);
					startShape(std::string(name));
				}
				break;
			case 'g':
				if(keyword("g")) {
					// several group names are one name
					std::string name;
					for(std::string_view part = token(); !part.empty(); part = token()) name.append(name.empty() ? "" : " ").append(part);
					startShape(std::move(name));
				}
				break;
			case 'u':
				if(keyword("usemtl")) useMaterial();
				break;
			case 'm':
				if(keyword("mtllib") && !loadLibraries()) return false;
				break;
			default: break;
		}
	}
	return true;
}

// Splits a face of more than three corners, of the positions at face, into triangles given to
// triangle by the face's corners: a quadrilateral along its shorter diagonal, a larger polygon by
// clipping ears in the plane its normal gives.
template <class Triangle> void triangulate(const ObjTable<float32_t> &positions, const uint32_t *face, uint32_t size, Triangle triangle) {
	auto point = [&](uint32_t i) { return Vector3f(positions[face[i] * 3], positions[face[i] * 3 + 1], positions[face[i] * 3 + 2]); };
	if(size == 4) {
		if(length2(point(2) - point(0)) < length2(point(3) - point(1))) triangle(0, 1, 2), triangle(0, 2, 3);
		else triangle(0, 1, 3), triangle(1, 2, 3);
		return;
	}
	Vector3f normal = Vector3f::zero;
	for(uint32_t i = 0; i < size; i++) normal += cross(point(i), point((i + 1) % size));
	// the plane of the two axes the normal points least along
	uint32_t axis = std::fabs(normal.x) > std::fabs(normal.y) ? (std::fabs(normal.x) > std::fabs(normal.z) ? 0 : 2) : (std::fabs(normal.y) > std::fabs(normal.z) ? 1 : 2);
	uint32_t u = (axis + 1) % 3, v = (axis + 2) % 3;
	float32_t sign = normal.data()[axis] < 0.0f ? -1.0f : 1.0f;
	auto area = [&](uint32_t a, uint32_t b, uint32_t c) {
		Vector3f pa = point(a), pb = point(b), pc = point(c);
		return sign * ((pb.data()[u] - pa.data()[u]) * (pc.data()[v] - pa.data()[v]) - (pb.data()[v] - pa.data()[v]) * (pc.data()[u] - pa.data()[u]));
	};
	std::vector<uint32_t> left(size);
	for(uint32_t i = 0; i < size; i++) left[i] = i;
	// the search for an ear grows with the square of the corners: past this many, a fan
	constexpr uint32_t MaxClipped = 256;
	size_t last = 0;
	while(left.size() > 3) {
		size_t n = left.size(), ear = size > MaxClipped ? 1 : n;
		// an ear is most likely next to the last one
		for(size_t step = 0; step < n && ear == n; step++) {
			size_t i = (last + step) % n;
			uint32_t a = left[(i + n - 1) % n], b = left[i], c = left[(i + 1) % n];
			if(area(a, b, c) <= 0.0f) continue;
			bool empty = true;
			for(uint32_t p : left) {
				if(p != a && p != b && p != c && area(a, b, p) >= 0.0f && area(b, c, p) >= 0.0f && area(c, a, p) >= 0.0f) empty = false;
			}
			if(empty) ear = i;
		}
		// a degenerate polygon has no ear: its corners go as a fan
		if(ear == n) ear = 1;
		triangle(left[(ear + n - 1) % n], left[ear], left[(ear + 1) % n]);
		left.erase(left.begin() + ear);
		last = ear % left.size();
	}
	triangle(left[0], left[1], left[2]);
}

} // namespace

bool readObj(const char *function, Mesh &mesh, SourceReader &text, const char *directory, const char *name, Mesh::Flags flags, bool info) {
	ObjReader obj(function, directory);
	if(!obj.read(text)) return false;
	size_t num_positions = obj.positions.size() / 3, num_normals = obj.normals.size() / 3, num_texcoords = obj.texcoords.size() / 2;
	const size_t counts[NumObjElements] = {num_positions, num_texcoords, num_normals};
	// every index inside its list, every face a triangle
	for(ObjShape &shape : obj.shapes) {
		for(uint32_t element = 0; element < NumObjElements; element++) {
			for(uint32_t index : shape.corners[element]) {
				if(index >= counts[element] && (index != Maxu32 || element == ObjPosition)) {
					Log::printf(Log::Error, "Mesh: can't read OBJ: shape \"%s\" has an index out of range\n", shape.name.c_str());
					return false;
				}
			}
		}
		if(!shape.polygons) continue;
		ObjTable<uint32_t> corners[NumObjElements];
		ObjTable<int32_t> materials;
		size_t start = 0;
		for(size_t f = 0; f < shape.faces; start += shape.faceSize(f++)) {
			auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
				for(uint32_t element = 0; element < NumObjElements; element++) {
					if(shape.corners[element].empty()) continue;
					for(uint32_t corner : {a, b, c}) corners[element].push_back(shape.corners[element][start + corner]);
				}
				if(!shape.materials.empty()) materials.push_back(shape.materials[f]);
			};
			if(shape.faceSize(f) == 3) triangle(0, 1, 2);
			else triangulate(obj.positions, shape.corners[ObjPosition].data() + start, shape.faceSize(f), triangle);
		}
		for(uint32_t element = 0; element < NumObjElements; element++) shape.corners[element] = std::move(corners[element]);
		shape.materials = std::move(materials);
		shape.sizes.reset();
		shape.faces = shape.numCorners() / 3;
	}
	if(obj.shapes.empty()) {
		Log::printf(Log::Error, "Mesh: can't read OBJ: no faces\n");
		return false;
	}
	mesh.setName(name);
	MeshNode root(name);
	mesh.addNode(root, false);
	// the first use of each element in the shape being built, Maxu32 for none; reset after each use
	ObjTable<uint32_t> remap;
	remap.append(std::max({num_positions, num_normals, num_texcoords}), Maxu32);
	// the place of each material among those of the shape being built, likewise
	std::vector<uint32_t> places(obj.materials.size(), Maxu32);
	for(size_t s = 0; s < obj.shapes.size(); s++) {
		ObjShape &shape = obj.shapes[s];
		String geometry_name = shape.name.empty() ? String::format("geometry_%zu", s) : String(shape.name.c_str());
		MeshGeometry geometry(geometry_name.get());
		mesh.addGeometry(geometry, root, false);
		uint32_t num_corners = static_cast<uint32_t>(shape.numCorners());
		// the elements a shape uses, in the order it first uses them; the corners' table is given
		// back as their indices are written
		auto attribute = [&](MeshAttribute::Type type, Format format, const ObjTable<float32_t> &values, uint32_t components, ObjTable<uint32_t> &corners) {
			ObjTable<uint32_t> used;
			for(uint32_t element : corners) {
				if(remap[element] == Maxu32) {
					remap[element] = static_cast<uint32_t>(used.size());
					used.push_back(element);
				}
			}
			Format index_format = ((flags & Mesh::Flag32Bit) || used.size() > 0x10000) ? FormatRu32 : FormatRu16;
			MeshIndices indices(MeshIndices::TypeTriangle, index_format, info ? 0 : num_corners, MeshAttribute::getTypeName(type));
			auto write = [&](auto *data) {
				constexpr size_t Step = size_t(1) << 19;
				for(size_t i = 0; i < corners.size(); i++) {
					*data++ = static_cast<std::remove_reference_t<decltype(*data)>>(remap[corners[i]]);
					if(i % Step == Step - 1) corners.releaseFront(i);
				}
			};
			bool made = info || indices.getSize() == num_corners;
			if(made && !info) {
				if(index_format == FormatRu32) write(static_cast<uint32_t *>(indices.getData()));
				else write(static_cast<uint16_t *>(indices.getData()));
			}
			corners.reset();
			for(uint32_t element : used) remap[element] = Maxu32;
			if(!made) return false;
			MeshAttribute ret(type, format, info ? 0 : static_cast<uint32_t>(used.size()), MeshAttribute::getTypeName(type), 0);
			if(!info && ret.getSize() != used.size()) return false;
			if(!info) {
				float32_t *data = static_cast<float32_t *>(ret.getData());
				for(uint32_t element : used) data = std::copy_n(values.data() + size_t(element) * components, components, data);
			}
			return geometry.addAttribute(ret, indices, false) != Maxu32;
		};
		auto all = [&](uint32_t element) {
			const ObjTable<uint32_t> &corners = shape.corners[element];
			return !corners.empty() && std::all_of(corners.begin(), corners.end(), [](uint32_t c) { return c != Maxu32; });
		};
		bool normals = num_normals && all(ObjNormal), texcoords = num_texcoords && all(ObjTexcoord);
		// a part that could not be made fails the load (its reason is in the log)
		if(!attribute(MeshAttribute::TypePosition, FormatRGBf32, obj.positions, 3, shape.corners[ObjPosition]) ||
			(normals && !attribute(MeshAttribute::TypeNormal, FormatRGBf32, obj.normals, 3, shape.corners[ObjNormal])) ||
			(texcoords && !attribute(MeshAttribute::TypeTexCoord, FormatRGf32, obj.texcoords, 2, shape.corners[ObjTexcoord])))
			return false;
		// the materials the shape names, and the material of each triangle where one has any
		for(size_t i = 0; i < shape.named.size(); i++) places[shape.named[i]] = static_cast<uint32_t>(i);
		std::optional<MeshIndices> ids;
		if(!shape.materials.empty()) {
			ids.emplace(MeshIndices::TypeMaterial, FormatRu32, info ? 0 : static_cast<uint32_t>(shape.materials.size()), "material");
			if(!info && ids->getSize() != shape.materials.size()) return false;
			for(uint32_t t = 0; t < ids->getSize(); t++) ids->set(t, shape.materials[t] >= 0 ? places[shape.materials[t]] : Maxu32);
			if(geometry.addIndices(*ids, false) == Maxu32) return false;
		}
		for(int id : shape.named) {
			places[id] = Maxu32;
			MeshMaterial material = obj.materials[id].clonePtr();
			if((ids ? geometry.addMaterial(material, *ids, false) : geometry.addMaterial(material, false)) == Maxu32) return false;
		}
		geometry.createBounds(true);
	}
	return true;
}

namespace {

// A name on a line of its own: a line break, which would end the line there, becomes a blank.
std::string lineText(const String &name) {
	std::string ret(name.get());
	std::replace_if(ret.begin(), ret.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
	return ret;
}

// The name of a material library as its mtllib line gives it, which the reader reads back (see
// libraryNames): as it stands where it can (other programs that take the rest of the line as one
// name read it too; it ends in ".mtl", never in a blank), with an escape where a backslash would
// make one, before a blank that begins it, which would be passed over, and for a line feed.
std::string libraryText(const char *library) {
	std::string_view name = library;
	std::string ret;
	for(size_t i = 0; i < name.size(); i++) {
		// a backslash before what its escape begins with (a line feed's too) is escaped itself
		bool escaped = name[i] == '\\' && i + 1 < name.size() && (escapes(name, i) || name[i + 1] == '\n');
		if(name[i] == '\n') ret += "\\n";
		else if(escaped) ret += "\\\\";
		else if(i == 0 && isBlank(name[i])) ret.append("\\").append(1, name[i]);
		else ret += name[i];
	}
	return ret;
}

// The text of a material in a library, but its name: every field that the reader reads (see
// makeMaterial), so that a material comes back from its save as it was read.
std::string materialText(const MeshMaterial &material) {
	std::string ret;
	char line[256];
	const std::pair<const char *, const char *> colours[] = {
		{"Ka", MeshMaterial::TypeAmbient}, {"Kd", MeshMaterial::TypeDiffuse}, {"Ks", MeshMaterial::TypeSpecular}, {"Ke", MeshMaterial::TypeEmission}};
	for(auto &colour : colours) {
		// as the reader makes a material that its library gives no diffuse colour: white
		Color c = material.getParameterColor(colour.second, colour.second == MeshMaterial::TypeDiffuse ? Color(1.0f, 1.0f, 1.0f, 1.0f) : Color::zero);
		std::snprintf(line, sizeof(line), "%s %.9g %.9g %.9g\n", colour.first, c.r, c.g, c.b);
		ret += line;
	}
	std::snprintf(line, sizeof(line), "Ns %.9g\nNi %.9g\nd %.9g\n", material.getParameterScalarf32(MeshMaterial::TypeShininess, 0.0f),
		material.getParameterScalarf32(MeshMaterial::TypeRefractiveIndex, 1.0f), material.getParameterScalarf32(MeshMaterial::TypeOpacity, 1.0f));
	ret += line;
	for(auto &texture : objTextures()) {
		String name = material.getParameterName(texture.second);
		if(name.empty()) continue;
		std::string text = lineText(name);
		// the readers pass over the blanks around a texture's name and take a word of a '-' and a
		// blank after it for an option: such a name does not come back as it is
		if(trimmed(text).size() != text.size() || (text[0] == '-' && std::find_if(text.begin(), text.end(), isBlank) != text.end()))
			Log::printf(Log::Warning, "Mesh::save(): the texture \"%s\" of the material \"%s\" is read back otherwise\n", text.c_str(), lineText(material.getName()).c_str());
		ret += std::string(texture.first) + " " + text + "\n";
	}
	return ret;
}

// The materials of a library as the writer names them: each its own name, so that a usemtl line
// finds the one it means. A material keeps its name where no material before it took it; one
// without a name, or with one taken, gets a new name and a line after its newmtl line that gives
// its own name back (GivenName), as does a name with blanks around it, which the readers pass over.
// Materials alike in name and text share their name in the library where they belong to
// different geometries, each of which reads its own copy back.
class LibraryMaterials {
public:
	explicit LibraryMaterials(const MeshObject &mesh) {
		for(const MeshGeometry &geometry : mesh.geometries.items) {
			for(uint32_t i = 0; i < geometry.getNumMaterials(); i++) taken.emplace(materialName(lineText(geometry.getMaterial(i).getName())));
		}
	}

	// The library name of a material of the given geometry, its text added to the library where it
	// is new there.
	std::string name(const MeshMaterial &material, size_t geometry) {
		std::string own = lineText(material.getName()), body = materialText(material);
		std::string key = own + '\n' + body;
		auto found = alike.find(key);
		if(found != alike.end() && entries[found->second].geometry != geometry) {
			entries[found->second].geometry = geometry;
			return entries[found->second].name;
		}
		std::string name(materialName(own));
		if(name.empty() || !written.insert(name).second) name = newName(name.empty() ? std::string("material") : name);
		alike[key] = entries.size();
		entries.push_back({name, geometry});
		text += "newmtl " + name + "\n";
		if(name != own) text += std::string(GivenName) + " " + own + "\n";
		text += body;
		return name;
	}

	std::string text;

private:
	std::string newName(const std::string &base) {
		uint64_t &number = numbers[base];
		for(;;) {
			std::string name = base + "_" + std::to_string(++number);
			if(taken.count(name) == 0 && written.insert(name).second) return name;
		}
	}

	struct Entry {
		std::string name;
		size_t geometry;
	};
	std::vector<Entry> entries;
	std::map<std::string, size_t> alike;  // the last entry of each name and text
	std::set<std::string, std::less<>> taken; // the names the materials have
	std::set<std::string> written;		  // the names in the library
	std::map<std::string, uint64_t> numbers;  // the last number each base took
};

// Whether the faces have each of count materials, first in their own order.
bool usedInOrder(const MeshIndices &ids, uint32_t faces, uint32_t count) {
	uint32_t next = 0;
	for(uint32_t f = 0; f < faces && f < ids.getSize(); f++) {
		uint32_t id = ids.get(f);
		if(id == next) next++;
		else if(id > next && id < count) return false;
	}
	return next == count;
}

} // namespace

bool writeObj(const Mesh &mesh, std::string &text, std::string *library_text, const char *library, Mesh::Flags flags) {
	MeshObject *m = MeshAccess::get<MeshObject>(mesh);
	if(m == nullptr) return false;
	std::string body;
	LibraryMaterials materials(*m);
	// the material that the faces written last have, none before the first usemtl line
	std::optional<std::string> current;
	auto use = [&](const std::optional<std::string> &material, bool again = false) {
		if(material == current && !again) return;
		body += material ? "usemtl " + *material + "\n" : "usemtl\n";
		current = material;
	};
	char line[256];
	size_t positions = 0, normals = 0, texcoords = 0;
	for(size_t g = 0; g < m->geometries.items.size(); g++) {
		const MeshGeometry &geometry = m->geometries.items[g];
		MeshAttribute p = geometry.getAttribute(MeshAttribute::TypePosition), n = geometry.getAttribute(MeshAttribute::TypeNormal),
			t = geometry.getAttribute(MeshAttribute::TypeTexCoord);
		MeshIndices pi = p.getIndices(), ni = n.getIndices(), ti = t.getIndices();
		if(!p.isValidPtr() || (pi.getType() != MeshIndices::TypeTriangle && pi.getType() != MeshIndices::TypeQuadrilateral)) continue;
		bool has_n = n.isValidPtr() && ni.getSize() == pi.getSize(), has_t = t.isValidPtr() && ti.getSize() == pi.getSize();
		body += "o " + lineText(geometry.getName()) + "\n";
		for(uint32_t i = 0; i < p.getSize(); i++) {
			Vector4f v = p.getVector(i);
			std::snprintf(line, sizeof(line), "v %.9g %.9g %.9g\n", v.x, v.y, v.z);
			body += line;
		}
		if(has_t) {
			for(uint32_t i = 0; i < t.getSize(); i++) {
				Vector4f v = t.getVector(i);
				std::snprintf(line, sizeof(line), "vt %.9g %.9g\n", v.x, v.y);
				body += line;
			}
		}
		if(has_n) {
			for(uint32_t i = 0; i < n.getSize(); i++) {
				Vector4f v = n.getVector(i);
				std::snprintf(line, sizeof(line), "vn %.9g %.9g %.9g\n", v.x, v.y, v.z);
				body += line;
			}
		}
		std::vector<std::string> names;
		for(uint32_t i = 0; i < geometry.getNumMaterials(); i++) names.push_back(materials.name(geometry.getMaterial(i), g));
		MeshIndices ids = geometry.getIndices(MeshIndices::TypeMaterial);
		uint32_t k = pi.getPrimitiveSize();
		// the geometry's materials in their order, where its faces don't name them all so (each of
		// them, also the one the faces before have)
		if(!usedInOrder(ids, pi.getSize() / k, static_cast<uint32_t>(names.size()))) {
			for(const std::string &name : names) use(name, true);
		}
		for(uint32_t f = 0; f + k <= pi.getSize(); f += k) {
			uint32_t id = ids.getSize() > f / k ? ids.get(f / k) : Maxu32;
			use(id < names.size() ? std::optional<std::string>(names[id]) : std::nullopt);
			body += "f";
			for(uint32_t j = 0; j < k; j++) {
				size_t a = positions + pi.get(f + j) + 1;
				if(has_n && has_t) std::snprintf(line, sizeof(line), " %zu/%zu/%zu", a, texcoords + ti.get(f + j) + 1, normals + ni.get(f + j) + 1);
				else if(has_n) std::snprintf(line, sizeof(line), " %zu//%zu", a, normals + ni.get(f + j) + 1);
				else if(has_t) std::snprintf(line, sizeof(line), " %zu/%zu", a, texcoords + ti.get(f + j) + 1);
				else std::snprintf(line, sizeof(line), " %zu", a);
				body += line;
			}
			body += "\n";
		}
		positions += p.getSize();
		normals += has_n ? n.getSize() : 0;
		texcoords += has_t ? t.getSize() : 0;
	}
	text.clear();
	if(library_text != nullptr && !materials.text.empty() && library != nullptr) {
		*library_text = materials.text;
		text += "mtllib " + libraryText(library) + "\n";
	}
	text += body;
	return true;
}

} // namespace Kalvoren
