#include "math/Scalar.h"

#include <Kalvoren/Log.h>

namespace Kalvoren {

void reportMathError(const char *message) {
	Log::printf(Log::Error, "%s\n", message);
}

} // namespace Kalvoren
