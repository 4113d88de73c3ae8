/*
 * Makes the C++ mesh joint usable from Python. Setters take wrapped nodes, indices, geometry or
 * math values and forward them to the joint, and getters are offered both as methods and as
 * properties. The members table holds the whole interface, part of it produced by a macro that
 * pairs a setter with its getter.
 */
#include "media/MeshJoint.h"

#include "media/MeshGeometry.h"
#include "media/MeshIndices.h"
#include "media/MeshNode.h"
#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

// MeshJoint() fits the first form because name is optional. A geometry is no string, so
// MeshJoint(geometry) falls through to the second.
constexpr initproc MeshJoint_init = constructor<"MeshJoint">(
	overload<"(const char* name)", "|s", nullptr>([](const char *name) { return MeshJoint(name); }),
	overload<"(MeshGeometry geometry, const char* name)", "O|s", nullptr>([](MeshGeometry &geometry, const char *name) { return MeshJoint(geometry, name); }));

// A value the joint keeps: its setter and getter.
#define KALVOREN_JOINT_VALUE(Name, Type, name, PROPERTY) \
	method<listedHead<MeshJoint_heads, "set" #Name>>(overload<"(const " #Type " " #name ") -> void", "O">([](MeshJoint &joint, const Type &value) { joint.set##Name(value); })), \
	accessor<"get" #Name, "(void) -> const " #Type, #PROPERTY>(memberCall<&MeshJoint::get##Name>)

// The literal heads of the methods that the macros below the list state.
constexpr const char *MeshJoint_heads[] = {
	"MeshJoint::setBoundBox", "MeshJoint::setBoundSphere", "MeshJoint::setITransform",
};

// KALVOREN_JOINT_VALUE(BoundBox, BoundBoxf, box, bound_box) becomes setBoundBox, getBoundBox and
// the property bound_box. The setter's full name must also stand in MeshJoint_heads, while the
// getter's does not. An errorLine carries a signature alone and no function to run. setGeometry
// passes check as true when the caller leaves it out.
constexpr auto MeshJoint_members = classMembers(
	method<"MeshJoint::clear">(overload<"(void) -> void">([](MeshJoint &joint) { joint.clear(); })),
	method<"MeshJoint::setName">(overload<"(const char* name) -> void", "s">([](MeshJoint &joint, const char *name) { joint.setName(name); })),
	accessor<"getName", "(void) -> String", "name">(memberCall<&MeshJoint::getName>),
	method<"MeshJoint::setNode">(overload<"(MeshNode node) -> void", "O">([](MeshJoint &joint, MeshNode &node) { joint.setNode(node); })),
	accessor<"getNode", "(void) -> const MeshNode", "node">(memberCall<&MeshJoint::getNode>, errorLine<"(void) -> MeshNode">()),
	accessor<"getNodeIndex", "(void) -> uint32_t", "node_index">(memberCall<&MeshJoint::getNodeIndex>),
	accessor<"getLocalTransform", "(void) -> const Matrix4x3d", "local_transform">(memberCall<&MeshJoint::getLocalTransform>),
	accessor<"getGlobalTransform", "(void) -> const Matrix4x3d", "global_transform">(memberCall<&MeshJoint::getGlobalTransform>),
	method<"MeshJoint::setIndices">(overload<"(MeshIndices indices) -> void", "O">([](MeshJoint &joint, MeshIndices &indices) { joint.setIndices(indices); })),
	accessor<"getIndices", "(void) -> const MeshIndices", "indices">(memberCall<&MeshJoint::getIndices>, errorLine<"(void) -> MeshIndices">()),
	method<"MeshJoint::setGeometry">(overload<"(MeshGeometry geometry, bool check) -> void", "O|i", true>(
		[](MeshJoint &joint, MeshGeometry &geometry, bool check) { joint.setGeometry(geometry, check); })),
	accessor<"getGeometry", "(void) -> const MeshGeometry", "geometry">(memberCall<&MeshJoint::getGeometry>, errorLine<"(void) -> MeshGeometry">()),
	KALVOREN_JOINT_VALUE(BoundBox, BoundBoxf, box, bound_box),
	KALVOREN_JOINT_VALUE(BoundSphere, BoundSpheref, sphere, bound_sphere),
	KALVOREN_JOINT_VALUE(ITransform, Matrix4x3f, itransform, itransform),
	method<"MeshJoint::compare">(overload<"(const MeshJoint joint) -> int32_t", "O">([](MeshJoint &joint, const MeshJoint &other) { return joint.compare(other); })),
	accessor<"getMemory", "(void) -> size_t", "memory">(memberCall<&MeshJoint::getMemory>));
#undef KALVOREN_JOINT_VALUE

} // namespace

} // namespace Kalvoren

// Constants, first_methods and buffer are not named here, so they keep their default values and
// the type gets none of them from this file.
KALVOREN_HANDLE_DEFINE(MeshJoint, {.init = MeshJoint_init, .methods = MeshJoint_members.methods, .getsets = MeshJoint_members.getsets})
