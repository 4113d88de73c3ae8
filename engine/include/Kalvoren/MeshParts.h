// The parts a mesh geometry or node carries besides its data: joints for skinning, materials
// and attachments (lights and cameras), the last two with lists of typed parameters.
//
// A parameter is named by its type text (the Type texts of its class) and carries one or more
// values, told by its flags. Lookups by a position past the list or by a type that is not there
// answer the default value given.
#pragma once

#include <Kalvoren/MeshBase.h>
#include <Kalvoren/String.h>
#include <Kalvoren/math/Math.h>

namespace Kalvoren {

class MeshNode;
class MeshGeometry;
class MeshIndices;
class Image;
class Blob;

// The parameter methods material and attachment share.
#define KALVOREN_MESH_PARAMETERS(CLASS) \
	void clearParameters(); \
	bool removeParameter(const char *type); \
	void copyParameters(const CLASS &other); \
	/* the position of the parameter, Maxu32 when there is none */ \
	uint32_t findParameter(const char *type) const; \
	bool hasParameter(const char *type) const; \
	uint32_t getNumParameters() const; \
	String getParameterType(uint32_t index) const; \
	Flags getParameterFlags(uint32_t index) const; \
	Flags getParameterFlags(const char *type) const; \
	bool hasParameterFlag(uint32_t index, Flags flags) const; \
	bool hasParameterFlag(const char *type, Flags flags) const; \
	bool hasParameterFlags(uint32_t index, Flags flags) const; \
	bool hasParameterFlags(const char *type, Flags flags) const; \
	/* a parameter of an existing type takes the new value besides the ones it has */ \
	void addParameter(const char *type, bool value); \
	void addParameter(const char *type, float32_t value); \
	void addParameter(const char *type, const Vector4f &value); \
	void addParameter(const char *type, const Color &color); \
	bool getParameterBool(uint32_t index, bool value = false) const; \
	bool getParameterBool(const char *type, bool value = false) const; \
	float32_t getParameterScalarf32(uint32_t index, float32_t value = 0.0f) const; \
	float32_t getParameterScalarf32(const char *type, float32_t value = 0.0f) const; \
	Vector4f getParameterVector4f(uint32_t index, const Vector4f &value = Vector4f::zero) const; \
	Vector4f getParameterVector4f(const char *type, const Vector4f &value = Vector4f::zero) const; \
	Color getParameterColor(uint32_t index, const Color &value = Color::zero) const; \
	Color getParameterColor(const char *type, const Color &value = Color::zero) const; \
	String getParameterName(uint32_t index, const String &value = String::null) const; \
	String getParameterName(const char *type, const String &value = String::null) const;

class KALVOREN_API MeshJoint : public HandleBase {
public:
	// An empty handle; the other constructors make a joint.
	MeshJoint() noexcept = default;
	explicit MeshJoint(const char *name);
	explicit MeshJoint(MeshGeometry &geometry, const char *name = nullptr);

	MeshJoint clonePtr() const;
	void clear();

	void setName(const char *name);
	String getName() const;

	void setNode(MeshNode &node);
	MeshNode getNode() const;
	// The node's index in its mesh, Maxu32 without a node.
	uint32_t getNodeIndex() const;
	// The node's transforms; identity without a node.
	Matrix4x3d getLocalTransform() const;
	Matrix4x3d getGlobalTransform() const;

	// The vertices the joint moves.
	void setIndices(MeshIndices &indices);
	MeshIndices getIndices() const;
	void setGeometry(MeshGeometry &geometry, bool check = true);
	MeshGeometry getGeometry() const;

	void setBoundBox(const BoundBoxf &box);
	const BoundBoxf &getBoundBox() const;
	void setBoundSphere(const BoundSpheref &sphere);
	const BoundSpheref &getBoundSphere() const;
	// The bind pose: from the mesh into the joint's space.
	void setITransform(const Matrix4x3f &itransform);
	const Matrix4x3f &getITransform() const;

	// -1, 0 or 1 by name, then the bind transform.
	int32_t compare(const MeshJoint &joint) const;
	size_t getMemory() const;

private:
	friend struct MeshAccess;
	explicit MeshJoint(MeshAdopt adopt) noexcept : HandleBase(adopt.object) {}
};

class KALVOREN_API MeshMaterial : public HandleBase {
public:
	enum Flags : uint32_t {
		FlagNone = 0,
		FlagBool = 1u << 0,
		FlagScalarf32 = 1u << 1,
		FlagVector4f = 1u << 2,
		FlagMatrix3x2f = 1u << 3,
		FlagColor = 1u << 4,
		FlagName = 1u << 5,
		FlagLayout = 1u << 6,
		FlagBlob = 1u << 7,
		FlagImage = 1u << 8,
		FlagTexture = (FlagName | FlagBlob | FlagImage),
	};

	static const char *TypeBump, *TypeHeight, *TypeNormal, *TypeEmission, *TypeOcclusion, *TypeOpacity,
		*TypeAmbient, *TypeDiffuse, *TypeSpecular, *TypeMetallic, *TypeRoughness, *TypeShininess,
		*TypeGlossiness, *TypeTransparent, *TypeTransparency, *TypeTransmission, *TypeReflective,
		*TypeReflectivity, *TypeRefractiveIndex, *TypeClearcoat, *TypeClearcoatNormal,
		*TypeClearcoatRoughness, *TypeClearcoatGlossiness, *TypeIridescence, *TypeIridescenceThickness,
		*TypeIridescenceRefractiveIndex, *TypeSheen, *TypeSheenRoughness, *TypeVolume,
		*TypeVolumeThickness, *TypeAnisotropy, *TypeAnisotropyAngle, *TypeDoubleSided, *TypeAlphaBlend,
		*TypeAlphaMask, *TypeTechnique, *TypeTexCoord;

	MeshMaterial() noexcept = default;
	explicit MeshMaterial(const char *name);
	explicit MeshMaterial(MeshGeometry &geometry, const char *name = nullptr);

	MeshMaterial clonePtr() const;
	void clear();

	void setName(const char *name);
	String getName() const;
	// The position in its geometry, Maxu32 outside one.
	uint32_t getIndex() const;

	// The primitives that use the material.
	void setIndices(MeshIndices &indices);
	MeshIndices getIndices() const;
	void setGeometry(MeshGeometry &geometry, bool check = true);
	MeshGeometry getGeometry() const;

	void setData(const char *data);
	void setData(const String &data);
	String getData() const;

	KALVOREN_MESH_PARAMETERS(MeshMaterial)
	// A texture by file name, with an optional layout text.
	void addParameter(const char *type, const char *name, const char *layout = nullptr);
	void addParameter(const char *type, const String &name, const char *layout = nullptr);
	// A texture as an image or as the bytes of a file; the parameter shares them.
	void addParameter(const char *type, const Image &image, const char *layout = nullptr);
	void addParameter(const char *type, Blob &blob, const char *layout = nullptr);
	void addParameter(const char *type, const Matrix3x2f &value);
	Matrix3x2f getParameterMatrix3x2f(uint32_t index, const Matrix3x2f &value = Matrix3x2f::identity) const;
	Matrix3x2f getParameterMatrix3x2f(const char *type, const Matrix3x2f &value = Matrix3x2f::identity) const;
	String getParameterLayout(uint32_t index, const String &value = String::null) const;
	String getParameterLayout(const char *type, const String &value = String::null) const;
	// The image or blob of a parameter; a new empty one where it has none.
	Image getParameterImage(uint32_t index) const;
	Blob getParameterBlob(uint32_t index) const;

	// -1, 0 or 1 by name, then the parameters.
	int32_t compare(const MeshMaterial &material) const;
	size_t getMemory() const;

private:
	friend struct MeshAccess;
	explicit MeshMaterial(MeshAdopt adopt) noexcept : HandleBase(adopt.object) {}
};

class KALVOREN_API MeshAttachment : public HandleBase {
public:
	enum Type : uint32_t {
		TypeUnknown = 0,
		TypeLightGlobal,
		TypeLightPoint,
		TypeLightSpot,
		TypeLightImage,
		TypeCameraPerspective,
		TypeCameraOrthographic,
		NumTypes,
	};

	enum Flags : uint32_t {
		FlagNone = 0,
		FlagBool = 1u << 0,
		FlagScalarf32 = 1u << 1,
		FlagVector4f = 1u << 2,
		FlagColor = 1u << 3,
		FlagName = 1u << 4,
	};

	static const char *TypeColor, *TypeIntensity, *TypeTemperature, *TypeInnerAngle, *TypeOuterAngle,
		*TypeAttenuation, *TypeDiffuse, *TypeSpecular, *TypeWidth, *TypeHeight, *TypeRadius, *TypeLength,
		*TypeShadow, *TypeAspect, *TypeFovX, *TypeFovY, *TypeSizeX, *TypeSizeY, *TypeZNear, *TypeZFar,
		*TypeFStop, *TypeExposure, *TypeApertureX, *TypeApertureY, *TypeFocalLength, *TypeFocusDistance;

	MeshAttachment() noexcept = default;
	explicit MeshAttachment(const char *name);
	explicit MeshAttachment(Type type, const char *name = nullptr);
	explicit MeshAttachment(MeshNode &node, const char *name = nullptr);

	MeshAttachment clonePtr() const;
	void clear();

	void setType(Type type);
	Type getType() const;
	// "LightSpot" and so on; "Invalid" for a number outside the enumeration.
	static const char *getTypeName(Type type);
	const char *getTypeName() const;

	void setName(const char *name);
	String getName() const;

	void setNode(MeshNode &node, bool check = true);
	MeshNode getNode() const;

	void setData(const char *data);
	void setData(const String &data);
	String getData() const;

	KALVOREN_MESH_PARAMETERS(MeshAttachment)
	void addParameter(const char *type, const char *name);
	void addParameter(const char *type, const String &name);

	// The attachment's place relative to its node; the scale form scales the current transform.
	void setTransform(const Vector3f &scale);
	void setTransform(const Matrix4x3f &transform);
	const Matrix4x3f &getTransform() const;

	int32_t compare(const MeshAttachment &attachment) const;
	size_t getMemory() const;

private:
	friend struct MeshAccess;
	explicit MeshAttachment(MeshAdopt adopt) noexcept : HandleBase(adopt.object) {}
};

} // namespace Kalvoren
