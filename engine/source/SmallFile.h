// Small files that the engine reads whole in one go (shader sources and their includes, the
// system's files under /proc and /sys), through a descriptor that is close-on-exec like every
// other of the engine's: a program that another thread starts meanwhile does not hold it.
#pragma once

#include <cstddef>
#include <string>

namespace Kalvoren {

// Reads the file into text up to its end, or until text holds more than limit bytes (a larger
// file or an endless device is not read on); a read that fails ends it as the end does. False
// when it cannot be opened or is a folder.
bool readSmallFile(const char *name, size_t limit, std::string &text);

} // namespace Kalvoren
