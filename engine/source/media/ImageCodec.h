// The file codecs behind Image::load, info and save, and the byte sources and sinks they use.
#pragma once

#include "source/media/ImageObject.h"

#include <Kalvoren/Stream.h>

#include <cstdio>
#include <string>

namespace Kalvoren {

// Decoded images larger than this are refused, whatever the file claims.
constexpr size_t MaxDecodedSize = size_t(1) << 30;

// Bytes in; the first ones can be looked at before a decoder reads them.
class ImageInput {
public:
	virtual ~ImageInput() = default;
	size_t read(void *dest, size_t size);
	// Up to size (at most 16) bytes from the current position, which stays.
	size_t peek(uint8_t *dest, size_t size);
	// Bytes left to read; SIZE_MAX when the source cannot tell.
	size_t getRemaining() const;

protected:
	virtual size_t readRaw(void *dest, size_t size) = 0;
	virtual size_t getRawRemaining() const = 0;

private:
	uint8_t head[16];
	size_t head_size = 0;
	size_t head_pos = 0;
};

class ImageOutput {
public:
	virtual ~ImageOutput() = default;
	virtual bool write(const void *src, size_t size) = 0;
};

// An image as a decoder hands it over: data from Allocator::allocate (null for info).
struct DecodedImage {
	ImageGeometry geometry;
	uint8_t *data = nullptr;
	size_t size = 0;
	String meta;
	DecodedImage() = default;
	DecodedImage(const DecodedImage &) = delete;
	DecodedImage &operator=(const DecodedImage &) = delete;
	~DecodedImage();
};

// Refuses decoded sizes over the limit and, where the input's size is known, sizes that
// input of that length cannot hold at the codec's largest compression ratio.
bool checkDecodedSize(const char *func, size_t bytes, size_t input, double ratio);
// Allocates the pixels of a decoded image; false with a log message.
bool allocateDecoded(const char *func, DecodedImage &image);

bool isPNG(const uint8_t *head, size_t size);
bool decodePNG(ImageInput &input, bool header_only, DecodedImage &image);
bool encodePNG(ImageOutput &output, const ImageObject &image, Image::Flags flags);

bool isJPEG(const uint8_t *head, size_t size);
// components: 0 keeps the file's (grey or RGB; CMYK and YCCK become RGB), 1 gives grey, 3 RGB
// (with ycbcr, the YCbCr samples of a YCbCr file), 4 RGBA.
bool decodeJPEG(ImageInput &input, bool header_only, DecodedImage &image, uint32_t components = 0, bool ycbcr = false);
bool encodeJPEG(ImageOutput &output, const ImageObject &image, Image::Flags flags, uint32_t quality);

// Input from a file at an offset.
class FileInput : public ImageInput {
public:
	FileInput(const char *func, const char *name, uint32_t offset);
	~FileInput() override;
	bool isOpened() const { return file != nullptr; }

protected:
	size_t readRaw(void *dest, size_t size) override;
	size_t getRawRemaining() const override { return remaining; }

private:
	FILE *file = nullptr;
	size_t remaining = 0;
};

// Input from a stream at its position.
class StreamInput : public ImageInput {
public:
	explicit StreamInput(Stream &stream) : stream(stream) {}

protected:
	size_t readRaw(void *dest, size_t size) override { return stream.read(dest, size); }
	size_t getRawRemaining() const override;

private:
	Stream &stream;
};

} // namespace Kalvoren
