/*
 * Turns mesh geometries into one vertex buffer, one index buffer and, if asked, one meshlet
 * buffer, then draws them by geometry or material. The load and create overloads lead to the
 * create that takes an array. It reads the pipeline's layout, unrolls each geometry into corners
 * grouped by material, merges equal corners into vertices, and gathers the results in Packed. Only
 * after the buffers are made are the ranges moved into State, which the draw calls and getters
 * read. A new create or load starts by resetting State, so a failed one leaves an empty model
 * rather than the previous one.
 */
#include <Kalvoren/MeshModel.h>

#include "libraries/MeshOptimizerLibrary.h"
#include "source/AsyncParts.h"
#include "source/media/MeshObjects.h"

#include <cstdarg>
#include <cstdio>
#include <new>

namespace Kalvoren {

namespace {

// A slice of the model's shared arrays. The bases count from the start of the whole model,
// although the index values themselves are relative to their geometry's first vertex.
struct Range {
	uint32_t base_index = 0, num_indices = 0;
	uint32_t base_vertex = 0, num_vertices = 0;
	uint32_t base_meshlet = 0, num_meshlets = 0;
};

// The range itself spans the whole geometry, including triangles that belong to no material, so it
// can be larger than the sum of its materials.
struct GeometryRange : Range {
	std::vector<Range> materials;
};

struct VertexStream {
	uint32_t stride = 0;
	// Byte position of this stream inside the single vertex buffer, where the streams lie one
	// after another.
	size_t offset = 0;
};

// One vertex attribute the model writes: which mesh attribute, in which format, where.
struct Element {
	MeshAttribute::Type type;
	// Counts earlier elements of the same type, so a second attribute of one type in the pipeline
	// reads the second one in the mesh.
	uint32_t occurrence;
	Format format;
	uint32_t stream;
	uint32_t offset;
};

struct Layout {
	std::vector<VertexStream> streams;
	std::vector<Element> elements;
};

// Relies on the mesh enum running one ahead of the pipeline enum, with the index attribute as the
// exception. Reordering either enum breaks this mapping.
constexpr MeshAttribute::Type attributeOf(Pipeline::Attribute attribute) {
	return attribute == Pipeline::AttributeIndex ? MeshAttribute::TypeIndex : MeshAttribute::Type(uint32_t(attribute) + 1);
}

// Returns false so that callers can log and leave in one statement. The format attribute lets the
// compiler check the arguments against the text.
bool fail(const char *what, const char *format, ...) __attribute__((format(printf, 2, 3)));
bool fail(const char *what, const char *format, ...) {
	char text[256];
	va_list args;
	va_start(args, format);
	// Longer messages are cut to 255 characters plus the terminator.
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	Log::printf(Log::Error, "MeshModel::%s(): %s\n", what, text);
	return false;
}

// Translates the pipeline's vertex attributes into streams and elements, and makes sure each
// element lies inside its stream's stride, which the copying in readCorners() depends on.
bool readLayout(const Pipeline &pipeline, Layout &layout) {
	uint32_t num_attributes = pipeline.getNumAttributes();
	if(num_attributes == 0) {
		// A pipeline without attributes gets a default layout: one stream of 12 bytes per vertex
		// that holds a position of three floats.
		layout.streams = {{12, 0}};
		layout.elements = {{MeshAttribute::TypePosition, 0, FormatRGBf32, 0, 0}};
		return true;
	}
	uint32_t num_streams = std::min(pipeline.getNumVertices(), Pipeline::MaxVertices);
	layout.streams.resize(num_streams);
	for(uint32_t s = 0; s < num_streams; s++) layout.streams[s].stride = pipeline.getVertexStride(s);
	for(uint32_t i = 0; i < num_attributes; i++) {
		// Attributes with a nonzero rate do not advance per vertex, so the mesh has no data for
		// them.
		if(pipeline.getAttributeRate(i) != 0) continue;
		Element element{attributeOf(pipeline.getAttributeType(i)), 0, pipeline.getAttributeFormat(i), pipeline.getAttributeVertex(i), pipeline.getAttributeOffset(i)};
		for(const Element &other : layout.elements) element.occurrence += (other.type == element.type);
		uint32_t size = getFormatPixelSize(element.format);
		// The stream number is tested first because it indexes the list at the end. An element of
		// 12 bytes at offset 12 just fits a stride of 24, and at offset 16 it is refused.
		if(element.stream >= num_streams || size == 0 || size_t(element.offset) + size > layout.streams[element.stream].stride) {
			return fail("create", "pipeline attribute %u does not fit its vertex stream", i);
		}
		layout.elements.push_back(element);
	}
	if(layout.elements.empty()) return fail("create", "the pipeline reads no vertex attribute");
	return true;
}

// The corner indices of a triangle or quadrilateral index array as triangles; empty otherwise.
std::vector<uint32_t> triangleCorners(const MeshIndices &indices) {
	MeshIndices triangles = indices;
	// Splits without positions on purpose of consistency: each attribute's quadrilaterals are cut
	// along the same diagonal, so corner n means the same corner in each attribute.
	if(indices.getType() == MeshIndices::TypeQuadrilateral) triangles = indices.toType(MeshIndices::TypeTriangle);
	std::vector<uint32_t> ret;
	if(!triangles.isValidPtr() || triangles.getType() != MeshIndices::TypeTriangle) return ret;
	// Drops an incomplete last triangle: 8 indices give 6 corners.
	ret.resize(triangles.getSize() / 3 * 3);
	for(uint32_t i = 0; i < ret.size(); i++) ret[i] = triangles.get(i);
	return ret;
}

// A geometry as groups of corners in draw order: the vertex bytes of every corner per stream,
// and per group (material) its first corner.
struct Corners {
	// Indexed by stream, then by corner number times the stride. Bytes that no attribute fills
	// stay zero.
	std::vector<std::vector<uint8_t>> streams;
	std::vector<uint32_t> triangles;	   // source triangle of each packed triangle
	std::vector<uint32_t> group_begin;	   // first packed triangle of each group, then the end
	// At least 1, even without materials. When group_begin describes one group more, that last
	// group holds the triangles of no material.
	uint32_t num_materials = 0;
};

// Sorts the triangles into groups by material. With 4 triangles, material 0 listing 2 and material
// 1 listing 0 and 2, the order becomes 2, 0, 1, 3 and group_begin becomes 0, 1, 2, 4. The first
// material to list a triangle keeps it.
bool orderTriangles(const MeshGeometry &geometry, uint32_t num_triangles, bool quads, bool materials, Corners &corners) {
	std::vector<uint8_t> taken(num_triangles, 0);
	uint32_t num_groups = materials ? geometry.getNumMaterials() : 0;
	for(uint32_t m = 0; m < num_groups; m++) {
		corners.group_begin.push_back(static_cast<uint32_t>(corners.triangles.size()));
		MeshIndices primitives = geometry.getMaterial(m).getIndices();
		uint32_t size = primitives.isValidPtr() ? primitives.getSize() : 0;
		for(uint32_t i = 0; i < size; i++) {
			uint32_t primitive = primitives.get(i);
			for(uint32_t k = 0; k < (quads ? 2u : 1u); k++) {
				// A material lists primitives of the source mesh, and quadrilateral q was split
				// into triangles 2q and 2q + 1. The 64-bit product keeps a large number from
				// wrapping back into range.
				uint64_t t = quads ? uint64_t(primitive) * 2 + k : primitive;
				// Numbers past the end and triangles already placed are skipped, so each triangle
				// is drawn once.
				if(t >= num_triangles || taken[t]) continue;
				taken[t] = 1;
				corners.triangles.push_back(static_cast<uint32_t>(t));
			}
		}
	}
	corners.num_materials = std::max(num_groups, 1u);
	if(num_groups == 0 || corners.triangles.size() < num_triangles) {
		// triangles of no material: the whole geometry without materials, else after the last one
		corners.group_begin.push_back(static_cast<uint32_t>(corners.triangles.size()));
		for(uint32_t t = 0; t < num_triangles; t++) {
			if(!taken[t]) corners.triangles.push_back(t);
		}
	}
	// The closing entry lets packGeometry() take the length of group g as group_begin[g + 1] -
	// group_begin[g].
	corners.group_begin.push_back(static_cast<uint32_t>(corners.triangles.size()));
	return true;
}

// Unrolls one geometry into full vertex bytes per corner, in the order set by orderTriangles().
// Positions with valid triangle indices are required, as they define the triangles. Other
// attributes that are absent or cannot be matched to the corners leave zeros.
bool readCorners(const MeshGeometry &geometry, uint32_t number, const Layout &layout, MeshModel::Flags flags, Corners &corners) {
	MeshAttribute position = geometry.getAttribute(MeshAttribute::TypePosition);
	if(!position.isValidPtr() || position.getSize() == 0) return fail("create", "geometry %u has no positions", number);
	MeshIndices position_indices = position.getIndices();
	std::vector<uint32_t> source = position_indices.isValidPtr() ? triangleCorners(position_indices) : std::vector<uint32_t>();
	// Also reached when the position indices are neither triangles nor quadrilaterals, because
	// triangleCorners() returns nothing for those.
	if(source.empty()) return fail("create", "geometry %u has no triangles", number);
	for(uint32_t index : source) {
		if(index >= position.getSize()) return fail("create", "geometry %u has an index past its positions", number);
	}
	uint32_t num_triangles = static_cast<uint32_t>(source.size() / 3);
	// The quadrilateral flag comes from the original indices, since source already holds the split
	// triangles.
	orderTriangles(geometry, num_triangles, position_indices.getType() == MeshIndices::TypeQuadrilateral, (flags & MeshModel::FlagMaterials) != 0, corners);
	size_t num_corners = corners.triangles.size() * 3;
	corners.streams.resize(layout.streams.size());
	for(size_t s = 0; s < layout.streams.size(); s++) corners.streams[s].assign(num_corners * layout.streams[s].stride, 0);
	for(const Element &element : layout.elements) {
		MeshAttribute attribute = geometry.getAttribute(element.type, element.occurrence);
		if(!attribute.isValidPtr() || attribute.getSize() == 0) continue;
		MeshIndices indices = attribute.getIndices();
		std::vector<uint32_t> corner_indices = indices.isValidPtr() ? triangleCorners(indices) : std::vector<uint32_t>();
		// an attribute without indices of its own follows the positions
		if(corner_indices.empty() && attribute.getSize() == position.getSize()) corner_indices = source;
		// Corners are matched by number alone, so an index list of another length cannot be paired
		// with the positions.
		if(corner_indices.size() != source.size()) continue;
		MeshAttribute converted = attribute.toFormat(element.format);
		if(!converted.isValidPtr() || converted.getStride() == 0) return fail("create", "geometry %u: format %u is not a vertex format", number, element.format);
		// Limits the copy to what is left of the vertex, so a converted value wider than expected
		// cannot run into the next one.
		uint32_t size = std::min(converted.getStride(), layout.streams[element.stream].stride - element.offset);
		std::vector<uint8_t> &bytes = corners.streams[element.stream];
		uint32_t stride = layout.streams[element.stream].stride;
		for(size_t c = 0; c < num_corners; c++) {
			// Goes from packed corner to source corner: with triangles 2, 0 packed, corner 4 is in
			// packed triangle 1, which is source triangle 0, so corner 0 * 3 + 1 is read.
			uint32_t index = corner_indices[size_t(corners.triangles[c / 3]) * 3 + c % 3];
			// An index past this attribute's data leaves the zeros in place instead of failing,
			// unlike the stricter check on positions.
			if(index >= converted.getSize()) continue;
			copyBytes(&bytes[c * stride + element.offset], converted.getPtr(index), size);
		}
	}
	return true;
}

} // namespace

// What a finished model keeps. The ranges and counts describe the buffers, so they are filled
// together at the end of create() and emptied together by reset().
struct MeshModel::State {
	Flags flags = FlagNone;
	bool created = false;
	std::vector<VertexStream> streams;
	std::vector<GeometryRange> geometries;
	uint32_t num_vertices = 0;
	uint32_t num_indices = 0;
	uint32_t num_meshlets = 0;
	Format index_format = FormatUnknown;
	Buffer vertex_buffer, index_buffer, meshlet_buffer;
	CreateCallback vertex_callback, index_callback, meshlet_callback;

	const GeometryRange *geometry(uint32_t index) const { return index < geometries.size() ? &geometries[index] : nullptr; }
	// Null when either number is out of range, so a caller that gets a pointer may index
	// geometries with the same geometry number.
	const Range *material(uint32_t geometry_index, uint32_t material) const {
		const GeometryRange *range = geometry(geometry_index);
		return (range != nullptr && material < range->materials.size()) ? &range->materials[material] : nullptr;
	}
	// Drops the model but not the callbacks, which therefore stay set for later creates.
	void reset() {
		created = false;
		flags = FlagNone;
		streams.clear();
		geometries.clear();
		num_vertices = num_indices = num_meshlets = 0;
		index_format = FormatUnknown;
		for(Buffer *buffer : {&vertex_buffer, &index_buffer, &meshlet_buffer}) buffer->clearPtr();
	}
	State() { reset(); }
};

namespace {

// Everything the model packs before its buffers are made.
struct Packed {
	// The offsets stay 0 until create() joins the streams, while the strides are used throughout
	// packing.
	std::vector<VertexStream> streams;
	std::vector<std::vector<uint8_t>> vertices;
	std::vector<uint32_t> indices; // relative to each geometry's base vertex
	// Offsets here count from the start of the two arrays below. create() shifts them once the
	// sizes of all parts are known.
	std::vector<meshopt_Meshlet> meshlets;
	std::vector<uint32_t> meshlet_vertices;
	std::vector<uint8_t> meshlet_triangles;
	std::vector<GeometryRange> geometries;
	uint32_t num_vertices = 0;
	// Decides the index width. Indices restart at each geometry, so the largest geometry matters
	// and not the model's total.
	uint32_t max_geometry_vertices = 0;
};

// Searched in order by packGroup(), which stops at the first size whose flag is set.
constexpr struct {
	MeshModel::Flags flag;
	uint32_t vertices, triangles;
} MeshletSizes[] = {
	{MeshModel::FlagMeshlet64x84, 64, 84},
	{MeshModel::FlagMeshlet64x126, 64, 126},
	{MeshModel::FlagMeshlet96x169, 96, 169},
	{MeshModel::FlagMeshlet128x212, 128, 212},
};

// Packs one group of corners (a material) into unique vertices, indices and meshlets.
bool packGroup(const MeshOptimizerLibrary &meshopt, const Corners &corners, size_t first, size_t count, MeshModel::Flags flags, uint32_t geometry_base, Packed &packed,
	Range &range) {
	size_t num_streams = corners.streams.size();
	// the library compares vertices in pieces of at most 256 bytes
	std::vector<meshopt_Stream> streams;
	for(size_t s = 0; s < num_streams; s++) {
		size_t stride = packed.streams[s].stride;
		// A stride of 300 becomes two pieces of 256 and 44 bytes. Both step by the full stride, so
		// together they compare whole vertices.
		for(size_t at = 0; at < stride; at += 256) streams.push_back({corners.streams[s].data() + first * stride + at, std::min<size_t>(256, stride - at), stride});
	}
	std::vector<uint32_t> remap(count);
	size_t unique = count;
	// Direct mode keeps each corner as a vertex of its own, so nothing is merged and the vertex
	// count equals the corner count.
	if(flags & MeshModel::FlagDirect) {
		for(size_t i = 0; i < count; i++) remap[i] = static_cast<uint32_t>(i);
	} else {
		// Gives corners with the same bytes in all streams the same vertex number and returns how
		// many distinct vertices remain. The null index argument means that the corners are not
		// indexed yet.
		unique = meshopt.meshopt_generateVertexRemapMulti(remap.data(), nullptr, count, count, streams.data(), streams.size());
	}
	std::vector<uint32_t> local(count);
	meshopt.meshopt_remapIndexBuffer(local.data(), nullptr, count, remap.data());
	// Changes the triangle order inside this group only, so the material's range still covers the
	// same triangles.
	if(flags & MeshModel::FlagOptimize) meshopt.meshopt_optimizeVertexCache(local.data(), local.data(), count, unique);

	uint32_t offset = packed.num_vertices;
	// Tested before anything is appended, because vertex numbers are stored in 32 bits.
	if(uint64_t(offset) + unique > 0xffffffffull) return fail("create", "more vertices than a model holds");
	for(size_t s = 0; s < num_streams; s++) {
		size_t stride = packed.streams[s].stride;
		if(stride == 0) continue;
		std::vector<uint8_t> &dest = packed.vertices[s];
		size_t at = dest.size();
		// Each stream grows by the same number of vertices, so vertex n lies at n times the stride
		// in each of them.
		dest.resize(at + unique * stride);
		meshopt.meshopt_remapVertexBuffer(dest.data() + at, corners.streams[s].data() + first * stride, count, stride, remap.data());
	}
	packed.num_vertices += static_cast<uint32_t>(unique);
	range.base_index = static_cast<uint32_t>(packed.indices.size());
	range.num_indices = static_cast<uint32_t>(count);
	range.base_vertex = offset;
	range.num_vertices = static_cast<uint32_t>(unique);
	// Local indices start at 0 for each group but must count from the geometry's first vertex.
	// With the geometry at 100 and this group at 130 the shift is 30, so local index 2 is stored
	// as 32 and a draw with base vertex 100 fetches vertex 132.
	uint32_t shift = offset - geometry_base;
	for(uint32_t index : local) packed.indices.push_back(index + shift);

	range.base_meshlet = static_cast<uint32_t>(packed.meshlets.size());
	for(const auto &size : MeshletSizes) {
		if(!(flags & size.flag)) continue;
		// the library builds meshlets of a multiple of four triangles
		size_t max_triangles = size.triangles / 4 * 4;
		// The real number of meshlets is known only after the build, so the scratch arrays are
		// sized for the worst case.
		size_t bound = meshopt.meshopt_buildMeshletsBound(count, size.vertices, max_triangles);
		std::vector<meshopt_Meshlet> meshlets(bound);
		std::vector<uint32_t> vertices(bound * size.vertices);
		std::vector<uint8_t> triangles(bound * max_triangles * 3);
		// Works on the local indices after cache optimization, since the scan takes triangles in
		// the order it finds them.
		size_t made = meshopt.meshopt_buildMeshletsScan(meshlets.data(), vertices.data(), triangles.data(), local.data(), count, unique, size.vertices, max_triangles);
		for(size_t m = 0; m < made; m++) {
			meshopt_Meshlet meshlet = meshlets[m];
			uint32_t vertex_offset = static_cast<uint32_t>(packed.meshlet_vertices.size());
			uint32_t triangle_offset = static_cast<uint32_t>(packed.meshlet_triangles.size());
			// Meshlet vertices get the same shift as the indices, so both count from the
			// geometry's first vertex.
			for(uint32_t v = 0; v < meshlet.vertex_count; v++) packed.meshlet_vertices.push_back(vertices[meshlet.vertex_offset + v] + shift);
			packed.meshlet_triangles.insert(packed.meshlet_triangles.end(), triangles.begin() + meshlet.triangle_offset,
				triangles.begin() + meshlet.triangle_offset + meshlet.triangle_count * 3);
			// The library's offsets refer to its scratch arrays. They are replaced by positions in
			// the packed arrays, where only the used entries were copied.
			packed.meshlets.push_back({vertex_offset, triangle_offset, meshlet.vertex_count, meshlet.triangle_count});
		}
		break;
	}
	range.num_meshlets = static_cast<uint32_t>(packed.meshlets.size()) - range.base_meshlet;
	return true;
}

// Packs the groups of one geometry in turn and records their ranges. The bases are noted before
// the groups are added and the counts follow from the difference afterwards, so the geometry's
// range encloses all of its groups.
bool packGeometry(const MeshOptimizerLibrary &meshopt, const MeshGeometry &geometry, uint32_t number, const Layout &layout, MeshModel::Flags flags, Packed &packed) {
	Corners corners;
	if(!readCorners(geometry, number, layout, flags, corners)) return false;
	GeometryRange range;
	range.base_index = static_cast<uint32_t>(packed.indices.size());
	range.base_vertex = packed.num_vertices;
	range.base_meshlet = static_cast<uint32_t>(packed.meshlets.size());
	size_t num_groups = corners.group_begin.size() - 1;
	for(size_t g = 0; g < num_groups; g++) {
		size_t first = size_t(corners.group_begin[g]) * 3, count = size_t(corners.group_begin[g + 1]) * 3 - first;
		Range group;
		if(count != 0 && !packGroup(meshopt, corners, first, count, flags, range.base_vertex, packed, group)) return false;
		// An empty material still gets a range with zero counts, so material numbers keep matching
		// the mesh.
		if(count == 0) {
			group.base_index = static_cast<uint32_t>(packed.indices.size());
			group.base_vertex = packed.num_vertices;
			group.base_meshlet = static_cast<uint32_t>(packed.meshlets.size());
		}
		// the triangles of no material count for the geometry only
		if(g < corners.num_materials) range.materials.push_back(group);
	}
	range.num_indices = static_cast<uint32_t>(packed.indices.size()) - range.base_index;
	range.num_vertices = packed.num_vertices - range.base_vertex;
	range.num_meshlets = static_cast<uint32_t>(packed.meshlets.size()) - range.base_meshlet;
	packed.max_geometry_vertices = std::max(packed.max_geometry_vertices, range.num_vertices);
	packed.geometries.push_back(std::move(range));
	return true;
}

// Starts from the buffer's own kind and adds the usage flags requested for the model, so the same
// extras apply to all three buffers.
Buffer::Flags bufferFlags(MeshModel::Flags flags, Buffer::Flags kind) {
	constexpr struct {
		MeshModel::Flags model;
		Buffer::Flags buffer;
	} table[] = {
		{MeshModel::FlagBufferWrite, Buffer::FlagWrite},
		{MeshModel::FlagBufferSource, Buffer::FlagSource},
		{MeshModel::FlagBufferStorage, Buffer::FlagStorage},
		{MeshModel::FlagBufferTracing, Buffer::FlagTracing},
		{MeshModel::FlagBufferAddress, Buffer::FlagAddress},
		{MeshModel::FlagBufferTexel, Buffer::FlagTexel},
	};
	Buffer::Flags ret = kind;
	for(const auto &entry : table) {
		if(flags & entry.model) ret = ret | entry.buffer;
	}
	return ret;
}

// The kind of buffer a hook is making, while create runs.
thread_local Buffer::Flags making = Buffer::FlagNone;

// The callback sees the data before the buffer exists and can stop the model by returning false.
// An unset callback is skipped.
bool makeBuffer(const Device &device, const MeshModel::CreateCallback &callback, const void *data, size_t size, bool flag, Buffer &buffer) {
	if(!callback.empty() && !callback(data, size, flag)) return false;
	buffer = device.createBuffer(making, data, size);
	return buffer.isValidPtr() && buffer.isCreated();
}

} // namespace

MeshModel::MeshModel() : state(std::make_unique<State>()) {}

MeshModel::~MeshModel() = default;

const char *MeshModel::getClassName() const { return "MeshModel"; }

void MeshModel::clear() { state->reset(); }
bool MeshModel::isCreated() const { return state->created; }
MeshModel::Flags MeshModel::getFlags() const { return state->flags; }

// Clears the model before anything is read, so a null name or an unreadable file also leaves it
// empty.
bool MeshModel::load(const Device &device, const Pipeline &pipeline, const char *name, Flags flags, Async *async) {
	Journal::record("MeshModel::load(%s, %u, %s)", name ? name : "null", flags, async ? "async" : "null");
	state->reset();
	bool ret = false;
	runParts(async, 1, [&](uint32_t) {
		Mesh mesh;
		// The result is stored through a reference and read after runParts() returns, so the part
		// has to be finished by then. The null test comes first to keep mesh.load() from seeing a
		// null name.
		ret = name != nullptr && mesh.load(name) && create(device, pipeline, mesh, flags);
	}, Claims::Untaken);
	return ret;
}

bool MeshModel::load(const Device &device, const Pipeline &pipeline, Stream &stream, Flags flags, Async *async) {
	Journal::record("MeshModel::load(stream, %u, %s)", flags, async ? "async" : "null");
	state->reset();
	bool ret = false;
	runParts(async, 1, [&](uint32_t) {
		Mesh mesh;
		ret = mesh.load(stream) && create(device, pipeline, mesh, flags);
	}, Claims::Untaken);
	return ret;
}

bool MeshModel::create(const Device &device, const Pipeline &pipeline, const char *name, Flags flags) {
	Journal::record("MeshModel::create(%s, %u)", name ? name : "null", flags);
	state->reset();
	// The mesh is needed only while the buffers are built, so it is local and goes away on return.
	Mesh mesh;
	return name != nullptr && mesh.load(name) && create(device, pipeline, mesh, flags);
}

bool MeshModel::create(const Device &device, const Pipeline &pipeline, const Mesh &mesh, Flags flags) {
	Journal::record("MeshModel::create(mesh, %u)", flags);
	return create(device, pipeline, mesh.getGeometries(), flags);
}

bool MeshModel::create(const Device &device, const Pipeline &pipeline, const MeshGeometry &geometry, Flags flags) {
	Journal::record("MeshModel::create(geometry, %u)", flags);
	Array<MeshGeometry> geometries;
	geometries.append(geometry);
	return create(device, pipeline, geometries, flags);
}

// Does the work for the other overloads. All packing happens in memory first and the size limits
// are tested before the first buffer is made, so most bad input is turned down without touching
// the device's memory. State is marked created as the last step of filling it.
bool MeshModel::create(const Device &device, const Pipeline &pipeline, const Array<MeshGeometry> &geometries, Flags flags) {
	Journal::record("MeshModel::create(%u geometries, %u)", geometries.size(), flags);
	state->reset();
	try {
		if(!device.isValidPtr()) return fail("create", "the device is not valid");
		if(!pipeline.isValidPtr()) return fail("create", "the pipeline is not valid");
		if(geometries.size() == 0) return fail("create", "no geometries");
		const MeshOptimizerLibrary *meshopt = library<MeshOptimizerLibrary>("MeshModel::create()");
		if(meshopt == nullptr) return false;
		Layout layout;
		if(!readLayout(pipeline, layout)) return false;
		Packed packed;
		packed.streams = layout.streams;
		packed.vertices.resize(layout.streams.size());
		for(uint32_t i = 0; i < geometries.size(); i++) {
			if(!geometries[i].isValidPtr()) return fail("create", "geometry %u is not valid", i);
			if(!packGeometry(*meshopt, geometries[i], i, layout, flags, packed)) return false;
		}
		// An explicit 32-bit request wins over the 16-bit flags. Without a request, 65536 vertices
		// still take FormatRu16, as their highest index is 65535, and 65537 switch to FormatRu32.
		Format format = (flags & FlagIndices32) ? FormatRu32 : (flags & (FlagIndices10 | FlagIndices16)) ? FormatRu16 : packed.max_geometry_vertices > 0x10000 ? FormatRu32 : FormatRu16;
		// Reached only when a flag asked for 16 bits. Going on would cut the indices and join the
		// wrong vertices.
		if(format == FormatRu16 && packed.max_geometry_vertices > 0x10000) return fail("create", "a geometry of %u vertices takes 32-bit indices", packed.max_geometry_vertices);

		std::vector<uint8_t> vertices;
		for(size_t s = 0; s < packed.streams.size(); s++) {
			// The offset is taken before the append. With 100 vertices and strides of 12 and 8,
			// the streams start at bytes 0 and 1200 and the buffer holds 2000 bytes.
			packed.streams[s].offset = vertices.size();
			vertices.insert(vertices.end(), packed.vertices[s].begin(), packed.vertices[s].end());
		}
		std::vector<uint8_t> indices(packed.indices.size() * getFormatPixelSize(format));
		for(size_t i = 0; i < packed.indices.size(); i++) {
			if(format == FormatRu32) std::memcpy(&indices[i * 4], &packed.indices[i], 4);
			else {
				uint16_t index = static_cast<uint16_t>(packed.indices[i]);
				std::memcpy(&indices[i * 2], &index, 2);
			}
		}
		std::vector<uint8_t> meshlets;
		if(flags & FlagMeshlets) {
			// One buffer holds three parts in a row: the meshlet records, the vertex indices of 4
			// bytes each, and the triangle corners of 1 byte each.
			size_t records = packed.meshlets.size() * sizeof(meshopt_Meshlet), triangles_at = records + packed.meshlet_vertices.size() * 4;
			for(meshopt_Meshlet &meshlet : packed.meshlets) {
				// Vertex offsets count 32-bit words and triangle offsets count bytes. With 2
				// records of 16 bytes and 100 vertex indices, vertex offsets move by 8 and
				// triangle offsets by 32 + 400 = 432.
				meshlet.vertex_offset += static_cast<uint32_t>(records / 4);
				meshlet.triangle_offset += static_cast<uint32_t>(triangles_at);
			}
			meshlets.resize(triangles_at + packed.meshlet_triangles.size());
			copyBytes(meshlets.data(), packed.meshlets.data(), records);
			copyBytes(meshlets.data() + records, packed.meshlet_vertices.data(), packed.meshlet_vertices.size() * 4);
			copyBytes(meshlets.data() + triangles_at, packed.meshlet_triangles.data(), packed.meshlet_triangles.size());
		}
		if(vertices.size() > Buffer::MaxSize || indices.size() > Buffer::MaxSize || meshlets.size() > Buffer::MaxSize) return fail("create", "the model is larger than a buffer");

		bool writable = (flags & FlagBufferWrite) != 0;
		making = bufferFlags(flags, Buffer::FlagVertex);
		if(!create_vertex_buffer(device, vertices.data(), vertices.size(), writable)) return fail("create", "the vertex buffer was not made");
		making = bufferFlags(flags, Buffer::FlagIndex);
		if(!create_index_buffer(device, indices.data(), indices.size(), writable)) return fail("create", "the index buffer was not made");
		// Without meshlets no third buffer is made, and the handle stays empty from the reset.
		if(!meshlets.empty()) {
			making = bufferFlags(flags, Buffer::FlagStorage);
			if(!create_meshlet_buffer(device, meshlets.data(), meshlets.size(), writable)) return fail("create", "the meshlet buffer was not made");
		}
		state->flags = flags;
		state->streams = std::move(packed.streams);
		state->geometries = std::move(packed.geometries);
		state->num_vertices = packed.num_vertices;
		state->num_indices = static_cast<uint32_t>(packed.indices.size());
		state->num_meshlets = static_cast<uint32_t>(packed.meshlets.size());
		state->index_format = format;
		state->created = true;
		if(flags & FlagVerbose) {
			Log::printf(Log::Message, "MeshModel::create(): %u geometries, %u vertices, %u indices, %u meshlets\n", static_cast<uint32_t>(state->geometries.size()),
				state->num_vertices, state->num_indices, state->num_meshlets);
		}
		return true;
	} catch(const std::bad_alloc &) {
		// Memory can run out after some buffers exist, so the reset drops those as well.
		state->reset();
		return fail("create", "out of memory");
	}
}

// A failed create leaves no buffer behind.
#define KALVOREN_MODEL_BUFFER(HOOK, CALLBACK, BUFFER) \
	bool MeshModel::HOOK(const Device &device, const void *data, size_t size, bool flag) { \
		if(makeBuffer(device, state->CALLBACK, data, size, flag, state->BUFFER)) return true; \
		state->reset(); \
		return false; \
	}
// Each hook stores its buffer in State. On failure it resets the whole State, so a failed index
// buffer also releases the vertex buffer held from the step before.
KALVOREN_MODEL_BUFFER(create_vertex_buffer, vertex_callback, vertex_buffer)
KALVOREN_MODEL_BUFFER(create_index_buffer, index_callback, index_buffer)
KALVOREN_MODEL_BUFFER(create_meshlet_buffer, meshlet_callback, meshlet_buffer)
#undef KALVOREN_MODEL_BUFFER

void MeshModel::setVertexBufferCallback(const CreateCallback &func) { state->vertex_callback = func; }
void MeshModel::setIndexBufferCallback(const CreateCallback &func) { state->index_callback = func; }
void MeshModel::setMeshBufferCallback(const CreateCallback &func) { state->meshlet_callback = func; }

// Binds the model for drawing, with the pipeline only if one is given. It does nothing until a
// create has succeeded.
void MeshModel::setBuffers(Command &command, uint32_t index, const Pipeline *pipeline) const {
	Journal::record("MeshModel::setBuffers(%u, %s)", index, pipeline ? "pipeline" : "null");
	if(!state->created) return;
	if(pipeline != nullptr) {
		Pipeline bound = *pipeline;
		command.setPipeline(bound);
	}
	for(size_t s = 0; s < state->streams.size(); s++) {
		// Stops at the last binding slot, and the 64-bit sum keeps a large index from wrapping to
		// a low slot.
		if(uint64_t(index) + s >= Command::MaxBindings) break;
		// All streams live in the same buffer and differ only in the byte offset, with stream s in
		// slot index + s.
		command.setVertexBuffer(index + static_cast<uint32_t>(s), state->vertex_buffer, state->streams[s].offset);
	}
	command.setIndexBuffer(state->index_format, state->index_buffer);
}

namespace {

// Issues one draw for a range and skips empty ones, such as a material without triangles.
void drawRange(Command &command, const Range &range, uint32_t geometry_base, bool meshlets, uint32_t num_instances, uint32_t base_instance) {
	if(meshlets) {
		if(range.num_meshlets != 0) command.drawMesh(range.num_meshlets, num_instances);
	} else if(range.num_indices != 0) {
		// The base vertex is the geometry's even when a single material is drawn, because
		// packGroup() stored the indices relative to it. Using the material's own base would add
		// its shift twice.
		command.drawElementsInstanced(range.num_indices, range.base_index, static_cast<int32_t>(geometry_base), num_instances, base_instance);
	}
}

void drawMaterial(const MeshModel::State &state, Command &command, uint32_t geometry, uint32_t material, uint32_t num_instances, uint32_t base_instance) {
	const Range *range = state.material(geometry, material);
	// A number out of range is logged and nothing is drawn. A model that was not created has no
	// geometries, so it ends here too.
	if(range == nullptr) {
		fail("draw", "no material %u of geometry %u", material, geometry);
		return;
	}
	drawRange(command, *range, state.geometries[geometry].base_vertex, (state.flags & MeshModel::FlagMeshlets) != 0, num_instances, base_instance);
}

void drawGeometry(const MeshModel::State &state, Command &command, uint32_t geometry, uint32_t num_instances, uint32_t base_instance) {
	const GeometryRange *range = state.geometry(geometry);
	if(range == nullptr) {
		fail("draw", "no geometry %u", geometry);
		return;
	}
	drawRange(command, *range, range->base_vertex, (state.flags & MeshModel::FlagMeshlets) != 0, num_instances, base_instance);
}

} // namespace

void MeshModel::draw(Command &command, uint32_t geometry, uint32_t material) const {
	Journal::record("MeshModel::draw(%u, %u)", geometry, material);
	drawMaterial(*state, command, geometry, material, 1, 0);
}

void MeshModel::draw(Command &command, uint32_t geometry) const {
	Journal::record("MeshModel::draw(%u)", geometry);
	drawGeometry(*state, command, geometry, 1, 0);
}

void MeshModel::draw(Command &command) const {
	Journal::record("MeshModel::draw()");
	// Uses the geometry ranges rather than the materials, so triangles of no material are drawn as
	// well. An empty model draws nothing and logs nothing.
	for(const GeometryRange &range : state->geometries) drawRange(command, range, range.base_vertex, (state->flags & FlagMeshlets) != 0, 1, 0);
}

void MeshModel::drawInstanced(Command &command, uint32_t geometry, uint32_t material, uint32_t num_instances, uint32_t base_instance) const {
	Journal::record("MeshModel::drawInstanced(%u, %u, %u, %u)", geometry, material, num_instances, base_instance);
	drawMaterial(*state, command, geometry, material, num_instances, base_instance);
}

void MeshModel::drawInstanced(Command &command, uint32_t geometry, uint32_t num_instances, uint32_t base_instance) const {
	Journal::record("MeshModel::drawInstanced(%u, %u, %u)", geometry, num_instances, base_instance);
	drawGeometry(*state, command, geometry, num_instances, base_instance);
}

// Counts vertices after merging. Groups are merged separately, so a vertex shared by two materials
// counts twice.
uint32_t MeshModel::getNumVertices() const { return state->num_vertices; }
uint32_t MeshModel::getNumVertexBuffers() const { return static_cast<uint32_t>(state->streams.size()); }
uint32_t MeshModel::getVertexBufferStride(uint32_t index) const { return index < state->streams.size() ? state->streams[index].stride : 0; }
size_t MeshModel::getVertexBufferOffset(uint32_t index) const { return index < state->streams.size() ? state->streams[index].offset : 0; }
Buffer MeshModel::getVertexBuffer() const { return state->vertex_buffer; }
uint32_t MeshModel::getNumIndices() const { return state->num_indices; }
Format MeshModel::getIndexFormat() const { return state->index_format; }
Buffer MeshModel::getIndexBuffer() const { return state->index_buffer; }
uint32_t MeshModel::getNumMeshlets() const { return state->num_meshlets; }
Buffer MeshModel::getMeshletBuffer() const { return state->meshlet_buffer; }
uint32_t MeshModel::getNumGeometries() const { return static_cast<uint32_t>(state->geometries.size()); }

// These getters return 0 for a number out of range, so a base of 0 alone does not show that the
// geometry or material exists.
#define KALVOREN_MODEL_GEOMETRY(NAME, FIELD) \
	uint32_t MeshModel::NAME(uint32_t geometry) const { \
		const GeometryRange *range = state->geometry(geometry); \
		return range != nullptr ? uint32_t(range->FIELD) : 0; \
	}
#define KALVOREN_MODEL_MATERIAL(NAME, FIELD) \
	uint32_t MeshModel::NAME(uint32_t geometry, uint32_t material) const { \
		const Range *range = state->material(geometry, material); \
		return range != nullptr ? uint32_t(range->FIELD) : 0; \
	}
// Base values count from the start of the model's buffers. A material's base vertex tells where
// its vertices lie, but its indices still count from the geometry's base vertex.
KALVOREN_MODEL_GEOMETRY(getNumGeometryIndices, num_indices)
KALVOREN_MODEL_GEOMETRY(getNumGeometryVertices, num_vertices)
KALVOREN_MODEL_GEOMETRY(getNumGeometryMeshlets, num_meshlets)
KALVOREN_MODEL_GEOMETRY(getGeometryBaseIndex, base_index)
KALVOREN_MODEL_GEOMETRY(getGeometryBaseVertex, base_vertex)
KALVOREN_MODEL_GEOMETRY(getGeometryBaseMeshlet, base_meshlet)
KALVOREN_MODEL_GEOMETRY(getNumMaterials, materials.size())
KALVOREN_MODEL_MATERIAL(getNumMaterialIndices, num_indices)
KALVOREN_MODEL_MATERIAL(getNumMaterialVertices, num_vertices)
KALVOREN_MODEL_MATERIAL(getNumMaterialMeshlets, num_meshlets)
KALVOREN_MODEL_MATERIAL(getMaterialBaseIndex, base_index)
KALVOREN_MODEL_MATERIAL(getMaterialBaseVertex, base_vertex)
KALVOREN_MODEL_MATERIAL(getMaterialBaseMeshlet, base_meshlet)
#undef KALVOREN_MODEL_GEOMETRY
#undef KALVOREN_MODEL_MATERIAL

size_t MeshModel::getMemory() const {
	// Adds up the buffer sizes only. The range tables kept in State are not included.
	size_t ret = 0;
	for(const Buffer *buffer : {&state->vertex_buffer, &state->index_buffer, &state->meshlet_buffer}) ret += buffer->getSize();
	return ret;
}

} // namespace Kalvoren
