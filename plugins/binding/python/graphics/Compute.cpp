/*
 * Exposes the compute recorder to Python: tables of methods, properties and constructor forms in
 * which each lambda forwards converted arguments to the C++ object. Binding, conditional and query
 * methods come from the shared Recording template, fed by Compute_heads, while kernels,
 * dispatches, copies, clears and barriers are stated here. A call is matched to a form by its
 * argument count, types and keyword names, so forms that look alike depend on their order in the
 * table. Transfers return the bool of the C++ call, while dispatches and barriers return nothing.
 * The tables are joined into the Python type by the macros at the end, which also publish the
 * indirect dispatch record.
 */
#include "graphics/Compute.h"

#include "graphics/Kernel.h"
#include "graphics/RawData.h"
#include "graphics/Recording.h"
#include "graphics/Traversal.h"
#include "media/Image.h"
#include "values/Image.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Compute>;
// The literal heads of the methods that the macros below the list state.
constexpr const char *Compute_heads[] = {
	"Compute::setUniform", "Compute::setStorage", "Compute::setIndirect", "Compute::setSampler", "Compute::setSamplers",
	"Compute::setTextures", "Compute::setSurfaceTexture", "Compute::setSurfaceTextures", "Compute::getUniformData",
	"Compute::setUniformData", "Compute::setUniformBuffer", "Compute::setUniformOffset", "Compute::setUniformBuffers",
	"Compute::getStorageData", "Compute::setStorageData", "Compute::setStorageBuffer", "Compute::setStorageOffset",
	"Compute::setStorageBuffers", "Compute::setTracing", "Compute::setTracings", "Compute::setTexelBuffer",
	"Compute::setTexelBuffers", "Compute::setTextureTable", "Compute::setTextureTables", "Compute::setStorageTable",
	"Compute::setStorageTables", "Compute::getIndirectData", "Compute::setIndirectData", "Compute::setIndirectBuffer",
	"Compute::setIndirectOffset", "Compute::beginConditional", "Compute::endConditional", "Compute::beginQuery",
	"Compute::endQuery",
};

using Shared = Recording<Compute, Compute_heads>;

// No overload is passed here, unlike for Context and Device, so this table states no argument
// forms of its own for building a recorder. Device.createCompute() returns a recorder made by a
// device.
constexpr initproc Compute_init = graphicsConstructor<Compute>();

// The raw data setters, ahead of the pointer methods.
constexpr MethodDef Compute_first_methods[] = {
	KALVOREN_RAW_DATA_SETTER(Compute, setUniform, Uniform),
	KALVOREN_RAW_DATA_SETTER(Compute, setStorage, Storage),
	KALVOREN_RAW_INDIRECT_SETTER(Compute),
};

constexpr auto Compute_members = classMembers(
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	method<"Compute::setKernel">(overload<"(Kernel kernel) -> void", "O">([](Compute &compute, Kernel &kernel) { compute.setKernel(kernel); })),
	accessor<"getKernel", "(void) -> Kernel", "kernel">(memberCall<&Compute::getKernel>),
	method<"Compute::setTraversal">(
		overload<"(Traversal traversal) -> void", "O">([](Compute &compute, Traversal &traversal) { compute.setTraversal(traversal); })),
	accessor<"getTraversal", "(void) -> Traversal", "traversal">(memberCall<&Compute::getTraversal>),
	Shared::setSampler(),
	Shared::setSamplers(),
	method<"Compute::setTexture">(
		overload<"(Texture texture, const Origin dest_origin, const Slice dest_slice, const Image image, const Slice src_slice) -> bool", "OOOOO">(
			[](Compute &compute, Texture &texture, const Origin &dest_origin, const Slice &dest_slice, const Image &image, const Slice &src_slice) {
				// The name serves two jobs. Forms that begin with an index take a texture and
				// return nothing; forms that begin with a texture take an image and return a bool.
				// The two forms of texture, placement and image both have the format "OOO", so
				// only the type of the second argument, Origin or Slice, separates them.
				return compute.setTexture(texture, dest_origin, dest_slice, image, src_slice);
			}),
		overload<"(uint32_t index, Texture texture, const Slice slice) -> void", "IOO">(
			[](Compute &compute, uint32_t index, Texture &texture, const Slice &slice) { compute.setTexture(index, texture, slice); }),
		overload<"(Texture texture, const Origin dest_origin, const Image image) -> bool", "OOO">(
			[](Compute &compute, Texture &texture, const Origin &dest_origin, const Image &image) { return compute.setTexture(texture, dest_origin, image); }),
		overload<"(Texture texture, const Slice dest_slice, const Image image) -> bool", "OOO">(
			[](Compute &compute, Texture &texture, const Slice &dest_slice, const Image &image) { return compute.setTexture(texture, dest_slice, image); }),
		overload<"(uint32_t index, Texture texture) -> void", "IO">(
			[](Compute &compute, uint32_t index, Texture &texture) { compute.setTexture(index, texture); }),
		overload<"(Texture texture, const Image image) -> bool", "OO">(
			[](Compute &compute, Texture &texture, const Image &image) { return compute.setTexture(texture, image); })),
	Shared::bindings(),
	Shared::indirect(),
	method<"Compute::dispatch">(overload<"(uint32_t width, uint32_t height, uint32_t depth) -> void", "I|II", 1u, 1u>(
									[](Compute &compute, uint32_t width, uint32_t height, uint32_t depth) { compute.dispatch(width, height, depth); }),
		overload<"(const Texture texture) -> void", "O">([](Compute &compute, const Texture &texture) { compute.dispatch(texture); }),
		overload<"(const Size size) -> void", "O">([](Compute &compute, const Size &size) { compute.dispatch(size); })),
	method<"Compute::dispatchIndirect">(overload<"(void) -> void">([](Compute &compute) { compute.dispatchIndirect(); })),
	method<"Compute::setBuffer">(
		overload<"(Buffer buffer, size_t offset, const void* src, size_t size) -> bool", "Ony*">(
			[](Compute &compute, Buffer &buffer, size_t offset, Bytes src) { return compute.setBuffer(buffer, offset, src.data, src.size); }),
		overload<"(Buffer buffer, const void* src, size_t size) -> bool", "Oy*">(
			[](Compute &compute, Buffer &buffer, Bytes src) { return compute.setBuffer(buffer, src.data, src.size); }),
		overload<"(Buffer buffer, const void* src) -> bool", "On">(
			[](Compute &compute, Buffer &buffer, Address<const void *, "buffer", bufferBytes> src) { return compute.setBuffer(buffer, src); })),
	method<"Compute::copyBuffer">(
		overload<"(Buffer buffer, size_t dest_offset, Buffer src, size_t src_offset, size_t size) -> bool", "OnOnn">(
			[](Compute &compute, Buffer &buffer, size_t dest_offset, Buffer &src, size_t src_offset, size_t size) {
				// Each offset follows the buffer it belongs to. The four-argument form below drops
				// the source offset, not the size: copyBuffer(dest, 256, src, 64) copies a size of
				// 64 to offset 256, and 64 is not read as a source offset.
				return compute.copyBuffer(buffer, dest_offset, src, src_offset, size);
			}),
		overload<"(Buffer buffer, size_t dest_offset, Buffer src, size_t size) -> bool", "OnOn">(
			[](Compute &compute, Buffer &buffer, size_t dest_offset, Buffer &src, size_t size) { return compute.copyBuffer(buffer, dest_offset, src, size); }),
		overload<"(Buffer buffer, Buffer src, size_t size) -> bool", "OOn">(
			[](Compute &compute, Buffer &buffer, Buffer &src, size_t size) { return compute.copyBuffer(buffer, src, size); }),
		overload<"(Buffer buffer, Buffer src) -> bool", "OO">([](Compute &compute, Buffer &buffer, Buffer &src) { return compute.copyBuffer(buffer, src); })),
	method<"Compute::clearBuffer">(
		overload<"(Buffer buffer, Format format, size_t offset, const void* src, size_t size) -> bool", "OIny*">(
			[](Compute &compute, Buffer &buffer, Format format, size_t offset, Bytes src) {
				// The signature lists src and size, but Python passes one bytes-like object and
				// Bytes supplies both: a four-byte pattern given with offset 16 arrives as offset
				// 16 and size 4. The address form further down has no length to read, so its
				// Address type names the format argument and pixelBytes instead.
				return compute.clearBuffer(buffer, format, offset, src.data, src.size);
			}),
		overload<"(Buffer buffer, Format format, const void* src, size_t size) -> bool", "OIy*">(
			[](Compute &compute, Buffer &buffer, Format format, Bytes src) { return compute.clearBuffer(buffer, format, src.data, src.size); }),
		overload<"(Buffer buffer, Format format, const void* src) -> bool", "OIn">(
			[](Compute &compute, Buffer &buffer, Format format, Address<const void *, "format", pixelBytes> src) { return compute.clearBuffer(buffer, format, src); }),
		overload<"(Buffer buffer) -> bool", "O">([](Compute &compute, Buffer &buffer) { return compute.clearBuffer(buffer); })),
	method<"Compute::copyTexture">(
		overload<"(Texture texture, const Origin dest_origin, const Slice dest_slice, Texture src, const Region src_region, const Slice src_slice) -> bool",
			"OOOOOO">([](Compute &compute, Texture &texture, const Origin &dest_origin, const Slice &dest_slice, Texture &src, const Region &src_region,
						  const Slice &src_slice) { return compute.copyTexture(texture, dest_origin, dest_slice, src, src_region, src_slice); }),
		overload<"(Texture texture, const Origin dest_origin, Texture src, const Region src_region) -> bool", "OOOO">(
			[](Compute &compute, Texture &texture, const Origin &dest_origin, Texture &src, const Region &src_region) {
				// Shares the format "OOOO" with the slice form below. An Origin in second place
				// and a Region in fourth select this one, so both must have the right type.
				return compute.copyTexture(texture, dest_origin, src, src_region);
			}),
		overload<"(Texture texture, const Slice dest_slice, Texture src, const Slice src_slice) -> bool", "OOOO">(
			[](Compute &compute, Texture &texture, const Slice &dest_slice, Texture &src, const Slice &src_slice) {
				// The first slice goes with the destination and the second with the source,
				// matching the order of the textures. This form passes no origin or region.
				return compute.copyTexture(texture, dest_slice, src, src_slice);
			}),
		overload<"(Texture texture, Texture src) -> bool", "OO">([](Compute &compute, Texture &texture, Texture &src) { return compute.copyTexture(texture, src); })),
	method<"Compute::clearTexture">(
		overload<"(Texture texture, const Region region, const Slice slice, const void* src) -> bool", "OOOn">(
			[](Compute &compute, Texture &texture, const Region &region, const Slice &slice, TexelBlock src) {
				// src is read with n, so Python gives an integer address and not a bytes object,
				// and the memory behind it must stay readable for the length of the call. The two
				// three-argument forms below differ only in a Region or a Slice in second place.
				return compute.clearTexture(texture, region, slice, src);
			}),
		overload<"(Texture texture, const Region region, const void* src) -> bool", "OOn">(
			[](Compute &compute, Texture &texture, const Region &region, TexelBlock src) { return compute.clearTexture(texture, region, src); }),
		overload<"(Texture texture, const Slice slice, const void* src) -> bool", "OOn">(
			[](Compute &compute, Texture &texture, const Slice &slice, TexelBlock src) { return compute.clearTexture(texture, slice, src); }),
		overload<"(Texture texture, const void* src) -> bool", "On">(
			[](Compute &compute, Texture &texture, TexelBlock src) { return compute.clearTexture(texture, src); })),
	// a list given positionally is taken for textures, so a list of buffers is passed as `buffers`
	method<"Compute::barrier">(overload<"(Texture texture) -> void", "O">([](Compute &compute, Texture &texture) { compute.barrier(texture); }),
		overload<"(Buffer buffer) -> void", "O">([](Compute &compute, Buffer &buffer) { compute.barrier(buffer); }),
		overload<"(Array<Texture> textures) -> void", "O">([](Compute &compute, Array<Texture> &textures) { compute.barrier(textures); }),
		overload<"(Array<Buffer> buffers) -> void", "O">([](Compute &compute, Array<Buffer> &buffers) { compute.barrier(buffers); })),
	Shared::conditionsAndQueries());

// The indirect dispatch record, as the device reads it from a buffer.
const RecordField ComputeDispatchIndirect_fields[] = {
	KALVOREN_RECORD_FIELD(Compute::DispatchIndirect, group_width),
	KALVOREN_RECORD_FIELD(Compute::DispatchIndirect, group_height),
	KALVOREN_RECORD_FIELD(Compute::DispatchIndirect, group_depth),
};

} // namespace

} // namespace Kalvoren

// classMembers has sorted its entries into methods and getsets, which go into separate slots, and
// the raw data setters have a slot of their own. C++ requires designated initializers to follow
// the declaration order of the fields, so keep init, first_methods, methods and getsets in this
// sequence when adding one.
KALVOREN_HANDLE_DEFINE(Compute,
	{.init = Compute_init, .first_methods = Compute_first_methods, .methods = Compute_members.methods, .getsets = Compute_members.getsets})
KALVOREN_RECORD_DEFINE(ComputeDispatchIndirect, {.fields = ComputeDispatchIndirect_fields})
