/*
 * Exposes the C++ FourierTransform to Python. A script creates the transform for a width and a
 * height, then dispatches it with a mode, an operation and two textures, the destination before
 * the source. Each call is matched to an overload by its arguments, converted, and forwarded to
 * the C++ object, whose bool result goes back to the script. The lambdas do not test whether the
 * mode of a dispatch was created; isCreated is there for the script to ask.
 */
#include "compute/FourierTransform.h"

#include "compute/Algorithm.h"
#include "graphics/Compute.h"
#include "graphics/Device.h"
#include "graphics/Texture.h"
#include "values/Image.h"

namespace Kalvoren {

namespace {

using Mode = FourierTransform::Mode;
using Flags = FourierTransform::Flags;
using Operation = FourierTransform::Operation;

// The name is a template argument along with the type, which lets the whole initproc be a
// compile-time constant.
constexpr initproc FourierTransform_init = algorithmConstructor<"FourierTransform", FourierTransform>();

// Both isCreated forms have the format `I`, so a number alone cannot tell them apart. isCreated(x)
// fits the first form and stops there; isCreated(flags=x) fails it by name and reaches the second.
// Swapping the two would turn each positional mode into flags. In create, `OIII|O` makes width and
// height required and leaves just async optional.
constexpr auto FourierTransform_members = classMembers(
	method<"FourierTransform::clear">(overload<"(void) -> void">([](FourierTransform &transform) { transform.clear(); })),
	// an argument given by position is a mode: the flags are given as `flags`
	method<"FourierTransform::isCreated">(
		overload<"(FourierTransform.Mode mode) -> bool", "I">([](FourierTransform &transform, Mode mode) { return transform.isCreated(mode); }),
		overload<"(FourierTransform.Flags flags) -> bool", "I">([](FourierTransform &transform, Flags flags) { return transform.isCreated(flags); })),
	accessor<"getMaxWidth", "(void) -> uint32_t", "max_width">(memberCall<&FourierTransform::getMaxWidth>),
	accessor<"getMaxHeight", "(void) -> uint32_t", "max_height">(memberCall<&FourierTransform::getMaxHeight>),
	algorithmCreate<FourierTransform, "FourierTransform::create", "uint32_t width, uint32_t height, Async* async", "OIII|O", nullptr>(
		[](FourierTransform &transform, const Device &device, auto kind, uint32_t width, uint32_t height, Async *async) {
			// When async is left out, its default nullptr is passed on to the C++ create
			// unchanged.
			return transform.create(device, kind, width, height, async);
		}),
	// seven, six or five arguments: one slice is the source's
	method<"FourierTransform::dispatch">(
		overload<"(Compute compute, FourierTransform.Mode mode, FourierTransform.Operation op, Texture dest, Texture src, const Slice dest_slice, "
				 "const Slice src_slice) -> bool",
			"OIIOOOO">([](FourierTransform &transform, Compute &compute, Mode mode, Operation op, Texture &dest, Texture &src, const Slice &dest_slice,
						   const Slice &src_slice) { return transform.dispatch(compute, mode, op, dest, src, dest_slice, src_slice); }),
		overload<"(Compute compute, FourierTransform.Mode mode, FourierTransform.Operation op, Texture dest, Texture src, const Slice src_slice) -> bool",
			"OIIOOO">([](FourierTransform &transform, Compute &compute, Mode mode, Operation op, Texture &dest, Texture &src, const Slice &src_slice) {
			// To restrict the destination, a script has to give both slices, the destination's
			// first, because a lone slice is passed on as src_slice.
			return transform.dispatch(compute, mode, op, dest, src, src_slice);
		}),
		overload<"(Compute compute, FourierTransform.Mode mode, FourierTransform.Operation op, Texture dest, Texture src) -> bool", "OIIOO">(
			[](FourierTransform &transform, Compute &compute, Mode mode, Operation op, Texture &dest, Texture &src) {
				// None of the three formats has a `|`, so each form takes one exact number of
				// arguments and no call can fit two of them. Their order in the list is therefore
				// free, unlike that of the isCreated forms.
				return transform.dispatch(compute, mode, op, dest, src);
			})));

// Three C++ enums share this table: the modes, the flags and, from ForwardCtoC on, the operations.
// In dispatch the mode comes before the operation and both have the format `I`, so the format does
// not catch two swapped numbers.
const Constant FourierTransform_constants[] = {
	{"ModeRf16i", FourierTransform::ModeRf16i},
	{"ModeRf32i", FourierTransform::ModeRf32i},
	{"ModeRGf16i", FourierTransform::ModeRGf16i},
	{"ModeRGf32i", FourierTransform::ModeRGf32i},
	{"ModeRGBf16c", FourierTransform::ModeRGBf16c},
	{"ModeRGBf21c", FourierTransform::ModeRGBf21c},
	{"ModeRGBf16p", FourierTransform::ModeRGBf16p},
	{"ModeRGBf32p", FourierTransform::ModeRGBf32p},
	{"NumModes", FourierTransform::NumModes},
	{"FlagNone", FourierTransform::FlagNone},
	{"FlagRf16i", FourierTransform::FlagRf16i},
	{"FlagRf32i", FourierTransform::FlagRf32i},
	{"FlagRGf16i", FourierTransform::FlagRGf16i},
	{"FlagRGf32i", FourierTransform::FlagRGf32i},
	{"FlagRGBf16c", FourierTransform::FlagRGBf16c},
	{"FlagRGBf21c", FourierTransform::FlagRGBf21c},
	{"FlagRGBf16p", FourierTransform::FlagRGBf16p},
	{"FlagRGBf32p", FourierTransform::FlagRGBf32p},
	{"FlagsInterleaved", FourierTransform::FlagsInterleaved},
	{"FlagsComplex", FourierTransform::FlagsComplex},
	{"FlagsPlanar", FourierTransform::FlagsPlanar},
	{"FlagsAll", FourierTransform::FlagsAll},
	{"ForwardCtoC", FourierTransform::ForwardCtoC},
	{"BackwardCtoC", FourierTransform::BackwardCtoC},
	{"ForwardRtoC", FourierTransform::ForwardRtoC},
	{"BackwardCtoR", FourierTransform::BackwardCtoR},
	{"NumOperations", FourierTransform::NumOperations},
};

} // namespace

} // namespace Kalvoren

// Designated initializers have to follow the order in which the struct declares its fields, so a
// new entry must be put in its declared place.
KALVOREN_HANDLE_DEFINE(FourierTransform,
	{.init = FourierTransform_init, .methods = FourierTransform_members.methods, .getsets = FourierTransform_members.getsets,
											 .constants = FourierTransform_constants})
