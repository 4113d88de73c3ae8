// The value math against glm: the same operations on the same inputs, each run over an array of
// values, and the ratio of the two times per operation (ours / glm; below 1 is faster). Runs are
// repeated and interleaved, and each side's fastest repetition counts, so that other load on the
// machine weighs as little as possible; command-line flags override these defaults.
#include "math/Math.h"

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

constexpr size_t Count = 256;

struct GlmBox {
	glm::vec3 min, max;
};

// Inputs shared by both sides, converted once into each library's types.
struct Inputs {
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
		std::mt19937 random(1);
		std::uniform_real_distribution<float> element(-2.0f, 2.0f);
		for(size_t i = 0; i < Count; i++) {
			Matrix4x4f m;
			for(uint32_t j = 0; j < 16; j++) m.data()[j] = element(random) + ((j % 5 == 0) ? 4.0f : 0.0f);
			matrices.push_back(m);
			transforms.push_back(Matrix4x3f(m));
			vectors4.push_back(Vector4f(element(random), element(random), element(random), element(random)));
			vectors3.push_back(Vector3f(element(random), element(random), element(random)));
			quaternions.push_back(normalize(Quaternionf(element(random), element(random), element(random), element(random))));
			Vector3f center(element(random), element(random), element(random));
			boxes.push_back(BoundBoxf(center - 0.5f, center + 1.0f));
			// glm stores columns: column c of the glm matrix is column c of ours
			glm::mat4 g;
			for(int c = 0; c < 4; c++) {
				for(int r = 0; r < 4; r++) g[c][r] = m.data()[r * 4 + c];
			}
			glm_matrices.push_back(g);
			glm_transforms.push_back(glm::mat4x3(g));
			glm_vectors4.push_back(glm::vec4(vectors4.back().x, vectors4.back().y, vectors4.back().z, vectors4.back().w));
			glm_vectors3.push_back(glm::vec3(vectors3.back().x, vectors3.back().y, vectors3.back().z));
			const Quaternionf &q = quaternions.back();
			glm_quaternions.push_back(glm::quat(q.w, q.x, q.y, q.z));
			glm_boxes.push_back(GlmBox {glm::vec3(center.x, center.y, center.z) - 0.5f, glm::vec3(center.x, center.y, center.z) + 1.0f});
		}
	}
};

const Inputs &inputs() {
	static const Inputs ret;
	return ret;
}

// Runs `operation` on every index and keeps the results observable.
template <class Result, class Operation> void run(benchmark::State &state, Operation operation) {
	std::vector<Result> results(Count);
	for(auto _ : state) {
		for(size_t i = 0; i < Count; i++) results[i] = operation(i);
		benchmark::DoNotOptimize(results.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Count));
}

size_t next(size_t i) { return (i + 1) % Count; }

void oursMatrixProduct(benchmark::State &state) {
	const Inputs &in = inputs();
	run<Matrix4x4f>(state, [&](size_t i) { return in.matrices[i] * in.matrices[next(i)]; });
}
void glmMatrixProduct(benchmark::State &state) {
	const Inputs &in = inputs();
	run<glm::mat4>(state, [&](size_t i) { return in.glm_matrices[i] * in.glm_matrices[next(i)]; });
}

void oursMatrixVector(benchmark::State &state) {
	const Inputs &in = inputs();
	run<Vector4f>(state, [&](size_t i) { return in.matrices[i] * in.vectors4[i]; });
}
void glmMatrixVector(benchmark::State &state) {
	const Inputs &in = inputs();
	run<glm::vec4>(state, [&](size_t i) { return in.glm_matrices[i] * in.glm_vectors4[i]; });
}

// The common case: many points through one matrix.
void oursOneMatrixVector(benchmark::State &state) {
	const Inputs &in = inputs();
	const Matrix4x4f m = in.matrices[0];
	run<Vector4f>(state, [&](size_t i) { return m * in.vectors4[i]; });
}
void glmOneMatrixVector(benchmark::State &state) {
	const Inputs &in = inputs();
	const glm::mat4 m = in.glm_matrices[0];
	run<glm::vec4>(state, [&](size_t i) { return m * in.glm_vectors4[i]; });
}

void oursInverse(benchmark::State &state) {
	const Inputs &in = inputs();
	run<Matrix4x4f>(state, [&](size_t i) { return inverse(in.matrices[i]); });
}
void glmInverse(benchmark::State &state) {
	const Inputs &in = inputs();
	run<glm::mat4>(state, [&](size_t i) { return glm::inverse(in.glm_matrices[i]); });
}

void oursQuaternionProduct(benchmark::State &state) {
	const Inputs &in = inputs();
	run<Quaternionf>(state, [&](size_t i) { return in.quaternions[i] * in.quaternions[next(i)]; });
}
void glmQuaternionProduct(benchmark::State &state) {
	const Inputs &in = inputs();
	run<glm::quat>(state, [&](size_t i) { return in.glm_quaternions[i] * in.glm_quaternions[next(i)]; });
}

void oursQuaternionRotation(benchmark::State &state) {
	const Inputs &in = inputs();
	run<Vector3f>(state, [&](size_t i) { return in.quaternions[i] * in.vectors3[i]; });
}
void glmQuaternionRotation(benchmark::State &state) {
	const Inputs &in = inputs();
	run<glm::vec3>(state, [&](size_t i) { return in.glm_quaternions[i] * in.glm_vectors3[i]; });
}

void oursNormalize(benchmark::State &state) {
	const Inputs &in = inputs();
	run<Vector3f>(state, [&](size_t i) { return normalize(in.vectors3[i]); });
}
void glmNormalize(benchmark::State &state) {
	const Inputs &in = inputs();
	run<glm::vec3>(state, [&](size_t i) { return glm::normalize(in.glm_vectors3[i]); });
}

void oursCross(benchmark::State &state) {
	const Inputs &in = inputs();
	run<Vector3f>(state, [&](size_t i) { return cross(in.vectors3[i], in.vectors3[next(i)]); });
}
void glmCross(benchmark::State &state) {
	const Inputs &in = inputs();
	run<glm::vec3>(state, [&](size_t i) { return glm::cross(in.glm_vectors3[i], in.glm_vectors3[next(i)]); });
}

// A box grown by the boxes of its children, each through its transform.
void oursBoundExpand(benchmark::State &state) {
	const Inputs &in = inputs();
	run<BoundBoxf>(state, [&](size_t i) {
		BoundBoxf box = in.boxes[i];
		box.expand(in.transforms[i] * in.boxes[next(i)]);
		return box;
	});
}
void glmBoundExpand(benchmark::State &state) {
	const Inputs &in = inputs();
	run<GlmBox>(state, [&](size_t i) {
		const glm::mat4x3 &m = in.glm_transforms[i];
		const GlmBox &child = in.glm_boxes[next(i)];
		glm::vec3 center = (child.min + child.max) * 0.5f;
		glm::vec3 extent = child.max - center;
		center = m * glm::vec4(center, 1.0f);
		extent = glm::abs(m[0]) * extent.x + glm::abs(m[1]) * extent.y + glm::abs(m[2]) * extent.z;
		GlmBox box = in.glm_boxes[i];
		box.min = glm::min(box.min, center - extent);
		box.max = glm::max(box.max, center + extent);
		return box;
	});
}

struct Operation {
	const char *name;
	void (*ours)(benchmark::State &);
	void (*glm)(benchmark::State &);
};

const Operation operations[] = {
	{"Matrix4x4f * Matrix4x4f", oursMatrixProduct, glmMatrixProduct},
	{"Matrix4x4f * Vector4f", oursMatrixVector, glmMatrixVector},
	{"one Matrix4x4f * many Vector4f", oursOneMatrixVector, glmOneMatrixVector},
	{"inverse(Matrix4x4f)", oursInverse, glmInverse},
	{"Quaternionf * Quaternionf", oursQuaternionProduct, glmQuaternionProduct},
	{"Quaternionf * Vector3f", oursQuaternionRotation, glmQuaternionRotation},
	{"normalize(Vector3f)", oursNormalize, glmNormalize},
	{"cross(Vector3f, Vector3f)", oursCross, glmCross},
	{"BoundBoxf.expand(Matrix4x3f * BoundBoxf)", oursBoundExpand, glmBoundExpand},
};

// Shows the medians and keeps each benchmark's fastest repetition for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
	void ReportRuns(const std::vector<Run> &runs) override {
		std::vector<Run> shown;
		for(const Run &run : runs) {
			if(run.run_type == Run::RT_Iteration) {
				auto [entry, added] = times.emplace(run.run_name.str(), run.GetAdjustedCPUTime());
				if(!added) entry->second = std::min(entry->second, run.GetAdjustedCPUTime());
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
	for(const Operation &operation : operations) {
		benchmark::RegisterBenchmark((std::string("ours/") + operation.name).c_str(), operation.ours);
		benchmark::RegisterBenchmark((std::string("glm/") + operation.name).c_str(), operation.glm);
	}
	std::vector<char *> arguments = {argv[0], const_cast<char *>("--benchmark_repetitions=9"),
		const_cast<char *>("--benchmark_enable_random_interleaving=true"), const_cast<char *>("--benchmark_min_time=0.1")};
	arguments.insert(arguments.end(), argv + 1, argv + argc);
	int count = int(arguments.size());
	benchmark::Initialize(&count, arguments.data());
	if(benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	std::printf("\n%-44s %10s %10s %8s\n", "fastest run, ns per 256 values", "ours", "glm", "ratio");
	for(const Operation &operation : operations) {
		auto ours = reporter.times.find(std::string("ours/") + operation.name);
		auto glm = reporter.times.find(std::string("glm/") + operation.name);
		if(ours == reporter.times.end() || glm == reporter.times.end()) continue;
		std::printf("%-44s %10.1f %10.1f %8.2f\n", operation.name, ours->second, glm->second, ours->second / glm->second);
	}
	benchmark::Shutdown();
	return 0;
}
