/*
 * Describes the Python type MeshTransform in tables built at compile time: a constructor, methods
 * and properties, each pairing the text of a signature with a small function that forwards to the
 * engine object. The set and get entries of the key kinds come from two macros, which take their
 * names from the list of literal heads. The finished tables go to the handle definition at the
 * end, through which the class layer gets them.
 */
#include "media/MeshTransform.h"

#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

constexpr initproc MeshTransform_init = constructor<"MeshTransform">(overload<"(void)">([] { return MeshTransform(); }));

// The keys of one kind: the setter at a time, the sampler at a time.
#define KALVOREN_TRANSFORM_KEY(Name, Type, name) \
	method<listedHead<MeshTransform_heads, "set" #Name>>(overload<"(float64_t time, const " #Type " " #name ", float32_t threshold) -> void", "dO|f", 1e-6f>( \
		[](MeshTransform &track, double time, const Type &value, float32_t threshold) { track.set##Name(time, value, threshold); }))
// Stringised names join the neighbouring literals: (Scale, Vector3f) gives "getScale", the text
// "(float64_t time) -> Vector3f" and a call of track.getScale(time). A new kind therefore also
// needs its head in MeshTransform_heads.
#define KALVOREN_TRANSFORM_SAMPLE(Name, Type) \
	method<listedHead<MeshTransform_heads, "get" #Name>>(overload<"(float64_t time) -> " #Type, "d">([](MeshTransform &track, double time) { return track.get##Name(time); }))

// The literal heads of the methods that the macros below the list state.
constexpr const char *MeshTransform_heads[] = {
	"MeshTransform::setTranslate", "MeshTransform::setRotate", "MeshTransform::setScale", "MeshTransform::setMorph",
	"MeshTransform::getTransform", "MeshTransform::getTranslate", "MeshTransform::getRotate", "MeshTransform::getScale",
	"MeshTransform::getMorph",
};

// In setTransform the key form has an optional threshold, so two arguments use 1e-6. The two
// single-argument forms share the format "O", and only the class of the argument, Vector3d or
// Matrix4x3d, tells them apart.
constexpr auto MeshTransform_members = classMembers(
	method<"MeshTransform::clear">(overload<"(void) -> void">([](MeshTransform &track) { track.clear(); })),
	accessor<"getMinTime", "(void) -> float64_t", "min_time">(memberCall<&MeshTransform::getMinTime>),
	accessor<"getMaxTime", "(void) -> float64_t", "max_time">(memberCall<&MeshTransform::getMaxTime>),
	method<"MeshTransform::setTransform">(
		overload<"(float64_t time, const Matrix4x3d transform, float32_t threshold) -> void", "dO|f", 1e-6f>(
			[](MeshTransform &track, double time, const Matrix4x3d &transform, float32_t threshold) { track.setTransform(time, transform, threshold); }),
		overload<"(const Vector3d scale) -> void", "O">([](MeshTransform &track, const Vector3d &scale) { track.setTransform(scale); }),
		overload<"(const Matrix4x3d transform) -> void", "O">([](MeshTransform &track, const Matrix4x3d &transform) { track.setTransform(transform); })),
	KALVOREN_TRANSFORM_KEY(Translate, Vector3d, translate),
	KALVOREN_TRANSFORM_KEY(Rotate, Quaternionf, rotate),
	KALVOREN_TRANSFORM_KEY(Scale, Vector3f, scale),
	KALVOREN_TRANSFORM_KEY(Morph, Vector4f, morph),
	KALVOREN_TRANSFORM_SAMPLE(Transform, Matrix4x3d),
	KALVOREN_TRANSFORM_SAMPLE(Translate, Vector3d),
	KALVOREN_TRANSFORM_SAMPLE(Rotate, Quaternionf),
	KALVOREN_TRANSFORM_SAMPLE(Scale, Vector3f),
	KALVOREN_TRANSFORM_SAMPLE(Morph, Vector4f),
	method<"MeshTransform::hasTransformKeys">(overload<"(void) -> bool">([](MeshTransform &track) { return track.hasTransformKeys(); })),
	method<"MeshTransform::hasTranslateKeys">(overload<"(void) -> bool">([](MeshTransform &track) { return track.hasTranslateKeys(); })),
	method<"MeshTransform::hasRotateKeys">(overload<"(void) -> bool">([](MeshTransform &track) { return track.hasRotateKeys(); })),
	method<"MeshTransform::hasScaleKeys">(overload<"(void) -> bool">([](MeshTransform &track) { return track.hasScaleKeys(); })),
	method<"MeshTransform::hasMorphKeys">(overload<"(void) -> bool">([](MeshTransform &track) { return track.hasMorphKeys(); })),
	accessor<"getMemory", "(void) -> size_t", "memory">(memberCall<&MeshTransform::getMemory>));
#undef KALVOREN_TRANSFORM_KEY
#undef KALVOREN_TRANSFORM_SAMPLE

} // namespace

} // namespace Kalvoren

// The name given here has to match an entry of the registration order, where pyInitAPI looks for
// the class.
KALVOREN_HANDLE_DEFINE(MeshTransform, {.init = MeshTransform_init, .methods = MeshTransform_members.methods, .getsets = MeshTransform_members.getsets})
