// The objects behind the mesh handles and the links between them.
//
// Ownership runs down the scene: a mesh owns its nodes, geometries and animations, a node its
// children and attachments (and shares its geometries), a geometry its index arrays,
// attributes, joints, materials and children. Links up the scene (to a mesh, a parent, a
// geometry) are Links: they keep the memory of the object, not the object, so a scene whose
// last owner goes away is released and a script that still holds a part sees an empty link.
#pragma once

#include <Kalvoren/Blob.h>
#include <Kalvoren/Image.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>
#include <Kalvoren/Mesh.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace Kalvoren {

class SourceReader;

struct MeshAccess {
	template <class Object, class Handle> static Object *get(const Handle &handle) { return handle.HandleBase::template get<Object>(); }
	template <class Handle> static Handle adopt(SharedObject *object) { return Handle(MeshAdopt{object}); }
	template <class Handle> static SharedObject *object(const Handle &handle) { return handle.getObject(); }
};

constexpr uint32_t Maxu32 = 0xffffffffu;

// memcpy for blocks that may be empty, where the pointers may then be null.
inline void copyBytes(void *dest, const void *src, size_t size) {
	if(size != 0) std::memcpy(dest, src, size);
}

// A non-owning reference to a handle's object.
template <class Handle> class Link {
public:
	void set(const Handle &handle) {
		weak = handle;
		weak.unacquirePtr();
	}
	void reset() { weak.clearPtr(); }
	// A new owner handle while the object lives, else an empty one.
	Handle get() const {
		return MeshAccess::adopt<Handle>(object());
	}
	SharedObject *object() const { return weak.isValidPtr() ? static_cast<SharedObject *>(weak.getInternalPtr()) : nullptr; }
	bool is(const SharedObject *other) const { return other != nullptr && object() == other; }

private:
	HandleBase weak;
};

// A part of a mesh's scene. Its whole (SharedObject::whole) is that of the part or mesh that holds
// it, as its links up say, kept here for other threads to read, so that what keeps a mesh from
// other threads keeps its nodes, geometries, attributes and their kin from them too. A part that
// nothing holds is its own whole; one held in several places (an attribute of two geometries) has
// the whole of the place its link names.
struct PartObject : SharedObject {
	const void *whole() const override { return family.load(std::memory_order_relaxed); }
	// the whole of what holds this part now, null where nothing does
	virtual const void *holderWhole() const = 0;
	// the parts that this one holds, whose wholes follow its own
	virtual void forEachPart(const std::function<void(PartObject &)> &) {}

	std::atomic<const void *> family{this};
};

// Gives the part, and the parts under it, the whole of what holds it now.
void rejoin(PartObject &part);

// The link of a part up to what holds it: setting or clearing it moves the part to its new whole.
template <class Handle> class OwnerLink : public Link<Handle> {
public:
	explicit OwnerLink(PartObject *part) : part(part) {}
	OwnerLink(const OwnerLink &) = delete;
	OwnerLink &operator=(const OwnerLink &) = delete;
	void set(const Handle &handle) {
		Link<Handle>::set(handle);
		rejoin(*part);
	}
	void reset() {
		Link<Handle>::reset();
		rejoin(*part);
	}

private:
	PartObject *part;
};

// The whole of the object that a link names, null where it names none.
template <class Handle> const void *linkedWhole(const Link<Handle> &link) {
	SharedObject *object = link.object();
	return object != nullptr ? object->whole() : nullptr;
}

// An ordered list of owner handles with the collection operations every class offers.
template <class Handle> class HandleList {
public:
	std::vector<Handle> items;

	uint32_t size() const { return static_cast<uint32_t>(items.size()); }
	void reserve(uint32_t count) {
		// a reservation is a hint: a script's huge count must not take the memory
		if(count <= (1u << 20)) items.reserve(count);
	}
	uint32_t find(const SharedObject *object) const {
		if(object == nullptr) return Maxu32;
		for(size_t i = 0; i < items.size(); i++) {
			if(MeshAccess::object(items[i]) == object) return static_cast<uint32_t>(i);
		}
		return Maxu32;
	}
	uint32_t find(const Handle &handle) const { return handle.isValidPtr() ? find(MeshAccess::object(handle)) : Maxu32; }
	// Invalid handles are refused with Maxu32.
	uint32_t add(const Handle &handle, bool check) {
		if(!handle.isValidPtr()) return Maxu32;
		if(check) {
			uint32_t index = find(handle);
			if(index != Maxu32) return index;
		}
		items.push_back(handle);
		items.back().acquirePtr();
		return size() - 1;
	}
	bool remove(const Handle &handle) {
		uint32_t index = find(handle);
		if(index == Maxu32) return false;
		items.erase(items.begin() + index);
		return true;
	}
	bool replace(const Handle &old_handle, const Handle &handle) {
		uint32_t index = find(old_handle);
		if(index == Maxu32 || !handle.isValidPtr()) return false;
		items[index] = handle;
		items[index].acquirePtr();
		return true;
	}
	Handle get(uint32_t index) const { return index < items.size() ? items[index] : MeshAccess::adopt<Handle>(nullptr); }
	Array<Handle> array() const {
		Array<Handle> ret;
		ret.reserve(size());
		for(const Handle &item : items) ret.append(item);
		return ret;
	}
	void clear() { items.clear(); }
};

// The largest block of index or attribute storage: a script's huge size is refused, not
// allocated and zero-filled page by page.
constexpr size_t MaxStorageBytes = size_t(1) << 30;

// Storage of index arrays and attributes: one block that views may pin.
// Storage that comes zeroed from calloc, whose bytes a resize leaves as they came: a large block
// is then fresh pages from the system that nobody writes zeros to, and a loader that fills it
// touches each page once.
template <class Type> struct ZeroedAllocator {
	using value_type = Type;
	ZeroedAllocator() = default;
	template <class Other> ZeroedAllocator(const ZeroedAllocator<Other> &) noexcept {}
	Type *allocate(size_t count) {
		void *block = std::calloc(count, sizeof(Type));
		if(block == nullptr) throw std::bad_alloc();
		return static_cast<Type *>(block);
	}
	void deallocate(Type *block, size_t) noexcept { std::free(block); }
	template <class Other> void construct(Other *) noexcept {}
	template <class Other, class... Args> void construct(Other *place, Args &&...args) { ::new(static_cast<void *>(place)) Other(std::forward<Args>(args)...); }
	template <class Other> bool operator==(const ZeroedAllocator<Other> &) const noexcept { return true; }
};
using ByteBlock = std::vector<uint8_t, ZeroedAllocator<uint8_t>>;

struct DataBlock {
	ByteBlock bytes;
	std::atomic<uint32_t> views{0};

	// Replaces the block with bytes zeroed bytes; false with a log line when it is too large.
	bool allocate(ByteBlock &block, size_t bytes, const char *owner, const char *operation) const {
		if(bytes > MaxStorageBytes) {
			Log::printf(Log::Error, "%s::%s(): %zu bytes are more than the storage takes\n", owner, operation, bytes);
			return false;
		}
		try {
			ByteBlock zeroed;
			zeroed.resize(bytes);
			block.swap(zeroed);
		} catch(const std::bad_alloc &) {
			Log::printf(Log::Error, "%s::%s(): can't allocate %zu bytes\n", owner, operation, bytes);
			return false;
		}
		return true;
	}

	bool pinned(const char *owner, const char *operation) const {
		if(views.load() == 0) return false;
		Log::printf(Log::Error, "%s::%s(): the storage is in use by %u views\n", owner, operation, views.load());
		return true;
	}
};

struct IndicesObject : PartObject {
	String name;
	MeshIndices::Type type = MeshIndices::TypeUnknown;
	Format format = FormatRu32;
	uint32_t size = 0;
	DataBlock data;
	OwnerLink<MeshGeometry> geometry{this};

	const void *holderWhole() const override { return linkedWhole(geometry); }
	uint32_t stride() const { return getFormatPixelSize(format); }
	uint32_t read(uint32_t index) const;
	void write(uint32_t index, uint32_t value);
	SharedObject *clone() const override;
	void release() override;
};

struct AttributeObject : PartObject {
	String name;
	uint32_t index = 0;
	MeshAttribute::Type type = MeshAttribute::TypeUnknown;
	Format format = FormatUnknown;
	uint32_t size = 0;
	uint32_t stride = 0;
	bool packed = false;
	// the format of each of the two values side by side in a packed element
	Format packed_format = FormatUnknown;
	DataBlock data;
	MeshIndices indices;
	OwnerLink<MeshGeometry> geometry{this};

	const void *holderWhole() const override { return linkedWhole(geometry); }
	uint8_t *element(uint32_t i) { return data.bytes.data() + static_cast<size_t>(i) * stride; }
	const uint8_t *element(uint32_t i) const { return data.bytes.data() + static_cast<size_t>(i) * stride; }
	Vector4f vector(uint32_t i) const;
	void setVector(uint32_t i, const Vector4f &value);
	SharedObject *clone() const override;
	void release() override;
};

// A typed, named value list: what materials and attachments carry.
struct Parameter {
	String type;
	uint32_t flags = 0;
	bool value_bool = false;
	float32_t value_scalar = 0.0f;
	Vector4f value_vector = Vector4f::zero;
	Matrix3x2f value_matrix = Matrix3x2f::identity;
	Color value_color = Color::zero;
	String value_name;
	String value_layout;
	std::optional<Image> value_image;
	std::optional<Blob> value_blob;
};

struct ParameterList {
	std::vector<Parameter> items;
	uint32_t find(const char *type) const;
	Parameter &add(const char *type);
	const Parameter *get(uint32_t index) const { return index < items.size() ? &items[index] : nullptr; }
	const Parameter *get(const char *type) const { return get(find(type)); }
	bool remove(const char *type);
	int32_t compare(const ParameterList &other) const;
};

struct JointObject : PartObject {
	String name;
	// the node belongs to the mesh's hierarchy, which may hold the joint's geometry
	Link<MeshNode> node;
	MeshIndices indices;
	OwnerLink<MeshGeometry> geometry{this};
	BoundBoxf bound_box;
	BoundSpheref bound_sphere;
	Matrix4x3f itransform = Matrix4x3f::identity;
	const void *holderWhole() const override { return linkedWhole(geometry); }
	SharedObject *clone() const override;
	void release() override;
};

struct MaterialObject : PartObject {
	String name;
	String data;
	MeshIndices indices;
	OwnerLink<MeshGeometry> geometry{this};
	ParameterList parameters;
	const void *holderWhole() const override { return linkedWhole(geometry); }
	SharedObject *clone() const override;
	void release() override;
};

struct AttachmentObject : PartObject {
	String name;
	String data;
	MeshAttachment::Type type = MeshAttachment::TypeUnknown;
	OwnerLink<MeshNode> node{this};
	const void *holderWhole() const override { return linkedWhole(node); }
	ParameterList parameters;
	Matrix4x3f transform = Matrix4x3f::identity;
	SharedObject *clone() const override;
	void release() override;
};

struct NodeObject : PartObject {
	String name;
	OwnerLink<Mesh> mesh{this};
	OwnerLink<MeshNode> parent{this};
	HandleList<MeshNode> children;
	HandleList<MeshGeometry> geometries;
	HandleList<MeshAttachment> attachments;
	Matrix4x3d local = Matrix4x3d::identity;
	Matrix4x3d global = Matrix4x3d::identity;
	Matrix4x3d pivot = Matrix4x3d::identity;
	Vector4f morph = Vector4f::zero;
	const void *holderWhole() const override {
		const void *held = linkedWhole(mesh);
		return held != nullptr ? held : linkedWhole(parent);
	}
	void forEachPart(const std::function<void(PartObject &)> &visit) override;
	SharedObject *clone() const override;
	void release() override;
};

struct GeometryObject : PartObject {
	String name;
	OwnerLink<Mesh> mesh{this};
	OwnerLink<MeshGeometry> parents[2]{OwnerLink<MeshGeometry>(this), OwnerLink<MeshGeometry>(this)};
	HandleList<MeshGeometry> children;
	HandleList<MeshIndices> indices;
	HandleList<MeshAttribute> attributes;
	HandleList<MeshJoint> joints;
	HandleList<MeshMaterial> materials;
	BoundBoxf bound_box;
	BoundSpheref bound_sphere;
	Matrix4x3f transform = Matrix4x3f::identity;
	Matrix4x3f joint_itransform = Matrix4x3f::identity;
	float32_t min_visibility = 0.0f;
	float32_t max_visibility = FLT_MAX;
	float32_t visibility_error = 0.0f;
	bool optimized = false;
	const void *holderWhole() const override {
		for(const void *held : {linkedWhole(mesh), linkedWhole(parents[0]), linkedWhole(parents[1])}) {
			if(held != nullptr) return held;
		}
		return nullptr;
	}
	void forEachPart(const std::function<void(PartObject &)> &visit) override;
	void release() override;
};

template <class Value> struct Key {
	float64_t time;
	Value value;
};

struct TransformObject : SharedObject {
	std::vector<Key<Matrix4x3d>> transforms;
	std::vector<Key<Vector3d>> translates;
	std::vector<Key<Quaternionf>> rotates;
	std::vector<Key<Vector3f>> scales;
	std::vector<Key<Vector4f>> morphs;
	SharedObject *clone() const override;
	void release() override;
};

struct AnimationObject : PartObject {
	String name;
	OwnerLink<Mesh> mesh{this};
	const void *holderWhole() const override { return linkedWhole(mesh); }
	std::vector<MeshTransform> tracks;
	float64_t time = 0.0;
	// evaluated by setTime, one per track
	std::vector<Matrix4x3d> locals;
	std::vector<Matrix4x3d> globals;
	std::vector<Vector4f> morphs;
	SharedObject *clone() const override;
	void release() override;
};

struct MeshObject : SharedObject {
	String name;
	Mesh::Axis front = Mesh::AxisUnknown;
	Mesh::Axis right = Mesh::AxisUnknown;
	Mesh::Axis up = Mesh::AxisUnknown;
	bool loaded = false;
	HandleList<MeshNode> nodes;
	HandleList<MeshGeometry> geometries;
	HandleList<MeshAnimation> animations;
	void release() override;
};

// Moves the content of src (name, basis, nodes, geometries, animations) into dest, replacing its own.
void takeContent(Mesh &dest, Mesh &src);

// Positions of a geometry as points; false without a float position attribute.
bool getPositions(const MeshGeometry &geometry, uint32_t position, std::vector<Vector3f> &points, MeshIndices *indices = nullptr);

// The native file format.
bool writeNative(const Mesh &mesh, std::vector<uint8_t> &bytes);
bool readNative(Mesh &mesh, const uint8_t *data, size_t size, bool info);
bool isNative(const uint8_t *data, size_t size);
// Wavefront OBJ, its text read from the source as it is parsed; read for the call named function.
// A source that fails fails the read without a line of the parser's: the source has told why.
bool readObj(const char *function, Mesh &mesh, SourceReader &text, const char *directory, const char *name, Mesh::Flags flags, bool info);
bool writeObj(const Mesh &mesh, std::string &text, std::string *materials, const char *library, Mesh::Flags flags);

} // namespace Kalvoren
