/*
 * Derives normals, tangents, tangent frames and triangle islands for a mesh, and reorders, merges,
 * packs, compares and checks the data it already holds. The attribute generators work corner by
 * corner on a triangle or quadrilateral index array, fold equal results into indexed elements with
 * buildIndexed() and store them through placeAttribute(); fully smoothed normals skip the folding.
 * createBasis() calls createNormals() and createTangents() for inputs it lacks, and
 * createTangents() calls createNormals(), so one call can add several attributes. The generators
 * hand back an existing result untouched unless force or append is set, and return Maxu32 on
 * failure. The optimizing methods rewrite index arrays in place and must move everything tied to
 * them in step.
 */
#include "libraries/MeshOptimizerLibrary.h"
#include "source/media/MeshObjects.h"

#include <cmath>
#include <array>
#include <cstring>
#include <map>
#include <tuple>

namespace Kalvoren {

namespace {

GeometryObject *geometryOf(const MeshGeometry &geometry) { return MeshAccess::get<GeometryObject>(geometry); }

// A range test, so it relies on the primitive types being declared next to each other, from point
// to tetrahedron.
bool isPrimitiveType(MeshIndices::Type type) { return type >= MeshIndices::TypePoint && type <= MeshIndices::TypeTetrahedron; }
// These arrays hold one value per primitive instead of one per corner, so a reorder moves them in
// steps of one.
bool isPerPrimitive(MeshIndices::Type type) { return type == MeshIndices::TypeMaterial || type == MeshIndices::TypeIsland || type == MeshIndices::TypeGroup; }

// Maxu32 asks for the first attribute of the type. An explicit index that holds another type gives
// an empty attribute, not a fallback to the first one.
MeshAttribute pickAttribute(const MeshGeometry &geometry, MeshAttribute::Type type, uint32_t index) {
	MeshAttribute ret = (index == Maxu32) ? geometry.getAttribute(type, 0) : geometry.getAttribute(index);
	return (ret.isValidPtr() && ret.getType() == type) ? ret : MeshAttribute();
}

// The corners of the triangles of an index array (quadrilaterals split in two), as positions
// into the array: three per triangle.
std::vector<uint32_t> triangleCorners(const MeshIndices &indices) {
	std::vector<uint32_t> ret;
	uint32_t size = indices.getSize();
	if(indices.getType() == MeshIndices::TypeTriangle) {
		// Rounding down drops an unfinished triangle at the end: 8 indices give the corners 0 to
		// 5.
		for(uint32_t i = 0; i < size / 3 * 3; i++) ret.push_back(i);
	} else if(indices.getType() == MeshIndices::TypeQuadrilateral) {
		// The split runs along the diagonal from the first to the third corner. The second
		// quadrilateral, at 4 to 7, gives 4, 5, 6 and 4, 6, 7, so its corners 4 and 6 appear
		// twice.
		for(uint32_t i = 0; i + 4 <= size; i += 4) ret.insert(ret.end(), {i, i + 1, i + 2, i, i + 2, i + 3});
	}
	return ret;
}

// The index array of an attribute, or of the geometry's solid primitives when it has none.
MeshIndices solidIndices(const MeshGeometry &geometry, const MeshAttribute &attribute) {
	MeshIndices ret = attribute.getIndices();
	// Indices of another type, such as lines or points, do not count as solid and lead to the
	// geometry's own triangles, then to its quadrilaterals.
	if(ret.getType() == MeshIndices::TypeTriangle || ret.getType() == MeshIndices::TypeQuadrilateral) return ret;
	ret = geometry.getIndices(MeshIndices::TypeTriangle);
	if(!ret.isValidPtr()) ret = geometry.getIndices(MeshIndices::TypeQuadrilateral);
	return ret;
}

// Adds or replaces the attribute of its type (at slot, or the first of the type) as the flags say.
uint32_t placeAttribute(MeshGeometry &geometry, MeshAttribute &attribute, MeshIndices &indices, uint32_t slot, bool append) {
	if(indices.isValidPtr()) geometry.addIndices(indices, true);
	attribute.setIndices(indices);
	// Maxu32 as slot stands for the first attribute of the same type, which is what the generators
	// here pass.
	MeshAttribute old = (slot == Maxu32) ? geometry.getAttribute(attribute.getType(), 0) : geometry.getAttribute(slot);
	// A slot that holds another type is left alone, and the new attribute is then added just as
	// with append.
	if(!append && old.isValidPtr() && old.getType() == attribute.getType()) {
		geometry.replaceAttribute(old, attribute);
		return geometry.findAttribute(attribute);
	}
	return geometry.addAttribute(attribute, false);
}

// Unique values of a corner list become the attribute's elements and the corners its indices.
template <class Key, class Value>
void buildIndexed(const std::vector<Key> &keys, const std::vector<Value> &values, std::vector<Value> &elements, std::vector<uint32_t> &corners) {
	// Elements are numbered in the order in which their keys first appear, and the first value of
	// a group of equal keys is the one kept. Keys A, B, A give two elements and the corners 0, 1,
	// 0.
	std::map<Key, uint32_t> unique;
	corners.resize(keys.size());
	for(size_t i = 0; i < keys.size(); i++) {
		// The proposed number is the element count before any push, so it is right if the key is
		// new; for a known key emplace() leaves the stored number in place and that one is used.
		auto found = unique.emplace(keys[i], static_cast<uint32_t>(elements.size()));
		if(found.second) elements.push_back(values[i]);
		corners[i] = found.first->second;
	}
}

// Values that differ by rounding only are one element.
std::array<int64_t, 4> quantize(const Vector4f &v) {
	std::array<int64_t, 4> ret;
	// Each component is rounded to a millionth: 0.5 and 0.5000002 both become 500000. Integer keys
	// also give the map a strict order and make 0 and -0 equal. Two close values on either side of
	// a rounding step still stay separate.
	for(uint32_t i = 0; i < 4; i++) ret[i] = std::llround(static_cast<float64_t>(v.data()[i]) * 1e6);
	return ret;
}

MeshIndices makeIndices(MeshIndices::Type type, const std::vector<uint32_t> &values, const char *name) {
	uint32_t largest = 0;
	for(uint32_t v : values) largest = std::max(largest, v);
	// The largest value, not the number of values, picks the width: 65535 still fits 16 bits,
	// 65536 needs 32. An empty list gives an empty 16-bit array.
	MeshIndices ret(type, largest > 0xffffu ? FormatRu32 : FormatRu16, static_cast<uint32_t>(values.size()), name);
	for(uint32_t i = 0; i < values.size(); i++) ret.set(i, values[i]);
	return ret;
}

Vector4f toVector4(const Vector3f &v) { return Vector4f(v, 0.0f); }

template <class Vector> MeshAttribute makeAttribute(MeshAttribute::Type type, Format format, const std::vector<Vector> &values, const char *name) {
	MeshAttribute ret(type, format, static_cast<uint32_t>(values.size()), name, 0);
	for(uint32_t i = 0; i < values.size(); i++) ret.setVector(i, toVector4(values[i]));
	return ret;
}

} // namespace

// The points come out one per element of the attribute, not per corner, so they must be read
// through the indices returned beside them. Fails when there is no such attribute or its format is
// not a plain one; the caller may pass null for indices it does not need.
bool getPositions(const MeshGeometry &geometry, uint32_t position, std::vector<Vector3f> &points, MeshIndices *indices) {
	MeshAttribute attribute = pickAttribute(geometry, MeshAttribute::TypePosition, position);
	if(!attribute.isValidPtr() || getFormatComponents(attribute.getFormat()) == 0 || !isPlainFormat(attribute.getFormat())) return false;
	points.resize(attribute.getSize());
	for(uint32_t i = 0; i < attribute.getSize(); i++) points[i] = Vector3f(attribute.getVector(i));
	if(indices != nullptr) *indices = solidIndices(geometry, attribute);
	return true;
}

bool MeshGeometry::createBounds(bool force, uint32_t position) {
	GeometryObject *o = geometryOf(*this);
	Journal::record("MeshGeometry::createBounds(%d, %u)", force, position);
	if(o == nullptr) return false;
	MeshAttribute attribute = pickAttribute(*this, MeshAttribute::TypePosition, position);
	if(!attribute.isValidPtr()) return false;
	// A box whose min.x lies above its max.x counts as not computed yet. Otherwise the stored
	// bounds are kept, so after moving positions a caller needs force to get new ones.
	if(!force && o->bound_box.min.x <= o->bound_box.max.x) return true;
	o->bound_box = attribute.getBoundBox();
	o->bound_sphere = attribute.getBoundSphere();
	return true;
}

namespace {

// Computes unit face normals and corner angles once, then sums them either per position
// (smooth_all) or per corner over the faces within the angle. Both ways end in placeAttribute(),
// which replaces the first normal attribute unless append is set.
uint32_t normals(MeshGeometry &geometry, bool smooth_all, float32_t angle, bool force, uint32_t position, bool append) {
	uint32_t existing = geometry.findAttribute(MeshAttribute::TypeNormal, 0);
	if(existing != Maxu32 && !force && !append) return existing;
	std::vector<Vector3f> points;
	MeshIndices indices;
	if(!getPositions(geometry, position, points, &indices)) return Maxu32;
	std::vector<uint32_t> corners = triangleCorners(indices);
	if(corners.empty()) return Maxu32;
	// All used indices are checked up front because points[] and the per-position lists below are
	// indexed with them without a further test.
	for(uint32_t c : corners) {
		if(indices.get(c) >= points.size()) {
			Log::printf(Log::Error, "MeshGeometry::createNormals(): index %u is past the %u positions\n", indices.get(c), static_cast<uint32_t>(points.size()));
			return Maxu32;
		}
	}
	size_t triangles = corners.size() / 3;
	// unit face normals, each weighted at a corner by the triangle's angle there, so that a
	// face split into several triangles counts once
	std::vector<Vector3f> faces(triangles);
	std::vector<float32_t> angles(triangles * 3);
	for(size_t t = 0; t < triangles; t++) {
		Vector3f p[3];
		for(uint32_t j = 0; j < 3; j++) p[j] = points[indices.get(corners[t * 3 + j])];
		Vector3f n = cross(p[1] - p[0], p[2] - p[0]);
		float32_t l = length(n);
		// The cross product of a triangle without area has zero length. It keeps a zero normal, so
		// it adds nothing to any sum and no division by zero takes place.
		faces[t] = l > 0.0f ? n / l : Vector3f(0.0f);
		for(uint32_t j = 0; j < 3; j++) {
			Vector3f e0 = p[(j + 1) % 3] - p[j], e1 = p[(j + 2) % 3] - p[j];
			float32_t d = length(e0) * length(e1);
			// Rounding can push the quotient just past 1, where acos() gives NaN, hence the clamp.
			// A square face cut through this corner adds 45 + 45 degrees, the same 90 as one cut
			// through the other diagonal.
			angles[t * 3 + j] = d > 0.0f ? std::acos(std::clamp(dot(e0, e1) / d, -1.0f, 1.0f)) : 0.0f;
		}
	}
	// the angle of triangle t at position p
	auto weight = [&](size_t t, uint32_t p) {
		// Searches by position, not by corner number, since the callers know only which triangle
		// touches which position.
		for(uint32_t j = 0; j < 3; j++) {
			if(indices.get(corners[t * 3 + j]) == p) return angles[t * 3 + j];
		}
		return 0.0f;
	};
	// Lists the triangles touching each position, so that each sum below visits its neighbours
	// only and not the whole mesh.
	std::vector<std::vector<uint32_t>> around(points.size());
	for(size_t t = 0; t < triangles; t++) {
		for(uint32_t j = 0; j < 3; j++) around[indices.get(corners[t * 3 + j])].push_back(static_cast<uint32_t>(t));
	}
	MeshAttribute attribute;
	MeshIndices normal_indices;
	bool quads = indices.getType() == MeshIndices::TypeQuadrilateral;
	if(smooth_all) {
		std::vector<Vector3f> values(points.size(), Vector3f(0.0f));
		for(size_t p = 0; p < points.size(); p++) {
			for(uint32_t t : around[p]) values[p] += faces[t] * weight(t, static_cast<uint32_t>(p));
			float32_t l = length(values[p]);
			// A position used by no triangle, or whose faces cancel out, has no direction to
			// normalize and gets +Z, so that the stored normals all have unit length.
			values[p] = l > 0.0f ? values[p] / l : Vector3f(0.0f, 0.0f, 1.0f);
		}
		attribute = makeAttribute(MeshAttribute::TypeNormal, FormatRGBf32, values, "normal");
		// There is exactly one normal per position here, in the same order, so the position
		// indices fit the normals as they are.
		normal_indices = indices;
	} else {
		// The angle is in degrees and is compared as a cosine, which falls as the angle grows: 60
		// gives a limit of 0.5, and a face takes part when its dot product with the corner's own
		// face is at least that. 180 gives -1 and lets every face in.
		float32_t limit = std::cos(angle * DegToRad<float32_t>);
		// one normal per corner of the index array: the faces around its position within the angle
		std::vector<std::vector<uint32_t>> corner_faces(indices.getSize());
		// Corners on the diagonal of a split quadrilateral belong to both of its triangles; the
		// others belong to one. Corners in an unfinished primitive at the end get an empty list.
		for(size_t t = 0; t < triangles; t++) {
			for(uint32_t j = 0; j < 3; j++) corner_faces[corners[t * 3 + j]].push_back(static_cast<uint32_t>(t));
		}
		std::vector<std::array<int64_t, 4>> keys(indices.getSize());
		std::vector<Vector3f> values(indices.getSize());
		for(uint32_t c = 0; c < indices.getSize(); c++) {
			Vector3f sum(0.0f);
			if(!corner_faces[c].empty()) {
				// The first triangle stands for the corner's own face. Where a quadrilateral is
				// bent, the corners on its diagonal are therefore judged by the first half.
				const Vector3f &own = faces[corner_faces[c][0]];
				for(uint32_t t : around[indices.get(c)]) {
					if(dot(faces[t], own) >= limit) sum += faces[t] * weight(t, indices.get(c));
				}
			}
			// The sum stays zero for a corner without a triangle, and +Z fills in again. Such
			// corners still need a value, because the new index array must be as long as the
			// position one.
			float32_t l = length(sum);
			values[c] = l > 0.0f ? sum / l : Vector3f(0.0f, 0.0f, 1.0f);
			keys[c] = quantize(Vector4f(values[c], 0.0f));
		}
		std::vector<Vector3f> elements;
		std::vector<uint32_t> corner_ids;
		buildIndexed(keys, values, elements, corner_ids);
		attribute = makeAttribute(MeshAttribute::TypeNormal, FormatRGBf32, elements, "normal");
		// The corner numbers follow the source array position by position, so the result has to
		// keep its primitive type.
		normal_indices = makeIndices(quads ? MeshIndices::TypeQuadrilateral : MeshIndices::TypeTriangle, corner_ids, "normal");
	}
	return placeAttribute(geometry, attribute, normal_indices, Maxu32, append);
}

} // namespace

// Keeps edges sharper than the given angle in degrees, at the price of a separate index array for
// the normals.
uint32_t MeshGeometry::createNormals(float32_t angle, bool force, uint32_t position, bool append) {
	Journal::record("MeshGeometry::createNormals(%g, %d, %u, %d)", angle, force, position, append);
	return geometryOf(*this) ? normals(*this, false, angle, force, position, append) : Maxu32;
}

// Smooths across every edge; the angle passed on is not used in this mode.
uint32_t MeshGeometry::createNormals(bool force, uint32_t position, bool append) {
	Journal::record("MeshGeometry::createNormals(%d, %u, %d)", force, position, append);
	return geometryOf(*this) ? normals(*this, true, 0.0f, force, position, append) : Maxu32;
}

// Sums the texture directions of the triangles around each distinct corner, makes the sum
// perpendicular to the normal and stores the handedness in w. Needs texture coordinates; normals
// are made when they are missing.
uint32_t MeshGeometry::createTangents(bool force, uint32_t position, uint32_t normal, uint32_t texcoord, bool append) {
	Journal::record("MeshGeometry::createTangents(%d, %u, %u, %u, %d)", force, position, normal, texcoord, append);
	if(geometryOf(*this) == nullptr) return Maxu32;
	uint32_t existing = findAttribute(MeshAttribute::TypeTangent, 0);
	if(existing != Maxu32 && !force && !append) return existing;
	std::vector<Vector3f> points;
	MeshIndices pi;
	if(!getPositions(*this, position, points, &pi)) return Maxu32;
	MeshAttribute n = pickAttribute(*this, MeshAttribute::TypeNormal, normal);
	// With force off, createNormals() returns a normal attribute that is already there. An
	// explicit index that fits no normal attribute therefore ends up at the first one, and fully
	// smoothed normals are created only when there is none.
	if(!n.isValidPtr() && createNormals(false, position, false) != Maxu32) n = pickAttribute(*this, MeshAttribute::TypeNormal, Maxu32);
	MeshAttribute uv = pickAttribute(*this, MeshAttribute::TypeTexCoord, texcoord);
	if(!n.isValidPtr() || !uv.isValidPtr()) return Maxu32;
	// An attribute without indices of its own is read through the position indices.
	MeshIndices ni = n.getIndices().isValidPtr() ? n.getIndices() : pi, ti = uv.getIndices().isValidPtr() ? uv.getIndices() : pi;
	// The three arrays are walked with one corner number, so entry c has to mean the same corner
	// in each of them.
	if(ni.getSize() != pi.getSize() || ti.getSize() != pi.getSize()) return Maxu32;
	std::vector<uint32_t> corners = triangleCorners(pi);
	if(corners.empty()) return Maxu32;
	using CornerKey = std::tuple<uint32_t, uint32_t, uint32_t>;
	// Corners share a sum only if position, normal and texture coordinate indices all agree. A
	// texture seam or a hard edge thus keeps separate tangents on its two sides.
	std::map<CornerKey, std::pair<Vector3f, Vector3f>> sums;
	std::vector<CornerKey> keys(pi.getSize());
	for(uint32_t c = 0; c < pi.getSize(); c++) keys[c] = CornerKey(pi.get(c), ni.get(c), ti.get(c));
	for(size_t t = 0; t + 3 <= corners.size(); t += 3) {
		uint32_t c0 = corners[t], c1 = corners[t + 1], c2 = corners[t + 2];
		if(pi.get(c0) >= points.size() || pi.get(c1) >= points.size() || pi.get(c2) >= points.size()) return Maxu32;
		Vector3f e1 = points[pi.get(c1)] - points[pi.get(c0)], e2 = points[pi.get(c2)] - points[pi.get(c0)];
		Vector4f w0 = uv.getVector(ti.get(c0)), w1 = uv.getVector(ti.get(c1)), w2 = uv.getVector(ti.get(c2));
		float32_t s1 = w1.x - w0.x, s2 = w2.x - w0.x, t1 = w1.y - w0.y, t2 = w2.y - w0.y;
		// This is twice the signed area of the triangle in texture space. For the coordinates
		// (0,0), (1,0), (0,1) it is 1 * 1 - 0 * 0 = 1, and sdir becomes e1 and tdir e2. A zero
		// area defines no direction, so the triangle is left out of the sums.
		float32_t d = s1 * t2 - s2 * t1;
		if(d == 0.0f) continue;
		float32_t r = 1.0f / d;
		Vector3f sdir = (e1 * t2 - e2 * t1) * r, tdir = (e2 * s1 - e1 * s2) * r;
		for(uint32_t c : {c0, c1, c2}) {
			auto &sum = sums.try_emplace(keys[c], Vector3f(0.0f), Vector3f(0.0f)).first->second;
			sum.first += sdir;
			sum.second += tdir;
		}
	}
	std::vector<Vector4f> values(pi.getSize());
	std::vector<std::array<int64_t, 4>> value_keys(pi.getSize());
	for(uint32_t c = 0; c < pi.getSize(); c++) {
		Vector3f nn = normalize(Vector3f(n.getVector(ni.get(c))));
		auto found = sums.find(keys[c]);
		// Corners touched only by triangles without texture area have no sum and start from +X,
		// which the next steps still fit to the normal.
		Vector3f s = found != sums.end() ? found->second.first : Vector3f(1.0f, 0.0f, 0.0f), tt = found != sums.end() ? found->second.second : Vector3f(0.0f);
		// Taking out the part along the normal leaves a vector in the surface plane; the averaged
		// direction is rarely perpendicular by itself.
		Vector3f tangent = s - nn * dot(nn, s);
		float32_t l = length(tangent);
		// Nothing is left when the direction was parallel to the normal. The cross product then
		// needs an axis clearly off the normal: X, or Y once the normal is within about 26 degrees
		// of X.
		tangent = l > 0.0f ? tangent / l : normalize(cross(nn, std::fabs(nn.x) < 0.9f ? Vector3f(1.0f, 0.0f, 0.0f) : Vector3f(0.0f, 1.0f, 0.0f)));
		// The sign lets a reader rebuild the binormal as cross(normal, tangent) * w. With normal
		// +Z and tangent +X the cross product is +Y, so a summed direction along -Y, as in
		// mirrored texture mapping, gives -1.
		float32_t w = dot(cross(nn, tangent), tt) < 0.0f ? -1.0f : 1.0f;
		values[c] = Vector4f(tangent, w);
		value_keys[c] = quantize(values[c]);
	}
	std::vector<Vector4f> elements;
	std::vector<uint32_t> corner_ids;
	// This second folding goes by value, so corners with different index triples can still share
	// one tangent.
	buildIndexed(value_keys, values, elements, corner_ids);
	MeshAttribute attribute(MeshAttribute::TypeTangent, FormatRGBAf32, static_cast<uint32_t>(elements.size()), "tangent", 0);
	for(uint32_t i = 0; i < elements.size(); i++) attribute.setVector(i, elements[i]);
	MeshIndices indices = makeIndices(pi.getType(), corner_ids, "tangent");
	return placeAttribute(*this, attribute, indices, Maxu32, append);
}

namespace {

// Turns normal and tangent at each corner into one rotation stored as a quaternion. Works on the
// corners of the normal's index array, whose type the result keeps.
uint32_t basis(MeshGeometry &geometry, bool with_angle, float32_t angle, bool force, uint32_t position, uint32_t normal, uint32_t tangent, bool append) {
	uint32_t existing = geometry.findAttribute(MeshAttribute::TypeBasis, 0);
	if(existing != Maxu32 && !force && !append) return existing;
	MeshAttribute n = (normal == Maxu32) ? geometry.getAttribute(MeshAttribute::TypeNormal, 0) : geometry.getAttribute(normal);
	if(!n.isValidPtr()) {
		// with_angle carries the choice of the public overload through to the normals: hard edges
		// by angle, or smooth throughout.
		uint32_t made = with_angle ? geometry.createNormals(angle, force, position, false) : geometry.createNormals(force, position, false);
		n = geometry.getAttribute(made);
	}
	if(!n.isValidPtr() || n.getType() != MeshAttribute::TypeNormal) return Maxu32;
	MeshAttribute t = (tangent == Maxu32) ? geometry.getAttribute(MeshAttribute::TypeTangent, 0) : geometry.getAttribute(tangent);
	// Passing the index of n makes the tangents follow the very normals used here, and not simply
	// the first ones. Without texture coordinates no tangents are made.
	if(!t.isValidPtr() && geometry.hasAttribute(MeshAttribute::TypeTexCoord, 0)) t = geometry.getAttribute(geometry.createTangents(false, position, geometry.findAttribute(n)));
	MeshIndices ni = n.getIndices(), ti = t.getIndices();
	// Tangents are used only if their corners pair up one to one with those of the normals. If
	// not, each corner gets some perpendicular axis, which is a valid frame but has no tie to the
	// texture.
	bool tangents = t.isValidPtr() && ti.getSize() == ni.getSize();
	std::vector<std::array<int64_t, 4>> keys(ni.getSize());
	std::vector<Vector4f> values(ni.getSize());
	for(uint32_t c = 0; c < ni.getSize(); c++) {
		Vector3f nn = normalize(Vector3f(n.getVector(ni.get(c))));
		Vector3f tt = tangents ? Vector3f(t.getVector(ti.get(c))) : cross(nn, std::fabs(nn.x) < 0.9f ? Vector3f(1.0f, 0.0f, 0.0f) : Vector3f(0.0f, 1.0f, 0.0f));
		// Stored tangents may come from elsewhere and lean towards the normal, so they are made
		// perpendicular once more before the frame is built.
		tt = normalize(tt - nn * dot(nn, tt));
		// Deriving the binormal from the other two keeps the frame a pure rotation, the only kind
		// a unit quaternion can hold.
		Vector3f bb = cross(nn, tt);
		// the rows of the frame: tangent, binormal, normal
		Quaternionf q(Matrix4x3f(Vector4f(tt.x, bb.x, nn.x, 0.0f), Vector4f(tt.y, bb.y, nn.y, 0.0f), Vector4f(tt.z, bb.z, nn.z, 0.0f)));
		values[c] = Vector4f(q.x, q.y, q.z, q.w);
		keys[c] = quantize(values[c]);
	}
	std::vector<Vector4f> elements;
	std::vector<uint32_t> corner_ids;
	buildIndexed(keys, values, elements, corner_ids);
	MeshAttribute attribute(MeshAttribute::TypeBasis, FormatRGBAf32, static_cast<uint32_t>(elements.size()), "basis", 0);
	for(uint32_t i = 0; i < elements.size(); i++) attribute.setVector(i, elements[i]);
	MeshIndices indices = makeIndices(ni.getType(), corner_ids, "basis");
	return placeAttribute(geometry, attribute, indices, Maxu32, append);
}

} // namespace

uint32_t MeshGeometry::createBasis(float32_t angle, bool force, uint32_t position, uint32_t normal, uint32_t tangent, bool append) {
	Journal::record("MeshGeometry::createBasis(%g, %d, %u, %u, %u, %d)", angle, force, position, normal, tangent, append);
	return geometryOf(*this) ? basis(*this, true, angle, force, position, normal, tangent, append) : Maxu32;
}

uint32_t MeshGeometry::createBasis(bool force, uint32_t position, uint32_t normal, uint32_t tangent, bool append) {
	Journal::record("MeshGeometry::createBasis(%d, %u, %u, %u, %d)", force, position, normal, tangent, append);
	return geometryOf(*this) ? basis(*this, false, 0.0f, force, position, normal, tangent, append) : Maxu32;
}

namespace {

// The vertices of the island being built: a hash set whose slots remember the island that filled
// them, so starting the next island clears nothing. It holds at most the given number of vertices.
class IslandVertices {
public:
	// At least twice as many slots as vertices keeps half of them free, so a search always meets a
	// free slot and ends. A limit of 64 vertices gives 128 slots; 16 is the minimum. Slots begin
	// with island Maxu32, which differs from the first island 0 and so reads as free.
	explicit IslandVertices(size_t most) {
		while((size_t(1) << bits) < most * 2) bits++;
		slots.assign(size_t(1) << bits, Slot{0, Maxu32});
	}
	// find() stops either at the vertex or at a free slot, so the island number alone tells which
	// of the two it was.
	bool contains(uint32_t vertex) const { return slots[find(vertex)].island == current; }
	void insert(uint32_t vertex) {
		Slot &slot = slots[find(vertex)];
		if(slot.island == current) return;
		slot = Slot{vertex, current};
		count++;
	}
	// Raising the number turns every slot of the last island into a free one at no cost.
	void next() {
		current++;
		count = 0;
	}
	uint32_t island() const { return current; }
	uint32_t size() const { return count; }

private:
	struct Slot {
		uint32_t vertex;
		uint32_t island;
	};
	size_t find(uint32_t vertex) const {
		// The top bits of the 64-bit product pick the first slot, and the mask wraps the search
		// round the end, which works because the slot count is a power of two. Within an island no
		// vertex is taken out, so a free slot proves that the vertex is not further along.
		size_t mask = slots.size() - 1, i = static_cast<size_t>((vertex * 0x9e3779b97f4a7c15ull) >> (64 - bits));
		while(slots[i].island == current && slots[i].vertex != vertex) i = (i + 1) & mask;
		return i;
	}
	std::vector<Slot> slots;
	uint32_t bits = 4, current = 0, count = 0;
};

} // namespace

// Walks the triangles once in their order and gives each an island number, counting from 0.
// Nothing is reordered, so how compact the islands are depends on the triangle order at the time
// of the call.
uint32_t MeshGeometry::createIslands(uint32_t max_attributes, uint32_t max_primitives, bool force, uint32_t index, uint32_t position, bool append) {
	Journal::record("MeshGeometry::createIslands(%u, %u, %d, %u, %u, %d)", max_attributes, max_primitives, force, index, position, append);
	GeometryObject *o = geometryOf(*this);
	// Three vertices and one triangle are the least an island can hold; with lower limits even a
	// fresh island could not take a triangle.
	if(o == nullptr || max_attributes < 3 || max_primitives == 0) return Maxu32;
	uint32_t existing = findIndices(MeshIndices::TypeIsland);
	if(existing != Maxu32 && !force && !append) return existing;
	MeshIndices triangles = (index == Maxu32) ? getIndices(MeshIndices::TypeTriangle) : getIndices(index);
	// Naming a position attribute selects the triangles it uses; an explicit index array takes
	// precedence.
	if(index == Maxu32 && position != Maxu32) triangles = solidIndices(*this, getAttribute(position));
	if(triangles.getType() != MeshIndices::TypeTriangle || triangles.getSize() < 3) return Maxu32;
	// islands in triangle order: a new one starts when the vertices or triangles would overflow
	uint32_t size = triangles.getSize() / 3 * 3;
	// The set never holds more than the smallest of these three bounds. The product is taken in
	// size_t, since a large max_primitives times 3 would wrap in 32 bits.
	IslandVertices vertices(std::min<size_t>({max_attributes, size_t(max_primitives) * 3, size}));
	std::vector<uint32_t> islands;
	islands.reserve(size / 3);
	uint32_t count = 0;
	for(uint32_t t = 0; t < size; t += 3) {
		uint32_t a = triangles.get(t), b = triangles.get(t + 1), c = triangles.get(t + 2);
		// Counts the distinct vertices the triangle would add, so a repeated one counts once: 5,
		// 5, 7 adds at most 2.
		uint32_t added = !vertices.contains(a) + (b != a && !vertices.contains(b)) + (c != a && c != b && !vertices.contains(c));
		// Tested before inserting, so a triangle is never split over two islands. With a limit of
		// 64 and 63 vertices in use, a triangle adding one still fits, while one adding two makes
		// 65 and opens the next island.
		if(count == max_primitives || size_t(vertices.size()) + added > max_attributes) {
			vertices.next();
			count = 0;
		}
		vertices.insert(a);
		vertices.insert(b);
		vertices.insert(c);
		count++;
		islands.push_back(vertices.island());
	}
	MeshIndices result = makeIndices(MeshIndices::TypeIsland, islands, "island");
	// Replacing keeps the old slot, so its number can be returned unchanged.
	if(existing != Maxu32 && !append) {
		MeshIndices old = getIndices(existing);
		replaceIndices(old, result);
		return existing;
	}
	return addIndices(result, false);
}

namespace {

// The new order of the triangles of an index array as meshoptimizer gives it.
bool triangleOrder(const MeshIndices &triangles, const std::vector<Vector3f> *points, uint32_t cache, bool transparent, std::vector<uint32_t> &order) {
	// Without the library the function fails here, before any work is done.
	const MeshOptimizerLibrary *meshopt = library<MeshOptimizerLibrary>("MeshGeometry::optimizeIndices()");
	if(meshopt == nullptr) return false;
	uint32_t size = triangles.getSize() / 3 * 3;
	std::vector<uint32_t> src(size), dest(size);
	uint32_t vertices = 0;
	for(uint32_t i = 0; i < size; i++) {
		src[i] = triangles.get(i);
		// One past the largest index is the vertex count the library works with; indices above the
		// number of points are refused, since the overdraw step reads positions through them.
		vertices = std::max(vertices, src[i] + 1);
	}
	if(points != nullptr && vertices > points->size()) return false;
	meshopt->meshopt_optimizeVertexCacheFifo(dest.data(), src.data(), size, vertices, std::max(cache, 3u));
	// Runs on the cache-friendly order just made and may worsen its cache use by about 5 percent.
	// It needs positions, and it is left out for transparent meshes.
	if(!transparent && points != nullptr) meshopt->meshopt_optimizeOverdraw(dest.data(), dest.data(), size, &(*points)[0].x, vertices, sizeof(Vector3f), 1.05f);
	// which source triangle each destination triangle is (equal triangles in their order)
	std::map<std::array<uint32_t, 3>, std::vector<uint32_t>> where;
	// The library returns corner indices only, so each triangle is recognized by its three values.
	// Filling from the end puts the lowest number last: equal triangles 2 and 5 are stored as 5,
	// 2, and pop_back() hands out 2 first.
	for(uint32_t t = size / 3; t-- > 0;) where[{src[t * 3], src[t * 3 + 1], src[t * 3 + 2]}].push_back(t);
	order.resize(size / 3);
	for(uint32_t t = 0; t < size / 3; t++) {
		auto &list = where[{dest[t * 3], dest[t * 3 + 1], dest[t * 3 + 2]}];
		// The corners must match in the same order; a triangle with no source left ends the search
		// without a usable order.
		if(list.empty()) return false;
		order[t] = list.back();
		list.pop_back();
	}
	return true;
}

} // namespace

bool MeshGeometry::optimizeIndices(uint32_t cache, bool transparent, uint32_t index, uint32_t position) {
	Journal::record("MeshGeometry::optimizeIndices(%u, %d, %u, %u)", cache, transparent, index, position);
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr) return false;
	std::vector<Vector3f> points;
	MeshIndices main;
	bool has_points = getPositions(*this, position, points, &main);
	if(index != Maxu32) main = getIndices(index);
	if(main.getType() != MeshIndices::TypeTriangle || main.getSize() < 3) return false;
	std::vector<uint32_t> order;
	// Positions are passed only if the main array is the very one the position attribute uses.
	// Otherwise its values count elements of something else and would pick wrong points.
	if(!triangleOrder(main, has_points && MeshAccess::object(main) == MeshAccess::object(solidIndices(*this, pickAttribute(*this, MeshAttribute::TypePosition, position))) ? &points : nullptr, cache, transparent, order)) return false;
	uint32_t triangles = static_cast<uint32_t>(order.size());
	// every array of the same triangles moves alike: corner arrays and per-triangle arrays
	for(MeshIndices &indices : o->indices.items) {
		// Membership is judged by type and size: for 100 triangles, triangle arrays of 300 values
		// and per-primitive arrays of 100. Moving these together keeps normals, materials and
		// islands on their triangles.
		bool corners = indices.getType() == MeshIndices::TypeTriangle && indices.getSize() == triangles * 3;
		bool per_triangle = isPerPrimitive(indices.getType()) && indices.getSize() == triangles;
		if(!corners && !per_triangle) continue;
		if(indices.getNumViews() != 0) return false;
		uint32_t k = corners ? 3 : 1;
		// The reorder reads places it has already overwritten, so it works from a copy.
		std::vector<uint32_t> old(indices.getSize());
		for(uint32_t i = 0; i < old.size(); i++) old[i] = indices.get(i);
		for(uint32_t t = 0; t < triangles; t++) {
			// order[t] names the source triangle: if order[0] is 4, corners 0 to 2 are taken from
			// 12 to 14.
			for(uint32_t j = 0; j < k; j++) indices.set(t * k + j, old[order[t] * k + j]);
		}
	}
	o->optimized = true;
	return true;
}

// Renumbers elements in the order in which the indices first use them, which helps vertex
// fetching, and drops elements no index uses. Works on one index array at a time, together with
// all attributes that share it.
bool MeshGeometry::optimizeAttributes(uint32_t material) {
	Journal::record("MeshGeometry::optimizeAttributes(%u)", material);
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr) return false;
	const MeshOptimizerLibrary *meshopt = library<MeshOptimizerLibrary>("MeshGeometry::optimizeAttributes()");
	if(meshopt == nullptr) return false;
	for(MeshIndices &indices : o->indices.items) {
		if(!isPrimitiveType(indices.getType())) continue;
		std::vector<MeshAttribute> users;
		for(MeshAttribute &attribute : o->attributes.items) {
			// Attributes sharing the array must move as one group, because each index value
			// addresses an element in all of them.
			if(MeshAccess::object(attribute.getIndices()) == MeshAccess::object(indices)) users.push_back(attribute);
		}
		if(users.empty()) continue;
		uint32_t vertices = users[0].getSize();
		// One remap table serves the whole group, so arrays whose attributes differ in size are
		// passed over unchanged.
		bool same = std::all_of(users.begin(), users.end(), [&](const MeshAttribute &a) { return a.getSize() == vertices && a.getNumViews() == 0; });
		if(!same || indices.getNumViews() != 0) continue;
		std::vector<uint32_t> src(indices.getSize()), remap(vertices);
		for(uint32_t i = 0; i < src.size(); i++) {
			src[i] = indices.get(i);
			// Checked for the whole array before anything in it is written, as the values are used
			// to look up remap[] below.
			if(src[i] >= vertices) return false;
		}
		size_t unique = meshopt->meshopt_optimizeVertexFetchRemap(remap.data(), src.data(), src.size(), vertices);
		// Indices 7, 3, 7 become 0, 1, 0, and elements 7 and 3 move to places 0 and 1.
		for(uint32_t i = 0; i < src.size(); i++) indices.set(i, remap[src[i]]);
		for(MeshAttribute &attribute : users) {
			std::vector<uint8_t> old(attribute.getBytes()), moved(attribute.getBytes());
			copyBytes(old.data(), attribute.getData(), old.size());
			meshopt->meshopt_remapVertexBuffer(moved.data(), old.data(), vertices, attribute.getStride(), remap.data());
			// The bytes were copied out and remapped beforehand, because this shrinks the
			// attribute to the elements in use. getData() is asked again afterwards for the
			// storage of the new size.
			attribute.setSize(static_cast<uint32_t>(unique), true, false);
			copyBytes(attribute.getData(), moved.data(), unique * attribute.getStride());
		}
	}
	return true;
}

// Joins equal materials, drops unused ones and renumbers the material indices to match. The steps
// build on each other: target[] maps to the first equal material, used[] marks those, number[]
// gives their new places.
void MeshGeometry::optimizeMaterials() {
	Journal::record("MeshGeometry::optimizeMaterials()");
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr) return;
	MeshIndices ids = getIndices(MeshIndices::TypeMaterial);
	// equal materials join the first of them
	std::vector<uint32_t> target(o->materials.size());
	for(uint32_t i = 0; i < target.size(); i++) {
		target[i] = i;
		for(uint32_t j = 0; j < i; j++) {
			// Only materials that stand for themselves are compared with, so target[] leads to the
			// final one in a single step: A, B, A, A gives 0, 1, 0, 0.
			if(target[j] == j && o->materials.items[i].compare(o->materials.items[j]) == 0) {
				target[i] = j;
				break;
			}
		}
	}
	// Without material indices nothing can be shown to be unused, so only duplicates go.
	std::vector<uint8_t> used(o->materials.size(), ids.isValidPtr() ? 0 : 1);
	for(uint32_t i = 0; i < ids.getSize(); i++) {
		uint32_t id = ids.get(i);
		if(id < target.size()) used[target[id]] = 1;
	}
	std::vector<uint32_t> number(o->materials.size(), Maxu32);
	std::vector<MeshMaterial> kept;
	for(uint32_t i = 0; i < target.size(); i++) {
		if(target[i] == i && used[i]) {
			number[i] = static_cast<uint32_t>(kept.size());
			kept.push_back(o->materials.items[i]);
		}
	}
	for(uint32_t i = 0; i < ids.getSize(); i++) {
		uint32_t id = ids.get(i);
		// For materials A, B, A, C and indices 2 and 3, A and C are kept and the indices become 0
		// and 1. The target was marked as used above, so its number is set. Values beyond the
		// material list are left as they are.
		if(id < target.size()) ids.set(i, number[target[id]]);
	}
	// Goes over a copy, since removing changes the list itself.
	for(MeshMaterial &material : std::vector<MeshMaterial>(o->materials.items)) {
		if(std::find(kept.begin(), kept.end(), material) == kept.end()) removeMaterial(material);
	}
	// Puts the survivors in exactly the order by which the indices were renumbered.
	o->materials.items = kept;
}

// Joins pairs of attributes that agree in type, size, format and index array into one attribute
// with twice the components. Each is paired once at most, so of three matching attributes the
// third stays as it is.
bool MeshGeometry::packAttributes(bool remove) {
	Journal::record("MeshGeometry::packAttributes(%d)", remove);
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr) return false;
	// Works on a copy of the list, because packed attributes are added and sources removed along
	// the way, which would shift i and j.
	std::vector<MeshAttribute> attributes = o->attributes.items;
	std::vector<uint8_t> done(attributes.size(), 0);
	for(size_t i = 0; i < attributes.size(); i++) {
		for(size_t j = i + 1; j < attributes.size() && !done[i]; j++) {
			MeshAttribute &a = attributes[i], &b = attributes[j];
			if(done[j] || a.isPacked() || b.isPacked() || a.getType() != b.getType() || a.getSize() != b.getSize() || a.getFormat() != b.getFormat()) continue;
			// Both halves are read through one index array after packing, so the sources must
			// already share the same one.
			if(MeshAccess::object(a.getIndices()) != MeshAccess::object(b.getIndices()) || !isFloatFormat(a.getFormat())) continue;
			// two values of the format side by side: one element of twice its components
			uint32_t components = 2 * getFormatComponents(a.getFormat());
			// An element has four components at most: one and one, or two and two, can be joined,
			// but two three-component values would need six.
			if(components > 4) continue;
			MeshAttribute packed(a.getType(), toFormatComponents(a.getFormat(), components), a.getName().get(), a.getIndex());
			// A pair that cannot be packed is left alone, and the search for a partner goes on.
			if(!packed.packAttributes(a, b, a.getFormat())) continue;
			MeshIndices indices = a.getIndices();
			packed.setIndices(indices);
			addAttribute(packed, false);
			if(remove) {
				removeAttribute(a);
				removeAttribute(b);
			}
			done[i] = done[j] = 1;
		}
	}
	return true;
}

// Splits each packed attribute back into two of its stored source format, with the same size, name
// and index array.
bool MeshGeometry::unpackAttributes(bool remove) {
	Journal::record("MeshGeometry::unpackAttributes(%d)", remove);
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr) return false;
	// The copy keeps the loop steady while attributes are added and removed, and the new ones are
	// not visited.
	for(MeshAttribute &packed : std::vector<MeshAttribute>(o->attributes.items)) {
		AttributeObject *p = MeshAccess::get<AttributeObject>(packed);
		if(p == nullptr || !p->packed || !isPlainFormat(p->packed_format)) continue;
		MeshAttribute a(p->type, p->packed_format, p->size, p->name.get(), p->index);
		// The halves take neighbouring indices: a packed attribute with index 2 gives 2 and 3.
		MeshAttribute b(p->type, p->packed_format, p->size, p->name.get(), p->index + 1);
		if(!packed.unpackAttributes(a, b)) return false;
		MeshIndices indices = packed.getIndices();
		a.setIndices(indices);
		b.setIndices(indices);
		addAttribute(a, false);
		addAttribute(b, false);
		if(remove) removeAttribute(packed);
	}
	return true;
}

// Gives an order as well as equality: the first difference decides, going from index arrays to
// attributes, each by count and then one by one. Items are paired by place, so the same data
// listed in another order is not equal. The transform and threshold affect attributes only.
int32_t MeshGeometry::compare(const MeshGeometry &geometry, const Matrix4x3f &transform, float32_t threshold, bool spatial) const {
	Journal::record("MeshGeometry::compare(%g, %g, %d)", transform.m00, threshold, spatial);
	GeometryObject *a = geometryOf(*this), *b = geometryOf(geometry);
	// Two handles to one object, or two empty ones, are equal without a look at their content; an
	// empty one sorts before any other.
	if(a == b) return 0;
	if(a == nullptr || b == nullptr) return a == nullptr ? -1 : 1;
	if(a->indices.size() != b->indices.size()) return a->indices.size() < b->indices.size() ? -1 : 1;
	for(uint32_t i = 0; i < a->indices.size(); i++) {
		if(int32_t c = a->indices.items[i].compare(b->indices.items[i])) return c;
	}
	if(a->attributes.size() != b->attributes.size()) return a->attributes.size() < b->attributes.size() ? -1 : 1;
	for(uint32_t i = 0; i < a->attributes.size(); i++) {
		if(int32_t c = a->attributes.items[i].compare(b->attributes.items[i], transform, threshold, spatial)) return c;
	}
	return 0;
}

// Goes on after a problem, so one call logs all it finds instead of just the first.
bool MeshGeometry::validate() const {
	GeometryObject *o = geometryOf(*this);
	if(o == nullptr) return false;
	bool ret = true;
	const char *name = o->name.get();
	for(const MeshIndices &indices : o->indices.items) {
		uint32_t k = indices.getPrimitiveSize();
		// Only primitive types are made of corners: 7 triangle indices are reported, while 7
		// material indices are not.
		if(isPrimitiveType(indices.getType()) && indices.getSize() % k != 0) {
			Log::printf(Log::Warning, "MeshGeometry::validate(): \"%s\": %s indices %u are not whole primitives\n", name, indices.getTypeName(), indices.getSize());
			ret = false;
		}
	}
	for(const MeshAttribute &attribute : o->attributes.items) {
		MeshIndices indices = attribute.getIndices();
		if(!indices.isValidPtr()) {
			Log::printf(Log::Warning, "MeshGeometry::validate(): \"%s\": %s attribute has no indices\n", name, attribute.getTypeName());
			// Indices count from 0, so a largest index of 8 is already too high for 8 elements. An
			// empty index array is passed over in the branch below, as it refers to nothing.
			ret = false;
		} else if(indices.getSize() != 0 && indices.getMaxIndex() >= attribute.getSize()) {
			Log::printf(Log::Warning, "MeshGeometry::validate(): \"%s\": index %u is past the %u elements of the %s attribute\n", name, indices.getMaxIndex(), attribute.getSize(), attribute.getTypeName());
			ret = false;
		}
	}
	return ret;
}

} // namespace Kalvoren
