// The JPEG decoder. Decoding into an Image runs on the CPU through libjpeg-turbo; the device
// paths (create, dispatch, dispatchYUV) need a device that runs compute work and fail here;
// loadTexture decodes on the CPU and uploads the RGBA pixels into a new texture of the device.
#pragma once

#include <Kalvoren/Handle.h>
#include <Kalvoren/Image.h>
#include <Kalvoren/Texture.h>

namespace Kalvoren {

class Compute;
class Device;
class Stream;

class KALVOREN_API DecoderJPEG : public HandleBase {
public:
	enum Mode : uint32_t {
		ModeR = 0,
		ModeRG,
		ModeRGBA,
		ModeYUV444,
		ModeYUV422H,
		ModeYUV422V,
		ModeYUV420,
		NumModes,
	};

	enum Flags : uint32_t {
		FlagNone = 0,
		FlagR = 1u << ModeR,
		FlagRG = 1u << ModeRG,
		FlagRGBA = 1u << ModeRGBA,
		FlagYUV444 = 1u << ModeYUV444,
		FlagYUV422H = 1u << ModeYUV422H,
		FlagYUV422V = 1u << ModeYUV422V,
		FlagYUV420 = 1u << ModeYUV420,
		FlagsAll = (1u << NumModes) - 1,
	};

	DecoderJPEG();
	DecoderJPEG clonePtr() const;

	void clear();
	bool isCreated(Mode mode) const;
	bool create(const Device &device, Mode mode);
	bool create(const Device &device, Flags flags);

	// Decodes into image: ModeR gives grey (Ru8n), ModeRGBA RGBA (RGBAu8n), ModeYUV444 the
	// YCbCr samples as RGBu8n; the other modes fail. size receives the image's extent and mode
	// the mode decoded.
	static bool load(const char *name, Image &image, Mode &mode, Size &size);
	static bool load(Stream &stream, Image &image, Mode &mode, Size &size);

	// An empty handle when the data does not decode or the device makes no texture of it.
	Texture loadTexture(const Device &device, const char *name, Texture::Flags flags = Texture::FlagNone) const;
	Texture loadTexture(const Device &device, Stream &stream, Texture::Flags flags = Texture::FlagNone) const;

	bool dispatch(Compute &compute, Mode mode, Texture &dest, Texture &src, const Slice &dest_slice, const Slice &src_slice) const;
	bool dispatch(Compute &compute, Mode mode, Texture &dest, Texture &src, const Slice &src_slice) const;
	bool dispatch(Compute &compute, Mode mode, Texture &dest, Texture &src) const;
	bool dispatchYUV(Compute &compute, Mode mode, Texture &dest, Texture &src, const Slice &dest_slice, const Slice &src_slice) const;
	bool dispatchYUV(Compute &compute, Mode mode, Texture &dest, Texture &src, const Slice &src_slice) const;
	bool dispatchYUV(Compute &compute, Mode mode, Texture &dest, Texture &src) const;

private:
	explicit DecoderJPEG(SharedObject *object) : HandleBase(object) {}
};

} // namespace Kalvoren
