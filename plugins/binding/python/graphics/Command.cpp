/*
 * Exposes Command to Python as a recorder of pipeline state, resource bindings and draws. Its
 * members come from three sources: GraphicsHead for what graphics classes share, Recording for the
 * binding, query and conditional calls, and the entries written out here for what belongs to
 * drawing. Recording and the indirect draw macro take their full method names from Command_heads,
 * so that list and the members have to change together. The raw data setters form a table of their
 * own, placed before the other methods. The three indirect draw records are defined as separate
 * types, and their sizes are the default strides of the matching draws.
 */
#include "graphics/Command.h"

#include "graphics/Pipeline.h"
#include "graphics/RawData.h"
#include "graphics/Recording.h"
#include "values/Color.h"
#include "values/Image.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Command>;
// The literal heads of the methods that the macros below the list state.
constexpr const char *Command_heads[] = {
	"Command::setUniform", "Command::setStorage", "Command::setVertices", "Command::setIndices", "Command::setIndirect",
	"Command::setSampler", "Command::setSamplers", "Command::setTextures", "Command::setSurfaceTexture",
	"Command::setSurfaceTextures", "Command::getUniformData", "Command::setUniformData", "Command::setUniformBuffer",
	"Command::setUniformOffset", "Command::setUniformBuffers", "Command::getStorageData", "Command::setStorageData",
	"Command::setStorageBuffer", "Command::setStorageOffset", "Command::setStorageBuffers", "Command::setTracing",
	"Command::setTracings", "Command::setTexelBuffer", "Command::setTexelBuffers", "Command::setTextureTable",
	"Command::setTextureTables", "Command::setStorageTable", "Command::setStorageTables", "Command::getVertexData",
	"Command::setVertexData", "Command::setVertexOffset", "Command::setVertexBuffers", "Command::getIndirectData",
	"Command::setIndirectData", "Command::setIndirectBuffer", "Command::setIndirectOffset", "Command::drawArraysIndirect",
	"Command::drawElementsIndirect", "Command::drawMeshIndirect", "Command::beginConditional", "Command::endConditional",
	"Command::beginQuery", "Command::endQuery",
};

using Shared = Recording<Command, Command_heads>;

// Unlike the algorithm classes, which also pass their name as a literal, the graphics constructor
// is selected by the type alone.
constexpr initproc Command_init = graphicsConstructor<Command>();

// The raw data setters, ahead of the pointer methods.
constexpr MethodDef Command_first_methods[] = {
	KALVOREN_RAW_DATA_SETTER(Command, setUniform, Uniform),
	KALVOREN_RAW_DATA_SETTER(Command, setStorage, Storage),
	KALVOREN_RAW_DATA_SETTER(Command, setVertices, Vertex),
	rawDataSetter<Command, "setIndices", "format", [](Command &command, uint32_t format, size_t size) { return command.getIndexData(Format(format), size); },
		[](Command &command, uint32_t format, const void *src, size_t size) { command.setIndexData(Format(format), src, size); }>(),
	KALVOREN_RAW_INDIRECT_SETTER(Command),
};

// The indirect draws: from a buffer, or from the indirect data set before; the stride defaults to
// the size of one record.
#define KALVOREN_INDIRECT_DRAW(name, Record) \
	method<listedHead<Command_heads, #name>>(overload<"(Buffer buffer, size_t offset, uint32_t num_draws, size_t stride) -> void", "OnI|n", sizeof(Command::Record)>( \
								  [](Command &command, Buffer &buffer, size_t offset, uint32_t num_draws, size_t stride) { \
									  command.name(buffer, offset, num_draws, stride); \
								  }), \
		overload<"(uint32_t num_draws, size_t stride) -> void", "I|n", sizeof(Command::Record)>( \
			[](Command &command, uint32_t num_draws, size_t stride) { command.name(num_draws, stride); }))

// An empty viewport or scissor array is passed as null with a count of 0, so get() is not called
// on an array without elements. setIndexData takes a bytes-like object and derives the size from
// it: 12 bytes of data give size 12, though the signature text lists size separately. The two
// forms of an indirect draw cannot be confused, as one takes three or four arguments and the other
// one or two. Another KALVOREN_INDIRECT_DRAW line also needs its name in Command_heads.
constexpr auto Command_members = classMembers(
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	method<"Command::setPipeline">(overload<"(Pipeline pipeline) -> void", "O">([](Command &command, Pipeline &pipeline) { command.setPipeline(pipeline); })),
	accessor<"getPipeline", "(void) -> Pipeline", "pipeline">(memberCall<&Command::getPipeline>),
	method<"Command::setViewport">(overload<"(uint32_t index, const Viewport viewport) -> void", "IO">(
		[](Command &command, uint32_t index, const Viewport &viewport) { command.setViewport(index, viewport); })),
	method<"Command::setViewports">(overload<"(const Viewport viewports[]) -> void", "O">(
		[](Command &command, Array<Viewport> &viewports) { command.setViewports(viewports.size() != 0 ? viewports.get() : nullptr, viewports.size()); })),
	method<"Command::setScissor">(overload<"(uint32_t index, const Scissor scissor) -> void", "IO">(
		[](Command &command, uint32_t index, const Scissor &scissor) { command.setScissor(index, scissor); })),
	method<"Command::setScissors">(overload<"(const Scissor scissors[]) -> void", "O">(
		[](Command &command, Array<Scissor> &scissors) { command.setScissors(scissors.size() != 0 ? scissors.get() : nullptr, scissors.size()); })),
	Shared::setSampler(),
	Shared::setSamplers(),
	method<"Command::setTexture">(overload<"(uint32_t index, Texture texture, const Slice slice) -> void", "IOO">(
									 [](Command &command, uint32_t index, Texture &texture, const Slice &slice) { command.setTexture(index, texture, slice); }),
		overload<"(uint32_t index, Texture texture) -> void", "IO">(
			[](Command &command, uint32_t index, Texture &texture) { command.setTexture(index, texture); })),
	Shared::bindings(),
	KALVOREN_RECORDING_DATA(Command, Command_heads, Vertex),
	method<"Command::setVertexBuffer">(overload<"(uint32_t index, Buffer buffer, size_t offset) -> void", "IO|n", size_t(0)>(
		[](Command &command, uint32_t index, Buffer &buffer, size_t offset) { command.setVertexBuffer(index, buffer, offset); })),
	KALVOREN_RECORDING_BUFFERS(Command, Command_heads, Vertex),
	method<"Command::getIndexData">(overload<"(Format format, size_t size) -> void*", "In">(
		[](Command &command, Format format, size_t size) { return command.getIndexData(format, size); })),
	method<"Command::setIndexData">(overload<"(Format format, const void* src, size_t size) -> void", "Iy*">(
		[](Command &command, Format format, Bytes src) { command.setIndexData(format, src.data, src.size); })),
	method<"Command::setIndexBuffer">(overload<"(Format format, Buffer buffer, size_t offset) -> void", "IO|n", size_t(0)>(
		[](Command &command, Format format, Buffer &buffer, size_t offset) { command.setIndexBuffer(format, buffer, offset); })),
	method<"Command::setIndexOffset">(overload<"(size_t offset, bool relative) -> void", "n|i", false>(
		[](Command &command, size_t offset, bool relative) { command.setIndexOffset(offset, relative); })),
	Shared::indirect(),
	method<"Command::setBlendColor">(
		overload<"(float32_t r, float32_t g, float32_t b, float32_t a) -> void", "ffff">(
			[](Command &command, float r, float g, float b, float a) { command.setBlendColor(r, g, b, a); }),
		overload<"(const Color color) -> void", "O">([](Command &command, const Color &color) { command.setBlendColor(color); })),
	method<"Command::setStencilRef">(overload<"(uint32_t ref) -> void", "I">([](Command &command, uint32_t ref) { command.setStencilRef(ref); })),
	method<"Command::drawArrays">(overload<"(uint32_t num_vertices, uint32_t base_vertex) -> void", "I|I", 0u>(
		[](Command &command, uint32_t num_vertices, uint32_t base_vertex) { command.drawArrays(num_vertices, base_vertex); })),
	method<"Command::drawArraysInstanced">(
		overload<"(uint32_t num_vertices, uint32_t base_vertex, uint32_t num_instances, uint32_t base_instance) -> void", "III|I", 0u>(
			[](Command &command, uint32_t num_vertices, uint32_t base_vertex, uint32_t num_instances, uint32_t base_instance) {
				// Only base_instance may be omitted. drawArraysInstanced(3, 0, 10) draws ten
				// instances of three vertices from vertex 0. Note the order: base_vertex comes
				// before num_instances here, but after it in the indirect record.
				command.drawArraysInstanced(num_vertices, base_vertex, num_instances, base_instance);
			})),
	KALVOREN_INDIRECT_DRAW(drawArraysIndirect, DrawArraysIndirect),
	method<"Command::drawElements">(overload<"(uint32_t num_indices, uint32_t base_index, int32_t base_vertex) -> void", "I|Ii", 0u, 0>(
		[](Command &command, uint32_t num_indices, uint32_t base_index, int32_t base_vertex) { command.drawElements(num_indices, base_index, base_vertex); })),
	method<"Command::drawElementsInstanced">(
		overload<"(uint32_t num_indices, uint32_t base_index, int32_t base_vertex, uint32_t num_instances, uint32_t base_instance) -> void", "IIiI|I",
			0u>([](Command &command, uint32_t num_indices, uint32_t base_index, int32_t base_vertex, uint32_t num_instances, uint32_t base_instance) {
			// This form takes four or five arguments and the next exactly three, so the count
			// alone selects between them. Making num_instances optional here would break that:
			// three arguments would fit both, and the third would be read as base_vertex.
			// base_vertex is parsed as a signed integer, so it may be negative.
			command.drawElementsInstanced(num_indices, base_index, base_vertex, num_instances, base_instance);
		}),
		overload<"(uint32_t num_indices, uint32_t base_index, uint32_t num_instances) -> void", "III">(
			[](Command &command, uint32_t num_indices, uint32_t base_index, uint32_t num_instances) {
				// The third argument is the instance count here, not base_vertex as in the longer
				// form: (36, 0, 10) means 36 indices from index 0, ten times.
				command.drawElementsInstanced(num_indices, base_index, num_instances);
			})),
	KALVOREN_INDIRECT_DRAW(drawElementsIndirect, DrawElementsIndirect),
	method<"Command::drawMesh">(overload<"(uint32_t width, uint32_t height, uint32_t depth) -> void", "I|II", 1u, 1u>(
		[](Command &command, uint32_t width, uint32_t height, uint32_t depth) { command.drawMesh(width, height, depth); })),
	KALVOREN_INDIRECT_DRAW(drawMeshIndirect, DrawMeshIndirect),
	Shared::conditionsAndQueries());

#undef KALVOREN_INDIRECT_DRAW

// The indirect draw records, as the device reads them from a buffer.
const RecordField CommandDrawArraysIndirect_fields[] = {
	KALVOREN_RECORD_FIELD(Command::DrawArraysIndirect, num_vertices),
	KALVOREN_RECORD_FIELD(Command::DrawArraysIndirect, num_instances),
	KALVOREN_RECORD_FIELD(Command::DrawArraysIndirect, base_vertex),
	KALVOREN_RECORD_FIELD(Command::DrawArraysIndirect, base_instance),
};
// The instance count is the second field, while drawElementsInstanced takes it fourth, so a record
// cannot be filled by copying that call's argument order. With five fields of four bytes the
// default stride would be 20, and the third draw would be read 40 bytes past the given offset.
const RecordField CommandDrawElementsIndirect_fields[] = {
	KALVOREN_RECORD_FIELD(Command::DrawElementsIndirect, num_indices),
	KALVOREN_RECORD_FIELD(Command::DrawElementsIndirect, num_instances),
	KALVOREN_RECORD_FIELD(Command::DrawElementsIndirect, base_index),
	KALVOREN_RECORD_FIELD(Command::DrawElementsIndirect, base_vertex),
	KALVOREN_RECORD_FIELD(Command::DrawElementsIndirect, base_instance),
};
// The fields run in the same order as the arguments of drawMesh. That call defaults height and
// depth to 1, so a record meant to match drawMesh(8) holds 8, 1, 1.
const RecordField CommandDrawMeshIndirect_fields[] = {
	KALVOREN_RECORD_FIELD(Command::DrawMeshIndirect, group_width),
	KALVOREN_RECORD_FIELD(Command::DrawMeshIndirect, group_height),
	KALVOREN_RECORD_FIELD(Command::DrawMeshIndirect, group_depth),
};

} // namespace

} // namespace Kalvoren

// first_methods is kept apart from methods so that the raw data setters come ahead of the pointer
// methods of the same names. The initializers must keep this order, which is the order the members
// are declared in. Each record type is defined from the field table that bears its name, and those
// tables are local to this source file.
KALVOREN_HANDLE_DEFINE(Command,
	{.init = Command_init, .first_methods = Command_first_methods, .methods = Command_members.methods, .getsets = Command_members.getsets})
KALVOREN_RECORD_DEFINE(CommandDrawArraysIndirect, {.fields = CommandDrawArraysIndirect_fields})
KALVOREN_RECORD_DEFINE(CommandDrawElementsIndirect, {.fields = CommandDrawElementsIndirect_fields})
KALVOREN_RECORD_DEFINE(CommandDrawMeshIndirect, {.fields = CommandDrawMeshIndirect_fields})
