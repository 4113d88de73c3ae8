/*
 * Checks, measures and allocates the storage of textures, and answers questions about their shape.
 * The create methods record the call and end in createTexture(), which lays out the levels in a
 * scratch object, allocates the memory and only then fills in the real object. getSurfaceSize()
 * and getOffset() describe the layout inside that memory, and contains() tells whether a slice
 * lies within the texture. The getters read the same object through the handle and fall back to a
 * fixed value when the handle has none. clear() drops the storage and shape, after which the
 * texture has to be created again.
 */
#include "source/graphics/Objects.h"

#include "source/media/FormatLayout.h"

namespace Kalvoren {

namespace {

// Handed to flagsName() together with NumFlags. The assert below catches a missing or extra name,
// but not two names that have changed places.
const char *const texture_flag_names[] = {
	"Read", "Write", "Target", "Buffer", "Source", "Sparse", "Shared", "Extern", "Interop", "Surface", "Mutable",
	"Mipmaps", "Generate", "FormatNorm", "FormatSRGB", "FormatSigned", "Multisample2", "Multisample4",
	"Multisample8", "ClearOne", "ClearZero", "ClearNormal",
};
static_assert(sizeof(texture_flag_names) / sizeof(texture_flag_names[0]) == Texture::NumFlags);

// One bit for each of the 22 names above, so 0x3fffff; createTexture() refuses a flag outside it.
// The shift needs NumFlags to stay below 32.
constexpr uint32_t AllTextureFlags = (1u << Texture::NumFlags) - 1;

const char *const texture_type_names[Texture::NumTypes] = {"Unknown", "2D", "3D", "Cube"};

// Rounds up, so a partly covered block counts as a whole one: 5 texels in blocks of 4 take 2
// blocks. The block size must not be zero.
uint32_t blocks(uint32_t size, uint32_t block) { return (size + block - 1) / block; }

// Bytes of one face of one layer at a level, or 0 when they overflow.
size_t surfaceSize(Format format, uint32_t width, uint32_t height, uint32_t depth) {
	// Counts whole blocks across and down: 10x6 texels in 4x4 blocks of 16 bytes are 3 by 2
	// blocks, or 96 bytes. Depth is multiplied in as plain slices.
	size_t ret = getFormatBlockSize(format);
	uint32_t bw = getFormatBlockWidth(format), bh = getFormatBlockHeight(format);
	// Leaving here also keeps blocks() from dividing by zero. The caller sees the same 0 as for an
	// overflow.
	if(ret == 0 || bw == 0 || bh == 0) return 0;
	if(__builtin_mul_overflow(ret, size_t(blocks(width, bw)), &ret)) return 0;
	if(__builtin_mul_overflow(ret, size_t(blocks(height, bh)), &ret)) return 0;
	if(__builtin_mul_overflow(ret, size_t(depth), &ret)) return 0;
	return ret;
}

// Halves the largest side down to 1 and counts the steps, so the longest side alone decides:
// 256x16 gives 9 levels. A side that is no power of two rounds down, and 300 gives 9 as well.
uint32_t mipmapCount(uint32_t width, uint32_t height, uint32_t depth) {
	uint32_t size = std::max(width, std::max(height, depth)), ret = 1;
	while(size > 1) size >>= 1, ret++;
	return ret;
}

// Lays out and allocates a texture with the given number of levels (0: as the flags say); the
// object is changed only on success.
bool createTexture(TextureObject *object, Texture::Type type, Format format, uint32_t width, uint32_t height, uint32_t depth,
	uint32_t layers, Texture::Flags flags, const char *method, uint32_t levels = 0) {
	// A handle without an object fails without a message; the checks below each report the name of
	// the public method that was called.
	if(object == nullptr) return false;
	if(type == Texture::TypeUnknown || type >= Texture::NumTypes) {
		graphicsError("Texture::%s(): invalid type %u", method, static_cast<uint32_t>(type));
		return false;
	}
	if(format == FormatUnknown || format >= FormatNumFormats) {
		graphicsError("Texture::%s(): invalid format %u", method, static_cast<uint32_t>(format));
		return false;
	}
	if(flags & ~AllTextureFlags) {
		graphicsError("Texture::%s(): invalid flags 0x%x", method, static_cast<uint32_t>(flags));
		return false;
	}
	// Only a 3D texture may be deeper than 1, and the faces of a cube must be square. Zero is
	// refused for each dimension and for the layers, so the size computed below is zero only on
	// failure.
	if(width == 0 || height == 0 || depth == 0 || layers == 0 || (type != Texture::Type3D && depth != 1) ||
		(type == Texture::TypeCube && width != height)) {
		graphicsError("Texture::%s(): invalid size %ux%ux%u with %u layers", method, width, height, depth, layers);
		return false;
	}
	// When several multisample flags are set, the highest one wins.
	uint32_t multisample = 1;
	if(flags & Texture::FlagMultisample8) multisample = 8;
	else if(flags & Texture::FlagMultisample4) multisample = 4;
	else if(flags & Texture::FlagMultisample2) multisample = 2;
	// The layout is worked out in this scratch object, because getSurfaceSize() reads its input
	// from the fields of an object. The texture passed in keeps its old state if a later check
	// fails.
	TextureObject next;
	next.type = type;
	next.format = format;
	next.flags = flags;
	next.width = width;
	next.height = height;
	next.depth = depth;
	next.layers = layers;
	next.faces = type == Texture::TypeCube ? 6 : 1;
	// The longest chain this size allows. An explicit level count wins over FlagMipmaps and may
	// not exceed that chain; without either, the texture has one level.
	uint32_t full = mipmapCount(width, height, type == Texture::Type3D ? depth : 1);
	next.mipmaps = levels != 0 ? levels : (flags & Texture::FlagMipmaps) ? full : 1;
	if(next.mipmaps > full) {
		graphicsError("Texture::%s(): %u levels for %ux%ux%u", method, levels, width, height, depth);
		return false;
	}
	next.multisample = multisample;
	size_t total = 0;
	// Adds up the levels, each multiplied by faces and layers. With 4 bytes a texel, levels of
	// 4x4, 2x2 and 1x1 take 64 + 16 + 4 = 84 bytes, and a cube of one layer takes 504.
	for(uint32_t mipmap = 0; mipmap < next.mipmaps; mipmap++) {
		size_t size = next.getSurfaceSize(mipmap);
		// A zero total stands for failure after the loop, so it must be reset here: the levels
		// already added would otherwise pass for a complete size.
		if(size == 0 || __builtin_mul_overflow(size, size_t(next.faces) * layers, &size) || __builtin_add_overflow(total, size, &total)) {
			total = 0;
			break;
		}
	}
	// Samples multiply the whole chain, so they come in last, and the upper limit is tested on the
	// final byte count.
	if(total == 0 || __builtin_mul_overflow(total, size_t(multisample), &total) || total > Buffer::MaxSize) {
		graphicsError("Texture::%s(): %ux%ux%u with %u layers is too large", method, width, height, depth, layers);
		return false;
	}
	// The last step that can fail. The fields below are written only once the memory is there, so
	// they describe storage that exists.
	if(!object->memory.allocate(total)) {
		graphicsError("Texture::%s(): can't allocate %zu bytes", method, total);
		return false;
	}
	object->type = next.type;
	object->format = format;
	object->flags = flags;
	object->width = width;
	object->height = height;
	object->depth = depth;
	object->layers = layers;
	object->faces = next.faces;
	object->mipmaps = next.mipmaps;
	object->multisample = multisample;
	// A platform that is already set stays; only an unknown one is filled in.
	if(object->platform == PlatformUnknown) object->platform = StandInPlatform;
	object->created = true;
	return true;
}

} // namespace

// Entry for callers that choose the level count themselves; 0 leaves the choice to FlagMipmaps.
// Unlike the public create methods, it writes no journal entry, and the caller supplies the name
// used in error messages.
bool createTextureLevels(Texture &texture, Texture::Type type, Format format, const Size &size, uint32_t layers, uint32_t mipmaps,
	Texture::Flags flags, const char *method) {
	return createTexture(GraphicsAccess::get<TextureObject>(texture), type, format, size.width, size.height, size.depth, layers, flags, method,
		mipmaps);
}

// A level past the chain has size 0, which createTexture() relies on only for valid levels but
// getOffset() also meets at the end of the chain.
size_t TextureObject::getSurfaceSize(uint32_t mipmap) const {
	if(mipmap >= mipmaps) return 0;
	return surfaceSize(format, getWidth(mipmap), getHeight(mipmap), getDepth(mipmap));
}

// Levels follow one another, largest first; within a level the layers follow one another, each
// with its faces together. For a cube with 2 layers, level 1, layer 1, face 2 comes after the 12
// surfaces of level 0 and 1 * 6 + 2 = 8 surfaces of level 1. The arguments are not checked here.
size_t TextureObject::getOffset(uint32_t mipmap, uint32_t layer, uint32_t face) const {
	size_t ret = 0;
	for(uint32_t i = 0; i < mipmap; i++) ret += getSurfaceSize(i) * faces * layers;
	return ret + (size_t(layer) * faces + face) * getSurfaceSize(mipmap);
}

// Each start is tested before it is subtracted, so the difference can't wrap, and comparing
// against what remains avoids a sum that could. With 6 faces, starting at 4 and asking for 3 fails
// because only 2 remain. An empty slice is not contained.
bool TextureObject::contains(const Slice &slice) const {
	return slice.faces != 0 && slice.layers != 0 && slice.mipmaps != 0 && slice.face < faces && slice.faces <= faces - slice.face &&
		slice.layer < layers && slice.layers <= layers - slice.layer && slice.mipmap < mipmaps && slice.mipmaps <= mipmaps - slice.mipmap;
}

KALVOREN_HANDLE_DEFINE(Texture, TextureObject)
KALVOREN_HANDLE_HEAD(Texture, TextureObject)
KALVOREN_HANDLE_NAME(Texture, TextureObject)

void Texture::clear() {
	TextureObject *object = GraphicsAccess::get<TextureObject>(*this);
	if(object == nullptr) return;
	// Platform, index and name outlive the storage, so the same handle can be created again under
	// its name.
	Platform platform = object->platform;
	uint32_t index = object->index;
	String name = object->name;
	object->memory.release();
	object->type = TypeUnknown;
	object->format = FormatUnknown;
	object->flags = FlagNone;
	object->width = object->height = object->depth = 0;
	object->faces = object->layers = object->mipmaps = 0;
	// Goes back to 1 and not 0, which is why getMultisample() has to look at created as well.
	object->multisample = 1;
	object->created = false;
	object->platform = platform;
	object->index = index;
	object->name = name;
}

bool Texture::isCreated() const {
	const TextureObject *object = GraphicsAccess::get<TextureObject>(*this);
	return object != nullptr && object->created;
}

// The call is recorded before its arguments are checked, so failed calls are in the journal too.
bool Texture::create(Type type, Format format, const Size &size, uint32_t layers, Flags flags) {
	Journal::record("Texture::create(%u, %u, %ux%ux%u, %u, %u)", uint32_t(type), uint32_t(format), size.width, size.height, size.depth,
		layers, uint32_t(flags));
	return createTexture(GraphicsAccess::get<TextureObject>(*this), type, format, size.width, size.height, size.depth, layers, flags, "create");
}
// The variants go straight to createTexture() instead of through create(), so a call leaves one
// journal entry and errors carry the name of the variant used.
bool Texture::create2D(Format format, uint32_t width, uint32_t height, uint32_t layers, Flags flags) {
	Journal::record("Texture::create2D(%u, %u, %u, %u, %u)", uint32_t(format), width, height, layers, uint32_t(flags));
	return createTexture(GraphicsAccess::get<TextureObject>(*this), Type2D, format, width, height, 1, layers, flags, "create2D");
}
bool Texture::create2D(Format format, uint32_t width, uint32_t height, Flags flags) {
	Journal::record("Texture::create2D(%u, %u, %u, %u)", uint32_t(format), width, height, uint32_t(flags));
	return createTexture(GraphicsAccess::get<TextureObject>(*this), Type2D, format, width, height, 1, 1, flags, "create2D");
}
bool Texture::create2D(Format format, uint32_t size, Flags flags) {
	Journal::record("Texture::create2D(%u, %u, %u)", uint32_t(format), size, uint32_t(flags));
	return createTexture(GraphicsAccess::get<TextureObject>(*this), Type2D, format, size, size, 1, 1, flags, "create2D");
}
bool Texture::create3D(Format format, uint32_t width, uint32_t height, uint32_t depth, Flags flags) {
	Journal::record("Texture::create3D(%u, %u, %u, %u, %u)", uint32_t(format), width, height, depth, uint32_t(flags));
	return createTexture(GraphicsAccess::get<TextureObject>(*this), Type3D, format, width, height, depth, 1, flags, "create3D");
}
bool Texture::create3D(Format format, uint32_t size, Flags flags) {
	Journal::record("Texture::create3D(%u, %u, %u)", uint32_t(format), size, uint32_t(flags));
	return createTexture(GraphicsAccess::get<TextureObject>(*this), Type3D, format, size, size, size, 1, flags, "create3D");
}
// One size serves for width and height, so the square test for cubes holds. The layers count whole
// cubes, each with six faces.
bool Texture::createCube(Format format, uint32_t size, uint32_t layers, Flags flags) {
	Journal::record("Texture::createCube(%u, %u, %u, %u)", uint32_t(format), size, layers, uint32_t(flags));
	return createTexture(GraphicsAccess::get<TextureObject>(*this), TypeCube, format, size, size, 1, layers, flags, "createCube");
}
bool Texture::createCube(Format format, uint32_t size, Flags flags) {
	Journal::record("Texture::createCube(%u, %u, %u)", uint32_t(format), size, uint32_t(flags));
	return createTexture(GraphicsAccess::get<TextureObject>(*this), TypeCube, format, size, size, 1, 1, flags, "createCube");
}

// Reads one field of the object, or gives the fallback when the handle has no object. The created
// mark is not consulted.
#define KALVOREN_TEXTURE_GET(TYPE, NAME, FIELD, FAILURE) \
	TYPE Texture::NAME() const { \
		const TextureObject *object = GraphicsAccess::get<TextureObject>(*this); \
		return object != nullptr ? object->FIELD : FAILURE; \
	}
KALVOREN_TEXTURE_GET(Texture::Type, getType, type, TypeUnknown)
KALVOREN_TEXTURE_GET(Format, getFormat, format, FormatUnknown)
KALVOREN_TEXTURE_GET(Texture::Flags, getFlags, flags, FlagNone)
KALVOREN_TEXTURE_GET(uint32_t, getWidth, width, 0)
KALVOREN_TEXTURE_GET(uint32_t, getHeight, height, 0)
KALVOREN_TEXTURE_GET(uint32_t, getDepth, depth, 0)
KALVOREN_TEXTURE_GET(uint32_t, getFaces, faces, 0)
KALVOREN_TEXTURE_GET(uint32_t, getLayers, layers, 0)
KALVOREN_TEXTURE_GET(uint32_t, getMipmaps, mipmaps, 0)
KALVOREN_TEXTURE_GET(size_t, getMemory, memory.getSize(), 0)
#undef KALVOREN_TEXTURE_GET

uint32_t Texture::getMultisample() const {
	// Zero means there is no created texture, and 1 a texture with a single sample.
	const TextureObject *object = GraphicsAccess::get<TextureObject>(*this);
	return object != nullptr && object->created ? object->multisample : 0;
}
bool Texture::hasMultisample() const { return getMultisample() > 1; }

const char *Texture::getTypeName() const { return getTypeName(getType()); }
// Null for a type outside the table; TypeUnknown still has a name.
const char *Texture::getTypeName(Type type) { return type < NumTypes ? texture_type_names[type] : nullptr; }

String Texture::getFlagsName() const { return flagsName(getFlags(), texture_flag_names, NumFlags); }

uint32_t Texture::getWidth(uint32_t mipmap) const {
	const TextureObject *object = GraphicsAccess::get<TextureObject>(*this);
	return object != nullptr ? object->getWidth(mipmap) : 0;
}
uint32_t Texture::getHeight(uint32_t mipmap) const {
	const TextureObject *object = GraphicsAccess::get<TextureObject>(*this);
	return object != nullptr ? object->getHeight(mipmap) : 0;
}
uint32_t Texture::getDepth(uint32_t mipmap) const {
	const TextureObject *object = GraphicsAccess::get<TextureObject>(*this);
	return object != nullptr ? object->getDepth(mipmap) : 0;
}

// Finds the first level whose three sides all match exactly, and gives String::Maxu32 when none
// does. A 2D texture needs a depth of 1 in the size asked for.
uint32_t Texture::findMipmap(const Size &size) const {
	const TextureObject *object = GraphicsAccess::get<TextureObject>(*this);
	if(object == nullptr) return String::Maxu32;
	for(uint32_t mipmap = 0; mipmap < object->mipmaps; mipmap++) {
		if(object->getWidth(mipmap) == size.width && object->getHeight(mipmap) == size.height && object->getDepth(mipmap) == size.depth) {
			return mipmap;
		}
	}
	return String::Maxu32;
}

Size Texture::getSize() const { return Size(getWidth(), getHeight(), getDepth()); }
Size Texture::getSize(uint32_t mipmap) const { return Size(getWidth(mipmap), getHeight(mipmap), getDepth(mipmap)); }
Region Texture::getRegion() const { return Region(0, 0, 0, getWidth(), getHeight(), getDepth()); }
Region Texture::getRegion(uint32_t mipmap) const { return Region(0, 0, 0, getWidth(mipmap), getHeight(mipmap), getDepth(mipmap)); }

Slice Texture::getSlice() const {
	// Each pair is a start and a count, so this covers the whole texture.
	Slice ret(Layer(0, getLayers()), Face(0, getFaces()), Mipmap(0, getMipmaps()));
	return ret;
}

Slice Texture::getSlice(uint32_t mipmap) const {
	// The zero counts make a slice that contains() refuses, so a level past the chain can't be
	// mistaken for a real one.
	if(mipmap >= getMipmaps()) return Slice(Layer(0, 0), Face(0, 0), Mipmap(0, 0));
	return Slice(Layer(0, getLayers()), Face(0, getFaces()), Mipmap(mipmap, 1));
}

// A sparse tile holds 64 KiB: 256x256 bytes of texels in 2D, 32x32x64 in 3D.
uint32_t Texture::getTileWidth() const { return getTileSize().width; }
uint32_t Texture::getTileHeight() const { return getTileSize().height; }
uint32_t Texture::getTileDepth() const { return getTileSize().depth; }
uint32_t Texture::getTileMipmaps() const {
	const TextureObject *object = GraphicsAccess::get<TextureObject>(*this);
	// This test must come before the comparison below: getTileSize() gives zeros for a texture
	// that is not sparse, and every level would pass as large enough.
	if(object == nullptr || !object->created || !(object->flags & FlagSparse)) return 0;
	Size tile = getTileSize();
	// Counts levels from the largest down until one is narrower or lower than a tile. With a
	// 128x128 tile, level sides of 1024, 512, 256, 128 and 64 give 4.
	uint32_t ret = 0;
	while(ret < object->mipmaps && object->getWidth(ret) >= tile.width && object->getHeight(ret) >= tile.height) ret++;
	return ret;
}
Size Texture::getTileSize() const {
	const TextureObject *object = GraphicsAccess::get<TextureObject>(*this);
	if(object == nullptr || !object->created || !(object->flags & FlagSparse)) return Size(0, 0, 0);
	uint32_t block = getFormatBlockSize(object->format);
	// How many blocks fit a tile; for compressed formats the result is scaled to texels by the
	// block sides at the end.
	uint32_t texels = block != 0 ? 65536 / block : 0;
	uint32_t bw = getFormatBlockWidth(object->format), bh = getFormatBlockHeight(object->format);
	if(object->type == Type3D) {
		// Finds the largest power of two whose cube still fits, and the depth takes the rest.
		// Blocks of 4 bytes leave 16384: side 16 fits, 32 does not, and the depth is 16384 / 256 =
		// 64.
		uint32_t side = 1;
		while(side * side * side * 8 <= texels) side *= 2;
		return Size(side * bw, side * bh, texels / (side * side));
	}
	// The width doubles while a square of that width fits twice, and the height takes the rest.
	// Blocks of 8 bytes leave 8192, which gives 128 by 64; with 4x4 texels in a block the tile is
	// 512x256.
	uint32_t width = 1;
	while(width * width * 2 <= texels) width *= 2;
	return Size(width * bw, (texels / width) * bh, 1);
}

String Texture::getDescription() const {
	const TextureObject *object = GraphicsAccess::get<TextureObject>(*this);
	if(object == nullptr || !object->created) return String();
	// Optional parts are added only when they say something: depth for 3D, and the counts when
	// above one. A 2D texture of 512x256 with a full chain ends in "512x256 10 mipmaps".
	String ret = String::format("%s %s %ux%u", getTypeName(object->type), getFormatText(object->format), object->width, object->height);
	if(object->type == Type3D) ret.append(String::format("x%u", object->depth));
	if(object->layers > 1) ret.append(String::format(" %u layers", object->layers));
	if(object->mipmaps > 1) ret.append(String::format(" %u mipmaps", object->mipmaps));
	if(object->multisample > 1) ret.append(String::format(" %ux", object->multisample));
	return ret;
}

} // namespace Kalvoren
