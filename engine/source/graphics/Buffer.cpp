/*
 * Implements buffers in host memory and the tables of buffers and textures. The methods fetch the
 * object behind their handle, and an empty handle gives false, 0 or another neutral value. A
 * buffer's create() validates, allocates and then marks it created; clear() frees the memory but
 * keeps the object for another create(). Both tables share templates over their entries, which
 * pair a handle with an owner mark: an owned handle is cleared when its entry is dropped or
 * replaced by a different one. Device stores entries through setTableEntries().
 */
#include "source/graphics/Objects.h"

namespace Kalvoren {

namespace {

// The assert below stops the build when a flag is added without a name. It can't notice names in
// the wrong order.
const char *const buffer_flag_names[] = {
	"Read", "Write", "Source", "Sparse", "Shared", "Mapped", "Extern", "Interop", "Dynamic", "Uniform", "Storage",
	"Address", "Tracing", "Scratch", "Binding", "Indirect", "Conditional", "Vertex", "Index", "Texel", "Accel",
};
static_assert(sizeof(buffer_flag_names) / sizeof(buffer_flag_names[0]) == Buffer::NumFlags);

// The lowest NumFlags bits: with the 21 flags named above this is 0x1fffff, and create() refuses a
// flag value with a bit beyond it.
constexpr uint32_t AllBufferFlags = (1u << Buffer::NumFlags) - 1;

} // namespace

KALVOREN_HANDLE_DEFINE(Buffer, BufferObject)
KALVOREN_HANDLE_HEAD(Buffer, BufferObject)
KALVOREN_HANDLE_NAME(Buffer, BufferObject)

void Buffer::clear() {
	BufferObject *object = GraphicsAccess::get<BufferObject>(*this);
	if(object == nullptr) return;
	// Flags, format and platform keep their last values, so created, not the format, tells whether
	// the buffer holds data.
	object->memory.release();
	object->created = false;
	object->mapped = false;
}

bool Buffer::isCreated() const {
	const BufferObject *object = GraphicsAccess::get<BufferObject>(*this);
	return object != nullptr && object->created;
}

bool Buffer::create(Flags flags, size_t size, Format format) {
	BufferObject *object = GraphicsAccess::get<BufferObject>(*this);
	if(object == nullptr) return false;
	if(flags & ~AllBufferFlags) {
		graphicsError("Buffer::create(): invalid flags 0x%x", static_cast<uint32_t>(flags));
		return false;
	}
	if(format >= FormatNumFormats) {
		graphicsError("Buffer::create(): invalid format %u", static_cast<uint32_t>(format));
		return false;
	}
	// The size is tested first, so allocate() is not called with 0 or with more than MaxSize. The
	// fields below change only once the memory is there.
	if(size == 0 || size > MaxSize || !object->memory.allocate(size)) {
		graphicsError("Buffer::create(): can't create %zu bytes", size);
		return false;
	}
	// A platform set earlier, as Device does when it adopts a new buffer, is kept.
	if(object->platform == PlatformUnknown) object->platform = StandInPlatform;
	object->flags = flags;
	object->format = format;
	// A repeated create() starts out unmapped even if the buffer was mapped before.
	object->mapped = false;
	object->created = true;
	return true;
}

bool Buffer::isMapped() const {
	const BufferObject *object = GraphicsAccess::get<BufferObject>(*this);
	return object != nullptr && object->mapped;
}

Buffer::Flags Buffer::getFlags() const {
	const BufferObject *object = GraphicsAccess::get<BufferObject>(*this);
	return object != nullptr ? object->flags : FlagNone;
}

String Buffer::getFlagsName() const { return flagsName(getFlags(), buffer_flag_names, NumFlags); }

Format Buffer::getFormat() const {
	const BufferObject *object = GraphicsAccess::get<BufferObject>(*this);
	return object != nullptr ? object->format : FormatUnknown;
}

size_t Buffer::getSize() const {
	const BufferObject *object = GraphicsAccess::get<BufferObject>(*this);
	return object != nullptr ? object->memory.getSize() : 0;
}

// A fixed page size for any created buffer; it is not asked of the system.
size_t Buffer::getPageSize() const { return isCreated() ? 4096 : 0; }

String Buffer::getDescription() const {
	const BufferObject *object = GraphicsAccess::get<BufferObject>(*this);
	if(object == nullptr || !object->created) return String();
	const char *format = getFormatName(object->format);
	// A buffer without a format is called Buffer, so 256 bytes read as "Buffer 256 bytes" followed
	// by the flag names in brackets.
	return String::format("%s %zu bytes (%s)", object->format != FormatUnknown ? format : "Buffer", object->memory.getSize(),
		getFlagsName().get());
}

/*
 * Tables
 */
template <class Handle> void TableObject<Handle>::clearEntries() {
	for(Entry &entry : entries) {
		// An entry without the owner mark just drops its handle and leaves the contents of the
		// buffer or texture alone.
		if(entry.owner) entry.handle.clear();
	}
	entries.clear();
}

namespace {

// Lets tableMemory() use one call for both kinds; only the two specialisations below have a body.
template <class Handle> size_t entryMemory(const Handle &handle);
template <> size_t entryMemory(const Buffer &buffer) { return buffer.getSize(); }
template <> size_t entryMemory(const Texture &texture) { return texture.getMemory(); }

template <class Handle> bool createTable(TableObject<Handle> *object, uint32_t size, uint32_t max_size, const char *name) {
	if(object == nullptr) return false;
	if(size == 0 || size > max_size) {
		graphicsError("%s::create(): invalid size %u", name, size);
		return false;
	}
	try {
		// The new entries are built before the old ones are cleared, so running out of memory
		// leaves the table as it was. After the swap the local vector frees the old storage.
		std::vector<typename TableObject<Handle>::Entry> entries(size);
		object->clearEntries();
		object->entries.swap(entries);
	} catch(const std::bad_alloc &) {
		graphicsError("%s::create(): can't create %u entries", name, size);
		return false;
	}
	if(object->platform == PlatformUnknown) object->platform = StandInPlatform;
	object->created = true;
	return true;
}

template <class Handle> Handle tableGet(const TableObject<Handle> *object, uint32_t index) {
	// An index past the end gives an empty handle without an error message; on a cleared table
	// this holds for index 0 too.
	if(object == nullptr || index >= object->entries.size()) return GraphicsAccess::empty<Handle>();
	return object->entries[index].handle;
}

template <class Handle> size_t tableMemory(const TableObject<Handle> *object) {
	size_t ret = 0;
	if(object != nullptr) {
		// Counts entries, not distinct resources: a buffer of 64 bytes stored in two entries adds
		// 128.
		for(const auto &entry : object->entries) ret += entryMemory(entry.handle);
	}
	return ret;
}

} // namespace

// Stores handles into a table from index on; what Device::set<Kind>Table does.
template <class Handle> bool setTableEntries(TableObject<Handle> *object, uint32_t index, const Handle *handles, uint32_t num, bool owner) {
	if(object == nullptr || !object->created) return false;
	// Subtracting avoids a wrap of index + num. With 8 entries, index 6 leaves room for 2, so num
	// 3 is refused, while index 8 with num 0 passes and stores nothing. The whole range is checked
	// before the first store, so a refusal changes no entry.
	if(index > object->entries.size() || num > object->entries.size() - index) return false;
	for(uint32_t i = 0; i < num; i++) {
		auto &entry = object->entries[index + i];
		// Storing the same handle again must not clear it, or the entry would end up holding a
		// resource without contents.
		if(entry.owner && entry.handle != handles[i]) entry.handle.clear();
		entry.handle = handles[i];
		entry.owner = owner;
	}
	return true;
}
// The template bodies are in this source, while Device calls them from another one, so both kinds
// are instantiated explicitly.
template bool setTableEntries(TableObject<Buffer> *, uint32_t, const Buffer *, uint32_t, bool);
template bool setTableEntries(TableObject<Texture> *, uint32_t, const Texture *, uint32_t, bool);
template struct TableObject<Buffer>;
template struct TableObject<Texture>;

using BufferTableObject = TableObject<Buffer>;

KALVOREN_HANDLE_DEFINE(BufferTable, BufferTableObject)
KALVOREN_HANDLE_HEAD(BufferTable, BufferTableObject)
KALVOREN_HANDLE_NAME(BufferTable, BufferTableObject)

void BufferTable::clear() {
	BufferTableObject *object = GraphicsAccess::get<BufferTableObject>(*this);
	if(object == nullptr) return;
	object->clearEntries();
	// From here on setTableEntries() refuses the table until the next create().
	object->created = false;
}

bool BufferTable::isCreated() const {
	const BufferTableObject *object = GraphicsAccess::get<BufferTableObject>(*this);
	return object != nullptr && object->created;
}

bool BufferTable::create(uint32_t size) { return createTable(GraphicsAccess::get<BufferTableObject>(*this), size, MaxSize, "BufferTable"); }

uint32_t BufferTable::getSize() const {
	const BufferTableObject *object = GraphicsAccess::get<BufferTableObject>(*this);
	return object != nullptr ? static_cast<uint32_t>(object->entries.size()) : 0;
}

Buffer BufferTable::get(uint32_t index) const { return tableGet(GraphicsAccess::get<BufferTableObject>(*this), index); }

bool BufferTable::isOwner(uint32_t index) const {
	const BufferTableObject *object = GraphicsAccess::get<BufferTableObject>(*this);
	// An index out of range counts as not owned.
	return object != nullptr && index < object->entries.size() && object->entries[index].owner;
}

size_t BufferTable::getMemory() const { return tableMemory(GraphicsAccess::get<BufferTableObject>(*this)); }

using TextureTableObject = TableObject<Texture>;

KALVOREN_HANDLE_DEFINE(TextureTable, TextureTableObject)
KALVOREN_HANDLE_HEAD(TextureTable, TextureTableObject)
KALVOREN_HANDLE_NAME(TextureTable, TextureTableObject)

void TextureTable::clear() {
	TextureTableObject *object = GraphicsAccess::get<TextureTableObject>(*this);
	if(object == nullptr) return;
	object->clearEntries();
	// Resetting the type as well means that textures of the former type no longer match the
	// cleared table in Device::setTextureTable().
	object->type = Texture::TypeUnknown;
	object->created = false;
}

bool TextureTable::isCreated() const {
	const TextureTableObject *object = GraphicsAccess::get<TextureTableObject>(*this);
	return object != nullptr && object->created;
}

bool TextureTable::create(Texture::Type type, uint32_t size) {
	TextureTableObject *object = GraphicsAccess::get<TextureTableObject>(*this);
	if(object == nullptr) return false;
	if(type == Texture::TypeUnknown || type >= Texture::NumTypes) {
		graphicsError("TextureTable::create(): invalid type %u", static_cast<uint32_t>(type));
		return false;
	}
	// createTable() touches the old entries only once it can't fail any more, and the type is set
	// after it, so a failed create() keeps the old entries together with their type.
	if(!createTable(object, size, MaxSize, "TextureTable")) return false;
	object->type = type;
	return true;
}

Texture::Type TextureTable::getType() const {
	const TextureTableObject *object = GraphicsAccess::get<TextureTableObject>(*this);
	return object != nullptr ? object->type : Texture::TypeUnknown;
}

const char *TextureTable::getTypeName() const { return Texture::getTypeName(getType()); }

uint32_t TextureTable::getSize() const {
	const TextureTableObject *object = GraphicsAccess::get<TextureTableObject>(*this);
	return object != nullptr ? static_cast<uint32_t>(object->entries.size()) : 0;
}

Texture TextureTable::get(uint32_t index) const { return tableGet(GraphicsAccess::get<TextureTableObject>(*this), index); }

bool TextureTable::isOwner(uint32_t index) const {
	const TextureTableObject *object = GraphicsAccess::get<TextureTableObject>(*this);
	return object != nullptr && index < object->entries.size() && object->entries[index].owner;
}

size_t TextureTable::getMemory() const { return tableMemory(GraphicsAccess::get<TextureTableObject>(*this)); }

} // namespace Kalvoren
