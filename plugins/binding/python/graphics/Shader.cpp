/*
 * Builds the Python type for the engine's Shader from compile-time tables: a constructor, one list
 * of methods and properties, and a list of named constants, all joined in the definition at the
 * end. Each entry pairs a signature line and an argument format with a small lambda that forwards
 * to the engine. Instance entries receive the shader as their first parameter, while the static
 * ones reach state that belongs to no single shader. The load and create entries are generated by
 * the templates in ShaderSource.h, so a change to their arguments is made there and not here.
 */
#include "graphics/Shader.h"

#include "graphics/ShaderSource.h"
#include "system/Stream.h"
#include "system/String.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Shader>;

// One stage query per stage, one group query per group of stages.
#define KALVOREN_SHADER_IS(STAGE) \
	method<listedHead<Shader_heads, "is" #STAGE>>(overload<"(void) -> bool">([](Shader &shader) { return shader.getType() == Shader::Type##STAGE; }))
// The test is an inclusive range over the numeric order of Shader::Type, so it holds only while
// the stages of a group stay next to each other in that enum. The Tracing group runs from
// TypeRayGen to TypeCallable and takes whatever lies between, so a stage inserted into that span
// joins it with no change here. The added "Type" in the name keeps isMeshType, which accepts the
// span from task to mesh, apart from isMesh, which accepts the mesh stage alone.
#define KALVOREN_SHADER_GROUP(GROUP, FIRST, LAST) \
	method<listedHead<Shader_heads, "is" #GROUP "Type">>(overload<"(void) -> bool">([](Shader &shader) { \
		Shader::Type type = shader.getType(); \
		return type >= Shader::Type##FIRST && type <= Shader::Type##LAST; \
	}))

// The binding offset of each resource kind and the stage sizes: a setter, then its getter and the
// property over it.
#define KALVOREN_SHADER_OFFSET(KIND, PROPERTY) \
	method<listedHead<Shader_heads, "set" #KIND "Offset">>(overload<"(int32_t offset) -> void", "i">( \
		[](Shader &shader, int32_t offset) { shader.set##KIND##Offset(offset); })), \
	accessor<"get" #KIND "Offset", "(void) -> int32_t", #PROPERTY>(memberCall<&Shader::get##KIND##Offset>)
// One use expands to two list entries: KALVOREN_SHADER_SIZE(Patch, patch_size) gives setPatchSize,
// then getPatchSize with the property patch_size. Sizes are parsed with "I" because they are
// unsigned, where the offsets above use the signed "i". The setter's head is matched against
// Shader_heads, so a new kind needs its string there as well. The macro may name that array before
// it is declared, since the name is looked up where the macro is used.
#define KALVOREN_SHADER_SIZE(KIND, PROPERTY) \
	method<listedHead<Shader_heads, "set" #KIND "Size">>(overload<"(uint32_t size) -> void", "I">([](Shader &shader, uint32_t size) { shader.set##KIND##Size(size); })), \
	accessor<"get" #KIND "Size", "(void) -> uint32_t", #PROPERTY>(memberCall<&Shader::get##KIND##Size>)

// The services that take a name alone.
#define KALVOREN_SHADER_NAMED(SERVICE) \
	staticMethod<listedHead<Shader_heads, #SERVICE>>(overload<"(const char* name) -> bool", "s">([](const char *name) { return Shader::SERVICE(name); }))

// A cache goes through a stream, without the interpreter lock when the stream may wait for a peer.
template <FixedString Head, bool (*Transfer)(const String &, Stream &)> constexpr MethodDef cacheTransfer() {
	// Transfer is a template argument, so the lambda calls it without capturing anything, and
	// loading and saving each get their own instantiation. Inside this template, Head means the
	// parameter with the method's text and hides the GraphicsHead alias of the same name.
	return staticMethod<Head>(
		overload<"(const String hash, Stream stream) -> bool", "OO">(withoutLock([](const String &hash, Stream &stream) { return Transfer(hash, stream); })));
}

// The literal heads of the methods that the macros below the list state.
constexpr const char *Shader_heads[] = {
	"Shader::isVertex", "Shader::isControl", "Shader::isEvaluate", "Shader::isGeometry", "Shader::isFragment",
	"Shader::isCompute", "Shader::isTask", "Shader::isMesh", "Shader::isRayGen", "Shader::isRayMiss", "Shader::isClosest",
	"Shader::isFirstHit", "Shader::isIntersection", "Shader::isCallable", "Shader::isGraphicsType",
	"Shader::isTessellationType", "Shader::isTracingType", "Shader::isMeshType", "Shader::setSamplerOffset",
	"Shader::setTextureOffset", "Shader::setSurfaceOffset", "Shader::setUniformOffset", "Shader::setStorageOffset",
	"Shader::setTracingOffset", "Shader::setTexelOffset", "Shader::setTableOffset", "Shader::setPatchSize",
	"Shader::setInputSize", "Shader::setOutputSize", "Shader::setCache", "Shader::isMacro", "Shader::removeMacro",
	"Shader::isInclude", "Shader::removeInclude",
};

// No construction forms are passed, so this type adds none to what graphicsConstructor supplies by
// itself; Surface.cpp shows how forms are given.
constexpr initproc Shader_init = graphicsConstructor<Shader>();

// Where an entry has several overloads, their order matters, since a form that does not fit gives
// way to the next. In setMacro the value 5 fits the int32_t form, 3000000000 is above 2147483647
// and goes on to the uint32_t form, and a str reaches the last one. Only that last form has an
// optional value, so setMacro("NAME") ends there and passes a null value to the engine. Putting
// the unsigned form first would make 5 unsigned.
constexpr auto Shader_members = classMembers(
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	Head::clear<"Shader::clear">(),
	Head::isCreated<"Shader::isCreated">(),
	method<"Shader::saveState">(overload<"(Stream stream) -> bool", "O">(withoutLock([](Shader &shader, Stream &stream) { return shader.saveState(stream); }))),
	accessor<"getType", "(void) -> Shader::Type", "type">(memberCall<&Shader::getType>),
	// the name of any stage, else of the shader's own
	method<"Shader::getTypeName">(
		overload<"(Shader.Type type) -> const char*", "I">([](Shader &, Shader::Type type) { return Shader::getTypeName(type); }),
		overload<"(void) -> const char*">([](Shader &shader) { return shader.getTypeName(); })),
	KALVOREN_SHADER_IS(Vertex),
	KALVOREN_SHADER_IS(Control),
	KALVOREN_SHADER_IS(Evaluate),
	KALVOREN_SHADER_IS(Geometry),
	KALVOREN_SHADER_IS(Fragment),
	KALVOREN_SHADER_IS(Compute),
	KALVOREN_SHADER_IS(Task),
	KALVOREN_SHADER_IS(Mesh),
	KALVOREN_SHADER_IS(RayGen),
	KALVOREN_SHADER_IS(RayMiss),
	KALVOREN_SHADER_IS(Closest),
	KALVOREN_SHADER_IS(FirstHit),
	KALVOREN_SHADER_IS(Intersection),
	KALVOREN_SHADER_IS(Callable),
	KALVOREN_SHADER_GROUP(Graphics, Vertex, Fragment),
	KALVOREN_SHADER_GROUP(Tessellation, Control, Evaluate),
	KALVOREN_SHADER_GROUP(Tracing, RayGen, Callable),
	KALVOREN_SHADER_GROUP(Mesh, Task, Mesh),
	// the name of the file it was loaded from (runtime/FileName.h)
	accessor<"getName", "(void) -> String", "name">([](Shader &shader) { return fileNameResult(shader.getName()); }),
	accessor<"getMacros", "(void) -> String", "macros">(memberCall<&Shader::getMacros>),
	KALVOREN_SHADER_OFFSET(Sampler, sampler_offset),
	KALVOREN_SHADER_OFFSET(Texture, texture_offset),
	KALVOREN_SHADER_OFFSET(Surface, surface_offset),
	KALVOREN_SHADER_OFFSET(Uniform, uniform_offset),
	KALVOREN_SHADER_OFFSET(Storage, storage_offset),
	KALVOREN_SHADER_OFFSET(Tracing, tracing_offset),
	KALVOREN_SHADER_OFFSET(Texel, texel_offset),
	KALVOREN_SHADER_OFFSET(Table, table_offset),
	KALVOREN_SHADER_SIZE(Patch, patch_size),
	KALVOREN_SHADER_SIZE(Input, input_size),
	KALVOREN_SHADER_SIZE(Output, output_size),
	shaderTextForm<"Shader::load", "name", &Shader::load>(),
	shaderTextForm<"Shader::create", "src", &Shader::create>(),
	shaderTextForm<"Shader::loadGLSL", "name", &Shader::loadGLSL>(),
	shaderTextForm<"Shader::createGLSL", "src", &Shader::createGLSL>(),
	shaderFileForm<"Shader::loadSPIRV", &Shader::loadSPIRV>(),
	shaderWordsForm<"Shader::createSPIRV", &Shader::createSPIRV>(),
	// the process-wide services
	staticMethod<"Shader::hasCache">(overload<"(void) -> bool">([] { return Shader::hasCache(); })),
	KALVOREN_SHADER_NAMED(setCache),
	cacheTransfer<"Shader::loadCache", &Shader::loadCache>(),
	cacheTransfer<"Shader::saveCache", &Shader::saveCache>(),
	staticMethod<"Shader::clearCache">(overload<"(void) -> void">([] { Shader::clearCache(); })),
	KALVOREN_SHADER_NAMED(isMacro),
	// a value in the int32 range is signed, one past it unsigned
	staticMethod<"Shader::setMacro">(
		overload<"(const char* name, int32_t value) -> bool", "si">([](const char *name, int32_t value) { return Shader::setMacro(name, value); }),
		overload<"(const char* name, uint32_t value) -> bool", "sI">([](const char *name, uint32_t value) { return Shader::setMacro(name, value); }),
		overload<"(const char* name, const char* value) -> bool", "s|s", nullptr>(
			[](const char *name, const char *value) { return Shader::setMacro(name, value); })),
	staticMethod<"Shader::setMacros">(overload<"(const char* macros) -> bool", "s">([](const char *macros) { return Shader::setMacros(macros); })),
	KALVOREN_SHADER_NAMED(removeMacro),
	staticMethod<"Shader::clearMacros">(overload<"(void) -> void">([] { Shader::clearMacros(); })),
	KALVOREN_SHADER_NAMED(isInclude),
	staticMethod<"Shader::setInclude">(overload<"(const char* name, const String src) -> bool", "sO">(
		[](const char *name, const String &src) { return Shader::setInclude(name, src); })),
	KALVOREN_SHADER_NAMED(removeInclude),
	staticMethod<"Shader::clearIncludes">(overload<"(void) -> void">([] { Shader::clearIncludes(); })),
	// waits for the compiler process
	staticMethod<"Shader::preprocessor">(overload<"(const char* src, const String macros, const char** includes, uint32_t size) -> String", "s|OO",
		Keywords{"src macros includes"}, nullptr, nullptr>(withoutLock<always>([](const char *src, const String &macros, FileNameList &includes) {
		// The signature line shows four parameters, but Python passes at most three: the count is
		// read from the same list as the pointer, so the two cannot disagree. The body runs
		// without the interpreter lock, so it must use only the converted arguments and never call
		// into Python.
		return Shader::preprocessor(src, macros, includes.get(), includes.size());
	}))));

// Name and value come from one token, so the Python name cannot drift from the enumerator:
// TypeVertex becomes {"TypeVertex", Shader::TypeVertex}.
#define KALVOREN_SHADER_CONSTANT(NAME) {#NAME, Shader::NAME}

// Nothing here walks the engine's enums, so a new stage stays invisible to Python until its Type
// and Mask lines are added by hand, along with its query in the member list. TypeUnknown and
// NumTypes have no such query.
const Constant Shader_constants[] = {
	KALVOREN_SHADER_CONSTANT(TypeUnknown),
	KALVOREN_SHADER_CONSTANT(TypeVertex),
	KALVOREN_SHADER_CONSTANT(TypeControl),
	KALVOREN_SHADER_CONSTANT(TypeEvaluate),
	KALVOREN_SHADER_CONSTANT(TypeGeometry),
	KALVOREN_SHADER_CONSTANT(TypeFragment),
	KALVOREN_SHADER_CONSTANT(TypeCompute),
	KALVOREN_SHADER_CONSTANT(TypeTask),
	KALVOREN_SHADER_CONSTANT(TypeMesh),
	KALVOREN_SHADER_CONSTANT(TypeRayGen),
	KALVOREN_SHADER_CONSTANT(TypeRayMiss),
	KALVOREN_SHADER_CONSTANT(TypeClosest),
	KALVOREN_SHADER_CONSTANT(TypeFirstHit),
	KALVOREN_SHADER_CONSTANT(TypeIntersection),
	KALVOREN_SHADER_CONSTANT(TypeCallable),
	KALVOREN_SHADER_CONSTANT(NumTypes),
	KALVOREN_SHADER_CONSTANT(MaskNone),
	KALVOREN_SHADER_CONSTANT(MaskVertex),
	KALVOREN_SHADER_CONSTANT(MaskControl),
	KALVOREN_SHADER_CONSTANT(MaskEvaluate),
	KALVOREN_SHADER_CONSTANT(MaskGeometry),
	KALVOREN_SHADER_CONSTANT(MaskFragment),
	KALVOREN_SHADER_CONSTANT(MaskCompute),
	KALVOREN_SHADER_CONSTANT(MaskTask),
	KALVOREN_SHADER_CONSTANT(MaskMesh),
	KALVOREN_SHADER_CONSTANT(MaskRayGen),
	KALVOREN_SHADER_CONSTANT(MaskRayMiss),
	KALVOREN_SHADER_CONSTANT(MaskClosest),
	KALVOREN_SHADER_CONSTANT(MaskFirstHit),
	KALVOREN_SHADER_CONSTANT(MaskIntersection),
	KALVOREN_SHADER_CONSTANT(MaskCallable),
	KALVOREN_SHADER_CONSTANT(MaskVertexFragment),
	KALVOREN_SHADER_CONSTANT(MaskGraphics),
	KALVOREN_SHADER_CONSTANT(MaskTracing),
	KALVOREN_SHADER_CONSTANT(MaskAll),
};

} // namespace

} // namespace Kalvoren

// Designated initializers must follow the order in which the fields are declared, so keep init,
// methods, getsets and constants in this sequence. Both member tables come from the single
// Shader_members list.
KALVOREN_HANDLE_DEFINE(Shader, {.init = Shader_init, .methods = Shader_members.methods, .getsets = Shader_members.getsets, .constants = Shader_constants})
