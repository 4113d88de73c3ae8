#include "graphics/Device.h"

#include "graphics/BufferTable.h"
#include "graphics/Context.h"
#include "graphics/DeviceFeatures.h"
#include "media/Pending.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Device>;

// ---- calls that wait: without the interpreter lock, on copies of the handles they need, as
// another thread may change the Python objects meanwhile

template <class Call, class... Handles> decltype(auto) waiting(Call call, const Handles &...handles) {
	return [&](Handles... copies) -> decltype(auto) { return callUnlocked([&]() -> decltype(auto) { return call(copies...); }); }(handles...);
}

// the getters that a property shows too
constexpr auto vendorOf = [](Device &device) { return device.getVendor(); };
constexpr auto versionOf = [](Device &device) { return device.getVersion(); };
constexpr auto featuresOf = [](Device &device) { return device.getFeatures(); };

const initproc Device_init = graphicsConstructor<Device>(overload<"(Context context)", "O">([](Context &context) { return Device(context); }),
	errorLine<"(Surface surface)">(), errorLine<"(Window window)">());

// The release methods: one object each, its handle by reference.
template <FixedString Head, FixedString Line, class Class, void (Device::*Release)(Class &) const> PyMethodDef release() {
	return method<Head>(overload<Line, "O">([](Device &device, Class &object) { (device.*Release)(object); }));
}

// flip(Fence) waits for the Fence class: until then no positional argument takes the (void) form,
// any other call gets the text of both forms.
PyMethodDef flipMethod() {
	PyCFunctionWithKeywords call = [](PyObject *self, PyObject *args, PyObject *kwargs) -> PyObject * {
		static const PyMethodDef bare = method<"Device::flip">(overload<"(void) -> bool">([](Device &device) { return device.flip(); }));
		static const PyMethodDef pending = pendingMethod<Device, "Device::flip", "(Fence fence) -> bool", "(void) -> bool">();
		if(PyTuple_GET_SIZE(args) == 0) return bare.ml_meth(self, nullptr);
		return reinterpret_cast<PyCFunctionWithKeywords>(reinterpret_cast<void (*)()>(pending.ml_meth))(self, args, kwargs);
	};
	return {"flip", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call)), METH_VARARGS | METH_KEYWORDS, ""};
}

const PyMethodDef Device_methods[] = {
	// identity and capabilities
	Head::getPlatform(),
	Head::getPlatformName(),
	Head::getIndex(),
	Head::getName(),
	method<"Device::getVendor">(overload<"(void) -> String">(vendorOf)),
	method<"Device::getVersion">(overload<"(void) -> String">(versionOf)),
	method<"Device::getFeatures">(overload<"(void) -> const Device::Features">(featuresOf)),
	pendingMethod<Device, "Device::hasQuery", "(Query.Type type) -> bool">(),
	pendingMethod<Device, "Device::hasShader", "(Shader.Type type) -> bool">(),
	method<"Device::hasTarget">(overload<"(Format format) -> bool", "I">([](Device &device, Format format) { return device.hasTarget(format); })),
	method<"Device::hasTexture">(overload<"(Format format) -> bool", "I">([](Device &device, Format format) { return device.hasTexture(format); })),
	method<"Device::hasSurface">(overload<"(Format format) -> bool", "I">([](Device &device, Format format) { return device.hasSurface(format); })),
	// further devices, queries, fences, buffers, samplers and textures
	method<"Device::createDevice">(overload<"(uint32_t index, uint32_t frames) -> Device", "I|I", 3u>(
		[](Device &device, uint32_t index, uint32_t frames) { return device.createDevice(index, frames); })),
	method<"Device::createCommandDevice">(
		overload<"(uint32_t frames) -> Device", "|I", 3u>([](Device &device, uint32_t frames) { return device.createCommandDevice(frames); })),
	method<"Device::createComputeDevice">(
		overload<"(uint32_t frames) -> Device", "|I", 3u>([](Device &device, uint32_t frames) { return device.createComputeDevice(frames); })),
	method<"Device::createCopyDevice">(
		overload<"(uint32_t frames) -> Device", "|I", 3u>([](Device &device, uint32_t frames) { return device.createCopyDevice(frames); })),
	pendingMethod<Device, "Device::createQuery", "(Query.Type type) -> Query", "(void) -> Query">(),
	pendingMethod<Device, "Device::createFence", "(Fence shared) -> Fence", "(Fence.Flags flags) -> Fence", "(void) -> Fence">(),
	method<"Device::createBuffer">(
		overload<"(Buffer.Flags flags, const void* src, size_t size, Format format) -> Buffer", "Iy*|I", FormatUnknown>(
			[](Device &device, Buffer::Flags flags, Bytes src, Format format) { return device.createBuffer(flags, src.data, src.size, format); }),
		overload<"(Buffer.Flags flags, size_t size, Format format) -> Buffer", "In|I", FormatUnknown>(
			[](Device &device, Buffer::Flags flags, size_t size, Format format) { return device.createBuffer(flags, size, format); }),
		overload<"(Buffer shared) -> Buffer", "O">([](Device &device, Buffer &shared) { return device.createBuffer(shared); }),
		overload<"(void) -> Buffer">([](Device &device) { return device.createBuffer(); })),
	pendingMethod<Device, "Device::createSampler", "(Sampler.Filter filter, Sampler.WrapMode mode, uint32_t anisotropy) -> Sampler", "(const Sampler sampler) -> Sampler", "(void) -> Sampler">(),
	pendingMethod<Device, "Device::createTexture", "(Texture.Type type, Format format, const Size size, uint32_t layers, Texture.Flags flags) -> Texture", "(Texture.Type type, Format format, const Size size, Texture.Flags flags) -> Texture", "(const Image image, Texture.Flags flags, Async* async) -> Texture", "(Texture shared) -> Texture", "(void) -> Texture">(),
	pendingMethod<Device, "Device::createTexture2D", "(Format format, uint32_t width, uint32_t height, uint32_t layers, Texture.Flags flags) -> Texture", "(Format format, uint32_t width, uint32_t height, Texture.Flags flags) -> Texture", "(Format format, uint32_t size, Texture.Flags flags) -> Texture">(),
	pendingMethod<Device, "Device::createTexture3D", "(Format format, uint32_t width, uint32_t height, uint32_t depth, Texture.Flags flags) -> Texture", "(Format format, uint32_t size, Texture.Flags flags) -> Texture">(),
	pendingMethod<Device, "Device::createTextureCube", "(Format format, uint32_t size, uint32_t layers, Texture.Flags flags) -> Texture", "(Format format, uint32_t size, Texture.Flags flags) -> Texture">(),
	pendingMethod<Device, "Device::loadTexture", "(const char* name, Texture.Flags flags, Image.Flags image_flags, uint32_t offset, Async* async) -> Texture", "(const String name, Texture.Flags flags, Image.Flags image_flags, uint32_t offset, Async* async) -> Texture", "(Stream stream, Texture.Flags flags, Image.Flags image_flags, uint32_t offset, Async* async) -> Texture">(),
	pendingMethod<Device, "Device::createTracing", "(uint32_t num_vertices, Format vertex_format, size_t vertex_stride, uint32_t num_indices, Format index_format, Tracing.Flags flags) -> Tracing", "(uint32_t num_bounds, size_t bound_stride, Buffer bound_buffer, size_t bound_offset, Tracing.Flags flags) -> Tracing", "(uint32_t num_instances, Buffer instance_buffer, size_t instance_offset, Tracing.Flags flags) -> Tracing", "(const Tracing tracing) -> Tracing", "(void) -> Tracing">(),
	method<"Device::createBufferTable">(overload<"(Array<Buffer> buffers, bool owner) -> BufferTable", "O|i", false>(
											 [](Device &device, Array<Buffer> &buffers, bool owner) { return device.createBufferTable(buffers, owner); }),
		overload<"(uint32_t size) -> BufferTable", "I">([](Device &device, uint32_t size) { return device.createBufferTable(size); }),
		overload<"(void) -> BufferTable">([](Device &device) { return device.createBufferTable(); })),
	pendingMethod<Device, "Device::createTextureTable", "(Texture.Type type, uint32_t size) -> TextureTable", "(Array<Texture> textures, bool owner) -> TextureTable", "(void) -> TextureTable">(),
	pendingMethod<Device, "Device::createShader", "(Shader.Type type, const char* src, const String macros) -> Shader", "(void) -> Shader">(),
	pendingMethod<Device, "Device::loadShader", "(Shader.Type type, const char* name, const String macros) -> Shader">(),
	pendingMethod<Device, "Device::loadShaderGLSL", "(Shader.Type type, const char* name, const String macros) -> Shader">(),
	pendingMethod<Device, "Device::loadShaderSPIRV", "(Shader.Type type, const char* name) -> Shader">(),
	pendingMethod<Device, "Device::createShaderGLSL", "(Shader.Type type, const char* src, const String macros) -> Shader">(),
	pendingMethod<Device, "Device::createShaderSPIRV", "(Shader.Type type, Array<uint32_t> data) -> Shader">(),
	// programs,
	pendingMethod<Device, "Device::createKernel", "(const Kernel kernel) -> Kernel", "(void) -> Kernel">(),
	pendingMethod<Device, "Device::releaseKernel", "(Kernel kernel) -> void">(),
	pendingMethod<Device, "Device::createPipeline", "(const Pipeline pipeline) -> Pipeline", "(void) -> Pipeline">(),
	pendingMethod<Device, "Device::releasePipeline", "(Pipeline pipeline) -> void">(),
	pendingMethod<Device, "Device::createTraversal", "(const Traversal traversal) -> Traversal", "(void) -> Traversal">(),
	pendingMethod<Device, "Device::releaseTraversal", "(Traversal traversal) -> void">(),
	pendingMethod<Device, "Device::createTarget", "(Surface surface) -> Target", "(Window window) -> Target", "(void) -> Target">(),
	pendingMethod<Device, "Device::createCompute", "(void) -> Compute">(),
	pendingMethod<Device, "Device::createCommand", "(Target target) -> Command", "(void) -> Command">(),
	// buffer data
	method<"Device::setBuffer">(overload<"(Buffer buffer, size_t offset, const void* src, size_t size) -> bool", "Ony*">(
									 [](Device &device, Buffer &buffer, size_t offset, Bytes src) { return device.setBuffer(buffer, offset, src.data, src.size); }),
		overload<"(Buffer buffer, const void* src, size_t size) -> bool", "Oy*">(
			[](Device &device, Buffer &buffer, Bytes src) { return device.setBuffer(buffer, src.data, src.size); }),
		overload<"(Buffer buffer, const void* src) -> bool", "On">([](Device &device, Buffer &buffer, const void *src) { return device.setBuffer(buffer, src); })),
	method<"Device::getBuffer">(overload<"(Buffer buffer, size_t offset, void* dest, size_t size) -> bool", "Ony*">(
									 [](Device &device, Buffer &buffer, size_t offset, WritableBytes dest) {
										 return device.getBuffer(buffer, offset, dest.data, dest.size);
									 }),
		overload<"(Buffer buffer, void* dest, size_t size) -> bool", "Oy*">(
			[](Device &device, Buffer &buffer, WritableBytes dest) { return device.getBuffer(buffer, dest.data, dest.size); }),
		overload<"(Buffer buffer, void* dest) -> bool", "On">([](Device &device, Buffer &buffer, void *dest) { return device.getBuffer(buffer, dest); })),
	method<"Device::mapBuffer">(overload<"(Buffer buffer, size_t offset, size_t size) -> void*", "Onn">(
									 [](Device &device, Buffer &buffer, size_t offset, size_t size) { return device.mapBuffer(buffer, offset, size); }),
		overload<"(Buffer buffer, size_t size) -> void*", "On">([](Device &device, Buffer &buffer, size_t size) { return device.mapBuffer(buffer, size); }),
		overload<"(Buffer buffer) -> void*", "O">([](Device &device, Buffer &buffer) { return device.mapBuffer(buffer); })),
	method<"Device::unmapBuffer">(overload<"(Buffer buffer) -> bool", "O">([](Device &device, Buffer &buffer) { return device.unmapBuffer(buffer); })),
	method<"Device::copyBuffer">(overload<"(Buffer buffer, size_t dest_offset, Buffer src, size_t src_offset, size_t size) -> bool", "OnOnn">(
									  [](Device &device, Buffer &buffer, size_t dest_offset, Buffer &src, size_t src_offset, size_t size) {
										  return device.copyBuffer(buffer, dest_offset, src, src_offset, size);
									  }),
		overload<"(Buffer buffer, size_t dest_offset, Buffer src, size_t size) -> bool", "OnOn">(
			[](Device &device, Buffer &buffer, size_t dest_offset, Buffer &src, size_t size) { return device.copyBuffer(buffer, dest_offset, src, size); }),
		overload<"(Buffer buffer, Buffer src, size_t size) -> bool", "OOn">(
			[](Device &device, Buffer &buffer, Buffer &src, size_t size) { return device.copyBuffer(buffer, src, size); }),
		overload<"(Buffer buffer, Buffer src) -> bool", "OO">([](Device &device, Buffer &buffer, Buffer &src) { return device.copyBuffer(buffer, src); })),
	method<"Device::clearBuffer">(overload<"(Buffer buffer, Format format, size_t offset, const void* src, size_t size) -> bool", "OIny*">(
									   [](Device &device, Buffer &buffer, Format format, size_t offset, Bytes src) {
										   return device.clearBuffer(buffer, format, offset, src.data, src.size);
									   }),
		overload<"(Buffer buffer, Format format, const void* src, size_t size) -> bool", "OIy*">(
			[](Device &device, Buffer &buffer, Format format, Bytes src) { return device.clearBuffer(buffer, format, src.data, src.size); }),
		overload<"(Buffer buffer, Format format, const void* src) -> bool", "OIn">(
			[](Device &device, Buffer &buffer, Format format, const void *src) { return device.clearBuffer(buffer, format, src); }),
		overload<"(Buffer buffer) -> bool", "O">([](Device &device, Buffer &buffer) { return device.clearBuffer(buffer); })),
	method<"Device::flushBuffer">(overload<"(Buffer buffer, Buffer.Flags flags) -> bool", "O|I", Buffer::FlagNone>(
		[](Device &device, Buffer &buffer, Buffer::Flags flags) { return device.flushBuffer(buffer, flags); })),
	method<"Device::flushBuffers">(overload<"(Array<Buffer> buffers, Buffer.Flags flags) -> bool", "O|I", Buffer::FlagNone>(
		[](Device &device, Array<Buffer> &buffers, Buffer::Flags flags) { return device.flushBuffers(buffers, flags); })),
	release<"Device::releaseBuffer", "(Buffer buffer) -> void", Buffer, &Device::releaseBuffer>(),
	pendingMethod<Device, "Device::releaseSampler", "(Sampler sampler) -> void">(),
	pendingMethod<Device, "Device::setTexture", "(Texture texture, const Origin dest_origin, const Slice dest_slice, const Image image, const Slice src_slice) -> bool", "(Texture texture, const Origin dest_origin, const Image image) -> bool", "(Texture texture, const Slice dest_slice, const Image image) -> bool", "(Texture texture, const Image image) -> bool">(),
	pendingMethod<Device, "Device::getTexture", "(Texture texture, const Slice src_slice, Image image, const Slice dest_slice) -> bool", "(Texture texture, Image image, const Slice dest_slice) -> bool", "(Texture texture, Image image) -> bool">(),
	pendingMethod<Device, "Device::copyTexture", "(Texture texture, const Origin dest_origin, const Slice dest_slice, Texture src, const Region src_region, const Slice src_slice) -> bool", "(Texture texture, const Origin dest_origin, Texture src, const Region src_region) -> bool", "(Texture texture, const Slice dest_slice, Texture src, const Slice src_slice) -> bool", "(Texture texture, Texture src) -> bool">(),
	pendingMethod<Device, "Device::clearTexture", "(Texture texture, const Region region, const Slice slice, const void* src) -> bool", "(Texture texture, const Region region, const void* src) -> bool", "(Texture texture, const Slice slice, const void* src) -> bool", "(Texture texture, const void* src) -> bool">(),
	pendingMethod<Device, "Device::bindTexture", "(Texture texture, const Region regions[], const Slice slices[], bool commit, Fence fence) -> bool", "(Texture texture, const Region regions[], const Slice slices[], bool commit) -> bool", "(Texture texture, const Region region, const Slice slice, bool commit, Fence fence) -> bool", "(Texture texture, const Region region, const Slice slice, bool commit) -> bool">(),
	pendingMethod<Device, "Device::createMipmaps", "(Texture texture, const Slice slice) -> bool", "(Texture texture) -> bool">(),
	pendingMethod<Device, "Device::flushTexture", "(Texture texture, const Slice slice, Texture.Flags flags) -> bool", "(Texture texture, Texture.Flags flags) -> bool">(),
	pendingMethod<Device, "Device::flushTextures", "(Array<Texture> textures, Texture.Flags flags) -> bool">(),
	pendingMethod<Device, "Device::releaseTexture", "(Texture texture) -> void">(),
	pendingMethod<Device, "Device::setTracing", "(Tracing tracing, const Tracing.Instance instances[]) -> bool">(),
	pendingMethod<Device, "Device::buildTracing", "(Tracing tracing, Buffer buffer, size_t offset, Tracing.Flags flags) -> bool", "(Tracing tracing, Buffer buffer, Tracing.Flags flags) -> bool">(),
	pendingMethod<Device, "Device::buildTracings", "(Array<Tracing> tracings, Buffer buffer, size_t offset, Tracing.Flags flags) -> bool", "(Array<Tracing> tracings, Buffer buffer, Tracing.Flags flags) -> bool">(),
	pendingMethod<Device, "Device::copyTracing", "(Tracing tracing, Buffer buffer, size_t offset) -> bool">(),
	pendingMethod<Device, "Device::copyTracings", "(Array<Tracing> tracings, Buffer buffer, size_t offset, size_t stride) -> bool">(),
	pendingMethod<Device, "Device::flushTracing", "(Tracing tracing) -> bool">(),
	pendingMethod<Device, "Device::flushTracings", "(Array<Tracing> tracings) -> bool">(),
	pendingMethod<Device, "Device::releaseTracing", "(Tracing tracing) -> void">(),
	method<"Device::setBufferTable">(overload<"(BufferTable table, uint32_t index, Buffer buffer, bool owner) -> bool", "OIO|i", false>(
										  [](Device &device, BufferTable &table, uint32_t index, Buffer &buffer, bool owner) {
											  return device.setBufferTable(table, index, buffer, owner);
										  }),
		overload<"(BufferTable table, uint32_t index, Array<Buffer> buffers, bool owner) -> bool", "OIO|i", false>(
			[](Device &device, BufferTable &table, uint32_t index, Array<Buffer> &buffers, bool owner) {
				return device.setBufferTable(table, index, buffers, owner);
			})),
	release<"Device::releaseBufferTable", "(BufferTable table) -> void", BufferTable, &Device::releaseBufferTable>(),
	pendingMethod<Device, "Device::setTextureTable", "(TextureTable table, uint32_t index, Texture texture, bool owner) -> bool", "(TextureTable table, uint32_t index, Array<Texture> textures, bool owner) -> bool">(),
	pendingMethod<Device, "Device::releaseTextureTable", "(TextureTable table) -> void">(),
	// queries,
	pendingMethod<Device, "Device::beginQuery", "(Query query) -> bool">(),
	pendingMethod<Device, "Device::endQuery", "(Query query) -> void">(),
	pendingMethod<Device, "Device::copyQuery", "(Query query, Buffer buffer, size_t offset) -> bool">(),
	pendingMethod<Device, "Device::copyQueries", "(Array<Query> queries, Buffer buffer, size_t offset, size_t stride) -> bool">(),
	pendingMethod<Device, "Device::waitFence", "(Fence fence) -> bool">(),
	pendingMethod<Device, "Device::signalFence", "(Fence fence) -> bool">(),
	method<"Device::execute">(overload<"(Device device) -> bool", "O">([](Device &device, Device &other) { return device.execute(other); })),
	flipMethod(),
	method<"Device::flush">(overload<"(void) -> bool">([](Device &device) { return device.flush(); })),
	method<"Device::finish">(overload<"(void) -> bool">([](Device &device) { return waiting([](Device &d) { return d.finish(); }, device); })),
	method<"Device::check">(overload<"(void) -> bool">([](Device &device) { return device.check(); })),
};

const PyGetSetDef Device_getsets[] = {
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	Head::name(),
	property<"vendor">(vendorOf),
	property<"version">(versionOf),
	property<"features">(featuresOf),
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Device, {.init = Device_init, .methods = Device_methods, .getsets = Device_getsets})
