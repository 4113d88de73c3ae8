/* The plain structures that the C interface passes by pointer: field order and widths are part
 * of the interface. Matrices are stored row after row. */
#pragma once

#include <KalvorenC/Base.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Carries vectors, matrices, bounds and device features across the C boundary as raw memory.
   Call::value copies a structure's bytes over an engine value and Call::store copies them back,
   with no conversion field by field, so a moved or retyped field would silently change meaning.
   The larger structures are built from the smaller ones, and the checks at the end pin the sizes
   of most of them. */
typedef struct kvVector2u {
	uint32_t x, y;
} kvVector2u;

typedef struct kvVector2f {
	float x, y;
} kvVector2f;

typedef struct kvVector3f {
	float x, y, z;
} kvVector3f;

typedef struct kvVector3d {
	double x, y, z;
} kvVector3d;

typedef struct kvVector4f {
	float x, y, z, w;
} kvVector4f;

typedef struct kvVector4d {
	double x, y, z, w;
} kvVector4d;

/* Texel words of an image sampler. */
typedef struct kvImageColor {
	uint32_t r, g, b, a;
} kvImageColor;

typedef struct kvSlice {
	uint32_t face, faces;
	uint32_t layer, layers;
	uint32_t mipmap, mipmaps;
} kvSlice;

/* Four columns by three rows. Element mRC is float number R * 4 + C: m12 is number 6, at byte 24. */
typedef struct kvMatrix4x3f {
	float m00, m01, m02, m03;
	float m10, m11, m12, m13;
	float m20, m21, m22, m23;
} kvMatrix4x3f;

typedef struct kvMatrix4x3d {
	double m00, m01, m02, m03;
	double m10, m11, m12, m13;
	double m20, m21, m22, m23;
} kvMatrix4x3d;

/* The first 48 bytes are laid out as in kvMatrix4x3f; the row m30 to m33 follows. */
typedef struct kvMatrix4x4f {
	float m00, m01, m02, m03;
	float m10, m11, m12, m13;
	float m20, m21, m22, m23;
	float m30, m31, m32, m33;
} kvMatrix4x4f;

typedef struct kvMatrix4x4d {
	double m00, m01, m02, m03;
	double m10, m11, m12, m13;
	double m20, m21, m22, m23;
	double m30, m31, m32, m33;
} kvMatrix4x4d;

typedef struct kvBoundBoxf {
	kvVector3f min, max;
} kvBoundBoxf;

typedef struct kvBoundBoxd {
	kvVector3d min, max;
} kvBoundBoxd;

typedef struct kvBoundSpheref {
	kvVector3f center;
	/* Sits at byte 12, directly after the three floats of the center, which makes 16 bytes in all. */
	float radius;
} kvBoundSpheref;

typedef struct kvBoundSphered {
	kvVector3d center;
	double radius;
} kvBoundSphered;

/* A camera's view volume: the planes (inward normal and offset) in the order left, right,
 * bottom, top, near, far, and per plane the corner selection of the box test, which the
 * library fills. */
typedef struct kvBoundFrustumf {
	kvMatrix4x4f projection, modelview;
	kvVector3f camera;
	/* Keeps plane_l at byte 144, a multiple of 16: the matrices take 128 bytes and the camera 12.
	   Without it C would put the planes at 140, since floats need only 4-byte alignment. */
	uint8_t padding[4];
	kvVector4f plane_l, plane_r, plane_b, plane_t, plane_n, plane_f;
	/* Call::value turns anything but 0 into 1 on the way in. The engine's type may be larger than
	   these 264 bytes, so only this structure's size is copied. */
	uint8_t selectors[6][4];
} kvBoundFrustumf;

typedef struct kvBoundFrustumd {
	kvMatrix4x4d projection, modelview;
	kvVector3d camera;
	/* The matrices take 256 bytes and the camera 24, so these 8 move the planes from 280 to 288, a
	   multiple of 32. */
	uint8_t padding[8];
	kvVector4d plane_l, plane_r, plane_b, plane_t, plane_n, plane_f;
	uint8_t selectors[6][4];
} kvBoundFrustumd;

/* What a device supports. Truth fields are single bytes. */
typedef struct kvDeviceFeatures {
	uint8_t threadAccess;
	uint8_t sparseBuffer;
	uint8_t bufferTable;
	uint8_t sparseTexture;
	uint8_t sparseArrayTexture;
	uint8_t cubeArrayTexture;
	uint8_t textureTable;
	uint8_t baseInstanceIndex;
	uint8_t drawIndirectIndex;
	uint8_t drawIndirectCount;
	uint8_t taskIndirectCount;
	uint8_t vertexStorage;
	uint8_t vertexIndexLayer;
	uint8_t geometryPassthrough;
	uint8_t fragmentBarycentric;
	uint8_t fragmentStencilExport;
	uint8_t dualSourceBlending;
	uint8_t depthRangeOneToOne;
	uint8_t conservativeRaster;
	uint8_t conditionalRendering;
	uint8_t rayTracing;
	uint8_t computeTracing;
	uint8_t fragmentTracing;
	uint8_t indirectTracing;
	uint32_t recursionDepth;
	uint8_t subgroupVote;
	uint8_t subgroupMath;
	uint8_t subgroupShuffle;
	/* The three bytes before this end at 31, so the compiler leaves one unused byte and this field
	   starts at 32. A fourth byte field there would not change the total size, and the size check
	   would not notice it. */
	uint32_t subgroupSize;
	uint32_t minSubgroupSize;
	uint32_t maxSubgroupSize;
	uint8_t shaderu8;
	uint8_t shaderf16;
	uint8_t shaderu16;
	uint8_t shaderf64;
	uint8_t shaderu64;
	uint8_t atomicGroupf32;
	uint8_t atomicGroupu64;
	uint8_t atomicBufferf32;
	uint8_t atomicBufferu64;
	uint8_t atomicTexturef32;
	uint8_t atomicTextureu32;
	uint8_t atomicTextureu64;
	uint8_t matrix16f16;
	uint8_t matrix16x8x8f16;
	uint8_t matrix16x8x16f16;
	uint8_t matrix16f16f32;
	uint8_t matrix16x8x8f16f32;
	uint8_t matrix16x8x16f16f32;
	/* The 18 byte fields before this run from 44 to 61; two bytes of padding bring it to 64. */
	uint32_t uniformAlignment;
	uint32_t storageAlignment;
	uint32_t maxTextureSamples;
	uint32_t maxTexture2DSize;
	uint32_t maxTexture3DSize;
	uint32_t maxTextureLayers;
	uint32_t maxGroupSizeX;
	uint32_t maxGroupSizeY;
	uint32_t maxGroupSizeZ;
	uint32_t maxGroupCountX;
	uint32_t maxGroupCountY;
	uint32_t maxGroupCountZ;
	uint32_t maxTaskCount;
	uint32_t maxTaskMemory;
	uint32_t maxTaskMeshes;
	uint32_t maxMeshMemory;
	uint32_t maxMeshVertices;
	uint32_t maxMeshPrimitives;
	uint32_t maxViewportCount;
	uint32_t maxClipCullCount;
	uint64_t maxUniformSize;
	uint64_t maxStorageSize;
	uint32_t groupMemory;
	/* Starts at 168, after four bytes of padding, where uint64_t is aligned to 8. Together with
	   four more at the end that gives the 200 bytes checked below. */
	uint64_t videoMemory;
	uint32_t vendorID;
	uint32_t deviceID;
	uint32_t pciBusID;
	uint32_t pciDomainID;
	uint32_t pciDeviceID;
} kvDeviceFeatures;

/* Checked at compile time in C and C++, for total size only: swapping min and max in kvBoundBoxf
   would still give 24. The macro brings its own semicolon. */
KALVORENC_LAYOUT(kvVector2u, 8)
KALVORENC_LAYOUT(kvVector3f, 12)
KALVORENC_LAYOUT(kvVector3d, 24)
KALVORENC_LAYOUT(kvImageColor, 16)
KALVORENC_LAYOUT(kvSlice, 24)
KALVORENC_LAYOUT(kvMatrix4x3f, 48)
KALVORENC_LAYOUT(kvMatrix4x3d, 96)
KALVORENC_LAYOUT(kvMatrix4x4f, 64)
KALVORENC_LAYOUT(kvMatrix4x4d, 128)
KALVORENC_LAYOUT(kvBoundBoxf, 24)
KALVORENC_LAYOUT(kvBoundBoxd, 48)
KALVORENC_LAYOUT(kvBoundSpheref, 16)
KALVORENC_LAYOUT(kvBoundSphered, 32)
KALVORENC_LAYOUT(kvBoundFrustumf, 264)
KALVORENC_LAYOUT(kvBoundFrustumd, 504)
KALVORENC_LAYOUT(kvDeviceFeatures, 200)

#ifdef __cplusplus
}
#endif
