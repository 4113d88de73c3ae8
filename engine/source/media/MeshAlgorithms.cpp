#include <Kalvoren/MeshAlgorithms.h>

#include "libraries/MeshOptimizerLibrary.h"
#include "source/AsyncParts.h"
#include "source/media/MeshObjects.h"


#include <cmath>
#include <map>
#include <atomic>
#include <unordered_set>

namespace Kalvoren {

namespace {

// Calls the progress function; false stops the work, and no call follows.
//
// Where one thread reports, it calls the function itself (operator()). The parts of a pooled call
// report each of their steps from several threads (step, of steps in all): the calls still go one
// at a time, and the k-th of them is given k * 100 / steps, so the values rise; but no thread
// waits while another runs the script.
// A step that comes while a call runs is left to the thread that runs it, which makes the call
// once its own returns: a script that waits for its pool, or runs the call's other parts itself
// meanwhile, is never waited for by the parts it waits for, nor called inside itself. The thread
// that runs the calls is one of the call's parts, which the call waits for, so every step is
// reported before the call returns. The state is one word, so a fork finds no lock of it held.
class Progress {
public:
	explicit Progress(const Function<bool(uint32_t)> *func) : func(func != nullptr && !func->empty() ? func : nullptr) {}
	bool operator()(uint32_t value) {
		if(func == nullptr) return true;
		return !stopped.load(std::memory_order_acquire) && call(value);
	}
	bool step(uint32_t steps) {
		if(func == nullptr) return true;
		uint64_t seen = state.load(std::memory_order_relaxed);
		// a call runs: one more step for it to report; else this thread runs the calls
		while(!state.compare_exchange_weak(seen, (seen & Running) != 0 ? seen + 1 : Running, std::memory_order_acq_rel)) {
		}
		if((seen & Running) == 0) {
			for(;;) {
				reported++;
				if(!stopped.load(std::memory_order_acquire)) call(static_cast<uint32_t>(uint64_t(reported) * 100 / std::max(steps, 1u)));
				seen = state.load(std::memory_order_relaxed);
				while(!state.compare_exchange_weak(seen, (seen & Waiting) != 0 ? seen - 1 : 0, std::memory_order_acq_rel)) {
				}
				if((seen & Waiting) == 0) break;
			}
		}
		return !stopped.load(std::memory_order_acquire);
	}
	bool isStopped() const { return stopped.load(std::memory_order_acquire); }

private:
	static constexpr uint64_t Running = uint64_t(1) << 63, Waiting = Running - 1;

	bool call(uint32_t value) {
		if((*func)(value)) return true;
		stopped.store(true, std::memory_order_release);
		return false;
	}

	const Function<bool(uint32_t)> *func;
	// the steps that wait for the running call, and whether one runs
	std::atomic<uint64_t> state{0};
	// the steps reported, by the thread that runs the calls
	uint32_t reported = 0;
	std::atomic<bool> stopped{false};
};

struct Triangles {
	std::vector<Vector3f> points;
	std::vector<uint32_t> indices;
};

bool readTriangles(const MeshGeometry &geometry, uint32_t position, Triangles &ret) {
	MeshIndices indices;
	if(!getPositions(geometry, position, ret.points, &indices)) return false;
	if(indices.getType() == MeshIndices::TypeQuadrilateral) indices = indices.toType(MeshIndices::TypeTriangle);
	if(indices.getType() != MeshIndices::TypeTriangle) return false;
	ret.indices.resize(indices.getSize() / 3 * 3);
	for(uint32_t i = 0; i < ret.indices.size(); i++) {
		ret.indices[i] = indices.get(i);
		if(ret.indices[i] >= ret.points.size()) return false;
	}
	return !ret.indices.empty();
}

// Replaces the geometry's content with the triangles (unused positions dropped).
void writeTriangles(MeshGeometry &geometry, const String &name, const Triangles &triangles) {
	std::vector<uint32_t> remap(triangles.points.size(), Maxu32), corners(triangles.indices.size());
	std::vector<Vector3f> used;
	for(size_t i = 0; i < triangles.indices.size(); i++) {
		uint32_t v = triangles.indices[i];
		if(remap[v] == Maxu32) {
			remap[v] = static_cast<uint32_t>(used.size());
			used.push_back(triangles.points[v]);
		}
		corners[i] = remap[v];
	}
	geometry.clear();
	geometry.setName(name.get());
	// written in place, not through a call per element
	bool wide = used.size() > 0x10000;
	MeshIndices indices(MeshIndices::TypeTriangle, wide ? FormatRu32 : FormatRu16, static_cast<uint32_t>(corners.size()), "position");
	uint8_t *index_bytes = static_cast<uint8_t *>(indices.getData());
	for(size_t i = 0; i < corners.size(); i++) {
		uint16_t narrow = static_cast<uint16_t>(corners[i]);
		if(wide) std::memcpy(index_bytes + i * 4, &corners[i], 4);
		else std::memcpy(index_bytes + i * 2, &narrow, 2);
	}
	MeshAttribute position(MeshAttribute::TypePosition, FormatRGBf32, static_cast<uint32_t>(used.size()), "position", 0);
	uint8_t *point_bytes = static_cast<uint8_t *>(position.getData());
	size_t stride = position.getStride();
	for(size_t i = 0; i < used.size(); i++) std::memcpy(point_bytes + i * stride, &used[i].x, sizeof(float32_t) * 3);
	geometry.addAttribute(position, indices, false);
	geometry.createBounds(true);
}

// False when the library cannot be loaded, for a call named function.
bool simplify(const char *function, Triangles &triangles, float32_t ratio, float32_t threshold) {
	if(ratio >= 1.0f) return true;
	const MeshOptimizerLibrary *meshopt = library<MeshOptimizerLibrary>(function);
	if(meshopt == nullptr) return false;
	size_t target = static_cast<size_t>(std::max(0.0f, ratio) * static_cast<float32_t>(triangles.indices.size() / 3)) * 3;
	std::vector<uint32_t> dest(triangles.indices.size());
	float32_t error = 0.0f;
	size_t count = meshopt->meshopt_simplify(dest.data(), triangles.indices.data(), triangles.indices.size(), &triangles.points[0].x, triangles.points.size(), sizeof(Vector3f), target,
		threshold > 0.0f ? threshold : 1.0f, 0, &error);
	dest.resize(count);
	triangles.indices.swap(dest);
	return true;
}

// The same algorithm over every geometry of a copy of the source mesh, then into dest.
bool overMesh(Mesh &dest, const Mesh &src, Progress &progress, const std::function<bool(MeshGeometry &, const MeshGeometry &)> &work) {
	Mesh copy = src.clonePtr();
	if(!copy.isValidPtr() || !dest.isValidPtr()) return false;
	uint32_t count = copy.getNumGeometries();
	for(uint32_t i = 0; i < count; i++) {
		MeshGeometry geometry = copy.getGeometry(i), source = geometry.clonePtr();
		if(!progress(i * 100 / std::max(count, 1u)) || !work(geometry, source)) return false;
	}
	if(!progress(100)) return false;
	takeContent(dest, copy);
	return true;
}

} // namespace

bool MeshReduce::collapse(MeshGeometry &dest, const MeshGeometry &src, float32_t ratio, float32_t threshold, const ProgressCallback *func, uint32_t position) {
	Journal::record("MeshReduce::collapse(geometry, %g, %g, %s, %u)", ratio, threshold, (func && !func->empty()) ? "func" : "empty", position);
	Progress progress(func);
	Triangles triangles;
	if(!dest.isValidPtr() || !readTriangles(src, position, triangles)) return false;
	if(!progress(0) || !simplify("MeshReduce::collapse()", triangles, ratio, threshold) || !progress(50)) return false;
	writeTriangles(dest, src.getName(), triangles);
	return progress(100);
}

bool MeshReduce::collapse(Mesh &dest, const Mesh &src, float32_t ratio, float32_t threshold, const ProgressCallback *func) {
	Journal::record("MeshReduce::collapse(mesh, %g, %g, %s)", ratio, threshold, (func && !func->empty()) ? "func" : "empty");
	Progress progress(func);
	return overMesh(dest, src, progress, [&](MeshGeometry &geometry, const MeshGeometry &source) {
		Triangles triangles;
		if(!readTriangles(source, MeshGeometry::Maxu32, triangles)) return true;
		if(!simplify("MeshReduce::collapse()", triangles, ratio, threshold)) return false;
		writeTriangles(geometry, source.getName(), triangles);
		return true;
	});
}

namespace {

constexpr uint32_t MaxSteps = 8;

bool subdivide(Triangles &triangles, uint32_t steps) {
	if(steps > MaxSteps || triangles.indices.size() * (size_t(1) << (2 * steps)) > (size_t(1) << 28)) {
		Log::printf(Log::Error, "MeshRefine::subdiv(): %u steps make too many triangles\n", steps);
		return false;
	}
	for(uint32_t step = 0; step < steps; step++) {
		std::map<std::pair<uint32_t, uint32_t>, uint32_t> middles;
		auto middle = [&](uint32_t a, uint32_t b) {
			auto key = std::make_pair(std::min(a, b), std::max(a, b));
			auto found = middles.find(key);
			if(found != middles.end()) return found->second;
			uint32_t ret = static_cast<uint32_t>(triangles.points.size());
			triangles.points.push_back((triangles.points[a] + triangles.points[b]) * 0.5f);
			middles.emplace(key, ret);
			return ret;
		};
		std::vector<uint32_t> indices;
		indices.reserve(triangles.indices.size() * 4);
		for(size_t t = 0; t + 3 <= triangles.indices.size(); t += 3) {
			uint32_t a = triangles.indices[t], b = triangles.indices[t + 1], c = triangles.indices[t + 2];
			uint32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
			indices.insert(indices.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
		}
		triangles.indices.swap(indices);
	}
	return true;
}

} // namespace

bool MeshRefine::subdiv(MeshGeometry &dest, const MeshGeometry &src, uint32_t steps, uint32_t position) {
	Journal::record("MeshRefine::subdiv(geometry, %u, %u)", steps, position);
	Triangles triangles;
	if(!dest.isValidPtr() || !readTriangles(src, position, triangles) || !subdivide(triangles, steps)) return false;
	writeTriangles(dest, src.getName(), triangles);
	return true;
}

bool MeshRefine::subdiv(Mesh &dest, const Mesh &src, uint32_t steps) {
	Journal::record("MeshRefine::subdiv(mesh, %u)", steps);
	Progress progress(nullptr);
	return overMesh(dest, src, progress, [&](MeshGeometry &geometry, const MeshGeometry &source) {
		Triangles triangles;
		if(!readTriangles(source, MeshGeometry::Maxu32, triangles)) return true;
		if(!subdivide(triangles, steps)) return false;
		writeTriangles(geometry, source.getName(), triangles);
		return true;
	});
}

namespace {

// Welds positions closer than the distance, then caps every boundary loop with a fan around
// its centre.
bool solidify(const char *function, Triangles &triangles, float32_t threshold) {
	BoundBoxf box;
	for(const Vector3f &p : triangles.points) box.expand(p);
	float32_t weld = (1.0f - std::clamp(threshold, 0.0f, 1.0f)) * 0.01f * length(box.max - box.min);
	std::vector<uint32_t> remap(triangles.points.size());
	if(weld > 0.0f) {
		std::map<std::array<int64_t, 3>, uint32_t> cells;
		for(uint32_t i = 0; i < triangles.points.size(); i++) {
			const Vector3f &p = triangles.points[i];
			std::array<int64_t, 3> cell = {static_cast<int64_t>(std::floor(p.x / weld)), static_cast<int64_t>(std::floor(p.y / weld)), static_cast<int64_t>(std::floor(p.z / weld))};
			remap[i] = cells.emplace(cell, i).first->second;
		}
	} else {
		const MeshOptimizerLibrary *meshopt = library<MeshOptimizerLibrary>(function);
		if(meshopt == nullptr) return false;
		meshopt->meshopt_generateVertexRemap(remap.data(), nullptr, triangles.points.size(), triangles.points.data(), triangles.points.size(), sizeof(Vector3f));
		std::vector<uint32_t> first(triangles.points.size(), Maxu32);
		for(uint32_t i = 0; i < remap.size(); i++) {
			if(first[remap[i]] == Maxu32) first[remap[i]] = i;
			remap[i] = first[remap[i]];
		}
	}
	std::vector<uint32_t> indices;
	for(size_t t = 0; t + 3 <= triangles.indices.size(); t += 3) {
		uint32_t a = remap[triangles.indices[t]], b = remap[triangles.indices[t + 1]], c = remap[triangles.indices[t + 2]];
		if(a != b && b != c && c != a) indices.insert(indices.end(), {a, b, c});
	}
	// boundary edges are those used once; each continues from its end vertex
	std::map<std::pair<uint32_t, uint32_t>, int> edges;
	for(size_t t = 0; t + 3 <= indices.size(); t += 3) {
		for(uint32_t j = 0; j < 3; j++) {
			uint32_t a = indices[t + j], b = indices[t + (j + 1) % 3];
			auto reverse = edges.find({b, a});
			if(reverse != edges.end()) edges.erase(reverse);
			else edges[{a, b}]++;
		}
	}
	std::multimap<uint32_t, uint32_t> next;
	for(auto &edge : edges) next.emplace(edge.first.first, edge.first.second);
	while(!next.empty()) {
		std::vector<uint32_t> loop;
		uint32_t start = next.begin()->first, current = start;
		while(true) {
			auto found = next.find(current);
			if(found == next.end()) break;
			loop.push_back(current);
			current = found->second;
			next.erase(found);
			if(current == start) break;
		}
		if(loop.size() < 3) continue;
		Vector3f centre(0.0f);
		for(uint32_t v : loop) centre += triangles.points[v];
		uint32_t c = static_cast<uint32_t>(triangles.points.size());
		triangles.points.push_back(centre / static_cast<float32_t>(loop.size()));
		// the cap turns the other way than the boundary edges
		for(size_t i = 0; i < loop.size(); i++) indices.insert(indices.end(), {loop[(i + 1) % loop.size()], loop[i], c});
	}
	triangles.indices.swap(indices);
	return !triangles.indices.empty();
}

// The triangles of each island as a part of its own points, numbered in the order of first use.
std::vector<Triangles> splitIslands(const Triangles &triangles, const MeshIndices &islands) {
	uint32_t num_triangles = std::min(islands.getSize(), static_cast<uint32_t>(triangles.indices.size() / 3));
	std::vector<Triangles> parts(islands.getSize() ? islands.getMaxIndex() + size_t(1) : 0);
	// the triangles grouped by island, each group in triangle order
	std::vector<uint32_t> first(parts.size() + 1, 0), order(num_triangles);
	for(uint32_t t = 0; t < num_triangles; t++) first[islands.get(t) + 1]++;
	for(size_t p = 0; p < parts.size(); p++) first[p + 1] += first[p];
	std::vector<uint32_t> next(first.begin(), first.end() - 1);
	for(uint32_t t = 0; t < num_triangles; t++) order[next[islands.get(t)]++] = t;
	// a point's number in the part being filled; only that part's points are reset after it
	std::vector<uint32_t> local(triangles.points.size(), Maxu32);
	for(size_t p = 0; p < parts.size(); p++) {
		Triangles &part = parts[p];
		part.indices.reserve((first[p + 1] - first[p]) * size_t(3));
		for(uint32_t k = first[p]; k < first[p + 1]; k++) {
			for(uint32_t j = 0; j < 3; j++) {
				uint32_t v = triangles.indices[order[k] * size_t(3) + j];
				if(local[v] == Maxu32) {
					local[v] = static_cast<uint32_t>(part.points.size());
					part.points.push_back(triangles.points[v]);
				}
				part.indices.push_back(local[v]);
			}
		}
		for(uint32_t k = first[p]; k < first[p + 1]; k++) {
			for(uint32_t j = 0; j < 3; j++) local[triangles.indices[order[k] * size_t(3) + j]] = Maxu32;
		}
	}
	return parts;
}

} // namespace

bool MeshSolid::create(MeshGeometry &dest, const MeshGeometry &src, float32_t ratio, float32_t threshold, const ProgressCallback *func, uint32_t position) {
	Journal::record("MeshSolid::create(geometry, %g, %g, %s, %u)", ratio, threshold, (func && !func->empty()) ? "func" : "empty", position);
	Progress progress(func);
	Triangles triangles;
	if(!dest.isValidPtr() || !readTriangles(src, position, triangles)) return false;
	if(!progress(0) || !solidify("MeshSolid::create()", triangles, threshold) || !progress(50) || !simplify("MeshSolid::create()", triangles, ratio, 0.0f)) return false;
	writeTriangles(dest, src.getName(), triangles);
	return progress(100);
}

bool MeshSolid::create(Mesh &dest, const Mesh &src, float32_t ratio, float32_t threshold, const ProgressCallback *func) {
	Journal::record("MeshSolid::create(mesh, %g, %g, %s)", ratio, threshold, (func && !func->empty()) ? "func" : "empty");
	Progress progress(func);
	return overMesh(dest, src, progress, [&](MeshGeometry &geometry, const MeshGeometry &source) {
		Triangles triangles;
		if(!readTriangles(source, MeshGeometry::Maxu32, triangles)) return true;
		if(!solidify("MeshSolid::create()", triangles, threshold) || !simplify("MeshSolid::create()", triangles, ratio, 0.0f)) return false;
		writeTriangles(geometry, source.getName(), triangles);
		return true;
	});
}

bool MeshGraph::create(Mesh &dest, Mesh &src, uint32_t max_attributes, uint32_t max_primitives, const ProgressCallback *func, Async *async) {
	Journal::record("MeshGraph::create(%u, %u, %s, %s)", max_attributes, max_primitives, (func && !func->empty()) ? "func" : "empty", async ? "async" : "null");
	Progress progress(func);
	if(max_attributes < 3 || max_primitives == 0) return false;
	Mesh copy = src.clonePtr();
	if(!copy.isValidPtr() || !dest.isValidPtr()) return false;
	uint32_t count = copy.getNumGeometries();
	std::vector<uint8_t> results(count, 1);
	bool whole = runParts(async, count, [&](uint32_t i) {
		if(progress.isStopped()) return;
		MeshGeometry geometry = copy.getGeometry(i);
		Triangles triangles;
		if(readTriangles(geometry, MeshGeometry::Maxu32, triangles)) {
			// each island a child geometry of the whole
			uint32_t slot = geometry.createIslands(max_attributes, max_primitives, true);
			std::vector<Triangles> parts = splitIslands(triangles, geometry.getIndices(slot));
			for(uint32_t p = 0; p < parts.size(); p++) {
				MeshGeometry child(String::format("%s_%u", geometry.getName().get(), p).get());
				writeTriangles(child, child.getName(), parts[p]);
				geometry.addChild0(child, false);
			}
		} else {
			results[i] = 0;
		}
		progress.step(count);
	}, Claims::Untaken);
	if(!whole || progress.isStopped() || std::find(results.begin(), results.end(), 0) != results.end()) return false;
	// the children join the mesh after the work: the mesh's lists are not shared between threads.
	// A geometry keeps the children it had (those of a graph made before, which the mesh lists
	// already): each geometry is listed once.
	std::unordered_set<const SharedObject *> listed;
	for(uint32_t i = 0; i < copy.getNumGeometries(); i++) listed.insert(MeshAccess::object(copy.getGeometry(i)));
	for(uint32_t i = 0; i < count; i++) {
		MeshGeometry geometry = copy.getGeometry(i);
		for(uint32_t c = 0; c < geometry.getNumChildren(); c++) {
			MeshGeometry child = geometry.getChild(c);
			if(listed.insert(MeshAccess::object(child)).second) copy.addGeometry(child, false);
		}
	}
	takeContent(dest, copy);
	return true;
}

} // namespace Kalvoren
