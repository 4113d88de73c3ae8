#include "parts/Part.h"

#include <Kalvoren/Log.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <new>

namespace Kalvoren {

std::string besideEngine(const char *name) {
	Dl_info info = {};
	if(dladdr(reinterpret_cast<void *>(&besideEngine), &info) == 0 || info.dli_fname == nullptr) return name;
	std::error_code error;
	std::filesystem::path library = std::filesystem::absolute(info.dli_fname, error);
	return (library.parent_path() / name).string();
}

#if KALVOREN_FIRST_USE

namespace {

// The loader's reason, kept for every later call (its own text is overwritten by the next error).
const char *keep(const char *reason) {
	const char *kept = strdup(reason != nullptr ? reason : "unknown reason");
	return kept != nullptr ? kept : "out of memory";
}

} // namespace

PartLoad loadPart(const PartName &part) noexcept {
	try {
		std::string file = besideEngine(("libKalvoren" + std::string(part.name) + ".so").c_str());
		std::string entry = "kalvoren" + std::string(part.name) + "Part";
		// every function of the part and of the libraries under it is bound here, so a missing
		// one fails this load instead of a call later
		void *library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
		if(library == nullptr) return {nullptr, keep(dlerror())};
		void *found = dlsym(library, entry.c_str());
		if(found == nullptr) return {nullptr, keep(dlerror())};
		const void *table = reinterpret_cast<const void *(*)()>(found)();
		return {table, table != nullptr ? nullptr : "the part has no table"};
	} catch(const std::bad_alloc &) {
		return {nullptr, "out of memory"};
	}
}

void logPartFailure(const char *function, const PartName &part, const char *reason) {
	Log::printf(Log::Error, "%s: can't load %s: %s\n", function, part.libraries, reason);
}

std::string partFailure(const PartName &part, const char *reason) {
	return std::string("can't load ") + part.libraries + ": " + reason;
}

#endif

} // namespace Kalvoren
