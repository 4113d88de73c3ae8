// The three encoders share one shape: clear, isCreated, create by mode or flags, and dispatch;
// EncoderBC67 and EncoderASTC add a trailing component count to each dispatch form.
#include "media/Encoders.h"

#include "media/Pending.h"

namespace Kalvoren {

namespace {

template <class Encoder, FixedString Name, bool Components> struct EncoderTable {
	// the device, compute and texture forms are listed; they are tried once those classes exist here
	static PyMethodDef dispatch() {
		constexpr FixedString Head = join<Name, "::dispatch">();
		if constexpr(Components) {
			return pendingMethod<Encoder, Head,
				join<"(Compute compute, ", Name, ".Mode mode, Texture dest, Texture src, const Slice dest_slice, const Slice src_slice, uint32_t components) -> bool">(),
				join<"(Compute compute, ", Name, ".Mode mode, Texture dest, Texture src, const Slice src_slice, uint32_t components) -> bool">(),
				join<"(Compute compute, ", Name, ".Mode mode, Texture dest, Texture src, uint32_t components) -> bool">()>();
		} else {
			return pendingMethod<Encoder, Head, join<"(Compute compute, ", Name, ".Mode mode, Texture dest, Texture src, const Slice dest_slice, const Slice src_slice) -> bool">(),
				join<"(Compute compute, ", Name, ".Mode mode, Texture dest, Texture src, const Slice src_slice) -> bool">(),
				join<"(Compute compute, ", Name, ".Mode mode, Texture dest, Texture src) -> bool">()>();
		}
	}

	static inline const initproc init = constructor<Name>(overload<"(void)">([] { return Encoder(); }));

	static inline const PyMethodDef methods[] = {
		method<join<Name, "::clear">()>(overload<"(void) -> void">([](Encoder &encoder) { encoder.clear(); })),
		method<join<Name, "::isCreated">()>(
			overload<join<"(", Name, ".Mode mode) -> bool">(), "I">([](Encoder &encoder, typename Encoder::Mode mode) { return encoder.isCreated(mode); })),
		pendingMethod<Encoder, join<Name, "::create">(), join<"(const Device device, ", Name, ".Mode mode) -> bool">(),
			join<"(const Device device, ", Name, ".Flags flags) -> bool">()>(),
		dispatch(),
	};
};

using BC15 = EncoderTable<EncoderBC15, "EncoderBC15", false>;
using BC67 = EncoderTable<EncoderBC67, "EncoderBC67", true>;
using ASTC = EncoderTable<EncoderASTC, "EncoderASTC", true>;

const Constant EncoderBC15_constants[] = {
	{"ModeBC1RGBu8n", EncoderBC15::ModeBC1RGBu8n}, {"ModeBC2RGBAu8n", EncoderBC15::ModeBC2RGBAu8n}, {"ModeBC3RGBAu8n", EncoderBC15::ModeBC3RGBAu8n},
	{"ModeBC4Ru8n", EncoderBC15::ModeBC4Ru8n}, {"ModeBC5RGu8n", EncoderBC15::ModeBC5RGu8n}, {"NumModes", EncoderBC15::NumModes},
	{"FlagNone", EncoderBC15::FlagNone}, {"FlagBC1RGBu8n", EncoderBC15::FlagBC1RGBu8n}, {"FlagBC2RGBAu8n", EncoderBC15::FlagBC2RGBAu8n},
	{"FlagBC3RGBAu8n", EncoderBC15::FlagBC3RGBAu8n}, {"FlagBC4Ru8n", EncoderBC15::FlagBC4Ru8n}, {"FlagBC5RGu8n", EncoderBC15::FlagBC5RGu8n},
	{"FlagCube", EncoderBC15::FlagCube}, {"FlagsBC13", EncoderBC15::FlagsBC13}, {"FlagsBC45", EncoderBC15::FlagsBC45}, {"FlagsAll", EncoderBC15::FlagsAll},
};

const Constant EncoderBC67_constants[] = {
	{"ModeBC6RGBf16s", EncoderBC67::ModeBC6RGBf16s}, {"ModeBC6RGBf16u", EncoderBC67::ModeBC6RGBf16u}, {"ModeBC7RGBAu8n", EncoderBC67::ModeBC7RGBAu8n},
	{"NumModes", EncoderBC67::NumModes}, {"FlagNone", EncoderBC67::FlagNone}, {"FlagBC6RGBf16s", EncoderBC67::FlagBC6RGBf16s},
	{"FlagBC6RGBf16u", EncoderBC67::FlagBC6RGBf16u}, {"FlagBC7RGBAu8n", EncoderBC67::FlagBC7RGBAu8n}, {"FlagCube", EncoderBC67::FlagCube},
	{"FlagsAll", EncoderBC67::FlagsAll},
};

const Constant EncoderASTC_constants[] = {
	{"ModeASTC44RGBAu8n", EncoderASTC::ModeASTC44RGBAu8n}, {"ModeASTC54RGBAu8n", EncoderASTC::ModeASTC54RGBAu8n},
	{"ModeASTC55RGBAu8n", EncoderASTC::ModeASTC55RGBAu8n}, {"NumModes", EncoderASTC::NumModes}, {"FlagNone", EncoderASTC::FlagNone},
	{"FlagASTC44RGBAu8n", EncoderASTC::FlagASTC44RGBAu8n}, {"FlagASTC54RGBAu8n", EncoderASTC::FlagASTC54RGBAu8n},
	{"FlagASTC55RGBAu8n", EncoderASTC::FlagASTC55RGBAu8n}, {"FlagCube", EncoderASTC::FlagCube}, {"FlagsAll", EncoderASTC::FlagsAll},
};

} // namespace
} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(EncoderBC15, {.init = Kalvoren::BC15::init, .methods = Kalvoren::BC15::methods, .constants = Kalvoren::EncoderBC15_constants})
KALVOREN_HANDLE_DEFINE(EncoderBC67, {.init = Kalvoren::BC67::init, .methods = Kalvoren::BC67::methods, .constants = Kalvoren::EncoderBC67_constants})
KALVOREN_HANDLE_DEFINE(EncoderASTC, {.init = Kalvoren::ASTC::init, .methods = Kalvoren::ASTC::methods, .constants = Kalvoren::EncoderASTC_constants})
