/*
 * Exposes the graphics device to Python: it reports capabilities, creates and releases resources,
 * moves data between memory, buffers, textures and tables, and submits and waits for work. Lambdas
 * take the device by const reference, forward converted arguments to the C++ method of the same
 * name and return its result. Three helpers cover what a plain forward cannot: an optional buffer,
 * an image that may be remade, and the release methods. Shader compiles from source, waitFence and
 * finish are wrapped in withoutLock<always>, texture loads and loadShaderSPIRV in plain
 * withoutLock. Where two forms accept the same arguments, their order in the table decides the
 * meaning.
 */
#include "graphics/Device.h"

#include "graphics/BufferTable.h"
#include "graphics/Command.h"
#include "graphics/Compute.h"
#include "graphics/Context.h"
#include "graphics/DeviceFeatures.h"
#include "graphics/Fence.h"
#include "graphics/Kernel.h"
#include "graphics/Pipeline.h"
#include "graphics/Query.h"
#include "graphics/Sampler.h"
#include "graphics/Shader.h"
#include "graphics/Surface.h"
#include "graphics/Target.h"
#include "graphics/Texture.h"
#include "graphics/TextureTable.h"
#include "graphics/Tracing.h"
#include "graphics/TracingInstance.h"
#include "graphics/Traversal.h"
#include "graphics/Window.h"
#include "media/Image.h"
#include "system/Async.h"
#include "system/Stream.h"
#include "system/String.h"
#include "values/Image.h"

namespace Kalvoren {

namespace {

using Head = GraphicsHead<Device>;

// All three forms take one object, so the type of the argument, or the keyword context, surface or
// window, selects the form. A new form with a single object must use a type that none of these
// accepts. Devices derived from an existing one come from the create methods in the table below.
constexpr initproc Device_init = graphicsConstructor<Device>(overload<"(Context context)", "O">([](Context &context) { return Device(context); }),
	overload<"(Surface surface)", "O">([](Surface &surface) { return Device(surface); }),
	overload<"(Window window)", "O">([](Window &window) { return Device(window); }));

// Loads given a task pool wait for its threads, and a stream may wait for a peer: they are marked
// withoutLock, and so are the waits for the device.

// The optional buffer of the tracing forms: omitted an empty handle; given, it must be of the
// Buffer family, else its conversion's error ends the call.
template <class Call> PyObject *withOptionalBuffer(PyObject *object, Call call) {
	// Only a null pointer counts as omitted, which is the default the optional forms state. For
	// example, createTracing(4, 32) reaches this line with no buffer, and the call runs with an
	// empty Buffer, offset 0 and FlagNone.
	if(object == nullptr) return pyTracing_new(call(Buffer()));
	// The conversion returns a reference, which cannot be null to report a failure. The result
	// must therefore not be used until the error indicator has been read on the next line.
	Buffer &buffer = pyBuffer_get(object);
	// Returning nullptr with the exception still set is how CPython passes an error to the caller.
	// Leaving here also keeps call from running, so no tracing is created from a failed
	// conversion. The test needs a clear indicator on entry, or an older error would be taken for
	// this one.
	if(PyErr_Occurred() != nullptr) return nullptr;
	// A separate Buffer is built from the converted one and handed over by value, so call works on
	// its own handle object and not on the one inside the Python object. The resulting Tracing is
	// then wrapped in a new Python object.
	return pyTracing_new(call(Buffer(buffer)));
}

// getTexture(texture, image) remakes the image when its geometry differs from the texture's.
constexpr auto readBackWhole = [](const Device &device, Texture &texture, Image &image) -> PyObject * {
	// The check has to come before the read, because the device call may replace the storage of
	// the image. On refusal the device is not touched, and nullptr tells Python that an exception
	// is pending, so the check must have set one.
	if(!pyImageMayReallocate(image)) return nullptr;
	// This callable returns a PyObject* so that it can also return an error, and it therefore
	// converts the bool itself. Python receives the integer 1 for success and 0 for failure; a
	// failed read is not raised as an exception here.
	return PyLong_FromLong(device.getTexture(texture, image) ? 1 : 0);
};

// The release methods: one object each, its handle by reference.
template <FixedString Head, FixedString Line, class Class, void (Device::*Release)(Class &) const> constexpr MethodDef release() {
	// Release is a template argument, so the member function is fixed at compile time and the
	// lambda needs no capture. Its type, void (Device::*)(Class &) const, also picks the right
	// function if the name is overloaded. The object is a non-const reference, which lets the
	// device change the handle held by the caller. Nothing is returned, so a new release method
	// needs only its head, its signature line, its class and its member pointer.
	return method<Head>(overload<Line, "O">([](const Device &device, Class &object) { (device.*Release)(object); }));
}

// The notation is that of the Compute table: letters give the argument kinds and the bar starts
// the optional ones. Several families drop arguments in their shorter forms, which shifts the
// meaning of a position. mapBuffer(buffer, 64) maps a size of 64, while mapBuffer(buffer, 64, 128)
// maps a size of 128 from offset 64. Before adding or moving a form, check which calls the earlier
// forms already accept, and keep the argument names stable, because callers can use them as
// keywords to reach a later form.
constexpr auto Device_members = classMembers(
	// identity and capabilities
	Head::platform(),
	Head::platform_name(),
	Head::index(),
	Head::name(),
	accessor<"getVendor", "(void) -> String", "vendor">(memberCall<&Device::getVendor>),
	accessor<"getVersion", "(void) -> String", "version">(memberCall<&Device::getVersion>),
	accessor<"getFeatures", "(void) -> const Device::Features", "features">(memberCall<&Device::getFeatures>),
	method<"Device::hasQuery">(overload<"(Query.Type type) -> bool", "I">([](const Device &device, Query::Type type) { return device.hasQuery(type); })),
	method<"Device::hasShader">(overload<"(Shader.Type type) -> bool", "I">([](const Device &device, Shader::Type type) { return device.hasShader(type); })),
	method<"Device::hasTarget">(overload<"(Format format) -> bool", "I">([](const Device &device, Format format) { return device.hasTarget(format); })),
	method<"Device::hasTexture">(overload<"(Format format) -> bool", "I">([](const Device &device, Format format) { return device.hasTexture(format); })),
	method<"Device::hasSurface">(overload<"(Format format) -> bool", "I">([](const Device &device, Format format) { return device.hasSurface(format); })),
	// further devices, queries, fences, buffers, samplers and textures
	method<"Device::createDevice">(overload<"(uint32_t index, uint32_t frames) -> Device", "I|I", 3u>(
		[](const Device &device, uint32_t index, uint32_t frames) { return device.createDevice(index, frames); })),
	method<"Device::createCommandDevice">(
		overload<"(uint32_t frames) -> Device", "|I", 3u>([](const Device &device, uint32_t frames) { return device.createCommandDevice(frames); })),
	method<"Device::createComputeDevice">(
		overload<"(uint32_t frames) -> Device", "|I", 3u>([](const Device &device, uint32_t frames) { return device.createComputeDevice(frames); })),
	method<"Device::createCopyDevice">(
		overload<"(uint32_t frames) -> Device", "|I", 3u>([](const Device &device, uint32_t frames) { return device.createCopyDevice(frames); })),
	method<"Device::createQuery">(overload<"(Query.Type type) -> Query", "I">([](const Device &device, Query::Type type) { return device.createQuery(type); }),
		overload<"(void) -> Query">([](const Device &device) { return device.createQuery(); })),
	method<"Device::createFence">(overload<"(Fence shared) -> Fence", "O">([](const Device &device, Fence &shared) { return device.createFence(shared); }),
		overload<"(Fence.Flags flags) -> Fence", "I">([](const Device &device, Fence::Flags flags) { return device.createFence(flags); }),
		overload<"(void) -> Fence">([](const Device &device) { return device.createFence(); })),
	method<"Device::createBuffer">(
		overload<"(Buffer.Flags flags, const void* src, size_t size, Format format) -> Buffer", "Iy*|I", FormatUnknown>(
			[](const Device &device, Buffer::Flags flags, Bytes src, Format format) { return device.createBuffer(flags, src.data, src.size, format); }),
		overload<"(Buffer.Flags flags, size_t size, Format format) -> Buffer", "In|I", FormatUnknown>(
			[](const Device &device, Buffer::Flags flags, size_t size, Format format) { return device.createBuffer(flags, size, format); }),
		overload<"(Buffer shared) -> Buffer", "O">([](const Device &device, Buffer &shared) { return device.createBuffer(shared); }),
		overload<"(void) -> Buffer">([](const Device &device) { return device.createBuffer(); })),
	method<"Device::createSampler">(overload<"(Sampler.Filter filter, Sampler.WrapMode mode, uint32_t anisotropy) -> Sampler", "I|II",
										 Sampler::WrapModeRepeat, 16u>([](const Device &device, Sampler::Filter filter, Sampler::WrapMode mode, uint32_t anisotropy) {
		// A filter alone is enough: createSampler(filter) passes WrapModeRepeat and an anisotropy
		// of 16. A caller who wants another anisotropy but the default mode has to name it, since
		// the second position is the mode. An existing Sampler as the sole argument goes to the
		// next form.
		return device.createSampler(filter, mode, anisotropy);
	}),
		overload<"(const Sampler sampler) -> Sampler", "O">([](const Device &device, const Sampler &sampler) { return device.createSampler(sampler); }),
		overload<"(void) -> Sampler">([](const Device &device) { return device.createSampler(); })),
	method<"Device::createTexture">(
		overload<"(Texture.Type type, Format format, const Size size, uint32_t layers, Texture.Flags flags) -> Texture", "IIOI|I", Texture::FlagNone>(
			[](const Device &device, Texture::Type type, Format format, const Size &size, uint32_t layers, Texture::Flags flags) {
				// Four positional arguments fit both this form and the next, for a fourth integer
				// can be layers here or flags there. This form is listed first, so
				// createTexture(type, format, size, 6) asks for 6 layers. Swapping the two would
				// silently turn such layer counts into flags.
				return device.createTexture(type, format, size, layers, flags);
			}),
		overload<"(Texture.Type type, Format format, const Size size, Texture.Flags flags) -> Texture", "IIO|I", Texture::FlagNone>(
			[](const Device &device, Texture::Type type, Format format, const Size &size, Texture::Flags flags) {
				// Reached when layers is absent, with three arguments or with flags given by name,
				// as in createTexture(type, format, size, flags=value). Without flags it passes
				// Texture::FlagNone. The forms after it begin with an object, so a leading type
				// integer does not fit them.
				return device.createTexture(type, format, size, flags);
			}),
		overload<"(const Image image, Texture.Flags flags, Async* async) -> Texture", "O|IO", Texture::FlagNone, nullptr>(
			withoutLock([](const Device &device, const Image &image, Texture::Flags flags, Async *async) { return device.createTexture(image, flags, async); })),
		overload<"(Texture shared) -> Texture", "O">([](const Device &device, Texture &shared) { return device.createTexture(shared); }),
		overload<"(void) -> Texture">([](const Device &device) { return device.createTexture(); })),
	method<"Device::createTexture2D">(
		overload<"(Format format, uint32_t width, uint32_t height, uint32_t layers, Texture.Flags flags) -> Texture", "IIII|I", Texture::FlagNone>(
			[](const Device &device, Format format, uint32_t width, uint32_t height, uint32_t layers, Texture::Flags flags) {
				// Every argument of this family is an integer, so only their number and names tell
				// the forms apart. In createTexture2D(format, 256, 128, 4) the 4 is layers, not
				// flags, because this form comes before the one without layers.
				return device.createTexture2D(format, width, height, layers, flags);
			}),
		overload<"(Format format, uint32_t width, uint32_t height, Texture.Flags flags) -> Texture", "III|I", Texture::FlagNone>(
			[](const Device &device, Format format, uint32_t width, uint32_t height, Texture::Flags flags) {
				// Three positional integers stop here: createTexture2D(format, 256, 128) means
				// width 256 and height 128. The single-size form below would read the 128 as
				// flags, so it must stay last, and its flags are best given by name.
				return device.createTexture2D(format, width, height, flags);
			}),
		overload<"(Format format, uint32_t size, Texture.Flags flags) -> Texture", "II|I", Texture::FlagNone>(
			[](const Device &device, Format format, uint32_t size, Texture::Flags flags) { return device.createTexture2D(format, size, flags); })),
	method<"Device::createTexture3D">(
		overload<"(Format format, uint32_t width, uint32_t height, uint32_t depth, Texture.Flags flags) -> Texture", "IIII|I", Texture::FlagNone>(
			[](const Device &device, Format format, uint32_t width, uint32_t height, uint32_t depth, Texture::Flags flags) {
				// There is no form with three dimensions less one, so three positional integers
				// differ from the 2D case: createTexture3D(format, 64, value) falls to the form
				// below, where 64 is the size and value is the flags.
				return device.createTexture3D(format, width, height, depth, flags);
			}),
		overload<"(Format format, uint32_t size, Texture.Flags flags) -> Texture", "II|I", Texture::FlagNone>(
			[](const Device &device, Format format, uint32_t size, Texture::Flags flags) { return device.createTexture3D(format, size, flags); })),
	method<"Device::createTextureCube">(
		overload<"(Format format, uint32_t size, uint32_t layers, Texture.Flags flags) -> Texture", "III|I", Texture::FlagNone>(
			[](const Device &device, Format format, uint32_t size, uint32_t layers, Texture::Flags flags) {
				// A third positional integer is layers, as in createTextureCube(format, 512, 2)
				// for size 512 and 2 layers. To give flags without layers, name them, which leaves
				// this form without its required layers and selects the next one.
				return device.createTextureCube(format, size, layers, flags);
			}),
		overload<"(Format format, uint32_t size, Texture.Flags flags) -> Texture", "II|I", Texture::FlagNone>(
			[](const Device &device, Format format, uint32_t size, Texture::Flags flags) { return device.createTextureCube(format, size, flags); })),
	method<"Device::loadTexture">(
		overload<"(const char* name, Texture.Flags flags, Image.Flags image_flags, uint32_t offset, Async* async) -> Texture", "s|IIIO", Texture::FlagNone,
			Image::FlagNone, 0u, nullptr>(withoutLock([](const Device &device, FileName name, Texture::Flags flags, Image::Flags image_flags, uint32_t offset,
											  Async *async) { return device.loadTexture(name, flags, image_flags, offset, async); })),
		overload<"(const String name, Texture.Flags flags, Image.Flags image_flags, uint32_t offset, Async* async) -> Texture", "O|IIIO",
			Texture::FlagNone, Image::FlagNone, 0u, nullptr>(withoutLock([](const Device &device, const FileNameString &name, Texture::Flags flags, Image::Flags image_flags,
																 uint32_t offset, Async *async) { return device.loadTexture(name, flags, image_flags, offset, async); })),
		overload<"(Stream stream, Texture.Flags flags, Image.Flags image_flags, uint32_t offset, Async* async) -> Texture", "O|IIIO", Texture::FlagNone,
			Image::FlagNone, 0u, nullptr>(withoutLock([](const Device &device, Stream &stream, Texture::Flags flags, Image::Flags image_flags, uint32_t offset,
											  Async *async) { return device.loadTexture(stream, flags, image_flags, offset, async); }))),
	method<"Device::createTracing">(
		overload<"(uint32_t num_vertices, Format vertex_format, size_t vertex_stride, uint32_t num_indices, Format index_format, Tracing.Flags flags) -> Tracing",
			"IInII|I", Tracing::FlagNone>([](const Device &device, uint32_t num_vertices, Format vertex_format, size_t vertex_stride, uint32_t num_indices,
											  Format index_format, Tracing::Flags flags) {
			// This form must precede the bounds form. Five integers, such as 3 vertices, a format,
			// a stride of 12, 3 indices and a format, would also fit "In|OnI", where the 12 would
			// land in the place of the bound buffer and fail its conversion.
			return device.createTracing(num_vertices, vertex_format, vertex_stride, num_indices, index_format, flags);
		}),
		overload<"(uint32_t num_bounds, size_t bound_stride, Buffer bound_buffer, size_t bound_offset, Tracing.Flags flags) -> Tracing", "In|OnI", nullptr,
			size_t(0), Tracing::FlagNone>(
			[](const Device &device, uint32_t num_bounds, size_t bound_stride, PyObject *bound_buffer, size_t bound_offset, Tracing::Flags flags) {
				// The buffer arrives as a bare PyObject* because a Buffer reference has no value
				// for an omitted argument; withOptionalBuffer turns it into a handle. The inner
				// lambda captures by reference, which holds because it is called before this one
				// returns. With createTracing(4, 32) it receives 4 bounds, a stride of 32, an
				// empty buffer and offset 0.
				return withOptionalBuffer(bound_buffer, [&](Buffer buffer) { return device.createTracing(num_bounds, bound_stride, buffer, bound_offset, flags); });
			}),
		overload<"(uint32_t num_instances, Buffer instance_buffer, size_t instance_offset, Tracing.Flags flags) -> Tracing", "I|OnI", nullptr, size_t(0),
			Tracing::FlagNone>([](const Device &device, uint32_t num_instances, PyObject *instance_buffer, size_t instance_offset, Tracing::Flags flags) {
			// The format accepts any object in second place, since the buffer is only checked
			// inside the helper, where a wrong type ends the call. The bounds form takes an
			// integer there and has to come first, or createTracing(4, 32) would be read as 4
			// instances with 32 as their buffer.
			return withOptionalBuffer(instance_buffer, [&](Buffer buffer) { return device.createTracing(num_instances, buffer, instance_offset, flags); });
		}),
		overload<"(const Tracing tracing) -> Tracing", "O">([](const Device &device, const Tracing &tracing) { return device.createTracing(tracing); }),
		overload<"(void) -> Tracing">([](const Device &device) { return device.createTracing(); })),
	method<"Device::createBufferTable">(overload<"(Array<Buffer> buffers, bool owner) -> BufferTable", "O|i", false>(
											 [](const Device &device, Array<Buffer> &buffers, bool owner) { return device.createBufferTable(buffers, owner); }),
		overload<"(uint32_t size) -> BufferTable", "I">([](const Device &device, uint32_t size) { return device.createBufferTable(size); }),
		overload<"(void) -> BufferTable">([](const Device &device) { return device.createBufferTable(); })),
	method<"Device::createTextureTable">(
		overload<"(Texture.Type type, uint32_t size) -> TextureTable", "II">(
			[](const Device &device, Texture::Type type, uint32_t size) { return device.createTextureTable(type, size); }),
		overload<"(Array<Texture> textures, bool owner) -> TextureTable", "O|i", false>(
			[](const Device &device, Array<Texture> &textures, bool owner) { return device.createTextureTable(textures, owner); }),
		overload<"(void) -> TextureTable">([](const Device &device) { return device.createTextureTable(); })),
	// a compile waits for the compiler process
	method<"Device::createShader">(overload<"(Shader.Type type, const char* src, const String macros) -> Shader", "Is|O", nullptr>(withoutLock<always>(
									   [](const Device &device, Shader::Type type, const char *src, const String &macros) { return device.createShader(type, src, macros); })),
		overload<"(void) -> Shader">([](const Device &device) { return device.createShader(); })),
	method<"Device::loadShader">(overload<"(Shader.Type type, const char* name, const String macros) -> Shader", "Is|O", nullptr>(withoutLock<always>(
		[](const Device &device, Shader::Type type, FileName name, const String &macros) { return device.loadShader(type, name, macros); }))),
	method<"Device::loadShaderGLSL">(overload<"(Shader.Type type, const char* name, const String macros) -> Shader", "Is|O", nullptr>(withoutLock<always>(
		[](const Device &device, Shader::Type type, FileName name, const String &macros) { return device.loadShaderGLSL(type, name, macros); }))),
	method<"Device::loadShaderSPIRV">(overload<"(Shader.Type type, const char* name) -> Shader", "Is">(
		withoutLock([](const Device &device, Shader::Type type, FileName name) { return device.loadShaderSPIRV(type, name); }))),
	method<"Device::createShaderGLSL">(overload<"(Shader.Type type, const char* src, const String macros) -> Shader", "Is|O", nullptr>(withoutLock<always>(
		[](const Device &device, Shader::Type type, const char *src, const String &macros) { return device.createShaderGLSL(type, src, macros); }))),
	method<"Device::createShaderSPIRV">(overload<"(Shader.Type type, Array<uint32_t> data) -> Shader", "IO">(
		[](const Device &device, Shader::Type type, Array<uint32_t> &data) { return device.createShaderSPIRV(type, data); })),
	// programs, targets and recorders
	method<"Device::createKernel">(overload<"(const Kernel kernel) -> Kernel", "O">([](const Device &device, const Kernel &kernel) { return device.createKernel(kernel); }),
		overload<"(void) -> Kernel">([](const Device &device) { return device.createKernel(); })),
	release<"Device::releaseKernel", "(Kernel kernel) -> void", Kernel, &Device::releaseKernel>(),
	method<"Device::createPipeline">(
		overload<"(const Pipeline pipeline) -> Pipeline", "O">([](const Device &device, const Pipeline &pipeline) { return device.createPipeline(pipeline); }),
		overload<"(void) -> Pipeline">([](const Device &device) { return device.createPipeline(); })),
	release<"Device::releasePipeline", "(Pipeline pipeline) -> void", Pipeline, &Device::releasePipeline>(),
	method<"Device::createTraversal">(
		overload<"(const Traversal traversal) -> Traversal", "O">([](const Device &device, const Traversal &traversal) { return device.createTraversal(traversal); }),
		overload<"(void) -> Traversal">([](const Device &device) { return device.createTraversal(); })),
	release<"Device::releaseTraversal", "(Traversal traversal) -> void", Traversal, &Device::releaseTraversal>(),
	method<"Device::createTarget">(overload<"(Surface surface) -> Target", "O">([](const Device &device, Surface &surface) { return device.createTarget(surface); }),
		overload<"(Window window) -> Target", "O">([](const Device &device, Window &window) { return device.createTarget(window); }),
		overload<"(void) -> Target">([](const Device &device) { return device.createTarget(); })),
	method<"Device::createCompute">(overload<"(void) -> Compute">([](const Device &device) { return device.createCompute(); })),
	method<"Device::createCommand">(overload<"(Target target) -> Command", "O">([](const Device &device, Target &target) { return device.createCommand(target); }),
		overload<"(void) -> Command">([](const Device &device) { return device.createCommand(); })),
	// buffer data
	method<"Device::setBuffer">(overload<"(Buffer buffer, size_t offset, const void* src, size_t size) -> bool", "Ony*">(
									 [](const Device &device, Buffer &buffer, size_t offset, Bytes src) { return device.setBuffer(buffer, offset, src.data, src.size); }),
		overload<"(Buffer buffer, const void* src, size_t size) -> bool", "Oy*">(
			[](const Device &device, Buffer &buffer, Bytes src) { return device.setBuffer(buffer, src.data, src.size); }),
		overload<"(Buffer buffer, const void* src) -> bool", "On">([](const Device &device, Buffer &buffer, Address<const void *, "buffer", bufferBytes> src) { return device.setBuffer(buffer, src); })),
	method<"Device::getBuffer">(overload<"(Buffer buffer, size_t offset, void* dest, size_t size) -> bool", "Ony*">(
									 [](const Device &device, Buffer &buffer, size_t offset, WritableBytes dest) {
										 // The destination and its size come from one Python
										 // object, so getBuffer(buffer, 16, bytearray(64)) reads
										 // 64 bytes from offset 16. The object must offer writable
										 // memory, as a bytearray does; an immutable bytes object
										 // does not. To read less, pass a smaller destination or a
										 // slice of a memoryview.
										 return device.getBuffer(buffer, offset, dest.data, dest.size);
									 }),
		overload<"(Buffer buffer, void* dest, size_t size) -> bool", "Oy*">(
			[](const Device &device, Buffer &buffer, WritableBytes dest) { return device.getBuffer(buffer, dest.data, dest.size); }),
		overload<"(Buffer buffer, void* dest) -> bool", "On">([](const Device &device, Buffer &buffer, Address<void *, "buffer", bufferBytes> dest) { return device.getBuffer(buffer, dest); })),
	method<"Device::mapBuffer">(overload<"(Buffer buffer, size_t offset, size_t size) -> void*", "Onn">(
									 [](const Device &device, Buffer &buffer, size_t offset, size_t size) { return device.mapBuffer(buffer, offset, size); }),
		overload<"(Buffer buffer, size_t size) -> void*", "On">([](const Device &device, Buffer &buffer, size_t size) { return device.mapBuffer(buffer, size); }),
		overload<"(Buffer buffer) -> void*", "O">([](const Device &device, Buffer &buffer) { return device.mapBuffer(buffer); })),
	method<"Device::unmapBuffer">(overload<"(Buffer buffer) -> bool", "O">([](const Device &device, Buffer &buffer) { return device.unmapBuffer(buffer); })),
	method<"Device::copyBuffer">(overload<"(Buffer buffer, size_t dest_offset, Buffer src, size_t src_offset, size_t size) -> bool", "OnOnn">(
									  [](const Device &device, Buffer &buffer, size_t dest_offset, Buffer &src, size_t src_offset, size_t size) {
										  // The positions are destination, its offset, source, its
										  // offset, size. Shorter forms leave out the source
										  // offset first and then the destination offset, so the
										  // last integer is the size in each form that has one.
										  // For example, copyBuffer(dest, src, 64) gives no
										  // offsets at all.
										  return device.copyBuffer(buffer, dest_offset, src, src_offset, size);
									  }),
		overload<"(Buffer buffer, size_t dest_offset, Buffer src, size_t size) -> bool", "OnOn">(
			[](const Device &device, Buffer &buffer, size_t dest_offset, Buffer &src, size_t size) { return device.copyBuffer(buffer, dest_offset, src, size); }),
		overload<"(Buffer buffer, Buffer src, size_t size) -> bool", "OOn">(
			[](const Device &device, Buffer &buffer, Buffer &src, size_t size) { return device.copyBuffer(buffer, src, size); }),
		overload<"(Buffer buffer, Buffer src) -> bool", "OO">([](const Device &device, Buffer &buffer, Buffer &src) { return device.copyBuffer(buffer, src); })),
	method<"Device::clearBuffer">(overload<"(Buffer buffer, Format format, size_t offset, const void* src, size_t size) -> bool", "OIny*">(
									   [](const Device &device, Buffer &buffer, Format format, size_t offset, Bytes src) {
										   // The length of src is the size handed to the device,
										   // so the caller controls it through the object passed
										   // and not through a separate number. Here the integer
										   // before src is the offset; the next form has no such
										   // integer and passes none on.
										   return device.clearBuffer(buffer, format, offset, src.data, src.size);
									   }),
		overload<"(Buffer buffer, Format format, const void* src, size_t size) -> bool", "OIy*">(
			[](const Device &device, Buffer &buffer, Format format, Bytes src) { return device.clearBuffer(buffer, format, src.data, src.size); }),
		overload<"(Buffer buffer, Format format, const void* src) -> bool", "OIn">(
			[](const Device &device, Buffer &buffer, Format format, Address<const void *, "format", pixelBytes> src) { return device.clearBuffer(buffer, format, src); }),
		overload<"(Buffer buffer) -> bool", "O">([](const Device &device, Buffer &buffer) { return device.clearBuffer(buffer); })),
	method<"Device::flushBuffer">(overload<"(Buffer buffer, Buffer.Flags flags) -> bool", "O|I", Buffer::FlagNone>(
		[](const Device &device, Buffer &buffer, Buffer::Flags flags) { return device.flushBuffer(buffer, flags); })),
	method<"Device::flushBuffers">(overload<"(Array<Buffer> buffers, Buffer.Flags flags) -> bool", "O|I", Buffer::FlagNone>(
		[](const Device &device, Array<Buffer> &buffers, Buffer::Flags flags) { return device.flushBuffers(buffers, flags); })),
	release<"Device::releaseBuffer", "(Buffer buffer) -> void", Buffer, &Device::releaseBuffer>(),
	release<"Device::releaseSampler", "(Sampler sampler) -> void", Sampler, &Device::releaseSampler>(),
	method<"Device::setTexture">(
		overload<"(Texture texture, const Origin dest_origin, const Slice dest_slice, const Image image, const Slice src_slice) -> bool", "OOOOO">(
			[](const Device &device, Texture &texture, const Origin &dest_origin, const Slice &dest_slice, const Image &image, const Slice &src_slice) {
				// dest_origin and dest_slice describe the place in the texture, and src_slice the
				// part of the image. The order matters because both slices have the same type, so
				// swapping them would still be accepted. Unlike the recorder's setTexture, the
				// device has no forms that begin with an index.
				return device.setTexture(texture, dest_origin, dest_slice, image, src_slice);
			}),
		overload<"(Texture texture, const Origin dest_origin, const Image image) -> bool", "OOO">(
			[](const Device &device, Texture &texture, const Origin &dest_origin, const Image &image) { return device.setTexture(texture, dest_origin, image); }),
		overload<"(Texture texture, const Slice dest_slice, const Image image) -> bool", "OOO">(
			[](const Device &device, Texture &texture, const Slice &dest_slice, const Image &image) { return device.setTexture(texture, dest_slice, image); }),
		overload<"(Texture texture, const Image image) -> bool", "OO">(
			[](const Device &device, Texture &texture, const Image &image) { return device.setTexture(texture, image); })),
	method<"Device::getTexture">(overload<"(Texture texture, const Slice src_slice, Image image, const Slice dest_slice) -> bool", "OOOO">(
									  [](const Device &device, Texture &texture, const Slice &src_slice, Image &image, const Slice &dest_slice) {
										  // Each slice follows the object it applies to: src_slice
										  // the texture, dest_slice the image. The three-argument
										  // form keeps only the image's slice, which therefore
										  // comes last. The two-argument form goes through
										  // readBackWhole instead of a plain lambda, because that
										  // call may remake the image.
										  return device.getTexture(texture, src_slice, image, dest_slice);
									  }),
		overload<"(Texture texture, Image image, const Slice dest_slice) -> bool", "OOO">(
			[](const Device &device, Texture &texture, Image &image, const Slice &dest_slice) { return device.getTexture(texture, image, dest_slice); }),
		overload<"(Texture texture, Image image) -> bool", "OO">(readBackWhole)),
	method<"Device::copyTexture">(
		overload<"(Texture texture, const Origin dest_origin, const Slice dest_slice, Texture src, const Region src_region, const Slice src_slice) -> bool",
			"OOOOOO">([](const Device &device, Texture &texture, const Origin &dest_origin, const Slice &dest_slice, Texture &src, const Region &src_region,
						  const Slice &src_slice) { return device.copyTexture(texture, dest_origin, dest_slice, src, src_region, src_slice); }),
		overload<"(Texture texture, const Origin dest_origin, Texture src, const Region src_region) -> bool", "OOOO">(
			[](const Device &device, Texture &texture, const Origin &dest_origin, Texture &src, const Region &src_region) {
				// Four objects are also what the next form takes. The Origin and the Region, in
				// second and fourth place, decide for this one; a Slice in either place does not
				// fit.
				return device.copyTexture(texture, dest_origin, src, src_region);
			}),
		overload<"(Texture texture, const Slice dest_slice, Texture src, const Slice src_slice) -> bool", "OOOO">(
			[](const Device &device, Texture &texture, const Slice &dest_slice, Texture &src, const Slice &src_slice) {
				// Both slices have one type, so nothing would reject them if they were exchanged:
				// the second argument belongs to the destination texture and the fourth to the
				// source.
				return device.copyTexture(texture, dest_slice, src, src_slice);
			}),
		overload<"(Texture texture, Texture src) -> bool", "OO">([](const Device &device, Texture &texture, Texture &src) { return device.copyTexture(texture, src); })),
	method<"Device::clearTexture">(overload<"(Texture texture, const Region region, const Slice slice, const void* src) -> bool", "OOOn">(
										[](const Device &device, Texture &texture, const Region &region, const Slice &slice, TexelBlock src) {
											// src is an integer address taken as a TexelBlock, and
											// it carries no size argument in any of the four
											// forms. The shorter forms leave out the slice, the
											// region or both, and each maps to its own C++
											// overload, so the defaults for omitted parts are
											// chosen by the device and not here.
											return device.clearTexture(texture, region, slice, src);
										}),
		overload<"(Texture texture, const Region region, const void* src) -> bool", "OOn">(
			[](const Device &device, Texture &texture, const Region &region, TexelBlock src) { return device.clearTexture(texture, region, src); }),
		overload<"(Texture texture, const Slice slice, const void* src) -> bool", "OOn">(
			[](const Device &device, Texture &texture, const Slice &slice, TexelBlock src) { return device.clearTexture(texture, slice, src); }),
		overload<"(Texture texture, const void* src) -> bool", "On">(
			[](const Device &device, Texture &texture, TexelBlock src) { return device.clearTexture(texture, src); })),
	method<"Device::bindTexture">(
		overload<"(Texture texture, const Region regions[], const Slice slices[], bool commit, Fence fence) -> bool", "OOOiO">(
			[](const Device &device, Texture &texture, Array<Region> &regions, Array<Slice> &slices, bool commit, Fence &fence) {
				// Each Python list becomes a pointer and a count, and the two counts are passed on
				// separately: 3 regions and 1 slice arrive as counts 3 and 1. The pointers refer
				// to storage of the two Array objects, so these must live until the call returns.
				return device.bindTexture(texture, regions.get(), regions.size(), slices.get(), slices.size(), commit, fence);
			}),
		overload<"(Texture texture, const Region regions[], const Slice slices[], bool commit) -> bool", "OOOi">(
			[](const Device &device, Texture &texture, Array<Region> &regions, Array<Slice> &slices, bool commit) {
				// The fence is left out through a form of its own, because a Fence reference has
				// no default value to state. The C++ overload without a fence is called, not one
				// with an empty fence.
				return device.bindTexture(texture, regions.get(), regions.size(), slices.get(), slices.size(), commit);
			}),
		overload<"(Texture texture, const Region region, const Slice slice, bool commit, Fence fence) -> bool", "OOOiO">(
			[](const Device &device, Texture &texture, const Region &region, const Slice &slice, bool commit, Fence &fence) {
				// A single Region and Slice take the place of the two lists, so here the types of
				// the second and third arguments choose between forms that share the format
				// "OOOiO". Both must be single values or both lists; no form mixes them.
				return device.bindTexture(texture, region, slice, commit, fence);
			}),
		overload<"(Texture texture, const Region region, const Slice slice, bool commit) -> bool", "OOOi">(
			[](const Device &device, Texture &texture, const Region &region, const Slice &slice, bool commit) {
				// commit has no default in any of the four forms, so bindTexture(texture, region,
				// slice) with three arguments matches none of them. The caller has to state it
				// each time, as true or false.
				return device.bindTexture(texture, region, slice, commit);
			})),
	method<"Device::createMipmaps">(overload<"(Texture texture, const Slice slice) -> bool", "OO">(
										 [](const Device &device, Texture &texture, const Slice &slice) { return device.createMipmaps(texture, slice); }),
		overload<"(Texture texture) -> bool", "O">([](const Device &device, Texture &texture) { return device.createMipmaps(texture); })),
	method<"Device::flushTexture">(overload<"(Texture texture, const Slice slice, Texture.Flags flags) -> bool", "OO|I", Texture::FlagNone>(
										[](const Device &device, Texture &texture, const Slice &slice, Texture::Flags flags) {
											// A Slice in second place selects this form, while an
											// integer there is taken as flags by the next one.
											// flushTexture(texture) also goes to the next form and
											// passes Texture::FlagNone.
											return device.flushTexture(texture, slice, flags);
										}),
		overload<"(Texture texture, Texture.Flags flags) -> bool", "O|I", Texture::FlagNone>(
			[](const Device &device, Texture &texture, Texture::Flags flags) { return device.flushTexture(texture, flags); })),
	method<"Device::flushTextures">(overload<"(Array<Texture> textures, Texture.Flags flags) -> bool", "O|I", Texture::FlagNone>(
		[](const Device &device, Array<Texture> &textures, Texture::Flags flags) { return device.flushTextures(textures, flags); })),
	release<"Device::releaseTexture", "(Texture texture) -> void", Texture, &Device::releaseTexture>(),
	method<"Device::setTracing">(overload<"(Tracing tracing, const Tracing.Instance instances[]) -> bool", "OO">(
		[](const Device &device, Tracing &tracing, Array<Tracing::Instance> &instances) {
			// An empty list is passed as a null pointer with count 0, so get() is only asked for
			// storage that holds at least one instance. A list of 3 passes the address of the
			// first and the count 3. The pointer belongs to the Array and is good only while this
			// call runs.
			return device.setTracing(tracing, instances.size() != 0 ? instances.get() : nullptr, instances.size());
		})),
	method<"Device::buildTracing">(overload<"(Tracing tracing, Buffer buffer, size_t offset, Tracing.Flags flags) -> bool", "OOn|I", Tracing::FlagNone>(
										[](const Device &device, Tracing &tracing, Buffer &buffer, size_t offset, Tracing::Flags flags) {
											// A third positional integer is the offset:
											// buildTracing(tracing, buffer, 256) builds at offset
											// 256 with Tracing::FlagNone. The form without an
											// offset would read the same 256 as flags, so it has
											// to stay second, and a caller without an offset
											// should name the flags.
											return device.buildTracing(tracing, buffer, offset, flags);
										}),
		overload<"(Tracing tracing, Buffer buffer, Tracing.Flags flags) -> bool", "OO|I", Tracing::FlagNone>(
			[](const Device &device, Tracing &tracing, Buffer &buffer, Tracing::Flags flags) { return device.buildTracing(tracing, buffer, flags); })),
	method<"Device::buildTracings">(
		overload<"(Array<Tracing> tracings, Buffer buffer, size_t offset, Tracing.Flags flags) -> bool", "OOn|I", Tracing::FlagNone>(
			[](const Device &device, Array<Tracing> &tracings, Buffer &buffer, size_t offset, Tracing::Flags flags) {
				// The whole list shares one buffer and one offset, and there is no stride argument
				// as in copyTracings. As with a single tracing, a third positional integer is the
				// offset, and flags without an offset have to be named.
				return device.buildTracings(tracings, buffer, offset, flags);
			}),
		overload<"(Array<Tracing> tracings, Buffer buffer, Tracing.Flags flags) -> bool", "OO|I", Tracing::FlagNone>(
			[](const Device &device, Array<Tracing> &tracings, Buffer &buffer, Tracing::Flags flags) { return device.buildTracings(tracings, buffer, flags); })),
	method<"Device::copyTracing">(overload<"(Tracing tracing, Buffer buffer, size_t offset) -> bool", "OO|n", size_t(0)>(
		[](const Device &device, Tracing &tracing, Buffer &buffer, size_t offset) { return device.copyTracing(tracing, buffer, offset); })),
	method<"Device::copyTracings">(overload<"(Array<Tracing> tracings, Buffer buffer, size_t offset, size_t stride) -> bool", "OOn|n", size_t(0)>(
		[](const Device &device, Array<Tracing> &tracings, Buffer &buffer, size_t offset, size_t stride) {
			// The offset is required here, although copyTracing lets it default to 0; only the
			// stride may be omitted. copyTracings(tracings, buffer, 64) therefore passes offset 64
			// and stride 0, and the meaning of a zero stride is left to the device.
			return device.copyTracings(tracings, buffer, offset, stride);
		})),
	method<"Device::flushTracing">(overload<"(Tracing tracing) -> bool", "O">([](const Device &device, Tracing &tracing) { return device.flushTracing(tracing); })),
	method<"Device::flushTracings">(
		overload<"(Array<Tracing> tracings) -> bool", "O">([](const Device &device, Array<Tracing> &tracings) { return device.flushTracings(tracings); })),
	release<"Device::releaseTracing", "(Tracing tracing) -> void", Tracing, &Device::releaseTracing>(),
	method<"Device::setBufferTable">(overload<"(BufferTable table, uint32_t index, Buffer buffer, bool owner) -> bool", "OIO|i", false>(
										  [](const Device &device, BufferTable &table, uint32_t index, Buffer &buffer, bool owner) {
											  // The third argument picks the form: one Buffer
											  // here, a list of them in the next. owner is read as
											  // an integer and defaults to false, so a caller who
											  // wants the table to be passed true has to say so on
											  // each call.
											  return device.setBufferTable(table, index, buffer, owner);
										  }),
		overload<"(BufferTable table, uint32_t index, Array<Buffer> buffers, bool owner) -> bool", "OIO|i", false>(
			[](const Device &device, BufferTable &table, uint32_t index, Array<Buffer> &buffers, bool owner) {
				// The list goes to the device whole, together with a single index, and not entry
				// by entry from here. One bool is returned for the entire list, so a failure does
				// not tell the caller which buffer caused it.
				return device.setBufferTable(table, index, buffers, owner);
			})),
	release<"Device::releaseBufferTable", "(BufferTable table) -> void", BufferTable, &Device::releaseBufferTable>(),
	method<"Device::setTextureTable">(overload<"(TextureTable table, uint32_t index, Texture texture, bool owner) -> bool", "OIO|i", false>(
										   [](const Device &device, TextureTable &table, uint32_t index, Texture &texture, bool owner) {
											   // Mirrors setBufferTable with a Texture in third
											   // place. The owner flag applies to this call alone;
											   // a value given to createTextureTable is not looked
											   // up or repeated here.
											   return device.setTextureTable(table, index, texture, owner);
										   }),
		overload<"(TextureTable table, uint32_t index, Array<Texture> textures, bool owner) -> bool", "OIO|i", false>(
			[](const Device &device, TextureTable &table, uint32_t index, Array<Texture> &textures, bool owner) {
				// As with buffers, one index, one owner flag and one result cover all textures of
				// the list. To give entries different owner values, the caller has to make
				// separate calls.
				return device.setTextureTable(table, index, textures, owner);
			})),
	release<"Device::releaseTextureTable", "(TextureTable table) -> void", TextureTable, &Device::releaseTextureTable>(),
	// queries, fences and submission
	method<"Device::beginQuery">(overload<"(Query query) -> bool", "O">([](const Device &device, Query &query) { return device.beginQuery(query); })),
	method<"Device::endQuery">(overload<"(Query query) -> void", "O">([](const Device &device, Query &query) { device.endQuery(query); })),
	method<"Device::copyQuery">(overload<"(Query query, Buffer buffer, size_t offset) -> bool", "OO|n", size_t(0)>(
		[](const Device &device, Query &query, Buffer &buffer, size_t offset) { return device.copyQuery(query, buffer, offset); })),
	method<"Device::copyQueries">(overload<"(Array<Query> queries, Buffer buffer, size_t offset, size_t stride) -> bool", "OO|nn", size_t(0), size_t(0)>(
		[](const Device &device, Array<Query> &queries, Buffer &buffer, size_t offset, size_t stride) {
			// Offset and stride are both optional, unlike in copyTracings where the offset must be
			// given. copyQueries(queries, buffer) passes 0 for both, and a lone third integer is
			// the offset, so a stride without an offset has to be named.
			return device.copyQueries(queries, buffer, offset, stride);
		})),
	method<"Device::waitFence">(
		overload<"(Fence fence) -> bool", "O">(withoutLock<always>([](const Device &device, Fence &fence) { return device.waitFence(fence); }))),
	method<"Device::signalFence">(overload<"(Fence fence) -> bool", "O">([](const Device &device, Fence &fence) { return device.signalFence(fence); })),
	method<"Device::execute">(overload<"(Device device) -> bool", "O">([](const Device &device, Device &other) { return device.execute(other); })),
	method<"Device::flip">(overload<"(Fence fence) -> bool", "O">([](const Device &device, Fence &fence) { return device.flip(fence); }),
		overload<"(void) -> bool">([](const Device &device) { return device.flip(); })),
	method<"Device::flush">(overload<"(void) -> bool">([](const Device &device) { return device.flush(); })),
	method<"Device::finish">(overload<"(void) -> bool">(withoutLock<always>([](const Device &device) { return device.finish(); }))),
	method<"Device::check">(overload<"(void) -> bool">([](const Device &device) { return device.check(); })));

} // namespace

} // namespace Kalvoren

// Unlike Compute, Device has no table of raw data setters, so first_methods is left out and keeps
// its default. Methods and properties both come from Device_members, which means that a member
// added to that table needs no change here.
KALVOREN_HANDLE_DEFINE(Device, {.init = Device_init, .methods = Device_members.methods, .getsets = Device_members.getsets})
