/*
 * Recognises, loads and saves PNG data through a libpng that is looked up at run time. decodePNG()
 * and encodePNG() create the libpng structs inside a guard object and hand it to readPNG() or
 * writePNG(), which set the jump target and do the work. Bytes flow through the callbacks onRead()
 * and onWrite(), and a libpng error logs, jumps back into the working function and makes it return
 * false, after which the guard frees the structs.
 */
#include "libraries/PNGLibrary.h"
#include "source/media/FormatLayout.h"
#include "source/media/ImageCodec.h"

#include <csetjmp>
#include <cstring>
#include <vector>

namespace Kalvoren {

namespace {

// libpng for the calls it makes back, inside a load or save that has it.
const PNGLibrary &loadedPNG() { return loadedLibrary<PNGLibrary>(); }

// Deflate cannot expand data more than about 1032 times.
constexpr double DeflateRatio = 1032.0;
constexpr uint32_t MaxExtent = 1u << 16;

// libpng requires an error handler not to return. The jump lands at the setjmp of readPNG() or
// writePNG(), which must still be running.
void onError(png_structp png, png_const_charp message) {
	Log::printf(Log::Error, "Image: PNG %s\n", message);
	loadedPNG().png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp message) { Log::printf(Log::Warning, "Image: PNG %s\n", message); }

// A source that failed has told why: the load ends without a line of libpng's.
void onRead(png_structp png, png_bytep data, png_size_t size) {
	SourceReader *input = static_cast<SourceReader *>(loadedPNG().png_get_io_ptr(png));
	if(input->readFull(data, size) == size) return;
	if(input->failed()) loadedPNG().png_longjmp(png, 1);
	loadedPNG().png_error(png, "file is truncated");
}

void onWrite(png_structp png, png_bytep data, png_size_t size) {
	ImageOutput *output = static_cast<ImageOutput *>(loadedPNG().png_get_io_ptr(png));
	if(!output->write(data, size)) loadedPNG().png_error(png, "can't write");
}

// An empty callback is needed because libpng replaces a null one with a default that treats the io
// pointer as a stdio file.
void onFlush(png_structp) {}

// Everything the error path frees lives here, outside the frames that longjmp skips.
struct PNGReader {
	explicit PNGReader(const PNGLibrary &libpng) : libpng(libpng) {}
	// libpng ignores a null png here, so this also works when creating a struct failed.
	~PNGReader() { libpng.png_destroy_read_struct(&png, &info, nullptr); }
	const PNGLibrary &libpng;
	png_structp png = nullptr;
	png_infop info = nullptr;
	// Row addresses inside the decoded image's data; the pixels are not owned here.
	std::vector<png_bytep> rows;
};

struct PNGWriter {
	explicit PNGWriter(const PNGLibrary &libpng) : libpng(libpng) {}
	~PNGWriter() { libpng.png_destroy_write_struct(&png, &info); }
	const PNGLibrary &libpng;
	png_structp png = nullptr;
	png_infop info = nullptr;
	std::vector<png_bytep> rows;
};

// What png_jmpbuf gives: where the library's errors jump to.
jmp_buf &jumpBuffer(const PNGLibrary &libpng, png_structp png) { return *libpng.png_set_longjmp_fn(png, std::longjmp, sizeof(jmp_buf)); }

bool readPNG(PNGReader &reader, SourceReader &input, bool header_only, DecodedImage &image) {
	const char *func = "Image::load()";
	const PNGLibrary &libpng = reader.libpng;
	png_structp png = reader.png;
	png_infop info = reader.info;
	if(setjmp(jumpBuffer(libpng, png))) return false;
	libpng.png_set_read_fn(png, &input, onRead);
	// Must come before png_read_info(), which checks the header against these limits.
	libpng.png_set_user_limits(png, MaxExtent, MaxExtent);
	libpng.png_set_chunk_malloc_max(png, 1 << 24);
	libpng.png_read_info(png, info);
	png_uint_32 width = 0, height = 0;
	int depth = 0, color = 0, interlace = 0;
	libpng.png_get_IHDR(png, info, &width, &height, &depth, &color, &interlace, nullptr, nullptr);
	// the stored rows (a filter byte each) bound what the compressed data can hold
	size_t stored = (size_t(width) * libpng.png_get_channels(png, info) * size_t(depth) + 7) / 8 + 1;
	// Runs before any pixel storage is allocated. A 100x50 image with four 8-bit channels stores
	// 401 bytes a row, 20050 in total, which takes at least 20 compressed bytes at 1032 to 1.
	if(!checkDecodedSize(func, stored * height, input.remaining(), DeflateRatio)) return false;
	if(color == PNG_COLOR_TYPE_PALETTE) libpng.png_set_palette_to_rgb(png);
	if(color == PNG_COLOR_TYPE_GRAY && depth < 8) libpng.png_set_expand_gray_1_2_4_to_8(png);
	if(libpng.png_get_valid(png, info, PNG_INFO_tRNS)) libpng.png_set_tRNS_to_alpha(png);
	if(depth == 16) libpng.png_set_swap(png);
	if(interlace != PNG_INTERLACE_NONE) libpng.png_set_interlace_handling(png);
	// Makes the getters below report the layout after the conversions asked for above: a palette
	// image with tRNS now counts 4 channels and becomes RGBA.
	libpng.png_read_update_info(png, info);
	uint32_t channels = libpng.png_get_channels(png, info);
	bool wide = libpng.png_get_bit_depth(png, info) == 16;
	static const Format narrow_formats[] = {FormatUnknown, FormatRu8n, FormatRGu8n, FormatRGBu8n, FormatRGBAu8n};
	static const Format wide_formats[] = {FormatUnknown, FormatRu16n, FormatRGu16n, FormatRGBu16n, FormatRGBAu16n};
	if(channels < 1 || channels > 4) return false;
	Format format = wide ? wide_formats[channels] : narrow_formats[channels];
	if(!ImageGeometry::make(func, Image::Type2D, format, Size(width, height, 1), 1, 1, image.geometry)) return false;
	png_textp text = nullptr;
	int texts = 0;
	// Sees only text stored ahead of the image data, since png_read_info() stops there. If several
	// entries are named Comment, the last one wins.
	if(libpng.png_get_text(png, info, &text, &texts) > 0) {
		for(int i = 0; i < texts; i++) {
			if(std::strcmp(text[i].key, "Comment") == 0) image.meta = String(text[i].text, uint32_t(text[i].text_length));
		}
	}
	if(header_only) return true;
	size_t row = libpng.png_get_rowbytes(png, info);
	size_t expected = 0;
	image.geometry.getRowSize(0, 1, expected);
	// libpng writes row bytes at each row address, so a different row size in the geometry would
	// make rows overlap or run past the storage.
	if(row != expected || !allocateDecoded(func, image)) return false;
	reader.rows.resize(height);
	for(uint32_t y = 0; y < height; y++) reader.rows[y] = image.data + size_t(y) * row;
	libpng.png_read_image(png, reader.rows.data());
	// Reads on to the end of the file, so an error after the pixels still fails the load.
	libpng.png_read_end(png, nullptr);
	return true;
}

bool writePNG(PNGWriter &writer, ImageOutput &output, const ImageObject &image, Image::Flags flags) {
	const PNGLibrary &libpng = writer.libpng;
	png_structp png = writer.png;
	png_infop info = writer.info;
	const ImageGeometry &g = image.geometry;
	if(setjmp(jumpBuffer(libpng, png))) return false;
	libpng.png_set_write_fn(png, &output, onWrite, onFlush);
	// Indexed by component count. Two components are saved as grey with alpha, which readPNG()
	// loads as two channels again.
	static const int colors[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
	uint32_t components = getFormatComponents(g.format);
	bool wide = isu16Format(g.format);
	libpng.png_set_IHDR(png, info, g.width, g.height, wide ? 16 : 8, colors[components], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	// FlagFast wins when both flags are set.
	libpng.png_set_compression_level(png, (flags & Image::FlagFast) ? 1 : ((flags & Image::FlagBest) ? 9 : 6));
	if(isSRGBFormat(g.format)) libpng.png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
	png_text text = {};
	if(!image.meta.empty()) {
		text.compression = PNG_TEXT_COMPRESSION_NONE;
		// The same key that readPNG() looks for, so meta survives a save and a load.
		text.key = const_cast<char *>("Comment");
		text.text = const_cast<char *>(image.meta.get());
		text.text_length = image.meta.size();
		libpng.png_set_text(png, info, &text, 1);
	}
	libpng.png_write_info(png, info);
	// PNG keeps the high byte of 16-bit samples first. png_set_swap() acts only once the bit depth
	// is known, which writing the header sets, so it has to follow png_write_info().
	if(wide) libpng.png_set_swap(png);
	if(g.format == FormatBGRAu8n || g.format == FormatBGRAu8ns) libpng.png_set_bgr(png);
	size_t row = 0;
	g.getRowSize(0, 1, row);
	writer.rows.resize(g.height);
	for(uint32_t y = 0; y < g.height; y++) writer.rows[y] = image.data + size_t(y) * row;
	libpng.png_write_image(png, writer.rows.data());
	libpng.png_write_end(png, nullptr);
	return true;
}

} // namespace

bool isPNG(const uint8_t *head, size_t size) {
	static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
	// The size test comes first so that a short head is never read past its end.
	return size >= sizeof(signature) && std::memcmp(head, signature, sizeof(signature)) == 0;
}

bool decodePNG(SourceReader &input, bool header_only, DecodedImage &image) {
	const PNGLibrary *libpng = library<PNGLibrary>("Image::load()");
	if(libpng == nullptr) return false;
	PNGReader reader(*libpng);
	// Gives null when the library does not match the version of the headers used here.
	reader.png = libpng->png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
	if(reader.png == nullptr) return false;
	reader.info = libpng->png_create_info_struct(reader.png);
	if(reader.info == nullptr) return false;
	return readPNG(reader, input, header_only, image);
}

bool encodePNG(ImageOutput &output, const ImageObject &image, Image::Flags flags) {
	const ImageGeometry &g = image.geometry;
	// Only unsigned normalised components of 8 or 16 bits pass, which is what lets writePNG()
	// choose between just two depths.
	bool fits = isPlainFormat(g.format) && isNormFormat(g.format) && isUnsignedFormat(g.format) && (isu8Format(g.format) || isu16Format(g.format));
	if(!fits) {
		Log::printf(Log::Error, "Image::save(): PNG can't hold %s\n", getFormatText(g.format));
		return false;
	}
	const PNGLibrary *libpng = library<PNGLibrary>("Image::save()");
	if(libpng == nullptr) return false;
	PNGWriter writer(*libpng);
	writer.png = libpng->png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
	if(writer.png == nullptr) return false;
	writer.info = libpng->png_create_info_struct(writer.png);
	if(writer.info == nullptr) return false;
	return writePNG(writer, output, image, flags);
}

} // namespace Kalvoren
