// Fonts: a TrueType or OpenType face read through FreeType from a file or a stream.
//
// Metrics are in pixels of a style: the style's size scaled by its scale in percent, plus its
// spacing. A font that holds no face measures every character with fixed metrics (half the
// pixel size wide, the pixel size high), so layout works before any font is loaded. Text is
// UTF-8 (const char *) or zero-terminated UTF-32 (const uint32_t *); a null text is empty.
// create, draw and flush keep no pixels here: they record their calls in the journal.
#pragma once

#include <Kalvoren/Interface.h>
#include <Kalvoren/math/Records.h>

namespace Kalvoren {

class Command;
class Device;
class Stream;

class KALVOREN_API Font : public HandleBase {
	KALVOREN_INTERFACE_CLASS(Font, HandleBase)

	// The largest font file a stream may hand over.
	static constexpr size_t MaxSize = size_t(1) << 28;

	// Lets go of the face; the font measures with fixed metrics again.
	void clear();
	bool isLoaded() const;
	// A file or the rest of a stream; false for anything FreeType cannot read as a face.
	bool load(const char *name);
	bool load(Stream &stream);
	// A face from memory (copied).
	bool load(const void *data, size_t size);

	// The advance of one character code.
	float32_t getAdvance(const FontStyle &style, uint32_t code) const;
	// The rectangle a text takes with its first line's baseline at the position: left and
	// bottom at the position, right at the widest line's end, top one line height per line up.
	Rect getRect(const Vector3f &position, const FontStyle &style, const char *str) const;
	Rect getRect(const Vector3f &position, const FontStyle &style, const uint32_t *str) const;

	void create(const Device &device, const FontStyle &style, const char *str);
	void create(const Device &device, const FontStyle &style, const uint32_t *str);
	void draw(Command &command, const Vector3f &position, const FontStyle &style, const char *str);
	void draw(Command &command, const Vector3f &position, const FontStyle &style, const uint32_t *str);
	// False for an invalid font or device.
	bool flush(const Device &device);
};

} // namespace Kalvoren
