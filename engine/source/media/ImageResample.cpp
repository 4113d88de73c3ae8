#include "source/AsyncParts.h"
#include "source/media/FormatLayout.h"
#include "source/media/ImageObject.h"
#include "source/media/ImagePixels.h"

#include <Kalvoren/Journal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Kalvoren {

namespace {

double sinc(double x) {
	if(x == 0.0) return 1.0;
	x *= M_PI;
	return std::sin(x) / x;
}

// Mitchell-Netravali family of cubics.
double bicubic(double x, double b, double c) {
	x = std::fabs(x);
	if(x < 1.0) return ((12.0 - 9.0 * b - 6.0 * c) * x * x * x + (-18.0 + 12.0 * b + 6.0 * c) * x * x + (6.0 - 2.0 * b)) / 6.0;
	if(x < 2.0) return ((-b - 6.0 * c) * x * x * x + (6.0 * b + 30.0 * c) * x * x + (-12.0 * b - 48.0 * c) * x + (8.0 * b + 24.0 * c)) / 6.0;
	return 0.0;
}

struct Kernel {
	double support;
	double (*function)(double);
};

Kernel getKernel(Image::Filter filter) {
	switch(filter) {
		case Image::FilterLinear: return {1.0, [](double x) { x = std::fabs(x); return x < 1.0 ? 1.0 - x : 0.0; }};
		case Image::FilterCubic: return {2.0, [](double x) { return bicubic(x, 1.0 / 3.0, 1.0 / 3.0); }};
		case Image::FilterCR: return {2.0, [](double x) { return bicubic(x, 0.0, 0.5); }};
		case Image::FilterSinc: return {3.0, [](double x) { return std::fabs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0; }};
		default: return {0.5, [](double x) { return x >= -0.5 && x < 0.5 ? 1.0 : 0.0; }};
	}
}

// The taps of one axis: for each output sample its first input sample and weights.
struct Taps {
	enum Mode { Weighted, Maximum, Minimum };
	Mode mode = Weighted;
	uint32_t size = 0; // taps per output sample
	std::vector<uint32_t> first;
	std::vector<uint32_t> count;
	std::vector<float> weights;

	void make(uint32_t src, uint32_t dest, Image::Filter filter) {
		double scale = double(src) / double(dest);
		first.assign(dest, 0);
		count.assign(dest, 1);
		mode = filter == Image::FilterMax ? Maximum : (filter == Image::FilterMin ? Minimum : Weighted);
		if(filter == Image::FilterPoint) {
			size = 1;
			weights.assign(dest, 1.0f);
			for(uint32_t i = 0; i < dest; i++) first[i] = std::min(uint32_t((i + 0.5) * scale), src - 1);
			return;
		}
		Kernel kernel = getKernel(filter);
		double filter_scale = std::max(scale, 1.0);
		double support = kernel.support * filter_scale;
		size = uint32_t(std::ceil(support)) * 2 + 1;
		weights.assign(size_t(dest) * size, 0.0f);
		for(uint32_t i = 0; i < dest; i++) {
			double center = (i + 0.5) * scale;
			int64_t lo = std::max<int64_t>(int64_t(center - support + 0.5), 0);
			int64_t hi = std::min<int64_t>(int64_t(center + support + 0.5), src);
			if(hi <= lo) hi = std::min<int64_t>(lo + 1, src), lo = hi - 1;
			double total = 0.0;
			std::vector<double> w(size_t(hi - lo));
			for(int64_t j = lo; j < hi; j++) total += w[size_t(j - lo)] = kernel.function((double(j) - center + 0.5) / filter_scale);
			first[i] = uint32_t(lo);
			count[i] = uint32_t(std::min<int64_t>(hi - lo, size));
			for(uint32_t j = 0; j < count[i]; j++) weights[size_t(i) * size + j] = float(total != 0.0 ? w[j] / total : (j == 0 ? 1.0 : 0.0));
		}
	}
};

// Resamples lines of four-channel floats along one axis: lines of src samples spaced by
// step floats, lines spaced by line floats; likewise the output.
void resampleAxis(const Taps &taps, const float *src, size_t src_step, size_t src_line, float *dest, size_t dest_step, size_t dest_line, uint32_t lines, uint32_t dest_size, Async *async) {
	runParts(async, lines, [&](uint32_t line) {
		const float *s = src + line * src_line;
		float *d = dest + line * dest_line;
		for(uint32_t i = 0; i < dest_size; i++, d += dest_step) {
			const float *w = taps.weights.data() + size_t(i) * taps.size;
			const float *p = s + taps.first[i] * src_step;
			if(taps.mode == Taps::Weighted) {
				float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
				for(uint32_t j = 0; j < taps.count[i]; j++, p += src_step) {
					r += p[0] * w[j];
					g += p[1] * w[j];
					b += p[2] * w[j];
					a += p[3] * w[j];
				}
				d[0] = r, d[1] = g, d[2] = b, d[3] = a;
			} else {
				float v[4] = {p[0], p[1], p[2], p[3]};
				for(uint32_t j = 0; j < taps.count[i]; j++, p += src_step) {
					if(w[j] == 0.0f) continue;
					for(int c = 0; c < 4; c++) v[c] = taps.mode == Taps::Maximum ? std::max(v[c], p[c]) : std::min(v[c], p[c]);
				}
				std::memcpy(d, v, sizeof(v));
			}
		}
	}, Claims::AtOnce);
}

// Resamples one volume of four-channel floats (w x h x d) to another size.
std::vector<float> resampleVolume(std::vector<float> volume, Size from, const Size &to, Image::Filter min, Image::Filter mag, Async *async) {
	// x, then y, then z: each pass keeps the others' extents
	for(int axis = 0; axis < 3; axis++) {
		uint32_t src = axis == 0 ? from.width : (axis == 1 ? from.height : from.depth);
		uint32_t dest = axis == 0 ? to.width : (axis == 1 ? to.height : to.depth);
		if(src == dest) continue;
		Taps taps;
		taps.make(src, dest, dest < src ? min : mag);
		Size next = from;
		if(axis == 0) next.width = dest;
		else if(axis == 1) next.height = dest;
		else next.depth = dest;
		std::vector<float> out(size_t(next.width) * next.height * next.depth * 4);
		if(axis == 0) {
			resampleAxis(taps, volume.data(), 4, size_t(from.width) * 4, out.data(), 4, size_t(dest) * 4, from.height * from.depth, dest, async);
		} else if(axis == 1) {
			// a line per column of each depth slice
			for(uint32_t z = 0; z < from.depth; z++) {
				const float *s = volume.data() + size_t(z) * from.width * from.height * 4;
				float *d = out.data() + size_t(z) * from.width * dest * 4;
				resampleAxis(taps, s, size_t(from.width) * 4, 4, d, size_t(from.width) * 4, 4, from.width, dest, async);
			}
		} else {
			size_t plane = size_t(from.width) * from.height;
			resampleAxis(taps, volume.data(), plane * 4, 4, out.data(), plane * 4, 4, uint32_t(plane), dest, async);
		}
		volume.swap(out);
		from = next;
	}
	return volume;
}

// 8-bit normalised codes resample in fixed point without leaving their bytes: weights of 22
// fraction bits, rounded and clamped after each axis.
constexpr int WeightBits = 22;

struct FixedTaps {
	std::vector<uint32_t> first, count;
	std::vector<int32_t> weights;
	uint32_t size = 0;
	explicit FixedTaps(const Taps &taps) : first(taps.first), count(taps.count), size(taps.size) {
		weights.resize(taps.weights.size());
		for(size_t i = 0; i < weights.size(); i++) weights[i] = int32_t(std::lround(double(taps.weights[i]) * (1 << WeightBits)));
	}
};

uint8_t clampCode(int32_t value) {
	value >>= WeightBits;
	return uint8_t(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Along the innermost axis: lines of src samples of Channels bytes each.
template <uint32_t Channels>
void resampleLines8(const FixedTaps &taps, const uint8_t *src, uint32_t src_size, uint8_t *dest, uint32_t dest_size, uint32_t lines, Async *async) {
	runParts(async, (lines + 63) / 64, [&](uint32_t part) {
		for(uint32_t line = part * 64; line < std::min(lines, part * 64 + 64); line++) {
			const uint8_t *s = src + size_t(line) * src_size * Channels;
			uint8_t *d = dest + size_t(line) * dest_size * Channels;
			for(uint32_t i = 0; i < dest_size; i++, d += Channels) {
				const int32_t *w = taps.weights.data() + size_t(i) * taps.size;
				const uint8_t *p = s + size_t(taps.first[i]) * Channels;
				int32_t sums[Channels];
				for(uint32_t c = 0; c < Channels; c++) sums[c] = 1 << (WeightBits - 1);
				for(uint32_t j = 0, count = taps.count[i]; j < count; j++, p += Channels)
					for(uint32_t c = 0; c < Channels; c++) sums[c] += int32_t(p[c]) * w[j];
				for(uint32_t c = 0; c < Channels; c++) d[c] = clampCode(sums[c]);
			}
		}
	}, Claims::AtOnce);
}

void resampleLines8(const FixedTaps &taps, const uint8_t *src, uint32_t src_size, uint8_t *dest, uint32_t dest_size, uint32_t pixel, uint32_t lines, Async *async) {
	switch(pixel) {
		case 1: return resampleLines8<1>(taps, src, src_size, dest, dest_size, lines, async);
		case 2: return resampleLines8<2>(taps, src, src_size, dest, dest_size, lines, async);
		case 3: return resampleLines8<3>(taps, src, src_size, dest, dest_size, lines, async);
		default: return resampleLines8<4>(taps, src, src_size, dest, dest_size, lines, async);
	}
}

// Along an outer axis: blocks of src rows of inner bytes each, row by row so memory runs in order.
void resampleRows8(const FixedTaps &taps, const uint8_t *src, uint32_t src_size, uint8_t *dest, uint32_t dest_size, size_t inner, uint32_t blocks, Async *async) {
	runParts(async, blocks * dest_size, [&](uint32_t index) {
		uint32_t block = index / dest_size, i = index % dest_size;
		const uint8_t *s = src + size_t(block) * src_size * inner + size_t(taps.first[i]) * inner;
		uint8_t *d = dest + (size_t(block) * dest_size + i) * inner;
		const int32_t *w = taps.weights.data() + size_t(i) * taps.size;
		std::vector<int32_t> sums(inner, 1 << (WeightBits - 1));
		for(uint32_t j = 0; j < taps.count[i]; j++, s += inner) {
			int32_t weight = w[j];
			for(size_t k = 0; k < inner; k++) sums[k] += int32_t(s[k]) * weight;
		}
		for(size_t k = 0; k < inner; k++) d[k] = clampCode(sums[k]);
	}, Claims::AtOnce);
}

bool resampleVolume8(const uint8_t *src, Size from, uint8_t *dest, const Size &to, uint32_t pixel, Image::Filter min, Image::Filter mag, Async *async) {
	std::vector<uint8_t> volume;
	const uint8_t *current = src;
	for(int axis = 0; axis < 3; axis++) {
		uint32_t src_size = axis == 0 ? from.width : (axis == 1 ? from.height : from.depth);
		uint32_t dest_size = axis == 0 ? to.width : (axis == 1 ? to.height : to.depth);
		if(src_size == dest_size) continue;
		Taps taps;
		taps.make(src_size, dest_size, dest_size < src_size ? min : mag);
		FixedTaps fixed(taps);
		Size next = from;
		(axis == 0 ? next.width : (axis == 1 ? next.height : next.depth)) = dest_size;
		std::vector<uint8_t> out(size_t(next.width) * next.height * next.depth * pixel);
		if(axis == 0) resampleLines8(fixed, current, src_size, out.data(), dest_size, pixel, from.height * from.depth, async);
		else if(axis == 1) resampleRows8(fixed, current, src_size, out.data(), dest_size, size_t(from.width) * pixel, from.depth, async);
		else resampleRows8(fixed, current, src_size, out.data(), dest_size, size_t(from.width) * from.height * pixel, 1, async);
		volume.swap(out);
		current = volume.data();
		from = next;
	}
	std::memcpy(dest, current, size_t(to.width) * to.height * to.depth * pixel);
	return true;
}

bool isWeighted(Image::Filter filter) { return filter != Image::FilterMax && filter != Image::FilterMin; }

bool isCodes8(Format format) {
	FormatLayout layout;
	if(!isPlainFormat(format) || !getFormatLayout(format, layout)) return false;
	for(uint32_t i = 0; i < layout.fields; i++) {
		if(layout.field[i].type != FormatField::UNorm || layout.field[i].bits != 8) return false;
	}
	return true;
}

const ImageObject *getPixelImage(const Image &image, const char *func) {
	const ImageObject *object = ImageAccess::get(image);
	if(object == nullptr || object->data == nullptr) {
		Log::printf(Log::Error, "%s: the image has no pixels\n", func);
		return nullptr;
	}
	if(!isPixelFormat(object->geometry.format)) {
		Log::printf(Log::Error, "%s: can't work on blocks of %s\n", func, getFormatText(object->geometry.format));
		return nullptr;
	}
	return object;
}

bool isFilter(Image::Filter filter) { return filter > Image::FilterUnknown && filter < Image::NumFilters; }

// Resamples one level of every face and layer of src into a level of dest.
void resampleLevel(const ImageObject *src, uint32_t src_mipmap, ImageObject *dest, uint32_t dest_mipmap, Image::Filter min, Image::Filter mag, Async *async) {
	const ImageGeometry &sg = src->geometry, &dg = dest->geometry;
	PixelCodec from, to;
	from.init(sg.format);
	to.init(dg.format);
	Size src_size(sg.getWidth(src_mipmap), sg.getHeight(src_mipmap), sg.getDepth(src_mipmap));
	Size dest_size(dg.getWidth(dest_mipmap), dg.getHeight(dest_mipmap), dg.getDepth(dest_mipmap));
	size_t src_count = size_t(src_size.width) * src_size.height * src_size.depth;
	size_t dest_count = size_t(dest_size.width) * dest_size.height * dest_size.depth;
	bool codes = sg.format == dg.format && isCodes8(sg.format) && isWeighted(min) && isWeighted(mag);
	for(uint32_t layer = 0; layer < sg.layers; layer++) {
		for(uint32_t face = 0; face < sg.faces; face++) {
			if(codes) {
				resampleVolume8(src->getData(src_mipmap, layer, face), src_size, dest->getData(dest_mipmap, layer, face), dest_size, getFormatPixelSize(sg.format), min, mag, async);
				continue;
			}
			std::vector<float> volume(src_count * 4);
			from.decode(src->getData(src_mipmap, layer, face), src_count, volume.data());
			volume = resampleVolume(std::move(volume), src_size, dest_size, min, mag, async);
			to.encode(volume.data(), dest_count, dest->getData(dest_mipmap, layer, face));
		}
	}
}

} // namespace

Image Image::getResized(const Size &size, Filter min, Filter mag, Flags flags, Async *async) const {
	Journal::record("Image::getResized(%u %u %u, %u, %u, %u, %s)", size.width, size.height, size.depth, min, mag, flags, async != nullptr ? "async" : "null");
	const char *func = "Image::getResized()";
	const ImageObject *object = getPixelImage(*this, func);
	if(object == nullptr) return ImageAccess::empty();
	if(!isFilter(min) || !isFilter(mag)) {
		Log::printf(Log::Error, "%s: unknown filter %u or %u\n", func, min, mag);
		return ImageAccess::empty();
	}
	const ImageGeometry &geometry = object->geometry;
	ImageGeometry result;
	uint32_t depth = geometry.type == Type3D ? size.depth : 1;
	uint32_t mipmaps = (flags & FlagMipmaps) ? ImageGeometry::getFullMipmaps(size.width, size.height, depth) : 1;
	if(!ImageGeometry::make(func, geometry.type, geometry.format, Size(size.width, size.height, depth), geometry.layers, mipmaps, result)) return ImageAccess::empty();
	Image image = ImageAccess::make(func, result, false);
	ImageObject *target = ImageAccess::get(image);
	if(target == nullptr) return image;
	resampleLevel(object, 0, target, 0, min, mag, async);
	for(uint32_t mipmap = 1; mipmap < mipmaps; mipmap++) resampleLevel(target, mipmap - 1, target, mipmap, FilterBox, FilterBox, async);
	target->meta = object->meta;
	return image;
}

Image Image::getMipmapped(Filter filter, Flags flags, Async *async) const {
	Journal::record("Image::getMipmapped(%u, %u, %s)", filter, flags, async != nullptr ? "async" : "null");
	const char *func = "Image::getMipmapped()";
	const ImageObject *object = getPixelImage(*this, func);
	if(object == nullptr) return ImageAccess::empty();
	if(!isFilter(filter)) {
		Log::printf(Log::Error, "%s: unknown filter %u\n", func, filter);
		return ImageAccess::empty();
	}
	const ImageGeometry &geometry = object->geometry;
	ImageGeometry result = geometry;
	result.mipmaps = ImageGeometry::getFullMipmaps(geometry.width, geometry.height, geometry.depth);
	Image image = ImageAccess::make(func, result, false);
	ImageObject *target = ImageAccess::get(image);
	if(target == nullptr) return image;
	size_t level = 0;
	geometry.getLevelSize(0, 1, level);
	std::memcpy(target->data, object->data, level);
	Filter min = filter == FilterMip ? FilterBox : filter;
	for(uint32_t mipmap = 1; mipmap < result.mipmaps; mipmap++) resampleLevel(target, mipmap - 1, target, mipmap, min, min, async);
	target->meta = object->meta;
	return image;
}

Image Image::getRotated(int32_t angle, const Slice &slice) const {
	Journal::record("Image::getRotated(%d, %u %u %u %u %u %u)", angle, slice.face, slice.faces, slice.layer, slice.layers, slice.mipmap, slice.mipmaps);
	const char *func = "Image::getRotated()";
	const ImageObject *object = getPixelImage(*this, func);
	if(object == nullptr) return ImageAccess::empty();
	const ImageGeometry &geometry = object->geometry;
	if(angle % 90 != 0 || !geometry.contains(slice)) {
		Log::printf(Log::Error, "%s: can't turn by %d degrees or the slice lies outside the image\n", func, angle);
		return ImageAccess::empty();
	}
	uint32_t turns = uint32_t(((angle / 90) % 4 + 4) % 4);
	uint32_t width = geometry.getWidth(slice.mipmap), height = geometry.getHeight(slice.mipmap), depth = geometry.getDepth(slice.mipmap);
	Size size = (turns & 1) ? Size(height, width, depth) : Size(width, height, depth);
	ImageGeometry result;
	if(!ImageGeometry::make(func, geometry.type == Type3D ? Type3D : Type2D, geometry.format, size, 1, 1, result)) return ImageAccess::empty();
	Image image = ImageAccess::make(func, result, false);
	ImageObject *target = ImageAccess::get(image);
	if(target == nullptr) return image;
	uint32_t pixel = getFormatPixelSize(geometry.format);
	const uint8_t *src = object->getData(slice.mipmap, slice.layer, slice.face);
	uint8_t *dest = target->data;
	for(uint32_t z = 0; z < depth; z++) {
		const uint8_t *s = src + size_t(z) * width * height * pixel;
		for(uint32_t y = 0; y < size.height; y++) {
			for(uint32_t x = 0; x < size.width; x++, dest += pixel) {
				uint32_t sx, sy;
				switch(turns) {
					case 0: sx = x, sy = y; break;
					case 1: sx = width - 1 - y, sy = x; break;
					case 2: sx = width - 1 - x, sy = height - 1 - y; break;
					default: sx = y, sy = height - 1 - x; break;
				}
				std::memcpy(dest, s + (size_t(sy) * width + sx) * pixel, pixel);
			}
		}
	}
	target->meta = object->meta;
	return image;
}

} // namespace Kalvoren
