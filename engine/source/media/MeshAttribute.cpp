/*
 * Keeps one array of vertex elements as raw bytes with a type, a format and a stride, and reads or
 * writes them as Vector4f. create() fixes the format and stride and has to succeed before
 * setSize() can work. Value access goes through a single pair of channel converters that take
 * plain formats only; other formats can still be stored and copied as bytes. Methods that replace
 * the buffer refuse while it is pinned, and they fill a new block before swapping it in, so a
 * failure leaves the old data in place. Conversions that build a new attribute return a blank one
 * when they fail.
 */
#include "source/media/FormatLayout.h"
#include "source/media/MeshObjects.h"

#include <cmath>
#include <cstring>
#include <map>

namespace Kalvoren {

namespace {

AttributeObject *objectOf(const MeshAttribute &attribute) { return MeshAccess::get<AttributeObject>(attribute); }

// Indexed directly by the type value, so the order has to follow the enum, and a new type needs
// its name at the matching place.
constexpr const char *type_names[] = {"Unknown", "Position", "Basis", "Normal", "Tangent", "Binormal", "TexCoord", "Weights", "Joints", "Color", "Crease", "Index"};

// A range test that relies on the enum keeping these types next to each other; a type inserted
// between them would count as spatial too.
bool isSpatial(MeshAttribute::Type type) { return type >= MeshAttribute::TypePosition && type <= MeshAttribute::TypeBinormal; }

// Splits a half into 1 sign, 5 exponent and 10 mantissa bits. Exponent 0 holds zero and the
// subnormals, in steps of 2^-24. Otherwise the hidden bit is added: 0x3c00 has exponent 15 and
// mantissa 0, which gives 1024 * 2^-10 = 1.
float32_t fromHalf(uint16_t h) {
	uint32_t sign = (h >> 15) & 1, exponent = (h >> 10) & 0x1f, mantissa = h & 0x3ff;
	float32_t value;
	if(exponent == 0) value = std::ldexp(static_cast<float32_t>(mantissa), -24);
	else if(exponent == 31) value = mantissa ? NAN : INFINITY;
	else value = std::ldexp(static_cast<float32_t>(mantissa | 0x400), static_cast<int>(exponent) - 25);
	return sign ? -value : value;
}

uint16_t toHalf(float32_t value) {
	uint32_t bits;
	std::memcpy(&bits, &value, 4);
	uint32_t sign = (bits >> 16) & 0x8000;
	float32_t magnitude = std::fabs(value);
	if(std::isnan(value)) return static_cast<uint16_t>(sign | 0x7e00);
	// 65520 lies halfway between the largest half, 65504, and the next power of two, 65536. From
	// there on values become infinity, while anything below still rounds to 65504.
	if(magnitude >= 65520.0f) return static_cast<uint16_t>(sign | 0x7c00);
	// Below 2^-14 a half counts in units of 2^-24, hence the factor 2^24. If rounding reaches
	// 1024, the bits are already those of the smallest normal half, so no carry step is needed.
	if(magnitude < 6.1035156e-05f) return static_cast<uint16_t>(sign | static_cast<uint32_t>(std::nearbyint(magnitude * 16777216.0f)));
	int exponent;
	float32_t mantissa = std::frexp(magnitude, &exponent);
	uint32_t m = static_cast<uint32_t>(std::nearbyint((mantissa * 2.0f - 1.0f) * 1024.0f));
	uint32_t e = static_cast<uint32_t>(exponent + 14);
	// Rounding can reach the next power of two: 1.9999 gives m = 1024 with e = 15. Combined as it
	// is, that bit would vanish into the odd exponent and leave 1.0; carrying it by hand gives e =
	// 16 and m = 0, which is 2.0.
	if(m == 1024) {
		m = 0;
		e++;
	}
	return static_cast<uint16_t>(sign | (e << 10) | m);
}

// One channel of a plain format as a float (normalised formats scaled to [0, 1] or [-1, 1]).
float32_t readChannel(const uint8_t *src, Format format, uint32_t channel) {
	// Assumes channels of equal width and a component count above zero; callers check
	// isConvertible() first, as zero would divide here.
	uint32_t bytes = getFormatPixelSize(format) / getFormatComponents(format);
	const uint8_t *p = src + channel * bytes;
	bool norm = isNormFormat(format), is_signed = isSignedFormat(format);
	if(isFloatFormat(format)) {
		if(bytes == 2) {
			uint16_t h;
			// memcpy is used for these reads because an element's bytes need not be aligned for
			// the channel type.
			std::memcpy(&h, p, 2);
			return fromHalf(h);
		}
		if(bytes == 4) {
			float32_t f;
			std::memcpy(&f, p, 4);
			return f;
		}
		float64_t d;
		std::memcpy(&d, p, 8);
		return static_cast<float32_t>(d);
	}
	// Narrow integers are widened through a signed type of the same width, so 0xffff reads as -1
	// in a signed format and 65535 in an unsigned one.
	int64_t value = 0;
	switch(bytes) {
		case 1: value = is_signed ? static_cast<int8_t>(p[0]) : p[0]; break;
		case 2: {
			uint16_t v;
			std::memcpy(&v, p, 2);
			value = is_signed ? static_cast<int16_t>(v) : v;
			break;
		}
		case 4: {
			uint32_t v;
			std::memcpy(&v, p, 4);
			value = is_signed ? int64_t(static_cast<int32_t>(v)) : int64_t(v);
			break;
		}
		default: {
			std::memcpy(&value, p, 8);
			break;
		}
	}
	if(!norm) return static_cast<float32_t>(value);
	// The divisor is the largest channel value: 255 for an unsigned byte, 127 for a signed one.
	// The signed minimum would fall just below -1 (-128 / 127), so the result is capped and both
	// -128 and -127 read as -1.
	float32_t scale = static_cast<float32_t>((1ull << (bytes * 8 - (is_signed ? 1 : 0))) - 1);
	return std::max(static_cast<float32_t>(value) / scale, -1.0f);
}

// Counterpart of readChannel(), with the same layout and scale. Integer channels round and
// saturate, so a value read back can differ slightly from the one written.
void writeChannel(uint8_t *dest, Format format, uint32_t channel, float32_t value) {
	uint32_t bytes = getFormatPixelSize(format) / getFormatComponents(format);
	uint8_t *p = dest + channel * bytes;
	bool norm = isNormFormat(format), is_signed = isSignedFormat(format);
	if(isFloatFormat(format)) {
		if(bytes == 2) {
			uint16_t h = toHalf(value);
			std::memcpy(p, &h, 2);
		} else if(bytes == 4) {
			std::memcpy(p, &value, 4);
		} else {
			float64_t d = value;
			std::memcpy(p, &d, 8);
		}
		return;
	}
	float64_t v = value;
	// Clamping before scaling keeps values outside the normalised range from overflowing the
	// channel. For an unsigned byte, 0.5 becomes 127.5 and rounds to 128.
	if(norm) v = std::nearbyint(std::clamp(v, is_signed ? -1.0 : 0.0, 1.0) * static_cast<float64_t>((1ull << (bytes * 8 - (is_signed ? 1 : 0))) - 1));
	// Limits of the channel's width, such as -128 to 127 or 0 to 255 for one byte, so that 300 is
	// stored as 255 instead of wrapping to 44. NaN passes through clamp unchanged and is therefore
	// turned into zero separately.
	float64_t lo = is_signed ? -std::ldexp(1.0, bytes * 8 - 1) : 0.0, hi = std::ldexp(1.0, bytes * 8 - (is_signed ? 1 : 0)) - 1.0;
	v = std::isnan(v) ? 0.0 : std::clamp(std::nearbyint(v), lo, hi);
	int64_t integer = static_cast<int64_t>(v);
	// Copies the first bytes of the 64-bit integer, which are its low-order bytes on a
	// little-endian machine; the code relies on that byte order.
	std::memcpy(p, &integer, bytes);
}

// Every conversion of values has to pass this test first, because the channel functions divide by
// the component count.
bool isConvertible(Format format) { return isPlainFormat(format) && getFormatComponents(format) != 0; }

// The channels of one value of a plain format, at most four; the others of the vector stay.
void readValue(const uint8_t *src, Format format, Vector4f &value) {
	uint32_t components = std::min(getFormatComponents(format), 4u);
	for(uint32_t c = 0; c < components; c++) value.data()[c] = readChannel(src, format, c);
}
// Channels past the fourth keep the bytes they had.
void writeValue(uint8_t *dest, Format format, const Vector4f &value) {
	uint32_t components = std::min(getFormatComponents(format), 4u);
	for(uint32_t c = 0; c < components; c++) writeChannel(dest, format, c, value.data()[c]);
}

} // namespace

// Channels the format lacks keep the defaults set here: w is 1 for positions, so they behave as
// points, and 0 for the rest. A three-channel position (1, 2, 3) reads as (1, 2, 3, 1). A bad
// index or an unconvertible format returns the defaults without an error.
Vector4f AttributeObject::vector(uint32_t i) const {
	Vector4f ret(0.0f, 0.0f, 0.0f, type == MeshAttribute::TypePosition ? 1.0f : 0.0f);
	if(i < size && isConvertible(format)) readValue(element(i), format, ret);
	return ret;
}

void AttributeObject::setVector(uint32_t i, const Vector4f &value) {
	if(i < size && isConvertible(format)) writeValue(element(i), format, value);
}

// Copies the bytes, so the clone's elements are independent. The geometry link and the view count
// belong to the original and are not carried over.
SharedObject *AttributeObject::clone() const {
	AttributeObject *ret = new AttributeObject();
	ret->name = name;
	ret->index = index;
	ret->type = type;
	ret->format = format;
	ret->size = size;
	ret->stride = stride;
	ret->packed = packed;
	ret->packed_format = packed_format;
	ret->data.bytes = data.bytes;
	ret->indices = indices;
	return ret;
}

void AttributeObject::release() {
	// While views are held the bytes stay, since viewers may still point at them, and size stays
	// with them so the two agree. The links below are dropped either way.
	if(data.views.load() == 0) {
		data.bytes.clear();
		data.bytes.shrink_to_fit();
		size = 0;
	}
	indices = MeshIndices();
	geometry.reset();
}

MeshAttribute::MeshAttribute(const char *name, uint32_t index) : HandleBase(new AttributeObject()) {
	objectOf(*this)->name = name;
	objectOf(*this)->index = index;
}
// Even at size zero, create() is needed to set the stride; setSize() refuses while the stride is
// 0.
MeshAttribute::MeshAttribute(Type type, Format format, const char *name, uint32_t index) : MeshAttribute(name, index) { create(type, format, 0); }
MeshAttribute::MeshAttribute(Type type, Format format, uint32_t size, const char *name, uint32_t index) : MeshAttribute(name, index) {
	create(type, format, size);
}
MeshAttribute::MeshAttribute(Type type, Format format, uint32_t size, uint32_t index) : MeshAttribute(nullptr, index) { create(type, format, size); }

MeshAttribute MeshAttribute::clonePtr() const {
	AttributeObject *o = objectOf(*this);
	return MeshAccess::adopt<MeshAttribute>(o ? o->clone() : nullptr);
}

// All or nothing: when the buffer is pinned, not even the name is reset.
void MeshAttribute::clear() {
	AttributeObject *o = objectOf(*this);
	if(o == nullptr || o->data.pinned("MeshAttribute", "clear")) return;
	o->name.clear();
	o->index = 0;
	o->type = TypeUnknown;
	o->format = FormatUnknown;
	o->size = 0;
	o->stride = 0;
	o->packed = false;
	o->data.bytes.clear();
	o->indices = MeshIndices();
	o->geometry.reset();
}

void MeshAttribute::setName(const char *name) {
	if(AttributeObject *o = objectOf(*this)) o->name = name;
}
String MeshAttribute::getName() const {
	AttributeObject *o = objectOf(*this);
	return o ? o->name : String();
}

// Replaces the format and the buffer without keeping old elements. A format without a pixel size
// is rejected, since the stride is taken from it.
bool MeshAttribute::create(Type type, Format format, uint32_t size) {
	AttributeObject *o = objectOf(*this);
	if(o == nullptr) return false;
	uint32_t stride = (isPixelFormat(format)) ? getFormatPixelSize(format) : 0;
	if(stride == 0) {
		Log::printf(Log::Error, "MeshAttribute::create(): %s is not an element format\n", getFormatText(format));
		return false;
	}
	if(o->data.pinned("MeshAttribute", "create")) return false;
	// The new block is allocated before any field changes, so a failed allocation leaves the
	// attribute as it was.
	ByteBlock bytes;
	if(!o->data.allocate(bytes, static_cast<size_t>(size) * stride, "MeshAttribute", "create")) return false;
	o->type = type;
	o->format = format;
	o->size = size;
	o->stride = stride;
	o->packed = false;
	o->data.bytes.swap(bytes);
	return true;
}

MeshAttribute::Type MeshAttribute::getType() const {
	AttributeObject *o = objectOf(*this);
	return o ? o->type : TypeUnknown;
}
const char *MeshAttribute::getTypeName(Type type) { return type < NumTypes ? type_names[type] : "Invalid"; }
const char *MeshAttribute::getTypeName() const { return getTypeName(getType()); }
Format MeshAttribute::getFormat() const {
	AttributeObject *o = objectOf(*this);
	return o ? o->format : FormatUnknown;
}
bool MeshAttribute::isPacked() const {
	AttributeObject *o = objectOf(*this);
	return o && o->packed;
}

void MeshAttribute::setIndex(uint32_t index) {
	if(AttributeObject *o = objectOf(*this)) o->index = index;
}
uint32_t MeshAttribute::getIndex() const {
	AttributeObject *o = objectOf(*this);
	return o ? o->index : 0;
}

void MeshAttribute::setIndices(MeshIndices &indices) {
	if(AttributeObject *o = objectOf(*this)) {
		o->indices = indices;
		o->indices.acquirePtr();
	}
}
MeshIndices MeshAttribute::getIndices() const {
	AttributeObject *o = objectOf(*this);
	return o ? o->indices : MeshIndices();
}

// The geometry does the linking; this object's back reference is not written here.
void MeshAttribute::setGeometry(MeshGeometry &geometry, bool check) {
	if(objectOf(*this) != nullptr) geometry.addAttribute(*this, check);
}
MeshGeometry MeshAttribute::getGeometry() const {
	AttributeObject *o = objectOf(*this);
	return o ? o->geometry.get() : MeshGeometry();
}

// Changes the element count and keeps the leading elements unless discard or clear is set. Asking
// for the current size with neither flag succeeds before the pin test, so the storage and pointers
// into it stay valid.
bool MeshAttribute::setSize(uint32_t size, bool discard, bool clear) {
	AttributeObject *o = objectOf(*this);
	if(o == nullptr || o->stride == 0) return false;
	if(size == o->size && !discard && !clear) return true;
	if(o->data.pinned("MeshAttribute", "setSize")) return false;
	ByteBlock bytes;
	if(!o->data.allocate(bytes, static_cast<size_t>(size) * o->stride, "MeshAttribute", "setSize")) return false;
	// The smaller of the two sizes serves both growing and shrinking: going from 4 to 6 elements
	// of 12 bytes copies 48 bytes, and going back copies 48 again.
	if(!discard && !clear) copyBytes(bytes.data(), o->data.bytes.data(), std::min(bytes.size(), o->data.bytes.size()));
	o->data.bytes.swap(bytes);
	o->size = size;
	return true;
}

uint32_t MeshAttribute::getSize() const {
	AttributeObject *o = objectOf(*this);
	return o ? o->size : 0;
}
uint32_t MeshAttribute::getStride() const {
	AttributeObject *o = objectOf(*this);
	return o ? o->stride : 0;
}
size_t MeshAttribute::getBytes() const {
	AttributeObject *o = objectOf(*this);
	return o ? static_cast<size_t>(o->size) * o->stride : 0;
}

// Copies at most one stride, so a larger source cannot spill into the next element; a shorter one
// changes only the leading bytes.
bool MeshAttribute::setValue(uint32_t index, const void *src, size_t size) {
	AttributeObject *o = objectOf(*this);
	if(o == nullptr || src == nullptr || index >= o->size) return false;
	copyBytes(o->element(index), src, std::min<size_t>(size, o->stride));
	return true;
}
bool MeshAttribute::getValue(uint32_t index, void *dest, size_t size) const {
	AttributeObject *o = objectOf(*this);
	if(o == nullptr || dest == nullptr || index >= o->size) return false;
	copyBytes(dest, o->element(index), std::min<size_t>(size, o->stride));
	return true;
}
// The pointer leads into the current buffer, which create() and setSize() may replace, so fetch it
// again after either call.
const void *MeshAttribute::getPtr(uint32_t index) const {
	AttributeObject *o = objectOf(*this);
	return (o && index < o->size) ? o->element(index) : nullptr;
}
// The cast to const selects the other overload; without it this method would call itself.
void *MeshAttribute::getPtr(uint32_t index) { return const_cast<void *>(static_cast<const MeshAttribute *>(this)->getPtr(index)); }
const void *MeshAttribute::getData() const {
	AttributeObject *o = objectOf(*this);
	return (o && o->size) ? o->data.bytes.data() : nullptr;
}
void *MeshAttribute::getData() { return const_cast<void *>(static_cast<const MeshAttribute *>(this)->getData()); }

// Bytes an outside buffer needs for setData() or getData() with the same arguments. The last
// element needs no padding after it: 10 elements of 12 bytes at a step of 16 take 9 * 16 + 12 =
// 156. A size of 0 or above the count means all elements, and a stride of 0 means tightly packed.
size_t MeshAttribute::getDataBytes(uint32_t size, uint32_t stride) const {
	AttributeObject *o = objectOf(*this);
	if(o == nullptr) return 0;
	size_t count = (size == 0 || size > o->size) ? o->size : size;
	if(count == 0) return 0;
	size_t step = stride ? stride : o->stride;
	return (count - 1) * step + std::min<size_t>(step, o->stride);
}

// Overwrites existing elements and never grows the array: size is capped at the current count. If
// the source step is shorter than the element, only that many bytes of each are written and the
// rest keep their values.
bool MeshAttribute::setData(const void *src, uint32_t size, uint32_t stride) {
	AttributeObject *o = objectOf(*this);
	Journal::record("MeshAttribute::setData(%u, %u)", size, stride);
	if(o == nullptr || src == nullptr) return false;
	uint32_t count = (size == 0 || size > o->size) ? o->size : size;
	size_t step = stride ? stride : o->stride, bytes = std::min<size_t>(step, o->stride);
	const uint8_t *s = static_cast<const uint8_t *>(src);
	for(uint32_t i = 0; i < count; i++) copyBytes(o->element(i), s + i * step, bytes);
	return true;
}

bool MeshAttribute::getData(void *dest, uint32_t size, uint32_t stride) const {
	AttributeObject *o = objectOf(*this);
	Journal::record("MeshAttribute::getData(%u, %u)", size, stride);
	if(o == nullptr || dest == nullptr) return false;
	uint32_t count = (size == 0 || size > o->size) ? o->size : size;
	size_t step = stride ? stride : o->stride, bytes = std::min<size_t>(step, o->stride);
	uint8_t *d = static_cast<uint8_t *>(dest);
	// With a step larger than the element, the gaps in dest are left untouched.
	for(uint32_t i = 0; i < count; i++) copyBytes(d + i * step, o->element(i), bytes);
	return true;
}

Vector4f MeshAttribute::getVector(uint32_t index) const {
	AttributeObject *o = objectOf(*this);
	return o ? o->vector(index) : Vector4f::zero;
}
bool MeshAttribute::setVector(uint32_t index, const Vector4f &value) {
	AttributeObject *o = objectOf(*this);
	if(o == nullptr || index >= o->size || !isConvertible(o->format)) return false;
	o->setVector(index, value);
	return true;
}

// Returns -1, 0 or 1, deciding by empty handle, type, format and size before looking at any
// element. The transform applies only to this attribute's values, and both it and the threshold
// count only when comparing by value; otherwise the raw bytes have to match exactly.
int32_t MeshAttribute::compare(const MeshAttribute &attribute, const Matrix4x3f &transform, float32_t threshold, bool spatial) const {
	AttributeObject *a = objectOf(*this), *b = objectOf(attribute);
	Journal::record("MeshAttribute::compare(%g, %g, %d)", transform.m00, threshold, spatial);
	if(a == b) return 0;
	if(a == nullptr || b == nullptr) return a == nullptr ? -1 : 1;
	if(a->type != b->type) return a->type < b->type ? -1 : 1;
	if(a->format != b->format) return a->format < b->format ? -1 : 1;
	if(a->size != b->size) return a->size < b->size ? -1 : 1;
	bool by_value = spatial && isSpatial(a->type) && isConvertible(a->format);
	for(uint32_t i = 0; i < a->size; i++) {
		if(by_value) {
			Vector4f x = a->vector(i), y = b->vector(i);
			// Directions get w = 0 so that the translation does not shift them; positions are
			// transformed as points.
			Vector3f tx = a->type == TypePosition ? transform * Vector3f(x) : Vector3f(transform * Vector4f(Vector3f(x), 0.0f));
			for(uint32_t c = 0; c < 3; c++) {
				float32_t d = tx.data()[c] - y.data()[c];
				if(std::fabs(d) > threshold) return d < 0.0f ? -1 : 1;
			}
		} else {
			// The sign follows the order of the bytes in memory, not the numeric size of the
			// values.
			int32_t c = std::memcmp(a->element(i), b->element(i), a->stride);
			if(c != 0) return c < 0 ? -1 : 1;
		}
	}
	return 0;
}

void MeshAttribute::addAttribute(const MeshAttribute &attribute) {
	AttributeObject *o = objectOf(*this), *src = objectOf(attribute);
	if(o == nullptr || src == nullptr || src == o || src->format != o->format || src->stride != o->stride) return;
	// The sum is made in 64 bits because two 32-bit counts could wrap to a small number and slip
	// past the limit.
	if(static_cast<uint64_t>(o->size) + src->size > Maxu32) return;
	// Read before setSize() changes it: appending 20 elements to 100 starts writing at element
	// 100.
	uint32_t old_size = o->size;
	ByteBlock copy = src->data.bytes;
	if(!setSize(old_size + src->size, false, false)) return;
	copyBytes(o->element(old_size), copy.data(), copy.size());
}

bool MeshAttribute::setTransform(const Matrix4x3f &transform) {
	AttributeObject *o = objectOf(*this);
	if(o == nullptr || !isSpatial(o->type) || !isConvertible(o->format)) return false;
	// Normals need the inverse transpose to stay perpendicular to their surface. Under a scale of
	// (2, 1, 1), the normal (1, 1, 0) becomes (0.5, 1, 0), while the surface direction (1, -1, 0)
	// becomes (2, -1, 0); their dot product is still zero.
	Matrix4x3f normal = transpose(inverse33(transform));
	for(uint32_t i = 0; i < o->size; i++) {
		Vector4f v = o->vector(i);
		Vector3f r = (o->type == TypePosition) ? transform * Vector3f(v) : Vector3f(normal * Vector4f(Vector3f(v), 0.0f));
		if(o->type != TypePosition && o->type != TypeBasis) r = normalize(r);
		// Only xyz is transformed, and w is written back as it was read.
		o->setVector(i, Vector4f(r, v.w));
	}
	return true;
}

// Blends towards the other attribute in place: 2 and 6 with k = 0.25 give 3. k is not clamped, so
// values outside 0 to 1 extrapolate, and integer formats round the result. The two formats may
// differ, but the sizes must match.
bool MeshAttribute::morphAttribute(const MeshAttribute &attribute, float32_t k) {
	AttributeObject *o = objectOf(*this), *src = objectOf(attribute);
	if(o == nullptr || src == nullptr || src->size != o->size || !isConvertible(o->format) || !isConvertible(src->format)) return false;
	for(uint32_t i = 0; i < o->size; i++) {
		Vector4f a = o->vector(i), b = src->vector(i);
		o->setVector(i, a + (b - a) * k);
	}
	return true;
}

bool MeshAttribute::packAttributes(const MeshAttribute &attribute_0, const MeshAttribute &attribute_1, Format format) {
	AttributeObject *o = objectOf(*this), *a = objectOf(attribute_0), *b = objectOf(attribute_1);
	if(o == nullptr || a == nullptr || b == nullptr || a->size != b->size) return false;
	if(!isConvertible(format) || !isConvertible(a->format) || !isConvertible(b->format)) return false;
	// both converted values side by side in each element
	const size_t half = getFormatPixelSize(format);
	// The target's element must already have room for both halves: a format of 8 bytes needs a
	// stride of at least 16. Neither the stride nor the target's own format is changed here.
	if(2 * half > o->stride) return false;
	if(o->size != a->size && !setSize(a->size)) return false;
	for(uint32_t i = 0; i < o->size; i++) {
		// Both values are read before the element is cleared, so this attribute may itself be one
		// of the two sources.
		const Vector4f va = a->vector(i), vb = b->vector(i);
		uint8_t *element = o->element(i);
		// Clears any bytes past the two halves, so equal pairs give equal elements when compared
		// by bytes.
		std::memset(element, 0, o->stride);
		writeValue(element, format, va);
		writeValue(element + half, format, vb);
	}
	o->packed = true;
	// unpackAttributes() needs this to find the second half and decode both; the attribute's own
	// format does not describe the packed contents.
	o->packed_format = format;
	return true;
}

bool MeshAttribute::unpackAttributes(MeshAttribute &attribute_0, MeshAttribute &attribute_1) const {
	AttributeObject *o = objectOf(*this), *a = objectOf(attribute_0), *b = objectOf(attribute_1);
	if(o == nullptr || a == nullptr || b == nullptr || !o->packed || !isConvertible(a->format) || !isConvertible(b->format)) return false;
	// what a read mesh file claims is checked too: never past the element
	const Format format = o->packed_format;
	const size_t half = getFormatPixelSize(format);
	if(!isConvertible(format) || 2 * half > o->stride) return false;
	const uint32_t size = o->size;
	// every byte of their elements is written: storage of the right size stays, views and all
	if(!attribute_0.setSize(size, false) || !attribute_1.setSize(size, false)) return false;
	// Both targets hold size elements by now; setVector() on the object would silently skip an
	// index past the end.
	for(uint32_t i = 0; i < size; i++) {
		// Starting from zero means channels that the packed format lacks come out as zero.
		Vector4f va = Vector4f::zero, vb = Vector4f::zero;
		readValue(o->element(i), format, va);
		readValue(o->element(i) + half, format, vb);
		a->setVector(i, va);
		b->setVector(i, vb);
	}
	return true;
}

// Indices 5, 2, 5 with two distinct elements give a new attribute holding old elements 5 and 2,
// and indices 0, 1, 0. Elements no index refers to are dropped. Equality is by bytes, so 0.0 and
// -0.0 remain separate floats.
MeshAttribute MeshAttribute::optimizeAttribute(MeshIndices &indices) const {
	AttributeObject *o = objectOf(*this);
	if(o == nullptr || indices.getSize() == 0) return MeshAttribute();
	// elements in the order the indices first use them, equal elements joined
	std::map<std::string, uint32_t> unique;
	std::vector<uint32_t> remap(indices.getSize());
	std::vector<uint32_t> order;
	for(uint32_t i = 0; i < indices.getSize(); i++) {
		uint32_t index = indices.get(i);
		// Giving up here leaves the caller's indices unchanged, because they are rewritten only
		// after the new attribute has been filled.
		if(index >= o->size) return MeshAttribute();
		// The explicit length matters: element bytes often contain zeros, which would end a string
		// built from a plain pointer.
		std::string key(reinterpret_cast<const char *>(o->element(index)), o->stride);
		// emplace keeps an existing entry, so the proposed number counts only for a new key;
		// found.first then gives the right number in both cases.
		auto found = unique.emplace(std::move(key), static_cast<uint32_t>(order.size()));
		if(found.second) order.push_back(index);
		remap[i] = found.first->second;
	}
	MeshAttribute ret(o->type, o->format, static_cast<uint32_t>(order.size()), o->name.get(), o->index);
	AttributeObject *r = objectOf(ret);
	if(r == nullptr || r->size != order.size()) return MeshAttribute();
	for(uint32_t i = 0; i < r->size; i++) copyBytes(r->element(i), o->element(order[i]), o->stride);
	for(uint32_t i = 0; i < indices.getSize(); i++) indices.set(i, remap[i]);
	ret.setIndices(indices);
	return ret;
}

// Expands indexed data to one element per index: indices 0, 2, 2 give copies of elements 0, 2 and
// 2. An index past the source is skipped, leaving that element as create() made it.
MeshAttribute MeshAttribute::toDirect(const MeshIndices &indices) const {
	AttributeObject *o = objectOf(*this);
	if(o == nullptr) return MeshAttribute();
	uint32_t count = indices.getSize();
	MeshAttribute ret(o->type, o->format, count, o->name.get(), o->index);
	AttributeObject *r = objectOf(ret);
	if(r == nullptr || r->size != count) return MeshAttribute();
	for(uint32_t i = 0; i < count; i++) {
		uint32_t index = indices.get(i);
		if(index < o->size) copyBytes(r->element(i), o->element(index), o->stride);
	}
	return ret;
}

// Every value passes through a Vector4f, so at most four channels survive, at float precision.
// Channels the source lacks take the defaults of vector(): a three-channel position gains w = 1 in
// a four-channel format.
MeshAttribute MeshAttribute::toFormat(Format format) const {
	AttributeObject *o = objectOf(*this);
	if(o == nullptr || !isConvertible(o->format) || !isConvertible(format)) return MeshAttribute();
	MeshAttribute ret(o->type, format, o->size, o->name.get(), o->index);
	AttributeObject *r = objectOf(ret);
	if(r == nullptr || r->size != o->size) return MeshAttribute();
	for(uint32_t i = 0; i < o->size; i++) r->setVector(i, o->vector(i));
	r->indices = o->indices;
	return ret;
}

// Only the label changes on the copy; its bytes and format stay as they are.
MeshAttribute MeshAttribute::toType(Type type) const {
	MeshAttribute ret = clonePtr();
	if(AttributeObject *r = objectOf(ret)) r->type = type;
	return ret;
}

// Averages the products of deviations from the mean, dividing by the count. Two points at x = -1
// and x = 1 have mean 0 and give (1 + 1) / 2 = 1 in the first entry. Sums run in double to limit
// rounding over many elements.
Matrix4x3f MeshAttribute::getCovarianceMatrix() const {
	AttributeObject *o = objectOf(*this);
	if(o == nullptr || o->size == 0 || !isConvertible(o->format)) return Matrix4x3f::zero;
	Vector3d mean(0.0);
	for(uint32_t i = 0; i < o->size; i++) mean += Vector3d(Vector3f(o->vector(i)));
	mean = mean / static_cast<float64_t>(o->size);
	float64_t c[3][3] = {};
	for(uint32_t i = 0; i < o->size; i++) {
		Vector3d d = Vector3d(Vector3f(o->vector(i))) - mean;
		for(uint32_t r = 0; r < 3; r++) {
			for(uint32_t k = 0; k < 3; k++) c[r][k] += d.data()[r] * d.data()[k];
		}
	}
	Matrix4x3f ret = Matrix4x3f::zero;
	for(uint32_t r = 0; r < 3; r++) {
		// Rows are four values apart in the matrix data, so the fourth column keeps its zeros.
		for(uint32_t k = 0; k < 3; k++) ret.data()[r * 4 + k] = static_cast<float32_t>(c[r][k] / o->size);
	}
	return ret;
}

Matrix4x3f MeshAttribute::getMinTransform() const {
	AttributeObject *o = objectOf(*this);
	if(o == nullptr || o->size == 0 || !isConvertible(o->format)) return Matrix4x3f::identity;
	Vector3f mean(0.0f);
	for(uint32_t i = 0; i < o->size; i++) mean += Vector3f(o->vector(i));
	mean = mean / static_cast<float32_t>(o->size);
	Matrix4x3f vectors;
	jacobi(getCovarianceMatrix(), vectors, 1e-6f);
	// rows are the principal axes: a point maps to its coordinates along them
	Matrix4x3f ret = transpose(vectors);
	// Subtracting the rotated mean makes the mean land on the origin. The offset has to be
	// computed before the translation column is written, or the product would include it.
	Vector3f offset = ret * mean;
	ret.m03 = -offset.x;
	ret.m13 = -offset.y;
	ret.m23 = -offset.z;
	return ret;
}

BoundBoxf MeshAttribute::getBoundBox() const {
	AttributeObject *o = objectOf(*this);
	BoundBoxf ret;
	if(o == nullptr || !isConvertible(o->format)) return ret;
	for(uint32_t i = 0; i < o->size; i++) ret.expand(Vector3f(o->vector(i)));
	return ret;
}

// Takes two passes: the box supplies the centre, then the sphere is widened from radius zero by
// each element. It need not be the smallest possible sphere.
BoundSpheref MeshAttribute::getBoundSphere() const {
	AttributeObject *o = objectOf(*this);
	BoundSpheref ret;
	BoundBoxf box = getBoundBox();
	if(o == nullptr || o->size == 0) return ret;
	ret = BoundSpheref(box.getCenter(), 0.0f);
	for(uint32_t i = 0; i < o->size; i++) ret.expandRadius(Vector3f(o->vector(i)));
	return ret;
}

size_t MeshAttribute::getMemory() const {
	AttributeObject *o = objectOf(*this);
	return o ? sizeof(AttributeObject) + o->data.bytes.capacity() + o->name.capacity() : 0;
}

// Each call needs a matching removeView(). While the count is above zero, release() keeps the
// bytes.
void MeshAttribute::addView() {
	if(AttributeObject *o = objectOf(*this)) o->data.views++;
}
void MeshAttribute::removeView() {
	AttributeObject *o = static_cast<AttributeObject *>(getObject());
	// A call without a matching addView() is ignored, since decrementing zero would wrap the count
	// and leave the buffer looking viewed.
	if(o != nullptr && o->data.views.load() != 0) o->data.views--;
}
uint32_t MeshAttribute::getNumViews() const {
	SharedObject *o = getObject();
	return o ? static_cast<AttributeObject *>(o)->data.views.load() : 0;
}

} // namespace Kalvoren
