/*
 * Lets Python run the C++ CubeFilter, which works between a buffer and a texture. One dispatch
 * method covers both directions, with and without a slice, and the number and types of the
 * arguments choose among its four overloads. The lambdas forward to the C++ object and keep
 * nothing between calls.
 */
#include "compute/CubeFilter.h"

#include "compute/Algorithm.h"
#include "graphics/Buffer.h"
#include "graphics/Compute.h"
#include "graphics/Device.h"
#include "graphics/Texture.h"
#include "values/Image.h"

namespace Kalvoren {

namespace {

using Mode = CubeFilter::Mode;

constexpr initproc CubeFilter_init = algorithmConstructor<"CubeFilter", CubeFilter>();

// In create everything after device and kind is optional: with `OI|III` and the defaults 3, 1024
// and 256, create(device, kind, 2) runs with order 2, size 1024 and groups 256. isCreated has just
// a Mode form, so a number taken from the Flag constants would be read there as a mode.
constexpr auto CubeFilter_members = classMembers(
	method<"CubeFilter::clear">(overload<"(void) -> void">([](CubeFilter &filter) { filter.clear(); })),
	method<"CubeFilter::isCreated">(overload<"(CubeFilter.Mode mode) -> bool", "I">([](CubeFilter &filter, Mode mode) { return filter.isCreated(mode); })),
	accessor<"getGroupSize", "(void) -> uint32_t", "group_size">(memberCall<&CubeFilter::getGroupSize>),
	accessor<"getMaxOrder", "(void) -> uint32_t", "max_order">(memberCall<&CubeFilter::getMaxOrder>),
	accessor<"getMaxSize", "(void) -> uint32_t", "max_size">(memberCall<&CubeFilter::getMaxSize>),
	accessor<"getHarmonics", "(void) -> uint32_t", "harmonics">(memberCall<&CubeFilter::getHarmonics>),
	algorithmCreate<CubeFilter, "CubeFilter::create", "uint32_t order, uint32_t size, uint32_t groups", "OI|III", 3u, 1024u, 256u>(
		[](CubeFilter &filter, const Device &device, auto kind, uint32_t order, uint32_t size, uint32_t groups) {
			return filter.create(device, kind, order, size, groups);
		}),
	// the order of the buffer and the texture picks the direction
	method<"CubeFilter::dispatch">(
		overload<"(Compute compute, Buffer buffer, uint32_t offset, Texture texture, const Slice slice) -> bool", "OOIOO">(
			[](CubeFilter &filter, Compute &compute, Buffer &buffer, uint32_t offset, Texture &texture, const Slice &slice) {
				// Five arguments fit two forms in number. A Buffer in second place keeps the call
				// here, while a Texture there sends it to the next form, in which the slice
				// directly follows the texture.
				return filter.dispatch(compute, buffer, offset, texture, slice);
			}),
		overload<"(Compute compute, Texture texture, const Slice slice, Buffer buffer, uint32_t offset) -> bool", "OOOOI">(
			[](CubeFilter &filter, Compute &compute, Texture &texture, const Slice &slice, Buffer &buffer, uint32_t offset) {
				return filter.dispatch(compute, texture, slice, buffer, offset);
			}),
		overload<"(Compute compute, Buffer buffer, uint32_t offset, Texture texture) -> bool", "OOIO">(
			[](CubeFilter &filter, Compute &compute, Buffer &buffer, uint32_t offset, Texture &texture) {
				// Four arguments mean that no slice was given, and the C++ overload without one is
				// called; no default Slice is made up here.
				return filter.dispatch(compute, buffer, offset, texture);
			}),
		overload<"(Compute compute, Texture texture, Buffer buffer, uint32_t offset) -> bool", "OOOI">(
			[](CubeFilter &filter, Compute &compute, Texture &texture, Buffer &buffer, uint32_t offset) {
				// The mirror of the form above: the offset stays next to its buffer, so it is the
				// last argument here and the third one there.
				return filter.dispatch(compute, texture, buffer, offset);
			})));

// Mode and Flag entries belong to different C++ types, though a script passes both as numbers.
const Constant CubeFilter_constants[] = {
	{"ModeCube", CubeFilter::ModeCube},
	{"ModePanorama", CubeFilter::ModePanorama},
	{"NumModes", CubeFilter::NumModes},
	{"FlagCube", CubeFilter::FlagCube},
	{"FlagPanorama", CubeFilter::FlagPanorama},
	{"FlagsAll", CubeFilter::FlagsAll},
};

} // namespace

} // namespace Kalvoren

// The class has no indirect dispatch, and so no record of dispatch parameters is defined beside
// the handle.
KALVOREN_HANDLE_DEFINE(CubeFilter,
	{.init = CubeFilter_init, .methods = CubeFilter_members.methods, .getsets = CubeFilter_members.getsets, .constants = CubeFilter_constants})
