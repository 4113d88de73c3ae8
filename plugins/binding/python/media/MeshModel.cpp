#include "media/MeshModel.h"

#include "graphics/Buffer.h"
#include "graphics/Command.h"
#include "graphics/Device.h"
#include "graphics/Pipeline.h"
#include "media/Mesh.h"
#include "media/MeshGeometry.h"
#include "runtime/Callback.h"
#include "system/Async.h"
#include "system/Stream.h"

namespace Kalvoren {

namespace {

// The buffer-creation callbacks: (address, size, flag), true only for True itself.
using Create = bool(const void *, size_t, bool);
[[maybe_unused]] inline constexpr auto pyMeshModel_CreateCallback = PyCallback<Create>::trampoline;

constexpr uint32_t Defaults = MeshModel::DefaultFlags;
using Flags = MeshModel::Flags;

constexpr initproc MeshModel_init = constructor<"MeshModel">(overload<"(void)">([] { return MeshModel(); }));

#define KALVOREN_MODEL_COUNT(NAME) method<listedHead<MeshModel_heads, #NAME>>(overload<"(void) -> uint32_t">([](MeshModel &model) { return model.NAME(); }))
#define KALVOREN_MODEL_BUFFER(NAME) method<listedHead<MeshModel_heads, #NAME>>(overload<"(void) -> Buffer">([](MeshModel &model) { return model.NAME(); }))
#define KALVOREN_MODEL_GEOMETRY(NAME) \
	method<listedHead<MeshModel_heads, #NAME>>(overload<"(uint32_t geometry) -> uint32_t", "I">([](MeshModel &model, uint32_t geometry) { return model.NAME(geometry); }))
#define KALVOREN_MODEL_MATERIAL(NAME) \
	method<listedHead<MeshModel_heads, #NAME>>(overload<"(uint32_t geometry, uint32_t material) -> uint32_t", "II">( \
		[](MeshModel &model, uint32_t geometry, uint32_t material) { return model.NAME(geometry, material); }))

// The literal heads of the methods that the macros below the list state.
constexpr const char *MeshModel_heads[] = {
	"MeshModel::getNumVertices", "MeshModel::getNumVertexBuffers", "MeshModel::getVertexBuffer", "MeshModel::getNumIndices",
	"MeshModel::getIndexBuffer", "MeshModel::getNumMeshlets", "MeshModel::getMeshletBuffer", "MeshModel::getNumGeometries",
	"MeshModel::getNumGeometryIndices", "MeshModel::getNumGeometryVertices", "MeshModel::getNumGeometryMeshlets",
	"MeshModel::getGeometryBaseIndex", "MeshModel::getGeometryBaseVertex", "MeshModel::getGeometryBaseMeshlet",
	"MeshModel::getNumMaterials", "MeshModel::getNumMaterialIndices", "MeshModel::getNumMaterialVertices",
	"MeshModel::getNumMaterialMeshlets", "MeshModel::getMaterialBaseIndex", "MeshModel::getMaterialBaseVertex",
	"MeshModel::getMaterialBaseMeshlet",
};

constexpr MethodDef MeshModel_methods[] = {
	method<"MeshModel::clear">(overload<"(void) -> void">([](MeshModel &model) { model.clear(); })),
	method<"MeshModel::isCreated">(overload<"(void) -> bool">([](MeshModel &model) { return model.isCreated(); })),
	method<"MeshModel::getFlags">(overload<"(void) -> MeshModel.Flags">([](MeshModel &model) { return model.getFlags(); })),
	method<"MeshModel::hasFlag">(overload<"(MeshModel.Flags flags) -> bool", "I">([](MeshModel &model, uint32_t flags) { return (model.getFlags() & flags) != 0; })),
	method<"MeshModel::hasFlags">(
		overload<"(MeshModel.Flags flags) -> bool", "I">([](MeshModel &model, uint32_t flags) { return (model.getFlags() & flags) == flags; })),
	// with a task pool the model is made on one of its threads, whose callbacks take the interpreter
	// lock: loads are marked withoutLock
	method<"MeshModel::load">(
		overload<"(const Device device, const Pipeline pipeline, const char* name, MeshModel.Flags flags, Async* async) -> bool", "OOs|IO", Defaults, nullptr>(
			withoutLock([](MeshModel &model, const Device &device, const Pipeline &pipeline, const char *name, uint32_t flags, Async *async) {
				return model.load(device, pipeline, name, Flags(flags), async);
			})),
		overload<"(const Device device, const Pipeline pipeline, Stream stream, MeshModel.Flags flags, Async* async) -> bool", "OOO|IO", Defaults, nullptr>(
			withoutLock([](MeshModel &model, const Device &device, const Pipeline &pipeline, Stream &stream, uint32_t flags, Async *async) {
				return model.load(device, pipeline, stream, Flags(flags), async);
			}))),
	method<"MeshModel::create">(
		overload<"(const Device device, const Pipeline pipeline, const char* name, MeshModel.Flags flags) -> bool", "OOs|I", Defaults>(
			[](MeshModel &model, const Device &device, const Pipeline &pipeline, const char *name, uint32_t flags) {
				return model.create(device, pipeline, name, Flags(flags));
			}),
		overload<"(const Device device, const Pipeline pipeline, const Mesh mesh, MeshModel.Flags flags) -> bool", "OOO|I", Defaults>(
			[](MeshModel &model, const Device &device, const Pipeline &pipeline, const Mesh &mesh, uint32_t flags) {
				return model.create(device, pipeline, mesh, Flags(flags));
			}),
		overload<"(const Device device, const Pipeline pipeline, const MeshGeometry geometry, MeshModel.Flags flags) -> bool", "OOO|I", Defaults>(
			[](MeshModel &model, const Device &device, const Pipeline &pipeline, const MeshGeometry &geometry, uint32_t flags) {
				return model.create(device, pipeline, geometry, Flags(flags));
			}),
		overload<"(const Device device, const Pipeline pipeline, Array<MeshGeometry> geometries, MeshModel.Flags flags) -> bool", "OOO|I", Defaults>(
			[](MeshModel &model, const Device &device, const Pipeline &pipeline, const Array<MeshGeometry> &geometries, uint32_t flags) {
				return model.create(device, pipeline, geometries, Flags(flags));
			})),
	callbackSetter<"MeshModel::setVertexBufferCallback", "MeshModel.CreateCallback", &MeshModel::setVertexBufferCallback>(),
	callbackSetter<"MeshModel::setIndexBufferCallback", "MeshModel.CreateCallback", &MeshModel::setIndexBufferCallback>(),
	callbackSetter<"MeshModel::setMeshBufferCallback", "MeshModel.CreateCallback", &MeshModel::setMeshBufferCallback>(),
	method<"MeshModel::setBuffers">(overload<"(Command command, uint32_t index, const Pipeline* pipeline) -> void", "O|IO", 0u, nullptr>(
		[](MeshModel &model, Command &command, uint32_t index, PyObject *object) -> PyObject * {
			// a given pipeline of another type ends the call with its conversion's error
			const Pipeline *pipeline = nullptr;
			if(object != nullptr) {
				pipeline = &pyPipeline_get(object);
				if(PyErr_Occurred() != nullptr) return nullptr;
			}
			model.setBuffers(command, index, pipeline);
			Py_RETURN_NONE;
		})),
	method<"MeshModel::draw">(overload<"(Command command, uint32_t geometry, uint32_t material) -> void", "OII">(
								  [](MeshModel &model, Command &command, uint32_t geometry, uint32_t material) { model.draw(command, geometry, material); }),
		overload<"(Command command, uint32_t geometry) -> void", "OI">([](MeshModel &model, Command &command, uint32_t geometry) { model.draw(command, geometry); }),
		overload<"(Command command) -> void", "O">([](MeshModel &model, Command &command) { model.draw(command); })),
	method<"MeshModel::drawInstanced">(
		overload<"(Command command, uint32_t geometry, uint32_t material, uint32_t num_instances, uint32_t base_instance) -> void", "OIIII">(
			[](MeshModel &model, Command &command, uint32_t geometry, uint32_t material, uint32_t num_instances, uint32_t base_instance) {
				model.drawInstanced(command, geometry, material, num_instances, base_instance);
			}),
		overload<"(Command command, uint32_t geometry, uint32_t num_instances, uint32_t base_instance) -> void", "OII|I", 0u>(
			[](MeshModel &model, Command &command, uint32_t geometry, uint32_t num_instances, uint32_t base_instance) {
				model.drawInstanced(command, geometry, num_instances, base_instance);
			})),
	KALVOREN_MODEL_COUNT(getNumVertices),
	KALVOREN_MODEL_COUNT(getNumVertexBuffers),
	method<"MeshModel::getVertexBufferStride">(
		overload<"(uint32_t index) -> uint32_t", "I">([](MeshModel &model, uint32_t index) { return model.getVertexBufferStride(index); })),
	method<"MeshModel::getVertexBufferOffset">(
		overload<"(uint32_t index) -> size_t", "I">([](MeshModel &model, uint32_t index) { return model.getVertexBufferOffset(index); })),
	KALVOREN_MODEL_BUFFER(getVertexBuffer),
	KALVOREN_MODEL_COUNT(getNumIndices),
	method<"MeshModel::getIndexFormat">(overload<"(void) -> Format">([](MeshModel &model) { return model.getIndexFormat(); })),
	KALVOREN_MODEL_BUFFER(getIndexBuffer),
	KALVOREN_MODEL_COUNT(getNumMeshlets),
	KALVOREN_MODEL_BUFFER(getMeshletBuffer),
	KALVOREN_MODEL_COUNT(getNumGeometries),
	KALVOREN_MODEL_GEOMETRY(getNumGeometryIndices),
	KALVOREN_MODEL_GEOMETRY(getNumGeometryVertices),
	KALVOREN_MODEL_GEOMETRY(getNumGeometryMeshlets),
	KALVOREN_MODEL_GEOMETRY(getGeometryBaseIndex),
	KALVOREN_MODEL_GEOMETRY(getGeometryBaseVertex),
	KALVOREN_MODEL_GEOMETRY(getGeometryBaseMeshlet),
	KALVOREN_MODEL_GEOMETRY(getNumMaterials),
	KALVOREN_MODEL_MATERIAL(getNumMaterialIndices),
	KALVOREN_MODEL_MATERIAL(getNumMaterialVertices),
	KALVOREN_MODEL_MATERIAL(getNumMaterialMeshlets),
	KALVOREN_MODEL_MATERIAL(getMaterialBaseIndex),
	KALVOREN_MODEL_MATERIAL(getMaterialBaseVertex),
	KALVOREN_MODEL_MATERIAL(getMaterialBaseMeshlet),
	method<"MeshModel::getMemory">(overload<"(void) -> size_t">([](MeshModel &model) { return model.getMemory(); })),
};

#undef KALVOREN_MODEL_COUNT
#undef KALVOREN_MODEL_BUFFER
#undef KALVOREN_MODEL_GEOMETRY
#undef KALVOREN_MODEL_MATERIAL

constexpr PyGetSetDef MeshModel_getsets[] = {
	property<"flags">([](MeshModel &model) { return model.getFlags(); }),
	property<"num_vertices">([](MeshModel &model) { return model.getNumVertices(); }),
	property<"num_vertex_buffers">([](MeshModel &model) { return model.getNumVertexBuffers(); }),
	property<"vertex_buffer">([](MeshModel &model) { return model.getVertexBuffer(); }),
	property<"num_indices">([](MeshModel &model) { return model.getNumIndices(); }),
	property<"index_format">([](MeshModel &model) { return model.getIndexFormat(); }),
	property<"index_buffer">([](MeshModel &model) { return model.getIndexBuffer(); }),
	property<"num_meshlets">([](MeshModel &model) { return model.getNumMeshlets(); }),
	property<"meshlet_buffer">([](MeshModel &model) { return model.getMeshletBuffer(); }),
	property<"num_geometries">([](MeshModel &model) { return model.getNumGeometries(); }),
	property<"memory">([](MeshModel &model) { return model.getMemory(); }),
};

const Constant MeshModel_constants[] = {
	{"FlagNone", MeshModel::FlagNone},
	{"FlagDirect", MeshModel::FlagDirect},
	{"FlagVerbose", MeshModel::FlagVerbose},
	{"FlagOptimize", MeshModel::FlagOptimize},
	{"FlagMaterials", MeshModel::FlagMaterials},
	{"FlagIndices10", MeshModel::FlagIndices10},
	{"FlagIndices16", MeshModel::FlagIndices16},
	{"FlagIndices32", MeshModel::FlagIndices32},
	{"FlagMeshlet64x84", MeshModel::FlagMeshlet64x84},
	{"FlagMeshlet64x126", MeshModel::FlagMeshlet64x126},
	{"FlagMeshlet96x169", MeshModel::FlagMeshlet96x169},
	{"FlagMeshlet128x212", MeshModel::FlagMeshlet128x212},
	{"FlagBufferWrite", MeshModel::FlagBufferWrite},
	{"FlagBufferSource", MeshModel::FlagBufferSource},
	{"FlagBufferStorage", MeshModel::FlagBufferStorage},
	{"FlagBufferTracing", MeshModel::FlagBufferTracing},
	{"FlagBufferAddress", MeshModel::FlagBufferAddress},
	{"FlagBufferTexel", MeshModel::FlagBufferTexel},
	{"FlagMeshlets", MeshModel::FlagMeshlets},
	{"DefaultFlags", MeshModel::DefaultFlags},
	{"NumFlags", MeshModel::NumFlags},
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE_WITHOUT_NEW(MeshModel, {.init = MeshModel_init, .methods = MeshModel_methods, .getsets = MeshModel_getsets,
	.constants = MeshModel_constants})
