// Files the engine keeps beside its own library (its libraries loaded on first use, its helper
// programs), found wherever the build or an install put that folder.
#pragma once

#include <string>

namespace Kalvoren {

// The path of a file in the engine library's folder (the name alone when it cannot be told).
std::string besideEngine(const char *name);

} // namespace Kalvoren
