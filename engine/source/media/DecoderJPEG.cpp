/*
 * Decodes JPEG data into an Image on the CPU and can upload the result as a texture. Both load
 * calls wrap their source in a reader and share loadJPEG, which decodes and then hands the pixel
 * buffer to the image. The loadTexture calls go through uploadJPEG, which loads as RGBA and passes
 * the image to the device. The create and dispatch calls are recorded in the journal and return
 * false.
 */
#include "source/media/ImageCodec.h"

#include <Kalvoren/DecoderJPEG.h>
#include <Kalvoren/Device.h>
#include "source/graphics/Objects.h"
#include <Kalvoren/Journal.h>

namespace Kalvoren {

namespace {

// Carries no state, so a clone is just a new object. The nothrow form yields a null pointer when
// memory runs out, which the handle then holds.
class DecoderObject : public SharedObject {
public:
	SharedObject *clone() const override { return new(std::nothrow) DecoderObject(); }
};

// The caller sets mode beforehand: it is read to choose the component count and is not changed,
// although it is a reference. size is written on success alone. A closed reader, a missing image
// object or an exported image ends the call before any decoding.
bool loadJPEG(const char *func, SourceReader &input, Image &image, DecoderJPEG::Mode &mode, Size &size) {
	ImageObject *object = ImageAccess::get(image);
	if(!input.isOpened() || object == nullptr || object->isExported(func)) return false;
	uint32_t components;
	switch(mode) {
		case DecoderJPEG::ModeR: components = 1; break;
		case DecoderJPEG::ModeRGBA: components = 4; break;
		case DecoderJPEG::ModeYUV444: components = 3; break;
		default:
			Log::printf(Log::Error, "%s: mode %u decodes on a device only\n", func, mode);
			return false;
	}
	DecodedImage decoded;
	try {
		// The last argument is true for ModeYUV444 alone; ModeR and ModeRGBA differ just in their
		// component count. An exception from the decoder becomes a plain false.
		if(!decodeJPEG(input, false, decoded, components, mode == DecoderJPEG::ModeYUV444)) return false;
	} catch(const std::exception &) {
		return false;
	}
	// adopt is handed the decoded buffer, and decoded.data is nulled on both outcomes so that
	// decoded no longer refers to it. Keep that step on any new return path after this call.
	if(!object->adopt(func, decoded.geometry, decoded.data, decoded.size)) {
		decoded.data = nullptr;
		return false;
	}
	decoded.data = nullptr;
	decoded.size = 0;
	// The metadata and the size depend on a successful adopt: size comes from the geometry the
	// object holds by then, with a depth of 1.
	object->meta = decoded.meta;
	size = Size(object->geometry.width, object->geometry.height, 1);
	return true;
}

} // namespace

DecoderJPEG::DecoderJPEG() : HandleBase(new(std::nothrow) DecoderObject()) {}

DecoderJPEG DecoderJPEG::clonePtr() const {
	DecoderObject *object = get<DecoderObject>();
	// A null handle clones to another null handle, and so does a failed allocation.
	return DecoderJPEG(object != nullptr ? object->clone() : nullptr);
}

void DecoderJPEG::clear() { Journal::record("DecoderJPEG::clear()"); }

// False for each mode, in line with both create calls, which never succeed.
bool DecoderJPEG::isCreated(Mode mode) const {
	Journal::record("DecoderJPEG::isCreated(%u)", mode);
	return false;
}

bool DecoderJPEG::create(const Device &device, Mode mode) {
	Journal::record("DecoderJPEG::create(device, mode %u)", mode);
	// The message is for valid handles; a null handle gets the same false without it.
	if(isValidPtr()) Log::printf(Log::Error, "DecoderJPEG::create(): no device here runs compute work\n");
	return false;
}

bool DecoderJPEG::create(const Device &device, Flags flags) {
	Journal::record("DecoderJPEG::create(device, flags %u)", flags);
	if(isValidPtr()) Log::printf(Log::Error, "DecoderJPEG::create(): no device here runs compute work\n");
	return false;
}

bool DecoderJPEG::load(const char *name, Image &image, Mode &mode, Size &size) {
	// Null is replaced by a word because passing it to %s is undefined.
	Journal::record("DecoderJPEG::load(%s, %u)", name != nullptr ? name : "null", mode);
	FileReader input("DecoderJPEG::load()", name);
	return loadJPEG("DecoderJPEG::load()", input, image, mode, size);
}

bool DecoderJPEG::load(Stream &stream, Image &image, Mode &mode, Size &size) {
	Journal::record("DecoderJPEG::load(stream, %u)", mode);
	// An invalid stream is refused before a reader is built around it.
	if(!stream.isValidPtr()) return false;
	StreamReader input("DecoderJPEG::load()", stream);
	return loadJPEG("DecoderJPEG::load()", input, image, mode, size);
}

namespace {

// From is a name or a Stream, and overload resolution picks the matching load. The reference
// matters: load wants a Stream it can modify, not a copy.
template <class From> Texture uploadJPEG(const Device &device, From &from, Texture::Flags flags) {
	Image image;
	DecoderJPEG::Mode mode = DecoderJPEG::ModeRGBA;
	Size size;
	// A failed load gives an empty texture and never reaches the device, so callers test the
	// returned handle.
	if(!DecoderJPEG::load(from, image, mode, size)) return GraphicsAccess::empty<Texture>();
	return device.createTexture(image, flags);
}

} // namespace

Texture DecoderJPEG::loadTexture(const Device &device, const char *name, Texture::Flags flags) const {
	Journal::record("DecoderJPEG::loadTexture(%s, %u)", name != nullptr ? name : "null", flags);
	if(!isValidPtr() || name == nullptr) return GraphicsAccess::empty<Texture>();
	return uploadJPEG(device, name, flags);
}

Texture DecoderJPEG::loadTexture(const Device &device, Stream &stream, Texture::Flags flags) const {
	Journal::record("DecoderJPEG::loadTexture(stream, %u)", flags);
	if(!isValidPtr()) return GraphicsAccess::empty<Texture>();
	return uploadJPEG(device, stream, flags);
}

// Device work: recorded in the journal, refused for want of a device.
#define KALVOREN_DECODER_DISPATCH(NAME, PARAMETERS, FORMAT, ...) \
	bool DecoderJPEG::NAME PARAMETERS const { \
		Journal::record("DecoderJPEG::" #NAME "(" FORMAT ")", mode, ##__VA_ARGS__); \
		return false; \
	}
// Each parameter list has to name its Mode argument mode, because the macro body records it. d and
// s are named since the trailing arguments print their face, layer and mipmap, and these must
// match the %u fields after the first. The shortest forms pass no extra arguments, and ## then
// removes the comma before them.
KALVOREN_DECODER_DISPATCH(dispatch, (Compute &, Mode mode, Texture &, Texture &, const Slice &d, const Slice &s), "%u, dest slice %u %u %u, src slice %u %u %u",
	d.face, d.layer, d.mipmap, s.face, s.layer, s.mipmap)
KALVOREN_DECODER_DISPATCH(dispatch, (Compute &, Mode mode, Texture &, Texture &, const Slice &s), "%u, src slice %u %u %u", s.face, s.layer, s.mipmap)
KALVOREN_DECODER_DISPATCH(dispatch, (Compute &, Mode mode, Texture &, Texture &), "%u")
KALVOREN_DECODER_DISPATCH(dispatchYUV, (Compute &, Mode mode, Texture &, Texture &, const Slice &d, const Slice &s), "%u, dest slice %u %u %u, src slice %u %u %u",
	d.face, d.layer, d.mipmap, s.face, s.layer, s.mipmap)
KALVOREN_DECODER_DISPATCH(dispatchYUV, (Compute &, Mode mode, Texture &, Texture &, const Slice &s), "%u, src slice %u %u %u", s.face, s.layer, s.mipmap)
KALVOREN_DECODER_DISPATCH(dispatchYUV, (Compute &, Mode mode, Texture &, Texture &), "%u")
#undef KALVOREN_DECODER_DISPATCH

} // namespace Kalvoren
