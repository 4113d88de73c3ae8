/*
 * Formats a printf-style message into a 256-byte stack buffer, cutting off what does not fit, and
 * logs it as an error.
 */
#include <Kalvoren/math/Scalar.h>

#include <Kalvoren/Log.h>

#include <cstdarg>
#include <cstdio>

namespace Kalvoren {

void reportMathError(const char *format, ...) {
	char message[256];
	va_list arguments;
	va_start(arguments, format);
	std::vsnprintf(message, sizeof(message), format, arguments);
	va_end(arguments);
	Log::printf(Log::Error, "%s\n", message);
}

} // namespace Kalvoren
