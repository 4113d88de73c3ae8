/*
 * Checks graphics and compute calls and records them in memory. Command and Compute are handles
 * over the same RecorderObject, which holds bindings, offsets, data blocks and a count of accepted
 * draws or dispatches. Bindings go through bind and bytes through replaceData, which keeps their
 * total within Command::MaxData. What was set earlier matters at the draw: draw needs a created
 * pipeline, dispatchGroups a created kernel or traversal. Compute's buffer and texture operations
 * go on to shared functions such as bufferWrite and textureCopy. Live recorders stand in one list
 * under a mutex, through which the C function at the end reads their data.
 */
#include "source/graphics/Objects.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace Kalvoren {

namespace {

// Read by giveData on each call. Off, the get<Kind>Data members give null while the set<Kind>Data
// members still copy. It is atomic so that it can be switched while other threads record.
std::atomic<bool> arena_enabled{true};

// The values index slot_names as well as the bound and offsets arrays of a recorder, so a new slot
// goes before NumSlots and needs its name at the same place in the list below.
enum Slot : uint32_t { SlotSampler = 0, SlotTexture, SlotSurface, SlotUniform, SlotStorage, SlotTracing, SlotTexel, SlotTextureTable,
	SlotStorageTable, SlotVertex, NumSlots };
const char *const slot_names[NumSlots] = {"sampler", "texture", "surface texture", "uniform", "storage", "tracing", "texel", "texture table",
	"storage table", "vertex"};

// The data a recorder holds bytes of, numbered as the test hook takes them; index and indirect
// data have one block each (index 0).
enum DataKind : uint32_t { DataUniform = 0, DataStorage, DataVertex, DataIndex, DataIndirect, NumDataKinds };

// Declared ahead because the list below holds pointers to recorders, while their constructors and
// destructor need the list.
struct RecorderObject;

// The recorders alive, so that the test hook reads only the memory of one of them.
struct RecorderList {
	// Held for each access to the map, as recorders may be made, copied and destroyed on different
	// threads.
	std::mutex mutex;
	// by the address a handle's getInternalPtr gives
	std::unordered_map<const void *, const RecorderObject *> recorders;
};
RecorderList &recorderList() {
	// Built on first use, so a recorder made during static initialisation already finds it.
	static RecorderList *list = new RecorderList();  // outlives every recorder, also at exit
	return *list;
}

// What a graphics or compute recorder keeps.
struct RecorderObject final : GraphicsObject {
	// One block of data, owned by its recorder. The size must equal the length of the allocation,
	// since the copy constructor and the test hook rely on it for how far to read.
	struct Block {
		std::unique_ptr<uint8_t[]> bytes;
		size_t size = 0;
	};

	// The copy is a recorder in its own right, with its own data blocks and its own entry in the
	// list.
	SharedObject *clone() const override { return new RecorderObject(*this); }
	RecorderObject() { enlist(); }
	// Handles, offsets and fixed state are copied member by member; the data map is left out of
	// the initialisers because its blocks hold unique pointers. The conditional flag and the draw
	// count are not taken over, so a copy starts with no conditional and zero draws.
	RecorderObject(const RecorderObject &other)
		: GraphicsObject(other), pipeline(other.pipeline), kernel(other.kernel), traversal(other.traversal), bound(other.bound), offsets(other.offsets),
		  viewports(other.viewports), scissors(other.scissors), blend_color(other.blend_color), stencil_ref(other.stencil_ref) {
		// Each block gets fresh memory, so bytes later written through a pointer from one recorder
		// don't show in the other.
		for(const auto &[key, block] : other.data) {
			Block &copy = data[key];
			copy.bytes.reset(new uint8_t[block.size]);
			std::memcpy(copy.bytes.get(), block.bytes.get(), block.size);
			copy.size = block.size;
		}
		data_size = other.data_size;
		// Comes last, so that the hook finds the copy only with its data complete. An allocation
		// that throws above also leaves no entry behind, which matters because the destructor
		// doesn't run for a half built object.
		enlist();
	}
	// The body runs before the members are destroyed, so the entry is gone from the list before
	// the data blocks are freed. A hook call that holds the lock makes this wait.
	~RecorderObject() override {
		RecorderList &list = recorderList();
		std::lock_guard<std::mutex> guard(list.mutex);
		// The same cast as in enlist: the key is the address of the SharedObject base, and another
		// base's address might not match it.
		list.recorders.erase(static_cast<const SharedObject *>(this));
	}
	// These three start as the same empty handles that getPipeline, getKernel and getTraversal
	// return when there is no object.
	Pipeline pipeline = GraphicsAccess::empty<Pipeline>();
	Kernel kernel = GraphicsAccess::empty<Kernel>();
	Traversal traversal = GraphicsAccess::empty<Traversal>();
	// One list for each slot, indexed by binding and as long as the highest index bound so far
	// needs. Binding index 3 first gives four entries, of which the first three are default
	// handles.
	std::array<std::vector<HandleBase>, NumSlots> bound;
	// Runs parallel to bound: bind grows both lists of a slot together, and setOffset takes the
	// length of this one as proof that an index was reached by a binding.
	std::array<std::vector<size_t>, NumSlots> offsets;
	// At most 16 entries, like the scissors; the setters check this before they grow or replace
	// the list.
	std::vector<Viewport> viewports;
	std::vector<Scissor> scissors;
	// the data of each kind and index, MaxData bytes at most in all
	std::map<std::pair<uint32_t, uint32_t>, Block> data;
	// The sum of the sizes of all blocks in data. replaceData is where it changes after
	// construction, and its limit check is right only while this sum is.
	size_t data_size = 0;
	Color blend_color;
	uint32_t stencil_ref = 0;
	// Set by beginConditional once its four bytes lie inside the buffer, and reset by
	// endConditional.
	bool conditional = false;
	// Counts accepted calls: draws for a Command, dispatches for a Compute. Rejected ones leave it
	// alone.
	uint32_t draws = 0;

	void enlist() {
		RecorderList &list = recorderList();
		std::lock_guard<std::mutex> guard(list.mutex);
		// Keyed by the base address, which the hook can look up without following the pointer it
		// was passed.
		list.recorders.emplace(static_cast<const SharedObject *>(this), this);
	}

	// Zeroed memory that becomes the data of a kind and index in place of what it held; null for
	// no bytes, or when the recorder would hold more than MaxData bytes of data. The memory stays
	// valid until the data of that kind and index is replaced or the recorder goes.
	uint8_t *replaceData(DataKind kind, uint32_t index, size_t size, const char *method) {
		auto key = std::make_pair(uint32_t(kind), index);
		auto found = data.find(key);
		// What all the other blocks hold, since the old block of this key is about to go. With
		// 1000 bytes in all and an old block of 300, 700 are kept.
		size_t kept = data_size - (found != data.end() ? found->second.size : 0);
		// A size of zero removes the block and gives its bytes back to the budget. The null
		// returned here is no error, and none is reported.
		if(size == 0) {
			if(found != data.end()) data.erase(found);
			data_size = kept;
			return nullptr;
		}
		// Written as a subtraction because kept + size could wrap for a huge size, while kept
		// never exceeds MaxData. Were the limit 1000 with 700 kept, 300 bytes would fit and 301
		// would fail. On failure the old block and the total stay as they were.
		if(size > Command::MaxData - kept) {
			graphicsError("%s: %zu bytes of data are past the recorder's %zu", method, size, Command::MaxData - kept);
			return nullptr;
		}
		try {
			// Allocated before the map is touched, so running out of memory leaves the old block
			// in place. The empty brackets zero the bytes, which a caller of get<Kind>Data may
			// rely on.
			std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]());
			Block &block = data[key];
			// Frees the old block, which ends the life of pointers handed out for this kind and
			// index.
			block.bytes = std::move(bytes);
			block.size = size;
		} catch(const std::bad_alloc &) {
			graphicsError("%s: out of memory for %zu bytes of data", method, size);
			return nullptr;
		}
		// Updated only once the block is in place, so the failures above leave the total matching
		// the map.
		data_size = kept + size;
		return data[key].bytes.get();
	}
	// get<Kind>Data: memory while the arena gives it
	void *giveData(DataKind kind, uint32_t index, size_t size, const char *method) {
		// With the arena off the answer is null without an error, and the data held before stays
		// untouched.
		return arena_enabled.load() ? replaceData(kind, index, size, method) : nullptr;
	}
	// set<Kind>Data: a copy of the bytes
	void copyData(DataKind kind, uint32_t index, const void *src, size_t size, const char *method) {
		// A null address with a size of zero is allowed and goes on to replaceData, which then
		// removes the block.
		if(src == nullptr && size != 0) {
			graphicsError("%s: no bytes at a null address", method);
			return;
		}
		// Null here means either that there is nothing to copy or that replaceData has already
		// reported the failure.
		if(uint8_t *dest = replaceData(kind, index, size, method)) std::memcpy(dest, src, size);
	}

	// Checks and stores one binding. The result tells callers that have an offset whether the
	// entry exists, so that they write the offset only after a successful bind.
	bool bind(Slot slot, uint32_t index, const HandleBase &handle, const char *method) {
		// Vertex buffers have their own limit; all other slots share MaxBindings.
		uint32_t limit = slot == SlotVertex ? Pipeline::MaxVertices : Command::MaxBindings;
		if(index >= limit) {
			graphicsError("%s: %s index %u is past %u", method, slot_names[slot], index, limit);
			return false;
		}
		if(!handle.isValidPtr()) {
			graphicsError("%s: %s %u is not valid", method, slot_names[slot], index);
			return false;
		}
		// Both lists grow in one step to keep their lengths equal. Skipped indices get a default
		// handle and an offset of 0.
		if(bound[slot].size() <= index) bound[slot].resize(index + 1), offsets[slot].resize(index + 1);
		// The offset of this index is left as it was, so a caller with a new offset sets it
		// afterwards.
		bound[slot][index] = handle;
		return true;
	}
	// Binds a run of handles from index on. A run that is too long is refused whole, whereas a
	// single invalid handle is reported by bind and skipped, with the others still bound.
	template <class Handle> void bindArray(Slot slot, uint32_t index, const Array<Handle> &handles, const char *method) {
		// The subtraction can't go below zero because index is compared first, and index + size
		// can't wrap as no sum is formed. Were the limit 8, two handles from index 6 would pass
		// and three would fail. An empty array at the limit itself passes and binds nothing.
		if(index > Command::MaxBindings || handles.size() > Command::MaxBindings - index) {
			graphicsError("%s: %u %s bindings from %u are past %u", method, handles.size(), slot_names[slot], index, Command::MaxBindings);
			return;
		}
		// bind tests each index again, which is what holds vertex buffers to
		// Pipeline::MaxVertices.
		for(uint32_t i = 0; i < handles.size(); i++) bind(slot, index + i, handles[i], method);
	}
	// Moves the offset of an existing binding without binding again.
	void setOffset(Slot slot, uint32_t index, size_t offset, bool relative, const char *method) {
		// Also covers a slot with no bindings yet, whose list is empty, so every index fails.
		if(index >= offsets[slot].size()) {
			graphicsError("%s: nothing bound at %s %u", method, slot_names[slot], index);
			return;
		}
		// A relative offset adds to the current one: 256 moved by 64 becomes 320, while an
		// absolute 64 gives 64.
		offsets[slot][index] = relative ? offsets[slot][index] + offset : offset;
	}
};

// The 64-bit FNV-1a hash, by which the journal tells the contents of data apart without storing
// them. Changing it changes the journal text of each call that records data.
uint64_t hashBytes(const void *src, size_t size) {
	uint64_t ret = 0xcbf29ce484222325ull;
	const uint8_t *s = static_cast<const uint8_t *>(src);
	// A null address skips the loop whatever the size, so it hashes like empty data, to the start
	// value.
	for(size_t i = 0; s != nullptr && i < size; i++) ret = (ret ^ s[i]) * 0x100000001b3ull;
	return ret;
}

// Whether count records, stride bytes apart, lie in a created buffer from offset on. Four records
// of 16 bytes at 32 take 64 bytes and end at 96. All failures share one error text.
bool rangeOf(const Buffer &buffer, size_t offset, uint32_t count, size_t stride, const char *method) {
	size_t bytes = 0;
	// The order matters: the multiplication fills bytes before inRange reads it, and a product
	// that overflows ends the test instead of passing on as a small wrapped size.
	if(!buffer.isCreated() || __builtin_mul_overflow(size_t(count), stride, &bytes) || !inRange(offset, bytes, buffer.getSize())) {
		graphicsError("%s: %u records of %zu bytes at %zu are past the buffer", method, count, stride, offset);
		return false;
	}
	return true;
}

} // namespace

/*
 * The members the two recorders share, written once.
 */
#define KALVOREN_RECORDER_SHARED(CLASS) \
	KALVOREN_HANDLE_DEFINE(CLASS, RecorderObject) \
	KALVOREN_HANDLE_HEAD(CLASS, RecorderObject) \
	void CLASS::setSampler(uint32_t index, Sampler &sampler) { \
		Journal::record(#CLASS "::setSampler(%u, Sampler)", index); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->bind(SlotSampler, index, sampler, #CLASS "::setSampler()"); \
	} \
	void CLASS::setSamplers(uint32_t index, const Array<Sampler> &samplers) { \
		Journal::record(#CLASS "::setSamplers(%u, Array<Sampler> %u)", index, samplers.size()); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->bindArray(SlotSampler, index, samplers, #CLASS "::setSamplers()"); \
	} \
	void CLASS::setTexture(uint32_t index, Texture &texture, const Slice &slice) { \
		Journal::record(#CLASS "::setTexture(%u, Texture, Slice(%u %u %u %u %u %u))", index, slice.face, slice.faces, slice.layer, slice.layers, \
			slice.mipmap, slice.mipmaps); \
		const TextureObject *t = GraphicsAccess::get<TextureObject>(texture); \
		if(t != nullptr && !t->contains(slice)) { \
			graphicsError(#CLASS "::setTexture(): slice is past the texture"); \
			return; \
		} \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->bind(SlotTexture, index, texture, #CLASS "::setTexture()"); \
	} \
	void CLASS::setTexture(uint32_t index, Texture &texture) { \
		Journal::record(#CLASS "::setTexture(%u, Texture)", index); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->bind(SlotTexture, index, texture, #CLASS "::setTexture()"); \
	} \
	void CLASS::setTextures(uint32_t index, const Array<Texture> &textures) { \
		Journal::record(#CLASS "::setTextures(%u, Array<Texture> %u)", index, textures.size()); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->bindArray(SlotTexture, index, textures, #CLASS "::setTextures()"); \
	} \
	void CLASS::setSurfaceTexture(uint32_t index, Texture &texture, const Slice &slice, Format format) { \
		Journal::record(#CLASS "::setSurfaceTexture(%u, Texture, Slice, %u)", index, uint32_t(format)); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->bind(SlotSurface, index, texture, #CLASS "::setSurfaceTexture()"); \
	} \
	void CLASS::setSurfaceTexture(uint32_t index, Texture &texture) { \
		Journal::record(#CLASS "::setSurfaceTexture(%u, Texture)", index); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->bind(SlotSurface, index, texture, #CLASS "::setSurfaceTexture()"); \
	} \
	void CLASS::setSurfaceTextures(uint32_t index, const Array<Texture> &textures) { \
		Journal::record(#CLASS "::setSurfaceTextures(%u, Array<Texture> %u)", index, textures.size()); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->bindArray(SlotSurface, index, textures, #CLASS "::setSurfaceTextures()"); \
	} \
	KALVOREN_RECORDER_DATA(CLASS, Uniform, SlotUniform, Command::MaxBindings) \
	KALVOREN_RECORDER_RANGE(CLASS, Uniform, SlotUniform) \
	KALVOREN_RECORDER_DATA(CLASS, Storage, SlotStorage, Command::MaxBindings) \
	KALVOREN_RECORDER_RANGE(CLASS, Storage, SlotStorage) \
	void CLASS::setTracing(uint32_t index, Tracing &tracing) { \
		Journal::record(#CLASS "::setTracing(%u, Tracing)", index); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->bind(SlotTracing, index, tracing, #CLASS "::setTracing()"); \
	} \
	void CLASS::setTracings(uint32_t index, const Array<Tracing> &tracings) { \
		Journal::record(#CLASS "::setTracings(%u, Array<Tracing> %u)", index, tracings.size()); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->bindArray(SlotTracing, index, tracings, #CLASS "::setTracings()"); \
	} \
	void CLASS::setTexelBuffer(uint32_t index, Buffer &buffer) { \
		Journal::record(#CLASS "::setTexelBuffer(%u, Buffer)", index); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->bind(SlotTexel, index, buffer, #CLASS "::setTexelBuffer()"); \
	} \
	void CLASS::setTexelBuffers(uint32_t index, const Array<Buffer> &buffers) { \
		Journal::record(#CLASS "::setTexelBuffers(%u, Array<Buffer> %u)", index, buffers.size()); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->bindArray(SlotTexel, index, buffers, #CLASS "::setTexelBuffers()"); \
	} \
	void CLASS::setTextureTable(uint32_t index, TextureTable &table) { \
		Journal::record(#CLASS "::setTextureTable(%u, TextureTable)", index); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->bind(SlotTextureTable, index, table, #CLASS "::setTextureTable()"); \
	} \
	void CLASS::setTextureTables(uint32_t index, const Array<TextureTable> &tables) { \
		Journal::record(#CLASS "::setTextureTables(%u, Array<TextureTable> %u)", index, tables.size()); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->bindArray(SlotTextureTable, index, tables, #CLASS "::setTextureTables()"); \
	} \
	void CLASS::setStorageTable(uint32_t index, BufferTable &table) { \
		Journal::record(#CLASS "::setStorageTable(%u, BufferTable)", index); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->bind(SlotStorageTable, index, table, #CLASS "::setStorageTable()"); \
	} \
	void CLASS::setStorageTables(uint32_t index, const Array<BufferTable> &tables) { \
		Journal::record(#CLASS "::setStorageTables(%u, Array<BufferTable> %u)", index, tables.size()); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->bindArray(SlotStorageTable, index, tables, #CLASS "::setStorageTables()"); \
	} \
	void *CLASS::getIndirectData(size_t size) { \
		RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this); \
		void *ret = r != nullptr ? r->giveData(DataIndirect, 0, size, #CLASS "::getIndirectData()") : nullptr; \
		Journal::record(#CLASS "::getIndirectData(%zu) -> %s", size, ret != nullptr ? "memory" : "null"); \
		return ret; \
	} \
	void CLASS::setIndirectData(const void *src, size_t size) { \
		Journal::record(#CLASS "::setIndirectData(%zu, 0x%016llx)", size, (unsigned long long)hashBytes(src, size)); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->copyData(DataIndirect, 0, src, size, #CLASS "::setIndirectData()"); \
	} \
	void CLASS::setIndirectBuffer(Buffer &buffer, size_t offset) { \
		Journal::record(#CLASS "::setIndirectBuffer(Buffer, %zu)", offset); \
		if(!buffer.isCreated()) graphicsError(#CLASS "::setIndirectBuffer(): buffer is not created"); \
	} \
	void CLASS::setIndirectOffset(size_t offset, bool relative) { Journal::record(#CLASS "::setIndirectOffset(%zu, %u)", offset, uint32_t(relative)); } \
	void CLASS::beginConditional(Buffer &buffer, size_t offset) { \
		Journal::record(#CLASS "::beginConditional(Buffer, %zu)", offset); \
		RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this); \
		if(r != nullptr && rangeOf(buffer, offset, 1, sizeof(uint32_t), #CLASS "::beginConditional()")) r->conditional = true; \
	} \
	void CLASS::endConditional() { \
		Journal::record(#CLASS "::endConditional()"); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->conditional = false; \
	} \
	bool CLASS::beginQuery(Query &query) { \
		Journal::record(#CLASS "::beginQuery(Query)"); \
		QueryObject *q = GraphicsAccess::get<QueryObject>(query); \
		if(!isValidPtr() || q == nullptr || !q->created || (q->began && !q->ended)) return false; \
		q->began = true, q->ended = false, q->begin_time = graphicsTime(); \
		return true; \
	} \
	void CLASS::endQuery(Query &query) { \
		Journal::record(#CLASS "::endQuery(Query)"); \
		QueryObject *q = GraphicsAccess::get<QueryObject>(query); \
		if(!isValidPtr() || q == nullptr || !q->began || q->ended) return; \
		q->ended = true, q->end_time = graphicsTime(); \
	}

// Whether a data index is below its kind's limit.
static bool dataIndex(uint32_t index, uint32_t limit, const char *method) {
	// The limit itself is already out: with a limit of 8 the last valid index is 7. Callers test
	// this before replaceData, so a bad index never becomes a key of the data map.
	if(index < limit) return true;
	graphicsError("%s: data index %u is past %u", method, index, limit);
	return false;
}

// The data members of one kind whose indices run below LIMIT, and its buffer lists.
#define KALVOREN_RECORDER_DATA(CLASS, KIND, SLOT, LIMIT) \
	void *CLASS::get##KIND##Data(uint32_t index, size_t size) { \
		RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this); \
		const char *method = #CLASS "::get" #KIND "Data()"; \
		void *ret = r != nullptr && dataIndex(index, LIMIT, method) ? r->giveData(Data##KIND, index, size, method) : nullptr; \
		Journal::record(#CLASS "::get" #KIND "Data(%u, %zu) -> %s", index, size, ret != nullptr ? "memory" : "null"); \
		return ret; \
	} \
	void CLASS::set##KIND##Data(uint32_t index, const void *src, size_t size) { \
		Journal::record(#CLASS "::set" #KIND "Data(%u, %zu, 0x%016llx)", index, size, (unsigned long long)hashBytes(src, size)); \
		RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this); \
		const char *method = #CLASS "::set" #KIND "Data()"; \
		if(r != nullptr && dataIndex(index, LIMIT, method)) r->copyData(Data##KIND, index, src, size, method); \
	} \
	void CLASS::set##KIND##Offset(uint32_t index, size_t offset, bool relative) { \
		Journal::record(#CLASS "::set" #KIND "Offset(%u, %zu, %u)", index, offset, uint32_t(relative)); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->setOffset(SLOT, index, offset, relative, #CLASS "::set" #KIND "Offset()"); \
	} \
	void CLASS::set##KIND##Buffers(uint32_t index, const Array<Buffer> &buffers, const Array<size_t> &offsets) { \
		Journal::record(#CLASS "::set" #KIND "Buffers(%u, Array<Buffer> %u, Array<size_t> %u)", index, buffers.size(), offsets.size()); \
		RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this); \
		if(r == nullptr) return; \
		r->bindArray(SLOT, index, buffers, #CLASS "::set" #KIND "Buffers()"); \
		for(uint32_t i = 0; i < offsets.size() && i < buffers.size() && index + i < r->offsets[SLOT].size(); i++) r->offsets[SLOT][index + i] = offsets[i]; \
	} \
	void CLASS::set##KIND##Buffers(uint32_t index, const Array<Buffer> &buffers) { \
		Journal::record(#CLASS "::set" #KIND "Buffers(%u, Array<Buffer> %u)", index, buffers.size()); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->bindArray(SLOT, index, buffers, #CLASS "::set" #KIND "Buffers()"); \
	}

// Uniform and storage buffers: a range of offset and size.
#define KALVOREN_RECORDER_RANGE(CLASS, KIND, SLOT) \
	void CLASS::set##KIND##Buffer(uint32_t index, Buffer &buffer, size_t offset, size_t size) { \
		Journal::record(#CLASS "::set" #KIND "Buffer(%u, Buffer, %zu, %zu)", index, offset, size); \
		if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) { \
			if(!inRange(offset, size, buffer.getSize())) { \
				graphicsError(#CLASS "::set" #KIND "Buffer(): %zu bytes at %zu are past the buffer's %zu", size, offset, buffer.getSize()); \
				return; \
			} \
			if(r->bind(SLOT, index, buffer, #CLASS "::set" #KIND "Buffer()")) r->offsets[SLOT][index] = offset; \
		} \
	}

// Expanded only here because the body uses KALVOREN_RECORDER_DATA and KALVOREN_RECORDER_RANGE,
// which are defined after it and must exist by the time of expansion. The setters journal before
// they look for the object, so calls on an empty handle are recorded too; the get members journal
// last, since their entry tells whether memory was given. beginQuery refuses a query that is not
// created or still running, and endQuery ignores one that is not running, so each end time pairs
// with one begin time.
KALVOREN_RECORDER_SHARED(Command)
KALVOREN_RECORDER_SHARED(Compute)

/*
 * Command
 */
Command Device::createCommand(Target &target) const {
	Journal::record("Device::createCommand(Target)");
	// An invalid device or target gives an empty handle, on which later calls are still journaled
	// but change nothing.
	if(!isValidPtr() || !target.isValidPtr()) return GraphicsAccess::empty<Command>();
	Command ret;
	if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(ret)) {
		// The recorder takes over the platform and index of the device that made it.
		r->platform = getPlatform();
		r->index = getIndex();
	}
	return ret;
}

void Command::setPipeline(Pipeline &pipeline) {
	Journal::record("Command::setPipeline(Pipeline)");
	RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
	// Whether the pipeline is created is not asked here but in draw(), at each draw.
	if(r != nullptr) r->pipeline = pipeline;
}

Pipeline Command::getPipeline() const {
	const RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
	return r != nullptr ? r->pipeline : GraphicsAccess::empty<Pipeline>();
}

void Command::setViewport(uint32_t index, const Viewport &viewport) {
	Journal::record("Command::setViewport(%u, Viewport(%g %g %g %g))", index, viewport.x, viewport.y, viewport.width, viewport.height);
	RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
	if(r == nullptr) return;
	// Valid indices are 0 to 15. The test comes before the resize, so a stray index can't make the
	// list grow.
	if(index >= 16) {
		graphicsError("Command::setViewport(): viewport %u is past 16", index);
		return;
	}
	// Setting index 3 on an empty list makes four entries, the first three with default values.
	// The list never shrinks here.
	if(r->viewports.size() <= index) r->viewports.resize(index + 1);
	r->viewports[index] = viewport;
}

void Command::setViewports(const Viewport *viewports, uint32_t num_viewports) {
	Journal::record("Command::setViewports(%s, %u)", viewports != nullptr ? "viewports" : "null", num_viewports);
	RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
	if(r == nullptr) return;
	// A null address passes only together with a count of zero, which empties the list.
	if(num_viewports > 16 || (viewports == nullptr && num_viewports != 0)) {
		graphicsError("Command::setViewports(): %u viewports are past 16", num_viewports);
		return;
	}
	// Replaces the whole list, including entries set one by one through setViewport.
	r->viewports.assign(viewports, viewports + num_viewports);
}

void Command::setScissor(uint32_t index, const Scissor &scissor) {
	Journal::record("Command::setScissor(%u, Scissor(%d %d %d %d))", index, scissor.x, scissor.y, scissor.width, scissor.height);
	RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
	if(r == nullptr) return;
	// The same limit and order as for viewports: the index is tested first, then the list grows.
	if(index >= 16) {
		graphicsError("Command::setScissor(): scissor %u is past 16", index);
		return;
	}
	if(r->scissors.size() <= index) r->scissors.resize(index + 1);
	r->scissors[index] = scissor;
}

void Command::setScissors(const Scissor *scissors, uint32_t num_scissors) {
	Journal::record("Command::setScissors(%s, %u)", scissors != nullptr ? "scissors" : "null", num_scissors);
	RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
	if(r == nullptr) return;
	// As in setViewports, null with a count of zero clears the list, and null with any other count
	// is refused.
	if(num_scissors > 16 || (scissors == nullptr && num_scissors != 0)) {
		graphicsError("Command::setScissors(): %u scissors are past 16", num_scissors);
		return;
	}
	// Entries beyond num_scissors are dropped, as the list takes exactly the given length.
	r->scissors.assign(scissors, scissors + num_scissors);
}

// Vertex data belongs to Command alone, with Pipeline::MaxVertices as its limit.
// KALVOREN_RECORDER_RANGE is not used, since a vertex buffer is bound by offset without a size;
// its setter follows by hand.
KALVOREN_RECORDER_DATA(Command, Vertex, SlotVertex, Pipeline::MaxVertices)

void Command::setVertexBuffer(uint32_t index, Buffer &buffer, size_t offset) {
	Journal::record("Command::setVertexBuffer(%u, Buffer, %zu)", index, offset);
	if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) {
		// An offset equal to the buffer's size still passes, as only the start is tested and no
		// size is given.
		if(offset > buffer.getSize()) {
			graphicsError("Command::setVertexBuffer(): offset %zu is past the buffer's %zu bytes", offset, buffer.getSize());
			return;
		}
		// The offset may be written only after bind succeeded, because bind checks the index and
		// makes the entry.
		if(r->bind(SlotVertex, index, buffer, "Command::setVertexBuffer()")) r->offsets[SlotVertex][index] = offset;
	}
}

// Index data comes in one of two formats. Others are reported under the calling method's name, and
// the caller then leaves the data alone.
static bool indexFormat(Format format, const char *method) {
	if(format == FormatRu16 || format == FormatRu32) return true;
	graphicsError("%s: invalid index format %u", method, uint32_t(format));
	return false;
}

void *Command::getIndexData(Format format, size_t size) {
	RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
	// The format is tested before giveData, so a wrong one doesn't discard the index data already
	// held.
	void *ret = r != nullptr && indexFormat(format, "Command::getIndexData()") ? r->giveData(DataIndex, 0, size, "Command::getIndexData()") : nullptr;
	// Recorded after the work, because the entry includes whether memory was given.
	Journal::record("Command::getIndexData(%u, %zu) -> %s", uint32_t(format), size, ret != nullptr ? "memory" : "null");
	return ret;
}

void Command::setIndexData(Format format, const void *src, size_t size) {
	Journal::record("Command::setIndexData(%u, %zu, 0x%016llx)", uint32_t(format), size, (unsigned long long)hashBytes(src, size));
	RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
	// The recorder has one block of index data, under index 0, so each call replaces the last.
	if(r != nullptr && indexFormat(format, "Command::setIndexData()")) r->copyData(DataIndex, 0, src, size, "Command::setIndexData()");
}

void Command::setIndexBuffer(Format format, Buffer &buffer, size_t offset) {
	Journal::record("Command::setIndexBuffer(%u, Buffer, %zu)", uint32_t(format), offset);
	indexFormat(format, "Command::setIndexBuffer()");
}

void Command::setIndexOffset(size_t offset, bool relative) { Journal::record("Command::setIndexOffset(%zu, %u)", offset, uint32_t(relative)); }

// Forwards to the overload below, which does the journaling, so that one call leaves one entry.
void Command::setBlendColor(float32_t r, float32_t g, float32_t b, float32_t a) { setBlendColor(Color(r, g, b, a)); }
void Command::setBlendColor(const Color &color) {
	Journal::record("Command::setBlendColor(%g %g %g %g)", color.r, color.g, color.b, color.a);
	if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->blend_color = color;
}

void Command::setStencilRef(uint32_t ref) {
	Journal::record("Command::setStencilRef(%u)", ref);
	if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->stencil_ref = ref;
}

// A draw is carried out with a created pipeline and something to draw.
static bool draw(Command &command, bool nothing, const char *method) {
	// Shared by all draw calls: the caller works out from its counts whether there is nothing to
	// draw and passes that in. The result tells whether the draw was counted.
	RecorderObject *r = GraphicsAccess::get<RecorderObject>(command);
	if(r == nullptr) return false;
	// Tested before the counts, so a draw that lacks both a pipeline and vertices reports only the
	// pipeline.
	if(!r->pipeline.isCreated()) {
		graphicsError("Command::%s(): no created pipeline", method);
		return false;
	}
	if(nothing) {
		graphicsError("Command::%s(): nothing to draw", method);
		return false;
	}
	r->draws++;
	return true;
}

void Command::drawArrays(uint32_t num_vertices, uint32_t base_vertex) {
	// Journaled before the checks, so refused draws appear in the journal too, though not in
	// getNumDraws.
	Journal::record("Command::drawArrays(%u, %u)", num_vertices, base_vertex);
	draw(*this, num_vertices == 0, "drawArrays");
}
void Command::drawArraysInstanced(uint32_t num_vertices, uint32_t base_vertex, uint32_t num_instances, uint32_t base_instance) {
	Journal::record("Command::drawArraysInstanced(%u, %u, %u, %u)", num_vertices, base_vertex, num_instances, base_instance);
	// A zero in either count means an empty draw; the base values play no part in the check.
	draw(*this, num_vertices == 0 || num_instances == 0, "drawArraysInstanced");
}
void Command::drawArraysIndirect(Buffer &buffer, size_t offset, uint32_t num_draws, size_t stride) {
	Journal::record("Command::drawArraysIndirect(Buffer, %zu, %u, %zu)", offset, num_draws, stride);
	// A stride below the size of a record, such as 0, counts as tightly packed: three draws then
	// need three times sizeof(DrawArraysIndirect) bytes from offset on. When the range fails, draw
	// is not called, so only the range error is reported.
	if(rangeOf(buffer, offset, num_draws, std::max(stride, sizeof(DrawArraysIndirect)), "Command::drawArraysIndirect()")) {
		draw(*this, num_draws == 0, "drawArraysIndirect");
	}
}
void Command::drawArraysIndirect(uint32_t num_draws, size_t stride) {
	Journal::record("Command::drawArraysIndirect(%u, %zu)", num_draws, stride);
	// No buffer is passed, so there is no range to test, and only the pipeline and the count
	// decide.
	draw(*this, num_draws == 0, "drawArraysIndirect");
}
void Command::drawElements(uint32_t num_indices, uint32_t base_index, int32_t base_vertex) {
	Journal::record("Command::drawElements(%u, %u, %d)", num_indices, base_index, base_vertex);
	draw(*this, num_indices == 0, "drawElements");
}
void Command::drawElementsInstanced(uint32_t num_indices, uint32_t base_index, int32_t base_vertex, uint32_t num_instances, uint32_t base_instance) {
	Journal::record("Command::drawElementsInstanced(%u, %u, %d, %u, %u)", num_indices, base_index, base_vertex, num_instances, base_instance);
	// The index count stands where the array form has its vertex count; base_vertex may be
	// negative and is only journaled.
	draw(*this, num_indices == 0 || num_instances == 0, "drawElementsInstanced");
}
// The short form without base vertex and base instance journals its own three arguments rather
// than forwarding, so the journal shows which overload was called.
void Command::drawElementsInstanced(uint32_t num_indices, uint32_t base_index, uint32_t num_instances) {
	Journal::record("Command::drawElementsInstanced(%u, %u, %u)", num_indices, base_index, num_instances);
	draw(*this, num_indices == 0 || num_instances == 0, "drawElementsInstanced");
}
void Command::drawElementsIndirect(Buffer &buffer, size_t offset, uint32_t num_draws, size_t stride) {
	Journal::record("Command::drawElementsIndirect(Buffer, %zu, %u, %zu)", offset, num_draws, stride);
	// The same range test as for arrays, but with the size of an indexed draw record as the
	// smallest stride.
	if(rangeOf(buffer, offset, num_draws, std::max(stride, sizeof(DrawElementsIndirect)), "Command::drawElementsIndirect()")) {
		draw(*this, num_draws == 0, "drawElementsIndirect");
	}
}
void Command::drawElementsIndirect(uint32_t num_draws, size_t stride) {
	Journal::record("Command::drawElementsIndirect(%u, %zu)", num_draws, stride);
	draw(*this, num_draws == 0, "drawElementsIndirect");
}
void Command::drawMesh(uint32_t width, uint32_t height, uint32_t depth) {
	Journal::record("Command::drawMesh(%u, %u, %u)", width, height, depth);
	// One dimension of zero is enough to make the draw empty, as the number of groups is their
	// product.
	draw(*this, width == 0 || height == 0 || depth == 0, "drawMesh");
}
void Command::drawMeshIndirect(Buffer &buffer, size_t offset, uint32_t num_draws, size_t stride) {
	Journal::record("Command::drawMeshIndirect(Buffer, %zu, %u, %zu)", offset, num_draws, stride);
	// Uses the mesh record as the smallest stride. A stride above it is taken as given, so the
	// gaps between records count towards the range as well.
	if(rangeOf(buffer, offset, num_draws, std::max(stride, sizeof(DrawMeshIndirect)), "Command::drawMeshIndirect()")) {
		draw(*this, num_draws == 0, "drawMeshIndirect");
	}
}
void Command::drawMeshIndirect(uint32_t num_draws, size_t stride) {
	Journal::record("Command::drawMeshIndirect(%u, %zu)", num_draws, stride);
	draw(*this, num_draws == 0, "drawMeshIndirect");
}

uint32_t Command::getNumDraws() const {
	const RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
	// Counts the draws that draw() accepted on this recorder.
	return r != nullptr ? r->draws : 0;
}

/*
 * Compute
 */
void Compute::setKernel(Kernel &kernel) {
	Journal::record("Compute::setKernel(Kernel)");
	// Leaves the traversal as it is: the two are kept side by side, and dispatchGroups is content
	// with either one.
	if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->kernel = kernel;
}
Kernel Compute::getKernel() const {
	const RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
	return r != nullptr ? r->kernel : GraphicsAccess::empty<Kernel>();
}
void Compute::setTraversal(Traversal &traversal) {
	Journal::record("Compute::setTraversal(Traversal)");
	if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this)) r->traversal = traversal;
}
Traversal Compute::getTraversal() const {
	const RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
	// As with the kernel, a Compute without an object gives an empty handle.
	return r != nullptr ? r->traversal : GraphicsAccess::empty<Traversal>();
}

bool Compute::setTexture(Texture &texture, const Origin &dest_origin, const Slice &dest_slice, const Image &image, const Slice &src_slice) {
	Journal::record("Compute::setTexture(Texture, Origin, Slice, Image, Slice)");
	// The test of the handle comes first, so an empty recorder returns false before the texture is
	// touched.
	return isValidPtr() && textureUpload(texture, dest_origin, dest_slice, image, src_slice, "Compute::setTexture()");
}
bool Compute::setTexture(Texture &texture, const Origin &dest_origin, const Image &image) {
	Journal::record("Compute::setTexture(Texture, Origin, Image)");
	// Stands in for the full overload with default slices on both sides.
	return isValidPtr() && textureUpload(texture, dest_origin, Slice(), image, Slice(), "Compute::setTexture()");
}
bool Compute::setTexture(Texture &texture, const Slice &dest_slice, const Image &image) {
	Journal::record("Compute::setTexture(Texture, Slice, Image)");
	// The image is read from its first layer, face and mipmap, with as many of each as the target
	// slice has. A target of layers 4 and 5 thus takes layers 0 and 1 of the image.
	Slice src_slice(Layer(0, dest_slice.layers), Face(0, dest_slice.faces), Mipmap(0, dest_slice.mipmaps));
	return isValidPtr() && textureUpload(texture, Origin(), dest_slice, image, src_slice, "Compute::setTexture()");
}
bool Compute::setTexture(Texture &texture, const Image &image) {
	Journal::record("Compute::setTexture(Texture, Image)");
	// The image's own slice serves both sides, so each part of it goes to the same layer, face and
	// mipmap of the texture.
	return isValidPtr() && textureUpload(texture, Origin(), image.getSlice(), image, image.getSlice(), "Compute::setTexture()");
}

// A dispatch is carried out with a created kernel or traversal and at least one group.
static void dispatchGroups(Compute &compute, uint32_t width, uint32_t height, uint32_t depth, const char *method) {
	// The common end of all dispatch calls, with sizes already in groups. Only a dispatch that
	// passes both checks is counted.
	RecorderObject *r = GraphicsAccess::get<RecorderObject>(compute);
	if(r == nullptr) return;
	// Fails only when both are missing, since a recorder may be set up with just one of them.
	if(!r->kernel.isCreated() && !r->traversal.isCreated()) {
		graphicsError("Compute::%s(): no created kernel or traversal", method);
		return;
	}
	// Also catches the zeros that groups() returns for an empty size or a group size of zero.
	if(width == 0 || height == 0 || depth == 0) {
		graphicsError("Compute::%s(): a dispatch of no groups", method);
		return;
	}
	r->draws++;
}

// Rounds up so that a partly filled group still covers the edge: 100 items in groups of 8 give
// (100 + 7) / 8 = 13, and 96 give 12. The test for zero avoids a division by zero and passes the
// case on as no groups.
static uint32_t groups(uint32_t size, uint32_t group) { return group != 0 ? (size + group - 1) / group : 0; }

// The arguments are numbers of groups, unlike in the overloads below, which take sizes in items
// and divide them by the kernel's group size.
void Compute::dispatch(uint32_t width, uint32_t height, uint32_t depth) {
	Journal::record("Compute::dispatch(%u, %u, %u)", width, height, depth);
	dispatchGroups(*this, width, height, depth, "dispatch");
}
void Compute::dispatch(const Texture &texture) {
	Journal::record("Compute::dispatch(Texture)");
	Kernel kernel = getKernel();
	// A texture of 1920 by 1080 with groups of 8 by 8 becomes 240 by 135 groups.
	dispatchGroups(*this, groups(texture.getWidth(), kernel.getGroupSizeX()), groups(texture.getHeight(), kernel.getGroupSizeY()),
		groups(texture.getDepth(), kernel.getGroupSizeZ()), "dispatch");
}
void Compute::dispatch(const Size &size) {
	Journal::record("Compute::dispatch(Size(%u %u %u))", size.width, size.height, size.depth);
	Kernel kernel = getKernel();
	// Each axis is rounded up on its own, so a size of 10 by 1 by 1 with groups of 4 by 4 by 1
	// gives 3 by 1 by 1.
	dispatchGroups(*this, groups(size.width, kernel.getGroupSizeX()), groups(size.height, kernel.getGroupSizeY()),
		groups(size.depth, kernel.getGroupSizeZ()), "dispatch");
}
void Compute::dispatchIndirect() {
	Journal::record("Compute::dispatchIndirect()");
	// The group counts are not among the arguments, so 1 by 1 by 1 stands for them. It passes the
	// test for empty dispatches and leaves the kernel or traversal as the only condition.
	dispatchGroups(*this, 1, 1, 1, "dispatchIndirect");
}

// The journal texts of the value arguments of the data operations.
#define KALVOREN_ORIGIN "Origin(%u %u %u)"
// Each text has as many %u as its _OF macro has fields, in the same order. Change the two
// together, or the journal's format and arguments no longer match.
#define KALVOREN_REGION "Region(%u %u %u %u %u %u)"
#define KALVOREN_SLICE "Slice(%u %u %u %u %u %u)"
// Expands to a comma separated list of arguments, not to one expression, so it fits only inside a
// call. The argument is evaluated once for each field.
#define KALVOREN_ORIGIN_OF(o) (o).x, (o).y, (o).z
#define KALVOREN_REGION_OF(r) (r).x, (r).y, (r).z, (r).width, (r).height, (r).depth
#define KALVOREN_SLICE_OF(s) (s).face, (s).faces, (s).layer, (s).layers, (s).mipmap, (s).mipmaps

bool Compute::setBuffer(Buffer &buffer, size_t offset, const void *src, size_t size) {
	// The hash is taken from src before anything is written, so the entry shows what was passed
	// in, also when the write is refused.
	Journal::record("Compute::setBuffer(Buffer, %zu, 0x%016llx, %zu)", offset, (unsigned long long)hashBytes(src, size), size);
	return isValidPtr() && bufferWrite(buffer, offset, src, size, "Compute::setBuffer()");
}
bool Compute::setBuffer(Buffer &buffer, const void *src, size_t size) {
	Journal::record("Compute::setBuffer(Buffer, 0x%016llx, %zu)", (unsigned long long)hashBytes(src, size), size);
	return isValidPtr() && bufferWrite(buffer, 0, src, size, "Compute::setBuffer()");
}
bool Compute::setBuffer(Buffer &buffer, const void *src) {
	// Only whether there is an address is recorded, since the caller gives no size to hash by.
	Journal::record("Compute::setBuffer(Buffer, %s)", src != nullptr ? "address" : "null");
	// The size comes from the buffer, so src must hold at least buffer.getSize() bytes.
	return isValidPtr() && bufferWrite(buffer, 0, src, buffer.getSize(), "Compute::setBuffer()");
}
bool Compute::copyBuffer(Buffer &buffer, size_t dest_offset, Buffer &src, size_t src_offset, size_t size) {
	Journal::record("Compute::copyBuffer(Buffer, %zu, Buffer, %zu, %zu)", dest_offset, src_offset, size);
	// Offsets and size go on unchecked to bufferCopy, together with the method name for its error
	// texts.
	return isValidPtr() && bufferCopy(buffer, dest_offset, src, src_offset, size, "Compute::copyBuffer()");
}
bool Compute::copyBuffer(Buffer &buffer, size_t dest_offset, Buffer &src, size_t size) {
	Journal::record("Compute::copyBuffer(Buffer, %zu, Buffer, %zu)", dest_offset, size);
	// Only the target has an offset here; the source is read from its start.
	return isValidPtr() && bufferCopy(buffer, dest_offset, src, 0, size, "Compute::copyBuffer()");
}
bool Compute::copyBuffer(Buffer &buffer, Buffer &src, size_t size) {
	Journal::record("Compute::copyBuffer(Buffer, Buffer, %zu)", size);
	return isValidPtr() && bufferCopy(buffer, 0, src, 0, size, "Compute::copyBuffer()");
}
bool Compute::copyBuffer(Buffer &buffer, Buffer &src) {
	Journal::record("Compute::copyBuffer(Buffer, Buffer)");
	// Copies what fits both: from a source of 256 bytes into a buffer of 64 bytes, 64 bytes go
	// over.
	return isValidPtr() && bufferCopy(buffer, 0, src, 0, std::min(buffer.getSize(), src.getSize()), "Compute::copyBuffer()");
}
bool Compute::clearBuffer(Buffer &buffer, Format format, size_t offset, const void *src, size_t size) {
	// src is the clear value and size its length, not the length of the buffer, so the hash covers
	// the value alone.
	Journal::record("Compute::clearBuffer(Buffer, %u, %zu, 0x%016llx, %zu)", uint32_t(format), offset, (unsigned long long)hashBytes(src, size), size);
	return isValidPtr() && bufferClear(buffer, format, offset, src, size, "Compute::clearBuffer()");
}
bool Compute::clearBuffer(Buffer &buffer, Format format, const void *src, size_t size) {
	Journal::record("Compute::clearBuffer(Buffer, %u, 0x%016llx, %zu)", uint32_t(format), (unsigned long long)hashBytes(src, size), size);
	return isValidPtr() && bufferClear(buffer, format, 0, src, size, "Compute::clearBuffer()");
}
bool Compute::clearBuffer(Buffer &buffer, Format format, const void *src) {
	Journal::record("Compute::clearBuffer(Buffer, %u, %s)", uint32_t(format), src != nullptr ? "address" : "null");
	// The value is one pixel of the given format, so src must hold getFormatPixelSize(format)
	// bytes.
	return isValidPtr() && bufferClear(buffer, format, 0, src, getFormatPixelSize(format), "Compute::clearBuffer()");
}
bool Compute::clearBuffer(Buffer &buffer) {
	Journal::record("Compute::clearBuffer(Buffer)");
	// Passes no clear value at all: an unknown format, a null address and a size of zero.
	return isValidPtr() && bufferClear(buffer, FormatUnknown, 0, nullptr, 0, "Compute::clearBuffer()");
}
bool Compute::copyTexture(Texture &texture, const Origin &dest_origin, const Slice &dest_slice, Texture &src, const Region &src_region, const Slice &src_slice) {
	// The arguments follow the order of the parameters, target before source. The two slices have
	// the same text, so swapping them would go unnoticed by the compiler.
	Journal::record("Compute::copyTexture(Texture, " KALVOREN_ORIGIN ", " KALVOREN_SLICE ", Texture, " KALVOREN_REGION ", " KALVOREN_SLICE ")",
		KALVOREN_ORIGIN_OF(dest_origin), KALVOREN_SLICE_OF(dest_slice), KALVOREN_REGION_OF(src_region), KALVOREN_SLICE_OF(src_slice));
	return isValidPtr() && textureCopy(texture, dest_origin, dest_slice, src, src_region, src_slice, "Compute::copyTexture()");
}
bool Compute::copyTexture(Texture &texture, const Origin &dest_origin, Texture &src, const Region &src_region) {
	Journal::record("Compute::copyTexture(Texture, " KALVOREN_ORIGIN ", Texture, " KALVOREN_REGION ")", KALVOREN_ORIGIN_OF(dest_origin),
		KALVOREN_REGION_OF(src_region));
	// Default slices are passed for both sides, so this form chooses an area but no layer, face or
	// mipmap.
	return isValidPtr() && textureCopy(texture, dest_origin, Slice(), src, src_region, Slice(), "Compute::copyTexture()");
}
bool Compute::copyTexture(Texture &texture, const Slice &dest_slice, Texture &src, const Slice &src_slice) {
	Journal::record("Compute::copyTexture(Texture, " KALVOREN_SLICE ", Texture, " KALVOREN_SLICE ")", KALVOREN_SLICE_OF(dest_slice),
		KALVOREN_SLICE_OF(src_slice));
	// The reverse of the form above: slices are chosen, while origin and region are passed as
	// defaults.
	return isValidPtr() && textureCopy(texture, Origin(), dest_slice, src, Region(), src_slice, "Compute::copyTexture()");
}
bool Compute::copyTexture(Texture &texture, Texture &src) {
	Journal::record("Compute::copyTexture(Texture, Texture)");
	// Each texture supplies its own slice, so target and source may differ in what they span;
	// textureCopy gets both.
	return isValidPtr() && textureCopy(texture, Origin(), texture.getSlice(), src, Region(), src.getSlice(), "Compute::copyTexture()");
}
bool Compute::clearTexture(Texture &texture, const Region &region, const Slice &slice, const void *src) {
	// The clear value is recorded only as present or null, because no size for it is passed that
	// could be hashed.
	Journal::record("Compute::clearTexture(Texture, " KALVOREN_REGION ", " KALVOREN_SLICE ", %s)", KALVOREN_REGION_OF(region), KALVOREN_SLICE_OF(slice),
		src != nullptr ? "address" : "null");
	return isValidPtr() && textureClear(texture, region, slice, src, "Compute::clearTexture()");
}
bool Compute::clearTexture(Texture &texture, const Region &region, const void *src) {
	Journal::record("Compute::clearTexture(Texture, " KALVOREN_REGION ", %s)", KALVOREN_REGION_OF(region), src != nullptr ? "address" : "null");
	return isValidPtr() && textureClear(texture, region, Slice(), src, "Compute::clearTexture()");
}
bool Compute::clearTexture(Texture &texture, const Slice &slice, const void *src) {
	Journal::record("Compute::clearTexture(Texture, " KALVOREN_SLICE ", %s)", KALVOREN_SLICE_OF(slice), src != nullptr ? "address" : "null");
	return isValidPtr() && textureClear(texture, Region(), slice, src, "Compute::clearTexture()");
}
bool Compute::clearTexture(Texture &texture, const void *src) {
	Journal::record("Compute::clearTexture(Texture, %s)", src != nullptr ? "address" : "null");
	// Takes the slice of the whole texture, in contrast to the region overload above, which passes
	// a default Slice.
	return isValidPtr() && textureClear(texture, Region(), texture.getSlice(), src, "Compute::clearTexture()");
}

#undef KALVOREN_ORIGIN
#undef KALVOREN_REGION
#undef KALVOREN_SLICE
#undef KALVOREN_ORIGIN_OF
#undef KALVOREN_REGION_OF
#undef KALVOREN_SLICE_OF

// A barrier changes nothing in the recorder; its journal entry is its whole effect, here and in
// the three overloads below.
void Compute::barrier(Texture &texture) { Journal::record("Compute::barrier(Texture)"); }
void Compute::barrier(Buffer &buffer) { Journal::record("Compute::barrier(Buffer)"); }
void Compute::barrier(const Array<Texture> &textures) { Journal::record("Compute::barrier(Array<Texture> %u)", textures.size()); }
void Compute::barrier(const Array<Buffer> &buffers) { Journal::record("Compute::barrier(Array<Buffer> %u)", buffers.size()); }

uint32_t Compute::getNumDispatches() const {
	const RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
	// The same counter that Command reads as draws, raised here by dispatchGroups.
	return r != nullptr ? r->draws : 0;
}

} // namespace Kalvoren

// Applies to all recorders at once, from their next get<Kind>Data call on. Memory handed out
// earlier stays valid. C linkage keeps the name plain for callers that look it up.
extern "C" void kalvoren_recorder_arena(int enabled) { Kalvoren::arena_enabled = enabled != 0; }

extern "C" const void *kalvoren_recorder_data(const void *recorder, unsigned int kind, unsigned int index, unsigned long long *size) {
	using namespace Kalvoren;
	// Cleared first, so each early return below leaves a size of zero next to its null.
	if(size != nullptr) *size = 0;
	RecorderList &list = recorderList();
	std::lock_guard<std::mutex> guard(list.mutex);
	// The address is only compared, never followed, so one that belongs to no live recorder gives
	// null instead of a read of freed memory.
	auto found = list.recorders.find(recorder);
	if(found == list.recorders.end()) return nullptr;
	const auto &data = found->second->data;
	// The kind is the number of a DataKind. An unknown one simply finds no block, so it needs no
	// check of its own.
	auto block = data.find(std::make_pair(uint32_t(kind), uint32_t(index)));
	if(block == data.end()) return nullptr;
	if(size != nullptr) *size = block->second.size;
	// Points into the recorder's own block, not to a copy. The lock ends with this return, so the
	// caller must be done with the bytes before that data is replaced or the recorder goes.
	return block->second.bytes.get();
}
