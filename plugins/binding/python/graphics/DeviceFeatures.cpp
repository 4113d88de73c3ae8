/*
 * Expands one list of field names twice, so that the table of record fields and the text of str()
 * cannot drift apart. The first expansion gives a table entry per name; the second gives one
 * append per name, with the format chosen by the kind. Both results go to the record definition at
 * the end, so a new field of the struct is shown once its name is in the list.
 */
#include "graphics/DeviceFeatures.h"

#include <Kalvoren/String.h>

namespace Kalvoren {

namespace {

// Every field in record order, by how its line shows it: a flag as 0 or 1, a number, a 64-bit
// number, a PCI identifier in hexadecimal.
#define KALVOREN_FEATURES(FLAG, NUMBER, WIDE, IDENTIFIER) \
	FLAG(threadAccess) FLAG(sparseBuffer) FLAG(bufferTable) FLAG(sparseTexture) FLAG(sparseArrayTexture) FLAG(cubeArrayTexture) \
	FLAG(textureTable) FLAG(baseInstanceIndex) FLAG(drawIndirectIndex) FLAG(drawIndirectCount) FLAG(taskIndirectCount) \
	FLAG(vertexStorage) FLAG(vertexIndexLayer) FLAG(geometryPassthrough) FLAG(fragmentBarycentric) FLAG(fragmentStencilExport) \
	FLAG(dualSourceBlending) FLAG(depthRangeOneToOne) FLAG(conservativeRaster) FLAG(conditionalRendering) FLAG(rayTracing) \
	FLAG(computeTracing) FLAG(fragmentTracing) FLAG(indirectTracing) NUMBER(recursionDepth) FLAG(subgroupVote) FLAG(subgroupMath) \
	FLAG(subgroupShuffle) NUMBER(subgroupSize) NUMBER(minSubgroupSize) NUMBER(maxSubgroupSize) FLAG(shaderu8) FLAG(shaderf16) \
	FLAG(shaderu16) FLAG(shaderf64) FLAG(shaderu64) FLAG(atomicGroupf32) FLAG(atomicGroupu64) FLAG(atomicBufferf32) \
	FLAG(atomicBufferu64) FLAG(atomicTexturef32) FLAG(atomicTextureu32) FLAG(atomicTextureu64) FLAG(matrix16f16) \
	FLAG(matrix16x8x8f16) FLAG(matrix16x8x16f16) FLAG(matrix16f16f32) FLAG(matrix16x8x8f16f32) FLAG(matrix16x8x16f16f32) \
	NUMBER(uniformAlignment) NUMBER(storageAlignment) NUMBER(maxTextureSamples) NUMBER(maxTexture2DSize) NUMBER(maxTexture3DSize) \
	NUMBER(maxTextureLayers) NUMBER(maxGroupSizeX) NUMBER(maxGroupSizeY) NUMBER(maxGroupSizeZ) NUMBER(maxGroupCountX) \
	NUMBER(maxGroupCountY) NUMBER(maxGroupCountZ) NUMBER(maxTaskCount) NUMBER(maxTaskMemory) NUMBER(maxTaskMeshes) \
	NUMBER(maxMeshMemory) NUMBER(maxMeshVertices) NUMBER(maxMeshPrimitives) NUMBER(maxViewportCount) NUMBER(maxClipCullCount) \
	WIDE(maxUniformSize) WIDE(maxStorageSize) NUMBER(groupMemory) WIDE(videoMemory) IDENTIFIER(vendorID) IDENTIFIER(deviceID) \
	IDENTIFIER(pciBusID) IDENTIFIER(pciDomainID) IDENTIFIER(pciDeviceID)

// The comma belongs to the macro because the list parts its entries with spaces alone; without it
// the entries would not form an initialiser list.
#define KALVOREN_FEATURE_FIELD(NAME) KALVOREN_RECORD_FIELD(Device::Features, NAME),
// All four kinds get the same macro here, since the kind decides only how a value is printed. The
// table keeps the order of the list.
const RecordField DeviceFeatures_fields[] = {
	KALVOREN_FEATURES(KALVOREN_FEATURE_FIELD, KALVOREN_FEATURE_FIELD, KALVOREN_FEATURE_FIELD, KALVOREN_FEATURE_FIELD)};
#undef KALVOREN_FEATURE_FIELD

// One "name: value" line per field, the last without its line feed. A flag is read as the byte a
// script may have written through the buffer view.
PyObject *DeviceFeatures_str(PyObject *self) {
	const Device::Features &features = pyDeviceFeatures_get(self);
	String text;
// A bool whose byte is neither 0 nor 1 is undefined to read in C++, so the flag goes through
// pyRecordFlag and is printed as exactly 1 or 0: "rayTracing: 1".
#define KALVOREN_FEATURE_FLAG(NAME) text.append(String::format(#NAME ": %u\n", pyRecordFlag(features.NAME) ? 1u : 0u));
#define KALVOREN_FEATURE_NUMBER(NAME) text.append(String::format(#NAME ": %u\n", features.NAME));
// The cast makes the argument match %llu on platforms where the 64-bit type is a plain unsigned
// long.
#define KALVOREN_FEATURE_WIDE(NAME) text.append(String::format(#NAME ": %llu\n", static_cast<unsigned long long>(features.NAME)));
// Hexadecimal digits are lower case and not padded: 26 prints as 0x1a.
#define KALVOREN_FEATURE_IDENTIFIER(NAME) text.append(String::format(#NAME ": 0x%x\n", features.NAME));
	// The arguments must keep the order flag, number, wide, identifier; a swap would pair a format
	// with a value of another width. The list is not empty, so the text ends in a line feed and
	// the size less one cannot wrap.
	KALVOREN_FEATURES(KALVOREN_FEATURE_FLAG, KALVOREN_FEATURE_NUMBER, KALVOREN_FEATURE_WIDE, KALVOREN_FEATURE_IDENTIFIER)
#undef KALVOREN_FEATURE_FLAG
#undef KALVOREN_FEATURE_NUMBER
#undef KALVOREN_FEATURE_WIDE
#undef KALVOREN_FEATURE_IDENTIFIER
	return PyUnicode_FromStringAndSize(text.get(), text.size() - 1);
}

#undef KALVOREN_FEATURES

} // namespace

} // namespace Kalvoren

KALVOREN_RECORD_DEFINE(DeviceFeatures, {.fields = DeviceFeatures_fields, .str = DeviceFeatures_str})
