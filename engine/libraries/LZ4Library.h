// lz4, under the lz4 blocks and the lz4 stream codec.
#pragma once

#include "libraries/Library.h"

#include <lz4.h>
#include <lz4frame.h>
#include <lz4hc.h>

namespace Kalvoren {

// Two families with different ways to report failure: the LZ4F functions work on frames through a
// context, the LZ4 ones on single blocks whose sizes the caller has to keep.
struct LZ4Library {
	static constexpr LibraryName Name = {"LZ4", "liblz4"};
	static const LZ4Library table;

	decltype(&::LZ4F_compressBegin) LZ4F_compressBegin = &::LZ4F_compressBegin;
	decltype(&::LZ4F_compressEnd) LZ4F_compressEnd = &::LZ4F_compressEnd;
	decltype(&::LZ4F_compressUpdate) LZ4F_compressUpdate = &::LZ4F_compressUpdate;
	decltype(&::LZ4F_createCompressionContext) LZ4F_createCompressionContext = &::LZ4F_createCompressionContext;
	decltype(&::LZ4F_createDecompressionContext) LZ4F_createDecompressionContext = &::LZ4F_createDecompressionContext;
	decltype(&::LZ4F_decompress) LZ4F_decompress = &::LZ4F_decompress;
	decltype(&::LZ4F_freeCompressionContext) LZ4F_freeCompressionContext = &::LZ4F_freeCompressionContext;
	decltype(&::LZ4F_freeDecompressionContext) LZ4F_freeDecompressionContext = &::LZ4F_freeDecompressionContext;
	// The size_t results of the frame calls are either a size or an error code, so each is tested
	// here before it is used as a size.
	decltype(&::LZ4F_isError) LZ4F_isError = &::LZ4F_isError;
	// Gives 0 for an input too large for one block.
	decltype(&::LZ4_compressBound) LZ4_compressBound = &::LZ4_compressBound;
	decltype(&::LZ4_compress_HC) LZ4_compress_HC = &::LZ4_compress_HC;
	decltype(&::LZ4_compress_default) LZ4_compress_default = &::LZ4_compress_default;
	decltype(&::LZ4_decompress_safe) LZ4_decompress_safe = &::LZ4_decompress_safe;
	// Stops once the wanted number of bytes is written, so the start of a block can be read
	// without decoding the rest.
	decltype(&::LZ4_decompress_safe_partial) LZ4_decompress_safe_partial = &::LZ4_decompress_safe_partial;
};

} // namespace Kalvoren
