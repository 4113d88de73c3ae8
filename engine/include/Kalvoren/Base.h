// Common definitions of the Kalvoren engine.
#pragma once

#include <cstddef>
#include <cstdint>

#define KALVOREN_API __attribute__((visibility("default")))

namespace Kalvoren {

using float32_t = float;
using float64_t = double;

} // namespace Kalvoren
