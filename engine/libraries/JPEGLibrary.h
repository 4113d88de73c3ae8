// libjpeg, the JPEG codec of the images.
#pragma once

#include "libraries/Library.h"

// jpeglib.h takes the definitions of FILE and size_t from before it
#include <cstdio>

#include <jpeglib.h>

namespace Kalvoren {

struct JPEGLibrary {
	static constexpr LibraryName Name = {"JPEG", "libjpeg"};
	static const JPEGLibrary table;

	// The documented jpeg_create_compress is a macro without an address. It adds the header's
	// version and struct size to a call of this function, which lets libjpeg refuse a caller built
	// against another layout.
	decltype(&::jpeg_CreateCompress) jpeg_CreateCompress = &::jpeg_CreateCompress;
	decltype(&::jpeg_CreateDecompress) jpeg_CreateDecompress = &::jpeg_CreateDecompress;
	decltype(&::jpeg_destroy_compress) jpeg_destroy_compress = &::jpeg_destroy_compress;
	decltype(&::jpeg_destroy_decompress) jpeg_destroy_decompress = &::jpeg_destroy_decompress;
	decltype(&::jpeg_finish_compress) jpeg_finish_compress = &::jpeg_finish_compress;
	decltype(&::jpeg_finish_decompress) jpeg_finish_decompress = &::jpeg_finish_decompress;
	decltype(&::jpeg_read_header) jpeg_read_header = &::jpeg_read_header;
	decltype(&::jpeg_read_scanlines) jpeg_read_scanlines = &::jpeg_read_scanlines;
	decltype(&::jpeg_resync_to_restart) jpeg_resync_to_restart = &::jpeg_resync_to_restart;
	// Must be called before jpeg_read_header, which otherwise skips the markers it passes.
	decltype(&::jpeg_save_markers) jpeg_save_markers = &::jpeg_save_markers;
	decltype(&::jpeg_set_defaults) jpeg_set_defaults = &::jpeg_set_defaults;
	// Comes after jpeg_set_defaults, which sets the quantisation tables anew.
	decltype(&::jpeg_set_quality) jpeg_set_quality = &::jpeg_set_quality;
	decltype(&::jpeg_start_compress) jpeg_start_compress = &::jpeg_start_compress;
	decltype(&::jpeg_start_decompress) jpeg_start_decompress = &::jpeg_start_decompress;
	// Fills the error manager, which has to be in place before either create call. Its default
	// error_exit ends the process, so a caller that wants to survive a bad image replaces it.
	decltype(&::jpeg_std_error) jpeg_std_error = &::jpeg_std_error;
	decltype(&::jpeg_write_marker) jpeg_write_marker = &::jpeg_write_marker;
	decltype(&::jpeg_write_scanlines) jpeg_write_scanlines = &::jpeg_write_scanlines;
};

} // namespace Kalvoren
