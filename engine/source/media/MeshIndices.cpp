/*
 * Stores mesh index arrays as packed 8, 16 or 32-bit integers and lets callers fill, read,
 * compare, append and convert them as plain uint32_t values. MeshIndices is a handle: its methods
 * look up the shared IndicesObject first and return a neutral result when there is none. Element
 * access runs through read() and write(), which check the range and leave the width to readIndex()
 * and writeIndex(). Methods that replace the block ask data.pinned() first, because a view may
 * still point into it, and allocate the new block before they let go of the old one.
 */
#include "source/media/FormatLayout.h"
#include "source/media/MeshObjects.h"

#include <cstring>
#include <limits>

namespace Kalvoren {

namespace {

IndicesObject *objectOf(const MeshIndices &indices) { return MeshAccess::get<IndicesObject>(indices); }

// Callers must pass this check before using readIndex() or writeIndex(), since those treat
// whatever is not 8 or 16-bit as a 32-bit value.
bool isIndexFormat(Format format) { return format == FormatRu8 || format == FormatRu16 || format == FormatRu32; }

uint32_t readIndex(const uint8_t *src, Format format) {
	if(format == FormatRu8) return src[0];
	if(format == FormatRu16) {
		uint16_t value;
		// The source may be a caller's pointer from setData(), so memcpy is used: it needs no
		// alignment, where a cast to uint16_t would.
		std::memcpy(&value, src, 2);
		return value;
	}
	uint32_t value;
	std::memcpy(&value, src, 4);
	return value;
}

// Narrow formats keep the low bits only: 0x12345 written as FormatRu16 is stored as 0x2345.
// addIndices() can widen the storage first to avoid this.
void writeIndex(uint8_t *dest, Format format, uint32_t value) {
	if(format == FormatRu8) dest[0] = static_cast<uint8_t>(value);
	else if(format == FormatRu16) {
		uint16_t v = static_cast<uint16_t>(value);
		std::memcpy(dest, &v, 2);
	} else std::memcpy(dest, &value, 4);
}

// Indexed directly by the Type value, so the order here has to follow the enum.
constexpr const char *type_names[] = {"Unknown", "Point", "Line", "Triangle", "Quadrilateral", "Tetrahedron", "Material", "Island", "Group", "Joint", "Edge"};

} // namespace

// An index past the end reads as 0. The cast to size_t comes before the multiplication, so the
// byte offset is not cut to 32 bits for large arrays.
uint32_t IndicesObject::read(uint32_t index) const { return index < size ? readIndex(data.bytes.data() + static_cast<size_t>(index) * stride(), format) : 0; }

// Writes past the end are dropped, and the array does not grow.
void IndicesObject::write(uint32_t index, uint32_t value) {
	if(index < size) writeIndex(data.bytes.data() + static_cast<size_t>(index) * stride(), format, value);
}

// The copy gets the name, type, format, size and bytes. The geometry link and the view count stay
// behind, so the clone starts detached and unviewed.
SharedObject *IndicesObject::clone() const {
	IndicesObject *ret = new IndicesObject();
	ret->name = name;
	ret->type = type;
	ret->format = format;
	ret->size = size;
	ret->data.bytes = data.bytes;
	return ret;
}

void IndicesObject::release() {
	// the block stays while a view still points into it
	if(data.views.load() == 0) {
		data.bytes.clear();
		data.bytes.shrink_to_fit();
		// The size has to drop together with the bytes, because read() and write() test only the
		// size before they touch the block.
		size = 0;
	}
	geometry.reset();
}

MeshIndices::MeshIndices(const char *name) : HandleBase(new IndicesObject()) { objectOf(*this)->name = name; }

MeshIndices::MeshIndices(Type type, Format format, const char *name) : MeshIndices(name) { create(type, format, 0); }

MeshIndices::MeshIndices(Type type, Format format, uint32_t size, const char *name) : MeshIndices(name) { create(type, format, size); }

MeshIndices MeshIndices::clonePtr() const {
	IndicesObject *o = objectOf(*this);
	return MeshAccess::adopt<MeshIndices>(o ? o->clone() : nullptr);
}

// Empties the array but leaves the format alone, so a later setSize() allocates with the stride
// used before.
void MeshIndices::clear() {
	IndicesObject *o = objectOf(*this);
	if(o == nullptr || o->data.pinned("MeshIndices", "clear")) return;
	o->name.clear();
	o->type = TypeUnknown;
	o->size = 0;
	o->data.bytes.clear();
	o->geometry.reset();
}

void MeshIndices::setName(const char *name) {
	if(IndicesObject *o = objectOf(*this)) o->name = name;
}
String MeshIndices::getName() const {
	IndicesObject *o = objectOf(*this);
	return o ? o->name : String();
}

// Replaces type, format, size and storage together. The fields change only after the allocation
// has worked, so a refused or failed call leaves the old array whole.
bool MeshIndices::create(Type type, Format format, uint32_t size) {
	IndicesObject *o = objectOf(*this);
	if(o == nullptr) return false;
	if(!isIndexFormat(format)) {
		Log::printf(Log::Error, "MeshIndices::create(): %s is not an index format\n", getFormatText(format));
		return false;
	}
	if(o->data.pinned("MeshIndices", "create")) return false;
	ByteBlock bytes;
	if(!o->data.allocate(bytes, static_cast<size_t>(size) * getFormatPixelSize(format), "MeshIndices", "create")) return false;
	o->type = type;
	o->format = format;
	o->size = size;
	o->data.bytes.swap(bytes);
	return true;
}

MeshIndices::Type MeshIndices::getType() const {
	IndicesObject *o = objectOf(*this);
	return o ? o->type : TypeUnknown;
}

// The range check keeps a value outside the enum from reading past type_names.
const char *MeshIndices::getTypeName(Type type) { return type < NumTypes ? type_names[type] : "Invalid"; }
const char *MeshIndices::getTypeName() const { return getTypeName(getType()); }

// Number of indices that form one primitive. The remaining known types count 1, since each of
// their entries stands alone, and values outside the enum give 0, which callers use as "cannot be
// grouped".
uint32_t MeshIndices::getPrimitiveSize(Type type) {
	switch(type) {
		case TypeUnknown: return 0;
		case TypePoint: return 1;
		case TypeLine: return 2;
		case TypeTriangle: return 3;
		case TypeQuadrilateral: return 4;
		case TypeTetrahedron: return 4;
		default: return type < NumTypes ? 1 : 0;
	}
}
uint32_t MeshIndices::getPrimitiveSize() const { return objectOf(*this) ? getPrimitiveSize(getType()) : 0; }

Format MeshIndices::getFormat() const {
	IndicesObject *o = objectOf(*this);
	return o ? o->format : FormatUnknown;
}

void MeshIndices::setGeometry(MeshGeometry &geometry, bool check) {
	if(objectOf(*this) != nullptr) geometry.addIndices(*this, check);
}
MeshGeometry MeshIndices::getGeometry() const {
	IndicesObject *o = objectOf(*this);
	return o ? o->geometry.get() : MeshGeometry();
}

// Resizes through a new block and a swap, so a failed allocation keeps the old contents. Values
// survive only when neither discard nor clear is set.
bool MeshIndices::setSize(uint32_t size, bool discard, bool clear) {
	IndicesObject *o = objectOf(*this);
	if(o == nullptr) return false;
	// With the same size and nothing to drop there is no work, so this succeeds even while the
	// block is pinned.
	if(size == o->size && !discard && !clear) return true;
	if(o->data.pinned("MeshIndices", "setSize")) return false;
	ByteBlock bytes;
	if(!o->data.allocate(bytes, static_cast<size_t>(size) * o->stride(), "MeshIndices", "setSize")) return false;
	// Copies the shorter of the two lengths: shrinking from 6 to 4 indices keeps the first 4,
	// growing from 4 to 6 keeps all 4.
	if(!discard && !clear) copyBytes(bytes.data(), o->data.bytes.data(), std::min(bytes.size(), o->data.bytes.size()));
	o->data.bytes.swap(bytes);
	o->size = size;
	return true;
}

uint32_t MeshIndices::getSize() const {
	IndicesObject *o = objectOf(*this);
	return o ? o->size : 0;
}
uint32_t MeshIndices::getStride() const {
	IndicesObject *o = objectOf(*this);
	return o ? o->stride() : 0;
}
size_t MeshIndices::getBytes() const {
	IndicesObject *o = objectOf(*this);
	return o ? static_cast<size_t>(o->size) * o->stride() : 0;
}

void MeshIndices::set(uint32_t index, uint32_t value) {
	if(IndicesObject *o = objectOf(*this)) o->write(index, value);
}
void MeshIndices::set(uint32_t index, uint32_t value_0, uint32_t value_1) {
	set(index, value_0);
	// Without this test index + 1 would wrap to 0 and overwrite the first element.
	if(index != Maxu32) set(index + 1, value_1);
}
void MeshIndices::set(uint32_t index, uint32_t value_0, uint32_t value_1, uint32_t value_2) {
	set(index, value_0, value_1);
	// The largest index that passes is Maxu32 - 2, so index + 2 reaches Maxu32 at most and cannot
	// wrap.
	if(index < Maxu32 - 1) set(index + 2, value_2);
}
void MeshIndices::set(uint32_t index, uint32_t value_0, uint32_t value_1, uint32_t value_2, uint32_t value_3) {
	set(index, value_0, value_1, value_2);
	if(index < Maxu32 - 2) set(index + 3, value_3);
}

uint32_t MeshIndices::get(uint32_t index) const {
	IndicesObject *o = objectOf(*this);
	return o ? o->read(index) : 0;
}
// The wider get() overloads build on this one. Elements past the end come back as 0, and the tests
// before each addition keep the position from wrapping to the start.
void MeshIndices::get(uint32_t index, uint32_t &value_0, uint32_t &value_1) const {
	value_0 = get(index);
	value_1 = index != Maxu32 ? get(index + 1) : 0;
}
void MeshIndices::get(uint32_t index, uint32_t &value_0, uint32_t &value_1, uint32_t &value_2) const {
	get(index, value_0, value_1);
	value_2 = index < Maxu32 - 1 ? get(index + 2) : 0;
}
void MeshIndices::get(uint32_t index, uint32_t &value_0, uint32_t &value_1, uint32_t &value_2, uint32_t &value_3) const {
	get(index, value_0, value_1, value_2);
	value_3 = index < Maxu32 - 2 ? get(index + 3) : 0;
}

// Null for an index at or past the size, so this cannot be used to form an end pointer.
const void *MeshIndices::getPtr(uint32_t index) const {
	IndicesObject *o = objectOf(*this);
	return (o && index < o->size) ? o->data.bytes.data() + static_cast<size_t>(index) * o->stride() : nullptr;
}
void *MeshIndices::getPtr(uint32_t index) { return const_cast<void *>(static_cast<const MeshIndices *>(this)->getPtr(index)); }
const void *MeshIndices::getData() const {
	IndicesObject *o = objectOf(*this);
	return (o && o->size) ? o->data.bytes.data() : nullptr;
}
void *MeshIndices::getData() { return const_cast<void *>(static_cast<const MeshIndices *>(this)->getData()); }

// Bytes a caller's buffer needs for a transfer, with size 0 or too large meaning the whole array.
// When read is set, repeat is ignored, because setData() reads the same source block on each
// round. For 6 indices in FormatRu32 with repeat 2 that gives 24 bytes, against the 48 that
// getData() writes.
size_t MeshIndices::getDataBytes(Format format, uint32_t size, uint32_t repeat, bool read) const {
	IndicesObject *o = objectOf(*this);
	if(o == nullptr) return 0;
	if(format == FormatUnknown) format = o->format;
	if(!isIndexFormat(format)) return 0;
	size_t count = (size == 0 || size > o->size) ? o->size : size;
	size_t bytes = count * getFormatPixelSize(format);
	return read ? bytes : bytes * repeat;
}

// Converts indices from the given format, or from the array's own for FormatUnknown, into the
// existing block. The source block is reread for each repeat until the array is full: 12 indices
// with size 3 and repeat 4 are filled exactly. Surplus repeats are ignored, and the array's size
// and format stay as they are.
bool MeshIndices::setData(const void *src, Format format, uint32_t size, uint32_t repeat) {
	IndicesObject *o = objectOf(*this);
	Journal::record("MeshIndices::setData(%s, %u, %u)", getFormatText(format), size, repeat);
	if(o == nullptr || src == nullptr) return false;
	if(format == FormatUnknown) format = o->format;
	if(!isIndexFormat(format)) return false;
	uint32_t count = (size == 0 || size > o->size) ? o->size : size;
	uint32_t pixel = getFormatPixelSize(format);
	const uint8_t *bytes = static_cast<const uint8_t *>(src);
	uint32_t index = 0;
	for(uint32_t r = 0; r < repeat && index < o->size; r++) {
		for(uint32_t i = 0; i < count && index < o->size; i++) o->write(index++, readIndex(bytes + static_cast<size_t>(i) * pixel, format));
	}
	return true;
}

// Writes repeat copies of the first count indices one after another, so dest must hold what
// getDataBytes() reports for the same arguments with read unset.
bool MeshIndices::getData(void *dest, Format format, uint32_t size, uint32_t repeat) const {
	IndicesObject *o = objectOf(*this);
	Journal::record("MeshIndices::getData(%s, %u, %u)", getFormatText(format), size, repeat);
	if(o == nullptr || dest == nullptr) return false;
	if(format == FormatUnknown) format = o->format;
	if(!isIndexFormat(format)) return false;
	uint32_t count = (size == 0 || size > o->size) ? o->size : size;
	uint32_t pixel = getFormatPixelSize(format);
	uint8_t *bytes = static_cast<uint8_t *>(dest);
	size_t offset = 0;
	for(uint32_t r = 0; r < repeat; r++) {
		for(uint32_t i = 0; i < count; i++, offset += pixel) writeIndex(bytes + offset, format, o->read(i));
	}
	return true;
}

void MeshIndices::setData(uint32_t value, uint32_t size, uint32_t offset) {
	IndicesObject *o = objectOf(*this);
	Journal::record("MeshIndices::setData(%u, %u, %u)", value, size, offset);
	if(o == nullptr || offset >= o->size) return;
	// The subtraction cannot wrap because offset is below the size here, whereas offset + size
	// could. With 10 indices, offset 8 and size 5 the fill ends at 10.
	uint32_t end = (size == 0 || size > o->size - offset) ? o->size : offset + size;
	for(uint32_t i = offset; i < end; i++) o->write(i, value);
}

// True when each index equals its own position. An empty array counts as direct.
bool MeshIndices::isDirect() const {
	IndicesObject *o = objectOf(*this);
	if(o == nullptr) return false;
	for(uint32_t i = 0; i < o->size; i++) {
		if(o->read(i) != i) return false;
	}
	return true;
}

// True when the indices divide into whole primitives: 6 triangle indices do, 7 do not. An empty
// array of a known type passes, an unknown type fails.
bool MeshIndices::isUniform() const {
	uint32_t k = getPrimitiveSize();
	return k != 0 && getSize() % k == 0;
}

uint32_t MeshIndices::getMinIndex() const {
	IndicesObject *o = objectOf(*this);
	// An empty array must return here, otherwise the Maxu32 start value would come out as the
	// minimum.
	if(o == nullptr || o->size == 0) return 0;
	uint32_t ret = Maxu32;
	for(uint32_t i = 0; i < o->size; i++) ret = std::min(ret, o->read(i));
	return ret;
}

uint32_t MeshIndices::getMaxIndex() const {
	IndicesObject *o = objectOf(*this);
	if(o == nullptr) return 0;
	uint32_t ret = 0;
	for(uint32_t i = 0; i < o->size; i++) ret = std::max(ret, o->read(i));
	return ret;
}

// Orders by type, then size, then the first differing value, with a null handle before the others.
// Values are compared after decoding, so equal arrays in FormatRu16 and FormatRu32 compare as 0.
// Names do not count.
int32_t MeshIndices::compare(const MeshIndices &indices) const {
	IndicesObject *a = objectOf(*this), *b = objectOf(indices);
	if(a == b) return 0;
	if(a == nullptr || b == nullptr) return a == nullptr ? -1 : 1;
	if(a->type != b->type) return a->type < b->type ? -1 : 1;
	if(a->size != b->size) return a->size < b->size ? -1 : 1;
	for(uint32_t i = 0; i < a->size; i++) {
		uint32_t x = a->read(i), y = b->read(i);
		if(x != y) return x < y ? -1 : 1;
	}
	return 0;
}

// Appends the other array with offset added to each value. With expand set, the storage is widened
// first if the largest new value needs it. Without expand, values are cut to the current width.
void MeshIndices::addIndices(const MeshIndices &indices, uint32_t offset, bool expand) {
	IndicesObject *o = objectOf(*this), *src = objectOf(indices);
	if(o == nullptr || src == nullptr) return;
	// The values are gathered before anything changes, so an array can be appended to itself.
	std::vector<uint32_t> values(src->size);
	uint32_t largest = 0;
	for(uint32_t i = 0; i < src->size; i++) {
		values[i] = src->read(i) + offset;
		largest = std::max(largest, values[i]);
	}
	// The sum is taken in 64 bits, because two 32-bit sizes could wrap and look small.
	if(static_cast<uint64_t>(o->size) + values.size() > Maxu32) return;
	if(o->data.pinned("MeshIndices", "addIndices")) return;
	uint32_t old_size = o->size;
	if(expand) {
		Format wide = largest > 0xffffu ? FormatRu32 : largest > 0xffu ? FormatRu16 : FormatRu8;
		// Widens but never narrows: a largest value of 300 turns FormatRu8 into FormatRu16 and
		// leaves FormatRu32 as it is. The old values need no check, as they already fit the
		// current width.
		if(getFormatPixelSize(wide) > o->stride()) {
			MeshIndices widened = toFormat(wide);
			IndicesObject *w = objectOf(widened);
			if(w == nullptr) return;
			// Format and bytes must change together, since stride() has to match the block when
			// setSize() copies it. If setSize() then fails, the array holds the same values in the
			// wider format.
			o->format = w->format;
			o->data.bytes.swap(w->data.bytes);
		}
	}
	if(!setSize(old_size + static_cast<uint32_t>(values.size()), false, false)) return;
	for(size_t i = 0; i < values.size(); i++) o->write(old_size + static_cast<uint32_t>(i), values[i]);
}

MeshIndices MeshIndices::toFormat(Format format) const {
	IndicesObject *o = objectOf(*this);
	if(o == nullptr || !isIndexFormat(format)) return MeshIndices();
	MeshIndices ret(o->type, format, o->size, o->name.get());
	IndicesObject *r = objectOf(ret);
	// A constructor cannot report a failed create(), so a size that differs from the request is
	// taken as the sign of failure.
	if(r == nullptr || r->size != o->size) return MeshIndices();
	for(uint32_t i = 0; i < o->size; i++) r->write(i, o->read(i));
	return ret;
}

// Without positions, quadrilaterals are split between corners 0 and 2.
MeshIndices MeshIndices::toType(Type type) const {
	MeshAttribute none;
	return toType(type, none);
}

// Builds a new array of another primitive type and keeps this one's format, which is wide enough
// because the result holds only indices already present. Points come out as the sorted, distinct
// vertices used. Pairs of types not handled here log an error and give an empty handle.
MeshIndices MeshIndices::toType(Type type, const MeshAttribute &position_attribute) const {
	IndicesObject *o = objectOf(*this);
	if(o == nullptr) return MeshIndices();
	std::vector<uint32_t> src(o->size), dest;
	for(uint32_t i = 0; i < o->size; i++) src[i] = o->read(i);
	uint32_t k = getPrimitiveSize(o->type);
	if(type == o->type) {
		dest = src;
	} else if(type == TypePoint && k != 0) {
		dest = src;
		std::sort(dest.begin(), dest.end());
		dest.erase(std::unique(dest.begin(), dest.end()), dest.end());
	} else if(type == TypeTriangle && o->type == TypeQuadrilateral) {
		// A trailing incomplete quadrilateral is skipped. Each whole one yields two neighbouring
		// triangles, so quadrilateral n becomes triangles 2n and 2n + 1.
		for(size_t i = 0; i + 4 <= src.size(); i += 4) {
			const uint32_t *q = &src[i];
			bool other = false;
			if(position_attribute.getSize() != 0) {
				// split along the shorter diagonal
				Vector4f p[4];
				for(uint32_t j = 0; j < 4; j++) p[j] = position_attribute.getVector(q[j]);
				other = length2(Vector3f(p[1] - p[3])) < length2(Vector3f(p[0] - p[2]));
			}
			if(other) dest.insert(dest.end(), {q[0], q[1], q[3], q[1], q[2], q[3]});
			else dest.insert(dest.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
		}
	} else if(type == TypeLine && (o->type == TypeTriangle || o->type == TypeQuadrilateral)) {
		std::vector<std::pair<uint32_t, uint32_t>> edges;
		for(size_t i = 0; i + k <= src.size(); i += k) {
			for(uint32_t j = 0; j < k; j++) {
				uint32_t a = src[i + j], b = src[i + (j + 1) % k];
				// Ordering the two ends makes an edge shared by neighbours compare equal,
				// whichever way each face runs along it. Triangles 0 1 2 and 2 1 3 have six sides
				// but give five lines, as 1-2 is kept once.
				edges.emplace_back(std::min(a, b), std::max(a, b));
			}
		}
		std::sort(edges.begin(), edges.end());
		edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
		for(auto &edge : edges) dest.insert(dest.end(), {edge.first, edge.second});
	} else {
		Log::printf(Log::Error, "MeshIndices::toType(): can't make %s from %s\n", getTypeName(type), getTypeName(o->type));
		return MeshIndices();
	}
	MeshIndices ret(type, o->format, static_cast<uint32_t>(dest.size()), o->name.get());
	IndicesObject *r = objectOf(ret);
	if(r == nullptr || r->size != dest.size()) return MeshIndices();
	for(uint32_t i = 0; i < r->size; i++) r->write(i, dest[i]);
	return ret;
}

// Counts reserved capacity rather than bytes in use.
size_t MeshIndices::getMemory() const {
	IndicesObject *o = objectOf(*this);
	return o ? sizeof(IndicesObject) + o->data.bytes.capacity() + o->name.capacity() : 0;
}

void MeshIndices::addView() {
	if(IndicesObject *o = objectOf(*this)) o->data.views++;
}
void MeshIndices::removeView() {
	// the object may be destroyed meanwhile: the view still lets go of it
	IndicesObject *o = static_cast<IndicesObject *>(getObject());
	// The zero test keeps an unmatched call from wrapping the count, which would pin the block.
	if(o != nullptr && o->data.views.load() != 0) o->data.views--;
}
uint32_t MeshIndices::getNumViews() const {
	SharedObject *o = getObject();
	return o ? static_cast<IndicesObject *>(o)->data.views.load() : 0;
}

} // namespace Kalvoren
