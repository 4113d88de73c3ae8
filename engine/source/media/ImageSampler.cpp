/*
 * Gives access to the pixels of an image level, or of memory that the caller describes, through a
 * pointer, a row stride and a layer size. The create calls end in describe, which checks the
 * layout and takes it in; the pixel methods then find texels by getTexelData and convert them with
 * a PixelCodec made for the format. When the pixels belong to an Image, the sampler holds that
 * image and its data until clear. Unfiltered access moves colour words directly, while filtered
 * reads blend floats and put the result back into the format.
 */
#include "source/media/ImageObject.h"
#include "source/media/ImagePixels.h"

#include <Kalvoren/ImageSampler.h>
#include <Kalvoren/Journal.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kalvoren {

ImageSampler::ImageSampler() = default;

ImageSampler::ImageSampler(Image &image, const Slice &slice) { create(image, slice); }

ImageSampler::ImageSampler(const Image &image, const Slice &slice) { create(image, slice); }

// Assignment starts with clear, which reads this object's members, so their in-class defaults must
// already describe an empty sampler. The move constructor relies on the same.
ImageSampler::ImageSampler(const ImageSampler &other) { *this = other; }

ImageSampler::ImageSampler(ImageSampler &&other) noexcept { *this = std::move(other); }

ImageSampler::~ImageSampler() { clear(); }

// The copy looks at the same pixels, so a write through either sampler is seen by both. The owner
// is shared too, which keeps its memory alive until the last sampler lets go.
ImageSampler &ImageSampler::operator=(const ImageSampler &other) {
	if(this == &other) return *this;
	clear();
	image = other.image;
	owner = other.owner;
	// counted also for a destroyed image, as clear gives it back
	if(ImageObject *object = ImageAccess::held(image)) object->exports++;
	data = other.data;
	type = other.type;
	format = other.format;
	width = other.width, height = other.height, depth = other.depth, faces = other.faces;
	stride = other.stride, layer_size = other.layer_size;
	pixel_size = other.pixel_size, components = other.components;
	return *this;
}

ImageSampler &ImageSampler::operator=(ImageSampler &&other) noexcept {
	if(this == &other) return *this;
	clear();
	image = std::move(other.image);
	owner = std::move(other.owner);
	data = other.data;
	type = other.type;
	format = other.format;
	width = other.width, height = other.height, depth = other.depth, faces = other.faces;
	stride = other.stride, layer_size = other.layer_size;
	pixel_size = other.pixel_size, components = other.components;
	// The hold on the image data has passed over with the handle, so the other sampler must forget
	// the image; its own clear would otherwise give the same hold back twice.
	other.image = Image(ImageAccess::empty());
	other.data = nullptr;
	other.type = Image::TypeUnknown;
	other.format = FormatUnknown;
	other.width = other.height = other.depth = other.faces = 0;
	other.stride = other.layer_size = 0;
	other.pixel_size = other.components = 0;
	return *this;
}

void ImageSampler::clear() {
	// The hold is given back while image still names its object, since the next line drops the
	// handle. A second clear finds no pointer and just resets the fields again.
	if(image.getInternalPtr() != nullptr) image.releaseData();
	image = ImageAccess::empty();
	owner.reset();
	data = nullptr;
	type = Image::TypeUnknown;
	format = FormatUnknown;
	width = height = depth = faces = 0;
	stride = layer_size = 0;
	pixel_size = components = 0;
}

// Ties the life of the described memory to the sampler. It must follow a successful create:
// without data the owner is not kept, and a later create drops it through clear.
void ImageSampler::setOwner(std::shared_ptr<void> new_owner) {
	if(data != nullptr) owner = std::move(new_owner);
}

bool ImageSampler::isCreated() const { return data != nullptr; }

// Checks the whole layout before touching a member, so a rejected call leaves the sampler as it
// was. Types other than 3D get a depth of 1, whatever size.depth says.
bool ImageSampler::describe(Image::Type new_type, Format new_format, const Size &size, uint32_t new_faces, size_t new_stride, size_t new_layer_size, void *new_data) {
	const char *func = "ImageSampler::create()";
	uint32_t new_depth = new_type == Image::Type3D ? size.depth : 1;
	size_t row = 0, rows = 0;
	if(new_type == Image::TypeUnknown || new_type >= Image::NumTypes || !isPixelFormat(new_format) || new_data == nullptr || size.width == 0 ||
		size.height == 0 || new_depth == 0) {
		Log::printf(Log::Error, "%s: bad type %u, format %u, size or memory\n", func, new_type, new_format);
		return false;
	}
	// The stride may carry padding. For 5x3 texels of 4 bytes a row takes 20 bytes; with a stride
	// of 24 the layer size must be at least 72.
	if(!checkedMul(size.width, getFormatPixelSize(new_format), row) || new_stride < row || !checkedMul(new_stride, size.height, rows) || new_layer_size < rows) {
		Log::printf(Log::Error, "%s: stride %zu or layer size %zu too small for %ux%u texels\n", func, new_stride, new_layer_size, size.width, size.height);
		return false;
	}
	clear();
	data = static_cast<uint8_t *>(new_data);
	type = new_type;
	format = new_format;
	width = size.width, height = size.height, depth = new_depth, faces = new_faces;
	stride = new_stride, layer_size = new_layer_size;
	pixel_size = getFormatPixelSize(format);
	components = getFormatComponents(format);
	return true;
}

bool ImageSampler::create(Image::Type new_type, Format new_format, const Size &size, size_t new_stride, size_t new_layer_size, void *new_data) {
	Journal::record("ImageSampler::create(%u, %u, %u %u %u, %zu, %zu)", new_type, new_format, size.width, size.height, size.depth, new_stride, new_layer_size);
	// A cube is read as six layers that lie new_layer_size bytes apart, so the memory must reach
	// that far.
	return describe(new_type, new_format, size, new_type == Image::TypeCube ? 6 : 1, new_stride, new_layer_size, new_data);
}

bool ImageSampler::create(Image::Type new_type, Format new_format, const Size &size, size_t new_stride, size_t new_layer_size, const void *new_data) {
	return create(new_type, new_format, size, new_stride, new_layer_size, const_cast<void *>(new_data));
}

bool ImageSampler::create(Image::Type new_type, Format new_format, const Size &size, size_t new_stride, void *new_data) {
	Journal::record("ImageSampler::create(%u, %u, %u %u %u, %zu)", new_type, new_format, size.width, size.height, size.depth, new_stride);
	size_t rows = 0;
	// Layers are taken to follow each other without a gap, so one takes stride times height. An
	// overflow returns false without a message and leaves the sampler alone.
	if(!checkedMul(new_stride, size.height, rows)) return false;
	return describe(new_type, new_format, size, new_type == Image::TypeCube ? 6 : 1, new_stride, rows, new_data);
}

bool ImageSampler::create(Image::Type new_type, Format new_format, const Size &size, size_t new_stride, const void *new_data) {
	return create(new_type, new_format, size, new_stride, const_cast<void *>(new_data));
}

bool ImageSampler::create(Image &source, const Slice &slice) {
	Journal::record("ImageSampler::create(image, %u %u %u %u %u %u)", slice.face, slice.faces, slice.layer, slice.layers, slice.mipmap, slice.mipmaps);
	ImageObject *object = ImageAccess::get(source);
	if(object == nullptr || object->data == nullptr || !object->geometry.contains(slice) || !isPixelFormat(object->geometry.format)) {
		Log::printf(Log::Error, "ImageSampler::create(): the image has no pixels of a pixel format in that slice\n");
		return false;
	}
	const ImageGeometry &geometry = object->geometry;
	// A cube stays a cube when the slice takes six faces; otherwise the sampler becomes a 2D view
	// of slice.face.
	bool cube = geometry.type == Image::TypeCube && slice.faces == 6;
	Image::Type new_type = cube ? Image::TypeCube : (geometry.type == Image::Type3D ? Image::Type3D : Image::Type2D);
	size_t row = 0, plane = 0;
	geometry.getRowSize(slice.mipmap, 1, row);
	geometry.getMipmapSize(slice.mipmap, 1, plane);
	uint32_t level_depth = geometry.getDepth(slice.mipmap);
	Size size(geometry.getWidth(slice.mipmap), geometry.getHeight(slice.mipmap), level_depth);
	// hold the image before letting go of an old one, which may be the same
	Image held = source;
	// The level's size spans its depth slices, so dividing by the depth gives the step between
	// them: 1024 bytes over 4 slices is 256.
	if(!describe(new_type, geometry.format, size, cube ? 6 : 1, row, plane / level_depth, object->getData(slice.mipmap, slice.layer, slice.face))) return false;
	// describe has emptied image through clear, so the new hold can be set no earlier. This
	// acquireData pairs with the releaseData in clear.
	image = held;
	image.acquireData();
	return true;
}

bool ImageSampler::create(const Image &source, const Slice &slice) { return create(const_cast<Image &>(source), slice); }

// Checks no bounds: callers bring the coordinates into range first. With 4-byte texels, a stride
// of 24 and a layer size of 72, texel (2, 1) of layer 1 lies at 72 + 24 + 8 = 104.
uint8_t *ImageSampler::getTexelData(uint32_t x, uint32_t y, uint32_t layer) const {
	return data + size_t(layer) * layer_size + size_t(y) * stride + size_t(x) * pixel_size;
}

bool ImageSampler::clear(const Color &color) {
	Journal::record("ImageSampler::clear(%g %g %g %g)", color.r, color.g, color.b, color.a);
	PixelCodec codec;
	if(data == nullptr || !codec.init(format)) return false;
	uint8_t pixel[32];
	const float32_t values[4] = {color.r, color.g, color.b, color.a};
	codec.encode(values, 1, pixel);
	// Either depth or faces is 1, so the product counts the slices of a volume as well as the
	// faces of a cube.
	for(uint32_t layer = 0; layer < depth * faces; layer++)
		for(uint32_t y = 0; y < height; y++)
			for(uint32_t x = 0; x < width; x++) std::memcpy(getTexelData(x, y, layer), pixel, pixel_size);
	return true;
}

bool ImageSampler::clear(const ImageColor &color) {
	Journal::record("ImageSampler::clear(%u %u %u %u)", color.r, color.g, color.b, color.a);
	PixelCodec codec;
	if(data == nullptr || !codec.init(format)) return false;
	uint8_t pixel[32] = {};
	codec.writeWords(pixel, &color.r);
	for(uint32_t layer = 0; layer < depth * faces; layer++)
		for(uint32_t y = 0; y < height; y++)
			for(uint32_t x = 0; x < width; x++) std::memcpy(getTexelData(x, y, layer), pixel, pixel_size);
	return true;
}

bool ImageSampler::mad(const Color &m, const Color &a) {
	Journal::record("ImageSampler::mad(%g %g %g %g, %g %g %g %g)", m.r, m.g, m.b, m.a, a.r, a.g, a.b, a.a);
	PixelCodec codec;
	if(data == nullptr || !codec.init(format)) return false;
	const float32_t mul[4] = {m.r, m.g, m.b, m.a}, add[4] = {a.r, a.g, a.b, a.a};
	for(uint32_t layer = 0; layer < depth * faces; layer++) {
		for(uint32_t y = 0; y < height; y++) {
			for(uint32_t x = 0; x < width; x++) {
				uint8_t *texel = getTexelData(x, y, layer);
				float32_t values[4];
				codec.decode(texel, 1, values);
				for(int c = 0; c < 4; c++) values[c] = values[c] * mul[c] + add[c];
				codec.encode(values, 1, texel);
			}
		}
	}
	return true;
}

namespace {

// The extent must not be 0, which describe ensures. Coordinate 9 in an extent of 8 becomes 1 when
// repeated and 7 when clamped.
uint32_t place(uint32_t coordinate, uint32_t extent, bool repeat) { return repeat ? coordinate % extent : std::min(coordinate, extent - 1); }

} // namespace

// Encodes filtered floats into the sampler's format and reads its words back, so the result has
// the same form as an unfiltered read.
ImageColor ImageSampler::toColor(const float32_t *values) const {
	PixelCodec codec;
	ImageColor color;
	if(!codec.init(format)) return color;
	uint8_t pixel[32] = {};
	codec.encode(values, 1, pixel);
	codec.readWords(pixel, &color.r);
	return color;
}

// Blends up to eight neighbours, two per axis. Whole positions fall on texels: 2.25 takes 0.75 of
// texel 2 and 0.25 of texel 3. Point sampling sets the upper weights to 0, so a single texel is
// decoded.
void ImageSampler::sample(double x, double y, double z, uint32_t face, bool repeat, bool point, float32_t *values) const {
	PixelCodec codec;
	values[0] = values[1] = values[2] = values[3] = 0.0f;
	if(data == nullptr || !codec.init(format)) return;
	// the texels around the position and the weights between them, per axis
	auto axis = [&](double position, uint32_t extent, int64_t *index, double &weight) {
		// NaN and infinity become 0 and huge values are cut, because converting a double beyond
		// the range of int64_t is undefined.
		if(!std::isfinite(position)) position = 0.0;
		position = std::clamp(position, -1e9, 1e9);
		double base = point ? std::floor(position + 0.5) : std::floor(position);
		weight = point ? 0.0 : position - base;
		for(int i = 0; i < 2; i++) {
			int64_t v = int64_t(base) + i;
			// The remainder of a negative number is not positive, hence the second step: -1 in an
			// extent of 4 gives -1, then 3.
			index[i] = repeat ? ((v % extent) + extent) % extent : std::clamp<int64_t>(v, 0, extent - 1);
		}
	};
	int64_t xs[2], ys[2], zs[2];
	double wx, wy, wz;
	axis(x, width, xs, wx);
	axis(y, height, ys, wy);
	axis(z, depth, zs, wz);
	for(int k = 0; k < 8; k++) {
		double w = (k & 1 ? wx : 1.0 - wx) * (k & 2 ? wy : 1.0 - wy) * (k & 4 ? wz : 1.0 - wz);
		if(w == 0.0) continue;
		float32_t texel[4];
		uint32_t layer = depth > 1 ? uint32_t(zs[k >> 2 & 1]) : face;
		codec.decode(getTexelData(uint32_t(xs[k & 1]), uint32_t(ys[k >> 1 & 1]), layer), 1, texel);
		for(int c = 0; c < 4; c++) values[c] += float32_t(w) * texel[c];
	}
}

void ImageSampler::set2D(uint32_t x, uint32_t y, const ImageColor &color) { set3D(x, y, 0, color); }

ImageColor ImageSampler::get2D(float64_t x, float64_t y, bool repeat, Image::Filter filter) const {
	float32_t values[4];
	sample(x, y, 0.0, 0, repeat, filter == Image::FilterPoint, values);
	return toColor(values);
}

ImageColor ImageSampler::get2D(uint32_t x, uint32_t y, bool repeat) const { return get3D(x, y, 0u, repeat); }

void ImageSampler::set3D(uint32_t x, uint32_t y, uint32_t z, const ImageColor &color) {
	PixelCodec codec;
	// A write outside the extents is ignored, whereas get3D wraps or clamps its coordinates.
	if(data == nullptr || !codec.init(format) || x >= width || y >= height || z >= depth) return;
	codec.writeWords(getTexelData(x, y, z), &color.r);
}

ImageColor ImageSampler::get3D(float32_t x, float32_t y, float32_t z, bool repeat, Image::Filter filter) const {
	float32_t values[4];
	sample(x, y, z, 0, repeat, filter == Image::FilterPoint, values);
	return toColor(values);
}

ImageColor ImageSampler::get3D(uint32_t x, uint32_t y, uint32_t z, bool repeat) const {
	PixelCodec codec;
	ImageColor color;
	if(data == nullptr || !codec.init(format)) return color;
	codec.readWords(getTexelData(place(x, width, repeat), place(y, height, repeat), place(z, depth, repeat)), &color.r);
	return color;
}

// Picks the face of the axis with the largest magnitude, ties going to x and then y, and maps the
// other two from -1..1 to 0..1. The direction (1, 0.5, 0) lands on face 0 with t = -0.5, so tx =
// 0.5 and ty = 0.25.
uint32_t ImageSampler::getCubeFace(float32_t x, float32_t y, float32_t z, float32_t &tx, float32_t &ty) const {
	float32_t ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
	uint32_t face;
	float32_t s, t, m;
	if(ax >= ay && ax >= az) face = x >= 0.0f ? 0 : 1, m = ax, s = x >= 0.0f ? -z : z, t = -y;
	else if(ay >= az) face = y >= 0.0f ? 2 : 3, m = ay, s = x, t = y >= 0.0f ? z : -z;
	else face = z >= 0.0f ? 4 : 5, m = az, s = z >= 0.0f ? x : -x, t = -y;
	if(!(m > 0.0f)) {
		tx = ty = 0.5f;
		return face;
	}
	tx = (s / m + 1.0f) * 0.5f;
	ty = (t / m + 1.0f) * 0.5f;
	return face;
}

void ImageSampler::setCube(float32_t x, float32_t y, float32_t z, const ImageColor &color) {
	PixelCodec codec;
	if(data == nullptr || faces != 6 || !codec.init(format)) return;
	float32_t tx, ty;
	uint32_t face = getCubeFace(x, y, z, tx, ty);
	// The clamp catches tx = 1, which would fall one past the last texel. In a width of 4, tx =
	// 0.6 gives 2.4 and so texel 2.
	uint32_t px = uint32_t(std::clamp(tx * float32_t(width), 0.0f, float32_t(width - 1)));
	uint32_t py = uint32_t(std::clamp(ty * float32_t(height), 0.0f, float32_t(height - 1)));
	codec.writeWords(getTexelData(px, py, face), &color.r);
}

ImageColor ImageSampler::getCube(float32_t x, float32_t y, float32_t z, Image::Filter filter) const {
	if(faces != 6) return ImageColor();
	float32_t tx, ty, values[4];
	uint32_t face = getCubeFace(x, y, z, tx, ty);
	// sample counts from texel centres, hence the -0.5: in a width of 4, tx = 0.125 gives 0, the
	// first texel exactly. Neighbours past an edge are clamped, so the filter does not blend into
	// the next face.
	sample(tx * width - 0.5, ty * height - 0.5, 0.0, face, false, filter == Image::FilterPoint, values);
	return toColor(values);
}

void ImageSampler::setTexel(size_t t, const ImageColor &color) {
	PixelCodec codec;
	if(t >= getTexels() || !codec.init(format)) return;
	// t runs along rows, then layers: in 4x2 texels, t = 13 is x = 1, y = 3 % 2 = 1 and layer 13 /
	// 8 = 1.
	codec.writeWords(getTexelData(uint32_t(t % width), uint32_t(t / width % height), uint32_t(t / (size_t(width) * height))), &color.r);
}

ImageColor ImageSampler::getTexel(size_t t) const {
	PixelCodec codec;
	ImageColor color;
	if(t >= getTexels() || !codec.init(format)) return color;
	codec.readWords(getTexelData(uint32_t(t % width), uint32_t(t / width % height), uint32_t(t / (size_t(width) * height))), &color.r);
	return color;
}

} // namespace Kalvoren
