/*
 * Checks the arguments of a few C functions before the engine sees them: a bad version, level or
 * index goes to Call::refuse and the engine call is skipped.
 */
#include "Special.h"

#include <Kalvoren/Journal.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace KalvorenC {

using namespace Kalvoren;

bool createApp(Call &call, App &app, Platform platform, uint32_t version) {
	if(version != App::Version) {
		call.refuse(kvCheckBadArguments, "the interface version %u is not this library's %u", version, static_cast<uint32_t>(App::Version));
		return false;
	}
	return app.create(platform, version);
}

void printText(Call &call, Log::Level level, const char *str) {
	// Tested before the text, so a bad level is reported even with a null string.
	if(level >= Log::NumLevels) {
		call.refuse(kvCheckBadArguments, "the level %u is past the log levels", static_cast<uint32_t>(level));
		return;
	}
	if(str == nullptr || level > Log::getLevel()) return;
	if(Journal::isEnabled()) {
		// one entry a call, its line breaks written out
		std::string text;
		for(const char *c = str; *c != '\0'; c++) {
			if(*c == '\n') text += "\\n";
			else if(*c == '\\') text += "\\\\";
			else text += *c;
		}
		Journal::record("%s(%u, \"%s\")", call.function, static_cast<uint32_t>(level), text.c_str());
	}
	// Keeps the texts of two threads from interleaving between the write and the flush.
	static std::mutex mutex;
	std::lock_guard<std::mutex> guard(mutex);
	std::fwrite(str, 1, std::strlen(str), stdout);
	std::fflush(stdout);
}

void setTexel(Call &call, ImageSampler &sampler, uint32_t x, uint32_t y, const ImageColor &color) {
	if(x >= sampler.getWidth() || y >= sampler.getHeight()) {
		call.refuse(kvCheckBadArguments, "the texel (%u, %u) is outside the sampler's %u x %u", x, y, sampler.getWidth(), sampler.getHeight());
		return;
	}
	sampler.set2D(x, y, color);
}

void setIndices(Call &call, MeshIndices &indices, uint32_t index, const std::array<uint32_t, 4> &values) {
	uint32_t size = indices.getSize();
	// The first test keeps size - index from wrapping, and index + 4 is avoided because it could
	// overflow. With 10 indices, 6 leaves 4 and passes, while 7 leaves 3 and is refused.
	if(index > size || size - index < values.size()) {
		call.refuse(kvCheckBadArguments, "four indices from %u pass the end of the %u indices", index, size);
		return;
	}
	indices.set(index, values[0], values[1], values[2], values[3]);
}

void *elementOf(Call &call, MeshAttribute &attribute, uint32_t index) {
	// With 5 elements the last index is 4, and 5 is refused.
	if(index >= attribute.getSize()) {
		call.refuse(kvCheckBadArguments, "the element %u is past the %u elements", index, attribute.getSize());
		return nullptr;
	}
	return attribute.getPtr(index);
}

} // namespace KalvorenC
