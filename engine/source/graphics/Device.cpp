/*
 * Implements the device on host memory: it makes graphics objects, moves buffer and texture data,
 * and tracks queries and fences. A typical creation method journals the call, tests the device,
 * gives a new object the device's platform and adapter, and then runs that object's own create().
 * Data methods test the device and hand over to helpers such as bufferWrite() and textureUpload(),
 * passing the name of the calling method. There is no queue of pending work, so execute, flush and
 * finish only journal the call and report whether the handles are valid. On an empty device,
 * creation gives empty handles and the operations give false.
 */
#include "source/graphics/Objects.h"

namespace Kalvoren {

namespace {

struct DeviceObject final : GraphicsObject {
	SharedObject *clone() const override { return new DeviceObject(*this); }
	DeviceObject() { platform = StandInPlatform; }
	DeviceObject(const DeviceObject &other) = default;
	uint32_t frames = 3;
	const char *kind = "Device";
};

// The stand-in's fixed capabilities: a recognisable device with nothing behind it.
Device::Features standInFeatures() {
	// Zeroed first, so a feature that is not set below reads as false or 0.
	Device::Features f = {};
	f.threadAccess = true;
	f.bufferTable = true;
	f.textureTable = true;
	f.cubeArrayTexture = true;
	f.baseInstanceIndex = true;
	f.drawIndirectIndex = true;
	f.vertexStorage = true;
	f.dualSourceBlending = true;
	f.conservativeRaster = true;
	f.rayTracing = false;
	f.recursionDepth = Traversal::MaxRecursionDepth;
	f.subgroupVote = true;
	f.subgroupMath = true;
	f.subgroupShuffle = true;
	// The three subgroup sizes agree, so a program choosing a size between minimum and maximum
	// arrives at 32.
	f.subgroupSize = 32;
	f.minSubgroupSize = 32;
	f.maxSubgroupSize = 32;
	f.shaderu8 = true;
	f.shaderf16 = true;
	f.shaderu16 = true;
	f.shaderf64 = true;
	f.shaderu64 = true;
	f.uniformAlignment = 256;
	f.storageAlignment = 64;
	f.maxTextureSamples = 8;
	f.maxTexture2DSize = 16384;
	f.maxTexture3DSize = 2048;
	f.maxTextureLayers = 2048;
	f.maxGroupSizeX = 1024;
	f.maxGroupSizeY = 1024;
	f.maxGroupSizeZ = 64;
	f.maxGroupCountX = 65535;
	f.maxGroupCountY = 65535;
	f.maxGroupCountZ = 65535;
	f.maxViewportCount = 16;
	f.maxClipCullCount = 8;
	f.maxUniformSize = 65536;
	// Taken from Buffer, so the reported limit and the one Buffer::create() enforces stay the
	// same.
	f.maxStorageSize = Buffer::MaxSize;
	f.groupMemory = 32768;
	// The cast has to come before the shift: 8 << 30 is 2^33 bytes, or 8 GiB, which does not fit
	// in 32 bits.
	f.videoMemory = uint64_t(8) << 30;
	f.vendorID = 0x1af4;
	f.deviceID = 0x4b56;
	return f;
}

// Filled once and handed out by reference from getFeatures(), so valid devices share one set.
const Device::Features stand_in_features = standInFeatures();

// Gives a new object the device's platform and adapter.
template <class Handle> Handle adopt(Handle handle, const DeviceObject *device) {
	// An empty handle passes through unchanged. The device must not be null; the creation macro
	// returns before this call if it is.
	if(GraphicsObject *object = GraphicsAccess::get<GraphicsObject>(handle)) {
		object->platform = device->platform;
		object->index = device->index;
	}
	return handle;
}

// Null for an empty device, which callers test before they read platform or index.
const DeviceObject *deviceOf(const Device &device) { return GraphicsAccess::get<DeviceObject>(device); }

} // namespace

KALVOREN_HANDLE_DEFINE(Device, DeviceObject)
KALVOREN_HANDLE_HEAD(Device, DeviceObject)

// The default device is the stand-in's.
static Device makeDevice(Device &device, Platform platform, uint32_t index) {
	// Unknown and any both stand for no preference, so they are replaced before the availability
	// test, which would otherwise be asked about a value that names no platform.
	if(platform == PlatformUnknown || platform == PlatformAny) platform = StandInPlatform;
	DeviceObject *object = GraphicsAccess::get<DeviceObject>(device);
	// Adapter 0 is the only one accepted, on any available platform. Otherwise the handle is
	// emptied, so a constructor that fails leaves a Device whose isValidPtr() is false.
	if(object != nullptr && isPlatformAvailable(platform) && index == 0) {
		object->platform = platform;
		object->index = index;
	} else {
		if(object != nullptr) graphicsError("Device::Device(): platform %u adapter %u is not available", uint32_t(platform), index);
		device.clearPtr();
	}
	return device;
}

// Delegating to Device() first gives makeDevice() an object to fill in; without one it would just
// leave the handle empty.
Device::Device(Context &context) : Device() { makeDevice(*this, context.getPlatform(), context.getIndex()); }
Device::Device(Surface &surface) : Device() { makeDevice(*this, surface.getPlatform(), surface.getIndex()); }
Device::Device(Window &window) : Device() {
	Surface surface = window.getSurface();
	makeDevice(*this, surface.getPlatform(), surface.getIndex());
}

String Device::getName() const { return isValidPtr() ? String("Kalvoren host device") : String(); }
String Device::getVendor() const { return isValidPtr() ? String("Kalvoren") : String(); }
String Device::getVersion() const { return isValidPtr() ? String("1.0 host memory") : String(); }

const Device::Features &Device::getFeatures() const {
	// The result is a reference, so an empty device needs a set that outlives the call: a static
	// one with all features off and all limits 0.
	static const Features none = {};
	return isValidPtr() ? stand_in_features : none;
}

// Any real query type is supported; only TypeUnknown and values from NumTypes upwards are turned
// down.
bool Device::hasQuery(Query::Type type) const { return isValidPtr() && type != Query::TypeUnknown && type < Query::NumTypes; }
bool Device::hasShader(Shader::Type type) const {
	return isValidPtr() && type != Shader::TypeUnknown && type < Shader::NumTypes;
}
bool Device::hasTarget(Format format) const { return isValidPtr() && isPixelFormat(format); }
bool Device::hasTexture(Format format) const { return isValidPtr() && format != FormatUnknown && format < FormatNumFormats; }
// A fixed list of colour formats, much narrower than hasTexture(), which takes any known format.
bool Device::hasSurface(Format format) const {
	return isValidPtr() && (format == FormatRGBAu8n || format == FormatRGBAu8ns || format == FormatBGRAu8n || format == FormatBGRAu8ns ||
		format == FormatRGBu10Au2n || format == FormatRGBAf16);
}

// Common body of the four device forms, which differ only in kind and in where the index comes
// from. A new object is filled in, so the source device keeps its own frames and kind. An index
// other than 0 or a frame count of 0 gives an empty device: createDevice(0, 2) works,
// createDevice(1, 2) does not.
static Device createKind(const Device &device, uint32_t index, uint32_t frames, const char *kind) {
	const DeviceObject *object = deviceOf(device);
	if(object == nullptr || index != 0 || frames == 0) return GraphicsAccess::empty<Device>();
	Device ret;
	DeviceObject *next = GraphicsAccess::get<DeviceObject>(ret);
	if(next == nullptr) return ret;
	next->platform = object->platform;
	next->index = index;
	next->frames = frames;
	next->kind = kind;
	return ret;
}

Device Device::createDevice(uint32_t index, uint32_t frames) const { return createKind(*this, index, frames, "Device"); }
Device Device::createCommandDevice(uint32_t frames) const { return createKind(*this, getIndex(), frames, "CommandDevice"); }
Device Device::createComputeDevice(uint32_t frames) const { return createKind(*this, getIndex(), frames, "ComputeDevice"); }
Device Device::createCopyDevice(uint32_t frames) const { return createKind(*this, getIndex(), frames, "CopyDevice"); }

// The creation forms: the journal, the device test, a new object of the device.
#define KALVOREN_DEVICE_NEW(TYPE, ...) \
	const DeviceObject *device = deviceOf(*this); \
	Journal::record(__VA_ARGS__); \
	if(device == nullptr) return GraphicsAccess::empty<TYPE>(); \
	TYPE ret = adopt(TYPE(), device);

Query Device::createQuery(Query::Type type) const {
	// The macro declares device and ret in this scope. On an empty device it returns an empty
	// handle, but only after the journal line is written, so refused calls are recorded too.
	KALVOREN_DEVICE_NEW(Query, "Device::createQuery(%u)", uint32_t(type))
	return ret.create(type) ? ret : GraphicsAccess::empty<Query>();
}
// Without a type there is nothing to create yet: the query belongs to the device, and the caller
// runs create() on it.
Query Device::createQuery() const {
	KALVOREN_DEVICE_NEW(Query, "Device::createQuery()")
	return ret;
}

// Hands back the given fence itself. No new object is made, and the platform and adapter of the
// fence are not rewritten.
Fence Device::createFence(Fence &shared) const {
	Journal::record("Device::createFence(Fence)");
	return isValidPtr() ? shared : GraphicsAccess::empty<Fence>();
}
Fence Device::createFence(Fence::Flags flags) const {
	KALVOREN_DEVICE_NEW(Fence, "Device::createFence(%u)", uint32_t(flags))
	return ret.create(flags) ? ret : GraphicsAccess::empty<Fence>();
}
// Unlike the forms of Query and Buffer without arguments, this one runs create() before it
// returns.
Fence Device::createFence() const {
	KALVOREN_DEVICE_NEW(Fence, "Device::createFence()")
	ret.create();
	return ret;
}

Buffer Device::createBuffer(Buffer::Flags flags, const void *src, size_t size, Format format) const {
	KALVOREN_DEVICE_NEW(Buffer, "Device::createBuffer(%u, src, %zu, %u)", uint32_t(flags), size, uint32_t(format))
	if(!ret.create(flags, size, format)) return GraphicsAccess::empty<Buffer>();
	// With a null src the buffer keeps whatever create() put into it.
	if(src != nullptr) bufferWrite(ret, 0, src, size, "Device::createBuffer()");
	return ret;
}
Buffer Device::createBuffer(Buffer::Flags flags, size_t size, Format format) const {
	KALVOREN_DEVICE_NEW(Buffer, "Device::createBuffer(%u, %zu, %u)", uint32_t(flags), size, uint32_t(format))
	return ret.create(flags, size, format) ? ret : GraphicsAccess::empty<Buffer>();
}
// Like the shared fence, this is the caller's buffer under another handle and not a copy of its
// data.
Buffer Device::createBuffer(Buffer &shared) const {
	Journal::record("Device::createBuffer(Buffer)");
	return isValidPtr() ? shared : GraphicsAccess::empty<Buffer>();
}
// Adopted but not created, so the caller can choose flags and size later; Buffer::create() keeps
// the platform set here.
Buffer Device::createBuffer() const {
	KALVOREN_DEVICE_NEW(Buffer, "Device::createBuffer()")
	return ret;
}

Sampler Device::createSampler(Sampler::Filter filter, Sampler::WrapMode mode, uint32_t anisotropy) const {
	KALVOREN_DEVICE_NEW(Sampler, "Device::createSampler(%u, %u, %u)", uint32_t(filter), uint32_t(mode), anisotropy)
	ret.setFilter(filter);
	// The parameters are set before create(), so they are already in place when the sampler is
	// created.
	ret.setWrapMode(mode);
	ret.setAnisotropy(anisotropy);
	ret.create();
	return ret;
}
// Makes a new sampler with the parameters of the given one, which stays as it is.
Sampler Device::createSampler(const Sampler &sampler) const {
	KALVOREN_DEVICE_NEW(Sampler, "Device::createSampler(Sampler)")
	ret.setParameters(sampler);
	ret.create();
	return ret;
}
Sampler Device::createSampler() const {
	KALVOREN_DEVICE_NEW(Sampler, "Device::createSampler()")
	ret.create();
	return ret;
}

Texture Device::createTexture(Texture::Type type, Format format, const Size &size, uint32_t layers, Texture::Flags flags) const {
	KALVOREN_DEVICE_NEW(Texture, "Device::createTexture(%u, %u, %ux%ux%u, %u, %u)", uint32_t(type), uint32_t(format), size.width,
		size.height, size.depth, layers, uint32_t(flags))
	return ret.create(type, format, size, layers, flags) ? ret : GraphicsAccess::empty<Texture>();
}
// Passes a layer count of 1 in place of the argument this form lacks; arrays need the overload
// with layers.
Texture Device::createTexture(Texture::Type type, Format format, const Size &size, Texture::Flags flags) const {
	KALVOREN_DEVICE_NEW(Texture, "Device::createTexture(%u, %u, %ux%ux%u, %u)", uint32_t(type), uint32_t(format), size.width,
		size.height, size.depth, uint32_t(flags))
	return ret.create(type, format, size, 1, flags) ? ret : GraphicsAccess::empty<Texture>();
}
// The journal notes whether async was given, and that is its only use here: textureCreate() does
// not receive it.
Texture Device::createTexture(const Image &image, Texture::Flags flags, Async *async) const {
	KALVOREN_DEVICE_NEW(Texture, "Device::createTexture(Image, %u, %s)", uint32_t(flags), async != nullptr ? "Async" : "null")
	return textureCreate(ret, image, flags, "Device::createTexture()") ? ret : GraphicsAccess::empty<Texture>();
}
// Returns the caller's texture, not a copy, as the shared forms of fence and buffer do.
Texture Device::createTexture(Texture &shared) const {
	Journal::record("Device::createTexture(Texture)");
	return isValidPtr() ? shared : GraphicsAccess::empty<Texture>();
}
Texture Device::createTexture() const {
	KALVOREN_DEVICE_NEW(Texture, "Device::createTexture()")
	return ret;
}
Texture Device::createTexture2D(Format format, uint32_t width, uint32_t height, uint32_t layers, Texture::Flags flags) const {
	KALVOREN_DEVICE_NEW(Texture, "Device::createTexture2D(%u, %u, %u, %u, %u)", uint32_t(format), width, height, layers, uint32_t(flags))
	return ret.create2D(format, width, height, layers, flags) ? ret : GraphicsAccess::empty<Texture>();
}
// The create2D() overload without layers is used, and as in the other sized forms a failure turns
// into an empty handle, so callers need one test only.
Texture Device::createTexture2D(Format format, uint32_t width, uint32_t height, Texture::Flags flags) const {
	KALVOREN_DEVICE_NEW(Texture, "Device::createTexture2D(%u, %u, %u, %u)", uint32_t(format), width, height, uint32_t(flags))
	return ret.create2D(format, width, height, flags) ? ret : GraphicsAccess::empty<Texture>();
}
Texture Device::createTexture2D(Format format, uint32_t size, Texture::Flags flags) const {
	KALVOREN_DEVICE_NEW(Texture, "Device::createTexture2D(%u, %u, %u)", uint32_t(format), size, uint32_t(flags))
	return ret.create2D(format, size, flags) ? ret : GraphicsAccess::empty<Texture>();
}
Texture Device::createTexture3D(Format format, uint32_t width, uint32_t height, uint32_t depth, Texture::Flags flags) const {
	KALVOREN_DEVICE_NEW(Texture, "Device::createTexture3D(%u, %u, %u, %u, %u)", uint32_t(format), width, height, depth, uint32_t(flags))
	return ret.create3D(format, width, height, depth, flags) ? ret : GraphicsAccess::empty<Texture>();
}
Texture Device::createTexture3D(Format format, uint32_t size, Texture::Flags flags) const {
	KALVOREN_DEVICE_NEW(Texture, "Device::createTexture3D(%u, %u, %u)", uint32_t(format), size, uint32_t(flags))
	return ret.create3D(format, size, flags) ? ret : GraphicsAccess::empty<Texture>();
}
Texture Device::createTextureCube(Format format, uint32_t size, uint32_t layers, Texture::Flags flags) const {
	KALVOREN_DEVICE_NEW(Texture, "Device::createTextureCube(%u, %u, %u, %u)", uint32_t(format), size, layers, uint32_t(flags))
	return ret.createCube(format, size, layers, flags) ? ret : GraphicsAccess::empty<Texture>();
}
Texture Device::createTextureCube(Format format, uint32_t size, Texture::Flags flags) const {
	KALVOREN_DEVICE_NEW(Texture, "Device::createTextureCube(%u, %u, %u)", uint32_t(format), size, uint32_t(flags))
	return ret.createCube(format, size, flags) ? ret : GraphicsAccess::empty<Texture>();
}

// The texture of a loaded image; the image is the loader's alone.
#define KALVOREN_DEVICE_LOAD(SOURCE, ...) \
	KALVOREN_DEVICE_NEW(Texture, __VA_ARGS__, uint32_t(flags), uint32_t(image_flags), offset, async != nullptr ? "Async" : "null") \
	Image image; \
	if(!image.load(SOURCE, image_flags, offset, async)) return GraphicsAccess::empty<Texture>(); \
	return textureCreate(ret, image, flags, "Device::loadTexture()") ? ret : GraphicsAccess::empty<Texture>();

// The macro appends the texture flags, image flags, offset and async to the journal arguments, so
// the format text has to end with %u, %u, %u, %s after its own fields. A failed load and a failed
// texture creation both give an empty texture. The image is a local that is gone on return.
Texture Device::loadTexture(const char *name, Texture::Flags flags, Image::Flags image_flags, uint32_t offset, Async *async) const {
	KALVOREN_DEVICE_LOAD(name, "Device::loadTexture(%s, %u, %u, %u, %s)", journalText(name))
}
// The word String in the journal line tells this overload from the one that takes a plain
// character pointer.
Texture Device::loadTexture(const String &name, Texture::Flags flags, Image::Flags image_flags, uint32_t offset, Async *async) const {
	KALVOREN_DEVICE_LOAD(name, "Device::loadTexture(String %s, %u, %u, %u, %s)", name.get())
}
Texture Device::loadTexture(Stream &stream, Texture::Flags flags, Image::Flags image_flags, uint32_t offset, Async *async) const {
	KALVOREN_DEVICE_LOAD(stream, "Device::loadTexture(Stream, %u, %u, %u, %s)")
}
#undef KALVOREN_DEVICE_LOAD

Tracing Device::createTracing(uint32_t num_vertices, Format vertex_format, size_t vertex_stride, uint32_t num_indices, Format index_format,
	Tracing::Flags flags) const {
	KALVOREN_DEVICE_NEW(Tracing, "Device::createTracing(%u, %u, %zu, %u, %u, %u)", num_vertices, uint32_t(vertex_format), vertex_stride,
		num_indices, uint32_t(index_format), uint32_t(flags))
	if(!ret.create(Tracing::TypeTriangle, flags)) return GraphicsAccess::empty<Tracing>();
	// The geometry is described by counts, formats and stride alone; one empty handle stands for
	// both the vertex and the index buffer.
	Buffer none = GraphicsAccess::empty<Buffer>();
	uint32_t index = ret.addVertexBuffer(num_vertices, vertex_format, vertex_stride, none);
	// The add methods report failure as Maxu32. The tracing is then dropped, so a caller does not
	// get one with part of its geometry.
	if(index == String::Maxu32) return GraphicsAccess::empty<Tracing>();
	// A count of 0 means geometry without indices. It is tested first, so addIndexBuffer() is not
	// called for it.
	if(num_indices != 0 && ret.addIndexBuffer(num_indices, index_format, none) == String::Maxu32) return GraphicsAccess::empty<Tracing>();
	return ret;
}
// Bounds take their buffer and offset at once, unlike the vertex form. The buffer itself is not
// printed in the journal, only its place in the argument list.
Tracing Device::createTracing(uint32_t num_bounds, size_t bound_stride, Buffer bound_buffer, size_t bound_offset, Tracing::Flags flags) const {
	KALVOREN_DEVICE_NEW(Tracing, "Device::createTracing(%u, %zu, Buffer, %zu, %u)", num_bounds, bound_stride, bound_offset, uint32_t(flags))
	if(!ret.create(Tracing::TypeBound, flags)) return GraphicsAccess::empty<Tracing>();
	if(ret.addBoundBuffer(num_bounds, bound_stride, bound_buffer, bound_offset) == String::Maxu32) return GraphicsAccess::empty<Tracing>();
	return ret;
}
Tracing Device::createTracing(uint32_t num_instances, Buffer instance_buffer, size_t instance_offset, Tracing::Flags flags) const {
	KALVOREN_DEVICE_NEW(Tracing, "Device::createTracing(%u, Buffer, %zu, %u)", num_instances, instance_offset, uint32_t(flags))
	if(!ret.create(Tracing::TypeInstance, flags)) return GraphicsAccess::empty<Tracing>();
	// A created buffer supplies the instances from instance_offset on. Without one only the number
	// of instances is set, and the offset has no effect.
	if(instance_buffer.isCreated()) ret.setInstanceBuffer(num_instances, instance_buffer, instance_offset);
	else ret.setNumInstances(num_instances);
	return ret;
}
// Copies parameters only. Unlike the forms above that take a geometry or instance count, it does
// not call create().
Tracing Device::createTracing(const Tracing &tracing) const {
	KALVOREN_DEVICE_NEW(Tracing, "Device::createTracing(Tracing)")
	ret.setParameters(tracing);
	return ret;
}
Tracing Device::createTracing() const {
	KALVOREN_DEVICE_NEW(Tracing, "Device::createTracing()")
	return ret;
}

// An empty array is not an error: the table comes back adopted but not created, because create()
// refuses a size of 0. The owner mark applies to all entries alike, and with it set the table
// clears these buffers when they are dropped.
BufferTable Device::createBufferTable(const Array<Buffer> &buffers, bool owner) const {
	KALVOREN_DEVICE_NEW(BufferTable, "Device::createBufferTable(Array<Buffer> %u, %u)", buffers.size(), uint32_t(owner))
	if(buffers.size() == 0) return ret;
	if(!ret.create(buffers.size())) return GraphicsAccess::empty<BufferTable>();
	// The table was just created with exactly this many entries, so the range check passes.
	setTableEntries(GraphicsAccess::get<TableObject<Buffer>>(ret), 0, buffers.get(), buffers.size(), owner);
	return ret;
}
BufferTable Device::createBufferTable(uint32_t size) const {
	KALVOREN_DEVICE_NEW(BufferTable, "Device::createBufferTable(%u)", size)
	return ret.create(size) ? ret : GraphicsAccess::empty<BufferTable>();
}
BufferTable Device::createBufferTable() const {
	KALVOREN_DEVICE_NEW(BufferTable, "Device::createBufferTable()")
	return ret;
}

TextureTable Device::createTextureTable(Texture::Type type, uint32_t size) const {
	KALVOREN_DEVICE_NEW(TextureTable, "Device::createTextureTable(%u, %u)", uint32_t(type), size)
	return ret.create(type, size) ? ret : GraphicsAccess::empty<TextureTable>();
}
TextureTable Device::createTextureTable(const Array<Texture> &textures, bool owner) const {
	KALVOREN_DEVICE_NEW(TextureTable, "Device::createTextureTable(Array<Texture> %u, %u)", textures.size(), uint32_t(owner))
	if(textures.size() == 0) return ret;
	// A texture table has one type, taken here from the first texture. The others are compared
	// before the table is created, so a mixed array is refused before anything is stored.
	Texture::Type type = textures[0].getType();
	for(const Texture &texture : textures) {
		if(texture.getType() != type) {
			graphicsError("Device::createTextureTable(): textures of different types");
			return GraphicsAccess::empty<TextureTable>();
		}
	}
	// The array is not empty at this point, but create() can still refuse an unknown type or too
	// many entries.
	if(!ret.create(type, textures.size())) return GraphicsAccess::empty<TextureTable>();
	setTableEntries(GraphicsAccess::get<TableObject<Texture>>(ret), 0, textures.get(), textures.size(), owner);
	return ret;
}
TextureTable Device::createTextureTable() const {
	KALVOREN_DEVICE_NEW(TextureTable, "Device::createTextureTable()")
	return ret;
}

// The shader is returned whether or not create() succeeded, so the caller has to test the shader
// itself, unlike with textures, where failure gives an empty handle.
Shader Device::createShader(Shader::Type type, const char *src, const String &macros) const {
	KALVOREN_DEVICE_NEW(Shader, "Device::createShader(%u, src, %s)", uint32_t(type), macros.get())
	ret.create(type, src, macros);
	// Adopting again makes the device's platform and adapter hold, whatever create() wrote to the
	// object.
	return adopt(ret, device);
}
Shader Device::createShader() const {
	KALVOREN_DEVICE_NEW(Shader, "Device::createShader()")
	return ret;
}
Shader Device::loadShader(Shader::Type type, const char *name, const String &macros) const {
	KALVOREN_DEVICE_NEW(Shader, "Device::loadShader(%u, %s, %s)", uint32_t(type), journalText(name), macros.get())
	ret.load(type, name, macros);
	// The same two steps as in createShader(): load first, then adopt again. A shader that failed
	// to load is returned as well.
	return adopt(ret, device);
}
Shader Device::loadShaderGLSL(Shader::Type type, const char *name, const String &macros) const {
	KALVOREN_DEVICE_NEW(Shader, "Device::loadShaderGLSL(%u, %s, %s)", uint32_t(type), journalText(name), macros.get())
	ret.loadGLSL(type, name, macros);
	return adopt(ret, device);
}
// SPIR-V is already compiled, so this form takes no macros.
Shader Device::loadShaderSPIRV(Shader::Type type, const char *name) const {
	KALVOREN_DEVICE_NEW(Shader, "Device::loadShaderSPIRV(%u, %s)", uint32_t(type), journalText(name))
	ret.loadSPIRV(type, name);
	return adopt(ret, device);
}
Shader Device::createShaderGLSL(Shader::Type type, const char *src, const String &macros) const {
	KALVOREN_DEVICE_NEW(Shader, "Device::createShaderGLSL(%u, src, %s)", uint32_t(type), macros.get())
	ret.createGLSL(type, src, macros);
	return adopt(ret, device);
}
Shader Device::createShaderSPIRV(Shader::Type type, const Array<uint32_t> &data) const {
	// The journal gets the number of words, not the words.
	KALVOREN_DEVICE_NEW(Shader, "Device::createShaderSPIRV(%u, %u words)", uint32_t(type), data.size())
	ret.createSPIRV(type, data);
	return adopt(ret, device);
}

bool Device::createMipmaps(Texture &texture, const Slice &slice) const {
	Journal::record("Device::createMipmaps(Texture, Slice)");
	return isValidPtr() && textureMipmaps(texture, slice, "Device::createMipmaps()");
}
// Covers the slice the texture reports for itself. It writes no journal line of its own, as the
// call it makes records one.
bool Device::createMipmaps(Texture &texture) const { return createMipmaps(texture, texture.getSlice()); }

// Three methods for each program class. The first takes over the parameters of another object and
// creates the new one at once; adopt() runs again after setParameters(), so that create() finds
// this device's platform and adapter whatever was copied. The second gives an adopted object that
// still has to be set up. The release clears the contents, and on an empty device it is journalled
// but does nothing.
#define KALVOREN_DEVICE_PROGRAM(CLASS) \
	CLASS Device::create##CLASS(const CLASS &other) const { \
		KALVOREN_DEVICE_NEW(CLASS, "Device::create" #CLASS "(" #CLASS ")") \
		ret.setParameters(other); \
		ret = adopt(ret, device); \
		ret.create(); \
		return ret; \
	} \
	CLASS Device::create##CLASS() const { \
		KALVOREN_DEVICE_NEW(CLASS, "Device::create" #CLASS "()") \
		return ret; \
	} \
	void Device::release##CLASS(CLASS &object) const { \
		Journal::record("Device::release" #CLASS "(" #CLASS ")"); \
		if(isValidPtr()) object.clear(); \
	}
KALVOREN_DEVICE_PROGRAM(Kernel)
KALVOREN_DEVICE_PROGRAM(Pipeline)
KALVOREN_DEVICE_PROGRAM(Traversal)
#undef KALVOREN_DEVICE_PROGRAM


Compute Device::createCompute() const {
	// Adoption is all that happens: the new object carries the device's platform and adapter.
	KALVOREN_DEVICE_NEW(Compute, "Device::createCompute()")
	return ret;
}
Command Device::createCommand() const {
	KALVOREN_DEVICE_NEW(Command, "Device::createCommand()")
	return ret;
}

/*
 * Buffer data
 */
bool Device::setBuffer(Buffer &buffer, size_t offset, const void *src, size_t size) const {
	// The device is tested first, so an empty one gives false and bufferWrite() is not called. The
	// shorter forms are the same write from offset 0. These transfers write no journal line here.
	return isValidPtr() && bufferWrite(buffer, offset, src, size, "Device::setBuffer()");
}
bool Device::setBuffer(Buffer &buffer, const void *src, size_t size) const {
	return isValidPtr() && bufferWrite(buffer, 0, src, size, "Device::setBuffer()");
}
bool Device::setBuffer(Buffer &buffer, const void *src) const {
	// No size is given, so src has to hold at least as many bytes as the buffer.
	return isValidPtr() && bufferWrite(buffer, 0, src, buffer.getSize(), "Device::setBuffer()");
}
bool Device::getBuffer(Buffer &buffer, size_t offset, void *dest, size_t size) const {
	return isValidPtr() && bufferRead(buffer, offset, dest, size, "Device::getBuffer()");
}
bool Device::getBuffer(Buffer &buffer, void *dest, size_t size) const {
	return isValidPtr() && bufferRead(buffer, 0, dest, size, "Device::getBuffer()");
}
bool Device::getBuffer(Buffer &buffer, void *dest) const {
	// Reads the whole buffer, so dest needs room for getSize() bytes.
	return isValidPtr() && bufferRead(buffer, 0, dest, buffer.getSize(), "Device::getBuffer()");
}

void *Device::mapBuffer(Buffer &buffer, size_t offset, size_t size) const {
	BufferObject *object = GraphicsAccess::get<BufferObject>(buffer);
	// The range is checked against the memory the buffer really has. A failure gives null without
	// an error message.
	if(!isValidPtr() || object == nullptr || !object->created || !inRange(offset, size, object->memory.getSize())) return nullptr;
	// A mark, not a count: after two mappings the first unmapBuffer() ends both, and the second
	// returns false.
	object->mapped = true;
	// Points straight into the buffer's memory, so writes take effect at once and unmapBuffer()
	// has nothing to copy. The pointer must not be used after the buffer is cleared or created
	// again.
	return object->memory.get() + offset;
}
void *Device::mapBuffer(Buffer &buffer, size_t size) const { return mapBuffer(buffer, 0, size); }
void *Device::mapBuffer(Buffer &buffer) const { return mapBuffer(buffer, 0, buffer.getSize()); }

bool Device::unmapBuffer(Buffer &buffer) const {
	BufferObject *object = GraphicsAccess::get<BufferObject>(buffer);
	// Testing mapped is enough, because mapping needs a created buffer and Buffer::clear() resets
	// the mark.
	if(!isValidPtr() || object == nullptr || !object->mapped) return false;
	object->mapped = false;
	return true;
}

bool Device::copyBuffer(Buffer &buffer, size_t dest_offset, Buffer &src, size_t src_offset, size_t size) const {
	return isValidPtr() && bufferCopy(buffer, dest_offset, src, src_offset, size, "Device::copyBuffer()");
}
bool Device::copyBuffer(Buffer &buffer, size_t dest_offset, Buffer &src, size_t size) const {
	return isValidPtr() && bufferCopy(buffer, dest_offset, src, 0, size, "Device::copyBuffer()");
}
bool Device::copyBuffer(Buffer &buffer, Buffer &src, size_t size) const {
	return isValidPtr() && bufferCopy(buffer, 0, src, 0, size, "Device::copyBuffer()");
}
bool Device::copyBuffer(Buffer &buffer, Buffer &src) const {
	// The smaller size keeps both ranges inside their buffers: copying 256 bytes' worth of src
	// into a buffer of 100 moves 100.
	return isValidPtr() && bufferCopy(buffer, 0, src, 0, std::min(buffer.getSize(), src.getSize()), "Device::copyBuffer()");
}

bool Device::clearBuffer(Buffer &buffer, Format format, size_t offset, const void *src, size_t size) const {
	return isValidPtr() && bufferClear(buffer, format, offset, src, size, "Device::clearBuffer()");
}
bool Device::clearBuffer(Buffer &buffer, Format format, const void *src, size_t size) const {
	return isValidPtr() && bufferClear(buffer, format, 0, src, size, "Device::clearBuffer()");
}
bool Device::clearBuffer(Buffer &buffer, Format format, const void *src) const {
	// The pattern is one pixel of the format, so src must hold getFormatPixelSize() bytes.
	return isValidPtr() && bufferClear(buffer, format, 0, src, getFormatPixelSize(format), "Device::clearBuffer()");
}
bool Device::clearBuffer(Buffer &buffer) const {
	// Passes no format and no pattern, which leaves the clearing value to bufferClear().
	return isValidPtr() && bufferClear(buffer, FormatUnknown, 0, nullptr, 0, "Device::clearBuffer()");
}

bool Device::flushBuffer(Buffer &buffer, Buffer::Flags flags) const {
	Journal::record("Device::flushBuffer(Buffer, %u)", uint32_t(flags));
	// The data is in host memory and needs no flushing, so the result just says whether the buffer
	// is created.
	return isValidPtr() && buffer.isCreated();
}
bool Device::flushBuffers(const Array<Buffer> &buffers, Buffer::Flags flags) const {
	Journal::record("Device::flushBuffers(Array<Buffer> %u, %u)", buffers.size(), uint32_t(flags));
	if(!isValidPtr()) return false;
	// The first buffer that is not created ends the test with false; an empty array gives true.
	for(const Buffer &buffer : buffers) {
		if(!buffer.isCreated()) return false;
	}
	return true;
}

void Device::releaseBuffer(Buffer &buffer) const {
	Journal::record("Device::releaseBuffer(Buffer)");
	// Clears the contents but not the caller's handle, so the same buffer can be created again.
	if(isValidPtr()) buffer.clear();
}
void Device::releaseSampler(Sampler &sampler) const {
	Journal::record("Device::releaseSampler(Sampler)");
	if(isValidPtr()) sampler.clear();
}

/*
 * Texture data
 */
// The same counts of faces, layers and levels from the first of each.
static Slice fromFirst(const Slice &slice) { return Slice(Layer(0, slice.layers), Face(0, slice.faces), Mipmap(0, slice.mipmaps)); }

bool Device::setTexture(Texture &texture, const Origin &dest_origin, const Slice &dest_slice, const Image &image, const Slice &src_slice) const {
	Journal::record("Device::setTexture(Texture, Origin, Slice, Image, Slice)");
	// The journal line comes before the device test, unlike in the buffer transfers, which are not
	// journalled here at all.
	return isValidPtr() && textureUpload(texture, dest_origin, dest_slice, image, src_slice, "Device::setTexture()");
}
bool Device::setTexture(Texture &texture, const Origin &dest_origin, const Image &image) const {
	Journal::record("Device::setTexture(Texture, Origin, Image)");
	return isValidPtr() && textureUpload(texture, dest_origin, Slice(), image, Slice(), "Device::setTexture()");
}
bool Device::setTexture(Texture &texture, const Slice &dest_slice, const Image &image) const {
	Journal::record("Device::setTexture(Texture, Slice, Image)");
	// The slice says where in the texture the data goes, while the image is read from its start: a
	// destination of layer 4 with 2 layers takes image layers 0 and 1.
	return isValidPtr() && textureUpload(texture, Origin(), dest_slice, image, fromFirst(dest_slice), "Device::setTexture()");
}
bool Device::setTexture(Texture &texture, const Image &image) const {
	Journal::record("Device::setTexture(Texture, Image)");
	// The image's own slice is used on both sides, so level 1 of the image goes to level 1 of the
	// texture.
	return isValidPtr() && textureUpload(texture, Origin(), image.getSlice(), image, image.getSlice(), "Device::setTexture()");
}
bool Device::getTexture(Texture &texture, const Slice &src_slice, Image &image, const Slice &dest_slice) const {
	Journal::record("Device::getTexture(Texture, Slice, Image, Slice)");
	return isValidPtr() && textureDownload(texture, src_slice, image, dest_slice, "Device::getTexture()");
}
bool Device::getTexture(Texture &texture, Image &image, const Slice &dest_slice) const {
	Journal::record("Device::getTexture(Texture, Image, Slice)");
	// The mirror of setTexture() with a slice: here the texture is read from its first layer, face
	// and level, and dest_slice places the result in the image.
	return isValidPtr() && textureDownload(texture, fromFirst(dest_slice), image, dest_slice, "Device::getTexture()");
}
bool Device::getTexture(Texture &texture, Image &image) const {
	Journal::record("Device::getTexture(Texture, Image)");
	return isValidPtr() && textureDownload(texture, image, "Device::getTexture()");
}

bool Device::copyTexture(Texture &texture, const Origin &dest_origin, const Slice &dest_slice, Texture &src, const Region &src_region,
	const Slice &src_slice) const {
	return isValidPtr() && textureCopy(texture, dest_origin, dest_slice, src, src_region, src_slice, "Device::copyTexture()");
}
bool Device::copyTexture(Texture &texture, const Origin &dest_origin, Texture &src, const Region &src_region) const {
	return isValidPtr() && textureCopy(texture, dest_origin, Slice(), src, src_region, Slice(), "Device::copyTexture()");
}
bool Device::copyTexture(Texture &texture, const Slice &dest_slice, Texture &src, const Slice &src_slice) const {
	return isValidPtr() && textureCopy(texture, Origin(), dest_slice, src, Region(), src_slice, "Device::copyTexture()");
}
bool Device::copyTexture(Texture &texture, Texture &src) const {
	// Uses the slice of each texture for its own side, so differing layer or level counts reach
	// textureCopy() as they are.
	return isValidPtr() && textureCopy(texture, Origin(), texture.getSlice(), src, Region(), src.getSlice(), "Device::copyTexture()");
}

bool Device::clearTexture(Texture &texture, const Region &region, const Slice &slice, const void *src) const {
	return isValidPtr() && textureClear(texture, region, slice, src, "Device::clearTexture()");
}
bool Device::clearTexture(Texture &texture, const Region &region, const void *src) const {
	// Passes a default Slice(), whereas the form without a region and slice passes the slice of
	// the whole texture.
	return isValidPtr() && textureClear(texture, region, Slice(), src, "Device::clearTexture()");
}
bool Device::clearTexture(Texture &texture, const Slice &slice, const void *src) const {
	return isValidPtr() && textureClear(texture, Region(), slice, src, "Device::clearTexture()");
}
bool Device::clearTexture(Texture &texture, const void *src) const {
	return isValidPtr() && textureClear(texture, Region(), texture.getSlice(), src, "Device::clearTexture()");
}

bool Device::bindTexture(Texture &texture, const Region *regions, uint32_t num_regions, const Slice *slices, uint32_t num_slices, bool commit,
	Fence &fence) const {
	bool ret = bindTexture(texture, regions, num_regions, slices, num_slices, commit);
	// The fence is signalled only for an accepted binding, so after a refusal it keeps its state.
	// The result is that of the binding, not of the signal.
	if(ret) signalFence(fence);
	return ret;
}
bool Device::bindTexture(Texture &texture, const Region *regions, uint32_t num_regions, const Slice *slices, uint32_t num_slices, bool commit) const {
	Journal::record("Device::bindTexture(Texture, %u regions, %u slices, %u)", num_regions, num_slices, uint32_t(commit));
	const TextureObject *object = GraphicsAccess::get<TextureObject>(texture);
	// Needs a created texture with the sparse flag and exactly one region for each slice. The call
	// only validates and journals: commit appears in the journal and changes nothing in the
	// texture.
	if(!isValidPtr() || object == nullptr || !object->created || !(object->flags & Texture::FlagSparse) || num_regions != num_slices) return false;
	for(uint32_t i = 0; i < num_slices; i++) {
		if(!object->contains(slices[i])) return false;
		const Region &r = regions[i];
		uint32_t mip = slices[i].mipmap;
		// The region is measured at the level of its slice, not at the base size. If that level is
		// 256 wide, x 128 with width 128 fits, while x 192 with width 128 ends at 320 and is
		// refused.
		if(!inRange(r.x, r.width, object->getWidth(mip)) || !inRange(r.y, r.height, object->getHeight(mip)) || !inRange(r.z, r.depth, object->getDepth(mip))) {
			return false;
		}
	}
	return true;
}
bool Device::bindTexture(Texture &texture, const Region &region, const Slice &slice, bool commit, Fence &fence) const {
	// One region and one slice are passed as arrays of length 1, so both forms follow the same
	// checks.
	return bindTexture(texture, &region, 1, &slice, 1, commit, fence);
}
bool Device::bindTexture(Texture &texture, const Region &region, const Slice &slice, bool commit) const {
	return bindTexture(texture, &region, 1, &slice, 1, commit);
}

bool Device::flushTexture(Texture &texture, const Slice &slice, Texture::Flags flags) const {
	Journal::record("Device::flushTexture(Texture, Slice, %u)", uint32_t(flags));
	const TextureObject *object = GraphicsAccess::get<TextureObject>(texture);
	// Nothing is flushed; true means that the slice lies within a created texture.
	return isValidPtr() && object != nullptr && object->created && object->contains(slice);
}
bool Device::flushTexture(Texture &texture, Texture::Flags flags) const {
	Journal::record("Device::flushTexture(Texture, %u)", uint32_t(flags));
	return isValidPtr() && texture.isCreated();
}
bool Device::flushTextures(const Array<Texture> &textures, Texture::Flags flags) const {
	Journal::record("Device::flushTextures(Array<Texture> %u, %u)", textures.size(), uint32_t(flags));
	if(!isValidPtr()) return false;
	// The same rule as in flushBuffers(): one texture that is not created gives false, an empty
	// array gives true.
	for(const Texture &texture : textures) {
		if(!texture.isCreated()) return false;
	}
	return true;
}
void Device::releaseTexture(Texture &texture) const {
	Journal::record("Device::releaseTexture(Texture)");
	if(isValidPtr()) texture.clear();
}

/*
 * Tables
 */
bool Device::setBufferTable(BufferTable &table, uint32_t index, Buffer &buffer, bool owner) const {
	Journal::record("Device::setBufferTable(BufferTable, %u, Buffer, %u)", index, uint32_t(owner));
	// A single buffer is passed as an array of one. An empty table handle gives a null object,
	// which setTableEntries() refuses, as it does a table that is not created.
	return isValidPtr() && setTableEntries(GraphicsAccess::get<TableObject<Buffer>>(table), index, &buffer, 1, owner);
}
bool Device::setBufferTable(BufferTable &table, uint32_t index, const Array<Buffer> &buffers, bool owner) const {
	Journal::record("Device::setBufferTable(BufferTable, %u, Array<Buffer> %u, %u)", index, buffers.size(), uint32_t(owner));
	return isValidPtr() && setTableEntries(GraphicsAccess::get<TableObject<Buffer>>(table), index, buffers.get(), buffers.size(), owner);
}
void Device::releaseBufferTable(BufferTable &table) const {
	Journal::record("Device::releaseBufferTable(BufferTable)");
	if(isValidPtr()) table.clear();
}
bool Device::setTextureTable(TextureTable &table, uint32_t index, Texture &texture, bool owner) const {
	Journal::record("Device::setTextureTable(TextureTable, %u, Texture, %u)", index, uint32_t(owner));
	// setTableEntries() knows nothing of texture types, so the match is tested here. A created
	// table has a real type, so a texture of unknown type does not match it.
	if(texture.getType() != table.getType()) return false;
	return isValidPtr() && setTableEntries(GraphicsAccess::get<TableObject<Texture>>(table), index, &texture, 1, owner);
}
bool Device::setTextureTable(TextureTable &table, uint32_t index, const Array<Texture> &textures, bool owner) const {
	Journal::record("Device::setTextureTable(TextureTable, %u, Array<Texture> %u, %u)", index, textures.size(), uint32_t(owner));
	// All types are compared before anything is stored, so one wrong texture keeps the whole array
	// out.
	for(const Texture &texture : textures) {
		if(texture.getType() != table.getType()) return false;
	}
	return isValidPtr() && setTableEntries(GraphicsAccess::get<TableObject<Texture>>(table), index, textures.get(), textures.size(), owner);
}
void Device::releaseTextureTable(TextureTable &table) const {
	Journal::record("Device::releaseTextureTable(TextureTable)");
	if(isValidPtr()) table.clear();
}

/*
 * Queries, fences and submission
 */
bool Device::beginQuery(Query &query) const {
	Journal::record("Device::beginQuery(Query)");
	QueryObject *object = GraphicsAccess::get<QueryObject>(query);
	// A query can begin if it has not run yet or if its last run has ended. Beginning a running
	// one is refused, which protects its start time.
	if(!isValidPtr() || object == nullptr || !object->created || (object->began && !object->ended)) return false;
	object->began = true;
	object->ended = false;
	object->begin_time = graphicsTime();
	return true;
}
void Device::endQuery(Query &query) const {
	Journal::record("Device::endQuery(Query)");
	QueryObject *object = GraphicsAccess::get<QueryObject>(query);
	// Only a running query can end, so a second endQuery() keeps the end time of the first.
	if(!isValidPtr() || object == nullptr || !object->began || object->ended) return;
	object->ended = true;
	object->end_time = graphicsTime();
}
bool Device::copyQuery(Query &query, Buffer &buffer, size_t offset) const {
	Journal::record("Device::copyQuery(Query, Buffer, %zu)", offset);
	if(!isValidPtr() || !query.isAvailable()) return false;
	// Has room for a Statistics result and starts out zeroed. Only getTypeSize() bytes of it reach
	// the buffer, and only if get() succeeds.
	uint8_t result[sizeof(Query::Statistics)] = {};
	size_t size = query.getTypeSize();
	return query.get(result, sizeof(result), false) && bufferWrite(buffer, offset, result, size, "Device::copyQuery()");
}
bool Device::copyQueries(const Array<Query> &queries, Buffer &buffer, size_t offset, size_t stride) const {
	Journal::record("Device::copyQueries(Array<Query> %u, Buffer, %zu, %zu)", queries.size(), offset, stride);
	if(!isValidPtr()) return false;
	for(uint32_t i = 0; i < queries.size(); i++) {
		// copyQuery() takes a non-const reference and the array is const, so it works on a copy of
		// the handle.
		Query query = queries[i];
		// A stride of 0 packs the results by the size of the query's type. With 8-byte results and
		// offset 16, query 2 goes to 2 * 8 + 16 = 32. The step is taken from the query at hand, so
		// this packing suits arrays of one type.
		size_t step = stride != 0 ? stride : query.getTypeSize();
		size_t at = 0;
		// Both the product and the sum are checked for overflow before the address is used. The
		// loop stops at the first failure, and results copied before it stay in the buffer.
		if(__builtin_mul_overflow(size_t(i), step, &at) || __builtin_add_overflow(at, offset, &at) || !copyQuery(query, buffer, at)) return false;
	}
	return true;
}

bool Device::waitFence(Fence &fence) const {
	Journal::record("Device::waitFence(Fence)");
	FenceObject *object = GraphicsAccess::get<FenceObject>(fence);
	if(!isValidPtr() || object == nullptr || !object->created) return false;
	// the work a fence waits for has completed at once
	object->signaled = false;
	// The wait uses up the signal, so the fence reads as signalled again only after another
	// signalFence().
	return true;
}
bool Device::signalFence(Fence &fence) const {
	Journal::record("Device::signalFence(Fence)");
	FenceObject *object = GraphicsAccess::get<FenceObject>(fence);
	// A fence has to be created before it can be signalled; bindTexture() with a fence still
	// returns true if this fails, flip() does not.
	if(!isValidPtr() || object == nullptr || !object->created) return false;
	object->signaled = true;
	return true;
}
bool Device::execute(Device &device) const {
	Journal::record("Device::execute(Device)");
	// Submits nothing, since the work of the other device was done when its calls returned; both
	// handles just have to be valid.
	return isValidPtr() && device.isValidPtr();
}
bool Device::flip(Fence &fence) const {
	Journal::record("Device::flip(Fence)");
	// On a valid device the journal gets two lines, one for the flip and one from signalFence().
	return isValidPtr() && signalFence(fence);
}
bool Device::flip() const {
	Journal::record("Device::flip()");
	return isValidPtr();
}
bool Device::flush() const {
	Journal::record("Device::flush()");
	return isValidPtr();
}
bool Device::finish() const {
	Journal::record("Device::finish()");
	return isValidPtr();
}
// Unlike the submission calls above, this test leaves no trace in the journal.
bool Device::check() const { return isValidPtr(); }

} // namespace Kalvoren
