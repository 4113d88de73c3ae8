/*
 * Loads, describes and saves images. A load or info wraps a file or stream in a SourceReader,
 * skips to the offset and picks a decoder by the first bytes, not by the name; the decoder fills a
 * DecodedImage, which reaches the caller's ImageObject only when complete. A save goes the other
 * way: the name's extension picks the encoder, which writes to a MemoryOutput, and the destination
 * is written only after encoding has succeeded. The kvi container and PNM are coded here, while
 * PNG and JPEG are reached through ImageCodec.h.
 */
#include "source/FileWriter.h"
#include "source/media/FormatLayout.h"
#include "source/media/ImageCodec.h"

#include <Kalvoren/Allocator.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Stream.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

namespace Kalvoren {

// Frees the pixels of a decode that failed or threw half way. Whoever takes the block over must
// first set data to null and size to 0, as decodeImage does, or it would be freed twice.
DecodedImage::~DecodedImage() { Allocator::free(data, size); }

bool checkDecodedSize(const char *func, size_t bytes, size_t input, double ratio) {
	if(bytes > MaxDecodedSize) {
		Log::printf(Log::Error, "%s: an image of %zu bytes is larger than the %zu bytes allowed\n", func, bytes, MaxDecodedSize);
		return false;
	}
	// The product is taken in double, so a huge input can't wrap it. The 65536 spare bytes let
	// tiny files through: 1000 bytes at a ratio of 1.0 may claim up to 66536 bytes, and a file
	// that is really short is caught later, when its pixels are read.
	if(input != SIZE_MAX && double(bytes) > double(input) * ratio + 65536.0) {
		Log::printf(Log::Error, "%s: %zu bytes of input can't hold an image of %zu bytes\n", func, input, bytes);
		return false;
	}
	return true;
}

bool allocateDecoded(const char *func, DecodedImage &image) {
	size_t bytes = 0;
	// The packed size (alignment 1) is what the decoders fill and what adopt is later given, so
	// both must use the same alignment. An overflowing or empty size stops here, before anything
	// is allocated.
	if(!image.geometry.getDataSize(1, bytes) || bytes == 0) return false;
	image.data = static_cast<uint8_t *>(Allocator::allocate(bytes));
	if(image.data == nullptr) {
		Log::printf(Log::Error, "%s: can't allocate %zu bytes\n", func, bytes);
		return false;
	}
	image.size = bytes;
	return true;
}

namespace {

// Collects an encoded file in memory, so the save functions touch the file or stream only once the
// encoder has finished.
class MemoryOutput : public ImageOutput {
public:
	bool write(const void *src, size_t size) override {
		// The JPEG encoder calls this from inside the C library's callbacks, which an exception
		// must not cross. Running out of memory therefore becomes false, and the callback turns
		// that into a library error.
		try {
			const uint8_t *s = static_cast<const uint8_t *>(src);
			data.insert(data.end(), s, s + size);
			return true;
		} catch(const std::exception &) {
			return false;
		}
	}
	std::vector<uint8_t> data;
};

// Little-endian on every host. Each byte is widened before its shift, since a top byte of 128 or
// more shifted by 24 would not fit in an int. The bytes 01 02 00 00 give 513.
uint32_t readU32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void putU32(std::vector<uint8_t> &d, uint32_t v) {
	for(int i = 0; i < 4; i++) d.push_back(uint8_t(v >> (i * 8)));
}

// The engine's own container: a header, the meta text, then the packed pixels.
constexpr uint8_t NativeMagic[8] = {'K', 'V', 'I', 'M', 'G', '\r', '\n', 0x1a};
constexpr uint32_t NativeVersion = 1;
// Bounds the text buffer decodeNative allocates from a length the file states, and keeps that
// length plus one from wrapping.
constexpr uint32_t MaxMetaSize = 1u << 20;

// Reads size bytes, or tells that the file ends before them; a source that failed has told why.
bool readWhole(SourceReader &input, void *dest, size_t size, const char *what) {
	if(input.readFull(dest, size) == size) return true;
	if(!input.failed()) Log::printf(Log::Error, "Image::load(): truncated %s\n", what);
	return false;
}

bool isNative(const uint8_t *head, size_t size) { return size >= 8 && std::memcmp(head, NativeMagic, 8) == 0; }

// Mirrors encodeNative, and the two must change together: 8 magic bytes, ten 32-bit words and a
// 64-bit data size, 56 bytes in all, then the meta text and the packed pixels. The magic was
// already matched by decodeAny and is only stepped over here; the tenth word, at p + 36, is
// written as 0 and not read.
bool decodeNative(SourceReader &input, bool header_only, DecodedImage &image) {
	const char *func = "Image::load()";
	uint8_t header[8 + 4 * 10 + 8];
	if(!readWhole(input, header, sizeof(header), "image header")) return false;
	const uint8_t *p = header + 8;
	uint32_t version = readU32(p), type = readU32(p + 4), format = readU32(p + 8);
	Size size(readU32(p + 12), readU32(p + 16), readU32(p + 20));
	uint32_t layers = readU32(p + 24), mipmaps = readU32(p + 28), meta = readU32(p + 32);
	uint64_t data_size = uint64_t(readU32(p + 40)) | uint64_t(readU32(p + 44)) << 32;
	if(version != NativeVersion) {
		Log::printf(Log::Error, "%s: image container version %u is unknown\n", func, version);
		return false;
	}
	// Type and format are bare numbers from the file until make has checked them, so nothing may
	// be computed from them earlier.
	if(!ImageGeometry::make(func, Image::Type(type), Format(format), size, layers, mipmaps, image.geometry)) return false;
	size_t bytes = 0;
	image.geometry.getDataSize(1, bytes);
	// The stored size must equal the one computed from the geometry, because the read below takes
	// the computed size.
	if(bytes != data_size || meta > MaxMetaSize) {
		Log::printf(Log::Error, "%s: the image container's sizes do not match\n", func);
		return false;
	}
	size_t remaining = input.remaining();
	// The first test keeps remaining - meta from wrapping below zero. Info needs only the meta
	// text to be present, so it accepts a container whose pixels are cut off. A source of unknown
	// length skips the test and relies on readWhole.
	if(remaining != SIZE_MAX && (remaining < meta || remaining - meta < (header_only ? 0 : bytes))) {
		Log::printf(Log::Error, "%s: truncated image data\n", func);
		return false;
	}
	// The pixels are stored uncompressed and their length was compared above, so SIZE_MAX turns
	// the ratio test off and only the upper limit applies.
	if(!checkDecodedSize(func, bytes, SIZE_MAX, 0.0)) return false;
	// The extra byte keeps the buffer from being empty when there is no meta text.
	std::vector<char> text(meta + 1, '\0');
	if(!readWhole(input, text.data(), meta, "image meta information")) return false;
	image.meta = String(text.data(), meta);
	if(header_only) return true;
	if(!allocateDecoded(func, image)) return false;
	return readWhole(input, image.data, bytes, "image data");
}

bool encodeNative(ImageOutput &output, const ImageObject &image) {
	const ImageGeometry &g = image.geometry;
	std::vector<uint8_t> header(NativeMagic, NativeMagic + 8);
	// The order of these ten words is the file layout that decodeNative reads by fixed offsets.
	for(uint32_t v : {NativeVersion, uint32_t(g.type), uint32_t(g.format), g.width, g.height, g.depth, g.layers, g.mipmaps, image.meta.size(), 0u}) putU32(header, v);
	putU32(header, uint32_t(image.size));
	putU32(header, uint32_t(uint64_t(image.size) >> 32));
	return output.write(header.data(), header.size()) && output.write(image.meta.get(), image.meta.size()) && output.write(image.data, image.size);
}

// Binary PGM and PPM.
bool isPNM(const uint8_t *head, size_t size) { return size >= 2 && head[0] == 'P' && (head[1] == '5' || head[1] == '6'); }

// Reads the header byte by byte, because the pixels start right after the single white space byte
// that follows the third number, and reading ahead would swallow some of them. The three numbers
// are width, height and the maximum sample value.
bool decodePNM(SourceReader &input, bool header_only, DecodedImage &image) {
	const char *func = "Image::load()";
	uint8_t byte = 0;
	auto next = [&] { return readWhole(input, &byte, 1, "PNM header"); };
	auto bad = [&] {
		Log::printf(Log::Error, "%s: bad PNM header\n", func);
		return false;
	};
	char magic[2];
	if(!readWhole(input, magic, 2, "PNM header")) return false;
	uint32_t values[3] = {};
	int c = 0;
	// Each number's digit loop stops on the byte after it, and the next round starts with a fresh
	// read. In "640 480" the space is consumed with 640, and the next round begins at the 4.
	for(uint32_t i = 0; i < 3; i++) {
		// white space and comments, then digits
		for(;;) {
			if(!next()) return false;
			if(byte == '#') {
				while(byte != '\n') {
					if(!next()) return false;
				}
			} else if(!std::isspace(byte)) break;
		}
		uint64_t value = 0;
		for(c = 0; std::isdigit(byte); c++) {
			value = value * 10 + uint32_t(byte - '0');
			// Tested after every digit, so the 64-bit value can't overflow however many digits the
			// file holds.
			if(value > 0xffffffffu) return bad();
			if(!next()) return false;
		}
		if(c == 0) return bad();
		values[i] = uint32_t(value);
	}
	// one white space byte ends the header and was read with the last number
	if(!std::isspace(byte) || values[2] == 0 || values[2] > 65535) return bad();
	// A maximum over 255 means two bytes for each sample.
	bool wide = values[2] > 255;
	Format format = magic[1] == '5' ? (wide ? FormatRu16n : FormatRu8n) : (wide ? FormatRGBu16n : FormatRGBu8n);
	if(!ImageGeometry::make(func, Image::Type2D, format, Size(values[0], values[1], 1), 1, 1, image.geometry)) return false;
	size_t bytes = 0;
	image.geometry.getDataSize(1, bytes);
	// PNM is uncompressed, hence the ratio of 1.0. This comes before the header_only return, so
	// info also refuses a size far beyond what the input holds.
	if(!checkDecodedSize(func, bytes, input.remaining(), 1.0)) return false;
	if(header_only) return true;
	if(!allocateDecoded(func, image)) return false;
	if(!readWhole(input, image.data, bytes, "PNM data")) return false;
	// maximum values other than 255 and 65535 scale to the full range; samples are big-endian
	uint32_t max = values[2];
	if(wide) {
		for(size_t i = 0; i < bytes; i += 2) {
			uint32_t v = uint32_t(image.data[i]) << 8 | image.data[i + 1];
			// Samples over the maximum are clamped first, which also keeps the product within 32
			// bits: 65535 * 65535 is 4294836225. With a maximum of 1023, a sample of 512 becomes
			// 32799 (0x801f) and is stored low byte first as 1f 80.
			v = std::min(v, max) * 65535u / max;
			image.data[i] = uint8_t(v), image.data[i + 1] = uint8_t(v >> 8);
		}
	} else if(max != 255) {
		// With a maximum of 15, a sample of 7 becomes 7 * 255 / 15 = 119, and 20 is clamped to 15
		// and becomes 255.
		for(size_t i = 0; i < bytes; i++) image.data[i] = uint8_t(std::min<uint32_t>(image.data[i], max) * 255u / max);
	}
	return true;
}

bool encodePNM(ImageOutput &output, const ImageObject &image) {
	const ImageGeometry &g = image.geometry;
	bool grey = g.format == FormatRu8n || g.format == FormatRu16n;
	bool wide = g.format == FormatRu16n || g.format == FormatRGBu16n;
	if(!grey && g.format != FormatRGBu8n && g.format != FormatRGBu8ns && g.format != FormatRGBu16n) {
		Log::printf(Log::Error, "Image::save(): PNM can't hold %s\n", getFormatText(g.format));
		return false;
	}
	String header = String::format("P%c\n%u %u\n%u\n", grey ? '5' : '6', g.width, g.height, wide ? 65535u : 255u);
	size_t bytes = 0;
	// Only level 0 is written, since PNM has no place for mipmaps.
	g.getMipmapSize(0, 1, bytes);
	if(!output.write(header.get(), header.size())) return false;
	if(!wide) return output.write(image.data, bytes);
	// PNM wants the high byte first. The swap is done on a copy because the image being saved must
	// not change.
	std::vector<uint8_t> swapped(image.data, image.data + bytes);
	for(size_t i = 0; i < bytes; i += 2) std::swap(swapped[i], swapped[i + 1]);
	return output.write(swapped.data(), bytes);
}

bool decodeAny(SourceReader &input, bool header_only, DecodedImage &image) {
	uint8_t head[8];
	// Peeking leaves the bytes in the input, so the chosen decoder reads its own signature again.
	// A short input gives a size under 8, which each test checks before it looks at the bytes.
	size_t size = input.peek(head, sizeof(head));
	// a source that failed before its first bytes has told why
	if(input.failed()) return false;
	if(isPNG(head, size)) return decodePNG(input, header_only, image);
	if(isJPEG(head, size)) return decodeJPEG(input, header_only, image);
	if(isNative(head, size)) return decodeNative(input, header_only, image);
	if(isPNM(head, size)) return decodePNM(input, header_only, image);
	Log::printf(Log::Error, "Image::load(): unknown image file kind\n");
	return false;
}

// Decodes into a new image and only then gives its pixels to this one, so a load that fails
// (its mipmaps included) leaves the image as it was.
bool decodeImage(ImageObject *object, SourceReader &input, Image::Flags flags, bool header_only, Async *async, const char *func) {
	DecodedImage decoded;
	if(!decodeAny(input, header_only, decoded)) return false;
	// Only the format's name changes; the samples stay as decoded. A format with no sRGB
	// counterpart is kept.
	if(flags & Image::FlagSRGB) {
		Format srgb = toSRGBFormat(decoded.geometry.format);
		if(srgb != FormatUnknown) decoded.geometry.format = srgb;
	}
	if(header_only) {
		// Info sets the geometry without allocating pixels, and the mipmap flag has no effect on
		// it.
		if(!object->reset(func, decoded.geometry, false, false)) return false;
		object->meta = decoded.meta;
		return true;
	}
	Image loaded = ImageAccess::make(new ImageObject());
	ImageObject *pixels = ImageAccess::get(loaded);
	pixels->adopt(func, decoded.geometry, decoded.data, decoded.size);
	// The block now belongs to the new object, so the destructor of decoded must not free it as
	// well.
	decoded.data = nullptr;
	decoded.size = 0;
	if((flags & Image::FlagMipmaps) && isPixelFormat(pixels->geometry.format)) {
		loaded = loaded.getMipmapped(Image::FilterMip, Image::FlagNone, async);
		// The handle now holds another object, so the earlier pointer must not be used any more.
		pixels = ImageAccess::get(loaded);
		if(pixels == nullptr || pixels->data == nullptr) return false;
	}
	// the object takes the block whether or not it can
	bool adopted = object->adopt(func, pixels->geometry, pixels->data, pixels->size);
	// Without this, the temporary image would free the block the caller's object has just taken.
	pixels->data = nullptr;
	pixels->size = 0;
	if(adopted) object->meta = decoded.meta;
	return adopted;
}

// Decodes what the input holds past the offset.
bool loadImage(Image &image, SourceReader &input, uint32_t offset, Image::Flags flags, bool header_only, Async *async, const char *func) {
	if(!input.isOpened() || !input.skip(offset)) return false;
	ImageObject *object = ImageAccess::get(image);
	// Exported pixels can't be replaced, so this refuses before any decoding is done.
	if(object == nullptr || object->isExported(func)) return false;
	try {
		return decodeImage(object, input, flags, header_only, async, func);
	} catch(const std::exception &) {
		Log::printf(Log::Error, "%s: out of memory\n", func);
		return false;
	}
}

std::string getExtension(const char *name) {
	std::string ext = name != nullptr ? String(name).extension().get() : "";
	// The cast matters: std::tolower is undefined for negative values, which a plain char can hold
	// for non-ASCII bytes.
	for(char &c : ext) c = char(std::tolower(uint8_t(c)));
	return ext;
}

bool encodeImage(const ImageObject *object, ImageOutput &output, const std::string &ext, Image::Flags flags, uint32_t quality) {
	const char *func = "Image::save()";
	if(object == nullptr || object->data == nullptr) {
		Log::printf(Log::Error, "%s: the image has no pixels\n", func);
		return false;
	}
	const ImageGeometry &g = object->geometry;
	// Comes before the type and layer test because the container alone stores other types, several
	// layers and mipmaps.
	if(ext == "kvi") return encodeNative(output, *object);
	if(g.type != Image::Type2D || g.layers != 1) {
		Log::printf(Log::Error, "%s: a %s image of %u layers needs the kvi container\n", func, Image::getTypeName(g.type), g.layers);
		return false;
	}
	if(ext == "png") return encodePNG(output, *object, flags);
	if(ext == "jpg" || ext == "jpeg") return encodeJPEG(output, *object, flags, quality);
	if(ext == "pgm" || ext == "ppm" || ext == "pnm") return encodePNM(output, *object);
	Log::printf(Log::Error, "%s: unknown image file kind \"%s\"\n", func, ext.c_str());
	return false;
}

// Running out of memory fails the save with a line in the log.
bool saveImage(const ImageObject *object, ImageOutput &output, const std::string &ext, Image::Flags flags, uint32_t quality) {
	try {
		return encodeImage(object, output, ext, flags, quality);
	} catch(const std::exception &) {
		Log::printf(Log::Error, "Image::save(): out of memory\n");
		return false;
	}
}

// PNG holds 2D images of one layer in 8- and 16-bit unsigned normalised formats.
bool fitsPNG(const ImageObject *object) {
	const ImageGeometry &g = object->geometry;
	return g.type == Image::Type2D && g.layers == 1 && isPlainFormat(g.format) && isNormFormat(g.format) && isUnsignedFormat(g.format) &&
		(isu8Format(g.format) || isu16Format(g.format));
}

} // namespace

bool Image::info(const char *name, Flags flags, uint32_t offset, Async *async) {
	Journal::record("Image::info(%s, %u, %u, %s)", name != nullptr ? name : "null", flags, offset, async != nullptr ? "async" : "null");
	FileReader input("Image::info()", name);
	return loadImage(*this, input, offset, flags, true, async, "Image::info()");
}

bool Image::info(const String &name, Flags flags, uint32_t offset, Async *async) { return info(name.get(), flags, offset, async); }

bool Image::info(Stream &stream, Flags flags, uint32_t offset, Async *async) {
	Journal::record("Image::info(stream, %u, %u, %s)", flags, offset, async != nullptr ? "async" : "null");
	if(!stream.isValidPtr()) return false;
	StreamReader input("Image::info()", stream);
	return loadImage(*this, input, offset, flags, true, async, "Image::info()");
}

bool Image::load(const char *name, Flags flags, uint32_t offset, Async *async) {
	Journal::record("Image::load(%s, %u, %u, %s)", name != nullptr ? name : "null", flags, offset, async != nullptr ? "async" : "null");
	FileReader input("Image::load()", name);
	return loadImage(*this, input, offset, flags, false, async, "Image::load()");
}

bool Image::load(const String &name, Flags flags, uint32_t offset, Async *async) { return load(name.get(), flags, offset, async); }

bool Image::load(Stream &stream, Flags flags, uint32_t offset, Async *async) {
	Journal::record("Image::load(stream, %u, %u, %s)", flags, offset, async != nullptr ? "async" : "null");
	if(!stream.isValidPtr()) return false;
	StreamReader input("Image::load()", stream);
	return loadImage(*this, input, offset, flags, false, async, "Image::load()");
}

bool Image::save(const char *name, Flags flags, uint32_t quality) const {
	Journal::record("Image::save(%s, %u, %u)", name != nullptr ? name : "null", flags, quality);
	if(name == nullptr || *name == '\0') return false;
	MemoryOutput output;
	return saveImage(get<ImageObject>(), output, getExtension(name), flags, quality) &&
		saveFile("Image::save()", name, output.data.data(), output.data.size());
}

bool Image::save(const String &name, Flags flags, uint32_t quality) const { return save(name.get(), flags, quality); }

bool Image::save(Stream &stream, Flags flags, uint32_t quality) const {
	Journal::record("Image::save(stream, %u, %u)", flags, quality);
	const ImageObject *object = get<ImageObject>();
	// fitsPNG below reads the object, so null is ruled out first.
	if(!stream.isValidPtr() || object == nullptr || object->data == nullptr) return false;
	std::string ext = getExtension(stream.getName().get());
	static const char *const known[] = {"png", "jpg", "jpeg", "pgm", "ppm", "pnm", "kvi"};
	// A stream may have no name or an unfamiliar extension. Where a save by name would fail, this
	// one falls back to PNG if the image fits it and to the kvi container if not, so a cube map
	// goes out as kvi.
	if(std::find(std::begin(known), std::end(known), ext) == std::end(known)) ext = fitsPNG(object) ? "png" : "kvi";
	MemoryOutput output;
	if(!saveImage(object, output, ext, flags, quality)) return false;
	// A short write counts as a failure, though the bytes already written stay in the stream.
	return stream.write(output.data.data(), output.data.size()) == output.data.size();
}

} // namespace Kalvoren
