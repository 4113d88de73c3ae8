/*
 * Builds a MeshModel from geometries, meshes, lists and files, reads its buffers back from the
 * Device and compares the triangles they draw with those of the source. Both sides become
 * multisets of corner positions, so index width, vertex sharing and triangle order do not matter,
 * while a lost, doubled or flipped triangle does. Recorder callbacks copy the bytes handed to them
 * during a create and note the calling thread. Draw calls are checked through the journal, which
 * is cleared and enabled before the draws are made and read as text afterwards.
 */
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>
#include <Kalvoren/MeshModel.h>

#include "MeshGrid.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

using namespace Kalvoren;

namespace {

// The element count is rounded down, so trailing bytes that do not fill a Type are left out. A
// failed read marks the test as failed without stopping it, and the caller still gets a vector of
// the expected length.
template <class Type> std::vector<Type> read(const Device &device, Buffer buffer) {
	std::vector<Type> ret(buffer.getSize() / sizeof(Type));
	EXPECT_TRUE(device.getBuffer(buffer, ret.data(), ret.size() * sizeof(Type)));
	return ret;
}

using Triangle = std::array<float, 9>;

// The triangles a geometry range draws, as corner positions (first stream, RGBf32 at offset 0),
// each rotated to start at its smallest corner.
std::multiset<Triangle> drawnTriangles(const Device &device, const MeshModel &model, uint32_t geometry) {
	std::vector<uint8_t> vertices = read<uint8_t>(device, model.getVertexBuffer());
	std::vector<uint8_t> indices = read<uint8_t>(device, model.getIndexBuffer());
	uint32_t stride = model.getVertexBufferStride(0), size = getFormatPixelSize(model.getIndexFormat());
	std::multiset<Triangle> ret;
	for(uint32_t i = 0; i < model.getNumGeometryIndices(geometry); i += 3) {
		std::array<std::array<float, 3>, 3> corners;
		for(uint32_t k = 0; k < 3; k++) {
			// Starts at zero because a 16-bit index fills just two of the four bytes. The copy
			// puts them in the low half, which relies on little-endian byte order.
			uint32_t index = 0;
			std::memcpy(&index, &indices[size_t(model.getGeometryBaseIndex(geometry) + i + k) * size], size);
			// Stored indices are relative to the geometry's base vertex. With base vertex 4,
			// stride 12 and stream offset 0, index 0 is read from byte 48.
			size_t at = model.getVertexBufferOffset(0) + size_t(model.getGeometryBaseVertex(geometry) + index) * stride;
			EXPECT_LE(at + 12, vertices.size());
			std::memcpy(corners[k].data(), &vertices[at], 12);
		}
		// Rotating keeps the cyclic order: (b, c, a) and (a, b, c) end up equal, but the opposite
		// winding (a, c, b) stays different, so a flipped triangle is noticed.
		uint32_t first = uint32_t(std::min_element(corners.begin(), corners.end()) - corners.begin());
		Triangle triangle;
		for(uint32_t k = 0; k < 3; k++) std::memcpy(&triangle[k * 3], corners[(first + k) % 3].data(), 12);
		ret.insert(triangle);
	}
	return ret;
}

// Gives the source side in the same rotated form as drawnTriangles, so the two results compare
// directly. The position indices are read as a triangle list, and a tail of fewer than three is
// ignored.
std::multiset<Triangle> sourceTriangles(const MeshGeometry &geometry) {
	MeshAttribute position = geometry.getAttribute(MeshAttribute::TypePosition);
	MeshIndices indices = position.getIndices();
	std::multiset<Triangle> ret;
	for(uint32_t i = 0; i + 3 <= indices.getSize(); i += 3) {
		std::array<std::array<float, 3>, 3> corners;
		for(uint32_t k = 0; k < 3; k++) {
			Vector4f v = position.getVector(indices.get(i + k));
			corners[k] = {v.x, v.y, v.z};
		}
		uint32_t first = uint32_t(std::min_element(corners.begin(), corners.end()) - corners.begin());
		Triangle triangle;
		for(uint32_t k = 0; k < 3; k++) std::memcpy(&triangle[k * 3], corners[(first + k) % 3].data(), 12);
		ret.insert(triangle);
	}
	return ret;
}

// One call of a create callback. The bytes are a copy, so they can be compared after the call has
// returned, and the thread tells a pool thread from the caller.
struct Call {
	std::vector<uint8_t> bytes;
	bool flag;
	std::thread::id thread;
};

// A callback that keeps what it was given and answers as told.
MeshModel::CreateCallback recorder(std::vector<Call> &calls, bool answer = true) {
	// The vector is held by reference and must exist whenever the model may call back. The push is
	// not locked, so callbacks that can run at the same time need a vector each.
	return MeshModel::CreateCallback([&calls, answer](const void *data, size_t size, bool flag) {
		const uint8_t *bytes = static_cast<const uint8_t *>(data);
		calls.push_back({std::vector<uint8_t>(bytes, bytes + size), flag, std::this_thread::get_id()});
		return answer;
	});
}

} // namespace

TEST(MeshModel, EmptyModelAnswersNothing) {
	MeshModel model;
	EXPECT_STREQ(model.getClassName(), "MeshModel");
	EXPECT_FALSE(model.isCreated());
	EXPECT_EQ(model.getFlags(), MeshModel::FlagNone);
	// The counts are unsigned and cannot cancel out as signed ones could, so one sum checks all
	// four for zero.
	EXPECT_EQ(model.getNumVertices() + model.getNumIndices() + model.getNumMeshlets() + model.getNumGeometries(), 0u);
	EXPECT_FALSE(model.getVertexBuffer().isValidPtr());
	EXPECT_FALSE(model.getIndexBuffer().isValidPtr());
	EXPECT_EQ(model.getIndexFormat(), FormatUnknown);
	EXPECT_EQ(model.getVertexBufferStride(0) + model.getNumMaterials(0) + model.getMaterialBaseIndex(0, 0), 0u);
	EXPECT_EQ(model.getMemory(), 0u);
	Device device;
	Command command = device.createCommand();
	// Drawing and binding have to be accepted on an empty model, even with arguments that match
	// nothing it holds, and must leave the command without draws.
	model.draw(command);
	model.draw(command, 3, 4);
	model.setBuffers(command, 70);
	EXPECT_EQ(command.getNumDraws(), 0u);
}

TEST(MeshModel, GeometryPackedWithCallbacks) {
	Device device;
	Pipeline pipeline;
	MeshModel model;
	std::vector<Call> vertex_calls, index_calls, meshlet_calls;
	// The callbacks are set first because they run inside create.
	model.setVertexBufferCallback(recorder(vertex_calls));
	model.setIndexBufferCallback(recorder(index_calls));
	model.setMeshBufferCallback(recorder(meshlet_calls));
	// Two by two quads give 3 * 3 = 9 positions and 8 triangles, hence the 24 indices expected
	// below.
	MeshGeometry geometry = grid(2);
	ASSERT_TRUE(model.create(device, pipeline, geometry));
	EXPECT_TRUE(model.isCreated());
	EXPECT_EQ(model.getFlags(), MeshModel::DefaultFlags);
	// positions only as RGBf32 without pipeline attributes, shared corners once
	EXPECT_EQ(model.getNumVertexBuffers(), 1u);
	EXPECT_EQ(model.getVertexBufferStride(0), 12u);
	EXPECT_EQ(model.getNumVertices(), 9u);
	EXPECT_EQ(model.getNumIndices(), 24u);
	EXPECT_EQ(model.getIndexFormat(), FormatRu16);
	EXPECT_EQ(model.getNumGeometries(), 1u);
	EXPECT_EQ(model.getNumMaterials(0), 1u);
	EXPECT_EQ(model.getNumMaterialIndices(0, 0), 24u);
	EXPECT_EQ(model.getNumMeshlets(), 0u);
	// 108 bytes of vertices and 48 of indices, 156 together.
	EXPECT_EQ(model.getMemory(), 9u * 12 + 24 * 2);
	EXPECT_EQ(drawnTriangles(device, model, 0), sourceTriangles(geometry));
	// each callback saw its buffer's bytes; no meshlets were asked for
	ASSERT_EQ(vertex_calls.size(), 1u);
	ASSERT_EQ(index_calls.size(), 1u);
	EXPECT_TRUE(meshlet_calls.empty());
	EXPECT_EQ(vertex_calls[0].bytes, read<uint8_t>(device, model.getVertexBuffer()));
	EXPECT_EQ(index_calls[0].bytes, read<uint8_t>(device, model.getIndexBuffer()));
	EXPECT_FALSE(vertex_calls[0].flag);
	EXPECT_TRUE(model.getVertexBuffer().getFlags() & Buffer::FlagVertex);
	EXPECT_TRUE(model.getIndexBuffer().getFlags() & Buffer::FlagIndex);

	// the flags choose the index size, the buffer flags and the callbacks' flag
	ASSERT_TRUE(model.create(device, pipeline, geometry, MeshModel::FlagIndices32 | MeshModel::FlagBufferWrite | MeshModel::FlagDirect));
	EXPECT_EQ(model.getIndexFormat(), FormatRu32);
	// One vertex for each of the 24 indices, where the first create shared them down to 9. The
	// triangle comparison below still holds because it looks at positions and not at indices.
	EXPECT_EQ(model.getNumVertices(), 24u);
	// The callbacks stay set from one create to the next, so back() is the call made by the second
	// one.
	EXPECT_TRUE(vertex_calls.back().flag);
	EXPECT_TRUE(model.getVertexBuffer().getFlags() & Buffer::FlagWrite);
	EXPECT_EQ(drawnTriangles(device, model, 0), sourceTriangles(geometry));
	model.clear();
	EXPECT_FALSE(model.isCreated());
	EXPECT_EQ(model.getNumIndices(), 0u);
}

TEST(MeshModel, MeshAndListRanges) {
	Device device;
	Pipeline pipeline;
	Mesh mesh;
	// The small grid has 4 positions and 2 triangles, the large one 16 positions and 18 triangles,
	// which makes 6 and 54 indices.
	MeshGeometry small = grid(1, "small"), large = grid(3, "large");
	mesh.addGeometry(small);
	mesh.addGeometry(large);
	MeshModel from_mesh, from_list;
	ASSERT_TRUE(from_mesh.create(device, pipeline, mesh, MeshModel::FlagNone));
	Array<MeshGeometry> list;
	list.append(small);
	list.append(large);
	ASSERT_TRUE(from_list.create(device, pipeline, list, MeshModel::FlagNone));
	// Both ways of passing the geometries must lay them out one after the other: the second starts
	// at index 6 and vertex 4, where the first ends, and 4 + 16 gives the 20 vertices.
	for(const MeshModel *model : {&from_mesh, &from_list}) {
		EXPECT_EQ(model->getNumGeometries(), 2u);
		EXPECT_EQ(model->getNumGeometryIndices(0), 6u);
		EXPECT_EQ(model->getNumGeometryVertices(0), 4u);
		EXPECT_EQ(model->getGeometryBaseIndex(1), 6u);
		EXPECT_EQ(model->getGeometryBaseVertex(1), 4u);
		EXPECT_EQ(model->getNumGeometryIndices(1), 54u);
		EXPECT_EQ(model->getNumGeometryVertices(1), 16u);
		EXPECT_EQ(model->getNumVertices(), 20u);
		// One past the last geometry answers zero instead of failing.
		EXPECT_EQ(model->getNumGeometryIndices(2), 0u);
		// The second geometry is the one worth drawing here, since its base index and base vertex
		// are not zero and a mistake in either would show.
		EXPECT_EQ(drawnTriangles(device, *model, 1), sourceTriangles(large));
	}
}

TEST(MeshModel, MaterialsOrderTheTriangles) {
	Device device;
	Pipeline pipeline;
	MeshGeometry geometry = grid(2);
	// material 0 takes triangles 5 and 1, material 1 triangle 2 (and 5 again, kept by the first)
	const std::vector<std::vector<uint32_t>> primitives = {{5, 1}, {2, 5}};
	for(uint32_t m = 0; m < primitives.size(); m++) {
		// Constructing the material on the geometry is what adds it there; the count of 2 after
		// the loop depends on that.
		MeshMaterial material(geometry, m == 0 ? "red" : "blue");
		// These indices are triangle numbers, not vertex numbers: {5, 1} stands for two triangles
		// and so for six drawn indices.
		MeshIndices indices(MeshIndices::TypeMaterial, FormatRu32, uint32_t(primitives[m].size()));
		for(uint32_t i = 0; i < primitives[m].size(); i++) indices.set(i, primitives[m][i]);
		material.setIndices(indices);
	}
	ASSERT_EQ(geometry.getNumMaterials(), 2u);
	MeshModel model;
	ASSERT_TRUE(model.create(device, pipeline, geometry));
	EXPECT_EQ(model.getNumMaterials(0), 2u);
	// Material 0 keeps both of its triangles, 2 * 3 = 6 indices. Triangle 5 is then taken, so
	// material 1 is left with triangle 2 alone, 3 indices that start at 6.
	EXPECT_EQ(model.getNumMaterialIndices(0, 0), 6u);
	EXPECT_EQ(model.getNumMaterialIndices(0, 1), 3u);
	EXPECT_EQ(model.getMaterialBaseIndex(0, 1), 6u);
	EXPECT_EQ(model.getNumMaterialVertices(0, 1), 3u);
	// The two materials do not share vertices: the second run begins where the first one ends.
	EXPECT_EQ(model.getMaterialBaseVertex(0, 1), model.getNumMaterialVertices(0, 0));
	// the triangles of no material still belong to the geometry
	EXPECT_EQ(model.getNumGeometryIndices(0), 24u);
	// The materials account for 6 + 3 of the 24 indices, and the other 15 are the five triangles
	// nobody named. The order differs from the source, which a multiset does not mind.
	EXPECT_EQ(drawnTriangles(device, model, 0), sourceTriangles(geometry));
	// without the flag the materials are not looked at
	ASSERT_TRUE(model.create(device, pipeline, geometry, MeshModel::FlagNone));
	EXPECT_EQ(model.getNumMaterials(0), 1u);
	EXPECT_EQ(model.getNumVertices(), 9u);
}

TEST(MeshModel, PipelineLayoutStreams) {
	Device device;
	Pipeline pipeline;
	// positions and normals interleaved in stream 0, texture coordinates in stream 1
	ASSERT_NE(pipeline.addAttribute(Pipeline::AttributePosition, FormatRGBf32, 0, 0, 24), 0xffffffffu);
	// After the format come stream, offset and stride. The normal starts behind the 12 bytes of
	// the position and ends at 24, which fills the stride exactly.
	ASSERT_NE(pipeline.addAttribute(Pipeline::AttributeNormal, FormatRGBf32, 0, 12, 24), 0xffffffffu);
	ASSERT_NE(pipeline.addAttribute(Pipeline::AttributeTexCoord, FormatRGf32, 1, 0, 8), 0xffffffffu);
	MeshGeometry geometry = grid(1);
	ASSERT_GT(geometry.createNormals(), 0u);
	MeshModel model;
	ASSERT_TRUE(model.create(device, pipeline, geometry));
	ASSERT_EQ(model.getNumVertexBuffers(), 2u);
	EXPECT_EQ(model.getVertexBufferStride(0), 24u);
	EXPECT_EQ(model.getVertexBufferStride(1), 8u);
	EXPECT_EQ(model.getVertexBufferOffset(0), 0u);
	// Both streams live in one buffer, one behind the other, so the second starts after four
	// vertices of 24 bytes, at byte 96.
	EXPECT_EQ(model.getVertexBufferOffset(1), 4u * 24);
	EXPECT_EQ(model.getVertexBufferStride(2), 0u);
	std::vector<float> vertices = read<float>(device, model.getVertexBuffer());
	ASSERT_EQ(vertices.size(), 4u * 6 + 4 * 2);
	// A vertex of stream 0 is six floats, with the normal's z at place 5. Stream 1 starts at float
	// 96 / 4 = 24 and has two floats per vertex.
	for(uint32_t v = 0; v < 4; v++) {
		// the flat grid's normals point along z; there are no texture coordinates
		EXPECT_FLOAT_EQ(std::fabs(vertices[v * 6 + 5]), 1.0f);
		EXPECT_EQ(vertices[24 + v * 2] + vertices[24 + v * 2 + 1], 0.0f);
	}
	EXPECT_EQ(drawnTriangles(device, model, 0), sourceTriangles(geometry));

	// an attribute that does not fit its stream makes no model
	Pipeline bad;
	// The attribute would end at byte 12 + 16 = 28, past the stride of 16.
	bad.addAttribute(Pipeline::AttributePosition, FormatRGBAf32, 0, 12, 16);
	EXPECT_FALSE(model.create(device, bad, geometry));
	// The model still held the two streams built above, so this also shows that a failed create
	// does not keep the old contents.
	EXPECT_FALSE(model.isCreated());
}

TEST(MeshModel, MeshletsStayWithinTheirLimits) {
	Device device;
	Pipeline pipeline;
	// 81 positions and 128 triangles exceed both limits of 64 and 84, so one meshlet cannot hold
	// the grid.
	MeshGeometry geometry = grid(8);
	MeshModel model;
	std::vector<Call> calls;
	model.setMeshBufferCallback(recorder(calls));
	ASSERT_TRUE(model.create(device, pipeline, geometry, MeshModel::FlagMeshlet64x84));
	ASSERT_GT(model.getNumMeshlets(), 1u);
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(model.getNumGeometryMeshlets(0), model.getNumMeshlets());
	std::vector<uint8_t> bytes = read<uint8_t>(device, model.getMeshletBuffer());
	EXPECT_EQ(calls[0].bytes, bytes);
	std::vector<uint8_t> vertices = read<uint8_t>(device, model.getVertexBuffer());
	std::multiset<Triangle> triangles;
	for(uint32_t m = 0; m < model.getNumMeshlets(); m++) {
		// The buffer begins with one 16-byte record per meshlet: the start of its vertex list in
		// 32-bit words, the byte offset of its triangle corners, the vertex count and the triangle
		// count. Both positions are measured from the start of the buffer.
		uint32_t record[4];
		std::memcpy(record, &bytes[m * 16], 16);
		EXPECT_LE(record[2], 64u);
		EXPECT_LE(record[3], 84u);
		for(uint32_t t = 0; t < record[3]; t++) {
			std::array<std::array<float, 3>, 3> corners;
			for(uint32_t k = 0; k < 3; k++) {
				// A corner is a single byte that picks an entry of the meshlet's own vertex list,
				// so it must stay below the vertex count. The entry found there is the 32-bit
				// number of a vertex in the model's vertex buffer.
				uint32_t local = bytes[record[1] + t * 3 + k], vertex = 0;
				ASSERT_LT(local, record[2]);
				std::memcpy(&vertex, &bytes[size_t(record[0] + local) * 4], 4);
				std::memcpy(corners[k].data(), &vertices[size_t(vertex) * 12], 12);
			}
			uint32_t first = uint32_t(std::min_element(corners.begin(), corners.end()) - corners.begin());
			Triangle triangle;
			for(uint32_t k = 0; k < 3; k++) std::memcpy(&triangle[k * 3], corners[(first + k) % 3].data(), 12);
			triangles.insert(triangle);
		}
	}
	// Taken together the meshlets must hold each source triangle as often as the source does, so
	// one that was split between meshlets twice or dropped would fail here.
	EXPECT_EQ(triangles, sourceTriangles(geometry));
}

TEST(MeshModel, BadInputFailsAndLeavesNothing) {
	Device device;
	Pipeline pipeline;
	Context other(PlatformD3D12);
	Device foreign(other);
	MeshGeometry positions_only("bare");
	MeshAttribute position(MeshAttribute::TypePosition, FormatRGBf32, 3);
	positions_only.addAttribute(position);
	MeshGeometry past("past");
	MeshAttribute few(MeshAttribute::TypePosition, FormatRGBf32, 2);
	MeshIndices indices(MeshIndices::TypeTriangle, FormatRu32, 3);
	// Corner index 5 lies beyond the two positions, whose valid indices are 0 and 1.
	indices.set(0, 0, 1, 5);
	past.addAttribute(few, indices);
	Array<MeshGeometry> with_empty;
	with_empty.append(grid(1));
	with_empty.append(MeshGeometry("empty"));
	Array<MeshGeometry> nothing;
	Pipeline empty_pipeline;
	// A default Pipeline is usable, as the other tests show, so the handle has to be emptied by
	// hand for this case.
	empty_pipeline.clearPtr();
	MeshModel model;
	// The lambdas refer to the locals above and share one model, and they run in the loop further
	// down. For the 16-bit case, grid(260) has 261 * 261 = 68121 positions, more than the 65536
	// that 16 bits can number.
	struct Case {
		const char *what;
		std::function<bool()> create;
	} cases[] = {
		{"empty geometry", [&] { return model.create(device, pipeline, MeshGeometry("empty")); }},
		{"positions without indices", [&] { return model.create(device, pipeline, positions_only); }},
		{"index past the positions", [&] { return model.create(device, pipeline, past); }},
		{"list with an empty geometry", [&] { return model.create(device, pipeline, with_empty); }},
		{"empty list", [&] { return model.create(device, pipeline, nothing); }},
		{"empty mesh", [&] { return model.create(device, pipeline, Mesh()); }},
		{"device of another platform", [&] { return model.create(device.createDevice(7), pipeline, grid(1)); }},
		{"foreign device", [&] { return model.create(foreign, pipeline, grid(1)); }},
		{"empty pipeline", [&] { return model.create(device, empty_pipeline, grid(1)); }},
		{"16-bit indices for too many vertices", [&] { return model.create(device, pipeline, grid(260), MeshModel::FlagIndices16); }},
		{"missing file", [&] { return model.create(device, pipeline, "/nonexistent/model.obj"); }},
		{"null name", [&] { return model.create(device, pipeline, static_cast<const char *>(nullptr)); }},
	};
	// The failures below are expected, so their messages are kept out of the test output until the
	// loop is done.
	Log::Level level = Log::getLevel();
	Log::setLevel(Log::Fatal);
	for(const Case &c : cases) {
		// Every case starts from a good model; otherwise the checks after the failure could pass
		// on a model that was empty all along.
		ASSERT_TRUE(model.create(device, pipeline, grid(1)));
		EXPECT_FALSE(c.create()) << c.what;
		EXPECT_FALSE(model.isCreated()) << c.what;
		EXPECT_EQ(model.getMemory(), 0u) << c.what;
	}
	Log::setLevel(level);
}

TEST(MeshModel, RefusingCallbackFailsTheCreate) {
	Device device;
	Pipeline pipeline;
	MeshModel model;
	std::vector<Call> calls;
	model.setIndexBufferCallback(recorder(calls, false));
	Log::Level level = Log::getLevel();
	Log::setLevel(Log::Fatal);
	EXPECT_FALSE(model.create(device, pipeline, grid(2)));
	Log::setLevel(level);
	// The refusal ends the create, and the callback is not asked a second time.
	EXPECT_EQ(calls.size(), 1u);
	EXPECT_FALSE(model.isCreated());
	// The vertex buffer has to go as well, although it was the index callback that refused.
	EXPECT_FALSE(model.getVertexBuffer().isValidPtr());
	// an empty function removes the callback
	model.setIndexBufferCallback(MeshModel::CreateCallback());
	EXPECT_TRUE(model.create(device, pipeline, grid(2)));
	// Still the one call from before, since the removed callback was not run by the successful
	// create.
	EXPECT_EQ(calls.size(), 1u);
}

TEST(MeshModel, DrawsRecordIntoTheCommand) {
	Device device;
	Pipeline pipeline;
	Mesh mesh;
	MeshGeometry first = grid(1), second = grid(2);
	mesh.addGeometry(first);
	mesh.addGeometry(second);
	MeshModel model;
	ASSERT_TRUE(model.create(device, pipeline, mesh));
	Command command = device.createCommand();
	// The journal is shared by the whole program, so entries left by earlier work are dropped
	// before recording starts.
	Journal::clear();
	Journal::setEnabled(true);
	model.setBuffers(command, 2);
	model.draw(command);
	model.draw(command, 1);
	// With four numbers these are geometry, material, instance count and first instance. The next
	// call leaves out the material: geometry 0, five instances starting at 1.
	model.drawInstanced(command, 1, 0, 3, 2);
	model.drawInstanced(command, 0, 5, 1);
	model.draw(command, 2);
	const std::string text = kalvoren_journal_text();
	Journal::setEnabled(false);
	// The command's entry lists index count, base index, base vertex, instance count and first
	// instance. Geometry 1 appears as 24, 6, 4 because geometry 0 takes up 6 indices and 4
	// vertices, and a plain draw is recorded as one instance starting at 0.
	for(const char *entry : {"MeshModel::setBuffers(2, null)", "Command::setIndexBuffer(", "Command::drawElementsInstanced(6, 0, 0, 1, 0)",
			"Command::drawElementsInstanced(24, 6, 4, 1, 0)", "Command::drawElementsInstanced(24, 6, 4, 3, 2)", "Command::drawElementsInstanced(6, 0, 0, 5, 1)",
			"MeshModel::drawInstanced(1, 0, 3, 2)", "MeshModel::drawInstanced(0, 5, 1)", "MeshModel::draw(2)"}) {
		// The entries are searched for as parts of the text, so neither their order nor their
		// number is checked.
		EXPECT_NE(text.find(entry), std::string::npos) << entry << "\n" << text;
	}
	// geometry 2 does not exist: nothing drawn for it
	EXPECT_EQ(text.find("Command::drawElementsInstanced(0,"), std::string::npos);
}

TEST(MeshModel, LoadRunsOnThePool) {
	TempFolder folder;
	std::string name = folder.path("grid.mesh");
	ASSERT_TRUE(savedGrid(2, name));
	Device device;
	Pipeline pipeline;
	MeshModel model;
	std::vector<Call> calls;
	model.setVertexBufferCallback(recorder(calls));
	Async pool;
	ASSERT_TRUE(pool.init(2));
	// The load has finished by the time it returns, even with a pool, which is why the counts and
	// the recorded calls can be read right after it.
	ASSERT_TRUE(model.load(device, pipeline, name.c_str(), MeshModel::DefaultFlags, &pool));
	EXPECT_EQ(model.getNumIndices(), 24u);
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_NE(calls[0].thread, std::this_thread::get_id());
	ASSERT_TRUE(model.load(device, pipeline, name.c_str()));
	// Without a pool the same load calls back on the caller's own thread.
	EXPECT_EQ(calls.back().thread, std::this_thread::get_id());
	pool.shutdown();
}
