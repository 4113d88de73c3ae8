// The ASTC encoder library, the ASTC block codec.
#pragma once

#include "libraries/Library.h"

#include <astcenc.h>

namespace Kalvoren {

// Calls to astcenc can go through this table of function pointers, each preset to the linked
// function of the same name.
struct ASTCLibrary {
	static constexpr LibraryName Name = {"ASTC", "astcenc"};
	// Only declared here, as the type is still incomplete.
	static const ASTCLibrary table;

	// Without the leading :: the initialiser would name the member itself.
	decltype(&::astcenc_compress_image) astcenc_compress_image = &::astcenc_compress_image;
	decltype(&::astcenc_config_init) astcenc_config_init = &::astcenc_config_init;
	decltype(&::astcenc_context_alloc) astcenc_context_alloc = &::astcenc_context_alloc;
	decltype(&::astcenc_context_free) astcenc_context_free = &::astcenc_context_free;
	decltype(&::astcenc_decompress_image) astcenc_decompress_image = &::astcenc_decompress_image;
	decltype(&::astcenc_get_error_string) astcenc_get_error_string = &::astcenc_get_error_string;
};

} // namespace Kalvoren
