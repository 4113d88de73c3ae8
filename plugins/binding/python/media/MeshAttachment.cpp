/*
 * Exposes the engine's MeshAttachment, a light or camera attached to a mesh node, to Python.
 * Besides type, name, node, data and transform, an attachment holds parameters that are addressed
 * by a text type and carry a bool, a float, a vector, a color or a name. Shared KALVOREN_PARAMETER
 * macros supply most of the parameter methods, with their full names looked up in
 * MeshAttachment_heads, while addParameter is written out by hand. The constants offer both the
 * numeric types and flags and the texts that name parameters.
 */
#include "media/MeshAttachment.h"

#include "media/MeshNode.h"
#include "media/MeshParameters.h"
#include "runtime/Accessor.h"
#include "system/String.h"

namespace Kalvoren {

namespace {

using Type = MeshAttachment::Type;

// The first argument decides the form: a string or nothing, a type number, or a node. The name is
// optional throughout and is null when left out, so MeshAttachment() and MeshAttachment(node) both
// construct without one.
constexpr initproc MeshAttachment_init = constructor<"MeshAttachment">(
	overload<"(const char* name)", "|s", nullptr>([](const char *name) { return MeshAttachment(name); }),
	overload<"(MeshAttachment.Type type, const char* name)", "I|s", nullptr>([](Type type, const char *name) { return MeshAttachment(type, name); }),
	overload<"(MeshNode node, const char* name)", "O|s", nullptr>([](MeshNode &node, const char *name) { return MeshAttachment(node, name); }));

// The kinds compare signed: lights 1 to 3 (an image light is not one by this test), cameras 5 and 6.
template <int32_t First, int32_t Last> bool kindIn(const MeshAttachment &attachment) {
	// The cast makes both comparisons signed, so a type stored as 0xffffffff counts as -1 and lies
	// below the ranges used here, which start at 0, 1 and 5.
	int32_t type = static_cast<int32_t>(attachment.getType());
	// Both ends are included. A type of 4 fails 4 <= 3 for lights and 4 >= 5 for cameras, and it
	// isn't 0, so isLight, isCamera and isUnknown are all false for it. The bounds are literal
	// numbers, so a change to the order of the engine's types means changing them in the table
	// below too.
	return type >= First && type <= Last;
}

// The literal heads of the methods that the macros below the list state.
constexpr const char *MeshAttachment_heads[] = {
	"MeshAttachment::clearParameters", "MeshAttachment::removeParameter", "MeshAttachment::copyParameters",
	"MeshAttachment::findParameter", "MeshAttachment::hasParameter", "MeshAttachment::getParameterType",
	"MeshAttachment::getParameterFlags", "MeshAttachment::hasParameterFlag", "MeshAttachment::hasParameterFlags",
	"MeshAttachment::getParameterBool", "MeshAttachment::getParameterScalarf32", "MeshAttachment::getParameterVector4f",
	"MeshAttachment::getParameterColor", "MeshAttachment::getParameterName",
};

// getTypeName has two forms: given a type it ignores the attachment and calls the static function,
// otherwise it names the attachment's own type. The forms of addParameter differ only in their
// second argument. An integer fits both "i" and "f", so keep the bool form ahead of the float one;
// a float such as 0.5 doesn't parse as "i". Vector4f, Color and String all come in as "O" and are
// told apart by the type of the object. A parameter macro used with a new name needs a row in
// MeshAttachment_heads as well.
constexpr auto MeshAttachment_members = classMembers(
	method<"MeshAttachment::clear">(overload<"(void) -> void">([](MeshAttachment &attachment) { attachment.clear(); })),
	method<"MeshAttachment::setType">(overload<"(MeshAttachment.Type type) -> void", "I">([](MeshAttachment &attachment, Type type) { attachment.setType(type); })),
	accessor<"getType", "(void) -> MeshAttachment::Type", "type">([](MeshAttachment &attachment) { return uint32_t(attachment.getType()); }),
	method<"MeshAttachment::getTypeName">(
		overload<"(MeshAttachment.Type type) -> const char*", "I">([](MeshAttachment &, Type type) { return MeshAttachment::getTypeName(type); }),
		overload<"(void) -> const char*">([](MeshAttachment &attachment) { return attachment.getTypeName(); })),
	method<"MeshAttachment::isUnknown">(overload<"(void) -> bool">([](MeshAttachment &attachment) { return kindIn<0, 0>(attachment); })),
	method<"MeshAttachment::isLight">(overload<"(void) -> bool">([](MeshAttachment &attachment) { return kindIn<1, 3>(attachment); })),
	method<"MeshAttachment::isCamera">(overload<"(void) -> bool">([](MeshAttachment &attachment) { return kindIn<5, 6>(attachment); })),
	method<"MeshAttachment::setName">(overload<"(const char* name) -> void", "s">([](MeshAttachment &attachment, const char *name) { attachment.setName(name); })),
	accessor<"getName", "(void) -> String", "name">(memberCall<&MeshAttachment::getName>),
	method<"MeshAttachment::setNode">(overload<"(MeshNode node, bool check) -> void", "O|i", true>(
		[](MeshAttachment &attachment, MeshNode &node, bool check) { attachment.setNode(node, check); })),
	accessor<"getNode", "(void) -> MeshNode", "node">(memberCall<&MeshAttachment::getNode>),
	method<"MeshAttachment::setData">(overload<"(const char* data) -> void", "s">([](MeshAttachment &attachment, const char *data) { attachment.setData(data); }),
		overload<"(const String data) -> void", "O">([](MeshAttachment &attachment, const String &data) { attachment.setData(data); })),
	accessor<"getData", "(void) -> String", "data">(memberCall<&MeshAttachment::getData>),
	KALVOREN_PARAMETER_LIST(MeshAttachment, MeshAttachment_heads, "(const MeshAttachment attachment) -> void"),
	method<"MeshAttachment::addParameter">(
		overload<"(const char* type, bool value) -> void", "si">([](MeshAttachment &attachment, const char *type, bool value) { attachment.addParameter(type, value); }),
		overload<"(const char* type, float32_t value) -> void", "sf">(
			[](MeshAttachment &attachment, const char *type, float32_t value) { attachment.addParameter(type, value); }),
		overload<"(const char* type, const Vector4f vector) -> void", "sO">(
			[](MeshAttachment &attachment, const char *type, const Vector4f &vector) { attachment.addParameter(type, vector); }),
		overload<"(const char* type, const Color color) -> void", "sO">(
			[](MeshAttachment &attachment, const char *type, const Color &color) { attachment.addParameter(type, color); }),
		overload<"(const char* type, const char* name) -> void", "ss">(
			[](MeshAttachment &attachment, const char *type, const char *name) { attachment.addParameter(type, name); }),
		overload<"(const char* type, const String name) -> void", "sO">(
			[](MeshAttachment &attachment, const char *type, const String &name) { attachment.addParameter(type, name); })),
	KALVOREN_PARAMETER_FLAGS(MeshAttachment, MeshAttachment_heads, "MeshAttachment::Flags", "MeshAttachment.Flags flags"),
	KALVOREN_PARAMETER_SCALAR(MeshAttachment, MeshAttachment_heads, Bool, bool, "bool", "i", false),
	KALVOREN_PARAMETER_SCALAR(MeshAttachment, MeshAttachment_heads, Scalarf32, float32_t, "float32_t", "f", 0.0f),
	KALVOREN_PARAMETER_VALUE(MeshAttachment, MeshAttachment_heads, Vector4f, Vector4f, vector, Vector4f::zero),
	KALVOREN_PARAMETER_VALUE(MeshAttachment, MeshAttachment_heads, Color, Color, color, Color::zero),
	KALVOREN_PARAMETER_TEXT(MeshAttachment, MeshAttachment_heads, Name, name),
	method<"MeshAttachment::setTransform">(
		overload<"(const Vector3f scale) -> void", "O">([](MeshAttachment &attachment, const Vector3f &scale) { attachment.setTransform(scale); }),
		overload<"(const Matrix4x3f transform) -> void", "O">([](MeshAttachment &attachment, const Matrix4x3f &transform) { attachment.setTransform(transform); })),
	accessor<"getTransform", "(void) -> Matrix4x3f", "transform">(memberCall<&MeshAttachment::getTransform>),
	method<"MeshAttachment::compare">(overload<"(const MeshAttachment attachment) -> int32_t", "O">(
		[](MeshAttachment &attachment, const MeshAttachment &other) { return attachment.compare(other); })),
	accessor<"getMemory", "(void) -> size_t", "memory">(memberCall<&MeshAttachment::getMemory>));

// Writes the name once and uses it both as the text and as the member: TypeFovX becomes
// {"TypeFovX", &MeshAttachment::TypeFovX}. The address is stored rather than the value, so
// building the table doesn't read the member.
#define KALVOREN_TEXT(NAME) {#NAME, &MeshAttachment::NAME}
// Two kinds of entry share the prefix Type. TypeLightSpot and its neighbours at the top are
// enumerators, the numbers that setType takes and getType returns. Those listed through
// KALVOREN_TEXT, such as TypeIntensity, are members passed by address and belong with the text
// type that addParameter expects. An enumerator goes in as a plain pair, since it has no address
// to take.
const Constant MeshAttachment_constants[] = {
	{"TypeUnknown", MeshAttachment::TypeUnknown}, {"TypeLightGlobal", MeshAttachment::TypeLightGlobal},
	{"TypeLightPoint", MeshAttachment::TypeLightPoint}, {"TypeLightSpot", MeshAttachment::TypeLightSpot},
	{"TypeLightImage", MeshAttachment::TypeLightImage}, {"TypeCameraPerspective", MeshAttachment::TypeCameraPerspective},
	{"TypeCameraOrthographic", MeshAttachment::TypeCameraOrthographic}, {"NumTypes", MeshAttachment::NumTypes},
	{"FlagNone", MeshAttachment::FlagNone}, {"FlagBool", MeshAttachment::FlagBool}, {"FlagScalarf32", MeshAttachment::FlagScalarf32},
	{"FlagVector4f", MeshAttachment::FlagVector4f}, {"FlagColor", MeshAttachment::FlagColor}, {"FlagName", MeshAttachment::FlagName},
	KALVOREN_TEXT(TypeColor), KALVOREN_TEXT(TypeIntensity), KALVOREN_TEXT(TypeTemperature), KALVOREN_TEXT(TypeInnerAngle),
	KALVOREN_TEXT(TypeOuterAngle), KALVOREN_TEXT(TypeAttenuation), KALVOREN_TEXT(TypeDiffuse), KALVOREN_TEXT(TypeSpecular),
	KALVOREN_TEXT(TypeWidth), KALVOREN_TEXT(TypeHeight), KALVOREN_TEXT(TypeRadius), KALVOREN_TEXT(TypeLength), KALVOREN_TEXT(TypeShadow),
	KALVOREN_TEXT(TypeAspect), KALVOREN_TEXT(TypeFovX), KALVOREN_TEXT(TypeFovY), KALVOREN_TEXT(TypeSizeX), KALVOREN_TEXT(TypeSizeY),
	KALVOREN_TEXT(TypeZNear), KALVOREN_TEXT(TypeZFar), KALVOREN_TEXT(TypeFStop), KALVOREN_TEXT(TypeExposure), KALVOREN_TEXT(TypeApertureX),
	KALVOREN_TEXT(TypeApertureY), KALVOREN_TEXT(TypeFocalLength), KALVOREN_TEXT(TypeFocusDistance),
};
#undef KALVOREN_TEXT

} // namespace

} // namespace Kalvoren

// The constants are passed along with the constructor and both member tables, so scripts reach
// them through the class, as in MeshAttachment.TypeLightSpot.
KALVOREN_HANDLE_DEFINE(MeshAttachment, {.init = MeshAttachment_init, .methods = MeshAttachment_members.methods, .getsets = MeshAttachment_members.getsets,
	.constants = MeshAttachment_constants})
