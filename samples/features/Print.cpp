/*
 * Turns numbers, vectors, bounds and the device feature structure into text. Floating-point values
 * pass through plain, and the vector and bound overloads are built up from the scalar ones, so a
 * change in plain shows in all of them. The feature listing is driven by a table instead: each row
 * gives a label and the place of a member, fieldValue reads that member as an integer, and
 * featuresText writes one line per row in table order.
 */
#include "Print.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>

namespace sample {

namespace {

// The shortest scientific form gives the digits and the exponent; the point is then placed
// among the digits, or zeros pad them, so large and small values print without an exponent.
template <class Type> std::string plain(Type value) {
	// Tested first so that a NaN prints the same whatever its sign bit.
	if(std::isnan(value)) return "NaN";
	char buffer[64];
	// Without a precision, to_chars writes the fewest digits that read back to the same value of
	// this Type. The longest double takes 24 characters, so the buffer cannot overflow.
	std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::scientific);
	std::string_view text(buffer, result.ptr - buffer);
	std::string ret;
	if(text.front() == '-') {
		ret.push_back('-');
		text.remove_prefix(1);
	}
	// Infinity has no exponent part, so it must leave before the search for 'e'. The sign is
	// already in ret, which gives "-inf" for the negative one.
	if(text == "inf") return ret + "inf";
	size_t e = text.find('e');
	std::string digits;
	for(char c : text.substr(0, e)) {
		if(c != '.') digits.push_back(c);
	}
	int exponent = 0;
	std::string_view power = text.substr(e + 1);
	// from_chars accepts a leading minus but not a plus, and to_chars writes the exponent as
	// "e+03".
	if(power.front() == '+') power.remove_prefix(1);
	std::from_chars(power.data(), power.data() + power.size(), exponent);
	// digits d0 d1 ... with the point after position exponent + 1
	long point = static_cast<long>(exponent) + 1;
	long count = static_cast<long>(digits.size());
	// Three cases by where the point falls. 0.00025 is 2.5e-04: digits "25", point -3, so three
	// zeros follow "0.". 1500 is 1.5e+03: point 4 with two digits, so two zeros are appended. 12.5
	// is 1.25e+01: point 2 splits "125". Zero has one digit and point 1, so it prints "0", or "-0"
	// when negative.
	if(point <= 0) ret += "0." + std::string(-point, '0') + digits;
	else if(point >= count) ret += digits + std::string(point - count, '0');
	else ret += digits.substr(0, point) + "." + digits.substr(point);
	return ret;
}

// The component type picks the toText overload, so float vectors keep the short float digits. The
// result looks like "(1 0.5 -2)".
template <class Vector> std::string vectorText(const Vector &v) { return std::string("(").append(toText(v.x) + " " + toText(v.y) + " " + toText(v.z)).append(")"); }

enum class Form { Decimal, Hexadecimal };

// One output line: the text before the value, then where the value lies in kvDeviceFeatures and
// how wide it is. Offset and size stand in for a member pointer, so members of different types can
// share one table.
struct Field {
	const char *label;
	size_t offset;
	size_t size;
	Form form = Form::Decimal;
};

// Offset and size come from the same member name, so a row follows the structure when the member
// moves or changes its type to another width that fieldValue reads.
#define FEATURE(NAME, LABEL) Field{LABEL, offsetof(kvDeviceFeatures, NAME), sizeof(kvDeviceFeatures::NAME)}
// The "0x" is part of the label, since to_chars writes no prefix.
#define FEATURE_ID(NAME, LABEL) Field{LABEL, offsetof(kvDeviceFeatures, NAME), sizeof(kvDeviceFeatures::NAME), Form::Hexadecimal}

// Row order is output order, and each label carries its own colon and space.
constexpr Field fields[] = {
	FEATURE(threadAccess, "thread_access: "),
	FEATURE(sparseBuffer, "sparse_buffer: "),
	FEATURE(bufferTable, "buffer_table: "),
	FEATURE(sparseTexture, "sparse_texture: "),
	FEATURE(sparseArrayTexture, "sparse_array_texture: "),
	FEATURE(cubeArrayTexture, "cube_array_texture: "),
	FEATURE(textureTable, "texture_table: "),
	FEATURE(baseInstanceIndex, "base_instance_index: "),
	FEATURE(drawIndirectIndex, "draw_indirect_index: "),
	FEATURE(drawIndirectCount, "draw_indirect_count: "),
	FEATURE(taskIndirectCount, "task_indirect_count: "),
	FEATURE(vertexStorage, "vertex_storage: "),
	FEATURE(vertexIndexLayer, "vertex_index_layer: "),
	FEATURE(geometryPassthrough, "geometry_passthrough: "),
	FEATURE(fragmentBarycentric, "fragment_barycentric: "),
	FEATURE(fragmentStencilExport, "fragment_stencil_export: "),
	FEATURE(dualSourceBlending, "dual_source_blending: "),
	FEATURE(depthRangeOneToOne, "depth_range_one_to_one: "),
	FEATURE(conservativeRaster, "conservative_raster: "),
	FEATURE(conditionalRendering, "conditional_rendering: "),
	FEATURE(rayTracing, "ray_tracing: "),
	FEATURE(computeTracing, "compute_tracing: "),
	FEATURE(fragmentTracing, "fragment_tracing: "),
	FEATURE(indirectTracing, "indirect_tracing: "),
	FEATURE(recursionDepth, "recursion_depth: "),
	FEATURE(subgroupVote, "subgroup_vote: "),
	FEATURE(subgroupMath, "subgroup_math: "),
	FEATURE(subgroupShuffle, "subgroup_shuffle: "),
	FEATURE(subgroupSize, "subgroup_size: "),
	FEATURE(minSubgroupSize, "min_subgroup_size: "),
	FEATURE(maxSubgroupSize, "max_subgroup_size: "),
	FEATURE(shaderu8, "shaderu8: "),
	FEATURE(shaderf16, "shaderf16: "),
	FEATURE(shaderu16, "shaderu16: "),
	FEATURE(shaderf64, "shaderf64: "),
	FEATURE(shaderu64, "shaderu64: "),
	FEATURE(atomicGroupf32, "atomic_groupf32: "),
	FEATURE(atomicGroupu64, "atomic_groupu64: "),
	FEATURE(atomicBufferf32, "atomic_bufferf32: "),
	FEATURE(atomicBufferu64, "atomic_bufferu64: "),
	FEATURE(atomicTexturef32, "atomic_texturef32: "),
	FEATURE(atomicTextureu32, "atomic_textureu32: "),
	FEATURE(atomicTextureu64, "atomic_textureu64: "),
	FEATURE(matrix16f16, "matrix16f16: "),
	FEATURE(matrix16x8x8f16, "matrix16x8x8f16: "),
	FEATURE(matrix16x8x16f16, "matrix16x8x16f16: "),
	FEATURE(matrix16f16f32, "matrix16f16f32: "),
	FEATURE(matrix16x8x8f16f32, "matrix16x8x8f16f32: "),
	FEATURE(matrix16x8x16f16f32, "matrix16x8x16f16f32: "),
	FEATURE(uniformAlignment, "uniform_alignment: "),
	FEATURE(storageAlignment, "storage_alignment: "),
	FEATURE(maxTextureSamples, "max_texture_samples: "),
	FEATURE(maxTexture2DSize, "max_texture2d_size: "),
	FEATURE(maxTexture3DSize, "max_texture3d_size: "),
	FEATURE(maxTextureLayers, "max_texture_layers: "),
	FEATURE(maxGroupSizeX, "max_group_size_x: "),
	FEATURE(maxGroupSizeY, "max_group_size_y: "),
	FEATURE(maxGroupSizeZ, "max_group_size_z: "),
	FEATURE(maxGroupCountX, "max_group_count_x: "),
	FEATURE(maxGroupCountY, "max_group_count_y: "),
	FEATURE(maxGroupCountZ, "max_group_count_z: "),
	FEATURE(maxTaskCount, "max_task_count: "),
	FEATURE(maxTaskMemory, "max_task_memory: "),
	FEATURE(maxTaskMeshes, "max_task_meshes: "),
	FEATURE(maxMeshMemory, "max_mesh_memory: "),
	FEATURE(maxMeshVertices, "max_mesh_vertices: "),
	FEATURE(maxMeshPrimitives, "max_mesh_primitives: "),
	FEATURE(maxViewportCount, "max_viewport_count: "),
	FEATURE(maxClipCullCount, "max_clip_cull_count: "),
	FEATURE(maxUniformSize, "max_uniform_size: "),
	FEATURE(maxStorageSize, "max_storage_size: "),
	FEATURE(groupMemory, "group_memory: "),
	FEATURE(videoMemory, "video_memory: "),
	FEATURE_ID(vendorID, "vendor_id: 0x"),
	FEATURE_ID(deviceID, "device_id: 0x"),
	FEATURE_ID(pciBusID, "pci_bus_id: 0x"),
	FEATURE_ID(pciDomainID, "pci_domain_id: 0x"),
	FEATURE_ID(pciDeviceID, "pci_device_id: 0x"),
};
// Stops the build when a row is added or dropped by accident; a deliberate change to the table
// must update this number.
static_assert(std::size(fields) == 78);

#undef FEATURE
#undef FEATURE_ID

// Widens a member to 64 bits without a sign. Members in the table must be 1, 4 or 8 bytes wide,
// because every other size falls into the 8-byte read. memcpy reads the bytes in the machine's own
// order and avoids aliasing the structure through another type.
uint64_t fieldValue(const kvDeviceFeatures &features, const Field &field) {
	const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&features) + field.offset;
	switch(field.size) {
		case 1: return bytes[0];
		case 4: {
			uint32_t value;
			std::memcpy(&value, bytes, sizeof(value));
			return value;
		}
		default: {
			uint64_t value;
			std::memcpy(&value, bytes, sizeof(value));
			return value;
		}
	}
}

} // namespace

// Kept apart from the double overload on purpose of the digits: 0.1f prints "0.1" here, but
// widened to double it would print "0.10000000149011612".
std::string toText(float value) { return plain(value); }
std::string toText(double value) { return plain(value); }
std::string toText(bool value) { return value ? "true" : "false"; }
std::string toText(const kvVector3f &vector) { return vectorText(vector); }
std::string toText(const kvVector3d &vector) { return vectorText(vector); }
// The lower corner comes first, as in "(0 0 0) : (1 2 3)".
std::string toText(const kvBoundBoxf &box) { return toText(box.min) + " : " + toText(box.max); }
std::string toText(const kvBoundBoxd &box) { return toText(box.min) + " : " + toText(box.max); }
// Center, then radius, as in "(0 1 0) : 2.5".
std::string toText(const kvBoundSpheref &sphere) { return toText(sphere.center) + " : " + toText(sphere.radius); }
std::string toText(const kvBoundSphered &sphere) { return toText(sphere.center) + " : " + toText(sphere.radius); }

std::string featuresText(const kvDeviceFeatures &features) {
	std::string ret;
	for(const Field &field : fields) {
		// The largest 64-bit value has 20 decimal digits, so 24 characters are enough. to_chars
		// adds no terminator, which is why the end pointer bounds the append.
		char digits[24];
		// Hexadecimal digits are lowercase and not padded, so 255 prints as "ff" after the label's
		// "0x". One-byte members print as numbers too, not as "true" or "false".
		std::to_chars_result result = std::to_chars(digits, digits + sizeof(digits), fieldValue(features, field), field.form == Form::Hexadecimal ? 16 : 10);
		ret.append(field.label).append(digits, result.ptr).push_back('\n');
	}
	return ret;
}

} // namespace sample
