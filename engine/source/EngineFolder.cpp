/*
 * Finds the engine's folder by asking the dynamic loader which library file holds this very
 * function.
 */
#include "source/EngineFolder.h"

#include <dlfcn.h>

#include <filesystem>

namespace Kalvoren {

std::string besideEngine(const char *name) {
	Dl_info info = {};
	if(dladdr(reinterpret_cast<void *>(&besideEngine), &info) == 0 || info.dli_fname == nullptr) return name;
	std::error_code error;
	// The loader may report a relative path, which is resolved here against the current directory.
	std::filesystem::path library = std::filesystem::absolute(info.dli_fname, error);
	return (library.parent_path() / name).string();
}

} // namespace Kalvoren
