/*
 * Loads font faces through FreeType and measures text with them. A Font handle writes a journal
 * entry for loading, drawing and glyph calls, fetches its FontObject and passes the work on;
 * measuring goes unrecorded. The three load overloads all end in FontObject::load, which takes
 * ownership of the font bytes, while strings pass through decodeText so that measuring works on
 * code points. The bytes, the FreeType library and the face form one unit: they are replaced
 * together and dropped together by unload. Without a face, measuring falls back to sizes derived
 * from the style alone.
 */
#include "libraries/FreeTypeLibrary.h"
#include "source/FileReader.h"
#include "source/interface/InterfaceObjects.h"

#include <Kalvoren/Stream.h>

#include <cmath>
#include <cstdio>

namespace Kalvoren {

// A null string gives an empty list, the same as an empty one, and the terminator is not stored.
// toUtf32 returns how far to advance, so a multi-byte character becomes one entry.
std::vector<uint32_t> decodeText(const char *str) {
	std::vector<uint32_t> ret;
	if(str == nullptr) return ret;
	while(*str != '\0') {
		uint32_t code = 0;
		str += String::toUtf32(str, code);
		ret.push_back(code);
	}
	return ret;
}

std::vector<uint32_t> decodeText(const uint32_t *str) {
	std::vector<uint32_t> ret;
	if(str == nullptr) return ret;
	for(; *str != 0; str++) ret.push_back(*str);
	return ret;
}

String encodeText(const uint32_t *codes, size_t count) {
	String ret;
	for(size_t i = 0; i < count; i++) String::fromUtf32(ret, codes[i]);
	return ret;
}

// The scale is a percentage: size 16 at scale 150 gives 24 pixels.
float32_t fontPixels(const FontStyle &style) { return float32_t(style.size) * float32_t(style.scale) / 100.0f; }

// FreeType for a font that has a face: it was loaded with the face.
static const FreeTypeLibrary &loadedFreeType() { return loadedLibrary<FreeTypeLibrary>(); }

// The copy opens its own library and face from copied bytes, because each object closes its own in
// unload. The glyph count starts again at 0, and a font without data clones to an empty one.
SharedObject *FontObject::clone() const {
	FontObject *ret = new FontObject();
	if(!data.empty()) {
		std::vector<uint8_t> bytes = data;
		ret->load(std::move(bytes));
	}
	return ret;
}

// The face goes before its library, since FT_Done_FreeType also destroys the faces it still holds,
// and the bytes go last because the face reads them. Nulling the pointers lets release and then
// the destructor both call this.
void FontObject::unload() {
	if(face != nullptr) loadedFreeType().FT_Done_Face(static_cast<FT_Face>(face));
	if(library != nullptr) loadedFreeType().FT_Done_FreeType(static_cast<FT_Library>(library));
	face = nullptr;
	library = nullptr;
	glyphs = 0;
	data.clear();
	data.shrink_to_fit();
}

void FontObject::release() { unload(); }
FontObject::~FontObject() { unload(); }

bool FontObject::load(std::vector<uint8_t> &&bytes) {
	if(bytes.empty()) return false;
	// qualified: the member library is the FreeType instance
	const FreeTypeLibrary *freetype = Kalvoren::library<FreeTypeLibrary>("Font::load()");
	if(freetype == nullptr) return false;
	FT_Library new_library = nullptr;
	if(freetype->FT_Init_FreeType(&new_library) != 0) return false;
	FT_Face new_face = nullptr;
	// the face reads the bytes in place: they move into the object before it is opened
	std::vector<uint8_t> kept = std::move(bytes);
	if(freetype->FT_New_Memory_Face(new_library, kept.data(), FT_Long(kept.size()), 0, &new_face) != 0) {
		freetype->FT_Done_FreeType(new_library);
		return false;
	}
	// Only now is the old font dropped, so a failure above leaves it in use. This has to precede
	// the assignment to data, which unload clears. Moving the vector keeps its buffer, so the
	// address given to the new face stays valid.
	unload();
	data = std::move(kept);
	library = new_library;
	face = new_face;
	return true;
}

// Although const, this changes the pixel size and glyph slot of the shared face, so two threads
// must not measure with one font at the same time.
float32_t FontObject::getAdvance(const FontStyle &style, uint32_t code) const {
	float32_t pixels = fontPixels(style);
	FT_Face ft = static_cast<FT_Face>(face);
	// Half the pixel size stands for fixed styles, for fonts without a face and for glyphs that
	// fail to load.
	float32_t advance = pixels * 0.5f;
	if(ft != nullptr && !style.fixed) {
		// Sizes above 4096 are measured at 4096, and one below half a pixel rounds to 0, which
		// keeps the fallback.
		uint32_t size = uint32_t(std::lround(std::min(pixels, 4096.0f)));
		const FreeTypeLibrary &freetype = loadedFreeType();
		if(size > 0 && freetype.FT_Set_Pixel_Sizes(ft, 0, size) == 0 && freetype.FT_Load_Char(ft, code, FT_LOAD_DEFAULT) == 0) {
			// FreeType gives the advance in 1/64 pixel: 640 means 10 pixels.
			advance = float32_t(ft->glyph->advance.x) / 64.0f;
		}
	}
	return advance + style.spacing.x;
}

float32_t FontObject::getLineHeight(const FontStyle &style) const {
	float32_t pixels = fontPixels(style);
	FT_Face ft = static_cast<FT_Face>(face);
	// Height is in font units: 2400 with 2048 units per em at 16 pixels gives 18.75. Faces that
	// are not scalable may have 0 units per em, hence the check before dividing.
	if(ft != nullptr && ft->units_per_EM != 0) pixels = pixels * float32_t(ft->height) / float32_t(ft->units_per_EM);
	return pixels + style.spacing.y;
}

// The width is that of the widest line. With advances of 8 and a line height of 20, "ab\nc"
// measures 16 by 40. Empty text still takes one line height, and a trailing newline adds another.
Rect FontObject::getRect(const Vector3f &position, const FontStyle &style, const std::vector<uint32_t> &codes) const {
	float32_t width = 0.0f, line = 0.0f;
	uint32_t lines = 1;
	for(uint32_t code : codes) {
		if(code == '\n') {
			lines++;
			line = 0.0f;
			continue;
		}
		line += getAdvance(style, code);
		width = std::max(width, line);
	}
	return Rect(position.x, position.x + width, position.y, position.y + getLineHeight(style) * float32_t(lines));
}

// The nothrow new gives null when memory runs out, so a Font may have no object behind it; the
// methods below check for that.
KALVOREN_INTERFACE_DEFINE(Font, FontObject, new(std::nothrow) FontObject())

void Font::clear() {
	Journal::record("Font::clear()");
	// Empties the object, not the handle, so other handles that share it lose the face too.
	if(FontObject *object = InterfaceAccess::get<FontObject>(*this)) object->unload();
}

bool Font::isLoaded() const {
	const FontObject *object = InterfaceAccess::get<FontObject>(*this);
	return object != nullptr && object->face != nullptr;
}

namespace {

// A font file or stream read whole: MaxSize bytes at most.
bool loadFrom(FontObject *object, SourceReader &source) {
	std::vector<uint8_t> bytes;
	size_t size = 0;
	if(object == nullptr || !source.readRest(roomIn(bytes), size)) return false;
	// Trimmed to the size the reader reported, as load passes the whole vector to FreeType.
	bytes.resize(size);
	if(object->load(std::move(bytes))) return true;
	Log::printf(Log::Error, "Font::load(): \"%s\" holds no font\n", source.getName());
	return false;
}

} // namespace

bool Font::load(const char *name) {
	Journal::record("Font::load(%s)", journalText(name));
	FontObject *object = InterfaceAccess::get<FontObject>(*this);
	if(object == nullptr || name == nullptr) return false;
	FileReader file("Font::load()", name, MaxSize);
	return loadFrom(object, file);
}

bool Font::load(Stream &stream) {
	Journal::record("Font::load(Stream)");
	FontObject *object = InterfaceAccess::get<FontObject>(*this);
	if(object == nullptr || !stream.isValidPtr()) return false;
	StreamReader reader("Font::load()", stream, MaxSize);
	return loadFrom(object, reader);
}

bool Font::load(const void *data, size_t size) {
	Journal::record("Font::load(%zu bytes)", size);
	FontObject *object = InterfaceAccess::get<FontObject>(*this);
	if(object == nullptr || data == nullptr || size == 0 || size > MaxSize) return false;
	const uint8_t *bytes = static_cast<const uint8_t *>(data);
	// The bytes are copied, so the caller may free its buffer afterwards; the face goes on reading
	// the copy.
	return object->load(std::vector<uint8_t>(bytes, bytes + size));
}

float32_t Font::getAdvance(const FontStyle &style, uint32_t code) const {
	const FontObject *object = InterfaceAccess::get<FontObject>(*this);
	// No object gives 0, unlike an object without a face, which gives the fallback width.
	return object != nullptr ? object->getAdvance(style, code) : 0.0f;
}

Rect Font::getRect(const Vector3f &position, const FontStyle &style, const char *str) const {
	const FontObject *object = InterfaceAccess::get<FontObject>(*this);
	return object != nullptr ? object->getRect(position, style, decodeText(str)) : Rect();
}

Rect Font::getRect(const Vector3f &position, const FontStyle &style, const uint32_t *str) const {
	const FontObject *object = InterfaceAccess::get<FontObject>(*this);
	return object != nullptr ? object->getRect(position, style, decodeText(str)) : Rect();
}

// The glyphs a text needs, cached by the device in a real engine: here counted.
static void createGlyphs(Font &font, const Device &device, const std::vector<uint32_t> &codes) {
	FontObject *object = InterfaceAccess::get<FontObject>(font);
	if(object == nullptr || !device.isValidPtr()) return;
	// Every code counts, repeats and newlines included: "abca" adds 4.
	object->glyphs += uint32_t(codes.size());
}

void Font::create(const Device &device, const FontStyle &style, const char *str) {
	Journal::record("Font::create(Device, %u, %s)", style.size, journalText(str));
	createGlyphs(*this, device, decodeText(str));
}

void Font::create(const Device &device, const FontStyle &style, const uint32_t *str) {
	// Decoded before the journal entry, which shows the number of codes.
	std::vector<uint32_t> codes = decodeText(str);
	Journal::record("Font::create(Device, %u, %zu codes)", style.size, codes.size());
	createGlyphs(*this, device, codes);
}

void Font::draw(Command &command, const Vector3f &position, const FontStyle &style, const char *str) {
	Journal::record("Font::draw(Command, %g, %g, %u, %s)", position.x, position.y, style.size, journalText(str));
}

void Font::draw(Command &command, const Vector3f &position, const FontStyle &style, const uint32_t *str) {
	Journal::record("Font::draw(Command, %g, %g, %u, %zu codes)", position.x, position.y, style.size, decodeText(str).size());
}

bool Font::flush(const Device &device) {
	Journal::record("Font::flush(Device)");
	FontObject *object = InterfaceAccess::get<FontObject>(*this);
	if(object == nullptr || !device.isValidPtr()) return false;
	// Only the count restarts; the face and its bytes stay loaded.
	object->glyphs = 0;
	return true;
}

} // namespace Kalvoren
