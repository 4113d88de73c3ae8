/*
 * Converts one plane of pixels to rows of compressed blocks and back. encodeBlocks and
 * decodeBlocks choose a route by format: whole-image squish calls for BC1 to BC3, runASTC for
 * ASTC, and forBlocks with a function per block for unsigned BC4 and BC5, BC6H and BC7. squish and
 * the ASTC library are looked up on each call that needs them, and a null lookup ends that call
 * with false. Standard exceptions, such as a failed vector allocation, are caught in these two
 * functions and become a logged false.
 */
#include "source/media/BlockCodec.h"
#include "libraries/ASTCLibrary.h"
#include "libraries/SquishLibrary.h"
#include "source/media/BlockBC67.h"
#include "source/media/ImagePixels.h"

#include <Kalvoren/Log.h>

#include <cstring>
#include <memory>
#include <vector>

namespace Kalvoren {

namespace {

// The result doubles as a test: 0 means that squish's whole-image calls do not handle the format.
// BC4 and BC5 give 0 too, since they go block by block through encodeBC4Block and decodeBC4Block.
int getSquishFlags(Format format) {
	switch(format) {
		case FormatBC1RGBu8n:
		case FormatBC1RGBu8ns:
		case FormatBC1RGBAu8n:
		case FormatBC1RGBAu8ns: return squish::kDxt1;
		case FormatBC2RGBAu8n:
		case FormatBC2RGBAu8ns: return squish::kDxt3;
		case FormatBC3RGBAu8n:
		case FormatBC3RGBAu8ns: return squish::kDxt5;
		default: return 0;
	}
}

// Widens pixels of a one to four component 8-bit format to RGBA and back.
void toRGBA(const uint8_t *src, uint32_t components, size_t count, uint8_t *dest) {
	for(size_t i = 0; i < count; i++, src += components, dest += 4) {
		dest[0] = dest[1] = dest[2] = 0;
		// Alpha starts opaque because memcpy overwrites just the components the source has. A
		// three-component texel 10 20 30 becomes 10 20 30 255, so BC1 RGB data reaches squish
		// without transparent texels.
		dest[3] = 255;
		std::memcpy(dest, src, components);
	}
}

void fromRGBA(const uint8_t *src, uint32_t components, size_t count, uint8_t *dest) {
	for(size_t i = 0; i < count; i++, src += 4, dest += components) std::memcpy(dest, src, components);
}

// Ties the astcenc context to a scope, so each return of runASTC after this point frees it. The
// library is held by reference and has to outlive the object.
struct ASTCContext {
	explicit ASTCContext(const ASTCLibrary &astcenc) : astcenc(astcenc) {}
	~ASTCContext() {
		if(context != nullptr) astcenc.astcenc_context_free(context);
	}
	const ASTCLibrary &astcenc;
	astcenc_context *context = nullptr;
};

// Serves both directions with one body. When encode is true, pixels is the input and blocks the
// output; otherwise the roles swap, which is why neither pointer is const.
bool runASTC(const char *function, Format format, uint8_t *pixels, uint32_t width, uint32_t height, uint8_t *blocks, Image::Flags flags, bool encode) {
	const ASTCLibrary *astcenc = library<ASTCLibrary>(function);
	if(astcenc == nullptr) return false;
	bool hdr = isFloatFormat(format);
	// Float formats take the HDR profile, whose pixels are 16-bit floats. The others hold 8-bit
	// pixels, and sRGB forms need their own profile because the curve is part of how the blocks
	// are read.
	astcenc_profile profile = hdr ? ASTCENC_PRF_HDR : (isSRGBFormat(format) ? ASTCENC_PRF_LDR_SRGB : ASTCENC_PRF_LDR);
	float quality = (flags & Image::FlagBest) ? ASTCENC_PRE_THOROUGH : ((flags & Image::FlagFast) ? ASTCENC_PRE_FASTEST : ASTCENC_PRE_FAST);
	astcenc_config config;
	uint32_t bw = getFormatBlockWidth(format), bh = getFormatBlockHeight(format);
	if(astcenc->astcenc_config_init(profile, bw, bh, 1, quality, encode ? 0 : ASTCENC_FLG_DECOMPRESS_ONLY, &config) != ASTCENC_SUCCESS) return false;
	ASTCContext context(*astcenc);
	// The context is allocated for one thread, so the compress and decompress calls below pass
	// thread index 0.
	astcenc_error error = astcenc->astcenc_context_alloc(&config, 1, &context.context);
	if(error != ASTCENC_SUCCESS) {
		Log::printf(Log::Error, "Image: ASTC %s\n", astcenc->astcenc_get_error_string(error));
		return false;
	}
	void *slices[1] = {pixels};
	astcenc_image image = {width, height, 1, hdr ? ASTCENC_TYPE_F16 : ASTCENC_TYPE_U8, slices};
	astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
	// Partial blocks at the right and bottom edges count as whole ones, at 16 bytes each. A 10x10
	// image in 8x5 blocks needs (10 + 7) / 8 = 2 across and (10 + 4) / 5 = 2 down: 4 blocks, 64
	// bytes.
	size_t size = size_t((width + bw - 1) / bw) * ((height + bh - 1) / bh) * 16;
	error = encode ? astcenc->astcenc_compress_image(context.context, &image, &swizzle, blocks, size, 0)
				   : astcenc->astcenc_decompress_image(context.context, blocks, size, &image, &swizzle, 0);
	if(error != ASTCENC_SUCCESS) {
		Log::printf(Log::Error, "Image: ASTC %s\n", astcenc->astcenc_get_error_string(error));
		return false;
	}
	return true;
}

// Runs a 4x4 block function over a plane of four-channel texels of size bytes each; edge blocks
// repeat their last texels.
template <class Function> void forBlocks(uint32_t width, uint32_t height, size_t texel, uint8_t *pixels, Function function) {
	// Room for 16 texels of up to 16 bytes. The pixel formats used with it need at most 6 bytes,
	// for RGBf16.
	uint8_t block[16 * 16];
	for(uint32_t by = 0; by < height; by += 4) {
		for(uint32_t bx = 0; bx < width; bx += 4) {
			for(uint32_t i = 0; i < 16; i++) {
				// Clamping repeats the last column and row. With width 6 and bx 4, the four
				// columns read x = 4, 5, 5, 5.
				uint32_t x = std::min(bx + i % 4, width - 1), y = std::min(by + i / 4, height - 1);
				std::memcpy(block + i * texel, pixels + (size_t(y) * width + x) * texel, texel);
			}
			// The function's result sets the direction: true means it filled the texels and they
			// go back to the plane, false means it just read them.
			if(function(block)) {
				for(uint32_t i = 0; i < 16; i++) {
					uint32_t x = bx + i % 4, y = by + i / 4;
					// Texels beyond the edge exist in the block but not in the image, so they are
					// dropped here.
					if(x < width && y < height) std::memcpy(pixels + (size_t(y) * width + x) * texel, block + i * texel, texel);
				}
			}
		}
	}
}

// A BC4 block is the alpha block of BC3: each channel goes through squish's alpha coder (its
// own BC4 path gives wrong blocks in the packaged version).
void encodeBC4Block(const SquishLibrary &libsquish, const uint8_t *texels, uint32_t components, uint8_t *block) {
	for(uint32_t c = 0; c < components; c++) {
		uint8_t rgba[64] = {}, dxt5[16];
		// Each channel value travels as alpha, with colour left at zero. For BC5, c = 1 picks the
		// second value of each texel pair.
		for(int i = 0; i < 16; i++) rgba[i * 4 + 3] = texels[i * components + c];
		// what squish::Compress does: every texel of the block counts
		libsquish.CompressMasked(rgba, 0xffff, dxt5, squish::kDxt5, nullptr);
		// The alpha half comes first in a BC3 block, so its 8 bytes are the BC4 block and the
		// colour half is discarded. BC5 places its second channel at block + 8.
		std::memcpy(block + c * 8, dxt5, 8);
	}
}

void decodeBC4Block(const SquishLibrary &libsquish, const uint8_t *block, uint32_t components, uint8_t *texels) {
	for(uint32_t c = 0; c < components; c++) {
		// The colour half of the rebuilt BC3 block stays zero. Whatever colour it decodes to is
		// ignored, as the loop below reads alpha alone.
		uint8_t rgba[64], dxt5[16] = {};
		std::memcpy(dxt5, block + c * 8, 8);
		libsquish.Decompress(rgba, dxt5, squish::kDxt5);
		for(int i = 0; i < 16; i++) texels[i * components + c] = rgba[i * 4 + 3];
	}
}

// Gives the channel count, with 0 for any other format, the signed BC4 and BC5 forms included.
uint32_t getBC4Components(Format format) { return format == FormatBC4Ru8n ? 1 : (format == FormatBC5RGu8n ? 2 : 0); }

} // namespace

// Has to agree with the branches of encodeBlocks and decodeBlocks. Signed BC4 and BC5, EAC and
// ETC2 are not covered.
bool canEncodeBlocks(Format format) {
	return getSquishFlags(format) != 0 || getBC4Components(format) != 0 || isASTCFormat(format) || format == FormatBC7RGBAu8n || format == FormatBC7RGBAu8ns ||
		format == FormatBC6RGBf16u || format == FormatBC6RGBf16s;
}

bool canDecodeBlocks(Format format) { return canEncodeBlocks(format); }

bool encodeBlocks(const char *function, Format format, const uint8_t *src, uint32_t width, uint32_t height, uint8_t *dest, Image::Flags flags) {
	try {
		// Widening before the multiplication keeps the pixel count from wrapping at 32 bits.
		size_t count = size_t(width) * height;
		if(int squish_flags = getSquishFlags(format)) {
			const SquishLibrary *libsquish = library<SquishLibrary>(function);
			if(libsquish == nullptr) return false;
			std::vector<uint8_t> rgba(count * 4);
			toRGBA(src, getFormatComponents(toPixelFormat(format)), count, rgba.data());
			int effort = (flags & Image::FlagFast) ? squish::kColourRangeFit : ((flags & Image::FlagBest) ? squish::kColourIterativeClusterFit : squish::kColourClusterFit);
			libsquish->CompressImage(rgba.data(), int(width), int(height), dest, squish_flags | effort, nullptr);
			return true;
		}
		if(isASTCFormat(format)) {
			// A copy is needed because runASTC takes a writable pixel pointer for its decode
			// direction, while src is const.
			std::vector<uint8_t> pixels(src, src + count * getFormatPixelSize(toPixelFormat(format)));
			return runASTC(function, format, pixels.data(), width, height, dest, flags, true);
		}
		bool bc7 = format == FormatBC7RGBAu8n || format == FormatBC7RGBAu8ns;
		uint32_t bc4 = getBC4Components(format);
		if(!bc7 && bc4 == 0 && format != FormatBC6RGBf16u && format != FormatBC6RGBf16s) return false;
		const SquishLibrary *libsquish = bc4 != 0 ? library<SquishLibrary>(function) : nullptr;
		if(bc4 != 0 && libsquish == nullptr) return false;
		std::vector<uint8_t> pixels(src, src + count * getFormatPixelSize(toPixelFormat(format)));
		size_t texel = getFormatPixelSize(toPixelFormat(format));
		uint8_t *block = dest;
		// Blocks are visited left to right, then top to bottom, so advancing one pointer gives
		// packed rows of blocks.
		forBlocks(width, height, texel, pixels.data(), [&](uint8_t *texels) {
			// The adjustment cancels part of the common step of 16: BC4 goes back 8 for a net step
			// of 8 bytes, BC5 goes back 0 for a net step of 16.
			if(bc4 != 0) encodeBC4Block(*libsquish, texels, bc4, block), block -= 16 - bc4 * 8;
			else if(bc7) encodeBC7Block(texels, block);
			else encodeBC6Block(reinterpret_cast<const uint16_t *>(texels), format == FormatBC6RGBf16s, block);
			block += 16;
			// False leaves the pixel copy as it is, since encoding changes no texels.
			return false;
		});
		return true;
	} catch(const std::exception &) {
		Log::printf(Log::Error, "Image: out of memory for block compression\n");
		return false;
	}
}

bool decodeBlocks(const char *function, Format format, const uint8_t *src, uint32_t width, uint32_t height, uint8_t *dest) {
	try {
		size_t count = size_t(width) * height;
		if(int squish_flags = getSquishFlags(format)) {
			const SquishLibrary *libsquish = library<SquishLibrary>(function);
			if(libsquish == nullptr) return false;
			std::vector<uint8_t> rgba(count * 4);
			libsquish->DecompressImage(rgba.data(), int(width), int(height), src, squish_flags);
			// squish always yields RGBA, so for BC1 RGB formats the fourth byte of each texel is
			// dropped here.
			fromRGBA(rgba.data(), getFormatComponents(toPixelFormat(format)), count, dest);
			return true;
		}
		// The cast serves the shared signature of runASTC; in the decode direction the blocks are
		// input to astcenc_decompress_image.
		if(isASTCFormat(format)) return runASTC(function, format, dest, width, height, const_cast<uint8_t *>(src), Image::FlagNone, false);
		bool bc7 = format == FormatBC7RGBAu8n || format == FormatBC7RGBAu8ns;
		uint32_t bc4 = getBC4Components(format);
		if(!bc7 && bc4 == 0 && format != FormatBC6RGBf16u && format != FormatBC6RGBf16s) return false;
		const SquishLibrary *libsquish = bc4 != 0 ? library<SquishLibrary>(function) : nullptr;
		if(bc4 != 0 && libsquish == nullptr) return false;
		size_t texel = getFormatPixelSize(toPixelFormat(format));
		const uint8_t *block = src;
		bool decoded = true;
		forBlocks(width, height, texel, dest, [&](uint8_t *texels) {
			// The block decoders stand left of && so that they run even after an earlier block was
			// refused. One unreadable block therefore makes the result false but does not stop the
			// rest from being decoded.
			if(bc4 != 0) decodeBC4Block(*libsquish, block, bc4, texels), block -= 16 - bc4 * 8;
			else if(bc7) decoded = decodeBC7Block(block, texels) && decoded;
			else decoded = decodeBC6Block(block, format == FormatBC6RGBf16s, reinterpret_cast<uint16_t *>(texels)) && decoded;
			block += 16;
			// True makes forBlocks store the texels, for refused blocks as well, so dest is
			// written even when the function returns false.
			return true;
		});
		// Reported once per plane after the loop, not once per block.
		if(!decoded) Log::printf(Log::Error, "Image: %s blocks of modes this decoder does not read\n", getFormatText(format));
		return decoded;
	} catch(const std::exception &) {
		Log::printf(Log::Error, "Image: out of memory for block decompression\n");
		return false;
	}
}

} // namespace Kalvoren
