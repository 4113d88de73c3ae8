// Graphics command recorders.
//
// A recorder keeps what a script binds (pipeline, viewports, scissors, resources, data) and
// records each draw, data and query call in the call journal. The data of each kind and binding
// index is one block of the recorder: get<Kind>Data hands out zeroed memory that becomes that
// block, set<Kind>Data copies the bytes into a new one, and either replaces (and frees) the block
// that was there; a recorder holds at most MaxData bytes of data at once. The test switch below
// makes get<Kind>Data give null. Binding indices run below MaxBindings (vertex streams below
// Pipeline::MaxVertices); an index past them, an object that is not valid, a draw without a
// created pipeline and a draw or dispatch of nothing are refused with a log line.
#pragma once

#include <Kalvoren/Buffer.h>
#include <Kalvoren/Pipeline.h>
#include <Kalvoren/Query.h>
#include <Kalvoren/Sampler.h>
#include <Kalvoren/Texture.h>
#include <Kalvoren/Tracing.h>

// Members of both recorders (Command and Compute), declared once: the data of a kind with a
// binding index, the bindings from the texture arrays on, and the indirect data.
#define KALVOREN_RECORDER_KIND(KIND) \
	void *get##KIND##Data(uint32_t index, size_t size); \
	void set##KIND##Data(uint32_t index, const void *src, size_t size); \
	void set##KIND##Buffer(uint32_t index, Buffer &buffer, size_t offset = 0, size_t size = 0); \
	void set##KIND##Offset(uint32_t index, size_t offset, bool relative = false); \
	void set##KIND##Buffers(uint32_t index, const Array<Buffer> &buffers, const Array<size_t> &offsets); \
	void set##KIND##Buffers(uint32_t index, const Array<Buffer> &buffers);

#define KALVOREN_RECORDER_BINDINGS() \
	void setTextures(uint32_t index, const Array<Texture> &textures); \
	void setSurfaceTexture(uint32_t index, Texture &texture, const Slice &slice, Format format = FormatUnknown); \
	void setSurfaceTexture(uint32_t index, Texture &texture); \
	void setSurfaceTextures(uint32_t index, const Array<Texture> &textures); \
	KALVOREN_RECORDER_KIND(Uniform) \
	KALVOREN_RECORDER_KIND(Storage) \
	void setTracing(uint32_t index, Tracing &tracing); \
	void setTracings(uint32_t index, const Array<Tracing> &tracings); \
	void setTexelBuffer(uint32_t index, Buffer &buffer); \
	void setTexelBuffers(uint32_t index, const Array<Buffer> &buffers); \
	void setTextureTable(uint32_t index, TextureTable &table); \
	void setTextureTables(uint32_t index, const Array<TextureTable> &tables); \
	void setStorageTable(uint32_t index, BufferTable &table); \
	void setStorageTables(uint32_t index, const Array<BufferTable> &tables);

#define KALVOREN_RECORDER_INDIRECT() \
	void *getIndirectData(size_t size); \
	void setIndirectData(const void *src, size_t size); \
	void setIndirectBuffer(Buffer &buffer, size_t offset = 0); \
	void setIndirectOffset(size_t offset, bool relative = false);

namespace Kalvoren {

class KALVOREN_API Command : public HandleBase {
	KALVOREN_HANDLE_CLASS(Command)

	struct DrawArraysIndirect {
		uint32_t num_vertices;
		uint32_t num_instances;
		uint32_t base_vertex;
		uint32_t base_instance;
	};

	struct DrawElementsIndirect {
		uint32_t num_indices;
		uint32_t num_instances;
		uint32_t base_index;
		int32_t base_vertex;
		uint32_t base_instance;
	};

	struct DrawMeshIndirect {
		uint32_t group_width;
		uint32_t group_height;
		uint32_t group_depth;
		uint32_t padding;
	};

	static constexpr uint32_t MaxBindings = 64;
	static constexpr size_t MaxData = size_t(1) << 26;

	Platform getPlatform() const;
	uint32_t getIndex() const;

	void setPipeline(Pipeline &pipeline);
	Pipeline getPipeline() const;

	void setViewport(uint32_t index, const Viewport &viewport);
	void setViewports(const Viewport *viewports, uint32_t num_viewports);
	void setScissor(uint32_t index, const Scissor &scissor);
	void setScissors(const Scissor *scissors, uint32_t num_scissors);

	void setSampler(uint32_t index, Sampler &sampler);
	void setSamplers(uint32_t index, const Array<Sampler> &samplers);
	void setTexture(uint32_t index, Texture &texture, const Slice &slice);
	void setTexture(uint32_t index, Texture &texture);
	KALVOREN_RECORDER_BINDINGS()

	void *getVertexData(uint32_t index, size_t size);
	void setVertexData(uint32_t index, const void *src, size_t size);
	void setVertexBuffer(uint32_t index, Buffer &buffer, size_t offset = 0);
	void setVertexOffset(uint32_t index, size_t offset, bool relative = false);
	void setVertexBuffers(uint32_t index, const Array<Buffer> &buffers, const Array<size_t> &offsets);
	void setVertexBuffers(uint32_t index, const Array<Buffer> &buffers);

	void *getIndexData(Format format, size_t size);
	void setIndexData(Format format, const void *src, size_t size);
	void setIndexBuffer(Format format, Buffer &buffer, size_t offset = 0);
	void setIndexOffset(size_t offset, bool relative = false);

	KALVOREN_RECORDER_INDIRECT()

	void setBlendColor(float32_t r, float32_t g, float32_t b, float32_t a);
	void setBlendColor(const Color &color);
	void setStencilRef(uint32_t ref);

	void drawArrays(uint32_t num_vertices, uint32_t base_vertex = 0);
	void drawArraysInstanced(uint32_t num_vertices, uint32_t base_vertex, uint32_t num_instances, uint32_t base_instance = 0);
	void drawArraysIndirect(Buffer &buffer, size_t offset, uint32_t num_draws, size_t stride = sizeof(DrawArraysIndirect));
	void drawArraysIndirect(uint32_t num_draws, size_t stride = sizeof(DrawArraysIndirect));
	void drawElements(uint32_t num_indices, uint32_t base_index = 0, int32_t base_vertex = 0);
	void drawElementsInstanced(uint32_t num_indices, uint32_t base_index, int32_t base_vertex, uint32_t num_instances, uint32_t base_instance = 0);
	void drawElementsInstanced(uint32_t num_indices, uint32_t base_index, uint32_t num_instances);
	void drawElementsIndirect(Buffer &buffer, size_t offset, uint32_t num_draws, size_t stride = sizeof(DrawElementsIndirect));
	void drawElementsIndirect(uint32_t num_draws, size_t stride = sizeof(DrawElementsIndirect));
	void drawMesh(uint32_t width, uint32_t height = 1, uint32_t depth = 1);
	void drawMeshIndirect(Buffer &buffer, size_t offset, uint32_t num_draws, size_t stride = sizeof(DrawMeshIndirect));
	void drawMeshIndirect(uint32_t num_draws, size_t stride = sizeof(DrawMeshIndirect));

	void beginConditional(Buffer &buffer, size_t offset);
	void endConditional();
	bool beginQuery(Query &query);
	void endQuery(Query &query);

	// Draws and dispatches the recorder has carried out (refused ones not counted).
	uint32_t getNumDraws() const;
};

static_assert(sizeof(Command::DrawArraysIndirect) == 16 && sizeof(Command::DrawElementsIndirect) == 20);
static_assert(sizeof(Command::DrawMeshIndirect) == 16);

} // namespace Kalvoren

extern "C" {
// The test switch of the recorders' memory: off, get<Kind>Data gives null.
KALVOREN_API void kalvoren_recorder_arena(int enabled);
// The data block of a live recorder, found by the address its handles' getInternalPtr gives: kind
// 0 uniform, 1 storage, 2 vertex (each at a binding index), 3 index and 4 indirect (index 0).
// Null, and size 0, when there is no such recorder or block.
KALVOREN_API const void *kalvoren_recorder_data(const void *recorder, unsigned int kind, unsigned int index, unsigned long long *size);
}
