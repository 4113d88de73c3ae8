#include <Kalvoren/Log.h>
#include <Kalvoren/Journal.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>

namespace Kalvoren {

namespace {

std::atomic<uint32_t> current_level{Log::Message};
std::recursive_mutex log_mutex;

const char *prefix(Log::Level level) {
	switch(level) {
		case Log::Fatal: return "Fatal: ";
		case Log::Error: return "Error: ";
		case Log::Warning: return "Warning: ";
		default: return "";
	}
}

void write(uint32_t level, const char *str, bool with_prefix) {
	if(str == nullptr) str = "";
	Journal::record("Log::print(%u, %s)", level, str);
	if(level > current_level.load()) return;
	std::lock_guard<std::recursive_mutex> guard(log_mutex);
	if(with_prefix) std::fputs(prefix(static_cast<Log::Level>(level)), stderr);
	std::fputs(str, stderr);
	std::fflush(stderr);
}

// The allocator reports through here when memory runs out, so a short text needs none, and a
// long one without memory for it is written as far as it fits.
void vwrite(uint32_t level, const char *format, va_list args) {
	char buffer[512];
	va_list copy;
	va_copy(copy, args);
	int size = std::vsnprintf(buffer, sizeof(buffer), format, copy);
	va_end(copy);
	if(size < 0) return;
	if(static_cast<size_t>(size) < sizeof(buffer)) return write(level, buffer, false);
	try {
		std::string text(static_cast<size_t>(size), '\0');
		std::vsnprintf(text.data(), text.size() + 1, format, args);
		write(level, text.c_str(), false);
	} catch(const std::bad_alloc &) {
		write(level, buffer, false);
	}
}

} // namespace

void Log::setLevel(Level level) { current_level = level; }
Log::Level Log::getLevel() { return static_cast<Level>(current_level.load()); }

void Log::print(Level level, const char *str) { write(level, str, false); }
void Log::print(const char *str) { write(Message, str, false); }
void Log::printe(Level level, const char *str) { write(level, str, true); }

void Log::printf(Level level, const char *format, ...) {
	va_list args;
	va_start(args, format);
	vwrite(level, format, args);
	va_end(args);
}

void Log::printf(const char *format, ...) {
	va_list args;
	va_start(args, format);
	vwrite(Message, format, args);
	va_end(args);
}

void Log::lockCallback() { log_mutex.lock(); }
void Log::unlockCallback() { log_mutex.unlock(); }

} // namespace Kalvoren
