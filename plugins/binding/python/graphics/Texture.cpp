/*
 * Publishes the engine's texture class to Python as a table of small forwarding lambdas and member
 * calls, with no state kept here. A call from Python is matched against an entry's overloads, its
 * arguments are converted by the format string, and the lambda hands them to the Texture object.
 * The macros above the member list pull their method names from Texture_heads, so the macros, that
 * list and the member table have to stay in step. The last line joins constructor, methods,
 * properties and constants into one type.
 */
#include "graphics/Texture.h"

#include "values/Image.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Texture>;

// A method over the texture's format: the module function of the same name applied to it.
#define KALVOREN_TEXTURE_FORMAT(NAME) \
	method<listedHead<Texture_heads, #NAME>>(overload<"(void) -> bool">([](Texture &texture) { return NAME(texture.getFormat()); }))

// A dimension of one mipmap level or, with no positional argument, of the whole texture.
#define KALVOREN_TEXTURE_LEVEL(NAME, RESULT) \
	method<listedHead<Texture_heads, #NAME>>(overload<"(uint32_t mipmap) -> " RESULT, "I">([](Texture &texture, uint32_t mipmap) { return texture.NAME(mipmap); }), \
		overload<"(void) -> " RESULT>([](Texture &texture) { return texture.NAME(); }))

// A property: the no-argument form of a level getter.
#define KALVOREN_TEXTURE_WHOLE(NAME, GETTER) property<NAME>([](Texture &texture) { return texture.GETTER(); })

// The constructor comes from a template shared with the other graphics types, so what a Python
// call to the class accepts is settled there and not in this table. Being constexpr, the pointer
// is ready before any dynamic initialisation runs, and the definition at the end can use it.
constexpr initproc Texture_init = graphicsConstructor<Texture>();

// The literal heads of the methods that the macros below the list state.
constexpr const char *Texture_heads[] = {
	"Texture::isColorFormat", "Texture::isDepthFormat", "Texture::isPixelFormat", "Texture::isPlainFormat",
	"Texture::isMixedFormat", "Texture::isBlockFormat", "Texture::isStencilFormat", "Texture::isNormFormat",
	"Texture::isSRGBFormat", "Texture::isFloatFormat", "Texture::isSignedFormat", "Texture::isUnsignedFormat",
	"Texture::isIntegerFormat", "Texture::isi8Format", "Texture::isu8Format", "Texture::is8BitFormat", "Texture::isi16Format",
	"Texture::isu16Format", "Texture::isf16Format", "Texture::is16BitFormat", "Texture::isi32Format", "Texture::isu32Format",
	"Texture::isf32Format", "Texture::is32BitFormat", "Texture::isi64Format", "Texture::isu64Format", "Texture::isf64Format",
	"Texture::is64BitFormat", "Texture::isBC15Format", "Texture::isBC67Format", "Texture::isETC2Format",
	"Texture::isASTCFormat", "Texture::getWidth", "Texture::getHeight", "Texture::getDepth", "Texture::getSize",
	"Texture::getRegion", "Texture::getSlice",
};

// Each overload states the same parameters three times: in the signature text, in the format
// string and in the lambda after its first argument, and the three must agree in number and order.
// Units after the bar are optional, and the trailing template values fill them. In create,
// "IIOI|I" has four required units and one optional, so create(type, format, size, layers) runs
// with FlagNone. An accessor entry gives a getter method and a property together, whereas a macro
// method needs its literal in Texture_heads as well as its row here.
constexpr auto Texture_members = classMembers(
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	Head::clear<"Texture::clear">(),
	Head::isCreated<"Texture::isCreated">(),
	Head::setName<"Texture::setName">(),
	Head::name(),
	method<"Texture::create">(overload<"(Texture.Type type, Format format, const Size size, uint32_t layers, Texture.Flags flags) -> bool", "IIOI|I",
		Texture::FlagNone>([](Texture &texture, Texture::Type type, Format format, const Size &size, uint32_t layers, Texture::Flags flags) {
		// This general form takes the type as an argument and the extent as one Size object, which
		// is why its third unit is "O" and not "I". The layer count has no default here. The
		// engine's bool is passed back as it is, so a false reaches Python as a return value and
		// this lambda raises nothing.
		return texture.create(type, format, size, layers, flags);
	})),
	method<"Texture::create2D">(
		overload<"(Format format, uint32_t width, uint32_t height, uint32_t layers, Texture.Flags flags) -> bool", "IIII|I", Texture::FlagNone>(
			[](Texture &texture, Format format, uint32_t width, uint32_t height, uint32_t layers, Texture::Flags flags) {
				// With flags left out this form takes four integers, and the next form also takes
				// four when its flags are given: a fourth integer is a layer count here and a flag
				// mask there. Keep that overlap in mind before reordering the overloads or adding
				// another. With five integers only this form fits.
				return texture.create2D(format, width, height, layers, flags);
			}),
		overload<"(Format format, uint32_t width, uint32_t height, Texture.Flags flags) -> bool", "III|I", Texture::FlagNone>(
			[](Texture &texture, Format format, uint32_t width, uint32_t height, Texture::Flags flags) {
				// C++ chooses among the engine's create2D overloads by argument type as well as by
				// count, so the last parameter has to stay Texture::Flags. Declared as uint32_t,
				// the same call could pick another overload or fail to compile.
				return texture.create2D(format, width, height, flags);
			}),
		overload<"(Format format, uint32_t size, Texture.Flags flags) -> bool", "II|I", Texture::FlagNone>(
			[](Texture &texture, Format format, uint32_t size, Texture::Flags flags) { return texture.create2D(format, size, flags); })),
	method<"Texture::create3D">(
		overload<"(Format format, uint32_t width, uint32_t height, uint32_t depth, Texture.Flags flags) -> bool", "IIII|I", Texture::FlagNone>(
			[](Texture &texture, Format format, uint32_t width, uint32_t height, uint32_t depth, Texture::Flags flags) {
				// The fourth integer is a depth, not a layer count as in create2D, and no create3D
				// form takes layers. The two forms can't be confused by count: this one accepts
				// four or five arguments, the single-size one two or three. So four integers such
				// as (format, 64, 64, 32) give a depth of 32 and FlagNone.
				return texture.create3D(format, width, height, depth, flags);
			}),
		overload<"(Format format, uint32_t size, Texture.Flags flags) -> bool", "II|I", Texture::FlagNone>(
			[](Texture &texture, Format format, uint32_t size, Texture::Flags flags) { return texture.create3D(format, size, flags); })),
	method<"Texture::createCube">(
		overload<"(Format format, uint32_t size, uint32_t layers, Texture.Flags flags) -> bool", "III|I", Texture::FlagNone>(
			[](Texture &texture, Format format, uint32_t size, uint32_t layers, Texture::Flags flags) {
				// A cube takes one edge length, since its faces are square. Three integers fit
				// both cube forms, with the third read as layers here and as flags in the form
				// below, while two integers fit only the form below and four only this one.
				return texture.createCube(format, size, layers, flags);
			}),
		overload<"(Format format, uint32_t size, Texture.Flags flags) -> bool", "II|I", Texture::FlagNone>(
			[](Texture &texture, Format format, uint32_t size, Texture::Flags flags) { return texture.createCube(format, size, flags); })),
	accessor<"getType", "(void) -> Texture.Type", "type">(memberCall<&Texture::getType>),
	method<"Texture::getTypeName">(
		overload<"(Texture.Type type) -> const char*", "I">([](Texture &, Texture::Type type) { return Texture::getTypeName(type); }),
		overload<"(void) -> const char*">([](Texture &texture) { return texture.getTypeName(); })),
	method<"Texture::is2DType">(overload<"(void) -> bool">([](Texture &texture) { return texture.getType() == Texture::Type2D; })),
	method<"Texture::is3DType">(overload<"(void) -> bool">([](Texture &texture) { return texture.getType() == Texture::Type3D; })),
	method<"Texture::isCubeType">(overload<"(void) -> bool">([](Texture &texture) { return texture.getType() == Texture::TypeCube; })),
	accessor<"getFormat", "(void) -> Format", "format">(memberCall<&Texture::getFormat>),
	Head::format_name(),
	KALVOREN_TEXTURE_FORMAT(isColorFormat),
	KALVOREN_TEXTURE_FORMAT(isDepthFormat),
	KALVOREN_TEXTURE_FORMAT(isPixelFormat),
	KALVOREN_TEXTURE_FORMAT(isPlainFormat),
	KALVOREN_TEXTURE_FORMAT(isMixedFormat),
	KALVOREN_TEXTURE_FORMAT(isBlockFormat),
	KALVOREN_TEXTURE_FORMAT(isStencilFormat),
	KALVOREN_TEXTURE_FORMAT(isNormFormat),
	KALVOREN_TEXTURE_FORMAT(isSRGBFormat),
	KALVOREN_TEXTURE_FORMAT(isFloatFormat),
	KALVOREN_TEXTURE_FORMAT(isSignedFormat),
	KALVOREN_TEXTURE_FORMAT(isUnsignedFormat),
	KALVOREN_TEXTURE_FORMAT(isIntegerFormat),
	KALVOREN_TEXTURE_FORMAT(isi8Format),
	KALVOREN_TEXTURE_FORMAT(isu8Format),
	KALVOREN_TEXTURE_FORMAT(is8BitFormat),
	KALVOREN_TEXTURE_FORMAT(isi16Format),
	KALVOREN_TEXTURE_FORMAT(isu16Format),
	KALVOREN_TEXTURE_FORMAT(isf16Format),
	KALVOREN_TEXTURE_FORMAT(is16BitFormat),
	KALVOREN_TEXTURE_FORMAT(isi32Format),
	KALVOREN_TEXTURE_FORMAT(isu32Format),
	KALVOREN_TEXTURE_FORMAT(isf32Format),
	KALVOREN_TEXTURE_FORMAT(is32BitFormat),
	KALVOREN_TEXTURE_FORMAT(isi64Format),
	KALVOREN_TEXTURE_FORMAT(isu64Format),
	KALVOREN_TEXTURE_FORMAT(isf64Format),
	KALVOREN_TEXTURE_FORMAT(is64BitFormat),
	KALVOREN_TEXTURE_FORMAT(isBC15Format),
	KALVOREN_TEXTURE_FORMAT(isBC67Format),
	KALVOREN_TEXTURE_FORMAT(isETC2Format),
	KALVOREN_TEXTURE_FORMAT(isASTCFormat),
	formatSizes<Texture>(),
	accessor<"getFlags", "(void) -> Texture.Flags", "flags">(memberCall<&Texture::getFlags>),
	Head::hasFlag<"Texture::hasFlag", "(Texture.Flags flags) -> bool">(),
	Head::hasFlags<"Texture::hasFlags", "(Texture.Flags flags) -> bool">(),
	accessor<"getFlagsName", "(void) -> String", "flags_name">(memberCall<&Texture::getFlagsName>),
	accessor<"getMultisample", "(void) -> uint32_t", "multisample">(memberCall<&Texture::getMultisample>),
	method<"Texture::hasMultisample">(overload<"(void) -> bool">([](Texture &texture) { return texture.hasMultisample(); })),
	KALVOREN_TEXTURE_LEVEL(getWidth, "uint32_t"),
	KALVOREN_TEXTURE_WHOLE("width", getWidth),
	KALVOREN_TEXTURE_LEVEL(getHeight, "uint32_t"),
	KALVOREN_TEXTURE_WHOLE("height", getHeight),
	KALVOREN_TEXTURE_LEVEL(getDepth, "uint32_t"),
	KALVOREN_TEXTURE_WHOLE("depth", getDepth),
	accessor<"getFaces", "(void) -> uint32_t", "faces">(memberCall<&Texture::getFaces>),
	accessor<"getLayers", "(void) -> uint32_t", "layers">(memberCall<&Texture::getLayers>),
	accessor<"getMipmaps", "(void) -> uint32_t", "mipmaps">(memberCall<&Texture::getMipmaps>),
	method<"Texture::findMipmap">(
		overload<"(const Size size) -> uint32_t", "O">([](Texture &texture, const Size &size) { return texture.findMipmap(size); })),
	method<"Texture::hasFaces">(overload<"(void) -> bool">([](Texture &texture) { return texture.getFaces() > 1; })),
	method<"Texture::hasLayers">(overload<"(void) -> bool">([](Texture &texture) { return texture.getLayers() > 1; })),
	method<"Texture::hasMipmaps">(overload<"(void) -> bool">([](Texture &texture) { return texture.getMipmaps() > 1; })),
	KALVOREN_TEXTURE_LEVEL(getSize, "Size"),
	KALVOREN_TEXTURE_WHOLE("size", getSize),
	KALVOREN_TEXTURE_LEVEL(getRegion, "Region"),
	KALVOREN_TEXTURE_WHOLE("region", getRegion),
	KALVOREN_TEXTURE_LEVEL(getSlice, "Slice"),
	KALVOREN_TEXTURE_WHOLE("slice", getSlice),
	accessor<"getTileWidth", "(void) -> uint32_t", "tile_width">(memberCall<&Texture::getTileWidth>),
	accessor<"getTileHeight", "(void) -> uint32_t", "tile_height">(memberCall<&Texture::getTileHeight>),
	accessor<"getTileDepth", "(void) -> uint32_t", "tile_depth">(memberCall<&Texture::getTileDepth>),
	accessor<"getTileMipmaps", "(void) -> uint32_t", "tile_mipmaps">(memberCall<&Texture::getTileMipmaps>),
	accessor<"getTileSize", "(void) -> Size", "tile_size">(memberCall<&Texture::getTileSize>),
	accessor<"getDescription", "(void) -> String", "description">(memberCall<&Texture::getDescription>),
	accessor<"getMemory", "(void) -> size_t", "memory">(memberCall<&Texture::getMemory>));

#undef KALVOREN_TEXTURE_FORMAT
#undef KALVOREN_TEXTURE_LEVEL
#undef KALVOREN_TEXTURE_WHOLE

// The values come straight from the engine's enumerators, so a renumbered flag follows on the next
// build, but a new enumerator stays invisible to Python until it gets a row. The quoted name is a
// plain string that the compiler doesn't compare with the value beside it, so a mismatched pair
// would still build. These are the numbers that the integer type and flags arguments of the
// methods above take, and flags may be joined with a bitwise or before they are passed.
const Constant Texture_constants[] = {
	{"TypeUnknown", Texture::TypeUnknown},
	{"Type2D", Texture::Type2D},
	{"Type3D", Texture::Type3D},
	{"TypeCube", Texture::TypeCube},
	{"NumTypes", Texture::NumTypes},
	{"FlagNone", Texture::FlagNone},
	{"FlagRead", Texture::FlagRead},
	{"FlagWrite", Texture::FlagWrite},
	{"FlagTarget", Texture::FlagTarget},
	{"FlagBuffer", Texture::FlagBuffer},
	{"FlagSource", Texture::FlagSource},
	{"FlagSparse", Texture::FlagSparse},
	{"FlagShared", Texture::FlagShared},
	{"FlagExtern", Texture::FlagExtern},
	{"FlagInterop", Texture::FlagInterop},
	{"FlagSurface", Texture::FlagSurface},
	{"FlagMutable", Texture::FlagMutable},
	{"FlagMipmaps", Texture::FlagMipmaps},
	{"FlagGenerate", Texture::FlagGenerate},
	{"FlagFormatNorm", Texture::FlagFormatNorm},
	{"FlagFormatSRGB", Texture::FlagFormatSRGB},
	{"FlagFormatSigned", Texture::FlagFormatSigned},
	{"FlagMultisample2", Texture::FlagMultisample2},
	{"FlagMultisample4", Texture::FlagMultisample4},
	{"FlagMultisample8", Texture::FlagMultisample8},
	{"FlagClearOne", Texture::FlagClearOne},
	{"FlagClearZero", Texture::FlagClearZero},
	{"FlagClearNormal", Texture::FlagClearNormal},
	{"FlagMultisample", Texture::FlagMultisample},
	{"DefaultFlags", Texture::DefaultFlags},
	{"NumFlags", Texture::NumFlags},
};

} // namespace

} // namespace Kalvoren

// This stands outside the namespace yet names objects declared inside it, so the macro itself has
// to bring them into scope. Designated initialisers must follow the order of the fields in the
// structure they fill, so a new one can't be put just anywhere. It is the counterpart of the
// declaration in the header.
KALVOREN_HANDLE_DEFINE(Texture, {.init = Texture_init, .methods = Texture_members.methods, .getsets = Texture_members.getsets, .constants = Texture_constants})
