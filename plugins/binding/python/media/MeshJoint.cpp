#include "media/MeshJoint.h"

#include "media/MeshGeometry.h"
#include "media/MeshIndices.h"
#include "media/MeshNode.h"
#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

constexpr initproc MeshJoint_init = constructor<"MeshJoint">(
	overload<"(const char* name)", "|s", nullptr>([](const char *name) { return MeshJoint(name); }),
	overload<"(MeshGeometry geometry, const char* name)", "O|s", nullptr>([](MeshGeometry &geometry, const char *name) { return MeshJoint(geometry, name); }));

// A value the joint keeps: its setter and getter.
#define KALVOREN_JOINT_VALUE(Name, Type, name) \
	method<listedHead<MeshJoint_heads, "set" #Name>>(overload<"(const " #Type " " #name ") -> void", "O">([](MeshJoint &joint, const Type &value) { joint.set##Name(value); })), \
	method<listedHead<MeshJoint_heads, "get" #Name>>(overload<"(void) -> const " #Type>([](MeshJoint &joint) { return joint.get##Name(); }))

// The literal heads of the methods that the macros below the list state.
constexpr const char *MeshJoint_heads[] = {
	"MeshJoint::setBoundBox", "MeshJoint::getBoundBox", "MeshJoint::setBoundSphere", "MeshJoint::getBoundSphere",
	"MeshJoint::setITransform", "MeshJoint::getITransform",
};

constexpr MethodDef MeshJoint_methods[] = {
	method<"MeshJoint::clear">(overload<"(void) -> void">([](MeshJoint &joint) { joint.clear(); })),
	method<"MeshJoint::setName">(overload<"(const char* name) -> void", "s">([](MeshJoint &joint, const char *name) { joint.setName(name); })),
	method<"MeshJoint::getName">(overload<"(void) -> String">([](MeshJoint &joint) { return joint.getName(); })),
	method<"MeshJoint::setNode">(overload<"(MeshNode node) -> void", "O">([](MeshJoint &joint, MeshNode &node) { joint.setNode(node); })),
	method<"MeshJoint::getNode">(overload<"(void) -> const MeshNode">([](MeshJoint &joint) { return joint.getNode(); }), errorLine<"(void) -> MeshNode">()),
	method<"MeshJoint::getNodeIndex">(overload<"(void) -> uint32_t">([](MeshJoint &joint) { return joint.getNodeIndex(); })),
	method<"MeshJoint::getLocalTransform">(overload<"(void) -> const Matrix4x3d">([](MeshJoint &joint) { return joint.getLocalTransform(); })),
	method<"MeshJoint::getGlobalTransform">(overload<"(void) -> const Matrix4x3d">([](MeshJoint &joint) { return joint.getGlobalTransform(); })),
	method<"MeshJoint::setIndices">(overload<"(MeshIndices indices) -> void", "O">([](MeshJoint &joint, MeshIndices &indices) { joint.setIndices(indices); })),
	method<"MeshJoint::getIndices">(overload<"(void) -> const MeshIndices">([](MeshJoint &joint) { return joint.getIndices(); }), errorLine<"(void) -> MeshIndices">()),
	method<"MeshJoint::setGeometry">(overload<"(MeshGeometry geometry, bool check) -> void", "O|i", true>(
		[](MeshJoint &joint, MeshGeometry &geometry, bool check) { joint.setGeometry(geometry, check); })),
	method<"MeshJoint::getGeometry">(overload<"(void) -> const MeshGeometry">([](MeshJoint &joint) { return joint.getGeometry(); }),
		errorLine<"(void) -> MeshGeometry">()),
	KALVOREN_JOINT_VALUE(BoundBox, BoundBoxf, box),
	KALVOREN_JOINT_VALUE(BoundSphere, BoundSpheref, sphere),
	KALVOREN_JOINT_VALUE(ITransform, Matrix4x3f, itransform),
	method<"MeshJoint::compare">(overload<"(const MeshJoint joint) -> int32_t", "O">([](MeshJoint &joint, const MeshJoint &other) { return joint.compare(other); })),
	method<"MeshJoint::getMemory">(overload<"(void) -> size_t">([](MeshJoint &joint) { return joint.getMemory(); })),
};
#undef KALVOREN_JOINT_VALUE

constexpr PyGetSetDef MeshJoint_getsets[] = {
	property<"name">([](MeshJoint &joint) { return joint.getName(); }),
	property<"node">([](MeshJoint &joint) { return joint.getNode(); }),
	property<"node_index">([](MeshJoint &joint) { return joint.getNodeIndex(); }),
	property<"local_transform">([](MeshJoint &joint) { return joint.getLocalTransform(); }),
	property<"global_transform">([](MeshJoint &joint) { return joint.getGlobalTransform(); }),
	property<"indices">([](MeshJoint &joint) { return joint.getIndices(); }),
	property<"geometry">([](MeshJoint &joint) { return joint.getGeometry(); }),
	property<"bound_box">([](MeshJoint &joint) { return joint.getBoundBox(); }),
	property<"bound_sphere">([](MeshJoint &joint) { return joint.getBoundSphere(); }),
	property<"itransform">([](MeshJoint &joint) { return joint.getITransform(); }),
	property<"memory">([](MeshJoint &joint) { return joint.getMemory(); }),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(MeshJoint, {.init = MeshJoint_init, .methods = MeshJoint_methods, .getsets = MeshJoint_getsets})
