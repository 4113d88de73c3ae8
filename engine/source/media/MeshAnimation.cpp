/*
 * Stores keyframe tracks and turns them into poses. A track keeps five separate key lists (whole
 * matrix, translate, rotate, scale, morph), each in ascending time order so that sampling can
 * binary search it. An animation matches track i to mesh node i; setTime() samples the tracks into
 * cached local, global and morph arrays, and the transform getters and bounds read those caches.
 * Editing keys does not refresh the caches, so setTime() has to be called again before a new pose
 * is read. A handle may be empty, in which case setters do nothing and getters return a neutral
 * value.
 */
#include "source/media/MeshObjects.h"

#include <cmath>

namespace Kalvoren {

namespace {

TransformObject *transformOf(const MeshTransform &transform) { return MeshAccess::get<TransformObject>(transform); }
AnimationObject *animationOf(const MeshAnimation &animation) { return MeshAccess::get<AnimationObject>(animation); }

// Overwrites a key already near this time or inserts a new one, keeping the list sorted. With keys
// at 1.0 and 2.0 and a threshold of 0.1, a set at 1.05 rewrites the value at 1.0 and leaves that
// key's time alone, while a set at 1.5 inserts between them. A threshold of zero or less still
// replaces a key at exactly the same time, so two keys never share a finite time through this
// function. That matters because sampling divides by the gap between neighbours.
template <class Value> void setKey(std::vector<Key<Value>> &keys, float64_t time, const Value &value, float32_t threshold) {
	// a key at no time has no place in the order the sampling searches
	if(std::isnan(time)) return;
	auto before = [](const Key<Value> &key, float64_t t) { return key.time < t; };
	float64_t window = threshold > 0.0f ? threshold : 0.0;
	auto it = std::lower_bound(keys.begin(), keys.end(), time - window, before);
	if(it != keys.end() && std::fabs(it->time - time) <= window) {
		it->value = value;
		return;
	}
	// Keys before it are earlier than time, so the second search can start there. It finds the
	// first key that is not earlier, and inserting in front of that one keeps the order.
	keys.insert(std::lower_bound(it, keys.end(), time, before), Key<Value>{time, value});
}

// One name for all value types lets sample() and optimizeKeys() stay generic. Quaternions go
// through slerp, the others through lerp, and the float types narrow the factor to float.
Matrix4x3d mix(const Matrix4x3d &a, const Matrix4x3d &b, float64_t k) { return lerp(a, b, k); }
Vector3d mix(const Vector3d &a, const Vector3d &b, float64_t k) { return lerp(a, b, k); }
Vector3f mix(const Vector3f &a, const Vector3f &b, float64_t k) { return lerp(a, b, static_cast<float32_t>(k)); }
Vector4f mix(const Vector4f &a, const Vector4f &b, float64_t k) { return lerp(a, b, static_cast<float32_t>(k)); }
Quaternionf mix(const Quaternionf &a, const Quaternionf &b, float64_t k) { return slerp(a, b, static_cast<float32_t>(k)); }

// Holds the first or last value outside the key range and interpolates between the two surrounding
// keys inside it; a list without keys gives the caller's empty value. With keys at 1.0 and 3.0,
// time 1.5 gives k = 0.5 / 2.0 = 0.25.
template <class Value> Value sample(const std::vector<Key<Value>> &keys, float64_t time, const Value &empty) {
	if(keys.empty()) return empty;
	// a time that is not a number samples as one before the first key
	if(!(time > keys.front().time)) return keys.front().value;
	if(time >= keys.back().time) return keys.back().value;
	// The checks above leave only times strictly between the first and last key, so the search can
	// return neither begin nor end. That makes next - 1 valid, and since prev is at or before time
	// and next is after it, the divisor is above zero.
	auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float64_t t, const Key<Value> &key) { return t < key.time; });
	auto prev = next - 1;
	float64_t k = (time - prev->time) / (next->time - prev->time);
	return mix(prev->value, next->value, k);
}

// Largest absolute difference between matching elements, so one threshold bounds the rotation
// entries and the translation alike.
float64_t distance(const Matrix4x3d &a, const Matrix4x3d &b) {
	float64_t ret = 0.0;
	for(uint32_t i = 0; i < 12; i++) ret = std::max(ret, std::fabs(a.data()[i] - b.data()[i]));
	return ret;
}
// Same measure as for matrices: the worst single component decides, not the length of the
// difference.
template <class Vector> float64_t distance(const Vector &a, const Vector &b) {
	float64_t ret = 0.0;
	for(uint32_t i = 0; i < Vector::Components; i++) ret = std::max<float64_t>(ret, std::fabs(a.data()[i] - b.data()[i]));
	return ret;
}
// For unit quaternions this is 1 - cos(angle / 2), not an angle: rotations 10 degrees apart are
// only about 0.0038 apart here. A threshold chosen for distances is therefore far looser on
// rotations.
float64_t distance(const Quaternionf &a, const Quaternionf &b) {
	// q and -q are the same rotation
	float32_t d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
	// Rounding can lift the dot product of two unit quaternions slightly above one; without the
	// cap the distance would turn negative.
	return 1.0 - std::min(d, 1.0f);
}

// Removes interior keys that interpolating their neighbours already reproduces within the
// threshold. For values 0, 1, 2 at times 0, 1, 2 the middle key gives k = 0.5 and a mix of 1, so
// it goes. After an erase the index stays put, because the following key has moved into that slot
// and must be tested as well.
template <class Value> void optimizeKeys(std::vector<Key<Value>> &keys, float32_t threshold) {
	// The bound is written as i + 1 < size because size() - 1 would wrap around on an empty list.
	for(size_t i = 1; i + 1 < keys.size();) {
		// These references point into the vector and an erase invalidates them, so they are taken
		// anew on each pass.
		const Key<Value> &prev = keys[i - 1], &next = keys[i + 1];
		float64_t k = (keys[i].time - prev.time) / (next.time - prev.time);
		if(distance(mix(prev.value, next.value, k), keys[i].value) <= threshold) keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
		else i++;
	}
	// two equal keys are one
	if(keys.size() == 2 && distance(keys[0].value, keys[1].value) <= threshold) keys.pop_back();
}

// The cached getters return const references, so their fallback values need static storage; a
// reference to a temporary would dangle.
const Matrix4x3d identity_d = Matrix4x3d::identity;
const Vector4f zero_morph = Vector4f::zero;

} // namespace

// Copies the five lists by value, so the new object's keys can be edited without touching this
// one's. clonePtr() passes the result to a handle through adopt.
SharedObject *TransformObject::clone() const {
	TransformObject *ret = new TransformObject();
	ret->transforms = transforms;
	ret->translates = translates;
	ret->rotates = rotates;
	ret->scales = scales;
	ret->morphs = morphs;
	return ret;
}

// Clearing a vector keeps its capacity, so getMemory() still counts that room afterwards.
void TransformObject::release() {
	transforms.clear();
	translates.clear();
	rotates.clear();
	scales.clear();
	morphs.clear();
}

// A default track owns a fresh, keyless object, unlike the empty handle made by adopting nullptr.
// setNumTransforms() relies on this, since its new tracks must accept keys at once.
MeshTransform::MeshTransform() : HandleBase(new TransformObject()) {}

MeshTransform MeshTransform::clonePtr() const {
	TransformObject *o = transformOf(*this);
	return MeshAccess::adopt<MeshTransform>(o ? o->clone() : nullptr);
}

void MeshTransform::clear() {
	if(TransformObject *o = transformOf(*this)) o->release();
}

// Each list is sorted, so comparing the first keys is enough. A track without keys returns 0.0,
// which looks the same as a key at time zero; code that merges tracks has to ask hasKeys() first.
float64_t MeshTransform::getMinTime() const {
	TransformObject *o = transformOf(*this);
	if(o == nullptr || !hasKeys()) return 0.0;
	float64_t ret = INFINITY;
	auto first = [&](const auto &keys) {
		if(!keys.empty()) ret = std::min(ret, keys.front().time);
	};
	first(o->transforms), first(o->translates), first(o->rotates), first(o->scales), first(o->morphs);
	return ret;
}

float64_t MeshTransform::getMaxTime() const {
	TransformObject *o = transformOf(*this);
	if(o == nullptr || !hasKeys()) return 0.0;
	float64_t ret = -INFINITY;
	auto last = [&](const auto &keys) {
		if(!keys.empty()) ret = std::max(ret, keys.back().time);
	};
	last(o->transforms), last(o->translates), last(o->rotates), last(o->scales), last(o->morphs);
	return ret;
}

// Generates the setter, getter and key test for one channel. EMPTY is returned both for an empty
// handle and for a channel without keys. The whole-matrix channel is not generated here, as its
// getter has to fall back on the other channels.
#define KALVOREN_TRANSFORM_KEYS(NAME, TYPE, FIELD, EMPTY) \
	void MeshTransform::set##NAME(float64_t time, const TYPE &value, float32_t threshold) { \
		if(TransformObject *o = transformOf(*this)) setKey(o->FIELD, time, value, threshold); \
	} \
	TYPE MeshTransform::get##NAME(float64_t time) const { \
		TransformObject *o = transformOf(*this); \
		return o ? sample(o->FIELD, time, EMPTY) : EMPTY; \
	} \
	bool MeshTransform::has##NAME##Keys() const { \
		TransformObject *o = transformOf(*this); \
		return o && !o->FIELD.empty(); \
	}
// The neutral scale is one, not zero: a track without scale keys must compose to its natural size
// instead of collapsing to a point.
KALVOREN_TRANSFORM_KEYS(Translate, Vector3d, translates, Vector3d::zero)
KALVOREN_TRANSFORM_KEYS(Rotate, Quaternionf, rotates, Quaternionf::identity)
KALVOREN_TRANSFORM_KEYS(Scale, Vector3f, scales, Vector3f::one)
KALVOREN_TRANSFORM_KEYS(Morph, Vector4f, morphs, Vector4f::zero)
#undef KALVOREN_TRANSFORM_KEYS

void MeshTransform::setTransform(float64_t time, const Matrix4x3d &transform, float32_t threshold) {
	if(TransformObject *o = transformOf(*this)) setKey(o->transforms, time, transform, threshold);
}

// Matrix keys take precedence: with even one present, the translate, rotate and scale keys are not
// looked at. Otherwise the three channels are sampled at the same time and composed, a missing one
// adding its neutral value, so translate keys alone give a pure translation. Rotation is stored in
// float and widened for the double matrix.
Matrix4x3d MeshTransform::getTransform(float64_t time) const {
	TransformObject *o = transformOf(*this);
	if(o == nullptr) return Matrix4x3d::identity;
	if(!o->transforms.empty()) return sample(o->transforms, time, Matrix4x3d::identity);
	Quaternionf r = getRotate(time);
	return Matrix4x3d::compose(getTranslate(time), Quaterniond(r.x, r.y, r.z, r.w), Vector3d(getScale(time)));
}

bool MeshTransform::hasTransformKeys() const {
	TransformObject *o = transformOf(*this);
	return o && !o->transforms.empty();
}

bool MeshTransform::hasKeys() const {
	TransformObject *o = transformOf(*this);
	return o && !(o->transforms.empty() && o->translates.empty() && o->rotates.empty() && o->scales.empty() && o->morphs.empty());
}

// Scales only where things are, not how large they are: translate keys and the fourth column of
// the matrix keys change, the 3x3 part does not. A scale of (2, 1, 1) moves an offset of (3, 4, 5)
// to (6, 4, 5).
void MeshTransform::setTransform(const Vector3d &scale) {
	TransformObject *o = transformOf(*this);
	if(o == nullptr) return;
	for(auto &key : o->translates) key.value = key.value * scale;
	for(auto &key : o->transforms) {
		key.value.m03 *= scale.x;
		key.value.m13 *= scale.y;
		key.value.m23 *= scale.z;
	}
}

// Multiplies from the left, so the transform acts after the keyed motion, in the space the track
// is expressed in. Key times do not change, so the lists stay sorted.
void MeshTransform::setTransform(const Matrix4x3d &transform) {
	TransformObject *o = transformOf(*this);
	if(o == nullptr) return;
	for(auto &key : o->transforms) key.value = transform * key.value;
	Quaterniond rotation(transform);
	Quaternionf r(static_cast<float32_t>(rotation.x), static_cast<float32_t>(rotation.y), static_cast<float32_t>(rotation.z), static_cast<float32_t>(rotation.w));
	for(auto &key : o->translates) key.value = transform * key.value;
	for(auto &key : o->rotates) key.value = r * key.value;
}

// One threshold serves all five lists, yet it is measured differently: by the worst element for
// matrices and vectors, by one minus the dot product for rotations.
void MeshTransform::optimize(float32_t threshold) {
	TransformObject *o = transformOf(*this);
	if(o == nullptr) return;
	optimizeKeys(o->transforms, threshold);
	optimizeKeys(o->translates, threshold);
	optimizeKeys(o->rotates, threshold);
	optimizeKeys(o->scales, threshold);
	optimizeKeys(o->morphs, threshold);
}

size_t MeshTransform::getMemory() const {
	TransformObject *o = transformOf(*this);
	if(o == nullptr) return 0;
	return sizeof(TransformObject) + o->transforms.capacity() * sizeof(Key<Matrix4x3d>) + o->translates.capacity() * sizeof(Key<Vector3d>) +
		o->rotates.capacity() * sizeof(Key<Quaternionf>) + o->scales.capacity() * sizeof(Key<Vector3f>) + o->morphs.capacity() * sizeof(Key<Vector4f>);
}

// MeshAnimation

SharedObject *AnimationObject::clone() const {
	AnimationObject *ret = new AnimationObject();
	ret->name = name;
	// Cloning each track gives the new animation key lists of its own.
	for(const MeshTransform &track : tracks) ret->tracks.push_back(track.clonePtr());
	// The time and the cached pose come along, so the copy can be read without a setTime() call.
	// The mesh link is not copied.
	ret->time = time;
	ret->locals = locals;
	ret->globals = globals;
	ret->morphs = morphs;
	return ret;
}

// Drops the tracks and the mesh link, while clear() below empties the contents but keeps the link.
void AnimationObject::release() {
	tracks.clear();
	mesh.reset();
}

MeshAnimation::MeshAnimation(const char *name) : HandleBase(new AnimationObject()) { animationOf(*this)->name = name; }
// Delegating first means the shared object exists by the time setMesh() runs; setMesh() does
// nothing on an empty handle.
MeshAnimation::MeshAnimation(Mesh &mesh, const char *name) : MeshAnimation(name) { setMesh(mesh, true); }

MeshAnimation MeshAnimation::clonePtr() const {
	AnimationObject *o = animationOf(*this);
	return MeshAccess::adopt<MeshAnimation>(o ? o->clone() : nullptr);
}

void MeshAnimation::clear() {
	AnimationObject *o = animationOf(*this);
	if(o == nullptr) return;
	o->name.clear();
	o->tracks.clear();
	o->locals.clear();
	o->globals.clear();
	o->morphs.clear();
	o->time = 0.0;
}

// The index is looked up in the mesh on each call, not stored here, so it follows changes to the
// mesh's list.
uint32_t MeshAnimation::getIndex() const {
	AnimationObject *o = animationOf(*this);
	return o ? o->mesh.get().findAnimation(*this) : Maxu32;
}
void MeshAnimation::setName(const char *name) {
	if(AnimationObject *o = animationOf(*this)) o->name = name;
}
String MeshAnimation::getName() const {
	AnimationObject *o = animationOf(*this);
	return o ? o->name : String();
}
// The mesh does the linking; the back reference is not written here.
void MeshAnimation::setMesh(Mesh &mesh, bool check) {
	if(animationOf(*this) != nullptr) mesh.addAnimation(*this, check);
}
Mesh MeshAnimation::getMesh() const {
	AnimationObject *o = animationOf(*this);
	return o ? o->mesh.get() : MeshAccess::adopt<Mesh>(nullptr);
}

float64_t MeshAnimation::getMinTime() const {
	AnimationObject *o = animationOf(*this);
	float64_t ret = INFINITY;
	if(o == nullptr) return 0.0;
	// Keyless tracks are skipped because their 0.0 is not a key time: it would stretch a range of
	// 2 to 5 down to 0. If every track is skipped, ret stays infinite and the return turns it into
	// 0.0.
	for(const MeshTransform &track : o->tracks) {
		if(track.hasKeys()) ret = std::min(ret, track.getMinTime());
	}
	return std::isinf(ret) ? 0.0 : ret;
}
float64_t MeshAnimation::getMaxTime() const {
	AnimationObject *o = animationOf(*this);
	float64_t ret = -INFINITY;
	if(o == nullptr) return 0.0;
	// The same skip matters here for ranges below zero, where the 0.0 of a keyless track would win
	// the maximum.
	for(const MeshTransform &track : o->tracks) {
		if(track.hasKeys()) ret = std::max(ret, track.getMaxTime());
	}
	return std::isinf(ret) ? 0.0 : ret;
}

// Resizes the tracks and the three pose caches together so that one index means the same node in
// all of them. Existing tracks keep their keys, shrinking drops tracks from the end, and new cache
// entries stay neutral until setTime() fills them. Up to 65536 tracks are accepted; a larger count
// is logged and changes nothing.
void MeshAnimation::setNumTransforms(uint32_t num_transforms) {
	AnimationObject *o = animationOf(*this);
	if(o == nullptr) return;
	if(num_transforms > (1u << 16)) {
		Log::printf(Log::Error, "MeshAnimation::setNumTransforms(): %u tracks are too many\n", num_transforms);
		return;
	}
	while(o->tracks.size() > num_transforms) o->tracks.pop_back();
	while(o->tracks.size() < num_transforms) o->tracks.emplace_back();
	o->locals.resize(num_transforms, Matrix4x3d::identity);
	o->globals.resize(num_transforms, Matrix4x3d::identity);
	o->morphs.resize(num_transforms, Vector4f::zero);
}
uint32_t MeshAnimation::getNumTransforms() const {
	AnimationObject *o = animationOf(*this);
	return o ? static_cast<uint32_t>(o->tracks.size()) : 0;
}
Array<MeshTransform> MeshAnimation::getTransforms() const {
	AnimationObject *o = animationOf(*this);
	Array<MeshTransform> ret;
	if(o == nullptr) return ret;
	for(const MeshTransform &track : o->tracks) ret.append(track);
	return ret;
}
// A node past the end gives an empty handle, on which the track's setters do nothing and its
// getters return neutral values.
MeshTransform MeshAnimation::getTransform(uint32_t node) const {
	AnimationObject *o = animationOf(*this);
	return (o && node < o->tracks.size()) ? o->tracks[node] : MeshAccess::adopt<MeshTransform>(nullptr);
}

namespace {

// Common gate of the keyed setters below. An empty handle is ignored silently, while a bad node
// index is logged under the calling method's name. Setters never add tracks, so setNumTransforms()
// has to come first. The pointer refers to an element of tracks and must not be kept across a
// resize.
MeshTransform *trackOf(AnimationObject *o, uint32_t node, const char *method) {
	if(o == nullptr) return nullptr;
	if(node >= o->tracks.size()) {
		Log::printf(Log::Error, "MeshAnimation::%s(): node %u is past the %u tracks\n", method, node, static_cast<uint32_t>(o->tracks.size()));
		return nullptr;
	}
	return &o->tracks[node];
}

} // namespace

void MeshAnimation::setTransform(float64_t time, uint32_t node, const Matrix4x3d &transform, float32_t threshold) {
	if(MeshTransform *track = trackOf(animationOf(*this), node, "setTransform")) track->setTransform(time, transform, threshold);
}
void MeshAnimation::setTranslate(float64_t time, uint32_t node, const Vector3d &translate, float32_t threshold) {
	if(MeshTransform *track = trackOf(animationOf(*this), node, "setTranslate")) track->setTranslate(time, translate, threshold);
}
void MeshAnimation::setRotate(float64_t time, uint32_t node, const Quaternionf &rotate, float32_t threshold) {
	if(MeshTransform *track = trackOf(animationOf(*this), node, "setRotate")) track->setRotate(time, rotate, threshold);
}
void MeshAnimation::setScale(float64_t time, uint32_t node, const Vector3f &scale, float32_t threshold) {
	if(MeshTransform *track = trackOf(animationOf(*this), node, "setScale")) track->setScale(time, scale, threshold);
}
void MeshAnimation::setMorph(float64_t time, uint32_t node, const Vector4f &morph, float32_t threshold) {
	if(MeshTransform *track = trackOf(animationOf(*this), node, "setMorph")) track->setMorph(time, morph, threshold);
}
void MeshAnimation::setTransform(const Vector3d &scale) {
	if(AnimationObject *o = animationOf(*this)) {
		for(MeshTransform &track : o->tracks) track.setTransform(scale);
	}
}
void MeshAnimation::setTransform(const Matrix4x3d &transform) {
	if(AnimationObject *o = animationOf(*this)) {
		for(MeshTransform &track : o->tracks) track.setTransform(transform);
	}
}

namespace {

// Fits the time into the playable range, samples every track, then chains the local transforms
// into global ones. All three caches are refilled to the track count first, so nothing of the
// previous pose remains.
void evaluate(const MeshAnimation &animation, float64_t time, const Matrix4x3d &transform, bool loop, float64_t from, float64_t to) {
	AnimationObject *o = animationOf(animation);
	if(o == nullptr) return;
	float64_t lo = std::max(from, animation.getMinTime()), hi = std::min(to, animation.getMaxTime());
	// When the requested window misses the keys, the overlap comes out reversed: keys on 0 to 2
	// with a window of 5 to 8 give lo = 5 and hi = 2. std::clamp needs its bounds in order.
	if(lo > hi) std::swap(lo, hi);
	if(loop && hi > lo) {
		// fmod keeps the sign of its first argument, hence the correction for times before lo. On
		// a range of 1 to 3, time 6.5 gives 1.5 and then 2.5, and time 0.5 gives -0.5, 1.5 and
		// then 2.5. A time equal to hi wraps to lo. The hi > lo test keeps the divisor from being
		// zero.
		time = std::fmod(time - lo, hi - lo);
		if(time < 0.0) time += hi - lo;
		time += lo;
	} else {
		time = std::clamp(time, lo, hi);
	}
	// The fitted time is stored, so getTime() may differ from the value passed to setTime().
	o->time = time;
	size_t count = o->tracks.size();
	o->locals.assign(count, Matrix4x3d::identity);
	o->globals.assign(count, Matrix4x3d::identity);
	o->morphs.assign(count, Vector4f::zero);
	Mesh mesh = o->mesh.get();
	for(size_t i = 0; i < count; i++) {
		MeshNode node = mesh.getNode(static_cast<uint32_t>(i));
		// A track without keys leaves its node in the node's own local pose. Where there is no
		// valid node, the track is sampled even without keys and yields identity.
		o->locals[i] = o->tracks[i].hasKeys() || !node.isValidPtr() ? o->tracks[i].getTransform(time) : node.getLocalTransform();
		o->morphs[i] = o->tracks[i].hasMorphKeys() ? o->tracks[i].getMorph(time) : node.getMorphTransform();
	}
	// parents before children: a node's global transform is its parent's times its local one
	std::vector<uint8_t> done(count, 0);
	// Recursive, so nodes may be stored in any order, and remembered in done, so each is computed
	// once: 0 is untouched, 2 in progress, 1 finished. A node without a parent among the tracks,
	// or whose parent is still in progress, counts as a root, which stops a parent cycle from
	// recursing forever. The outer transform enters only at roots: a child ends up as transform *
	// root local * own local.
	std::function<const Matrix4x3d &(size_t)> global = [&](size_t i) -> const Matrix4x3d & {
		if(done[i]) return o->globals[i];
		done[i] = 2;
		MeshNode parent = mesh.getNode(static_cast<uint32_t>(i)).getParent();
		uint32_t p = parent.isValidPtr() ? mesh.findNode(parent) : Maxu32;
		o->globals[i] = (p < count && done[p] != 2) ? global(p) * o->locals[i] : transform * o->locals[i];
		done[i] = 1;
		return o->globals[i];
	};
	for(size_t i = 0; i < count; i++) global(i);
}

} // namespace

// Each overload journals its own arguments before the shared evaluation. The transform is applied
// at the roots and so moves the whole pose.
void MeshAnimation::setTime(float64_t time, const Matrix4x3d &transform, bool loop, float64_t from, float64_t to) {
	Journal::record("MeshAnimation::setTime(%g, transform, %d, %g, %g)", time, loop, from, to);
	evaluate(*this, time, transform, loop, from, to);
}

void MeshAnimation::setTime(float64_t time, bool loop, float64_t from, float64_t to) {
	Journal::record("MeshAnimation::setTime(%g, %d, %g, %g)", time, loop, from, to);
	evaluate(*this, time, Matrix4x3d::identity, loop, from, to);
}

float64_t MeshAnimation::getTime() const {
	AnimationObject *o = animationOf(*this);
	return o ? o->time : 0.0;
}

namespace {

// Maxu32 from an empty handle fails the size checks of the index getters, which then return
// identity or zero.
uint32_t nodeIndex(AnimationObject *o, const MeshNode &node) { return o ? o->mesh.get().findNode(node) : Maxu32; }

} // namespace

// The reference points into the cache: the next setTime() overwrites it and setNumTransforms() may
// move it, so copy the matrix if it has to last.
const Matrix4x3d &MeshAnimation::getLocalTransform(uint32_t node) const {
	AnimationObject *o = animationOf(*this);
	return (o && node < o->locals.size()) ? o->locals[node] : identity_d;
}
const Matrix4x3d &MeshAnimation::getLocalTransform(const MeshNode &node) const { return getLocalTransform(nodeIndex(animationOf(*this), node)); }
// The joint's matrix stands on the right and so acts before the node's transform. The product is a
// new matrix, hence the return by value.
Matrix4x3d MeshAnimation::getLocalTransform(const MeshJoint &joint) const {
	return getLocalTransform(joint.getNode()) * Matrix4x3d(joint.getITransform());
}
const Matrix4x3d &MeshAnimation::getGlobalTransform(uint32_t node) const {
	AnimationObject *o = animationOf(*this);
	return (o && node < o->globals.size()) ? o->globals[node] : identity_d;
}
const Matrix4x3d &MeshAnimation::getGlobalTransform(const MeshNode &node) const { return getGlobalTransform(nodeIndex(animationOf(*this), node)); }
Matrix4x3d MeshAnimation::getGlobalTransform(const MeshJoint &joint) const {
	return getGlobalTransform(joint.getNode()) * Matrix4x3d(joint.getITransform());
}
const Vector4f &MeshAnimation::getMorphTransform(uint32_t node) const {
	AnimationObject *o = animationOf(*this);
	return (o && node < o->morphs.size()) ? o->morphs[node] : zero_morph;
}
const Vector4f &MeshAnimation::getMorphTransform(const MeshNode &node) const { return getMorphTransform(nodeIndex(animationOf(*this), node)); }

namespace {

// Transforms every position instead of the corners of a finished box, which keeps the result tight
// under rotation. The geometry's own transform acts first, then the node's.
void expandGeometry(BoundBoxd &box, const MeshGeometry &geometry, const Matrix4x3d &transform) {
	MeshAttribute position = geometry.getAttribute(MeshAttribute::TypePosition);
	Matrix4x3d m = transform * Matrix4x3d(geometry.getTransform());
	for(uint32_t i = 0; i < position.getSize(); i++) box.expand(m * Vector3d(Vector3f(position.getVector(i))));
}

} // namespace

BoundBoxd MeshAnimation::getBoundBox() const {
	AnimationObject *o = animationOf(*this);
	BoundBoxd ret;
	if(o == nullptr) return ret;
	Mesh mesh = o->mesh.get();
	// Covers all mesh nodes, including any past the cached globals, which are measured with
	// identity.
	for(uint32_t i = 0; i < mesh.getNumNodes(); i++) ret.expand(getBoundBox(mesh.getNode(i)));
	return ret;
}
BoundBoxd MeshAnimation::getBoundBox(const MeshNode &node) const {
	BoundBoxd ret;
	if(animationOf(*this) == nullptr) return ret;
	const Matrix4x3d &global = getGlobalTransform(node);
	for(uint32_t i = 0; i < node.getNumGeometries(); i++) expandGeometry(ret, node.getGeometry(i), global);
	return ret;
}
BoundBoxd MeshAnimation::getBoundBox(const MeshGeometry &geometry) const {
	AnimationObject *o = animationOf(*this);
	BoundBoxd ret;
	if(o == nullptr) return ret;
	Mesh mesh = o->mesh.get();
	for(uint32_t i = 0; i < mesh.getNumNodes(); i++) {
		MeshNode node = mesh.getNode(i);
		// Several nodes may list the same geometry, so each one that does adds the box under its
		// own global transform.
		if(node.findGeometry(geometry) != Maxu32) expandGeometry(ret, geometry, getGlobalTransform(i));
	}
	return ret;
}
BoundBoxd MeshAnimation::getBoundBox(const MeshGeometry &geometry, const Vector4f &morph) const {
	Journal::record("MeshAnimation::getBoundBox(geometry, %g, %g, %g, %g)", morph.x, morph.y, morph.z, morph.w);
	return getBoundBox(geometry);
}

// Only keys are removed and the cached pose stays. The animation's time range can shrink, because
// a constant list may lose its last key.
void MeshAnimation::optimizeTransforms(float32_t threshold) {
	Journal::record("MeshAnimation::optimizeTransforms(%g)", threshold);
	if(AnimationObject *o = animationOf(*this)) {
		for(MeshTransform &track : o->tracks) track.optimize(threshold);
	}
}

size_t MeshAnimation::getMemory() const {
	AnimationObject *o = animationOf(*this);
	if(o == nullptr) return 0;
	size_t ret = sizeof(AnimationObject);
	for(const MeshTransform &track : o->tracks) ret += track.getMemory();
	return ret;
}

} // namespace Kalvoren
