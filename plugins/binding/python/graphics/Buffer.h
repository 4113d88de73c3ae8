// Device buffers as kalvoren.Buffer, base of the per-API buffers.
#pragma once

#include <Kalvoren/Buffer.h>

#include "graphics/Graphics.h"

KALVOREN_HANDLE_DECLARE(Buffer)

namespace Kalvoren {

// What a transfer of the whole buffer reads or writes at an address (an Address extent).
inline size_t bufferBytes(const Buffer &buffer) { return buffer.getSize(); }

} // namespace Kalvoren
