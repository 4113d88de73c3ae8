// The three encoders share one shape: clear, isCreated, create by mode or flags (the algorithms'
// create), and dispatch; EncoderBC67 and EncoderASTC add a trailing component count to each
// dispatch form.
#include "media/Encoders.h"

#include "compute/Algorithm.h"
#include "graphics/Compute.h"
#include "graphics/Device.h"
#include "graphics/Texture.h"
#include "values/Image.h"

namespace Kalvoren {

namespace {

// The heads of each encoder's methods.
struct EncoderBC15Texts {
	// These are FixedString objects because method takes its head as a template argument, and C++
	// does not accept a pointer to a string literal there.
	static constexpr FixedString clear{"EncoderBC15::clear"};
	static constexpr FixedString isCreated{"EncoderBC15::isCreated"};
	// Goes to algorithmCreate rather than to method, which states the mode and flags forms under
	// this one head.
	static constexpr FixedString create{"EncoderBC15::create"};
	static constexpr FixedString dispatch{"EncoderBC15::dispatch"};
};
// EncoderTable reads clear, isCreated, create and dispatch by these member names, so each Texts
// struct has to supply all four.
struct EncoderBC67Texts {
	static constexpr FixedString clear{"EncoderBC67::clear"};
	static constexpr FixedString isCreated{"EncoderBC67::isCreated"};
	static constexpr FixedString create{"EncoderBC67::create"};
	static constexpr FixedString dispatch{"EncoderBC67::dispatch"};
};
struct EncoderASTCTexts {
	static constexpr FixedString clear{"EncoderASTC::clear"};
	static constexpr FixedString isCreated{"EncoderASTC::isCreated"};
	static constexpr FixedString create{"EncoderASTC::create"};
	static constexpr FixedString dispatch{"EncoderASTC::dispatch"};
};

// Holds only static members and serves as a compile-time table generator. Encoder is the engine
// class, Texts supplies its method heads, and Components selects which family of dispatch forms is
// built. The aliases below instantiate it once for each encoder.
template <class Encoder, class Texts, bool Components> struct EncoderTable {
	using Mode = typename Encoder::Mode;
	static constexpr auto &name = className<Encoder>;
	// the dispatch lines up to where the component count of EncoderBC67 and EncoderASTC goes
	static constexpr auto Full = join<"(Compute compute, ", name, ".Mode mode, Texture dest, Texture src, const Slice dest_slice, const Slice src_slice">();
	// The closing parenthesis is left off on purpose: dispatch appends either the component count
	// and the return type or the return type alone. Here the single slice belongs to the source.
	static constexpr auto Source = join<"(Compute compute, ", name, ".Mode mode, Texture dest, Texture src, const Slice src_slice">();
	// For EncoderBC67 the finished text reads "(Compute compute, EncoderBC67.Mode mode, Texture
	// dest, Texture src, uint32_t components) -> bool".
	static constexpr auto Plain = join<"(Compute compute, ", name, ".Mode mode, Texture dest, Texture src">();

	// EncoderBC67 and EncoderASTC take a trailing component count in each form.
	static constexpr MethodDef dispatch() {
		constexpr FixedString Head = Texts::dispatch;
		// The branch not taken is discarded at instantiation. With a plain if, both would be
		// compiled for each encoder, and EncoderBC15 would need a dispatch that accepts a
		// component count.
		if constexpr(Components) {
			// The 4u after the letters is the value for the one optional argument behind the bar,
			// so a call that leaves out components passes 4.
			return method<Head>(overload<join<Full, ", uint32_t components) -> bool">(), "OIOOOO|I", 4u>(
									[](Encoder &encoder, Compute &compute, Mode mode, Texture &dest, Texture &src, const Slice &dest_slice, const Slice &src_slice,
										uint32_t components) { return encoder.dispatch(compute, mode, dest, src, dest_slice, src_slice, components); }),
				overload<join<Source, ", uint32_t components) -> bool">(), "OIOOO|I", 4u>(
					[](Encoder &encoder, Compute &compute, Mode mode, Texture &dest, Texture &src, const Slice &src_slice, uint32_t components) {
						// The fifth argument separates the shorter forms: (compute, mode, dest,
						// src, slice) lands here with components 4, while (compute, mode, dest,
						// src, 3) fits only the form below, with components 3.
						return encoder.dispatch(compute, mode, dest, src, src_slice, components);
					}),
				overload<join<Plain, ", uint32_t components) -> bool">(), "OIOO|I", 4u>(
					[](Encoder &encoder, Compute &compute, Mode mode, Texture &dest, Texture &src, uint32_t components) {
						return encoder.dispatch(compute, mode, dest, src, components);
					}));
		} else {
			// Without a count the forms differ in length alone: six, five or four arguments, each
			// matching exactly one.
			return method<Head>(overload<join<Full, ") -> bool">(), "OIOOOO">([](Encoder &encoder, Compute &compute, Mode mode, Texture &dest, Texture &src,
																				 const Slice &dest_slice, const Slice &src_slice) {
				// Both textures and both slices go destination first; two slices passed the other
				// way round would still satisfy the types.
				return encoder.dispatch(compute, mode, dest, src, dest_slice, src_slice);
			}),
				overload<join<Source, ") -> bool">(), "OIOOO">([](Encoder &encoder, Compute &compute, Mode mode, Texture &dest, Texture &src,
																	 const Slice &src_slice) { return encoder.dispatch(compute, mode, dest, src, src_slice); }),
				overload<join<Plain, ") -> bool">(), "OIOO">(
					[](Encoder &encoder, Compute &compute, Mode mode, Texture &dest, Texture &src) { return encoder.dispatch(compute, mode, dest, src); }));
		}
	}

	// a function, not a static member: the record reads it while statics are still being initialized
	static constexpr initproc init() { return constructor<HandleClass<Encoder>::name>(overload<"(void)">([] { return Encoder(); })); }

	// The create lambda takes its last parameter as auto, so one body serves both Mode and Flags
	// and C++ overload resolution picks the matching engine create for each. Giving that parameter
	// a fixed type would lose one of the two forms.
	static inline constexpr MethodDef methods[] = {
		method<Texts::clear>(overload<"(void) -> void">([](Encoder &encoder) { encoder.clear(); })),
		method<Texts::isCreated>(overload<join<"(", name, ".Mode mode) -> bool">(), "I">([](Encoder &encoder, Mode mode) { return encoder.isCreated(mode); })),
		algorithmCreate<Encoder, Texts::create, "", "OI">([](Encoder &encoder, const Device &device, auto kind) { return encoder.create(device, kind); }),
		dispatch(),
	};
};

using BC15 = EncoderTable<EncoderBC15, EncoderBC15Texts, false>;
using BC67 = EncoderTable<EncoderBC67, EncoderBC67Texts, true>;
using ASTC = EncoderTable<EncoderASTC, EncoderASTCTexts, true>;

// FlagCube has no Mode beside it, so it can be asked for only through the flags form of create.
// This encoder also offers the group flags FlagsBC13 and FlagsBC45.
const Constant EncoderBC15_constants[] = {
	{"ModeBC1RGBu8n", EncoderBC15::ModeBC1RGBu8n}, {"ModeBC2RGBAu8n", EncoderBC15::ModeBC2RGBAu8n}, {"ModeBC3RGBAu8n", EncoderBC15::ModeBC3RGBAu8n},
	{"ModeBC4Ru8n", EncoderBC15::ModeBC4Ru8n}, {"ModeBC5RGu8n", EncoderBC15::ModeBC5RGu8n}, {"NumModes", EncoderBC15::NumModes},
	{"FlagNone", EncoderBC15::FlagNone}, {"FlagBC1RGBu8n", EncoderBC15::FlagBC1RGBu8n}, {"FlagBC2RGBAu8n", EncoderBC15::FlagBC2RGBAu8n},
	{"FlagBC3RGBAu8n", EncoderBC15::FlagBC3RGBAu8n}, {"FlagBC4Ru8n", EncoderBC15::FlagBC4Ru8n}, {"FlagBC5RGu8n", EncoderBC15::FlagBC5RGu8n},
	{"FlagCube", EncoderBC15::FlagCube}, {"FlagsBC13", EncoderBC15::FlagsBC13}, {"FlagsBC45", EncoderBC15::FlagsBC45}, {"FlagsAll", EncoderBC15::FlagsAll},
};

// BC6 appears twice, as signed (f16s) and unsigned (f16u) half floats, and the two are separate
// modes with separate flags.
const Constant EncoderBC67_constants[] = {
	{"ModeBC6RGBf16s", EncoderBC67::ModeBC6RGBf16s}, {"ModeBC6RGBf16u", EncoderBC67::ModeBC6RGBf16u}, {"ModeBC7RGBAu8n", EncoderBC67::ModeBC7RGBAu8n},
	{"NumModes", EncoderBC67::NumModes}, {"FlagNone", EncoderBC67::FlagNone}, {"FlagBC6RGBf16s", EncoderBC67::FlagBC6RGBf16s},
	{"FlagBC6RGBf16u", EncoderBC67::FlagBC6RGBf16u}, {"FlagBC7RGBAu8n", EncoderBC67::FlagBC7RGBAu8n}, {"FlagCube", EncoderBC67::FlagCube},
	{"FlagsAll", EncoderBC67::FlagsAll},
};

// The two digits are the block footprint in pixels: 44 is 4x4, 54 is 5x4 and 55 is 5x5.
const Constant EncoderASTC_constants[] = {
	{"ModeASTC44RGBAu8n", EncoderASTC::ModeASTC44RGBAu8n}, {"ModeASTC54RGBAu8n", EncoderASTC::ModeASTC54RGBAu8n},
	{"ModeASTC55RGBAu8n", EncoderASTC::ModeASTC55RGBAu8n}, {"NumModes", EncoderASTC::NumModes}, {"FlagNone", EncoderASTC::FlagNone},
	{"FlagASTC44RGBAu8n", EncoderASTC::FlagASTC44RGBAu8n}, {"FlagASTC54RGBAu8n", EncoderASTC::FlagASTC54RGBAu8n},
	{"FlagASTC55RGBAu8n", EncoderASTC::FlagASTC55RGBAu8n}, {"FlagCube", EncoderASTC::FlagCube}, {"FlagsAll", EncoderASTC::FlagsAll},
};

} // namespace
} // namespace Kalvoren

// The macro stands outside the namespace, hence the qualified names. init() is called to yield the
// constructor, whereas methods is a constexpr array that is ready before any dynamic
// initialization.
KALVOREN_HANDLE_DEFINE(EncoderBC15, {.init = Kalvoren::BC15::init(), .methods = Kalvoren::BC15::methods, .constants = Kalvoren::EncoderBC15_constants})
KALVOREN_HANDLE_DEFINE(EncoderBC67, {.init = Kalvoren::BC67::init(), .methods = Kalvoren::BC67::methods, .constants = Kalvoren::EncoderBC67_constants})
KALVOREN_HANDLE_DEFINE(EncoderASTC, {.init = Kalvoren::ASTC::init(), .methods = Kalvoren::ASTC::methods, .constants = Kalvoren::EncoderASTC_constants})
