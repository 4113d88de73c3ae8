/*
 * Describes the decoder to Python through tables in which each entry pairs a signature text and
 * its argument letters with a small lambda that forwards to the engine object. The wrappers around
 * a lambda parse the Python arguments before it runs and convert its result afterwards, so the
 * lambdas deal in engine types alone. The forms that read a file or a stream give up the
 * interpreter lock around the engine call, while create and the dispatch forms keep it. The handle
 * definition at the end ties the constructor, methods and constants together.
 */
#include "media/DecoderJPEG.h"

#include "media/Image.h"
#include "graphics/Compute.h"
#include "graphics/Device.h"
#include "graphics/Texture.h"
#include "system/Stream.h"
#include "values/Image.h"

namespace Kalvoren {

namespace {

// Being constexpr, the pointer is fixed at compile time and can be read during static
// initialization, whatever order that runs in.
constexpr initproc DecoderJPEG_init = constructor<"DecoderJPEG">(overload<"(void)">([] { return DecoderJPEG(); }));

// dispatch and dispatchYUV share their three forms.
#define KALVOREN_DECODER_DISPATCH(NAME) \
	method<listedHead<DecoderJPEG_heads, #NAME>>( \
		overload<"(Compute compute, DecoderJPEG.Mode mode, Texture dest, Texture src, const Slice dest_slice, const Slice src_slice) -> bool", "OIOOOO">( \
			[](DecoderJPEG &decoder, Compute &compute, DecoderJPEG::Mode mode, Texture &dest, Texture &src, const Slice &dest_slice, \
				const Slice &src_slice) { return decoder.NAME(compute, mode, dest, src, dest_slice, src_slice); }), \
		overload<"(Compute compute, DecoderJPEG.Mode mode, Texture dest, Texture src, const Slice src_slice) -> bool", "OIOOO">( \
			[](DecoderJPEG &decoder, Compute &compute, DecoderJPEG::Mode mode, Texture &dest, Texture &src, const Slice &src_slice) { \
				return decoder.NAME(compute, mode, dest, src, src_slice); \
			}), \
		overload<"(Compute compute, DecoderJPEG.Mode mode, Texture dest, Texture src) -> bool", "OIOO">( \
			[](DecoderJPEG &decoder, Compute &compute, DecoderJPEG::Mode mode, Texture &dest, Texture &src) { return decoder.NAME(compute, mode, dest, src); }))

// The literal heads of the methods that the macros below the list state.
constexpr const char *DecoderJPEG_heads[] = {
	"DecoderJPEG::dispatch", "DecoderJPEG::dispatchYUV",
};

// Both create forms have the letters OI and differ only in the enum of the second lambda
// parameter, so keep Mode and Flags exact there; the letters alone do not separate them.
constexpr MethodDef DecoderJPEG_methods[] = {
	method<"DecoderJPEG::clear">(overload<"(void) -> void">([](DecoderJPEG &decoder) { decoder.clear(); })),
	method<"DecoderJPEG::isCreated">(
		overload<"(DecoderJPEG.Mode mode) -> bool", "I">([](DecoderJPEG &decoder, DecoderJPEG::Mode mode) { return decoder.isCreated(mode); })),
	staticMethod<"DecoderJPEG::isYUV">(overload<"(DecoderJPEG.Mode mode) -> bool", "I">([](uint32_t mode) {
		// Answers from the number alone, without asking the engine. The three modes with
		// subsampled chroma give true; ModeYUV444, the R, RG and RGBA modes and values outside the
		// enum give false.
		return mode == DecoderJPEG::ModeYUV422H || mode == DecoderJPEG::ModeYUV422V || mode == DecoderJPEG::ModeYUV420;
	})),
	method<"DecoderJPEG::create">(overload<"(const Device device, DecoderJPEG.Mode mode) -> bool", "OI">(
									  [](DecoderJPEG &decoder, const Device &device, DecoderJPEG::Mode mode) { return decoder.create(device, mode); }),
		overload<"(const Device device, DecoderJPEG.Flags flags) -> bool", "OI">(
			[](DecoderJPEG &decoder, const Device &device, DecoderJPEG::Flags flags) { return decoder.create(device, flags); })),
	staticMethod<"DecoderJPEG::load">(overload<"(const char* name, Image image, DecoderJPEG.Mode mode, Size size) -> bool", "sOIO">(
										  withoutLock<imagesMayReallocate>([](FileName name, Image &image, DecoderJPEG::Mode mode, Size &size) {
											  // The image is an output, so the wrapper carries
											  // imagesMayReallocate as Image.load does. The lock
											  // is released here, so the body must not touch
											  // Python objects.
											  return DecoderJPEG::load(name, image, mode, size);
										  })),
		overload<"(Stream stream, Image image, DecoderJPEG.Mode mode, Size size) -> bool", "OOIO">(
			withoutLock<imagesMayReallocate>(
				[](Stream &stream, Image &image, DecoderJPEG::Mode mode, Size &size) { return DecoderJPEG::load(stream, image, mode, size); }))),
	method<"DecoderJPEG::loadTexture">(overload<"(const Device device, const char* name, Texture.Flags flags) -> Texture", "Os|I", 0u>(
										   withoutLock([](DecoderJPEG &decoder, const Device &device, FileName name, Texture::Flags flags) {
											   // No Image argument is involved, so plain
											   // withoutLock is enough. Omitted flags arrive as 0.
											   return decoder.loadTexture(device, name, flags);
										   })),
		overload<"(const Device device, Stream stream, Texture.Flags flags) -> Texture", "OO|I", 0u>(
			withoutLock([](DecoderJPEG &decoder, const Device &device, Stream &stream, Texture::Flags flags) {
				return decoder.loadTexture(device, stream, flags);
			}))),
	KALVOREN_DECODER_DISPATCH(dispatch),
	KALVOREN_DECODER_DISPATCH(dispatchYUV),
};

// The values come from the engine's enums but the names are typed by hand, so a new engine mode or
// flag needs its own entry here.
const Constant DecoderJPEG_constants[] = {
	{"ModeR", DecoderJPEG::ModeR}, {"ModeRG", DecoderJPEG::ModeRG}, {"ModeRGBA", DecoderJPEG::ModeRGBA}, {"ModeYUV444", DecoderJPEG::ModeYUV444},
	{"ModeYUV422H", DecoderJPEG::ModeYUV422H}, {"ModeYUV422V", DecoderJPEG::ModeYUV422V}, {"ModeYUV420", DecoderJPEG::ModeYUV420},
	{"NumModes", DecoderJPEG::NumModes}, {"FlagNone", DecoderJPEG::FlagNone}, {"FlagR", DecoderJPEG::FlagR}, {"FlagRG", DecoderJPEG::FlagRG},
	{"FlagRGBA", DecoderJPEG::FlagRGBA}, {"FlagYUV444", DecoderJPEG::FlagYUV444}, {"FlagYUV422H", DecoderJPEG::FlagYUV422H},
	{"FlagYUV422V", DecoderJPEG::FlagYUV422V}, {"FlagYUV420", DecoderJPEG::FlagYUV420}, {"FlagsAll", DecoderJPEG::FlagsAll},
};

} // namespace
} // namespace Kalvoren

// Designated initializers must follow the order in which the record declares its fields; fields
// left out keep their defaults.
KALVOREN_HANDLE_DEFINE(DecoderJPEG, {.init = DecoderJPEG_init, .methods = DecoderJPEG_methods, .constants = DecoderJPEG_constants})
