// The file codecs behind Image::load, info and save, and the byte sink they write to. They read
// through a SourceReader, which tells of its own failures: a decoder that finds its input cut
// short by one adds no line of its own.
#pragma once

#include "source/FileReader.h"
#include "source/media/ImageObject.h"

namespace Kalvoren {

// Decoded images larger than this are refused, whatever the file claims.
constexpr size_t MaxDecodedSize = size_t(1) << 30;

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

// Refuses decoded sizes over the limit and, where the input's size is known (input is not
// SIZE_MAX), sizes that input of that length cannot hold at the codec's largest compression ratio.
bool checkDecodedSize(const char *func, size_t bytes, size_t input, double ratio);
// Allocates the pixels of a decoded image; false with a log message.
bool allocateDecoded(const char *func, DecodedImage &image);

bool isPNG(const uint8_t *head, size_t size);
bool decodePNG(SourceReader &input, bool header_only, DecodedImage &image);
bool encodePNG(ImageOutput &output, const ImageObject &image, Image::Flags flags);

bool isJPEG(const uint8_t *head, size_t size);
// components: 0 keeps the file's (grey or RGB; CMYK and YCCK become RGB), 1 gives grey, 3 RGB
// (with ycbcr, the YCbCr samples of a YCbCr file), 4 RGBA.
bool decodeJPEG(SourceReader &input, bool header_only, DecodedImage &image, uint32_t components = 0, bool ycbcr = false);
bool encodeJPEG(ImageOutput &output, const ImageObject &image, Image::Flags flags, uint32_t quality);

} // namespace Kalvoren
