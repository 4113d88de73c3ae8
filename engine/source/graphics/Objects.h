// The engine objects behind the graphics handles, and the access the engine's sources have to
// them. Nothing here is part of the public interface.
#pragma once

#include <Kalvoren/Device.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace Kalvoren {

struct GraphicsAccess {
	// through HandleBase: Query and the tables have get members of their own
	template <class Object, class Handle> static Object *get(const Handle &handle) { return handle.HandleBase::template get<Object>(); }
	template <class Handle> static Handle make(SharedObject *object) { return Handle(object); }
	template <class Handle> static Handle empty() { return Handle(static_cast<SharedObject *>(nullptr)); }
};

// The platform and adapter the stand-in offers.
constexpr Platform StandInPlatform = PlatformVK;

// Zero-filled host memory, freed with its owner; calloc leaves untouched pages unmapped.
class HostMemory {
public:
	HostMemory() = default;
	HostMemory(const HostMemory &other) { copy(other); }
	HostMemory &operator=(const HostMemory &other) {
		if(this != &other) copy(other);
		return *this;
	}
	~HostMemory() { std::free(data); }

	bool allocate(size_t new_size) {
		if(new_size == 0 || new_size > Buffer::MaxSize) return false;
		uint8_t *block = static_cast<uint8_t *>(std::calloc(new_size, 1));
		if(block == nullptr) return false;
		std::free(data);
		data = block;
		size = new_size;
		return true;
	}
	void release() {
		std::free(data);
		data = nullptr;
		size = 0;
	}
	uint8_t *get() const { return data; }
	size_t getSize() const { return size; }

private:
	void copy(const HostMemory &other) {
		release();
		if(other.size != 0 && allocate(other.size)) std::memcpy(data, other.data, size);
	}
	uint8_t *data = nullptr;
	size_t size = 0;
};

// A range of count bytes at offset inside size bytes.
inline bool inRange(size_t offset, size_t count, size_t size) { return offset <= size && count <= size - offset; }

// What the per-API classes keep on an object: native values by slot, and a fused object's members
// and mask. A copy (clonePtr) shares the members without owning them.
struct BackendState {
	BackendState() = default;
	BackendState(const BackendState &other) : natives(other.natives), members(other.members), mask(other.mask) {}
	BackendState &operator=(const BackendState &other) = delete;
	void release() {
		if(owner) {
			for(HandleBase &member : members) member.destroyPtr();
		}
		owner = false;
		members.clear();
	}
	std::vector<uint64_t> natives;
	std::vector<HandleBase> members;
	uint32_t mask = ~0u;
	bool owner = false;
};

// The object every graphics handle refers to: its platform, adapter and name.
struct GraphicsObject : SharedObject {
	GraphicsObject() = default;
	GraphicsObject(const GraphicsObject &other)
		: SharedObject(), platform(other.platform), index(other.index), name(other.name), backend(other.backend) {}
	void release() final {
		releaseObject();
		backend.release();
	}
	// What a kind frees when its object stops being valid.
	virtual void releaseObject() {}
	Platform platform = PlatformUnknown;
	uint32_t index = 0;
	String name;
	BackendState backend;
};

// Logs an error of an engine call: "Class::method(): what".
void graphicsError(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The static members of the per-API contexts. The stand-in loads no API, so no function has an
// address; the name asked for is journaled under the context's class.
void *backendProcAddress(const char *context, const char *name);
// A result the API counts as failed is logged as the context's error, its code written the way
// the API writes its codes; true when it failed.
bool backendError(const char *context, bool failed, const char *code, ...) __attribute__((format(printf, 3, 4)));

// Marks a context created over native objects a script made: the platform's own availability is
// not asked, since the engine makes nothing. False for an empty handle.
bool graphicsAdoptContext(Context &context);

// The set bits of a flags value by name, in bit order, blank-separated.
String flagsName(uint32_t flags, const char *const *names, uint32_t num_names);

struct BufferObject final : GraphicsObject {
	SharedObject *clone() const override { return new BufferObject(*this); }
	void releaseObject() override { memory.release(); }
	BufferObject() = default;
	BufferObject(const BufferObject &other)
		: GraphicsObject(other), flags(other.flags), format(other.format), memory(other.memory),
		  created(other.created && memory.get() != nullptr) {}
	Buffer::Flags flags = Buffer::FlagNone;
	Format format = FormatUnknown;
	HostMemory memory;
	bool mapped = false;
	bool created = false;
};

struct TextureObject final : GraphicsObject {
	SharedObject *clone() const override { return new TextureObject(*this); }
	void releaseObject() override { memory.release(); }
	TextureObject() = default;
	// a copy whose memory could not be allocated is not created
	TextureObject(const TextureObject &other)
		: GraphicsObject(other), type(other.type), format(other.format), flags(other.flags), width(other.width), height(other.height),
		  depth(other.depth), faces(other.faces), layers(other.layers), mipmaps(other.mipmaps), multisample(other.multisample),
		  memory(other.memory), created(other.created && memory.get() != nullptr) {}

	// The bytes of one face of one layer of a level, and where it starts.
	size_t getSurfaceSize(uint32_t mipmap) const;
	size_t getOffset(uint32_t mipmap, uint32_t layer, uint32_t face) const;
	uint32_t getWidth(uint32_t mipmap) const { return mipmap < mipmaps ? std::max(width >> mipmap, 1u) : 0; }
	uint32_t getHeight(uint32_t mipmap) const { return mipmap < mipmaps ? std::max(height >> mipmap, 1u) : 0; }
	uint32_t getDepth(uint32_t mipmap) const { return mipmap < mipmaps ? std::max(depth >> mipmap, 1u) : 0; }
	// The slice is inside the texture (faces, layers and mipmaps of at least one).
	bool contains(const Slice &slice) const;

	Texture::Type type = Texture::TypeUnknown;
	Format format = FormatUnknown;
	Texture::Flags flags = Texture::FlagNone;
	uint32_t width = 0, height = 0, depth = 0;
	uint32_t faces = 0, layers = 0, mipmaps = 0;
	uint32_t multisample = 1;
	HostMemory memory;
	bool created = false;
};

template <class Handle> struct TableObject final : GraphicsObject {
	struct Entry {
		Handle handle = GraphicsAccess::empty<Handle>();
		bool owner = false;
	};
	SharedObject *clone() const override { return new TableObject(*this); }
	void releaseObject() override { clearEntries(); }
	TableObject() = default;
	// a copy (clonePtr) shares the entries without owning them, as BackendState shares its members
	TableObject(const TableObject &other) : GraphicsObject(other), entries(other.entries), type(other.type), created(other.created) {
		for(Entry &entry : entries) entry.owner = false;
	}
	~TableObject() override { clearEntries(); }
	void clearEntries();
	std::vector<Entry> entries;
	Texture::Type type = Texture::TypeUnknown;
	bool created = false;
};

struct SamplerObject final : GraphicsObject {
	SharedObject *clone() const override { return new SamplerObject(*this); }
	SamplerObject() = default;
	SamplerObject(const SamplerObject &other) = default;
	void reset() {
		filter = Sampler::FilterLinear;
		anisotropy = Sampler::MinAnisotropy;
		wrap[0] = wrap[1] = wrap[2] = Sampler::WrapModeRepeat;
		lod_min = -1000.0f;
		lod_max = 1000.0f;
		lod_bias = 0.0f;
		border = Color(0.0f, 0.0f, 0.0f, 0.0f);
		compare = Sampler::CompareFuncNone;
		reduction = Sampler::ReductionModeAverage;
		created = false;
	}
	Sampler::Filter filter = Sampler::FilterLinear;
	uint32_t anisotropy = Sampler::MinAnisotropy;
	Sampler::WrapMode wrap[3] = {Sampler::WrapModeRepeat, Sampler::WrapModeRepeat, Sampler::WrapModeRepeat};
	float32_t lod_min = -1000.0f;
	float32_t lod_max = 1000.0f;
	float32_t lod_bias = 0.0f;
	Color border;
	Sampler::CompareFunc compare = Sampler::CompareFuncNone;
	Sampler::ReductionMode reduction = Sampler::ReductionModeAverage;
	bool created = false;
};

struct QueryObject final : GraphicsObject {
	SharedObject *clone() const override { return new QueryObject(*this); }
	QueryObject() = default;
	QueryObject(const QueryObject &other) = default;
	Query::Type type = Query::TypeUnknown;
	bool created = false;
	bool began = false;
	bool ended = false;
	uint64_t begin_time = 0;
	uint64_t end_time = 0;
};

struct FenceObject final : GraphicsObject {
	SharedObject *clone() const override { return new FenceObject(*this); }
	FenceObject() = default;
	FenceObject(const FenceObject &other) = default;
	Fence::Flags flags = Fence::FlagNone;
	bool created = false;
	bool signaled = false;
};

// The engine time in nanoseconds, for queries.
uint64_t graphicsTime();

// The handle of a graphics object for the engine's sources; empty for a handle that is not valid.
template <class Object, class Handle> Object *objectOf(const Handle &handle) { return GraphicsAccess::get<Object>(handle); }

// The journal texts of a few argument kinds.
inline const char *journalText(const char *str) { return str != nullptr ? str : "(null)"; }

} // namespace Kalvoren

// The members every graphics class defines alike: a new object, the destructor, the class name
// and clonePtr.
#define KALVOREN_HANDLE_DEFINE(CLASS, OBJECT) \
	CLASS::CLASS() : CLASS(static_cast<SharedObject *>(new(std::nothrow) OBJECT())) {} \
	CLASS::~CLASS() {} \
	const char *CLASS::getClassName() const { return #CLASS; } \
	CLASS CLASS::clonePtr() const { \
		const OBJECT *object = GraphicsAccess::get<OBJECT>(*this); \
		if(object == nullptr) return GraphicsAccess::empty<CLASS>(); \
		try { \
			return GraphicsAccess::make<CLASS>(object->clone()); \
		} catch(const std::bad_alloc &) { \
			return GraphicsAccess::empty<CLASS>(); \
		} \
	}

// The head members of a graphics object: platform, adapter, name.
#define KALVOREN_HANDLE_HEAD(CLASS, OBJECT) \
	Platform CLASS::getPlatform() const { \
		const OBJECT *object = GraphicsAccess::get<OBJECT>(*this); \
		return object != nullptr ? object->platform : PlatformUnknown; \
	} \
	uint32_t CLASS::getIndex() const { \
		const OBJECT *object = GraphicsAccess::get<OBJECT>(*this); \
		return object != nullptr ? object->index : 0; \
	}

#define KALVOREN_HANDLE_NAME(CLASS, OBJECT) \
	void CLASS::setName(const char *name) { \
		if(OBJECT *object = GraphicsAccess::get<OBJECT>(*this)) object->name = name; \
	} \
	String CLASS::getName() const { \
		const OBJECT *object = GraphicsAccess::get<OBJECT>(*this); \
		return object != nullptr ? object->name : String(); \
	}

namespace Kalvoren {

// Host-memory data operations the device and the compute recorder share. Every range is checked
// before a byte moves; the method names the caller in the log.
bool bufferWrite(Buffer &buffer, size_t offset, const void *src, size_t size, const char *method);
bool bufferRead(Buffer &buffer, size_t offset, void *dest, size_t size, const char *method);
bool bufferCopy(Buffer &buffer, size_t dest_offset, Buffer &src, size_t src_offset, size_t size, const char *method);
bool bufferClear(Buffer &buffer, Format format, size_t offset, const void *src, size_t size, const char *method);
bool textureCopy(Texture &texture, const Origin &dest_origin, const Slice &dest_slice, Texture &src, const Region &src_region,
	const Slice &src_slice, const char *method);
// A region of 0 x 0 x 0 covers each level of the slice whole.
bool textureClear(Texture &texture, const Region &region, const Slice &slice, const void *src, const char *method);
// Fills the levels of the slice after its first from the level above, point-sampled (pixel formats).
bool textureMipmaps(Texture &texture, const Slice &slice, const char *method);

// A texture of exactly mipmaps levels (the create members give one level or the whole chain).
bool createTextureLevels(Texture &texture, Texture::Type type, Format format, const Size &size, uint32_t layers, uint32_t mipmaps,
	Texture::Flags flags, const char *method);

// Texture data and images, in formats of one block layout. An upload takes each level of the
// image's slice whole and puts it at the origin (halved for each further level) of the texture's
// slice; a read-back fills image levels of the texture levels' extents. The counts of faces,
// layers and levels of the two slices agree. Every range is checked before a byte moves.
bool textureUpload(Texture &texture, const Origin &dest_origin, const Slice &dest_slice, const Image &image, const Slice &src_slice,
	const char *method);
bool textureDownload(Texture &texture, const Slice &src_slice, Image &image, const Slice &dest_slice, const char *method);
// The whole texture: the image takes the texture's type, format, extents, layers and levels first
// when they differ (refused while its pixels are exported).
bool textureDownload(Texture &texture, Image &image, const char *method);
// Creates the texture with the image's type, format, extents, layers and levels (the whole chain
// when the flags ask for mipmaps, the levels past the image's generated) and uploads the pixels.
bool textureCreate(Texture &texture, const Image &image, Texture::Flags flags, const char *method);

template <class Handle> bool setTableEntries(TableObject<Handle> *object, uint32_t index, const Handle *handles, uint32_t num, bool owner);

} // namespace Kalvoren
