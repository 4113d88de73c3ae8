// What the engine and its GLSL compiler process (kalvoren-glslang) say to each other over a
// socket pair: one request, then one answer, each a header followed by its texts. Internal.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

namespace Kalvoren::ShaderProcess {

// The name of the compiler program, found beside the engine library.
constexpr const char *ProgramName = "kalvoren-glslang";

constexpr uint32_t RequestMagic = 0x5152564bu;
constexpr uint32_t AnswerMagic = 0x4152564bu;

enum Job : uint32_t {
	JobPreprocess = 0,
	// compiles to SPIR-V for the stage (a Shader::Type)
	JobCompile,
};

// The text with includes resolved and macros expanded stops here: a few lines of macros can
// expand to more than any memory, and what stays under it compiles in a bounded time.
constexpr size_t MaxPreprocessedSize = 4 << 20;
// Sources and preambles are at most this long (the engine refuses longer ones before asking).
constexpr size_t MaxSourceSize = 32 << 20;

// What one job may take: the engine ends a job that runs longer than MaxSeconds, and the process
// stops one that needs more than MaxMegabytes of address space (or, should the engine not be
// there to end it, more processor time). The variables of the environment named here lower them,
// never raise them. The address sanitizer's build runs glslang several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint32_t MaxSeconds = 60;
#else
constexpr uint32_t MaxSeconds = 10;
#endif
constexpr uint32_t MaxMegabytes = 1024;
constexpr const char *SecondsVariable = "KALVOREN_SHADER_SECONDS";
constexpr const char *MegabytesVariable = "KALVOREN_SHADER_MEGABYTES";

struct Request {
	uint32_t magic;
	uint32_t job;
	uint32_t stage;
	uint32_t seconds;
	uint32_t megabytes;
	uint32_t preamble_size;
	uint32_t text_size;
};

struct Answer {
	uint32_t magic;
	uint32_t ok;
	// the process ends after this answer (it stopped a runaway job and holds no sound state)
	uint32_t ending;
	uint32_t log_size;
	// the preprocessed text or the SPIR-V words
	uint32_t payload_size;
};

// Whole transfers over a stream socket; false on an error or the other side's end (the engine
// receives with its own waits).
inline bool sendAll(int fd, const void *src, size_t size) {
	const char *from = static_cast<const char *>(src);
	while(size != 0) {
		ssize_t count = ::send(fd, from, size, MSG_NOSIGNAL);
		if(count < 0 && errno == EINTR) continue;
		if(count <= 0) return false;
		from += count;
		size -= size_t(count);
	}
	return true;
}

inline bool receiveAll(int fd, void *dest, size_t size) {
	char *to = static_cast<char *>(dest);
	while(size != 0) {
		ssize_t count = ::recv(fd, to, size, 0);
		if(count < 0 && errno == EINTR) continue;
		if(count <= 0) return false;
		to += count;
		size -= size_t(count);
	}
	return true;
}

} // namespace Kalvoren::ShaderProcess
