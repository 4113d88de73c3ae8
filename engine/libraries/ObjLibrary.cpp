/*
 * Reads the text of a material library with tinyobjloader and hands the result out as an opaque
 * object. A caller reads the text, asks for the count, takes each material by its index and
 * releases the object last, because the materials given point into its strings.
 */
#include "libraries/ObjLibrary.h"

#include <tiny_obj_loader.h>

#include <istream>
#include <map>
#include <memory>
#include <new>
#include <streambuf>
#include <string>
#include <vector>

namespace Kalvoren {

struct ObjMaterials {
	std::vector<tinyobj::material_t> items;
};

namespace {
namespace obj {

// The text as a stream, read where it lies.
struct TextBuffer : std::streambuf {
	// setg takes pointers to non-const, but only a get area is set, so nothing is written through
	// them. The text is not copied and must outlive the buffer; past its end the stream reads end
	// of file.
	TextBuffer(const char *text, size_t size) {
		char *begin = const_cast<char *>(text);
		setg(begin, begin, begin + size);
	}
};

// No exception may leave through the table, so those thrown here become null.
ObjMaterials *read(const char *text, size_t size) {
	try {
		TextBuffer buffer(text, size);
		std::istream stream(&buffer);
		std::unique_ptr<ObjMaterials> ret(new ObjMaterials());
		// the reader of the OBJ file keeps its own table of the names
		std::map<std::string, int> names;
		std::string warnings, errors;
		// The warnings and errors are not passed on to the caller.
		tinyobj::LoadMtl(&names, &ret->items, &stream, &warnings, &errors);
		// Until here the unique_ptr frees the materials if the reader throws; from here the caller
		// owns them.
		return ret.release();
	} catch(const std::exception &) {
		return nullptr;
	}
}

size_t count(const ObjMaterials *materials) { return materials->items.size(); }

// The index must be below the count, as it is not checked.
void material(const ObjMaterials *materials, size_t index, ObjMaterial &ret) {
	const tinyobj::material_t &m = materials->items[index];
	ret.name = m.name.c_str();
	for(int i = 0; i < 3; i++) {
		// tinyobjloader's real type can be built as double, hence the casts.
		ret.ambient[i] = float(m.ambient[i]);
		ret.diffuse[i] = float(m.diffuse[i]);
		ret.specular[i] = float(m.specular[i]);
		ret.emission[i] = float(m.emission[i]);
	}
	ret.shininess = float(m.shininess);
	ret.dissolve = float(m.dissolve);
	ret.ior = float(m.ior);
	ret.ambient_texture = m.ambient_texname.c_str();
	ret.diffuse_texture = m.diffuse_texname.c_str();
	ret.specular_texture = m.specular_texname.c_str();
	ret.bump_texture = m.bump_texname.c_str();
	ret.alpha_texture = m.alpha_texname.c_str();
}

void release(ObjMaterials *materials) { delete materials; }

} // namespace obj
} // namespace

} // namespace Kalvoren

// The values fill the table by position, so their order must be that of the members of ObjLibrary.
KALVOREN_LIBRARY(Obj, &obj::read, &obj::count, &obj::material, &obj::release)
