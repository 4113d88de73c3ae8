// The functions of the C interface that do more than forward to one engine call: the interface
// version, the console, and the ranges of the element and texel writes, refused with a report.
#pragma once

#include "Call.h"

namespace KalvorenC {

// The interface's structures are this version's: another one is refused.
bool createApp(Call &call, Kalvoren::App &app, Kalvoren::Platform platform, uint32_t version);
// The text byte for byte on the standard output, flushed; the engine's log level filters it.
void printText(Call &call, Kalvoren::Log::Level level, const char *str);
void setTexel(Call &call, Kalvoren::ImageSampler &sampler, uint32_t x, uint32_t y, const Kalvoren::ImageColor &color);
void setIndices(Call &call, Kalvoren::MeshIndices &indices, uint32_t index, const std::array<uint32_t, 4> &values);
void *elementOf(Call &call, Kalvoren::MeshAttribute &attribute, uint32_t index);

} // namespace KalvorenC
