// The engine log: printf-style messages with a level, written to the standard error stream.
#pragma once

#include <Kalvoren/Base.h>

namespace Kalvoren {

class KALVOREN_API Log {
public:
	enum Level : uint32_t {
		Fatal = 0,
		Error,
		Warning,
		Message,
		Verbose,
		Unknown,
		NumLevels,
	};

	Log() = delete;

	// Messages above the level are dropped.
	static void setLevel(Level level);
	static Level getLevel();

	// The text is written as it is; it is never used as a format.
	static void print(Level level, const char *str);
	static void print(const char *str);
	static void printe(Level level, const char *str);

	static void printf(Level level, const char *format, ...) __attribute__((format(printf, 2, 3)));
	static void printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

	// Serialise messages of several threads; the engine calls these around its own output.
	static void lockCallback();
	static void unlockCallback();
};

} // namespace Kalvoren
