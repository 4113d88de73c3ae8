// libpng, the PNG codec of the images.
#pragma once

#include "libraries/Library.h"

#include <png.h>

namespace Kalvoren {

// Reading and writing share the transform setters. When reading, they go between png_read_info and
// png_read_update_info, so that the row size asked for afterwards is that of the converted rows.
struct PNGLibrary {
	static constexpr LibraryName Name = {"PNG", "libpng"};
	static const PNGLibrary table;

	decltype(&::png_create_info_struct) png_create_info_struct = &::png_create_info_struct;
	decltype(&::png_create_read_struct) png_create_read_struct = &::png_create_read_struct;
	decltype(&::png_create_write_struct) png_create_write_struct = &::png_create_write_struct;
	decltype(&::png_destroy_read_struct) png_destroy_read_struct = &::png_destroy_read_struct;
	decltype(&::png_destroy_write_struct) png_destroy_write_struct = &::png_destroy_write_struct;
	// Does not return: it ends in the error handler or in a jump to the caller's setjmp. A read or
	// write callback reports its failure this way.
	decltype(&::png_error) png_error = &::png_error;
	decltype(&::png_get_IHDR) png_get_IHDR = &::png_get_IHDR;
	decltype(&::png_get_bit_depth) png_get_bit_depth = &::png_get_bit_depth;
	decltype(&::png_get_channels) png_get_channels = &::png_get_channels;
	// Gives a callback the pointer that was passed to png_set_read_fn or png_set_write_fn.
	decltype(&::png_get_io_ptr) png_get_io_ptr = &::png_get_io_ptr;
	// After the update this counts the transforms: 10 pixels of 8-bit RGBA give 40 bytes.
	decltype(&::png_get_rowbytes) png_get_rowbytes = &::png_get_rowbytes;
	decltype(&::png_get_text) png_get_text = &::png_get_text;
	decltype(&::png_get_valid) png_get_valid = &::png_get_valid;
	decltype(&::png_longjmp) png_longjmp = &::png_longjmp;
	decltype(&::png_read_end) png_read_end = &::png_read_end;
	decltype(&::png_read_image) png_read_image = &::png_read_image;
	decltype(&::png_read_info) png_read_info = &::png_read_info;
	decltype(&::png_read_update_info) png_read_update_info = &::png_read_update_info;
	decltype(&::png_set_IHDR) png_set_IHDR = &::png_set_IHDR;
	decltype(&::png_set_bgr) png_set_bgr = &::png_set_bgr;
	decltype(&::png_set_chunk_malloc_max) png_set_chunk_malloc_max = &::png_set_chunk_malloc_max;
	decltype(&::png_set_compression_level) png_set_compression_level = &::png_set_compression_level;
	// Scales the samples as well as widening them: a 1-bit 1 becomes 255, not 1.
	decltype(&::png_set_expand_gray_1_2_4_to_8) png_set_expand_gray_1_2_4_to_8 = &::png_set_expand_gray_1_2_4_to_8;
	decltype(&::png_set_interlace_handling) png_set_interlace_handling = &::png_set_interlace_handling;
	// The png_jmpbuf macro calls this function by its plain name, so code using the table calls
	// the member itself with longjmp and the size of a jmp_buf, then passes the result to setjmp.
	decltype(&::png_set_longjmp_fn) png_set_longjmp_fn = &::png_set_longjmp_fn;
	decltype(&::png_set_palette_to_rgb) png_set_palette_to_rgb = &::png_set_palette_to_rgb;
	decltype(&::png_set_read_fn) png_set_read_fn = &::png_set_read_fn;
	decltype(&::png_set_sRGB) png_set_sRGB = &::png_set_sRGB;
	// PNG stores 16-bit samples with the high byte first; a little-endian machine needs them
	// swapped.
	decltype(&::png_set_swap) png_set_swap = &::png_set_swap;
	decltype(&::png_set_tRNS_to_alpha) png_set_tRNS_to_alpha = &::png_set_tRNS_to_alpha;
	decltype(&::png_set_text) png_set_text = &::png_set_text;
	// Has to be set before png_read_info, which checks the image's width and height against the
	// limits.
	decltype(&::png_set_user_limits) png_set_user_limits = &::png_set_user_limits;
	decltype(&::png_set_write_fn) png_set_write_fn = &::png_set_write_fn;
	decltype(&::png_write_end) png_write_end = &::png_write_end;
	decltype(&::png_write_image) png_write_image = &::png_write_image;
	decltype(&::png_write_info) png_write_info = &::png_write_info;
};

} // namespace Kalvoren
