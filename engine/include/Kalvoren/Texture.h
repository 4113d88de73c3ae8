// Device textures and texture tables, in host memory.
//
// A texture keeps its type, format, size, layers, faces, mipmaps and flags and owns zero-filled
// host memory for every face, layer and mipmap level, block formats counted in whole blocks.
// Mipmap queries past the texture's levels answer 0 (an empty size, region or slice).
#pragma once

#include <Kalvoren/Format.h>
#include <Kalvoren/HandleClass.h>
#include <Kalvoren/Platform.h>
#include <Kalvoren/String.h>
#include <Kalvoren/math/Records.h>

namespace Kalvoren {

class KALVOREN_API Texture : public HandleBase {
	KALVOREN_HANDLE_CLASS(Texture)

	enum Type : uint32_t {
		TypeUnknown = 0,
		Type2D,
		Type3D,
		TypeCube,
		NumTypes,
	};

	enum Flags : uint32_t {
		FlagNone = 0,
		FlagRead = 1u << 0,
		FlagWrite = 1u << 1,
		FlagTarget = 1u << 2,
		FlagBuffer = 1u << 3,
		FlagSource = 1u << 4,
		FlagSparse = 1u << 5,
		FlagShared = 1u << 6,
		FlagExtern = 1u << 7,
		FlagInterop = 1u << 8,
		FlagSurface = 1u << 9,
		FlagMutable = 1u << 10,
		FlagMipmaps = 1u << 11,
		FlagGenerate = 1u << 12,
		FlagFormatNorm = 1u << 13,
		FlagFormatSRGB = 1u << 14,
		FlagFormatSigned = 1u << 15,
		FlagMultisample2 = 1u << 16,
		FlagMultisample4 = 1u << 17,
		FlagMultisample8 = 1u << 18,
		FlagClearOne = 1u << 19,
		FlagClearZero = 1u << 20,
		FlagClearNormal = 1u << 21,
		FlagMultisample = FlagMultisample2 | FlagMultisample4 | FlagMultisample8,
		DefaultFlags = FlagNone,
		NumFlags = 22,
	};

	Platform getPlatform() const;
	uint32_t getIndex() const;

	// Frees the storage: the texture is no longer created.
	void clear();
	bool isCreated() const;

	void setName(const char *name);
	String getName() const;

	// Creation. Sizes of 0, a depth past 1 for 2D and cube textures, an unknown type or format,
	// a cube that is not square and memory past Buffer::MaxSize fail and leave the texture as
	// it was. FlagMipmaps gives the whole mipmap chain; a multisample flag 2, 4 or 8 samples.
	bool create(Type type, Format format, const Size &size, uint32_t layers, Flags flags = DefaultFlags);
	bool create2D(Format format, uint32_t width, uint32_t height, uint32_t layers, Flags flags = DefaultFlags);
	bool create2D(Format format, uint32_t width, uint32_t height, Flags flags = DefaultFlags);
	bool create2D(Format format, uint32_t size, Flags flags = DefaultFlags);
	bool create3D(Format format, uint32_t width, uint32_t height, uint32_t depth, Flags flags = DefaultFlags);
	bool create3D(Format format, uint32_t size, Flags flags = DefaultFlags);
	bool createCube(Format format, uint32_t size, uint32_t layers, Flags flags = DefaultFlags);
	bool createCube(Format format, uint32_t size, Flags flags = DefaultFlags);

	Type getType() const;
	const char *getTypeName() const;
	static const char *getTypeName(Type type);

	Format getFormat() const;
	Flags getFlags() const;
	String getFlagsName() const;
	uint32_t getMultisample() const;
	bool hasMultisample() const;

	// Whole texture and per mipmap level (each level halves, down to 1).
	uint32_t getWidth() const;
	uint32_t getHeight() const;
	uint32_t getDepth() const;
	uint32_t getWidth(uint32_t mipmap) const;
	uint32_t getHeight(uint32_t mipmap) const;
	uint32_t getDepth(uint32_t mipmap) const;
	uint32_t getFaces() const;
	uint32_t getLayers() const;
	uint32_t getMipmaps() const;
	// The level whose size is the given size; Maxu32 when none is.
	uint32_t findMipmap(const Size &size) const;
	Size getSize() const;
	Size getSize(uint32_t mipmap) const;
	Region getRegion() const;
	Region getRegion(uint32_t mipmap) const;
	// Every face and layer of the whole chain, or of one level.
	Slice getSlice() const;
	Slice getSlice(uint32_t mipmap) const;

	// The sparse tile of the format (64 KiB of texels), for sparse textures; 0 otherwise.
	uint32_t getTileWidth() const;
	uint32_t getTileHeight() const;
	uint32_t getTileDepth() const;
	uint32_t getTileMipmaps() const;
	Size getTileSize() const;

	String getDescription() const;
	// Bytes of host memory the texture holds.
	size_t getMemory() const;
};

inline Texture::Flags operator|(Texture::Flags a, Texture::Flags b) { return Texture::Flags(uint32_t(a) | uint32_t(b)); }

class KALVOREN_API TextureTable : public HandleBase {
	KALVOREN_HANDLE_CLASS(TextureTable)

	Platform getPlatform() const;
	uint32_t getIndex() const;

	void clear();
	bool isCreated() const;

	void setName(const char *name);
	String getName() const;

	// A table of size empty entries for textures of one type.
	bool create(Texture::Type type, uint32_t size);
	Texture::Type getType() const;
	const char *getTypeName() const;
	uint32_t getSize() const;

	// The texture at index (an empty handle past the size or for an empty entry).
	Texture get(uint32_t index) const;
	bool isOwner(uint32_t index) const;
	size_t getMemory() const;

	static constexpr uint32_t MaxSize = 1u << 20;
};

} // namespace Kalvoren
