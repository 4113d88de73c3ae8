#include "Objects.h"

#include <atomic>
#include <memory>

namespace Kalvoren {

namespace {

std::atomic<bool> arena_enabled{true};

enum Slot : uint32_t { SlotSampler = 0, SlotTexture, SlotSurface, SlotUniform, SlotStorage, SlotTracing, SlotTexel, SlotTextureTable,
	SlotStorageTable, SlotVertex, NumSlots };
const char *const slot_names[NumSlots] = {"sampler", "texture", "surface texture", "uniform", "storage", "tracing", "texel", "texture table",
	"storage table", "vertex"};

// What a graphics or compute recorder keeps.
struct RecorderObject final : GraphicsObject {
	SharedObject *clone() const override { return new RecorderObject(*this); }
	RecorderObject() = default;
	RecorderObject(const RecorderObject &other)
		: GraphicsObject(other), pipeline(other.pipeline), kernel(other.kernel), traversal(other.traversal), bound(other.bound), offsets(other.offsets),
		  viewports(other.viewports), scissors(other.scissors) {}
	Pipeline pipeline = GraphicsAccess::empty<Pipeline>();
	Kernel kernel = GraphicsAccess::empty<Kernel>();
	Traversal traversal = GraphicsAccess::empty<Traversal>();
	std::vector<HandleBase> bound[NumSlots] = {};
	std::vector<size_t> offsets[NumSlots] = {};
	std::vector<Viewport> viewports;
	std::vector<Scissor> scissors;
	std::vector<std::unique_ptr<uint8_t[]>> arena;
	Color blend_color;
	uint32_t stencil_ref = 0;
	bool conditional = false;
	uint32_t draws = 0;

	uint8_t *allocate(size_t size) {
		if(!arena_enabled.load() || size == 0 || size > Command::MaxData) return nullptr;
		try {
			arena.emplace_back(new uint8_t[size]());
			return arena.back().get();
		} catch(const std::bad_alloc &) {
			return nullptr;
		}
	}
	bool bind(Slot slot, uint32_t index, const HandleBase &handle, const char *method) {
		uint32_t limit = slot == SlotVertex ? Pipeline::MaxVertices : Command::MaxBindings;
		if(index >= limit) {
			graphicsError("%s: %s index %u is past %u", method, slot_names[slot], index, limit);
			return false;
		}
		if(!handle.isValidPtr()) {
			graphicsError("%s: %s %u is not valid", method, slot_names[slot], index);
			return false;
		}
		if(bound[slot].size() <= index) bound[slot].resize(index + 1), offsets[slot].resize(index + 1);
		bound[slot][index] = handle;
		return true;
	}
	template <class Handle> void bindArray(Slot slot, uint32_t index, const Array<Handle> &handles, const char *method) {
		if(index > Command::MaxBindings || handles.size() > Command::MaxBindings - index) {
			graphicsError("%s: %u %s bindings from %u are past %u", method, handles.size(), slot_names[slot], index, Command::MaxBindings);
			return;
		}
		for(uint32_t i = 0; i < handles.size(); i++) bind(slot, index + i, handles[i], method);
	}
	void setOffset(Slot slot, uint32_t index, size_t offset, bool relative, const char *method) {
		if(index >= offsets[slot].size()) {
			graphicsError("%s: nothing bound at %s %u", method, slot_names[slot], index);
			return;
		}
		offsets[slot][index] = relative ? offsets[slot][index] + offset : offset;
	}
};

uint64_t hashBytes(const void *src, size_t size) {
	uint64_t ret = 0xcbf29ce484222325ull;
	const uint8_t *s = static_cast<const uint8_t *>(src);
	for(size_t i = 0; s != nullptr && i < size; i++) ret = (ret ^ s[i]) * 0x100000001b3ull;
	return ret;
}

bool rangeOf(const Buffer &buffer, size_t offset, uint32_t count, size_t stride, const char *method) {
	size_t bytes = 0;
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
	KALVOREN_RECORDER_DATA(CLASS, Uniform, SlotUniform) \
	KALVOREN_RECORDER_DATA(CLASS, Storage, SlotStorage) \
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
		void *ret = r != nullptr ? r->allocate(size) : nullptr; \
		Journal::record(#CLASS "::getIndirectData(%zu) -> %s", size, ret != nullptr ? "memory" : "null"); \
		return ret; \
	} \
	void CLASS::setIndirectData(const void *src, size_t size) { \
		Journal::record(#CLASS "::setIndirectData(%zu, 0x%016llx)", size, (unsigned long long)hashBytes(src, size)); \
		RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this); \
		uint8_t *dest = r != nullptr && src != nullptr && size != 0 ? r->allocate(size) : nullptr; \
		if(dest != nullptr) std::memcpy(dest, src, size); \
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

#define KALVOREN_RECORDER_BUFFER(CLASS, KIND, SLOT, PARAMETER, VALUE) \
	void CLASS::set##KIND##Buffer(uint32_t index, Buffer &buffer, size_t offset PARAMETER) { \
		Journal::record(#CLASS "::set" #KIND "Buffer(%u, Buffer, %zu)", index, offset); \
		RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this); \
		if(r == nullptr || !inRange(offset, VALUE, buffer.getSize())) { \
			if(r != nullptr) graphicsError(#CLASS "::set" #KIND "Buffer(): range is past the buffer"); \
			return; \
		} \
		if(r->bind(SLOT, index, buffer, #CLASS "::set" #KIND "Buffer()")) r->offsets[SLOT][index] = offset; \
	}

#define KALVOREN_SIZE_PARAMETER , size_t size
#define KALVOREN_SIZE_VALUE size

// The five members of one data kind with a binding index.
#define KALVOREN_RECORDER_DATA(CLASS, KIND, SLOT) \
	void *CLASS::get##KIND##Data(uint32_t index, size_t size) { \
		RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this); \
		void *ret = r != nullptr && index < Command::MaxBindings ? r->allocate(size) : nullptr; \
		Journal::record(#CLASS "::get" #KIND "Data(%u, %zu) -> %s", index, size, ret != nullptr ? "memory" : "null"); \
		return ret; \
	} \
	void CLASS::set##KIND##Data(uint32_t index, const void *src, size_t size) { \
		Journal::record(#CLASS "::set" #KIND "Data(%u, %zu, 0x%016llx)", index, size, (unsigned long long)hashBytes(src, size)); \
		RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this); \
		if(r == nullptr || index >= Command::MaxBindings) return; \
		uint8_t *dest = src != nullptr && size != 0 ? r->allocate(size) : nullptr; \
		if(dest != nullptr) std::memcpy(dest, src, size); \
	} \
	KALVOREN_RECORDER_BUFFER(CLASS, KIND, SLOT, KALVOREN_SIZE_PARAMETER, KALVOREN_SIZE_VALUE) \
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

KALVOREN_RECORDER_SHARED(Command)
KALVOREN_RECORDER_SHARED(Compute)

/*
 * Command
 */
Command Device::createCommand(Target &target) const {
	Journal::record("Device::createCommand(Target)");
	if(!isValidPtr() || !target.isValidPtr()) return GraphicsAccess::empty<Command>();
	Command ret;
	if(RecorderObject *r = GraphicsAccess::get<RecorderObject>(ret)) {
		r->platform = getPlatform();
		r->index = getIndex();
	}
	return ret;
}

void Command::setPipeline(Pipeline &pipeline) {
	Journal::record("Command::setPipeline(Pipeline)");
	RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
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
	if(index >= 16) {
		graphicsError("Command::setViewport(): viewport %u is past 16", index);
		return;
	}
	if(r->viewports.size() <= index) r->viewports.resize(index + 1);
	r->viewports[index] = viewport;
}

void Command::setViewports(const Viewport *viewports, uint32_t num_viewports) {
	Journal::record("Command::setViewports(%u)", num_viewports);
	RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
	if(r == nullptr || num_viewports > 16 || (viewports == nullptr && num_viewports != 0)) return;
	r->viewports.assign(viewports, viewports + num_viewports);
}

void Command::setScissor(uint32_t index, const Scissor &scissor) {
	Journal::record("Command::setScissor(%u, Scissor(%d %d %d %d))", index, scissor.x, scissor.y, scissor.width, scissor.height);
	RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
	if(r == nullptr) return;
	if(index >= 16) {
		graphicsError("Command::setScissor(): scissor %u is past 16", index);
		return;
	}
	if(r->scissors.size() <= index) r->scissors.resize(index + 1);
	r->scissors[index] = scissor;
}

void Command::setScissors(const Scissor *scissors, uint32_t num_scissors) {
	Journal::record("Command::setScissors(%u)", num_scissors);
	RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
	if(r == nullptr || num_scissors > 16 || (scissors == nullptr && num_scissors != 0)) return;
	r->scissors.assign(scissors, scissors + num_scissors);
}

#undef KALVOREN_SIZE_PARAMETER
#undef KALVOREN_SIZE_VALUE
#define KALVOREN_SIZE_PARAMETER
#define KALVOREN_SIZE_VALUE 0
KALVOREN_RECORDER_DATA(Command, Vertex, SlotVertex)

void *Command::getIndexData(Format format, size_t size) {
	RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
	void *ret = r != nullptr && (format == FormatRu16 || format == FormatRu32) ? r->allocate(size) : nullptr;
	Journal::record("Command::getIndexData(%u, %zu) -> %s", uint32_t(format), size, ret != nullptr ? "memory" : "null");
	return ret;
}

void Command::setIndexData(Format format, const void *src, size_t size) {
	Journal::record("Command::setIndexData(%u, %zu, 0x%016llx)", uint32_t(format), size, (unsigned long long)hashBytes(src, size));
	RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
	if(r == nullptr || (format != FormatRu16 && format != FormatRu32)) return;
	uint8_t *dest = src != nullptr && size != 0 ? r->allocate(size) : nullptr;
	if(dest != nullptr) std::memcpy(dest, src, size);
}

void Command::setIndexBuffer(Format format, Buffer &buffer, size_t offset) {
	Journal::record("Command::setIndexBuffer(%u, Buffer, %zu)", uint32_t(format), offset);
	if(format != FormatRu16 && format != FormatRu32) graphicsError("Command::setIndexBuffer(): invalid index format %u", uint32_t(format));
}

void Command::setIndexOffset(size_t offset, bool relative) { Journal::record("Command::setIndexOffset(%zu, %u)", offset, uint32_t(relative)); }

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
	RecorderObject *r = GraphicsAccess::get<RecorderObject>(command);
	if(r == nullptr) return false;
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
	Journal::record("Command::drawArrays(%u, %u)", num_vertices, base_vertex);
	draw(*this, num_vertices == 0, "drawArrays");
}
void Command::drawArraysInstanced(uint32_t num_vertices, uint32_t base_vertex, uint32_t num_instances, uint32_t base_instance) {
	Journal::record("Command::drawArraysInstanced(%u, %u, %u, %u)", num_vertices, base_vertex, num_instances, base_instance);
	draw(*this, num_vertices == 0 || num_instances == 0, "drawArraysInstanced");
}
void Command::drawArraysIndirect(Buffer &buffer, size_t offset, uint32_t num_draws, size_t stride) {
	Journal::record("Command::drawArraysIndirect(Buffer, %zu, %u, %zu)", offset, num_draws, stride);
	if(rangeOf(buffer, offset, num_draws, std::max(stride, sizeof(DrawArraysIndirect)), "Command::drawArraysIndirect()")) {
		draw(*this, num_draws == 0, "drawArraysIndirect");
	}
}
void Command::drawArraysIndirect(uint32_t num_draws, size_t stride) {
	Journal::record("Command::drawArraysIndirect(%u, %zu)", num_draws, stride);
	draw(*this, num_draws == 0, "drawArraysIndirect");
}
void Command::drawElements(uint32_t num_indices, uint32_t base_index, int32_t base_vertex) {
	Journal::record("Command::drawElements(%u, %u, %d)", num_indices, base_index, base_vertex);
	draw(*this, num_indices == 0, "drawElements");
}
void Command::drawElementsInstanced(uint32_t num_indices, uint32_t base_index, int32_t base_vertex, uint32_t num_instances, uint32_t base_instance) {
	Journal::record("Command::drawElementsInstanced(%u, %u, %d, %u, %u)", num_indices, base_index, base_vertex, num_instances, base_instance);
	draw(*this, num_indices == 0 || num_instances == 0, "drawElementsInstanced");
}
void Command::drawElementsInstanced(uint32_t num_indices, uint32_t base_index, uint32_t num_instances) {
	Journal::record("Command::drawElementsInstanced(%u, %u, %u)", num_indices, base_index, num_instances);
	draw(*this, num_indices == 0 || num_instances == 0, "drawElementsInstanced");
}
void Command::drawElementsIndirect(Buffer &buffer, size_t offset, uint32_t num_draws, size_t stride) {
	Journal::record("Command::drawElementsIndirect(Buffer, %zu, %u, %zu)", offset, num_draws, stride);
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
	draw(*this, width == 0 || height == 0 || depth == 0, "drawMesh");
}
void Command::drawMeshIndirect(Buffer &buffer, size_t offset, uint32_t num_draws, size_t stride) {
	Journal::record("Command::drawMeshIndirect(Buffer, %zu, %u, %zu)", offset, num_draws, stride);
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
	return r != nullptr ? r->draws : 0;
}

/*
 * Compute
 */
void Compute::setKernel(Kernel &kernel) {
	Journal::record("Compute::setKernel(Kernel)");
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
	return r != nullptr ? r->traversal : GraphicsAccess::empty<Traversal>();
}

bool Compute::setTexture(Texture &texture, const Origin &dest_origin, const Slice &dest_slice, const Image &image, const Slice &src_slice) {
	Journal::record("Compute::setTexture(Texture, Origin, Slice, Image, Slice)");
	return isValidPtr() && textureUpload(texture, dest_origin, dest_slice, image, src_slice, "Compute::setTexture()");
}
bool Compute::setTexture(Texture &texture, const Origin &dest_origin, const Image &image) {
	Journal::record("Compute::setTexture(Texture, Origin, Image)");
	return isValidPtr() && textureUpload(texture, dest_origin, Slice(), image, Slice(), "Compute::setTexture()");
}
bool Compute::setTexture(Texture &texture, const Slice &dest_slice, const Image &image) {
	Journal::record("Compute::setTexture(Texture, Slice, Image)");
	Slice src_slice(Layer(0, dest_slice.layers), Face(0, dest_slice.faces), Mipmap(0, dest_slice.mipmaps));
	return isValidPtr() && textureUpload(texture, Origin(), dest_slice, image, src_slice, "Compute::setTexture()");
}
bool Compute::setTexture(Texture &texture, const Image &image) {
	Journal::record("Compute::setTexture(Texture, Image)");
	return isValidPtr() && textureUpload(texture, Origin(), image.getSlice(), image, image.getSlice(), "Compute::setTexture()");
}

// A dispatch is carried out with a created kernel or traversal and at least one group.
static void dispatchGroups(Compute &compute, uint32_t width, uint32_t height, uint32_t depth, const char *method) {
	RecorderObject *r = GraphicsAccess::get<RecorderObject>(compute);
	if(r == nullptr) return;
	if(!r->kernel.isCreated() && !r->traversal.isCreated()) {
		graphicsError("Compute::%s(): no created kernel or traversal", method);
		return;
	}
	if(width == 0 || height == 0 || depth == 0) {
		graphicsError("Compute::%s(): a dispatch of no groups", method);
		return;
	}
	r->draws++;
}

static uint32_t groups(uint32_t size, uint32_t group) { return group != 0 ? (size + group - 1) / group : 0; }

void Compute::dispatch(uint32_t width, uint32_t height, uint32_t depth) {
	Journal::record("Compute::dispatch(%u, %u, %u)", width, height, depth);
	dispatchGroups(*this, width, height, depth, "dispatch");
}
void Compute::dispatch(const Texture &texture) {
	Journal::record("Compute::dispatch(Texture)");
	Kernel kernel = getKernel();
	dispatchGroups(*this, groups(texture.getWidth(), kernel.getGroupSizeX()), groups(texture.getHeight(), kernel.getGroupSizeY()),
		groups(texture.getDepth(), kernel.getGroupSizeZ()), "dispatch");
}
void Compute::dispatch(const Size &size) {
	Journal::record("Compute::dispatch(Size(%u %u %u))", size.width, size.height, size.depth);
	Kernel kernel = getKernel();
	dispatchGroups(*this, groups(size.width, kernel.getGroupSizeX()), groups(size.height, kernel.getGroupSizeY()),
		groups(size.depth, kernel.getGroupSizeZ()), "dispatch");
}
void Compute::dispatchIndirect() {
	Journal::record("Compute::dispatchIndirect()");
	dispatchGroups(*this, 1, 1, 1, "dispatchIndirect");
}

bool Compute::setBuffer(Buffer &buffer, size_t offset, const void *src, size_t size) {
	return isValidPtr() && bufferWrite(buffer, offset, src, size, "Compute::setBuffer()");
}
bool Compute::setBuffer(Buffer &buffer, const void *src, size_t size) { return isValidPtr() && bufferWrite(buffer, 0, src, size, "Compute::setBuffer()"); }
bool Compute::setBuffer(Buffer &buffer, const void *src) { return isValidPtr() && bufferWrite(buffer, 0, src, buffer.getSize(), "Compute::setBuffer()"); }
bool Compute::copyBuffer(Buffer &buffer, size_t dest_offset, Buffer &src, size_t src_offset, size_t size) {
	return isValidPtr() && bufferCopy(buffer, dest_offset, src, src_offset, size, "Compute::copyBuffer()");
}
bool Compute::copyBuffer(Buffer &buffer, size_t dest_offset, Buffer &src, size_t size) {
	return isValidPtr() && bufferCopy(buffer, dest_offset, src, 0, size, "Compute::copyBuffer()");
}
bool Compute::copyBuffer(Buffer &buffer, Buffer &src, size_t size) { return isValidPtr() && bufferCopy(buffer, 0, src, 0, size, "Compute::copyBuffer()"); }
bool Compute::copyBuffer(Buffer &buffer, Buffer &src) {
	return isValidPtr() && bufferCopy(buffer, 0, src, 0, std::min(buffer.getSize(), src.getSize()), "Compute::copyBuffer()");
}
bool Compute::clearBuffer(Buffer &buffer, Format format, size_t offset, const void *src, size_t size) {
	return isValidPtr() && bufferClear(buffer, format, offset, src, size, "Compute::clearBuffer()");
}
bool Compute::clearBuffer(Buffer &buffer, Format format, const void *src, size_t size) {
	return isValidPtr() && bufferClear(buffer, format, 0, src, size, "Compute::clearBuffer()");
}
bool Compute::clearBuffer(Buffer &buffer, Format format, const void *src) {
	return isValidPtr() && bufferClear(buffer, format, 0, src, getFormatPixelSize(format), "Compute::clearBuffer()");
}
bool Compute::clearBuffer(Buffer &buffer) { return isValidPtr() && bufferClear(buffer, FormatUnknown, 0, nullptr, 0, "Compute::clearBuffer()"); }
bool Compute::copyTexture(Texture &texture, const Origin &dest_origin, const Slice &dest_slice, Texture &src, const Region &src_region, const Slice &src_slice) {
	return isValidPtr() && textureCopy(texture, dest_origin, dest_slice, src, src_region, src_slice, "Compute::copyTexture()");
}
bool Compute::copyTexture(Texture &texture, const Origin &dest_origin, Texture &src, const Region &src_region) {
	return isValidPtr() && textureCopy(texture, dest_origin, Slice(), src, src_region, Slice(), "Compute::copyTexture()");
}
bool Compute::copyTexture(Texture &texture, const Slice &dest_slice, Texture &src, const Slice &src_slice) {
	return isValidPtr() && textureCopy(texture, Origin(), dest_slice, src, Region(), src_slice, "Compute::copyTexture()");
}
bool Compute::copyTexture(Texture &texture, Texture &src) {
	return isValidPtr() && textureCopy(texture, Origin(), texture.getSlice(), src, Region(), src.getSlice(), "Compute::copyTexture()");
}
bool Compute::clearTexture(Texture &texture, const Region &region, const Slice &slice, const void *src) {
	return isValidPtr() && textureClear(texture, region, slice, src, "Compute::clearTexture()");
}
bool Compute::clearTexture(Texture &texture, const Region &region, const void *src) {
	return isValidPtr() && textureClear(texture, region, Slice(), src, "Compute::clearTexture()");
}
bool Compute::clearTexture(Texture &texture, const Slice &slice, const void *src) {
	return isValidPtr() && textureClear(texture, Region(), slice, src, "Compute::clearTexture()");
}
bool Compute::clearTexture(Texture &texture, const void *src) {
	return isValidPtr() && textureClear(texture, Region(), texture.getSlice(), src, "Compute::clearTexture()");
}

void Compute::barrier(Texture &texture) { Journal::record("Compute::barrier(Texture)"); }
void Compute::barrier(Buffer &buffer) { Journal::record("Compute::barrier(Buffer)"); }
void Compute::barrier(const Array<Texture> &textures) { Journal::record("Compute::barrier(Array<Texture> %u)", textures.size()); }
void Compute::barrier(const Array<Buffer> &buffers) { Journal::record("Compute::barrier(Array<Buffer> %u)", buffers.size()); }

uint32_t Compute::getNumDispatches() const {
	const RecorderObject *r = GraphicsAccess::get<RecorderObject>(*this);
	return r != nullptr ? r->draws : 0;
}

} // namespace Kalvoren

extern "C" void kalvoren_recorder_arena(int enabled) { Kalvoren::arena_enabled = enabled != 0; }
