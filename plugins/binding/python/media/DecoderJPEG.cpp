#include "media/DecoderJPEG.h"

#include "media/Image.h"
#include "media/Pending.h"
#include "system/Stream.h"
#include "values/Image.h"

namespace Kalvoren {

namespace {

const initproc DecoderJPEG_init = constructor<"DecoderJPEG">(overload<"(void)">([] { return DecoderJPEG(); }));

// The device, compute and texture forms are listed; they are tried once those classes exist here.
const PyMethodDef DecoderJPEG_methods[] = {
	method<"DecoderJPEG::clear">(overload<"(void) -> void">([](DecoderJPEG &decoder) { decoder.clear(); })),
	method<"DecoderJPEG::isCreated">(
		overload<"(DecoderJPEG.Mode mode) -> bool", "I">([](DecoderJPEG &decoder, DecoderJPEG::Mode mode) { return decoder.isCreated(mode); })),
	staticMethod<"DecoderJPEG::isYUV">(overload<"(DecoderJPEG.Mode mode) -> bool", "I">([](uint32_t mode) {
		return mode == DecoderJPEG::ModeYUV422H || mode == DecoderJPEG::ModeYUV422V || mode == DecoderJPEG::ModeYUV420;
	})),
	pendingMethod<DecoderJPEG, "DecoderJPEG::create", "(const Device device, DecoderJPEG.Mode mode) -> bool",
		"(const Device device, DecoderJPEG.Flags flags) -> bool">(),
	staticMethod<"DecoderJPEG::load">(overload<"(const char* name, Image image, DecoderJPEG.Mode mode, Size size) -> bool", "sOIO">(
										  [](const char *name, Image &image, DecoderJPEG::Mode mode, Size &size) -> PyObject * {
											  if(!pyImageMayReallocate(image)) return nullptr;
											  return PyLong_FromLong(DecoderJPEG::load(name, image, mode, size) ? 1 : 0);
										  }),
		overload<"(Stream stream, Image image, DecoderJPEG.Mode mode, Size size) -> bool", "OOIO">(
			[](Stream &stream, Image &image, DecoderJPEG::Mode mode, Size &size) -> PyObject * {
				if(!pyImageMayReallocate(image)) return nullptr;
				Image target = image;
				return PyLong_FromLong(pyStreamCall([&](Stream &source) { return DecoderJPEG::load(source, target, mode, size); }, stream) ? 1 : 0);
			})),
	pendingMethod<DecoderJPEG, "DecoderJPEG::loadTexture", "(const Device device, const char* name, Texture.Flags flags) -> Texture",
		"(const Device device, Stream stream, Texture.Flags flags) -> Texture">(),
	pendingMethod<DecoderJPEG, "DecoderJPEG::dispatch",
		"(Compute compute, DecoderJPEG.Mode mode, Texture dest, Texture src, const Slice dest_slice, const Slice src_slice) -> bool",
		"(Compute compute, DecoderJPEG.Mode mode, Texture dest, Texture src, const Slice src_slice) -> bool",
		"(Compute compute, DecoderJPEG.Mode mode, Texture dest, Texture src) -> bool">(),
	pendingMethod<DecoderJPEG, "DecoderJPEG::dispatchYUV",
		"(Compute compute, DecoderJPEG.Mode mode, Texture dest, Texture src, const Slice dest_slice, const Slice src_slice) -> bool",
		"(Compute compute, DecoderJPEG.Mode mode, Texture dest, Texture src, const Slice src_slice) -> bool",
		"(Compute compute, DecoderJPEG.Mode mode, Texture dest, Texture src) -> bool">(),
};

const Constant DecoderJPEG_constants[] = {
	{"ModeR", DecoderJPEG::ModeR}, {"ModeRG", DecoderJPEG::ModeRG}, {"ModeRGBA", DecoderJPEG::ModeRGBA}, {"ModeYUV444", DecoderJPEG::ModeYUV444},
	{"ModeYUV422H", DecoderJPEG::ModeYUV422H}, {"ModeYUV422V", DecoderJPEG::ModeYUV422V}, {"ModeYUV420", DecoderJPEG::ModeYUV420},
	{"NumModes", DecoderJPEG::NumModes}, {"FlagNone", DecoderJPEG::FlagNone}, {"FlagR", DecoderJPEG::FlagR}, {"FlagRG", DecoderJPEG::FlagRG},
	{"FlagRGBA", DecoderJPEG::FlagRGBA}, {"FlagYUV444", DecoderJPEG::FlagYUV444}, {"FlagYUV422H", DecoderJPEG::FlagYUV422H},
	{"FlagYUV422V", DecoderJPEG::FlagYUV422V}, {"FlagYUV420", DecoderJPEG::FlagYUV420}, {"FlagsAll", DecoderJPEG::FlagsAll},
};

} // namespace
} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(DecoderJPEG, {.init = DecoderJPEG_init, .methods = DecoderJPEG_methods, .constants = DecoderJPEG_constants})
