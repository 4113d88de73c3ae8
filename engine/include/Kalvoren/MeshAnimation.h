// Keyframe animation of a mesh: a MeshTransform is the track of one node, an animation holds
// one track per node and evaluates them at a time into per-node transforms.
//
// A track has keys of five kinds, each sorted by time: whole transforms and translations in
// double precision, rotations, scales and morph values in single precision. Between keys the
// values are interpolated (rotations by slerp, the rest linearly); before the first key and
// after the last the end key holds. A key set within the threshold of an existing key's time
// replaces it. A track without transform keys composes its transform from its translation,
// rotation and scale.
#pragma once

#include <Kalvoren/Array.h>
#include <Kalvoren/MeshBase.h>
#include <Kalvoren/String.h>
#include <Kalvoren/math/Math.h>

namespace Kalvoren {

class Mesh;
class MeshNode;
class MeshJoint;
class MeshGeometry;

class KALVOREN_API MeshTransform : public HandleBase {
public:
	MeshTransform();

	MeshTransform clonePtr() const;
	void clear();

	// The earliest and latest key time of any kind; 0 without keys.
	float64_t getMinTime() const;
	float64_t getMaxTime() const;

	void setTransform(float64_t time, const Matrix4x3d &transform, float32_t threshold = 1e-6f);
	void setTranslate(float64_t time, const Vector3d &translate, float32_t threshold = 1e-6f);
	void setRotate(float64_t time, const Quaternionf &rotate, float32_t threshold = 1e-6f);
	void setScale(float64_t time, const Vector3f &scale, float32_t threshold = 1e-6f);
	void setMorph(float64_t time, const Vector4f &morph, float32_t threshold = 1e-6f);
	// Scales every translation (of transform keys too) / applies a transform to every key.
	void setTransform(const Vector3d &scale);
	void setTransform(const Matrix4x3d &transform);

	Matrix4x3d getTransform(float64_t time) const;
	Vector3d getTranslate(float64_t time) const;
	Quaternionf getRotate(float64_t time) const;
	Vector3f getScale(float64_t time) const;
	Vector4f getMorph(float64_t time) const;

	bool hasTransformKeys() const;
	bool hasTranslateKeys() const;
	bool hasRotateKeys() const;
	bool hasScaleKeys() const;
	bool hasMorphKeys() const;
	bool hasKeys() const;

	// Drops keys that interpolation from their neighbours gives within the threshold.
	void optimize(float32_t threshold = 1e-6f);

	size_t getMemory() const;

private:
	friend struct MeshAccess;
	explicit MeshTransform(MeshAdopt adopt) noexcept : HandleBase(adopt.object) {}
};

class KALVOREN_API MeshAnimation : public HandleBase {
public:
	static constexpr float64_t MinTime = -3.4028234663852886e38;
	static constexpr float64_t MaxTime = 3.4028234663852886e38;

	// An empty handle; the other constructors make an animation.
	MeshAnimation() noexcept = default;
	explicit MeshAnimation(const char *name);
	explicit MeshAnimation(Mesh &mesh, const char *name = nullptr);

	MeshAnimation clonePtr() const;
	void clear();

	// The position in its mesh, Maxu32 outside one.
	uint32_t getIndex() const;
	void setName(const char *name);
	String getName() const;
	void setMesh(Mesh &mesh, bool check = true);
	Mesh getMesh() const;

	float64_t getMinTime() const;
	float64_t getMaxTime() const;

	// One track per node; new tracks are empty.
	void setNumTransforms(uint32_t num_transforms);
	uint32_t getNumTransforms() const;
	Array<MeshTransform> getTransforms() const;
	// The track of a node; an empty handle past the number of tracks.
	MeshTransform getTransform(uint32_t node) const;

	// Keys of one node's track; a node past the number of tracks is refused with a log line.
	void setTransform(float64_t time, uint32_t node, const Matrix4x3d &transform, float32_t threshold = 1e-6f);
	void setTranslate(float64_t time, uint32_t node, const Vector3d &translate, float32_t threshold = 1e-6f);
	void setRotate(float64_t time, uint32_t node, const Quaternionf &rotate, float32_t threshold = 1e-6f);
	void setScale(float64_t time, uint32_t node, const Vector3f &scale, float32_t threshold = 1e-6f);
	void setMorph(float64_t time, uint32_t node, const Vector4f &morph, float32_t threshold = 1e-6f);
	// Every track at once.
	void setTransform(const Vector3d &scale);
	void setTransform(const Matrix4x3d &transform);

	// Evaluates every track at the time: with loop the time wraps into [from, to] (clipped to
	// the keys' range), without it the time is clamped there. Nodes without keys keep the
	// local transform their mesh gives them. The root nodes' global transforms start from
	// transform (identity in the form without it).
	void setTime(float64_t time, const Matrix4x3d &transform, bool loop = true, float64_t from = MinTime, float64_t to = MaxTime);
	void setTime(float64_t time, bool loop = true, float64_t from = MinTime, float64_t to = MaxTime);
	float64_t getTime() const;

	// The transforms of the last setTime (identity before it, and for a node past the tracks);
	// the joint forms give the joint node's transform times the joint's bind transform.
	const Matrix4x3d &getLocalTransform(uint32_t node) const;
	const Matrix4x3d &getLocalTransform(const MeshNode &node) const;
	Matrix4x3d getLocalTransform(const MeshJoint &joint) const;
	const Matrix4x3d &getGlobalTransform(uint32_t node) const;
	const Matrix4x3d &getGlobalTransform(const MeshNode &node) const;
	Matrix4x3d getGlobalTransform(const MeshJoint &joint) const;
	const Vector4f &getMorphTransform(uint32_t node) const;
	const Vector4f &getMorphTransform(const MeshNode &node) const;

	// Bounds of the mesh's geometries at the last setTime: all of them, those of a node, one
	// geometry wherever its nodes place it (with a morph vector, only recorded).
	BoundBoxd getBoundBox() const;
	BoundBoxd getBoundBox(const MeshNode &node) const;
	BoundBoxd getBoundBox(const MeshGeometry &geometry) const;
	BoundBoxd getBoundBox(const MeshGeometry &geometry, const Vector4f &morph) const;

	void optimizeTransforms(float32_t threshold = 1e-6f);

	size_t getMemory() const;

private:
	friend struct MeshAccess;
	explicit MeshAnimation(MeshAdopt adopt) noexcept : HandleBase(adopt.object) {}
};

} // namespace Kalvoren
