// tinyobjloader, which reads the material libraries of OBJ files.
#pragma once

#include "libraries/Library.h"

#include <cstddef>

namespace Kalvoren {

// A material of a library as the file states it; texture files are empty for none.
struct ObjMaterial {
	const char *name;
	float ambient[3], diffuse[3], specular[3], emission[3];
	float shininess, dissolve, ior;
	const char *ambient_texture, *diffuse_texture, *specular_texture, *bump_texture, *alpha_texture;
};

// The materials of one library file, in the order of the file.
struct ObjMaterials;

struct ObjLibrary {
	static constexpr LibraryName Name = {"Obj", "tinyobjloader"};
	static const ObjLibrary table;

	// The materials of a library's text; null when there is no memory for them.
	ObjMaterials *(*read)(const char *text, size_t size);
	size_t (*count)(const ObjMaterials *materials);
	// The texts stay valid until the materials are released.
	void (*material)(const ObjMaterials *materials, size_t index, ObjMaterial &material);
	void (*release)(ObjMaterials *materials);
};

} // namespace Kalvoren
