#include <Kalvoren/Blob.h>
#include <Kalvoren/Kernel.h>
#include <Kalvoren/Pipeline.h>
#include <Kalvoren/Traversal.h>

#include "EngineHooks.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <algorithm>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Kalvoren;

namespace {

const char *vertex_src = "#version 450\nvoid main() { gl_Position = vec4(0.0); }\n";
const char *fragment_src = "#version 450\nlayout(location = 0) out vec4 color;\nvoid main() { color = vec4(1.0); }\n";
const char *compute_src = "#version 450\nlayout(local_size_x = 8) in;\nvoid main() {}\n";
const char *raygen_src = "#version 460\n#extension GL_EXT_ray_tracing : require\nvoid main() {}\n";

// A file in the temporary folder, removed with the object.
struct TempFile {
	std::string path;
	explicit TempFile(const std::string &bytes, const char *pattern = "/tmp/kalvoren-shader-XXXXXX") {
		std::string name = pattern;
		int fd = mkstemp(name.data());
		if(fd < 0) return;
		path = name;
		if(write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::remove(name.c_str()), path.clear();
		close(fd);
	}
	~TempFile() {
		if(!path.empty()) std::remove(path.c_str());
	}
};

} // namespace

// A program takes shaders of its own stages only, whichever way they come; a refused stage leaves
// the program as it was.
TEST(ShaderPrograms, EachProgramHoldsItsOwnStages) {
	struct Case {
		const char *what;
		Shader::Type type;
		const char *src;
		bool pipeline, traversal;
	};
	const Case cases[] = {
		{"vertex", Shader::TypeVertex, vertex_src, true, false},
		{"fragment", Shader::TypeFragment, fragment_src, true, false},
		{"compute", Shader::TypeCompute, compute_src, false, false},
		{"ray generation", Shader::TypeRayGen, raygen_src, false, true},
		{"unknown", Shader::TypeUnknown, vertex_src, false, false},
		{"past the stages", Shader::NumTypes, vertex_src, false, false},
	};
	for(const Case &c : cases) {
		Pipeline pipeline;
		Traversal traversal;
		Blob state_before, state_after;
		ASSERT_TRUE(pipeline.saveState(state_before));
		EXPECT_EQ(pipeline.createShaderGLSL(c.type, c.src), c.pipeline) << c.what;
		EXPECT_EQ(traversal.createShaderGLSL(c.type, c.src), c.traversal) << c.what;
		if(!c.pipeline) {
			ASSERT_TRUE(pipeline.saveState(state_after));
			EXPECT_EQ(state_before.getSize(), state_after.getSize()) << c.what;
			EXPECT_EQ(std::memcmp(state_before.getData(), state_after.getData(), state_before.getSize()), 0) << c.what;
		}
		// attaching a compiled shader of the stage follows the same rule
		Shader shader;
		if(c.type != Shader::TypeUnknown && c.type < Shader::NumTypes) {
			ASSERT_TRUE(shader.createGLSL(c.type, c.src)) << c.what;
		}
		Pipeline attached;
		attached.addShader(shader);
		Traversal traced;
		traced.addShader(shader);
		Kernel kernel;
		kernel.setShader(shader);
		Blob empty, state;
		ASSERT_TRUE(Pipeline().saveState(empty));
		ASSERT_TRUE(attached.saveState(state));
		EXPECT_EQ(state.getSize() != empty.getSize(), c.pipeline) << c.what;
		EXPECT_EQ(traced.getRayGenShader().isValidPtr(), c.traversal) << c.what;
		EXPECT_EQ(kernel.getComputeShader().isValidPtr(), c.type == Shader::TypeCompute) << c.what;
	}
	Kernel kernel;
	EXPECT_TRUE(kernel.createShaderGLSL(compute_src));
	EXPECT_FALSE(kernel.createShaderGLSL(vertex_src));
	EXPECT_TRUE(kernel.getComputeShader().isCreated());
}

// The setters with two forms record which form ran and with what.
TEST(ShaderPrograms, TwoFormSettersRecordTheirForm) {
	Pipeline pipeline;
	struct Case {
		std::function<void()> call;
		std::string entry;
	};
	const Case cases[] = {
		{[&] { pipeline.setBlend(Pipeline::BlendOpAdd, Pipeline::BlendFuncSrcAlpha, Pipeline::BlendFuncInvSrcAlpha); },
			"Pipeline::setBlend(0, 4, 12)"},
		{[&] { pipeline.setBlend(0, Pipeline::BlendOpAdd, Pipeline::BlendFuncSrcAlpha, Pipeline::BlendFuncInvSrcAlpha); },
			"Pipeline::setBlend(0, 0, 4, 12)"},
		{[&] { pipeline.setBlendColor(Pipeline::BlendOpMax, Pipeline::BlendFuncOne, Pipeline::BlendFuncOne); }, "Pipeline::setBlendColor(3, 2, 2)"},
		{[&] { pipeline.setBlendAlpha(2, Pipeline::BlendOpMin, Pipeline::BlendFuncOne, Pipeline::BlendFuncZero); },
			"Pipeline::setBlendAlpha(2, 2, 2, 1)"},
		{[&] { pipeline.setColorMask(Pipeline::ColorMaskRGB); }, "Pipeline::setColorMask(7)"},
		{[&] { pipeline.setColorMask(1, Pipeline::ColorMaskAll); }, "Pipeline::setColorMask(1, 15)"},
		{[&] { pipeline.setColorFormat(FormatRGBAu8n); }, "Pipeline::setColorFormat(format " + std::to_string(FormatRGBAu8n) + ", num 1)"},
		{[&] { pipeline.setColorFormat(1, FormatRGBAu8n); }, "Pipeline::setColorFormat(index 1, format " + std::to_string(FormatRGBAu8n) + ")"},
		{[&] { pipeline.setStencilFunc(Pipeline::StencilFuncAlways, Pipeline::StencilOpReplace); }, "Pipeline::setStencilFunc(2, 2)"},
		{[&] { pipeline.setStencilBackFunc(Pipeline::StencilFuncLess, Pipeline::StencilOpInvert, Pipeline::StencilOpKeep, Pipeline::StencilOpDecrSat); },
			"Pipeline::setStencilBackFunc(4, 1, 0, 6)"},
		{[&] { pipeline.setStencilFrontFunc(Pipeline::StencilFuncEqual, Pipeline::StencilOpIncrWrap); }, "Pipeline::setStencilFrontFunc(3, 3)"},
	};
	for(const Case &c : cases) {
		JournalScope on;
		c.call();
		EXPECT_TRUE(on.contains(c.entry)) << c.entry << " in " << on.text();
	}
	// the forms without index reach every target, the indexed ones one
	EXPECT_EQ(pipeline.getBlendSrcColorFunc(7), Pipeline::BlendFuncOne);
	EXPECT_EQ(pipeline.getBlendAlphaOp(2), Pipeline::BlendOpMin);
	EXPECT_EQ(pipeline.getBlendAlphaOp(3), Pipeline::BlendOpAdd);
	EXPECT_EQ(pipeline.getColorMask(0), Pipeline::ColorMaskRGB);
	EXPECT_EQ(pipeline.getColorMask(1), Pipeline::ColorMaskAll);
	EXPECT_EQ(pipeline.getNumTargets(), 2u);
	EXPECT_EQ(pipeline.getStencilBackFunc(), Pipeline::StencilFuncLess);
	EXPECT_EQ(pipeline.getStencilFrontFailOp(), Pipeline::StencilOpKeep);
	EXPECT_EQ(pipeline.getStencilFrontDepthPassOp(), Pipeline::StencilOpIncrWrap);
}

// Sources that would never end or that multiply through their includes fail with a log line.
TEST(ShaderSources, RunawaySourcesFail) {
	Shader::clearIncludes();
	// each level includes the next twice: 2^15 copies of the last line, a kilobyte long
	for(int level = 0; level < 15; level++) {
		std::string next = "level" + std::to_string(level + 1) + ".h";
		ASSERT_TRUE(Shader::setInclude(("level" + std::to_string(level) + ".h").c_str(),
			String(("#include \"" + next + "\"\n#include \"" + next + "\"\n").c_str())));
	}
	ASSERT_TRUE(Shader::setInclude("level15.h", String(("int value_of_the_last_level; // " + std::string(1024, '-') + "\n").c_str())));
	// each macro doubles the one before: the last expands to 2^29 tokens, each a name 1,000 bytes
	// long, from 1,600 bytes (long names reach the bound after few tokens, so that the expansion
	// stops long before the compiler's time is out, also on a loaded machine)
	std::string doubling = "#version 460\n#define A0 a" + std::string(999, 'a') + "+\n";
	for(int level = 1; level <= 29; level++) {
		doubling += "#define A" + std::to_string(level) + " A" + std::to_string(level - 1) + " A" + std::to_string(level - 1) + "\n";
	}
	doubling += "void main() { int x = A29 1; }\n";
	{
		JournalScope on;
		Shader shader;
		EXPECT_FALSE(shader.createGLSL(Shader::TypeVertex, doubling.c_str()));
		EXPECT_TRUE(Shader::preprocessor(doubling.c_str()).empty());
		EXPECT_TRUE(on.contains("expands to more than")) << on.text();
	}
	ASSERT_TRUE(Shader::setInclude("cycle_a.h", String("#include \"cycle_b.h\"\n")));
	ASSERT_TRUE(Shader::setInclude("cycle_b.h", String("#include \"cycle_a.h\"\n")));
	{
		JournalScope on;
		EXPECT_TRUE(Shader::preprocessor("#include \"level0.h\"\n").empty());
		EXPECT_TRUE(on.contains("larger than")) << on.text();
	}
	{
		JournalScope on;
		Shader shader;
		EXPECT_FALSE(shader.create(Shader::TypeVertex, "#include \"cycle_a.h\"\nvoid main() {}\n"));
		EXPECT_TRUE(on.contains("includes itself")) << on.text();
	}
	Shader::clearIncludes();

	Shader shader;
	EXPECT_FALSE(shader.load(Shader::TypeVertex, "/dev/zero"));
	TempFile odd(std::string("\x03\x02\x23\x07\x00", 5));
	ASSERT_FALSE(odd.path.empty());
	JournalScope on;
	EXPECT_FALSE(shader.loadSPIRV(Shader::TypeVertex, odd.path.c_str()));
	EXPECT_TRUE(on.contains("no whole number of words")) << on.text();
	EXPECT_FALSE(shader.isCreated());
}

// A cache stream that claims more than it holds fails without taking what it claims.
TEST(ShaderSources, CacheClaimsAreCheckedAgainstTheBytes) {
	Shader::clearCache();
	ASSERT_TRUE(Shader::setCache("claims"));
	const uint32_t claims[][5] = {
		{0x4348564bu, 1u, 1u, 0x3fffffffu, 0u},  // a hash text of a gigabyte
		{0x4348564bu, 1u, 0xffffffffu, 0u, 0u},  // four billion entries
		{0x4348564bu, 2u, 0u, 0u, 0u},            // another version
	};
	for(const auto &claim : claims) {
		Blob blob;
		ASSERT_EQ(blob.write(claim, sizeof(claim)), sizeof(claim));
		ASSERT_TRUE(blob.seek(0));
		EXPECT_FALSE(Shader::loadCache(String(""), blob));
	}
	// an entry whose words are cut short
	Blob blob;
	const uint32_t head[] = {0x4348564bu, 1u, 1u, 0u, 1u};
	const uint32_t words[] = {0x10000000u, 0x07230203u};
	ASSERT_EQ(blob.write(head, sizeof(head)), sizeof(head));
	ASSERT_EQ(blob.write("k", 1), 1u);
	ASSERT_EQ(blob.write(words, sizeof(words)), sizeof(words));
	ASSERT_TRUE(blob.seek(0));
	EXPECT_FALSE(Shader::loadCache(String(""), blob));
	Shader::clearCache();
}

// Each form of setMacro records itself; an unsigned value keeps its type in the text.
TEST(ShaderSources, MacroForms) {
	Shader::clearMacros();
	JournalScope on;
	EXPECT_TRUE(Shader::setMacro("SIGNED", int32_t(-1)));
	EXPECT_TRUE(Shader::setMacro("UNSIGNED", uint32_t(2147483648u)));
	EXPECT_TRUE(Shader::setMacro("TEXT", "x + 1"));
	EXPECT_TRUE(Shader::setMacro("EMPTY"));
	EXPECT_FALSE(Shader::setMacro("not a name", "1"));
	EXPECT_TRUE(on.contains("Shader::setMacro(SIGNED, int32_t -1)"));
	EXPECT_TRUE(on.contains("Shader::setMacro(UNSIGNED, uint32_t 2147483648)"));
	EXPECT_TRUE(on.contains("Shader::setMacro(TEXT, const char* x + 1)"));
	EXPECT_TRUE(on.contains("Shader::setMacro(EMPTY, const char* (null))"));
	std::string text = Shader::preprocessor("int a = SIGNED; uint b = UNSIGNED; int c = TEXT;\n#ifdef EMPTY\nint d;\n#endif\n").get();
	// the macro text of a call goes over the table, and its later definitions over its earlier ones
	EXPECT_EQ(std::string(Shader::preprocessor("int a = SIGNED;\n", "SIGNED=2,SIGNED=3").get()), "int a = 3;\n");
	EXPECT_NE(text.find("int a = - 1"), std::string::npos) << text;
	EXPECT_NE(text.find("uint b = 2147483648u"), std::string::npos) << text;
	EXPECT_NE(text.find("int c = x + 1"), std::string::npos) << text;
	EXPECT_NE(text.find("int d"), std::string::npos) << text;
	Shader::clearMacros();
}

namespace {

// Whether each descriptor of this process on the file but the one given is close-on-exec; empty
// while there is none.
std::vector<bool> closedOnExec(const std::string &file, int but) {
	std::vector<bool> ret;
	DIR *descriptors = opendir("/proc/self/fd");
	if(descriptors == nullptr) return ret;
	while(dirent *entry = readdir(descriptors)) {
		char target[PATH_MAX];
		ssize_t size = readlinkat(dirfd(descriptors), entry->d_name, target, sizeof(target) - 1);
		int fd = std::atoi(entry->d_name), flags = fcntl(fd, F_GETFD);
		if(size > 0 && fd != but && file.compare(0, std::string::npos, target, size_t(size)) == 0 && flags >= 0) ret.push_back((flags & FD_CLOEXEC) != 0);
	}
	closedir(descriptors);
	return ret;
}

} // namespace

TEST(ShaderSources, FilesAreReadCloseOnExec) {
	// so that no program that another thread starts meanwhile holds them; a pipe shows the file
	// while the engine reads it
	TempFolder folder;
	std::string pipe = std::filesystem::canonical(folder.path()).string() + "/read.glsl";
	ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
	struct Read {
		const char *what;
		const char *text;
		std::function<bool(const std::string &)> read;
	};
	const Read reads[] = {
		{"a source", compute_src, [](const std::string &name) { return Shader().loadGLSL(Shader::TypeCompute, name.c_str()); }},
		{"an include", "int included;\n", [](const std::string &name) {
			 std::string folder = name.substr(0, name.rfind('/'));
			 const char *includes[] = {folder.c_str()};
			 return std::string(Shader::preprocessor("#include \"read.glsl\"\n", String::null, includes, 1).get()).find("int included;") != std::string::npos;
		 }},
	};
	for(const Read &read : reads) {
		bool done = false;
		std::thread reader([&] { done = read.read(pipe); });
		int writer = open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
		ASSERT_GE(writer, 0);
		std::vector<bool> held;
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while((held = closedOnExec(pipe, writer)).empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
		// the name's lookup and the read's own open may both be seen: each is close-on-exec
		EXPECT_FALSE(held.empty()) << read.what;
		EXPECT_EQ(std::count(held.begin(), held.end(), false), 0) << read.what;
		EXPECT_EQ(write(writer, read.text, std::strlen(read.text)), ssize_t(std::strlen(read.text)));
		close(writer);
		reader.join();
		EXPECT_TRUE(done) << read.what;
	}
}
