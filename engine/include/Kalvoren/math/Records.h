// The small records the engine passes between its texture, image, command, canvas and compute
// interfaces. Their default values are part of the interface (a default Slice selects the first
// face, layer and mipmap; a default Scissor covers 32767 x 32767); Size has its own arithmetic.
// Fields are stored in the order listed; the value types store the records in place.
#pragma once

#include <Kalvoren/math/Color.h>
#include <Kalvoren/math/Vector.h>

#include <concepts>
#include <cstddef>

namespace Kalvoren {

class Buffer;

// A range of base .. base + size - 1.
#define KALVOREN_RANGE_RECORD(NAME) \
	struct NAME { \
		constexpr NAME() noexcept = default; \
		constexpr NAME(uint32_t base, uint32_t size) noexcept : base(base), size(size) {} \
		uint32_t base = 0; \
		uint32_t size = 1; \
	};
KALVOREN_RANGE_RECORD(Face)
KALVOREN_RANGE_RECORD(Layer)
KALVOREN_RANGE_RECORD(Mipmap)
#undef KALVOREN_RANGE_RECORD

struct Origin {
	constexpr Origin() noexcept = default;
	constexpr Origin(uint32_t x, uint32_t y, uint32_t z = 0) noexcept : x(x), y(y), z(z) {}
	uint32_t x = 0, y = 0, z = 0;
};

struct Region {
	constexpr Region() noexcept = default;
	constexpr Region(uint32_t x, uint32_t y, uint32_t z, uint32_t width, uint32_t height, uint32_t depth) noexcept
		: x(x), y(y), z(z), width(width), height(height), depth(depth) {}
	uint32_t x = 0, y = 0, z = 0;
	uint32_t width = 0, height = 0, depth = 0;
};

// Extents in texels, with component-wise arithmetic in uint32 that wraps modulo 2^32.
struct Size {
	constexpr Size() noexcept = default;
	constexpr explicit Size(uint32_t value) noexcept : width(value), height(value), depth(1) {}
	constexpr Size(uint32_t width, uint32_t height, uint32_t depth = 1) noexcept : width(width), height(height), depth(depth) {}

	// True when every component of the other size fits in this one.
	constexpr bool contains(const Size &size) const { return size.width <= width && size.height <= height && size.depth <= depth; }

	friend constexpr Size operator+(const Size &s0, const Size &s1) { return Size(s0.width + s1.width, s0.height + s1.height, s0.depth + s1.depth); }
	// A right component larger than the left one is a caller error: reported, and the result is
	// still the difference modulo 2^32.
	friend Size operator-(const Size &s0, const Size &s1) {
		if(!s0.contains(s1)) reportMathError("Size::operator-(): invalid size");
		return Size(s0.width - s1.width, s0.height - s1.height, s0.depth - s1.depth);
	}
	friend constexpr Size operator*(const Size &s0, const Size &s1) { return Size(s0.width * s1.width, s0.height * s1.height, s0.depth * s1.depth); }
	// Unsigned quotients; a zero divisor gives 0 (see Element::div).
	friend constexpr Size operator/(const Size &s0, const Size &s1) {
		return Size(Element::div(s0.width, s1.width), Element::div(s0.height, s1.height), Element::div(s0.depth, s1.depth));
	}
	// Integer scalars are taken as uint32.
	template <std::integral Integer> friend constexpr Size operator*(const Size &s, Integer value) {
		uint32_t v = uint32_t(value);
		return Size(s.width * v, s.height * v, s.depth * v);
	}
	template <std::integral Integer> friend constexpr Size operator/(const Size &s, Integer value) {
		uint32_t v = uint32_t(value);
		return Size(Element::div(s.width, v), Element::div(s.height, v), Element::div(s.depth, v));
	}
	// Each component converted to float (exactly only up to 2^24), multiplied in float and
	// truncated through a 64-bit integer whose low 32 bits remain.
	template <std::floating_point Float> friend constexpr Size operator*(const Size &s, Float value) {
		float32_t v = float32_t(value);
		return Size(convertElement<uint32_t>(float32_t(s.width) * v), convertElement<uint32_t>(float32_t(s.height) * v),
			convertElement<uint32_t>(float32_t(s.depth) * v));
	}

	uint32_t width = 0, height = 0, depth = 0;
};

// A texture sub-resource: a face, a layer and a mipmap range.
struct Slice {
	constexpr Slice() noexcept = default;
	constexpr Slice(const Face &f) noexcept : face(f.base), faces(f.size) {}
	constexpr Slice(const Layer &l) noexcept : layer(l.base), layers(l.size) {}
	constexpr Slice(const Mipmap &m) noexcept : mipmap(m.base), mipmaps(m.size) {}
	constexpr Slice(const Layer &l, const Face &f, const Mipmap &m) noexcept
		: face(f.base), faces(f.size), layer(l.base), layers(l.size), mipmap(m.base), mipmaps(m.size) {}

	constexpr Face getFace() const { return Face(face, faces); }
	constexpr Layer getLayer() const { return Layer(layer, layers); }
	constexpr Mipmap getMipmap() const { return Mipmap(mipmap, mipmaps); }

	uint32_t face = 0, faces = 1;
	uint32_t layer = 0, layers = 1;
	uint32_t mipmap = 0, mipmaps = 1;
};

struct Scissor {
	constexpr Scissor() noexcept = default;
	constexpr Scissor(int32_t x, int32_t y, int32_t width, int32_t height) noexcept : x(x), y(y), width(width), height(height) {}
	int32_t x = 0, y = 0;
	int32_t width = 32767, height = 32767;
};

struct Viewport {
	constexpr Viewport() noexcept = default;
	constexpr Viewport(float32_t x, float32_t y, float32_t width, float32_t height, float32_t znear = 0.0f, float32_t zfar = 1.0f) noexcept
		: x(x), y(y), width(width), height(height), znear(znear), zfar(zfar) {}
	float32_t x = 0.0f, y = 0.0f;
	float32_t width = 1.0f, height = 1.0f;
	float32_t znear = 0.0f, zfar = 1.0f;
};

// The default is the empty rectangle.
struct Rect {
	constexpr Rect() noexcept = default;
	constexpr Rect(float32_t left, float32_t right, float32_t bottom, float32_t top) noexcept : left(left), right(right), bottom(bottom), top(top) {}
	float32_t left = FLT_MAX, right = -FLT_MAX;
	float32_t bottom = FLT_MAX, top = -FLT_MAX;
};

// The defaults built from engine constants read them when a record is made.
struct FontStyle {
	uint32_t size = 16;
	uint32_t scale = 100;
	bool fixed = false;
	bool kerning = true;
	Vector2f spacing = Vector2f::zero;
	Color color = Color::white;
	Vector3f offset = Vector3f::zero;
	Color shadow = Color::black;
};

struct StrokeStyle {
	float32_t width = 0.0f;
	float32_t offset = 0.0f;
	Color color = Color::white;
};

struct GradientStyle {
	float32_t radius = 0.0f;
	float32_t length = 0.0f;
	Vector2f center = Vector2f::zero;
	Vector2f axis = Vector2f::zero;
	Color color_0 = Color::white;
	Color color_1 = Color::black;
};

// Canvas vertices are not initialised by their default constructors.
struct CanvasVertex {
	Vector3f position;
	Vector2f texcoord;
	uint32_t color;
};

struct CanvasShapeVertex {
	Vector4f position;
	Vector4f parameters;
	Vector2f texcoord;
};

struct CanvasStripVertex {
	Vector4f position;
	Vector4f parameters;
	Vector4f adjacencies;
};

// One operand of the tensor graph. The buffer is not owned: whoever fills the pointer keeps the
// buffer alive. format is an engine pixel format number.
struct Tensor {
	Buffer *buffer = nullptr;
	uint32_t format = 0;
	uint64_t offset = 0;
	uint32_t axis = 0;
	uint32_t kernel = 2;
	uint32_t stride = 1;
	uint32_t padding = 0;
	uint32_t dilation = 1;
	float32_t scale = 1.0f;
	float32_t bias = 0.0f;
	uint32_t width = 0;
	uint32_t height = 1;
	uint32_t depth = 1;
	uint32_t layers = 1;
};

// The value types' basic sizes are 16 plus these sizes rounded up to 8.
KALVOREN_VALUE_LAYOUT(Face, 8, 4)
KALVOREN_VALUE_LAYOUT(Layer, 8, 4)
KALVOREN_VALUE_LAYOUT(Mipmap, 8, 4)
KALVOREN_VALUE_LAYOUT(Origin, 12, 4)
KALVOREN_VALUE_LAYOUT(Region, 24, 4)
KALVOREN_VALUE_LAYOUT(Size, 12, 4)
KALVOREN_VALUE_LAYOUT(Slice, 24, 4)
KALVOREN_VALUE_LAYOUT(Scissor, 16, 4)
KALVOREN_VALUE_LAYOUT(Viewport, 24, 4)
KALVOREN_VALUE_LAYOUT(Rect, 16, 4)
KALVOREN_VALUE_LAYOUT(FontStyle, 64, 4)
KALVOREN_VALUE_LAYOUT(StrokeStyle, 24, 4)
KALVOREN_VALUE_LAYOUT(GradientStyle, 56, 4)
KALVOREN_VALUE_LAYOUT(CanvasVertex, 24, 4)
KALVOREN_VALUE_LAYOUT(CanvasShapeVertex, 48, 16)
KALVOREN_VALUE_LAYOUT(CanvasStripVertex, 48, 16)
KALVOREN_VALUE_LAYOUT(Tensor, 72, 8)
static_assert(offsetof(FontStyle, kerning) == 9 && offsetof(FontStyle, spacing) == 12 && offsetof(FontStyle, color) == 20);
static_assert(offsetof(FontStyle, offset) == 36 && offsetof(FontStyle, shadow) == 48);
static_assert(offsetof(GradientStyle, axis) == 16 && offsetof(GradientStyle, color_0) == 24 && offsetof(GradientStyle, color_1) == 40);
static_assert(offsetof(CanvasVertex, color) == 20 && offsetof(CanvasShapeVertex, texcoord) == 32);
static_assert(offsetof(Tensor, offset) == 16 && offsetof(Tensor, scale) == 44 && offsetof(Tensor, width) == 52);

} // namespace Kalvoren
