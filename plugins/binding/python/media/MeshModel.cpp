/*
 * Builds the Python type for MeshModel from three tables: the constructor, the methods and
 * properties, and the named constants. A script call is matched to an overload, whose text line
 * states the signature and whose short format string states the argument kinds; the lambda behind
 * it then forwards the converted values to the engine object. Most entries only forward, so the
 * parts that need care are the interpreter lock around load and create, optional arguments, and
 * overloads that differ only in argument count or type. The definition at the end ties the tables
 * to the type.
 */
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

// A plain unsigned integer, since the overloads parse flags with "I" and take their defaults as
// template arguments. The lambdas cast the parsed value back to Flags just before the engine call.
constexpr uint32_t Defaults = MeshModel::DefaultFlags;
using Flags = MeshModel::Flags;

// The constructor takes no arguments; a script fills the model afterwards with load or create.
constexpr initproc MeshModel_init = constructor<"MeshModel">(overload<"(void)">([] { return MeshModel(); }));

// NAME serves twice: as text it selects the literal head from MeshModel_heads, and as an
// identifier it names the member function to call. A new entry therefore needs its
// "MeshModel::NAME" string in that list too. The list may be defined after the macro because the
// name is looked up only where the macro is expanded.
#define KALVOREN_MODEL_GEOMETRY(NAME) \
	method<listedHead<MeshModel_heads, #NAME>>(overload<"(uint32_t geometry) -> uint32_t", "I">([](MeshModel &model, uint32_t geometry) { return model.NAME(geometry); }))
// The same scheme for getters that take two indices, the geometry first and the material within it
// second. getNumMaterials goes through the macro above instead, as it needs only the geometry.
#define KALVOREN_MODEL_MATERIAL(NAME) \
	method<listedHead<MeshModel_heads, #NAME>>(overload<"(uint32_t geometry, uint32_t material) -> uint32_t", "II">( \
		[](MeshModel &model, uint32_t geometry, uint32_t material) { return model.NAME(geometry, material); }))

// The literal heads of the methods that the macros below the list state.
constexpr const char *MeshModel_heads[] = {
	"MeshModel::getNumGeometryIndices", "MeshModel::getNumGeometryVertices", "MeshModel::getNumGeometryMeshlets",
	"MeshModel::getGeometryBaseIndex", "MeshModel::getGeometryBaseVertex", "MeshModel::getGeometryBaseMeshlet",
	"MeshModel::getNumMaterials", "MeshModel::getNumMaterialIndices", "MeshModel::getNumMaterialVertices",
	"MeshModel::getNumMaterialMeshlets", "MeshModel::getMaterialBaseIndex", "MeshModel::getMaterialBaseVertex",
	"MeshModel::getMaterialBaseMeshlet",
};

// hasFlag and hasFlags differ once several bits are asked for. With model flags 2 and an argument
// of 6, hasFlag gives 6 & 2 = 2, so true, while hasFlags compares 2 with 6 and gives false. For an
// argument of 0, hasFlag is false and hasFlags is true. An accessor states a getter and its
// property name together, such as getFlags and flags.
constexpr auto MeshModel_members = classMembers(
	method<"MeshModel::clear">(overload<"(void) -> void">([](MeshModel &model) { model.clear(); })),
	method<"MeshModel::isCreated">(overload<"(void) -> bool">([](MeshModel &model) { return model.isCreated(); })),
	accessor<"getFlags", "(void) -> MeshModel.Flags", "flags">(memberCall<&MeshModel::getFlags>),
	method<"MeshModel::hasFlag">(overload<"(MeshModel.Flags flags) -> bool", "I">([](MeshModel &model, uint32_t flags) { return (model.getFlags() & flags) != 0; })),
	method<"MeshModel::hasFlags">(
		overload<"(MeshModel.Flags flags) -> bool", "I">([](MeshModel &model, uint32_t flags) { return (model.getFlags() & flags) == flags; })),
	// with a task pool the model is made on one of its threads, whose callbacks take the interpreter
	// lock: loads are marked withoutLock
	method<"MeshModel::load">(
		overload<"(const Device device, const Pipeline pipeline, const char* name, MeshModel.Flags flags, Async* async) -> bool", "OOs|IO", Defaults, nullptr>(
			withoutLock([](MeshModel &model, const Device &device, const Pipeline &pipeline, FileName name, uint32_t flags, Async *async) {
				// If the call waited for a pool thread while holding the interpreter lock, and
				// that thread's callback wanted the lock, neither could go on. Code inside
				// withoutLock must not touch Python objects, so the lambda works only on converted
				// arguments. An omitted async arrives as a null pointer.
				return model.load(device, pipeline, name, Flags(flags), async);
			})),
		overload<"(const Device device, const Pipeline pipeline, Stream stream, MeshModel.Flags flags, Async* async) -> bool", "OOO|IO", Defaults, nullptr>(
			withoutLock([](MeshModel &model, const Device &device, const Pipeline &pipeline, Stream &stream, uint32_t flags, Async *async) {
				// Differs from the overload by name only in the third argument, an object ("O")
				// instead of text ("s"). The same rule about Python objects holds in this body.
				return model.load(device, pipeline, stream, Flags(flags), async);
			}))),
	method<"MeshModel::create">(
		overload<"(const Device device, const Pipeline pipeline, const char* name, MeshModel.Flags flags) -> bool", "OOs|I", Defaults>(
			withoutLock([](MeshModel &model, const Device &device, const Pipeline &pipeline, FileName name, uint32_t flags) {
				// Takes no Async, unlike load, but runs without the interpreter lock just as the
				// loads do, so the body must stay free of Python calls.
				return model.create(device, pipeline, name, Flags(flags));
			})),
		overload<"(const Device device, const Pipeline pipeline, const Mesh mesh, MeshModel.Flags flags) -> bool", "OOO|I", Defaults>(
			[](MeshModel &model, const Device &device, const Pipeline &pipeline, const Mesh &mesh, uint32_t flags) {
				// Not marked withoutLock, unlike the overload by name: the call starts with the
				// interpreter lock held, and a long build can hold up the script's other threads.
				return model.create(device, pipeline, mesh, Flags(flags));
			}),
		overload<"(const Device device, const Pipeline pipeline, const MeshGeometry geometry, MeshModel.Flags flags) -> bool", "OOO|I", Defaults>(
			[](MeshModel &model, const Device &device, const Pipeline &pipeline, const MeshGeometry &geometry, uint32_t flags) {
				// The format "OOO|I" is the same for a Mesh, a MeshGeometry and an array of
				// geometries, so only the type of the third object tells these overloads apart.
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
			// An omitted pipeline arrives as a null object, from the nullptr default of the
			// overload. The pointer then stays null and is passed on that way.
			if(object != nullptr) {
				// The getter returns a reference even when the conversion fails, so failure shows
				// only as a pending Python error. The pointer must not be used before the test
				// that follows.
				pipeline = &pyPipeline_get(object);
				// A null result with an error pending is how CPython raises. Leaving here means no
				// buffers are set for a call with a bad pipeline.
				if(PyErr_Occurred() != nullptr) return nullptr;
			}
			// A call with the command alone gets here with index 0 and a null pipeline.
			model.setBuffers(command, index, pipeline);
			// This lambda returns a Python object itself, so None must be returned explicitly; a
			// null result without a pending error would raise SystemError.
			Py_RETURN_NONE;
		})),
	method<"MeshModel::draw">(overload<"(Command command, uint32_t geometry, uint32_t material) -> void", "OII">(
								  [](MeshModel &model, Command &command, uint32_t geometry, uint32_t material) { model.draw(command, geometry, material); }),
		overload<"(Command command, uint32_t geometry) -> void", "OI">([](MeshModel &model, Command &command, uint32_t geometry) { model.draw(command, geometry); }),
		overload<"(Command command) -> void", "O">([](MeshModel &model, Command &command) { model.draw(command); })),
	method<"MeshModel::drawInstanced">(
		overload<"(Command command, uint32_t geometry, uint32_t material, uint32_t num_instances, uint32_t base_instance) -> void", "OIIII">(
			[](MeshModel &model, Command &command, uint32_t geometry, uint32_t material, uint32_t num_instances, uint32_t base_instance) {
				// All four integers are required here, which keeps the two forms apart by count:
				// (command, 0, 1, 10, 0) draws 10 instances of material 1 in geometry 0. If
				// base_instance were optional, a call with three integers would fit both
				// overloads.
				model.drawInstanced(command, geometry, material, num_instances, base_instance);
			}),
		overload<"(Command command, uint32_t geometry, uint32_t num_instances, uint32_t base_instance) -> void", "OII|I", 0u>(
			[](MeshModel &model, Command &command, uint32_t geometry, uint32_t num_instances, uint32_t base_instance) {
				// Three integers select this form: (command, 2, 5, 1) draws 5 instances of
				// geometry 2 from base instance 1. With two integers the base instance is 0.
				model.drawInstanced(command, geometry, num_instances, base_instance);
			})),
	accessor<"getNumVertices", "(void) -> uint32_t", "num_vertices">(memberCall<&MeshModel::getNumVertices>),
	accessor<"getNumVertexBuffers", "(void) -> uint32_t", "num_vertex_buffers">(memberCall<&MeshModel::getNumVertexBuffers>),
	method<"MeshModel::getVertexBufferStride">(
		overload<"(uint32_t index) -> uint32_t", "I">([](MeshModel &model, uint32_t index) { return model.getVertexBufferStride(index); })),
	method<"MeshModel::getVertexBufferOffset">(
		overload<"(uint32_t index) -> size_t", "I">([](MeshModel &model, uint32_t index) { return model.getVertexBufferOffset(index); })),
	accessor<"getVertexBuffer", "(void) -> Buffer", "vertex_buffer">(memberCall<&MeshModel::getVertexBuffer>),
	accessor<"getNumIndices", "(void) -> uint32_t", "num_indices">(memberCall<&MeshModel::getNumIndices>),
	accessor<"getIndexFormat", "(void) -> Format", "index_format">(memberCall<&MeshModel::getIndexFormat>),
	accessor<"getIndexBuffer", "(void) -> Buffer", "index_buffer">(memberCall<&MeshModel::getIndexBuffer>),
	accessor<"getNumMeshlets", "(void) -> uint32_t", "num_meshlets">(memberCall<&MeshModel::getNumMeshlets>),
	accessor<"getMeshletBuffer", "(void) -> Buffer", "meshlet_buffer">(memberCall<&MeshModel::getMeshletBuffer>),
	accessor<"getNumGeometries", "(void) -> uint32_t", "num_geometries">(memberCall<&MeshModel::getNumGeometries>),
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
	accessor<"getMemory", "(void) -> size_t", "memory">(memberCall<&MeshModel::getMemory>));

#undef KALVOREN_MODEL_GEOMETRY
#undef KALVOREN_MODEL_MATERIAL

// The names scripts use for the flag arguments above. DefaultFlags is the same value that load and
// create use when flags is omitted. A flag added to the engine enum needs its own line here.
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

// The tables live in the unnamed namespace above, so this definition has to stay in the same
// source file. They have static storage, which suits CPython, whose types keep pointers to their
// method and property tables. The variant without new must match the declaration in the header; no
// entry in the table returns a MeshModel.
KALVOREN_HANDLE_DEFINE_WITHOUT_NEW(MeshModel, {.init = MeshModel_init, .methods = MeshModel_members.methods, .getsets = MeshModel_members.getsets,
	.constants = MeshModel_constants})
