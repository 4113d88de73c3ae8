/*
 * Makes the C++ mesh material usable from Python, with its name, indices, geometry, data and a
 * list of typed parameters. Calls go through one members table whose lambdas forward to the
 * wrapped object. Parameters are added with a type text and a value, and the kind of the value
 * picks the overload; afterwards they are read by index through getters that are separate for each
 * kind. The parameter methods that follow a common pattern come from macros, which are given the
 * class and its list of method names. The constants supply the flags and the type texts.
 */
#include "media/MeshMaterial.h"

#include "media/MeshGeometry.h"
#include "media/MeshIndices.h"
#include "media/MeshParameters.h"
#include "media/Image.h"
#include "runtime/Accessor.h"
#include "system/Blob.h"
#include "system/String.h"

namespace Kalvoren {

namespace {

// Both forms take an optional name, nullptr when left out. A string or no argument fits the first;
// a geometry as first argument fails there and fits the second, which passes it on to the
// material's constructor.
constexpr initproc MeshMaterial_init = constructor<"MeshMaterial">(
	overload<"(const char* name)", "|s", nullptr>([](const char *name) { return MeshMaterial(name); }),
	overload<"(MeshGeometry geometry, const char* name)", "O|s", nullptr>([](MeshGeometry &geometry, const char *name) { return MeshMaterial(geometry, name); }));

// The literal heads of the methods that the macros below the list state.
constexpr const char *MeshMaterial_heads[] = {
	"MeshMaterial::clearParameters", "MeshMaterial::removeParameter", "MeshMaterial::copyParameters",
	"MeshMaterial::findParameter", "MeshMaterial::hasParameter", "MeshMaterial::getParameterType",
	"MeshMaterial::getParameterFlags", "MeshMaterial::hasParameterFlag", "MeshMaterial::hasParameterFlags",
	"MeshMaterial::getParameterBool", "MeshMaterial::getParameterScalarf32", "MeshMaterial::getParameterVector4f",
	"MeshMaterial::getParameterMatrix3x2f", "MeshMaterial::getParameterColor", "MeshMaterial::getParameterName",
	"MeshMaterial::getParameterLayout",
};

// Overloads that share a format string, such as the sO forms of addParameter, are told apart by
// the C++ type their lambda takes: a String, an Image and a Blob each reach their own form. A str
// matches the earlier ss form and never gets that far. setData makes the same split between str
// and String. In the number forms, 1 fits the i code and is stored as true, while 1.0 is refused
// there and goes on to the f code, so a caller who wants a float must write 1.0. A new form has to
// be placed with this order in mind.
constexpr auto MeshMaterial_members = classMembers(
	method<"MeshMaterial::clear">(overload<"(void) -> void">([](MeshMaterial &material) { material.clear(); })),
	method<"MeshMaterial::setName">(overload<"(const char* name) -> void", "s">([](MeshMaterial &material, const char *name) { material.setName(name); })),
	accessor<"getName", "(void) -> String", "name">(memberCall<&MeshMaterial::getName>),
	accessor<"getIndex", "(void) -> uint32_t", "index">(memberCall<&MeshMaterial::getIndex>),
	method<"MeshMaterial::setIndices">(overload<"(MeshIndices indices) -> void", "O">([](MeshMaterial &material, MeshIndices &indices) { material.setIndices(indices); })),
	accessor<"getIndices", "(void) -> MeshIndices", "indices">(memberCall<&MeshMaterial::getIndices>),
	method<"MeshMaterial::setGeometry">(overload<"(MeshGeometry geometry, bool check) -> void", "O|i", true>(
		[](MeshMaterial &material, MeshGeometry &geometry, bool check) { material.setGeometry(geometry, check); })),
	accessor<"getGeometry", "(void) -> MeshGeometry", "geometry">(memberCall<&MeshMaterial::getGeometry>),
	method<"MeshMaterial::setData">(overload<"(const char* data) -> void", "s">([](MeshMaterial &material, const char *data) { material.setData(data); }),
		overload<"(const String data) -> void", "O">([](MeshMaterial &material, const String &data) { material.setData(data); })),
	accessor<"getData", "(void) -> String", "data">(memberCall<&MeshMaterial::getData>),
	KALVOREN_PARAMETER_LIST(MeshMaterial, MeshMaterial_heads, "(const MeshMaterial material) -> void"),
	// the order decides what a value becomes: an int or bool is a bool, a float a float
	method<"MeshMaterial::addParameter">(
		overload<"(const char* type, const char* name, const char* layout) -> void", "ss|s", nullptr>(
			[](MeshMaterial &material, const char *type, const char *name, const char *layout) { material.addParameter(type, name, layout); }),
		overload<"(const char* type, const String name, const char* layout) -> void", "sO|s", nullptr>(
			[](MeshMaterial &material, const char *type, const String &name, const char *layout) { material.addParameter(type, name, layout); }),
		overload<"(const char* type, const Image image, const char* layout) -> void", "sO|s", nullptr>(
			[](MeshMaterial &material, const char *type, const Image &image, const char *layout) { material.addParameter(type, image, layout); }),
		overload<"(const char* type, Blob blob, const char* layout) -> void", "sO|s", nullptr>(
			[](MeshMaterial &material, const char *type, Blob &blob, const char *layout) { material.addParameter(type, blob, layout); }),
		overload<"(const char* type, bool value) -> void", "si">([](MeshMaterial &material, const char *type, bool value) { material.addParameter(type, value); }),
		overload<"(const char* type, float32_t value) -> void", "sf">([](MeshMaterial &material, const char *type, float32_t value) { material.addParameter(type, value); }),
		overload<"(const char* type, const Vector4f value) -> void", "sO">(
			[](MeshMaterial &material, const char *type, const Vector4f &value) { material.addParameter(type, value); }),
		overload<"(const char* type, const Matrix3x2f value) -> void", "sO">(
			[](MeshMaterial &material, const char *type, const Matrix3x2f &value) { material.addParameter(type, value); }),
		overload<"(const char* type, const Color color) -> void", "sO">(
			[](MeshMaterial &material, const char *type, const Color &color) { material.addParameter(type, color); })),
	KALVOREN_PARAMETER_FLAGS(MeshMaterial, MeshMaterial_heads, "MeshMaterial::Flags", "MeshMaterial.Flags flags"),
	KALVOREN_PARAMETER_SCALAR(MeshMaterial, MeshMaterial_heads, Bool, bool, "bool", "i", false),
	KALVOREN_PARAMETER_SCALAR(MeshMaterial, MeshMaterial_heads, Scalarf32, float32_t, "float32_t", "f", 0.0f),
	KALVOREN_PARAMETER_VALUE(MeshMaterial, MeshMaterial_heads, Vector4f, Vector4f, vector, Vector4f::zero),
	KALVOREN_PARAMETER_VALUE(MeshMaterial, MeshMaterial_heads, Matrix3x2f, Matrix3x2f, matrix, Matrix3x2f::identity),
	KALVOREN_PARAMETER_VALUE(MeshMaterial, MeshMaterial_heads, Color, Color, color, Color::zero),
	KALVOREN_PARAMETER_TEXT(MeshMaterial, MeshMaterial_heads, Name, name),
	KALVOREN_PARAMETER_TEXT(MeshMaterial, MeshMaterial_heads, Layout, layout),
	method<"MeshMaterial::getParameterImage">(
		overload<"(uint32_t index) -> const Image", "I">([](MeshMaterial &material, uint32_t index) { return material.getParameterImage(index); }),
		errorLine<"(uint32_t index) -> Image">()),
	method<"MeshMaterial::getParameterBlob">(
		overload<"(uint32_t index) -> Blob", "I">([](MeshMaterial &material, uint32_t index) { return material.getParameterBlob(index); }),
		errorLine<"(uint32_t index) -> Blob">()),
	method<"MeshMaterial::compare">(overload<"(const MeshMaterial material) -> int32_t", "O">(
		[](MeshMaterial &material, const MeshMaterial &other) { return material.compare(other); })),
	accessor<"getMemory", "(void) -> size_t", "memory">(memberCall<&MeshMaterial::getMemory>));

// Writes the name once and uses it twice: KALVOREN_TEXT(TypeBump) becomes {"TypeBump",
// &MeshMaterial::TypeBump}. It stores the address and not the text, so the member is not read
// while the table is built and need not be initialised by then.
#define KALVOREN_TEXT(NAME) {#NAME, &MeshMaterial::NAME}
// Two kinds of constant share the table. The Flag entries are stored as values, the Type entries
// as addresses of members of MeshMaterial. Those members therefore have to stay in place for as
// long as the table is in use. Unlike the numeric types of MeshIndices, a material's type is
// passed to addParameter as text. A name misspelled in either kind fails to compile, but the
// string of a Flag entry is typed by hand and has to be kept equal to its member.
const Constant MeshMaterial_constants[] = {
	{"FlagNone", MeshMaterial::FlagNone}, {"FlagBool", MeshMaterial::FlagBool}, {"FlagScalarf32", MeshMaterial::FlagScalarf32},
	{"FlagVector4f", MeshMaterial::FlagVector4f}, {"FlagMatrix3x2f", MeshMaterial::FlagMatrix3x2f}, {"FlagColor", MeshMaterial::FlagColor},
	{"FlagName", MeshMaterial::FlagName}, {"FlagLayout", MeshMaterial::FlagLayout}, {"FlagBlob", MeshMaterial::FlagBlob},
	{"FlagImage", MeshMaterial::FlagImage}, {"FlagTexture", MeshMaterial::FlagTexture},
	KALVOREN_TEXT(TypeBump), KALVOREN_TEXT(TypeHeight), KALVOREN_TEXT(TypeNormal), KALVOREN_TEXT(TypeEmission), KALVOREN_TEXT(TypeOcclusion),
	KALVOREN_TEXT(TypeOpacity), KALVOREN_TEXT(TypeAmbient), KALVOREN_TEXT(TypeDiffuse), KALVOREN_TEXT(TypeSpecular), KALVOREN_TEXT(TypeMetallic),
	KALVOREN_TEXT(TypeRoughness), KALVOREN_TEXT(TypeShininess), KALVOREN_TEXT(TypeGlossiness), KALVOREN_TEXT(TypeTransparent),
	KALVOREN_TEXT(TypeTransparency), KALVOREN_TEXT(TypeTransmission), KALVOREN_TEXT(TypeReflective), KALVOREN_TEXT(TypeReflectivity),
	KALVOREN_TEXT(TypeRefractiveIndex), KALVOREN_TEXT(TypeClearcoat), KALVOREN_TEXT(TypeClearcoatNormal), KALVOREN_TEXT(TypeClearcoatRoughness),
	KALVOREN_TEXT(TypeClearcoatGlossiness), KALVOREN_TEXT(TypeIridescence), KALVOREN_TEXT(TypeIridescenceThickness),
	KALVOREN_TEXT(TypeIridescenceRefractiveIndex), KALVOREN_TEXT(TypeSheen), KALVOREN_TEXT(TypeSheenRoughness), KALVOREN_TEXT(TypeVolume),
	KALVOREN_TEXT(TypeVolumeThickness), KALVOREN_TEXT(TypeAnisotropy), KALVOREN_TEXT(TypeAnisotropyAngle), KALVOREN_TEXT(TypeDoubleSided),
	KALVOREN_TEXT(TypeAlphaBlend), KALVOREN_TEXT(TypeAlphaMask), KALVOREN_TEXT(TypeTechnique), KALVOREN_TEXT(TypeTexCoord),
};
#undef KALVOREN_TEXT

} // namespace

} // namespace Kalvoren

// Joins the constructor, members and constants into the Python type. No buffer is given, so this
// definition does not offer a material's contents as a memory view the way MeshIndices does; its
// data is reached through the getters.
KALVOREN_HANDLE_DEFINE(MeshMaterial,
	{.init = MeshMaterial_init, .methods = MeshMaterial_members.methods, .getsets = MeshMaterial_members.getsets, .constants = MeshMaterial_constants})
