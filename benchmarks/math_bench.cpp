// The value math against glm: the same operations on the same inputs, each run over an array of
// values, and the ratio of the two times per operation (ours / glm; below 1 is faster). Runs are
// repeated and interleaved, and each side's fastest repetition counts, so that other load on the
// machine weighs as little as possible; command-line flags override these defaults.
#include <Kalvoren/math/Math.h>

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace Kalvoren;

namespace {

// Times engine math and glm on identical inputs and prints one ratio per operation. main()
// registers the operations first; compare() turns each into two benchmarks and notes its name in
// `operations`. Both go through run(), which applies the operation to all 256 entries of the
// shared inputs(). RatioReporter gathers times under each benchmark's full name, and main() then
// joins the two sides by the prefixes "ours/" and "glm/", so compare() and main() must spell them
// alike.
constexpr size_t Count = 256;

struct GlmBox {
	glm::vec3 min, max;
};

// Inputs shared by both sides, converted once into each library's types.
struct Inputs {
	// Index i means the same value in an engine vector and in its glm_ twin, and each vector ends
	// up with Count entries.
	std::vector<Matrix4x4f> matrices;
	std::vector<Matrix4x3f> transforms;
	std::vector<Vector4f> vectors4;
	std::vector<Vector3f> vectors3;
	std::vector<Quaternionf> quaternions;
	std::vector<BoundBoxf> boxes;
	std::vector<glm::mat4> glm_matrices;
	std::vector<glm::mat4x3> glm_transforms;
	std::vector<glm::vec4> glm_vectors4;
	std::vector<glm::vec3> glm_vectors3;
	std::vector<glm::quat> glm_quaternions;
	std::vector<GlmBox> glm_boxes;

	Inputs() {
		// The fixed seed gives the same inputs each time the program runs, so separate timings
		// stay comparable.
		std::mt19937 random(1);
		std::uniform_real_distribution<float> element(-2.0f, 2.0f);
		for(size_t i = 0; i < Count; i++) {
			Matrix4x4f m;
			// Indices 0, 5, 10 and 15 are the diagonal; adding 4 moves them from [-2, 2) to [2,
			// 6), which makes a nearly singular input to inverse() less likely.
			for(uint32_t j = 0; j < 16; j++) m.data()[j] = element(random) + ((j % 5 == 0) ? 4.0f : 0.0f);
			matrices.push_back(m);
			transforms.push_back(Matrix4x3f(m));
			vectors4.push_back(Vector4f(element(random), element(random), element(random), element(random)));
			vectors3.push_back(Vector3f(element(random), element(random), element(random)));
			quaternions.push_back(normalize(Quaternionf(element(random), element(random), element(random), element(random))));
			Vector3f center(element(random), element(random), element(random));
			// The box reaches 0.5 below and 1 above the point, so its true middle lies 0.25
			// further along each axis.
			boxes.push_back(BoundBoxf(center - 0.5f, center + 1.0f));
			// glm stores columns: column c of the glm matrix is column c of ours
			glm::mat4 g;
			for(int c = 0; c < 4; c++) {
				// Ours is indexed row by row, glm's by column first: data()[7], row 1 and column
				// 3, lands in g[3][1].
				for(int r = 0; r < 4; r++) g[c][r] = m.data()[r * 4 + c];
			}
			glm_matrices.push_back(g);
			glm_transforms.push_back(glm::mat4x3(g));
			// Copied from the stored vector, not drawn again: a new draw would move the generator
			// on and give glm other numbers.
			glm_vectors4.push_back(glm::vec4(vectors4.back().x, vectors4.back().y, vectors4.back().z, vectors4.back().w));
			glm_vectors3.push_back(glm::vec3(vectors3.back().x, vectors3.back().y, vectors3.back().z));
			const Quaternionf &q = quaternions.back();
			// glm's constructor takes w first.
			glm_quaternions.push_back(glm::quat(q.w, q.x, q.y, q.z));
			glm_boxes.push_back(GlmBox {glm::vec3(center.x, center.y, center.z) - 0.5f, glm::vec3(center.x, center.y, center.z) + 1.0f});
		}
	}
};

const Inputs &inputs() {
	// Built on the first call and kept; run() asks for it before its timed loop, so construction
	// is not measured.
	static const Inputs ret;
	return ret;
}

// Gives binary operations a second operand that differs from the first; index 255 wraps to 0.
size_t next(size_t i) { return (i + 1) % Count; }

// Runs `operation` on every index and keeps the results observable.
template <class Operation> void run(benchmark::State &state, Operation operation) {
	const Inputs &in = inputs();
	std::vector<decltype(operation(in, 0))> results(Count);
	for(auto _ : state) {
		for(size_t i = 0; i < Count; i++) results[i] = operation(in, i);
		// The pointer escapes and memory counts as read, so the compiler can't drop the stores.
		benchmark::DoNotOptimize(results.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Count));
}

std::vector<std::string> operations;

// One operation on both sides: "ours/<name>" and "glm/<name>".
template <class Ours, class Glm> void compare(const char *name, Ours ours, Glm glm) {
	// The operations are captured by value because the benchmarks run after compare() has
	// returned.
	benchmark::RegisterBenchmark((std::string("ours/") + name).c_str(), [ours](benchmark::State &state) { run(state, ours); });
	benchmark::RegisterBenchmark((std::string("glm/") + name).c_str(), [glm](benchmark::State &state) { run(state, glm); });
	operations.push_back(name);
}

void registerOperations() {
	compare(
		"Matrix4x4f * Matrix4x4f", [](const Inputs &in, size_t i) { return in.matrices[i] * in.matrices[next(i)]; },
		[](const Inputs &in, size_t i) { return in.glm_matrices[i] * in.glm_matrices[next(i)]; });
	compare(
		"Matrix4x4f * Vector4f", [](const Inputs &in, size_t i) { return in.matrices[i] * in.vectors4[i]; },
		[](const Inputs &in, size_t i) { return in.glm_matrices[i] * in.glm_vectors4[i]; });
	// the common case: many points through one matrix
	compare(
		"one Matrix4x4f * many Vector4f", [](const Inputs &in, size_t i) { return in.matrices[0] * in.vectors4[i]; },
		[](const Inputs &in, size_t i) { return in.glm_matrices[0] * in.glm_vectors4[i]; });
	compare(
		"inverse(Matrix4x4f)", [](const Inputs &in, size_t i) { return inverse(in.matrices[i]); },
		[](const Inputs &in, size_t i) { return glm::inverse(in.glm_matrices[i]); });
	compare(
		"Quaternionf * Quaternionf", [](const Inputs &in, size_t i) { return in.quaternions[i] * in.quaternions[next(i)]; },
		[](const Inputs &in, size_t i) { return in.glm_quaternions[i] * in.glm_quaternions[next(i)]; });
	compare(
		"Quaternionf * Vector3f", [](const Inputs &in, size_t i) { return in.quaternions[i] * in.vectors3[i]; },
		[](const Inputs &in, size_t i) { return in.glm_quaternions[i] * in.glm_vectors3[i]; });
	compare(
		"normalize(Vector3f)", [](const Inputs &in, size_t i) { return normalize(in.vectors3[i]); },
		[](const Inputs &in, size_t i) { return glm::normalize(in.glm_vectors3[i]); });
	compare(
		"cross(Vector3f, Vector3f)", [](const Inputs &in, size_t i) { return cross(in.vectors3[i], in.vectors3[next(i)]); },
		[](const Inputs &in, size_t i) { return glm::cross(in.glm_vectors3[i], in.glm_vectors3[next(i)]); });
	// a box grown by a child's box through the child's transform
	compare(
		"BoundBoxf.expand(Matrix4x3f * BoundBoxf)",
		[](const Inputs &in, size_t i) {
			BoundBoxf box = in.boxes[i];
			box.expand(in.transforms[i] * in.boxes[next(i)]);
			return box;
		},
		[](const Inputs &in, size_t i) {
			const glm::mat4x3 &m = in.glm_transforms[i];
			const GlmBox &child = in.glm_boxes[next(i)];
			glm::vec3 center = (child.min + child.max) * 0.5f;
			glm::vec3 extent = child.max - center;
			center = m * glm::vec4(center, 1.0f);
			// A column adds to the half size whatever its sign: (0, -2, 0) with extent.x 0.75 adds
			// 1.5 in y. The result encloses all eight transformed corners without visiting them.
			// m[3], the translation, is left out because it moves only the center.
			extent = glm::abs(m[0]) * extent.x + glm::abs(m[1]) * extent.y + glm::abs(m[2]) * extent.z;
			GlmBox box = in.glm_boxes[i];
			box.min = glm::min(box.min, center - extent);
			box.max = glm::max(box.max, center + extent);
			return box;
		});
}

// Shows the medians and keeps each benchmark's fastest repetition for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
	void ReportRuns(const std::vector<Run> &runs) override {
		std::vector<Run> shown;
		for(const Run &run : runs) {
			if(run.run_type == Run::RT_Iteration) {
				// Repetitions of one benchmark share run_name, so the first creates the entry and
				// later ones can only lower it. The time is that of one iteration, a pass over 256
				// values.
				auto [entry, added] = times.emplace(run.run_name.str(), run.GetAdjustedCPUTime());
				if(!added) entry->second = std::min(entry->second, run.GetAdjustedCPUTime());
				// A single run has no median, so it is shown itself.
				if(run.repetitions <= 1) shown.push_back(run);
			} else if(run.aggregate_name == "median") {
				shown.push_back(run);
			}
		}
		if(!shown.empty()) ConsoleReporter::ReportRuns(shown);
	}
	std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv) {
	registerOperations();
	// Flags are read front to back and the last setting wins, so the defaults stand before the
	// user's arguments.
	std::vector<char *> arguments = {argv[0], const_cast<char *>("--benchmark_repetitions=9"),
		const_cast<char *>("--benchmark_enable_random_interleaving=true"), const_cast<char *>("--benchmark_min_time=0.1")};
	arguments.insert(arguments.end(), argv + 1, argv + argc);
	int count = int(arguments.size());
	benchmark::Initialize(&count, arguments.data());
	// Initialize() has taken out the flags it knows and lowered count; anything left after the
	// program name is an error.
	if(benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	// The header's 256 is Count written out and must change with it.
	std::printf("\n%-44s %10s %10s %8s\n", "fastest run, ns per 256 values", "ours", "glm", "ratio");
	for(const std::string &name : operations) {
		auto ours = reporter.times.find("ours/" + name);
		auto glm = reporter.times.find("glm/" + name);
		// A benchmark filter can leave out a side, and then there is no ratio to print.
		if(ours == reporter.times.end() || glm == reporter.times.end()) continue;
		std::printf("%-44s %10.1f %10.1f %8.2f\n", name.c_str(), ours->second, glm->second, ours->second / glm->second);
	}
	benchmark::Shutdown();
	return 0;
}
