#include "media/Mesh.h"

#include "media/MeshAnimation.h"
#include "media/MeshGeometry.h"
#include "media/MeshNode.h"
#include "media/MeshTransforms.h"
#include "runtime/Wrapper.h"
#include "system/Async.h"
#include "system/Stream.h"
#include "system/String.h"

namespace Kalvoren {

namespace {

using Flags = Mesh::Flags;

const initproc Mesh_init = constructor<"Mesh">(overload<"(void)">([] { return Mesh(); }));

// Loads given a task pool run without the interpreter lock, on copies of the handles: the
// pool's threads may wait for scripts meanwhile.
template <class Name> bool loadWith(bool (Mesh::*load)(Name, Flags, Async *), Mesh &mesh, Name name, Flags flags, Async *async) {
	if(async == nullptr) return (mesh.*load)(name, flags, nullptr);
	Mesh target = mesh;
	Async pool = *async;
	return callUnlocked([&] { return (target.*load)(name, flags, &pool); });
}

// A stream is read through a copy of its handle, which shares the stream's object.
bool loadStream(bool (Mesh::*load)(Stream &, Flags, Async *), Mesh &mesh, Stream &stream, Flags flags, Async *async) {
	Stream source = stream;
	if(async == nullptr) return (mesh.*load)(source, flags, nullptr);
	Mesh target = mesh;
	Async pool = *async;
	return callUnlocked([&] { return (target.*load)(source, flags, &pool); });
}

// load and info share their forms.
#define KALVOREN_MESH_LOAD(NAME) \
	method<"Mesh::" #NAME>( \
		overload<"(const char* name, Mesh.Flags flags, Async* async) -> bool", "s|IO", 0u, nullptr>( \
			[](Mesh &mesh, const char *name, Flags flags, Async *async) { return loadWith<const char *>(&Mesh::NAME, mesh, name, flags, async); }), \
		overload<"(const String name, Mesh.Flags flags, Async* async) -> bool", "O|IO", 0u, nullptr>( \
			[](Mesh &mesh, const String &name, Flags flags, Async *async) { \
				String copy = name; \
				return loadWith<const String &>(&Mesh::NAME, mesh, copy, flags, async); \
			}), \
		overload<"(Stream stream, Mesh.Flags flags, Async* async) -> bool", "O|IO", 0u, nullptr>( \
			[](Mesh &mesh, Stream &stream, Flags flags, Async *async) { return loadStream(&Mesh::NAME, mesh, stream, flags, async); }), \
		overload<"(const char* name, Async* async) -> bool", "sO">( \
			[](Mesh &mesh, const char *name, Async &async) { return loadWith<const char *>(&Mesh::NAME, mesh, name, Mesh::FlagNone, &async); }), \
		overload<"(const String name, Async* async) -> bool", "OO">([](Mesh &mesh, const String &name, Async &async) { \
			String copy = name; \
			return loadWith<const String &>(&Mesh::NAME, mesh, copy, Mesh::FlagNone, &async); \
		}), \
		overload<"(Stream stream, Async* async) -> bool", "OO">( \
			[](Mesh &mesh, Stream &stream, Async &async) { return loadStream(&Mesh::NAME, mesh, stream, Mesh::FlagNone, &async); }))

// The collections of nodes, geometries and animations share their shape.
#define KALVOREN_MESH_LIST(Element, Single, Plural, single, plural) \
	method<"Mesh::clear" #Plural>(overload<"(void) -> void">([](Mesh &mesh) { mesh.clear##Plural(); })), \
	method<"Mesh::reserve" #Plural>(overload<"(uint32_t num_" #plural ") -> void", "I">([](Mesh &mesh, uint32_t count) { mesh.reserve##Plural(count); }))
#define KALVOREN_MESH_REMOVE(Element, Single, single) \
	method<"Mesh::remove" #Single>(overload<"(" #Element " " #single ") -> bool", "O">([](Mesh &mesh, Element &element) { return mesh.remove##Single(element); }))
#define KALVOREN_MESH_REPLACE(Element, Single, single) \
	method<"Mesh::replace" #Single>(overload<"(" #Element " old_" #single ", " #Element " " #single ") -> bool", "OO">( \
		[](Mesh &mesh, Element &old_element, Element &element) { return mesh.replace##Single(old_element, element); }))
#define KALVOREN_MESH_FIND_GET(Element, Single, Plural, single) \
	method<"Mesh::find" #Single>( \
		overload<"(const " #Element " " #single ") -> uint32_t", "O">([](Mesh &mesh, const Element &element) { return mesh.find##Single(element); }), \
		overload<"(const char* name) -> uint32_t", "s">([](Mesh &mesh, const char *name) { return mesh.find##Single(name); })), \
	method<"Mesh::getNum" #Plural>(overload<"(void) -> uint32_t">([](Mesh &mesh) { return mesh.getNum##Plural(); })), \
	method<"Mesh::get" #Plural>(overload<"(void) -> const Array<" #Element ">">([](Mesh &mesh) { return mesh.get##Plural(); }), \
		errorLine<"(void) -> Array<" #Element ">">()), \
	method<"Mesh::get" #Single>(overload<"(uint32_t index) -> const " #Element, "I">([](Mesh &mesh, uint32_t index) { return mesh.get##Single(index); }), \
		errorLine<"(uint32_t index) -> " #Element>())

// The whole-mesh operations take a task pool last: run without the interpreter lock when given.
template <class Call> bool withTasks(Mesh &mesh, Async *async, Call call) {
	if(async == nullptr) return call(mesh, nullptr);
	Mesh target = mesh;
	Async pool = *async;
	return callUnlocked([&] { return call(target, &pool); });
}

const PyMethodDef Mesh_methods[] = {
	method<"Mesh::clear">(overload<"(void) -> void">([](Mesh &mesh) { mesh.clear(); })),
	method<"Mesh::isLoaded">(overload<"(void) -> bool">([](Mesh &mesh) { return mesh.isLoaded(); })),
	KALVOREN_MESH_LOAD(info),
	KALVOREN_MESH_LOAD(load),
	method<"Mesh::save">(overload<"(const char* name, Mesh.Flags flags) -> bool", "s|I", 0u>([](Mesh &mesh, const char *name, Flags flags) { return mesh.save(name, flags); }),
		overload<"(const String name, Mesh.Flags flags) -> bool", "O|I", 0u>([](Mesh &mesh, const String &name, Flags flags) { return mesh.save(String(name), flags); }),
		overload<"(Stream stream, Mesh.Flags flags) -> bool", "O|I", 0u>([](Mesh &mesh, Stream &stream, Flags flags) { return mesh.save(stream, flags); })),
	method<"Mesh::setName">(overload<"(const char* name) -> void", "s">([](Mesh &mesh, const char *name) { mesh.setName(name); })),
	method<"Mesh::getName">(overload<"(void) -> String">([](Mesh &mesh) { return mesh.getName(); })),
	method<"Mesh::setBasis">(overload<"(Mesh.Axis front, Mesh.Axis right, Mesh.Axis up) -> bool", "III">(
								 [](Mesh &mesh, Mesh::Axis front, Mesh::Axis right, Mesh::Axis up) { return mesh.setBasis(front, right, up); }),
		overload<"(Mesh.Basis basis) -> bool", "I">([](Mesh &mesh, Mesh::Basis basis) { return mesh.setBasis(basis); })),
	method<"Mesh::getFrontAxis">(overload<"(void) -> Mesh::Axis">([](Mesh &mesh) { return uint32_t(mesh.getFrontAxis()); })),
	method<"Mesh::getRightAxis">(overload<"(void) -> Mesh::Axis">([](Mesh &mesh) { return uint32_t(mesh.getRightAxis()); })),
	method<"Mesh::getUpAxis">(overload<"(void) -> Mesh::Axis">([](Mesh &mesh) { return uint32_t(mesh.getUpAxis()); })),
	method<"Mesh::getBasis">(overload<"(void) -> Mesh::Basis">([](Mesh &mesh) { return uint32_t(mesh.getBasis()); })),
	method<"Mesh::getFrontAxisName">(overload<"(void) -> const char*">([](Mesh &mesh) { return mesh.getFrontAxisName(); })),
	method<"Mesh::getRightAxisName">(overload<"(void) -> const char*">([](Mesh &mesh) { return mesh.getRightAxisName(); })),
	method<"Mesh::getUpAxisName">(overload<"(void) -> const char*">([](Mesh &mesh) { return mesh.getUpAxisName(); })),
	method<"Mesh::getBasisName">(overload<"(void) -> String">([](Mesh &mesh) { return mesh.getBasisName(); })),
	KALVOREN_MESH_LIST(MeshNode, Node, Nodes, node, nodes),
	method<"Mesh::addNode">(overload<"(MeshNode node, bool check) -> uint32_t", "O|i", true>([](Mesh &mesh, MeshNode &node, bool check) { return mesh.addNode(node, check); })),
	KALVOREN_MESH_REMOVE(MeshNode, Node, node),
	KALVOREN_MESH_FIND_GET(MeshNode, Node, Nodes, node),
	// an omitted matrix is the identity
	method<"Mesh::createLocalTransforms">(overload<"(const Matrix4x3d itransform) -> void", "|O", nullptr>([](Mesh &mesh, PyObject *object) -> PyObject * {
		Matrix4x3d itransform;
		if(!pyMatrixOrIdentity(object, itransform)) return nullptr;
		mesh.createLocalTransforms(itransform);
		Py_RETURN_NONE;
	})),
	method<"Mesh::createGlobalTransforms">(overload<"(const Matrix4x3d transform) -> void", "|O", nullptr>([](Mesh &mesh, PyObject *object) -> PyObject * {
		Matrix4x3d transform;
		if(!pyMatrixOrIdentity(object, transform)) return nullptr;
		mesh.createGlobalTransforms(transform);
		Py_RETURN_NONE;
	})),
	KALVOREN_MESH_LIST(MeshGeometry, Geometry, Geometries, geometry, geometries),
	method<"Mesh::addGeometry">(overload<"(MeshGeometry geometry, MeshNode node, bool check) -> uint32_t", "OO|i", true>(
									[](Mesh &mesh, MeshGeometry &geometry, MeshNode &node, bool check) { return mesh.addGeometry(geometry, node, check); }),
		overload<"(MeshGeometry geometry, bool check) -> uint32_t", "O|i", true>(
			[](Mesh &mesh, MeshGeometry &geometry, bool check) { return mesh.addGeometry(geometry, check); })),
	KALVOREN_MESH_REMOVE(MeshGeometry, Geometry, geometry),
	KALVOREN_MESH_REPLACE(MeshGeometry, Geometry, geometry),
	KALVOREN_MESH_FIND_GET(MeshGeometry, Geometry, Geometries, geometry),
	method<"Mesh::hasGeometryIndices">(overload<"(MeshIndices.Type type) -> bool", "I">(
		[](Mesh &mesh, MeshIndices::Type type) { return mesh.hasGeometryIndices(type); })),
	method<"Mesh::hasGeometryAttribute">(overload<"(MeshAttribute.Type type) -> bool", "I">(
		[](Mesh &mesh, MeshAttribute::Type type) { return mesh.hasGeometryAttribute(type); })),
	method<"Mesh::getNumGeometryPositions">(overload<"(void) -> size_t">([](Mesh &mesh) { return mesh.getNumGeometryPositions(); })),
	method<"Mesh::getNumGeometryPrimitives">(overload<"(void) -> size_t">([](Mesh &mesh) { return mesh.getNumGeometryPrimitives(); })),
	KALVOREN_MESH_LIST(MeshAnimation, Animation, Animations, animation, animations),
	method<"Mesh::addAnimation">(overload<"(MeshAnimation animation, bool check) -> uint32_t", "O|i", true>(
		[](Mesh &mesh, MeshAnimation &animation, bool check) { return mesh.addAnimation(animation, check); })),
	KALVOREN_MESH_REMOVE(MeshAnimation, Animation, animation),
	KALVOREN_MESH_REPLACE(MeshAnimation, Animation, animation),
	KALVOREN_MESH_FIND_GET(MeshAnimation, Animation, Animations, animation),
	method<"Mesh::getBoundBox">(overload<"(const MeshNode node) -> BoundBoxd", "O">([](Mesh &mesh, const MeshNode &node) { return mesh.getBoundBox(node); }),
		overload<"(const MeshGeometry geometry) -> BoundBoxd", "O">([](Mesh &mesh, const MeshGeometry &geometry) { return mesh.getBoundBox(geometry); }),
		overload<"(void) -> BoundBoxd">([](Mesh &mesh) { return mesh.getBoundBox(); })),
	method<"Mesh::createBounds">(overload<"(bool force, Async* async) -> bool", "i|O", nullptr>([](Mesh &mesh, bool force, Async *async) {
		return withTasks(mesh, async, [&](Mesh &target, Async *pool) { return target.createBounds(force, pool); });
	}),
		overload<"(Async* async) -> bool", "|O", nullptr>(
			[](Mesh &mesh, Async *async) { return withTasks(mesh, async, [&](Mesh &target, Async *pool) { return target.createBounds(false, pool); }); })),
	method<"Mesh::createBasis">(overload<"(float32_t angle, bool force, Async* async) -> bool", "fi|O", nullptr>([](Mesh &mesh, float32_t angle, bool force, Async *async) {
		return withTasks(mesh, async, [&](Mesh &target, Async *pool) { return target.createBasis(angle, force, pool); });
	}),
		overload<"(bool force, Async* async) -> bool", "i|O", nullptr>([](Mesh &mesh, bool force, Async *async) {
			return withTasks(mesh, async, [&](Mesh &target, Async *pool) { return target.createBasis(force, pool); });
		}),
		overload<"(float32_t angle, Async* async) -> bool", "f|O", nullptr>([](Mesh &mesh, float32_t angle, Async *async) {
			return withTasks(mesh, async, [&](Mesh &target, Async *pool) { return target.createBasis(angle, false, pool); });
		}),
		overload<"(Async* async) -> bool", "|O", nullptr>(
			[](Mesh &mesh, Async *async) { return withTasks(mesh, async, [&](Mesh &target, Async *pool) { return target.createBasis(false, pool); }); })),
	method<"Mesh::createNormals">(overload<"(float32_t angle, bool force, Async* async) -> bool", "fi|O", nullptr>([](Mesh &mesh, float32_t angle, bool force, Async *async) {
		return withTasks(mesh, async, [&](Mesh &target, Async *pool) { return target.createNormals(angle, force, pool); });
	}),
		overload<"(bool force, Async* async) -> bool", "i|O", nullptr>([](Mesh &mesh, bool force, Async *async) {
			return withTasks(mesh, async, [&](Mesh &target, Async *pool) { return target.createNormals(force, pool); });
		}),
		overload<"(float32_t angle, Async* async) -> bool", "f|O", nullptr>([](Mesh &mesh, float32_t angle, Async *async) {
			return withTasks(mesh, async, [&](Mesh &target, Async *pool) { return target.createNormals(angle, false, pool); });
		}),
		overload<"(Async* async) -> bool", "|O", nullptr>(
			[](Mesh &mesh, Async *async) { return withTasks(mesh, async, [&](Mesh &target, Async *pool) { return target.createNormals(false, pool); }); })),
	method<"Mesh::createTangents">(overload<"(bool force, Async* async) -> bool", "i|O", nullptr>([](Mesh &mesh, bool force, Async *async) {
		return withTasks(mesh, async, [&](Mesh &target, Async *pool) { return target.createTangents(force, pool); });
	}),
		overload<"(Async* async) -> bool", "|O", nullptr>(
			[](Mesh &mesh, Async *async) { return withTasks(mesh, async, [&](Mesh &target, Async *pool) { return target.createTangents(false, pool); }); })),
	method<"Mesh::createIslands">(overload<"(uint32_t max_attributes, uint32_t max_primitives, bool force, Async* async) -> bool", "IIi|O", nullptr>(
									  [](Mesh &mesh, uint32_t attributes, uint32_t primitives, bool force, Async *async) {
										  return withTasks(mesh, async, [&](Mesh &target, Async *pool) { return target.createIslands(attributes, primitives, force, pool); });
									  }),
		overload<"(uint32_t max_attributes, uint32_t max_primitives, Async* async) -> bool", "II|O", nullptr>(
			[](Mesh &mesh, uint32_t attributes, uint32_t primitives, Async *async) {
				return withTasks(mesh, async, [&](Mesh &target, Async *pool) { return target.createIslands(attributes, primitives, false, pool); });
			})),
	method<"Mesh::optimizeIndices">(overload<"(uint32_t cache, bool transparent, Async* async) -> bool", "Ii|O", nullptr>(
										[](Mesh &mesh, uint32_t cache, bool transparent, Async *async) {
											return withTasks(mesh, async, [&](Mesh &target, Async *pool) { return target.optimizeIndices(cache, transparent, pool); });
										}),
		overload<"(uint32_t cache, Async* async) -> bool", "I|O", nullptr>([](Mesh &mesh, uint32_t cache, Async *async) {
			return withTasks(mesh, async, [&](Mesh &target, Async *pool) { return target.optimizeIndices(cache, false, pool); });
		}),
		overload<"(Async* async) -> bool", "|O", nullptr>(
			[](Mesh &mesh, Async *async) { return withTasks(mesh, async, [&](Mesh &target, Async *pool) { return target.optimizeIndices(32, false, pool); }); })),
	method<"Mesh::optimizeAttributes">(overload<"(Async* async) -> bool", "|O", nullptr>(
		[](Mesh &mesh, Async *async) { return withTasks(mesh, async, [&](Mesh &target, Async *pool) { return target.optimizeAttributes(pool); }); })),
	method<"Mesh::optimizeMaterials">(overload<"(void) -> void">([](Mesh &mesh) { mesh.optimizeMaterials(); })),
	method<"Mesh::optimizeWinding">(overload<"(bool clockwise) -> bool", "|i", false>([](Mesh &mesh, bool clockwise) { return mesh.optimizeWinding(clockwise); })),
	method<"Mesh::optimizeGeometries">(overload<"(float32_t threshold, uint32_t depth) -> void", "|fI", 0.001f, 16u>(
		[](Mesh &mesh, float32_t threshold, uint32_t depth) { mesh.optimizeGeometries(threshold, depth); })),
	method<"Mesh::optimizeAnimations">(overload<"(float32_t threshold) -> void", "|f", 1e-6f>([](Mesh &mesh, float32_t threshold) { mesh.optimizeAnimations(threshold); })),
	method<"Mesh::optimizeOrder">(overload<"(void) -> bool">([](Mesh &mesh) { return mesh.optimizeOrder(); })),
	method<"Mesh::mergeGeometries">(overload<"(void) -> void">([](Mesh &mesh) { mesh.mergeGeometries(); })),
	method<"Mesh::packAttributes">(overload<"(bool remove) -> bool", "|i", true>([](Mesh &mesh, bool remove) { return mesh.packAttributes(remove); })),
	method<"Mesh::unpackAttributes">(overload<"(bool remove) -> bool", "|i", true>([](Mesh &mesh, bool remove) { return mesh.unpackAttributes(remove); })),
	method<"Mesh::setTransform">(overload<"(const Vector3d scale) -> bool", "O">([](Mesh &mesh, const Vector3d &scale) { return mesh.setTransform(scale); })),
	method<"Mesh::getMemory">(overload<"(void) -> size_t">([](Mesh &mesh) { return mesh.getMemory(); })),
};

const PyGetSetDef Mesh_getsets[] = {
	property<"name">([](Mesh &mesh) { return mesh.getName(); }),
	property<"front_axis">([](Mesh &mesh) { return uint32_t(mesh.getFrontAxis()); }),
	property<"right_axis">([](Mesh &mesh) { return uint32_t(mesh.getRightAxis()); }),
	property<"up_axis">([](Mesh &mesh) { return uint32_t(mesh.getUpAxis()); }),
	property<"basis">([](Mesh &mesh) { return uint32_t(mesh.getBasis()); }),
	property<"front_axis_name">([](Mesh &mesh) { return mesh.getFrontAxisName(); }),
	property<"right_axis_name">([](Mesh &mesh) { return mesh.getRightAxisName(); }),
	property<"up_axis_name">([](Mesh &mesh) { return mesh.getUpAxisName(); }),
	property<"basis_name">([](Mesh &mesh) { return mesh.getBasisName(); }),
	property<"num_nodes">([](Mesh &mesh) { return mesh.getNumNodes(); }),
	property<"num_geometries">([](Mesh &mesh) { return mesh.getNumGeometries(); }),
	property<"num_geometry_positions">([](Mesh &mesh) { return mesh.getNumGeometryPositions(); }),
	property<"num_geometry_primitives">([](Mesh &mesh) { return mesh.getNumGeometryPrimitives(); }),
	property<"num_animations">([](Mesh &mesh) { return mesh.getNumAnimations(); }),
	property<"bound_box">([](Mesh &mesh) { return mesh.getBoundBox(); }),
	property<"memory">([](Mesh &mesh) { return mesh.getMemory(); }),
};

const Constant Mesh_constants[] = {
	{"FlagNone", Mesh::FlagNone}, {"FlagEmbed", Mesh::FlagEmbed}, {"Flag32Bit", Mesh::Flag32Bit}, {"BasisUnknown", Mesh::BasisUnknown},
	{"BasisXUpRight", Mesh::BasisXUpRight}, {"BasisYUpRight", Mesh::BasisYUpRight}, {"BasisZUpRight", Mesh::BasisZUpRight},
	{"BasisXUpLeft", Mesh::BasisXUpLeft}, {"BasisYUpLeft", Mesh::BasisYUpLeft}, {"BasisZUpLeft", Mesh::BasisZUpLeft},
	{"BasisZUpMaya", Mesh::BasisZUpMaya}, {"NumBases", Mesh::NumBases}, {"AxisUnknown", Mesh::AxisUnknown}, {"AxisPX", Mesh::AxisPX},
	{"AxisPY", Mesh::AxisPY}, {"AxisPZ", Mesh::AxisPZ}, {"AxisNX", Mesh::AxisNX}, {"AxisNY", Mesh::AxisNY}, {"AxisNZ", Mesh::AxisNZ},
	{"NumAxes", Mesh::NumAxes},
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Mesh, {.init = Mesh_init, .methods = Mesh_methods, .getsets = Mesh_getsets, .constants = Mesh_constants})
