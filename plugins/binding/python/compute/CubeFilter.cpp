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
using Flags = CubeFilter::Flags;

constexpr auto groupSizeOf = [](CubeFilter &filter) { return filter.getGroupSize(); };
constexpr auto maxOrderOf = [](CubeFilter &filter) { return filter.getMaxOrder(); };
constexpr auto maxSizeOf = [](CubeFilter &filter) { return filter.getMaxSize(); };
constexpr auto harmonicsOf = [](CubeFilter &filter) { return filter.getHarmonics(); };

constexpr initproc CubeFilter_init = algorithmConstructor<"CubeFilter", CubeFilter>();

constexpr MethodDef CubeFilter_methods[] = {
	method<"CubeFilter::clear">(overload<"(void) -> void">([](CubeFilter &filter) { filter.clear(); })),
	method<"CubeFilter::isCreated">(overload<"(CubeFilter.Mode mode) -> bool", "I">([](CubeFilter &filter, Mode mode) { return filter.isCreated(mode); })),
	method<"CubeFilter::getGroupSize">(overload<"(void) -> uint32_t">(groupSizeOf)),
	method<"CubeFilter::getMaxOrder">(overload<"(void) -> uint32_t">(maxOrderOf)),
	method<"CubeFilter::getMaxSize">(overload<"(void) -> uint32_t">(maxSizeOf)),
	method<"CubeFilter::getHarmonics">(overload<"(void) -> uint32_t">(harmonicsOf)),
	// a second argument given by position is a mode: the flags are given as `flags`
	method<"CubeFilter::create">(
		overload<"(const Device device, CubeFilter.Mode mode, uint32_t order, uint32_t size, uint32_t groups) -> bool", "OI|III", 3u, 1024u, 256u>(
			[](CubeFilter &filter, const Device &device, Mode mode, uint32_t order, uint32_t size, uint32_t groups) {
				return filter.create(device, mode, order, size, groups);
			}),
		overload<"(const Device device, CubeFilter.Flags flags, uint32_t order, uint32_t size, uint32_t groups) -> bool", "OI|III", 3u, 1024u, 256u>(
			[](CubeFilter &filter, const Device &device, Flags flags, uint32_t order, uint32_t size, uint32_t groups) {
				return filter.create(device, flags, order, size, groups);
			})),
	// the order of the buffer and the texture picks the direction
	method<"CubeFilter::dispatch">(
		overload<"(Compute compute, Buffer buffer, uint32_t offset, Texture texture, const Slice slice) -> bool", "OOIOO">(
			[](CubeFilter &filter, Compute &compute, Buffer &buffer, uint32_t offset, Texture &texture, const Slice &slice) {
				return filter.dispatch(compute, buffer, offset, texture, slice);
			}),
		overload<"(Compute compute, Texture texture, const Slice slice, Buffer buffer, uint32_t offset) -> bool", "OOOOI">(
			[](CubeFilter &filter, Compute &compute, Texture &texture, const Slice &slice, Buffer &buffer, uint32_t offset) {
				return filter.dispatch(compute, texture, slice, buffer, offset);
			}),
		overload<"(Compute compute, Buffer buffer, uint32_t offset, Texture texture) -> bool", "OOIO">(
			[](CubeFilter &filter, Compute &compute, Buffer &buffer, uint32_t offset, Texture &texture) {
				return filter.dispatch(compute, buffer, offset, texture);
			}),
		overload<"(Compute compute, Texture texture, Buffer buffer, uint32_t offset) -> bool", "OOOI">(
			[](CubeFilter &filter, Compute &compute, Texture &texture, Buffer &buffer, uint32_t offset) {
				return filter.dispatch(compute, texture, buffer, offset);
			})),
};

constexpr PyGetSetDef CubeFilter_getsets[] = {
	property<"group_size">(groupSizeOf),
	property<"max_order">(maxOrderOf),
	property<"max_size">(maxSizeOf),
	property<"harmonics">(harmonicsOf),
};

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

KALVOREN_HANDLE_DEFINE(CubeFilter,
	{.init = CubeFilter_init, .methods = CubeFilter_methods, .getsets = CubeFilter_getsets, .constants = CubeFilter_constants})
