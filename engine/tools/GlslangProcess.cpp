// kalvoren-glslang: the process in which the engine runs glslang. glslang ends the process on
// some sources (it dereferences null on them), and a source of a few macros can expand without
// end or take time and memory without bound: here such a source ends this process, never the
// program that asked. The engine starts it with a socket on its standard input and its own
// process id as the argument, and sends requests until it closes the socket.
#include "source/graphics/ShaderProcess.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <vector>

using namespace Kalvoren::ShaderProcess;

namespace {

constexpr int Channel = 0;

// In the order of Shader::Type, from TypeVertex.
const EShLanguage stages[] = {EShLangVertex, EShLangTessControl, EShLangTessEvaluation, EShLangGeometry, EShLangFragment, EShLangCompute,
	EShLangTask, EShLangMesh, EShLangRayGen, EShLangMiss, EShLangClosestHit, EShLangAnyHit, EShLangIntersect, EShLangCallable};
constexpr uint32_t NumStages = sizeof(stages) / sizeof(stages[0]);

constexpr EShMessages Messages = EShMessages(EShMsgSpvRules | EShMsgVulkanRules);
constexpr int DefaultVersion = 460;

bool answer(bool ok, const std::string &log, const void *payload, size_t payload_size, bool ending = false) {
	Answer head = {AnswerMagic, ok, ending, uint32_t(log.size()), uint32_t(payload_size)};
	return sendAll(Channel, &head, sizeof(head)) && sendAll(Channel, log.data(), log.size()) && sendAll(Channel, payload, payload_size);
}

const std::string &tooLarge() {
	static const std::string text = "the source expands to more than " + std::to_string(MaxPreprocessedSize) + " bytes";
	return text;
}

// While glslang preprocesses, its output grows in one block: a block past twice the largest
// output is a runaway expansion, stopped here after work in proportion to that size. glslang
// cannot unwind from inside, so the process answers and ends; so it does when the job's memory
// runs out.
size_t block_limit = SIZE_MAX;
// what the answer says then, made before the job starts
std::string out_of_memory;

void *allocate(size_t size) {
	if(size > block_limit) {
		block_limit = SIZE_MAX;
		answer(false, tooLarge(), nullptr, 0, true);
		_exit(0);
	}
	void *ret = std::malloc(size != 0 ? size : 1);
	if(ret == nullptr) {
		answer(false, out_of_memory, nullptr, 0, true);
		_exit(0);
	}
	return ret;
}

// The job's memory is the process's address space; under the address sanitizer, which reserves
// far more address space than that for itself, its allocator keeps the bound instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool LimitsAddressSpace = false;
#else
constexpr bool LimitsAddressSpace = true;
#endif

// The limits of the request's job: its memory, and its processor time from now, past which the
// system ends the process (later than the engine stops waiting, so that the engine, while it is
// there, ends it first and says why).
void limitJob(const Request &request) {
	uint32_t megabytes = std::min(request.megabytes != 0 ? request.megabytes : MaxMegabytes, MaxMegabytes);
	uint32_t seconds = std::min(request.seconds != 0 ? request.seconds : MaxSeconds, MaxSeconds);
	out_of_memory = "the shader compiler needed more than " + std::to_string(megabytes) + " MiB";
	if(LimitsAddressSpace) {
		rlimit space = {};
		getrlimit(RLIMIT_AS, &space);
		space.rlim_cur = std::min<rlim_t>(rlim_t(megabytes) << 20, space.rlim_max);
		setrlimit(RLIMIT_AS, &space);
	}
	rusage usage = {};
	getrusage(RUSAGE_SELF, &usage);
	rlimit time = {rlim_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + seconds + 2, RLIM_INFINITY};
	setrlimit(RLIMIT_CPU, &time);
}

class Braked {
public:
	Braked() { block_limit = 2 * MaxPreprocessedSize; }
	~Braked() { block_limit = SIZE_MAX; }
};

// A glslang shader over a source; glslang keeps the addresses of the text's pointer and length.
struct Source {
	Source(EShLanguage stage, const std::string &preamble, const std::string &text) : shader(stage), string(text.c_str()), length(int(text.size())) {
		shader.setStringsWithLengths(&string, &length, 1);
		shader.setPreamble(preamble.c_str());
		shader.setEnvInput(glslang::EShSourceGlsl, stage, glslang::EShClientVulkan, DefaultVersion);
		shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_2);
		shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_5);
	}
	std::string log() {
		const char *text = shader.getInfoLog();
		return text != nullptr ? text : "";
	}
	glslang::TShader shader;
	const char *string;
	int length;
};

// The text after includes, macros and conditionals, at most MaxPreprocessedSize bytes.
bool preprocess(EShLanguage stage, const std::string &preamble, const std::string &text, std::string &expanded, std::string &log) {
	Source source(stage, preamble, text);
	glslang::TShader::ForbidIncluder includer;
	bool ok;
	{
		Braked brake;
		ok = source.shader.preprocess(GetDefaultResources(), DefaultVersion, ENoProfile, false, false, Messages, &expanded, includer);
	}
	log = source.log();
	if(ok && expanded.size() > MaxPreprocessedSize) {
		log = tooLarge();
		return false;
	}
	return ok;
}

// The source itself is parsed, not the preprocessed text, whose string literals have lost their
// escapes; the preprocessing before only bounds what the parse will expand.
bool compile(EShLanguage stage, const std::string &preamble, const std::string &text, std::vector<uint32_t> &words, std::string &log) {
	std::string expanded;
	if(!preprocess(stage, preamble, text, expanded, log)) return false;
	expanded = std::string();
	Source source(stage, preamble, text);
	if(!source.shader.parse(GetDefaultResources(), DefaultVersion, false, Messages)) {
		log = source.log();
		return false;
	}
	glslang::TProgram program;
	program.addShader(&source.shader);
	if(!program.link(Messages)) {
		const char *text_log = program.getInfoLog();
		log = text_log != nullptr && *text_log != 0 ? text_log : "link failed";
		return false;
	}
	glslang::SpvOptions options;
	options.validate = true;
	spv::SpvBuildLogger logger;
	std::vector<unsigned int> spirv;
	glslang::GlslangToSpv(*program.getIntermediate(stage), spirv, &logger, &options);
	words.assign(spirv.begin(), spirv.end());
	log = logger.getAllMessages();
	if(words.empty() && log.empty()) log = "no SPIR-V generated";
	return !words.empty();
}

bool serve() {
	Request request = {};
	if(!receiveAll(Channel, &request, sizeof(request))) return false;
	if(request.magic != RequestMagic || request.preamble_size > MaxSourceSize || request.text_size > MaxSourceSize) return false;
	std::string preamble(request.preamble_size, '\0'), text(request.text_size, '\0');
	if(!receiveAll(Channel, preamble.data(), preamble.size()) || !receiveAll(Channel, text.data(), text.size())) return false;
	limitJob(request);
	std::string log;
	if(request.job == JobPreprocess) {
		std::string expanded;
		bool ok = preprocess(EShLangVertex, preamble, text, expanded, log);
		return answer(ok, log, expanded.data(), ok ? expanded.size() : 0);
	}
	if(request.job != JobCompile || request.stage == 0 || request.stage > NumStages) {
		return answer(false, "unknown request", nullptr, 0);
	}
	std::vector<uint32_t> words;
	bool ok = compile(stages[request.stage - 1], preamble, text, words, log);
	return answer(ok, log, words.data(), ok ? words.size() * sizeof(uint32_t) : 0);
}

} // namespace

void *operator new(size_t size) {
	if(void *ret = allocate(size)) return ret;
	throw std::bad_alloc();
}
void *operator new[](size_t size) { return operator new(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, size_t) noexcept { std::free(block); }
void operator delete[](void *block, size_t) noexcept { std::free(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { std::free(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { std::free(block); }

#if defined(__SANITIZE_ADDRESS__)
static_assert(MaxMegabytes == 1024, "the sanitizer's bound is MaxMegabytes");
extern "C" const char *__asan_default_options() {
	return "soft_rss_limit_mb=1024:allocator_may_return_null=1";
}
#endif

namespace {

// Ends this process once the program's has ended (its pid, the argument). A pid names the program
// only while it is this process's parent, so that is checked after the program's pidfd is open;
// where the system has no pidfd, the parent is looked at ten times a second.
pid_t program = 0;

void *watchProgram(void *) {
	int fd = -1;
#if defined(SYS_pidfd_open)
	fd = int(syscall(SYS_pidfd_open, program, 0));
#endif
	for(;;) {
		if(getppid() != program) _exit(0);
		pollfd entry = {fd, POLLIN, 0};
		if(poll(&entry, fd >= 0 ? 1 : 0, fd >= 0 ? -1 : 100) > 0) _exit(0);
	}
}

} // namespace

int main(int argc, char **argv) {
	// The process ends with the engine's program, whichever of its threads started it, at once also
	// while a job runs; an idle process ends at its socket's end.
	if(argc < 2) return 1;
	program = pid_t(std::strtol(argv[1], nullptr, 10));
	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
	pthread_attr_setstacksize(&attributes, 256 << 10);
	pthread_t watcher;
	int failed = pthread_create(&watcher, &attributes, &watchProgram, nullptr);
	pthread_attr_destroy(&attributes);
	if(failed != 0) return 1;
	// a crash here is an answer to the engine, not something to keep a core of
	rlimit none = {0, 0};
	setrlimit(RLIMIT_CORE, &none);
	if(LimitsAddressSpace) {
		rlimit space = {rlim_t(MaxMegabytes) << 20, rlim_t(MaxMegabytes) << 20};
		setrlimit(RLIMIT_AS, &space);
	}
	if(!glslang::InitializeProcess()) return 1;
	while(serve()) {
	}
	glslang::FinalizeProcess();
	return 0;
}
