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

// A sampler over an image reads and writes the image's pixels: it waits as the image does.
template <> struct Kalvoren::PyWhole<Kalvoren::ImageSampler> {
	static const void *whole(const ImageSampler &sampler) {
		const void *image = sampler.getImage().getWholePtr();
		return image != nullptr ? image : &sampler;
	}
};

KALVOREN_HANDLE_DECLARE(ImageSampler)
