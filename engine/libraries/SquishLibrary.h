// libsquish, the BC1 to BC5 block codec.
#pragma once

#include "libraries/Library.h"

#include <squish.h>

namespace Kalvoren {

struct SquishLibrary {
	static constexpr LibraryName Name = {"Squish", "libsquish"};
	static const SquishLibrary table;

	// the forms without a pitch; every argument is given (a pointer keeps no defaults)
	void (*CompressImage)(const squish::u8 *, int, int, void *, int, float *) = &squish::CompressImage;
	decltype(&squish::CompressMasked) CompressMasked = &squish::CompressMasked;
	decltype(&squish::Decompress) Decompress = &squish::Decompress;
	void (*DecompressImage)(squish::u8 *, int, int, const void *, int) = &squish::DecompressImage;
};

} // namespace Kalvoren
