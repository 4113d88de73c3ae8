// The engine's CPU image as kalvoren.Image; other classes take and return its objects.
#pragma once

#include <Kalvoren/Image.h>

#include "runtime/HandleType.h"

KALVOREN_HANDLE_DECLARE(Image)

namespace Kalvoren {

// The hand-written data methods and buffer view (media/ImageData.cpp).
extern const PyMethodDef Image_data_methods[2];
extern PyBufferProcs PYImage_buffer;

// BufferError while views or samplers hold the image's pixels: the operations that free or move
// them ask first. True when the operation may go on.
bool pyImageMayReallocate(const Image &image);

} // namespace Kalvoren
