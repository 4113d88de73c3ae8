#include "libraries/JPEGLibrary.h"
#include "source/media/FormatLayout.h"
#include "source/media/ImageCodec.h"

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jerror.h>

namespace Kalvoren {

namespace {

// A sequential Huffman-coded JPEG spends at least two bits on every 8x8 block of every
// component, which bounds the pixels a file of some size can claim.
constexpr double HuffmanRatio = 1024.0;
constexpr size_t MaxCodecMemory = size_t(1) << 30;
constexpr size_t ChunkSize = 1 << 16;

struct ErrorManager {
	jpeg_error_mgr base;
	jmp_buf jump;
	bool data_error = false;
};

// An error that follows a failing warning (the end of a file that ends too soon) is not told again.
void onError(j_common_ptr cinfo) {
	ErrorManager *manager = reinterpret_cast<ErrorManager *>(cinfo->err);
	char message[JMSG_LENGTH_MAX];
	cinfo->err->format_message(cinfo, message);
	if(!manager->data_error) Log::printf(Log::Error, "Image: JPEG %s\n", message);
	std::longjmp(manager->jump, 1);
}

// Truncated and corrupt entropy data only warn in the library; they fail the load here, with the
// first of them in the log (the others follow from it).
void onMessage(j_common_ptr cinfo, int level) {
	ErrorManager *manager = reinterpret_cast<ErrorManager *>(cinfo->err);
	if(level >= 0 || manager->data_error) return;
	int code = cinfo->err->msg_code;
	char message[JMSG_LENGTH_MAX];
	cinfo->err->format_message(cinfo, message);
	bool fatal = code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC || code == JWRN_EXTRANEOUS_DATA;
	Log::printf(fatal ? Log::Error : Log::Warning, "Image: JPEG %s\n", message);
	if(fatal) manager->data_error = true;
}

struct SourceManager {
	jpeg_source_mgr base;
	SourceReader *input;
	bool ended;
	uint8_t buffer[ChunkSize];
};

void onInit(j_decompress_ptr) {}

boolean onFill(j_decompress_ptr cinfo) {
	SourceManager *source = reinterpret_cast<SourceManager *>(cinfo->src);
	size_t size = source->input->read(source->buffer, ChunkSize);
	// a source that failed has told why
	if(size == 0 && source->input->failed()) std::longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1);
	if(size == 0) {
		// an end of image marker lets the library finish; the end is told once, however often
		// the library asks past it
		if(!source->ended) WARNMS(cinfo, JWRN_JPEG_EOF);
		source->ended = true;
		source->buffer[0] = 0xff;
		source->buffer[1] = JPEG_EOI;
		size = 2;
	}
	source->base.next_input_byte = source->buffer;
	source->base.bytes_in_buffer = size;
	return TRUE;
}

void onSkip(j_decompress_ptr cinfo, long count) {
	SourceManager *source = reinterpret_cast<SourceManager *>(cinfo->src);
	while(count > 0) {
		if(source->base.bytes_in_buffer == 0) onFill(cinfo);
		size_t step = std::min(size_t(count), source->base.bytes_in_buffer);
		source->base.next_input_byte += step;
		source->base.bytes_in_buffer -= step;
		count -= long(step);
	}
}

void onTerm(j_decompress_ptr) {}

struct DestinationManager {
	jpeg_destination_mgr base;
	ImageOutput *output;
	bool failed;
	uint8_t buffer[ChunkSize];
};

void onInitDestination(j_compress_ptr cinfo) {
	DestinationManager *dest = reinterpret_cast<DestinationManager *>(cinfo->dest);
	dest->base.next_output_byte = dest->buffer;
	dest->base.free_in_buffer = ChunkSize;
}

boolean onEmpty(j_compress_ptr cinfo) {
	DestinationManager *dest = reinterpret_cast<DestinationManager *>(cinfo->dest);
	if(!dest->output->write(dest->buffer, ChunkSize)) ERREXIT(cinfo, JERR_FILE_WRITE);
	onInitDestination(cinfo);
	return TRUE;
}

void onTermDestination(j_compress_ptr cinfo) {
	DestinationManager *dest = reinterpret_cast<DestinationManager *>(cinfo->dest);
	size_t size = ChunkSize - dest->base.free_in_buffer;
	if(size != 0 && !dest->output->write(dest->buffer, size)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Everything the error path frees lives outside the frame that longjmp leaves.
struct Decoder {
	explicit Decoder(const JPEGLibrary &libjpeg) : libjpeg(libjpeg) {}
	const JPEGLibrary &libjpeg;
	jpeg_decompress_struct cinfo;
	ErrorManager error;
	SourceManager source;
	std::vector<JSAMPROW> rows;
	// the rows of a CMYK or YCCK image as the library gives them, before they become RGB
	std::vector<uint8_t> inks;
	// the components asked for, once the file tells what 0 means
	uint32_t components = 0;
	bool created = false;
	~Decoder() {
		if(created) libjpeg.jpeg_destroy_decompress(&cinfo);
	}
};

// x * y / 255 rounded, as the common readers compute it.
inline uint32_t scale255(uint32_t x, uint32_t y) {
	uint32_t t = x * y + 128;
	return ((t >> 8) + t) >> 8;
}

// Ink rows (CMYK, which libjpeg makes of YCCK too) to RGB, grey or RGBA rows. Adobe's files, the
// ones with its marker, keep the inks inverted (255 is no ink); the others keep them as they are.
// Each channel is white less the ink, darkened by the black: (255 - C) * (255 - K) / 255.
void inksToPixels(const uint8_t *inks, uint8_t *out, size_t width, uint32_t components, bool inverted) {
	for(size_t x = 0; x < width; x++, inks += 4) {
		uint32_t k = inverted ? 255u - inks[3] : inks[3];
		uint32_t white = 255u - k;
		uint8_t rgb[3];
		for(uint32_t i = 0; i < 3; i++) {
			uint32_t ink = inverted ? 255u - inks[i] : inks[i];
			rgb[i] = uint8_t(white - scale255(ink, white));
		}
		if(components == 1) {
			// the luma of ITU-R BT.601, as libjpeg gives grey from colour
			*out++ = uint8_t((rgb[0] * 19595u + rgb[1] * 38470u + rgb[2] * 7471u + 32768u) >> 16);
			continue;
		}
		out[0] = rgb[0], out[1] = rgb[1], out[2] = rgb[2];
		if(components == 4) out[3] = 255;
		out += components;
	}
}

bool readJPEG(Decoder &d, SourceReader &input, bool header_only, DecodedImage &image, bool ycbcr) {
	const char *func = "Image::load()";
	const JPEGLibrary &libjpeg = d.libjpeg;
	jpeg_decompress_struct &cinfo = d.cinfo;
	cinfo.err = libjpeg.jpeg_std_error(&d.error.base);
	d.error.base.error_exit = onError;
	d.error.base.emit_message = onMessage;
	if(setjmp(d.error.jump)) return false;
	libjpeg.jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
	d.created = true;
	cinfo.mem->max_memory_to_use = long(MaxCodecMemory);
	d.source.input = &input;
	d.source.ended = false;
	d.source.base.init_source = onInit;
	d.source.base.fill_input_buffer = onFill;
	d.source.base.skip_input_data = onSkip;
	d.source.base.resync_to_restart = libjpeg.jpeg_resync_to_restart;
	d.source.base.term_source = onTerm;
	d.source.base.bytes_in_buffer = 0;
	d.source.base.next_input_byte = nullptr;
	cinfo.src = &d.source.base;
	size_t remaining = input.remaining();
	libjpeg.jpeg_save_markers(&cinfo, JPEG_COM, 0xffff);
	libjpeg.jpeg_read_header(&cinfo, TRUE);
	if(d.error.data_error) return false;
	Format format = FormatRGBu8n;
	uint32_t &components = d.components;
	if(components == 0) components = cinfo.num_components == 1 ? 1 : 3;
	if(components == 1) cinfo.out_color_space = JCS_GRAYSCALE, format = FormatRu8n;
	else if(components == 4) cinfo.out_color_space = JCS_EXT_RGBA, format = FormatRGBAu8n;
	else cinfo.out_color_space = ycbcr ? JCS_YCbCr : JCS_RGB;
	if(ycbcr && cinfo.jpeg_color_space != JCS_YCbCr) {
		Log::printf(Log::Error, "%s: the JPEG data is not YCbCr\n", func);
		return false;
	}
	// printer's inks: the library gives them as they are, and they become RGB here
	bool inks = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
	if(inks) cinfo.out_color_space = JCS_CMYK;
	if(!ImageGeometry::make(func, Image::Type2D, format, Size(cinfo.image_width, cinfo.image_height, 1), 1, 1, image.geometry)) return false;
	for(jpeg_saved_marker_ptr marker = cinfo.marker_list; marker != nullptr; marker = marker->next) {
		if(marker->marker == JPEG_COM) image.meta = String(reinterpret_cast<const char *>(marker->data), marker->data_length);
	}
	size_t bytes = 0;
	image.geometry.getDataSize(1, bytes);
	// progressive and arithmetic coding compress further; the library's memory limit holds them
	bool bounded = !cinfo.progressive_mode && !cinfo.arith_code;
	if(!checkDecodedSize(func, bytes, bounded ? remaining : SIZE_MAX, HuffmanRatio * 4.0)) return false;
	if(header_only) return true;
	if(!allocateDecoded(func, image)) return false;
	constexpr uint32_t Batch = 4;
	if(inks) d.inks.resize(size_t(cinfo.image_width) * 4 * Batch);
	libjpeg.jpeg_start_decompress(&cinfo);
	size_t row = 0;
	image.geometry.getRowSize(0, 1, row);
	size_t width = cinfo.output_width;
	if((inks ? width * components : width * cinfo.output_components) != row || cinfo.output_height != image.geometry.height) return false;
	if(inks && (cinfo.output_components != 4 || d.inks.size() < width * 4 * Batch)) return false;
	while(cinfo.output_scanline < cinfo.output_height && !d.error.data_error) {
		JSAMPROW rows[Batch];
		uint32_t first = cinfo.output_scanline, count = 0;
		for(; count < Batch && first + count < cinfo.output_height; count++) rows[count] = inks ? d.inks.data() + count * width * 4 : image.data + size_t(first + count) * row;
		uint32_t read = libjpeg.jpeg_read_scanlines(&cinfo, rows, count);
		for(uint32_t i = 0; inks && i < read; i++) inksToPixels(rows[i], image.data + size_t(first + i) * row, width, components, cinfo.saw_Adobe_marker);
	}
	if(d.error.data_error) return false;
	libjpeg.jpeg_finish_decompress(&cinfo);
	return !d.error.data_error;
}

struct Encoder {
	explicit Encoder(const JPEGLibrary &libjpeg) : libjpeg(libjpeg) {}
	const JPEGLibrary &libjpeg;
	jpeg_compress_struct cinfo;
	ErrorManager error;
	DestinationManager dest;
	bool created = false;
	~Encoder() {
		if(created) libjpeg.jpeg_destroy_compress(&cinfo);
	}
};

bool writeJPEG(Encoder &e, ImageOutput &output, const ImageObject &image, Image::Flags flags, uint32_t quality) {
	const ImageGeometry &g = image.geometry;
	const JPEGLibrary &libjpeg = e.libjpeg;
	jpeg_compress_struct &cinfo = e.cinfo;
	cinfo.err = libjpeg.jpeg_std_error(&e.error.base);
	e.error.base.error_exit = onError;
	e.error.base.emit_message = onMessage;
	if(setjmp(e.error.jump)) return false;
	libjpeg.jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
	e.created = true;
	e.dest.output = &output;
	e.dest.base.init_destination = onInitDestination;
	e.dest.base.empty_output_buffer = onEmpty;
	e.dest.base.term_destination = onTermDestination;
	cinfo.dest = &e.dest.base;
	cinfo.image_width = g.width;
	cinfo.image_height = g.height;
	switch(g.format) {
		case FormatRu8n: cinfo.input_components = 1, cinfo.in_color_space = JCS_GRAYSCALE; break;
		case FormatRGBu8n:
		case FormatRGBu8ns: cinfo.input_components = 3, cinfo.in_color_space = JCS_RGB; break;
		case FormatBGRAu8n:
		case FormatBGRAu8ns: cinfo.input_components = 4, cinfo.in_color_space = JCS_EXT_BGRX; break;
		default: cinfo.input_components = 4, cinfo.in_color_space = JCS_EXT_RGBX; break;
	}
	libjpeg.jpeg_set_defaults(&cinfo);
	libjpeg.jpeg_set_quality(&cinfo, int(std::clamp(quality, 1u, 100u)), TRUE);
	if(flags & Image::FlagBest) cinfo.optimize_coding = TRUE;
	if(flags & Image::FlagFast) cinfo.dct_method = JDCT_IFAST;
	libjpeg.jpeg_start_compress(&cinfo, TRUE);
	if(!image.meta.empty()) libjpeg.jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET *>(image.meta.get()), std::min(image.meta.size(), 65533u));
	size_t row = 0;
	g.getRowSize(0, 1, row);
	while(cinfo.next_scanline < cinfo.image_height) {
		JSAMPROW rows[1] = {const_cast<JSAMPROW>(image.data + size_t(cinfo.next_scanline) * row)};
		libjpeg.jpeg_write_scanlines(&cinfo, rows, 1);
	}
	libjpeg.jpeg_finish_compress(&cinfo);
	return true;
}

} // namespace

bool isJPEG(const uint8_t *head, size_t size) { return size >= 3 && head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff; }

bool decodeJPEG(SourceReader &input, bool header_only, DecodedImage &image, uint32_t components, bool ycbcr) {
	if(components != 0 && components != 1 && components != 3 && components != 4) return false;
	const JPEGLibrary *libjpeg = library<JPEGLibrary>("Image::load()");
	if(libjpeg == nullptr) return false;
	std::unique_ptr<Decoder> decoder(new(std::nothrow) Decoder(*libjpeg));
	if(decoder == nullptr) return false;
	decoder->components = components;
	return readJPEG(*decoder, input, header_only, image, ycbcr);
}

bool encodeJPEG(ImageOutput &output, const ImageObject &image, Image::Flags flags, uint32_t quality) {
	Format format = image.geometry.format;
	bool fits = format == FormatRu8n || format == FormatRGBu8n || format == FormatRGBu8ns || format == FormatRGBAu8n || format == FormatRGBAu8ns ||
		format == FormatBGRAu8n || format == FormatBGRAu8ns;
	if(!fits) {
		Log::printf(Log::Error, "Image::save(): JPEG can't hold %s\n", getFormatText(format));
		return false;
	}
	const JPEGLibrary *libjpeg = library<JPEGLibrary>("Image::save()");
	if(libjpeg == nullptr) return false;
	std::unique_ptr<Encoder> encoder(new(std::nothrow) Encoder(*libjpeg));
	if(encoder == nullptr) return false;
	return writeJPEG(*encoder, output, image, flags, quality);
}

} // namespace Kalvoren
