/*
 * Keeps the description of ray tracing structures, together with the device calls that fill and
 * build them. A tracing is created with one type: an instance tracing points at a single instance
 * buffer, while triangle and bound tracings keep a list of geometries. Buffer ranges are checked
 * before they are stored, and the device calls go by what is stored. create() comes first, then
 * the buffers, then buildTracing(), which marks the tracing as built; copyTracing() needs that
 * mark. Adding geometry or giving a new instance buffer takes the mark away again.
 */
#include "source/graphics/Objects.h"

namespace Kalvoren {

namespace {

const char *const tracing_type_names[Tracing::NumTypes] = {"Unknown", "Instance", "Triangle", "Bound"};

// A buffer handle and the byte offset where its items start. It begins with the empty handle,
// which is how a buffer not given yet is told from a real one.
struct BufferRange {
	Buffer buffer = GraphicsAccess::empty<Buffer>();
	size_t offset = 0;
};

// Serves both kinds of geometry: the vertex and index fields are filled for triangle tracings, the
// bound fields for bound tracings. The other half keeps its defaults.
struct Geometry {
	uint32_t num_vertices = 0;
	Format vertex_format = FormatUnknown;
	uint32_t vertex_stride = 0;
	BufferRange vertices;
	uint32_t num_indices = 0;
	Format index_format = FormatUnknown;
	BufferRange indices;
	// Kept apart from the index buffer because indices can be described before their buffer is
	// given. An empty handle alone would not show whether the geometry is indexed.
	bool has_indices = false;
	uint32_t num_bounds = 0;
	uint32_t bound_stride = 0;
	BufferRange bounds;
};

// The state behind a Tracing handle. clone() goes through the defaulted copy constructor, so a
// copy takes the geometry list and the built mark along.
struct TracingObject final : GraphicsObject {
	SharedObject *clone() const override { return new TracingObject(*this); }
	TracingObject() = default;
	TracingObject(const TracingObject &other) = default;
	Tracing::Type type = Tracing::TypeUnknown;
	Tracing::Flags flags = Tracing::FlagNone;
	// created is set by create() and can be copied by setParameters(); built is set by the
	// device's build calls. clear() resets both.
	bool created = false, built = false;
	uint32_t num_instances = 0;
	BufferRange instances, indirect;
	std::vector<Geometry> geometries;
};

// Caps the list well below String::Maxu32, so the failure value of the add methods can't be a real
// index.
constexpr uint32_t MaxGeometries = 1u << 16;

// Common entry check of the methods that belong to one type. A missing object returns null without
// a message; a wrong type is reported, and that includes a tracing not created yet, whose type is
// still unknown.
TracingObject *ofType(Tracing &tracing, Tracing::Type type, const char *method) {
	TracingObject *object = GraphicsAccess::get<TracingObject>(tracing);
	if(object == nullptr) return nullptr;
	if(object->type != type) {
		graphicsError("Tracing::%s(): not a %s tracing", method, tracing_type_names[type]);
		return nullptr;
	}
	return object;
}

// Takes the result of ofType() directly: a null object has been dealt with there, so it passes
// through quietly. The pointer leads into the vector and is good only until geometries are added
// or cleared.
Geometry *geometry(TracingObject *object, uint32_t index, const char *method) {
	if(object == nullptr) return nullptr;
	if(index >= object->geometries.size()) {
		graphicsError("Tracing::%s(): geometry %u is past %zu", method, index, object->geometries.size());
		return nullptr;
	}
	return &object->geometries[index];
}

// A buffer range holding count items of stride bytes from offset.
bool holds(const Buffer &buffer, size_t offset, uint32_t count, size_t stride, const char *method) {
	// The product is checked for overflow before the range test, so a huge count can't wrap into a
	// small size. Three items of 64 bytes at offset 128 need a buffer of at least 320 bytes. A
	// count of zero still needs a created buffer.
	size_t bytes = 0;
	if(!buffer.isCreated() || __builtin_mul_overflow(size_t(count), stride, &bytes) || !inRange(offset, bytes, buffer.getSize())) {
		graphicsError("Tracing::%s(): the buffer does not hold %u items of %zu bytes at %zu", method, count, stride, offset);
		return false;
	}
	return true;
}

// Lookup for the getters: it gives null for a bad index without reporting it, and does not look at
// the type.
const Geometry *geometryOf(const Tracing &tracing, uint32_t index) {
	const TracingObject *object = GraphicsAccess::get<TracingObject>(tracing);
	return object != nullptr && index < object->geometries.size() ? &object->geometries[index] : nullptr;
}

} // namespace

KALVOREN_HANDLE_DEFINE(Tracing, TracingObject)
KALVOREN_HANDLE_HEAD(Tracing, TracingObject)
KALVOREN_HANDLE_NAME(Tracing, TracingObject)

void Tracing::clear() {
	TracingObject *object = GraphicsAccess::get<TracingObject>(*this);
	if(object == nullptr) return;
	// Only the description is dropped. The platform is left alone, so create() finds it again and
	// keeps it.
	object->type = TypeUnknown;
	object->flags = FlagNone;
	object->created = object->built = false;
	object->num_instances = 0;
	object->instances = BufferRange();
	object->indirect = BufferRange();
	object->geometries.clear();
}

bool Tracing::isCreated() const {
	const TracingObject *object = GraphicsAccess::get<TracingObject>(*this);
	return object != nullptr && object->created;
}

bool Tracing::isBuilt() const {
	const TracingObject *object = GraphicsAccess::get<TracingObject>(*this);
	return object != nullptr && object->built;
}

bool Tracing::create(Type type, Flags flags) {
	Journal::record("Tracing::create(%u, %u)", uint32_t(type), uint32_t(flags));
	TracingObject *object = GraphicsAccess::get<TracingObject>(*this);
	if(object == nullptr) return false;
	// Flags outside the NumFlags low bits are refused. This runs before clear(), so an invalid
	// call leaves the existing tracing as it was.
	if(type == TypeUnknown || type >= NumTypes || (flags & ~((1u << NumFlags) - 1))) {
		graphicsError("Tracing::create(): invalid type %u or flags 0x%x", uint32_t(type), uint32_t(flags));
		return false;
	}
	// Creating again starts from nothing: earlier buffers, geometries and the built mark are gone
	// before the new type is set.
	clear();
	object->type = type;
	object->flags = flags;
	object->created = true;
	if(object->platform == PlatformUnknown) object->platform = StandInPlatform;
	return true;
}

Tracing::Type Tracing::getType() const {
	const TracingObject *object = GraphicsAccess::get<TracingObject>(*this);
	return object != nullptr ? object->type : TypeUnknown;
}
const char *Tracing::getTypeName() const { return getTypeName(getType()); }
const char *Tracing::getTypeName(Type type) { return type < NumTypes ? tracing_type_names[type] : nullptr; }
Tracing::Flags Tracing::getFlags() const {
	const TracingObject *object = GraphicsAccess::get<TracingObject>(*this);
	return object != nullptr ? object->flags : FlagNone;
}

void Tracing::setParameters(const Tracing &tracing) {
	TracingObject *object = GraphicsAccess::get<TracingObject>(*this);
	const TracingObject *other = GraphicsAccess::get<TracingObject>(tracing);
	// Two handles may share one object; copying it onto itself would only lose the built mark, so
	// that case ends here.
	if(object == nullptr || other == nullptr || object == other) return;
	object->type = other->type;
	object->flags = other->flags;
	object->created = other->created;
	// The description is copied but not the build, so the copy has to be built by itself before
	// copyTracing() accepts it.
	object->built = false;
	object->num_instances = other->num_instances;
	object->instances = other->instances;
	object->indirect = other->indirect;
	object->geometries = other->geometries;
}

uint32_t Tracing::getNumGeometries() const {
	const TracingObject *object = GraphicsAccess::get<TracingObject>(*this);
	return object != nullptr ? uint32_t(object->geometries.size()) : 0;
}

// Checks the new count against the new buffer and stores both together. If the check fails, the
// old count and buffer stay in place.
void Tracing::setInstanceBuffer(uint32_t num_instances, Buffer &buffer, size_t offset) {
	TracingObject *object = ofType(*this, TypeInstance, "setInstanceBuffer");
	if(object == nullptr || !holds(buffer, offset, num_instances, InstanceSize, "setInstanceBuffer")) return;
	object->num_instances = num_instances;
	object->instances = {buffer, offset};
	object->built = false;
}

// Keeps the stored count and checks the new buffer against it. After setNumInstances(100), the
// buffer must hold 100 * 64 = 6400 bytes from the offset.
void Tracing::setInstanceBuffer(Buffer &buffer, size_t offset) {
	TracingObject *object = ofType(*this, TypeInstance, "setInstanceBuffer");
	if(object == nullptr || !holds(buffer, offset, object->num_instances, InstanceSize, "setInstanceBuffer")) return;
	object->instances = {buffer, offset};
	object->built = false;
}

void Tracing::setNumInstances(uint32_t num_instances) {
	TracingObject *object = ofType(*this, TypeInstance, "setNumInstances");
	if(object == nullptr) return;
	// Without a buffer the count is simply stored, and setInstanceBuffer() checks it later. With
	// one, the count must fit what is already there.
	if(object->instances.buffer.isValidPtr() && !holds(object->instances.buffer, object->instances.offset, num_instances, InstanceSize, "setNumInstances")) return;
	object->num_instances = num_instances;
}

uint32_t Tracing::getNumInstances() const {
	const TracingObject *object = GraphicsAccess::get<TracingObject>(*this);
	return object != nullptr ? object->num_instances : 0;
}

Buffer Tracing::getInstanceBuffer() const {
	const TracingObject *object = GraphicsAccess::get<TracingObject>(*this);
	return object != nullptr ? object->instances.buffer : GraphicsAccess::empty<Buffer>();
}

size_t Tracing::getInstanceOffset() const {
	const TracingObject *object = GraphicsAccess::get<TracingObject>(*this);
	return object != nullptr ? object->instances.offset : 0;
}

void Tracing::setIndirectBuffer(Buffer &buffer, size_t offset) {
	TracingObject *object = GraphicsAccess::get<TracingObject>(*this);
	// Room for a single BuildIndirect record is required. The type is not tested, so this works
	// for each kind of tracing.
	if(object == nullptr || !holds(buffer, offset, 1, sizeof(BuildIndirect), "setIndirectBuffer")) return;
	object->indirect = {buffer, offset};
}

Buffer Tracing::getIndirectBuffer() const {
	const TracingObject *object = GraphicsAccess::get<TracingObject>(*this);
	return object != nullptr ? object->indirect.buffer : GraphicsAccess::empty<Buffer>();
}

size_t Tracing::getIndirectOffset() const {
	const TracingObject *object = GraphicsAccess::get<TracingObject>(*this);
	return object != nullptr ? object->indirect.offset : 0;
}

// An empty handle passes: the geometry is described now and its buffer given later.
static bool optionalHolds(const Buffer &buffer, size_t offset, uint32_t count, size_t stride, const char *method) {
	return !buffer.isValidPtr() || holds(buffer, offset, count, stride, method);
}

// Appends a geometry and returns its index, or String::Maxu32 when it is refused. The buffer may
// be empty and be supplied later with setVertexBuffer(), but the format and stride are settled
// here, as no setter changes them.
uint32_t Tracing::addVertexBuffer(uint32_t num_vertices, Format format, size_t stride, Buffer buffer, size_t offset) {
	TracingObject *object = ofType(*this, TypeTriangle, "addVertexBuffer");
	// The stride arrives as size_t and is stored in 32 bits, so a larger one is refused instead of
	// being cut short. Zero is refused as well.
	if(object == nullptr || object->geometries.size() >= MaxGeometries || format == FormatUnknown || format >= FormatNumFormats ||
		stride == 0 || stride > 0xffffffffu || !optionalHolds(buffer, offset, num_vertices, stride, "addVertexBuffer")) {
		return String::Maxu32;
	}
	Geometry g;
	g.num_vertices = num_vertices;
	g.vertex_format = format;
	g.vertex_stride = uint32_t(stride);
	g.vertices = {buffer, offset};
	object->geometries.push_back(g);
	object->built = false;
	return uint32_t(object->geometries.size() - 1);
}

void Tracing::setVertexBuffer(uint32_t index, uint32_t num_vertices, Buffer &buffer, size_t offset) {
	// The wrong type and a bad index both come out as null, each reported by the helper that found
	// it.
	Geometry *g = geometry(ofType(*this, TypeTriangle, "setVertexBuffer"), index, "setVertexBuffer");
	if(g == nullptr || !holds(buffer, offset, num_vertices, g->vertex_stride, "setVertexBuffer")) return;
	g->num_vertices = num_vertices;
	g->vertices = {buffer, offset};
}

void Tracing::setVertexBuffer(uint32_t index, Buffer &buffer, size_t offset) {
	Geometry *g = geometry(ofType(*this, TypeTriangle, "setVertexBuffer"), index, "setVertexBuffer");
	// The stored count and stride decide how many bytes the new buffer must hold.
	if(g == nullptr || !holds(buffer, offset, g->num_vertices, g->vertex_stride, "setVertexBuffer")) return;
	g->vertices = {buffer, offset};
}

void Tracing::setNumVertices(uint32_t index, uint32_t num_vertices) {
	Geometry *g = geometry(ofType(*this, TypeTriangle, "setNumVertices"), index, "setNumVertices");
	// Checked against the current buffer, if there is one, so the stored count can't outgrow it.
	if(g == nullptr || !optionalHolds(g->vertices.buffer, g->vertices.offset, num_vertices, g->vertex_stride, "setNumVertices")) return;
	g->num_vertices = num_vertices;
}

// Gives indices to the first geometry that has none, and appends a new one only when all have
// them. With two vertex geometries, the first call returns 0, the second 1, and a third appends
// geometry 2. Add the vertices first: addVertexBuffer() appends, and does not fill a geometry made
// here.
uint32_t Tracing::addIndexBuffer(uint32_t num_indices, Format format, Buffer buffer, size_t offset) {
	TracingObject *object = ofType(*this, TypeTriangle, "addIndexBuffer");
	// Only the two unsigned index formats are accepted, and the pixel size of the format serves as
	// the stride of the range check.
	if(object == nullptr || (format != FormatRu16 && format != FormatRu32) ||
		!optionalHolds(buffer, offset, num_indices, getFormatPixelSize(format), "addIndexBuffer")) {
		if(object != nullptr) graphicsError("Tracing::addIndexBuffer(): invalid index format %u or buffer", uint32_t(format));
		return String::Maxu32;
	}
	uint32_t index = 0;
	while(index < object->geometries.size() && object->geometries[index].has_indices) index++;
	if(index == object->geometries.size()) {
		// The limit matters only when a geometry is appended; filling an existing one works even
		// with a full list.
		if(object->geometries.size() >= MaxGeometries) return String::Maxu32;
		object->geometries.emplace_back();
	}
	// The reference is taken after the list has grown, because growing may move the geometries.
	Geometry &g = object->geometries[index];
	g.num_indices = num_indices;
	g.index_format = format;
	g.indices = {buffer, offset};
	g.has_indices = true;
	object->built = false;
	return index;
}

void Tracing::setIndexBuffer(uint32_t index, uint32_t num_indices, Buffer &buffer, size_t offset) {
	Geometry *g = geometry(ofType(*this, TypeTriangle, "setIndexBuffer"), index, "setIndexBuffer");
	// A geometry without indices is left alone: its index format is still unknown, so there is no
	// item size to check the buffer with.
	if(g == nullptr || !g->has_indices || !holds(buffer, offset, num_indices, getFormatPixelSize(g->index_format), "setIndexBuffer")) return;
	g->num_indices = num_indices;
	g->indices = {buffer, offset};
}

void Tracing::setIndexBuffer(uint32_t index, Buffer &buffer, size_t offset) {
	Geometry *g = geometry(ofType(*this, TypeTriangle, "setIndexBuffer"), index, "setIndexBuffer");
	if(g == nullptr || !g->has_indices || !holds(buffer, offset, g->num_indices, getFormatPixelSize(g->index_format), "setIndexBuffer")) return;
	g->indices = {buffer, offset};
}

void Tracing::setNumIndices(uint32_t index, uint32_t num_indices) {
	Geometry *g = geometry(ofType(*this, TypeTriangle, "setNumIndices"), index, "setNumIndices");
	// The has_indices test comes first for the same reason as in setIndexBuffer(); a buffer not
	// given yet lets the new count through.
	if(g == nullptr || !g->has_indices ||
		!optionalHolds(g->indices.buffer, g->indices.offset, num_indices, getFormatPixelSize(g->index_format), "setNumIndices")) {
		return;
	}
	g->num_indices = num_indices;
}

// Counterpart of addVertexBuffer() for bound tracings, with the same return value and the same
// optional buffer. A stride below 24 bytes is refused: 16 fails, 24 and 32 pass.
uint32_t Tracing::addBoundBuffer(uint32_t num_bounds, size_t stride, Buffer buffer, size_t offset) {
	TracingObject *object = ofType(*this, TypeBound, "addBoundBuffer");
	if(object == nullptr || object->geometries.size() >= MaxGeometries || stride < 24 || stride > 0xffffffffu ||
		!optionalHolds(buffer, offset, num_bounds, stride, "addBoundBuffer")) {
		return String::Maxu32;
	}
	Geometry g;
	g.num_bounds = num_bounds;
	g.bound_stride = uint32_t(stride);
	g.bounds = {buffer, offset};
	object->geometries.push_back(g);
	object->built = false;
	return uint32_t(object->geometries.size() - 1);
}

// Replaces count and buffer together, using the stride fixed by addBoundBuffer(). The shorter form
// below keeps the count.
void Tracing::setBoundBuffer(uint32_t index, uint32_t num_bounds, Buffer &buffer, size_t offset) {
	Geometry *g = geometry(ofType(*this, TypeBound, "setBoundBuffer"), index, "setBoundBuffer");
	if(g == nullptr || !holds(buffer, offset, num_bounds, g->bound_stride, "setBoundBuffer")) return;
	g->num_bounds = num_bounds;
	g->bounds = {buffer, offset};
}

void Tracing::setBoundBuffer(uint32_t index, Buffer &buffer, size_t offset) {
	Geometry *g = geometry(ofType(*this, TypeBound, "setBoundBuffer"), index, "setBoundBuffer");
	if(g == nullptr || !holds(buffer, offset, g->num_bounds, g->bound_stride, "setBoundBuffer")) return;
	g->bounds = {buffer, offset};
}

// The new count must fit the buffer already given; with no buffer it is stored and checked when
// one arrives.
void Tracing::setNumBounds(uint32_t index, uint32_t num_bounds) {
	Geometry *g = geometry(ofType(*this, TypeBound, "setNumBounds"), index, "setNumBounds");
	if(g == nullptr || !optionalHolds(g->bounds.buffer, g->bounds.offset, num_bounds, g->bound_stride, "setNumBounds")) return;
	g->num_bounds = num_bounds;
}

// VALUE is an expression that uses the local name g, so the macro's variable can't be renamed
// alone. A bad index gives the fallback, and so does a field that the tracing's type leaves at its
// default.
#define KALVOREN_TRACING_GEOMETRY(NAME, TYPE, VALUE, FAILURE) \
	TYPE Tracing::NAME(uint32_t index) const { \
		const Geometry *g = geometryOf(*this, index); \
		return g != nullptr ? (VALUE) : FAILURE; \
	}
KALVOREN_TRACING_GEOMETRY(getNumVertices, uint32_t, g->num_vertices, 0)
KALVOREN_TRACING_GEOMETRY(getVertexFormat, Format, g->vertex_format, FormatUnknown)
KALVOREN_TRACING_GEOMETRY(getVertexStride, uint32_t, g->vertex_stride, 0)
KALVOREN_TRACING_GEOMETRY(getVertexBuffer, Buffer, g->vertices.buffer, GraphicsAccess::empty<Buffer>())
KALVOREN_TRACING_GEOMETRY(getVertexOffset, size_t, g->vertices.offset, 0)
KALVOREN_TRACING_GEOMETRY(getNumIndices, uint32_t, g->num_indices, 0)
KALVOREN_TRACING_GEOMETRY(getIndexFormat, Format, g->index_format, FormatUnknown)
KALVOREN_TRACING_GEOMETRY(getIndexBuffer, Buffer, g->indices.buffer, GraphicsAccess::empty<Buffer>())
KALVOREN_TRACING_GEOMETRY(getIndexOffset, size_t, g->indices.offset, 0)
KALVOREN_TRACING_GEOMETRY(getNumBounds, uint32_t, g->num_bounds, 0)
KALVOREN_TRACING_GEOMETRY(getBoundStride, uint32_t, g->bound_stride, 0)
KALVOREN_TRACING_GEOMETRY(getBoundBuffer, Buffer, g->bounds.buffer, GraphicsAccess::empty<Buffer>())
KALVOREN_TRACING_GEOMETRY(getBoundOffset, size_t, g->bounds.offset, 0)
#undef KALVOREN_TRACING_GEOMETRY

String Tracing::getDescription() const {
	const TracingObject *object = GraphicsAccess::get<TracingObject>(*this);
	if(object == nullptr || !object->created) return String();
	// An instance tracing has no geometry list to count, so its instances are named instead. The
	// name lookup below is within the table, since a created tracing has a type that create()
	// accepted.
	if(object->type == TypeInstance) return String::format("Instance tracing of %u instances", object->num_instances);
	return String::format("%s tracing of %zu geometries", tracing_type_names[object->type], object->geometries.size());
}

// No structure is kept behind a tracing here, so its address and sizes are zero. setTracing()
// writes a zero address for the same reason.
uint64_t Tracing::getTracingAddress() const { return 0; }
size_t Tracing::getBuildSize() const { return 0; }
size_t Tracing::getUpdateSize() const { return 0; }
size_t Tracing::getMemory() const { return 0; }

/*
 * Device tracing calls
 */
namespace {

// The geometry of a tracing is complete: every buffer given and holding its items.
bool complete(const TracingObject *object) {
	// Looks at whether the buffers exist, not at their sizes, since the ranges were checked when
	// they were stored. An instance tracing passes with a count of zero, but the other types need
	// at least one geometry. Index buffers matter only where indices were declared.
	if(object == nullptr || !object->created) return false;
	if(object->type == Tracing::TypeInstance) return object->instances.buffer.isCreated();
	if(object->geometries.empty()) return false;
	for(const Geometry &g : object->geometries) {
		if(object->type == Tracing::TypeTriangle && (!g.vertices.buffer.isCreated() || (g.has_indices && !g.indices.buffer.isCreated()))) return false;
		if(object->type == Tracing::TypeBound && !g.bounds.buffer.isCreated()) return false;
	}
	return true;
}

} // namespace

bool Device::setTracing(Tracing &tracing, const Tracing::Instance *instances, uint32_t num_instances) const {
	Journal::record("Device::setTracing(Tracing, %u instances)", num_instances);
	TracingObject *object = GraphicsAccess::get<TracingObject>(tracing);
	// A null array is accepted only together with a count of zero.
	if(!isValidPtr() || object == nullptr || object->type != Tracing::TypeInstance || (instances == nullptr && num_instances != 0)) return false;
	if(!object->instances.buffer.isCreated()) {
		graphicsError("Device::setTracing(): the tracing has no instance buffer");
		return false;
	}
	// The stored count is the capacity that was checked against the buffer. Fewer instances are
	// fine, and the rest of the buffer is not written.
	if(num_instances > object->num_instances) {
		graphicsError("Device::setTracing(): %u instances do not fit the tracing's %u", num_instances, object->num_instances);
		return false;
	}
	// the device's 64-byte form: the transform, then the packed fields and the structure address
	std::vector<uint8_t> data(size_t(num_instances) * Tracing::InstanceSize);
	// Each record is 48 bytes of transform, 8 bytes of packed words and 8 bytes of address, 64 in
	// all. The array is filled completely first, so the buffer gets one write.
	for(uint32_t i = 0; i < num_instances; i++) {
		uint8_t *dest = data.data() + size_t(i) * Tracing::InstanceSize;
		const Tracing::Instance &instance = instances[i];
		// Each word carries 24 low bits and 8 high bits, and the masks keep a large value from
		// spilling into the upper field. Data 5 with mask 0xff gives 0xff000005; offset 2 with
		// flags 1 gives 0x01000002.
		uint32_t words[] = {(instance.data & 0xffffffu) | (instance.mask << 24), (instance.offset & 0xffffffu) | (instance.flags << 24)};
		uint64_t address = 0;
		std::memcpy(dest, &instance.transform, 48);
		std::memcpy(dest + 48, words, sizeof(words));
		std::memcpy(dest + 56, &address, sizeof(address));
	}
	return bufferWrite(object->instances.buffer, object->instances.offset, data.data(), data.size(), "Device::setTracing()");
}

bool Device::buildTracing(Tracing &tracing, Buffer &buffer, size_t offset, Tracing::Flags flags) const {
	Journal::record("Device::buildTracing(Tracing, Buffer, %zu, %u)", offset, uint32_t(flags));
	TracingObject *object = GraphicsAccess::get<TracingObject>(tracing);
	// Refuses an incomplete description and an offset past the end of the buffer; an offset equal
	// to the size passes, as nothing is written there.
	if(!isValidPtr() || !complete(object) || offset > buffer.getSize()) return false;
	object->built = true;
	return true;
}
// Forwards with offset 0, so the call is recorded once, in the longer form.
bool Device::buildTracing(Tracing &tracing, Buffer &buffer, Tracing::Flags flags) const { return buildTracing(tracing, buffer, 0, flags); }

bool Device::buildTracings(const Array<Tracing> &tracings, Buffer &buffer, size_t offset, Tracing::Flags flags) const {
	Journal::record("Device::buildTracings(Array<Tracing> %u, Buffer, %zu, %u)", tracings.size(), offset, uint32_t(flags));
	if(!isValidPtr()) return false;
	// All tracings are checked before one is marked, so a single incomplete entry leaves the whole
	// array unchanged. This pass also rules out null objects for the loop that follows.
	for(const Tracing &tracing : tracings) {
		if(!complete(GraphicsAccess::get<TracingObject>(tracing))) return false;
	}
	for(const Tracing &tracing : tracings) GraphicsAccess::get<TracingObject>(tracing)->built = true;
	return true;
}
bool Device::buildTracings(const Array<Tracing> &tracings, Buffer &buffer, Tracing::Flags flags) const {
	return buildTracings(tracings, buffer, 0, flags);
}

bool Device::copyTracing(Tracing &tracing, Buffer &buffer, size_t offset) const {
	Journal::record("Device::copyTracing(Tracing, Buffer, %zu)", offset);
	// the compacted size of a structure that holds nothing on the host
	uint64_t size = 0;
	// The tests run from left to right, so nothing is written unless the tracing has been built.
	// The result is an 8-byte zero at the offset.
	return isValidPtr() && tracing.isBuilt() && bufferWrite(buffer, offset, &size, sizeof(size), "Device::copyTracing()");
}
bool Device::copyTracings(const Array<Tracing> &tracings, Buffer &buffer, size_t offset, size_t stride) const {
	Journal::record("Device::copyTracings(Array<Tracing> %u, Buffer, %zu, %zu)", tracings.size(), offset, stride);
	if(!isValidPtr()) return false;
	// A stride of 0 means tightly packed sizes of 8 bytes: entry 3 at offset 16 lands at 3 * 8 +
	// 16 = 40.
	size_t step = stride != 0 ? stride : sizeof(uint64_t);
	for(uint32_t i = 0; i < tracings.size(); i++) {
		// copyTracing() takes a reference that is not const, so the array element is copied into a
		// local handle first.
		Tracing tracing = tracings[i];
		size_t at = 0;
		// The position is checked for overflow before it is used. The loop stops at the first
		// failure, and the sizes already written stay in the buffer.
		if(__builtin_mul_overflow(size_t(i), step, &at) || __builtin_add_overflow(at, offset, &at) || !copyTracing(tracing, buffer, at)) return false;
	}
	return true;
}
bool Device::flushTracing(Tracing &tracing) const {
	Journal::record("Device::flushTracing(Tracing)");
	// There is nothing to flush, so the answer is only whether the device and the tracing are
	// usable; it need not be built.
	return isValidPtr() && tracing.isCreated();
}
bool Device::flushTracings(const Array<Tracing> &tracings) const {
	Journal::record("Device::flushTracings(Array<Tracing> %u)", tracings.size());
	if(!isValidPtr()) return false;
	// Stops at the first tracing that is not created. An empty array succeeds.
	for(const Tracing &tracing : tracings) {
		if(!tracing.isCreated()) return false;
	}
	return true;
}
void Device::releaseTracing(Tracing &tracing) const {
	Journal::record("Device::releaseTracing(Tracing)");
	// Empties the description but leaves the handle its object, so create() can be called on it
	// again.
	if(isValidPtr()) tracing.clear();
}

} // namespace Kalvoren
