// Texel access to one slice of an Image or to memory laid out as an image.
//
// Texels travel as ImageColor words: integer and normalised formats give their integer codes
// (signed ones as int32 bits), float formats their values as float bits; a missing channel reads
// 0, a missing alpha the code or value of one. Sampling positions count texels with texel centres
// at whole numbers; FilterPoint takes the nearest texel, every other filter blends linearly, and
// positions outside the extent clamp to the edge or, with repeat, wrap. Positions and indices
// outside the extent never reach memory.
//
// A sampler over an image holds a handle to it and counts itself as an export of its pixels, so
// the image stays alive and refuses to reallocate until the sampler is cleared, re-created or
// destroyed. A sampler over memory does not own it.
#pragma once

#include <Kalvoren/Image.h>

#include <memory>

namespace Kalvoren {

class KALVOREN_API ImageSampler {
public:
	ImageSampler();
	explicit ImageSampler(Image &image, const Slice &slice = Slice());
	explicit ImageSampler(const Image &image, const Slice &slice = Slice());
	ImageSampler(const ImageSampler &other);
	ImageSampler(ImageSampler &&other) noexcept;
	~ImageSampler();
	ImageSampler &operator=(const ImageSampler &other);
	ImageSampler &operator=(ImageSampler &&other) noexcept;

	// Forgets the memory: the sampler is empty again.
	void clear();
	// Every texel set to a colour (in the meaning of the format's values) or to texel words.
	bool clear(const Color &color);
	bool clear(const ImageColor &color);
	bool isCreated() const;

	// Over memory: rows stride bytes apart, depth slices and cube faces layer_size bytes apart
	// (stride times height without it). The stride holds a row and the layer size the rows.
	bool create(Image::Type type, Format format, const Size &size, size_t stride, size_t layer_size, void *data);
	bool create(Image::Type type, Format format, const Size &size, size_t stride, size_t layer_size, const void *data);
	bool create(Image::Type type, Format format, const Size &size, size_t stride, void *data);
	bool create(Image::Type type, Format format, const Size &size, size_t stride, const void *data);
	// The first layer and level of a slice; all six faces of a cube image when the slice has six.
	bool create(Image &image, const Slice &slice = Slice());
	bool create(const Image &image, const Slice &slice = Slice());

	Image::Type getType() const { return type; }
	Format getFormat() const { return format; }
	uint32_t getWidth() const { return width; }
	uint32_t getHeight() const { return height; }
	uint32_t getDepth() const { return depth; }
	uint32_t getFaces() const { return faces; }
	size_t getTexels() const { return size_t(width) * height * depth * faces; }
	size_t getStride() const { return stride; }
	size_t getLayerSize() const { return layer_size; }
	uint32_t getPixelSize() const { return pixel_size; }
	uint32_t getComponents() const { return components; }
	void *getData() const { return data; }
	// The image the sampler describes; an empty handle over memory.
	const Image &getImage() const { return image; }
	// Keeps whatever owns the memory (a script's buffer) for as long as the sampler and its
	// copies describe it.
	void setOwner(std::shared_ptr<void> owner);

	// Every texel t = t * m + a, in the format's values.
	bool mad(const Color &m, const Color &a);

	void set2D(uint32_t x, uint32_t y, const ImageColor &color);
	ImageColor get2D(float64_t x, float64_t y, bool repeat = false, Image::Filter filter = Image::FilterLinear) const;
	ImageColor get2D(uint32_t x, uint32_t y, bool repeat = false) const;
	void set3D(uint32_t x, uint32_t y, uint32_t z, const ImageColor &color);
	ImageColor get3D(float32_t x, float32_t y, float32_t z, bool repeat = false, Image::Filter filter = Image::FilterLinear) const;
	ImageColor get3D(uint32_t x, uint32_t y, uint32_t z, bool repeat = false) const;
	// Cube directions: the face of the largest axis (+X, -X, +Y, -Y, +Z, -Z), and the position on
	// it from 0 to 1.
	void setCube(float32_t x, float32_t y, float32_t z, const ImageColor &color);
	ImageColor getCube(float32_t x, float32_t y, float32_t z, Image::Filter filter = Image::FilterLinear) const;
	uint32_t getCubeFace(float32_t x, float32_t y, float32_t z, float32_t &tx, float32_t &ty) const;
	// Texels by index: faces, then depth slices, rows and columns.
	void setTexel(size_t t, const ImageColor &color);
	ImageColor getTexel(size_t t) const;

private:
	bool describe(Image::Type type, Format format, const Size &size, uint32_t faces, size_t stride, size_t layer_size, void *data);
	uint8_t *getTexelData(uint32_t x, uint32_t y, uint32_t layer) const;
	void sample(double x, double y, double z, uint32_t layer, bool repeat, bool point, float32_t *values) const;
	ImageColor toColor(const float32_t *values) const;

	Image image;
	std::shared_ptr<void> owner;
	uint8_t *data = nullptr;
	Image::Type type = Image::TypeUnknown;
	Format format = FormatUnknown;
	uint32_t width = 0, height = 0, depth = 0, faces = 0;
	size_t stride = 0, layer_size = 0;
	uint32_t pixel_size = 0, components = 0;
};

} // namespace Kalvoren
