/*
 * Exposes the engine's MeshAnimation to Python: keys are written per node at a given time, and
 * transforms are read back for the time that was last set. A script therefore calls setTime before
 * getLocalTransform, getGlobalTransform or getMorphTransform, since those getters take a node or
 * joint but no time. Two macros generate the key setters and the transform getters, taking their
 * full names from MeshAnimation_heads. The constructor and the member tables are joined in the
 * handle definition at the end.
 */
#include "media/MeshAnimation.h"

#include "media/Mesh.h"
#include "media/MeshGeometry.h"
#include "media/MeshJoint.h"
#include "media/MeshNode.h"
#include "media/MeshTransform.h"
#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

// The name is optional in both forms and arrives as a null pointer when left out. An animation
// made without a mesh can be given one later through setMesh.
constexpr initproc MeshAnimation_init = constructor<"MeshAnimation">(
	overload<"(const char* name)", "|s", nullptr>([](const char *name) { return MeshAnimation(name); }),
	overload<"(Mesh mesh, const char* name)", "O|s", nullptr>([](Mesh &mesh, const char *name) { return MeshAnimation(mesh, name); }));

// Each expansion makes one setter, and the type decides what the script has to pass. With Scale,
// Vector3f and scale, the head is "MeshAnimation::setScale" and the signature takes a time, a node
// index, a Vector3f and a threshold that defaults to 1e-6. Name must have a matching "set" row in
// MeshAnimation_heads. The macro is undefined again after the table.
#define KALVOREN_ANIMATION_KEY(Name, Type, name) \
	method<listedHead<MeshAnimation_heads, "set" #Name>>(overload<"(float64_t time, uint32_t node, const " #Type " " #name ", float32_t threshold) -> void", "dIO|f", 1e-6f>( \
		[](MeshAnimation &animation, double time, uint32_t node, const Type &value, float32_t threshold) { animation.set##Name(time, node, value, threshold); }))
// The node's transform of the last setTime, by index, node or joint.
#define KALVOREN_ANIMATION_TRANSFORM(Name) \
	method<listedHead<MeshAnimation_heads, "get" #Name>>( \
		overload<"(uint32_t node) -> const Matrix4x3d", "I">([](MeshAnimation &animation, uint32_t node) { return animation.get##Name(node); }), \
		overload<"(const MeshNode node) -> const Matrix4x3d", "O">([](MeshAnimation &animation, const MeshNode &node) { return animation.get##Name(node); }), \
		overload<"(const MeshJoint joint) -> const Matrix4x3d", "O">([](MeshAnimation &animation, const MeshJoint &joint) { return animation.get##Name(joint); }))

// Defaults for the from and to arguments in both forms of setTime. As template arguments they have
// to be compile-time constants.
constexpr double MinTime = MeshAnimation::MinTime, MaxTime = MeshAnimation::MaxTime;

// The literal heads of the methods that the macros below the list state.
constexpr const char *MeshAnimation_heads[] = {
	"MeshAnimation::setTranslate", "MeshAnimation::setRotate", "MeshAnimation::setScale", "MeshAnimation::setMorph",
	"MeshAnimation::getLocalTransform", "MeshAnimation::getGlobalTransform",
};

// An accessor makes a getter method and a property from one entry. getBoundBox has several forms,
// so it is written as a method, and its form without arguments is repeated as the property
// bound_box. setTransform covers two uses: with a time and a node it sets a single transform,
// while a lone Vector3d or Matrix4x3d goes to the engine without either. An errorLine adds a
// signature without a callable.
constexpr auto MeshAnimation_members = classMembers(
	method<"MeshAnimation::clear">(overload<"(void) -> void">([](MeshAnimation &animation) { animation.clear(); })),
	accessor<"getIndex", "(void) -> uint32_t", "index">(memberCall<&MeshAnimation::getIndex>),
	method<"MeshAnimation::setName">(overload<"(const char* name) -> void", "s">([](MeshAnimation &animation, const char *name) { animation.setName(name); })),
	accessor<"getName", "(void) -> String", "name">(memberCall<&MeshAnimation::getName>),
	method<"MeshAnimation::setMesh">(overload<"(Mesh mesh, bool check) -> void", "O|i", true>(
		[](MeshAnimation &animation, Mesh &mesh, bool check) { animation.setMesh(mesh, check); })),
	accessor<"getMesh", "(void) -> Mesh", "mesh">(memberCall<&MeshAnimation::getMesh>),
	accessor<"getMinTime", "(void) -> float64_t", "min_time">(memberCall<&MeshAnimation::getMinTime>),
	accessor<"getMaxTime", "(void) -> float64_t", "max_time">(memberCall<&MeshAnimation::getMaxTime>),
	method<"MeshAnimation::setNumTransforms">(overload<"(uint32_t num_transforms) -> void", "I">(
		[](MeshAnimation &animation, uint32_t count) { animation.setNumTransforms(count); })),
	accessor<"getNumTransforms", "(void) -> uint32_t", "num_transforms">(memberCall<&MeshAnimation::getNumTransforms>),
	method<"MeshAnimation::getTransforms">(overload<"(void) -> Array<MeshTransform>">([](MeshAnimation &animation) { return animation.getTransforms(); })),
	method<"MeshAnimation::getTransform">(
		overload<"(uint32_t node) -> const MeshTransform", "I">([](MeshAnimation &animation, uint32_t node) { return animation.getTransform(node); }),
		errorLine<"(uint32_t node) -> MeshTransform">()),
	method<"MeshAnimation::setTransform">(
		overload<"(float64_t time, uint32_t node, const Matrix4x3d transform, float32_t threshold) -> void", "dIO|f", 1e-6f>(
			[](MeshAnimation &animation, double time, uint32_t node, const Matrix4x3d &transform, float32_t threshold) {
				// The lone-matrix form also takes a Matrix4x3d, but the number of arguments keeps
				// them apart: this one needs at least the time, the node and the transform.
				animation.setTransform(time, node, transform, threshold);
			}),
		overload<"(const Vector3d scale) -> void", "O">([](MeshAnimation &animation, const Vector3d &scale) { animation.setTransform(scale); }),
		overload<"(const Matrix4x3d transform) -> void", "O">([](MeshAnimation &animation, const Matrix4x3d &transform) { animation.setTransform(transform); })),
	KALVOREN_ANIMATION_KEY(Translate, Vector3d, translate),
	KALVOREN_ANIMATION_KEY(Rotate, Quaternionf, rotate),
	KALVOREN_ANIMATION_KEY(Scale, Vector3f, scale),
	KALVOREN_ANIMATION_KEY(Morph, Vector4f, morph),
	// without a transform the engine's form without one runs; a given one must be a Matrix4x3d
	method<"MeshAnimation::setTime">(
		overload<"(float64_t time, const Matrix4x3d transform, bool loop, float64_t from, float64_t to) -> void", "d|Oidd", nullptr, true, MinTime, MaxTime>(
			[](MeshAnimation &animation, double time, PyObject *object, bool loop, double from, double to) -> PyObject * {
				// A null object means that the script passed no transform, and the remaining
				// arguments then hold their defaults: setTime(1.5) becomes setTime(1.5, true,
				// MinTime, MaxTime) on the engine. The test must come before the conversion below,
				// which needs a real object.
				if(object == nullptr) {
					animation.setTime(time, loop, from, to);
					Py_RETURN_NONE;
				}
				// The conversion returns a reference, which can't signal failure by itself, so the
				// outcome has to be read from Python's error state.
				const Matrix4x3d &transform = PyType<Matrix4x3d>::get(object);
				// This check must stay between the conversion and the engine call. Without it a
				// wrong type would reach setTime as a matrix, and None would be returned with an
				// exception still pending, which Python reports as a SystemError.
				if(PyErr_Occurred() != nullptr) return nullptr;
				animation.setTime(time, transform, loop, from, to);
				Py_RETURN_NONE;
			}),
		overload<"(float64_t time, bool loop, float64_t from, float64_t to) -> void", "di|dd", MinTime, MaxTime>(
			[](MeshAnimation &animation, double time, bool loop, double from, double to) { animation.setTime(time, loop, from, to); })),
	KALVOREN_ANIMATION_TRANSFORM(LocalTransform),
	KALVOREN_ANIMATION_TRANSFORM(GlobalTransform),
	method<"MeshAnimation::getMorphTransform">(
		overload<"(uint32_t node) -> const Vector4f", "I">([](MeshAnimation &animation, uint32_t node) { return animation.getMorphTransform(node); }),
		overload<"(const MeshNode node) -> const Vector4f", "O">([](MeshAnimation &animation, const MeshNode &node) { return animation.getMorphTransform(node); })),
	method<"MeshAnimation::getBoundBox">(
		overload<"(const MeshGeometry geometry, const Vector4f morph) -> BoundBoxd", "OO">(
			[](MeshAnimation &animation, const MeshGeometry &geometry, const Vector4f &morph) { return animation.getBoundBox(geometry, morph); }),
		overload<"(const MeshNode node) -> BoundBoxd", "O">([](MeshAnimation &animation, const MeshNode &node) { return animation.getBoundBox(node); }),
		overload<"(const MeshGeometry geometry) -> BoundBoxd", "O">([](MeshAnimation &animation, const MeshGeometry &geometry) { return animation.getBoundBox(geometry); }),
		overload<"(void) -> BoundBoxd">([](MeshAnimation &animation) { return animation.getBoundBox(); })),
	property<"bound_box">([](MeshAnimation &animation) { return animation.getBoundBox(); }),
	method<"MeshAnimation::optimizeTransforms">(overload<"(float32_t threshold) -> void", "|f", 1e-6f>(
		[](MeshAnimation &animation, float32_t threshold) { animation.optimizeTransforms(threshold); })),
	accessor<"getMemory", "(void) -> size_t", "memory">(memberCall<&MeshAnimation::getMemory>));
#undef KALVOREN_ANIMATION_KEY
#undef KALVOREN_ANIMATION_TRANSFORM

} // namespace

} // namespace Kalvoren

// There are no constants to pass on here, so the record ends with the getsets.
KALVOREN_HANDLE_DEFINE(MeshAnimation, {.init = MeshAnimation_init, .methods = MeshAnimation_members.methods, .getsets = MeshAnimation_members.getsets})
