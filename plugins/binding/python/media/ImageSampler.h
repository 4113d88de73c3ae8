// Texel access to an image slice or to memory as kalvoren.ImageSampler, held by value.
#pragma once

#include <Kalvoren/ImageSampler.h>

#include "runtime/HandleType.h"

// The buffer views that hold the sampler's texels.
template <> struct Kalvoren::HandleExtra<Kalvoren::ImageSampler> {
	struct Type {
		Py_ssize_t exports;
	};
};

KALVOREN_HANDLE_DECLARE(ImageSampler)
