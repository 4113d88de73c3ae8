/*
 * Publishes the engine's ray-tracing structures to Python, forwarding calls to the Tracing object
 * and keeping no state here. Geometry is described in two ways: the adders append a buffer and
 * return a number for it, while the setters and queries take an index to reach one geometry.
 * Adders pass through addGeometry, which converts the buffer object before the engine is touched.
 * The macros build the repeated vertex, index and bound entries, with names taken from
 * Tracing_heads, and the last line joins everything into one type.
 */
#include "graphics/Tracing.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Tracing>;

// The adders take their buffer as pyBuffer_get does, so an absent or foreign buffer ends the call
// with that conversion's error and adds nothing.
template <class Add> PyObject *addGeometry(PyObject *object, Add &&add) {
	// The conversion returns a reference even when it fails, so the result itself can't tell
	// success from failure. The reference must not be used until the error check on the next line
	// has passed.
	Buffer &buffer = pyBuffer_get(object);
	// A null return tells the interpreter that an exception is set, so the pending error is left
	// in place for the caller. The test sees any pending exception, which means this function must
	// be entered with none set.
	if(PyErr_Occurred() != nullptr) return nullptr;
	// The adders are declared to return uint32_t, which fits an unsigned long on every platform.
	// The unsigned conversion matters where long has 32 bits: 4294967295 stays positive, while a
	// signed conversion there would give -1.
	return PyLong_FromUnsignedLong(add(buffer));
}

// Whether the tracing's type is one of the given ones.
#define KALVOREN_TRACING_TYPE(NAME, ...) \
	method<listedHead<Tracing_heads, #NAME>>(overload<"(void) -> bool">([](Tracing &tracing) { \
		Tracing::Type type = tracing.getType(); \
		for(Tracing::Type wanted : {__VA_ARGS__}) { \
			if(type == wanted) return true; \
		} \
		return false; \
	}))

// The buffer of a geometry, with or without its count, and the count alone.
#define KALVOREN_TRACING_BUFFER(KIND, NUMBER, COUNT) \
	method<listedHead<Tracing_heads, "set" #KIND "Buffer">>( \
		overload<"(uint32_t index, uint32_t " #COUNT ", Buffer buffer, size_t offset) -> void", "IIO|n", 0>( \
			[](Tracing &tracing, uint32_t index, uint32_t count, Buffer &buffer, size_t offset) { \
				tracing.set##KIND##Buffer(index, count, buffer, offset); \
			}), \
		overload<"(uint32_t index, Buffer buffer, size_t offset) -> void", "IO|n", 0>( \
			[](Tracing &tracing, uint32_t index, Buffer &buffer, size_t offset) { tracing.set##KIND##Buffer(index, buffer, offset); })), \
		method<listedHead<Tracing_heads, "setNum" #NUMBER>>(overload<"(uint32_t index, uint32_t " #COUNT ") -> void", "II">( \
			[](Tracing &tracing, uint32_t index, uint32_t count) { tracing.setNum##NUMBER(index, count); }))

// A query of one geometry.
#define KALVOREN_TRACING_GEOMETRY(NAME, RESULT) \
	method<listedHead<Tracing_heads, #NAME>>(overload<"(uint32_t index) -> " RESULT, "I">([](Tracing &tracing, uint32_t index) { return tracing.NAME(index); }))

constexpr initproc Tracing_init = graphicsConstructor<Tracing>();

// The literal heads of the methods that the macros below the list state.
constexpr const char *Tracing_heads[] = {
	"Tracing::isInstanceType", "Tracing::isTriangleType", "Tracing::isBoundType", "Tracing::isGeometryType",
	"Tracing::setVertexBuffer", "Tracing::setNumVertices", "Tracing::getNumVertices", "Tracing::getVertexFormat",
	"Tracing::getVertexStride", "Tracing::getVertexBuffer", "Tracing::getVertexOffset", "Tracing::setIndexBuffer",
	"Tracing::setNumIndices", "Tracing::getNumIndices", "Tracing::getIndexFormat", "Tracing::getIndexBuffer",
	"Tracing::getIndexOffset", "Tracing::setBoundBuffer", "Tracing::setNumBounds", "Tracing::getNumBounds",
	"Tracing::getBoundStride", "Tracing::getBoundBuffer", "Tracing::getBoundOffset",
};

// One KALVOREN_TRACING_BUFFER row expands to two methods. Vertex, Vertices and num_vertices give
// setVertexBuffer, with and without a count, and setNumVertices. In the two setter forms the
// second argument separates the cases, an integer count in "IIO|n" and the buffer object in
// "IO|n", and a missing offset is 0. The type tests compare against a list: isGeometryType holds
// for triangles and bounds, and is false for instances and the unknown type. A new macro row also
// needs its literal in Tracing_heads.
constexpr auto Tracing_members = classMembers(
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	Head::clear<"Tracing::clear">(),
	Head::isCreated<"Tracing::isCreated">(),
	method<"Tracing::isBuilt">(overload<"(void) -> bool">([](Tracing &tracing) { return tracing.isBuilt(); })),
	Head::setName<"Tracing::setName">(),
	Head::name(),
	method<"Tracing::create">(overload<"(Tracing.Type type, Tracing.Flags flags) -> bool", "I|I", Tracing::FlagNone>(
		[](Tracing &tracing, Tracing::Type type, Tracing::Flags flags) { return tracing.create(type, flags); })),
	accessor<"getType", "(void) -> Tracing.Type", "type">(memberCall<&Tracing::getType>),
	method<"Tracing::getTypeName">(
		overload<"(Tracing.Type type) -> const char*", "I">([](Tracing &, Tracing::Type type) { return Tracing::getTypeName(type); }),
		overload<"(void) -> const char*">([](Tracing &tracing) { return tracing.getTypeName(); })),
	KALVOREN_TRACING_TYPE(isInstanceType, Tracing::TypeInstance),
	KALVOREN_TRACING_TYPE(isTriangleType, Tracing::TypeTriangle),
	KALVOREN_TRACING_TYPE(isBoundType, Tracing::TypeBound),
	KALVOREN_TRACING_TYPE(isGeometryType, Tracing::TypeTriangle, Tracing::TypeBound),
	method<"Tracing::setParameters">(
		overload<"(const Tracing tracing) -> void", "O">([](Tracing &tracing, const Tracing &other) { tracing.setParameters(other); })),
	accessor<"getNumGeometries", "(void) -> uint32_t", "num_geometries">(memberCall<&Tracing::getNumGeometries>),
	method<"Tracing::setInstanceBuffer">(
		overload<"(uint32_t num_instances, Buffer buffer, size_t offset) -> void", "IO|n", 0>(
			[](Tracing &tracing, uint32_t num_instances, Buffer &buffer, size_t offset) { tracing.setInstanceBuffer(num_instances, buffer, offset); }),
		overload<"(Buffer buffer, size_t offset) -> void", "O|n", 0>(
			[](Tracing &tracing, Buffer &buffer, size_t offset) { tracing.setInstanceBuffer(buffer, offset); })),
	method<"Tracing::setNumInstances">(
		overload<"(uint32_t num_instances) -> void", "I">([](Tracing &tracing, uint32_t num_instances) { tracing.setNumInstances(num_instances); })),
	accessor<"getNumInstances", "(void) -> uint32_t", "num_instances">(memberCall<&Tracing::getNumInstances>),
	accessor<"getInstanceBuffer", "(void) -> Buffer", "instance_buffer">(memberCall<&Tracing::getInstanceBuffer>),
	accessor<"getInstanceOffset", "(void) -> size_t", "instance_offset">(memberCall<&Tracing::getInstanceOffset>),
	method<"Tracing::setIndirectBuffer">(overload<"(Buffer buffer, size_t offset) -> void", "O|n", 0>(
		[](Tracing &tracing, Buffer &buffer, size_t offset) { tracing.setIndirectBuffer(buffer, offset); })),
	accessor<"getIndirectBuffer", "(void) -> Buffer", "indirect_buffer">(memberCall<&Tracing::getIndirectBuffer>),
	accessor<"getIndirectOffset", "(void) -> size_t", "indirect_offset">(memberCall<&Tracing::getIndirectOffset>),
	method<"Tracing::addVertexBuffer">(
		overload<"(uint32_t num_vertices, Format format, size_t stride, Buffer buffer, size_t offset) -> uint32_t", "IIn|On", nullptr, 0>(
			[](Tracing &tracing, uint32_t num_vertices, Format format, size_t stride, PyObject *buffer, size_t offset) {
				// The buffer unit follows the bar in "IIn|On", so Python may leave it out, and it
				// then arrives as the null default. That is why the parameter is a raw PyObject
				// pointer and not a Buffer reference as in the setters: addGeometry has to see the
				// null and report it. Capturing by reference works because addGeometry runs the
				// lambda before it returns.
				return addGeometry(buffer, [&](Buffer &b) { return tracing.addVertexBuffer(num_vertices, format, stride, b, offset); });
			})),
	KALVOREN_TRACING_BUFFER(Vertex, Vertices, num_vertices),
	KALVOREN_TRACING_GEOMETRY(getNumVertices, "uint32_t"),
	KALVOREN_TRACING_GEOMETRY(getVertexFormat, "Format"),
	KALVOREN_TRACING_GEOMETRY(getVertexStride, "uint32_t"),
	KALVOREN_TRACING_GEOMETRY(getVertexBuffer, "Buffer"),
	KALVOREN_TRACING_GEOMETRY(getVertexOffset, "size_t"),
	method<"Tracing::addIndexBuffer">(overload<"(uint32_t num_indices, Format format, Buffer buffer, size_t offset) -> uint32_t", "II|On", nullptr, 0>(
		[](Tracing &tracing, uint32_t num_indices, Format format, PyObject *buffer, size_t offset) {
			// Indices carry a format but no stride, so two arguments are required where vertices
			// need three. The offset, when left out, is 0.
			return addGeometry(buffer, [&](Buffer &b) { return tracing.addIndexBuffer(num_indices, format, b, offset); });
		})),
	KALVOREN_TRACING_BUFFER(Index, Indices, num_indices),
	KALVOREN_TRACING_GEOMETRY(getNumIndices, "uint32_t"),
	KALVOREN_TRACING_GEOMETRY(getIndexFormat, "Format"),
	KALVOREN_TRACING_GEOMETRY(getIndexBuffer, "Buffer"),
	KALVOREN_TRACING_GEOMETRY(getIndexOffset, "size_t"),
	method<"Tracing::addBoundBuffer">(overload<"(uint32_t num_bounds, size_t stride, Buffer buffer, size_t offset) -> uint32_t", "In|On", nullptr, 0>(
		[](Tracing &tracing, uint32_t num_bounds, size_t stride, PyObject *buffer, size_t offset) {
			// Bounds are the reverse case, with a stride and no format. The stride uses the "n"
			// unit, which is as wide as a pointer-sized integer, while the count is read as a
			// 32-bit "I".
			return addGeometry(buffer, [&](Buffer &b) { return tracing.addBoundBuffer(num_bounds, stride, b, offset); });
		})),
	KALVOREN_TRACING_BUFFER(Bound, Bounds, num_bounds),
	KALVOREN_TRACING_GEOMETRY(getNumBounds, "uint32_t"),
	KALVOREN_TRACING_GEOMETRY(getBoundStride, "uint32_t"),
	KALVOREN_TRACING_GEOMETRY(getBoundBuffer, "Buffer"),
	KALVOREN_TRACING_GEOMETRY(getBoundOffset, "size_t"),
	accessor<"getDescription", "(void) -> String", "description">(memberCall<&Tracing::getDescription>),
	accessor<"getTracingAddress", "(void) -> uint64_t", "tracing_address">(memberCall<&Tracing::getTracingAddress>),
	accessor<"getBuildSize", "(void) -> size_t", "build_size">(memberCall<&Tracing::getBuildSize>),
	accessor<"getUpdateSize", "(void) -> size_t", "update_size">(memberCall<&Tracing::getUpdateSize>),
	accessor<"getMemory", "(void) -> size_t", "memory">(memberCall<&Tracing::getMemory>));

#undef KALVOREN_TRACING_TYPE
#undef KALVOREN_TRACING_BUFFER
#undef KALVOREN_TRACING_GEOMETRY

// InstanceSize is neither a type nor a flag but shares the table, so Python reads it from the
// class in the same way as the others.
const Constant Tracing_constants[] = {
	{"TypeUnknown", Tracing::TypeUnknown},
	{"TypeInstance", Tracing::TypeInstance},
	{"TypeTriangle", Tracing::TypeTriangle},
	{"TypeBound", Tracing::TypeBound},
	{"NumTypes", Tracing::NumTypes},
	{"FlagNone", Tracing::FlagNone},
	{"FlagInfo", Tracing::FlagInfo},
	{"FlagUpdate", Tracing::FlagUpdate},
	{"FlagCompact", Tracing::FlagCompact},
	{"FlagTransparent", Tracing::FlagTransparent},
	{"FlagFastBuild", Tracing::FlagFastBuild},
	{"FlagFastTrace", Tracing::FlagFastTrace},
	{"DefaultFlags", Tracing::DefaultFlags},
	{"NumFlags", Tracing::NumFlags},
	{"InstanceSize", Tracing::InstanceSize},
};

} // namespace

} // namespace Kalvoren

// The methods and properties both come from the one member table, so an accessor added there shows
// up in both without a change here.
KALVOREN_HANDLE_DEFINE(Tracing, {.init = Tracing_init, .methods = Tracing_members.methods, .getsets = Tracing_members.getsets, .constants = Tracing_constants})
