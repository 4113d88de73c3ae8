// FreeType, under the font faces of the interface.
#pragma once

#include "libraries/Library.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace Kalvoren {

struct FreeTypeLibrary {
	static constexpr LibraryName Name = {"FreeType", "FreeType"};
	static const FreeTypeLibrary table;

	decltype(&::FT_Done_Face) FT_Done_Face = &::FT_Done_Face;
	// Also destroys the faces still open on the library, so a face must not be used or released
	// after it.
	decltype(&::FT_Done_FreeType) FT_Done_FreeType = &::FT_Done_FreeType;
	decltype(&::FT_Init_FreeType) FT_Init_FreeType = &::FT_Init_FreeType;
	decltype(&::FT_Load_Char) FT_Load_Char = &::FT_Load_Char;
	// FreeType does not copy the font's bytes: they must outlive the face.
	decltype(&::FT_New_Memory_Face) FT_New_Memory_Face = &::FT_New_Memory_Face;
	decltype(&::FT_Set_Pixel_Sizes) FT_Set_Pixel_Sizes = &::FT_Set_Pixel_Sizes;
};

} // namespace Kalvoren
