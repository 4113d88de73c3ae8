/*
 * Builds, at compile time, the method and property tables through which Python reaches the Metal
 * views, and then hands each table with a constructor to a handle type. A call from Python is
 * matched against the format string of an overload, and the lambda or member call behind it
 * forwards the converted arguments to the view. Native Metal objects cross as plain integers,
 * which hold no reference and so keep nothing alive. The helper templates come first because the
 * tables below are built from them, and the definitions come last because they read the finished
 * tables.
 */
#include "backends/MTL.h"

namespace Kalvoren {

namespace {

// The encoder form of flush takes an address, and Python's bool is an int: a bool given for the
// encoder is the create form's flag, never the address 0 or 1.
template <class Form> struct AddressNotBool : Form {
	// Looks at the raw argument before the wrapped form parses anything, and turns the form down
	// if the encoder is a bool. flush(True) is rejected here and lands in the (create, enqueue)
	// form with create true, while an integer address passes through to the wrapped form.
	template <bool WithReceiver, class Sink> static WrapperDetail::Outcome run(auto receiver, const PyArguments *args, Sink &&sink) {
		// Stays null when no encoder was given. The bool test is then skipped and the wrapped form
		// decides: its format needs an encoder, so flush() ends in the create form with both flags
		// false.
		PyObject *encoder = nullptr;
		// The first positional argument is the encoder, so the keyword is looked up only when
		// nothing was given by position.
		if(args != nullptr && args->count > 0) encoder = args->values[0];
		else if(args != nullptr) encoder = args->keyword("encoder");
		// The test matches the type and not the value: flush(1) is still address 1, while
		// flush(True) is rejected. It sets no Python error, so the next form can be tried.
		if(encoder != nullptr && PyBool_Check(encoder)) return WrapperDetail::Outcome::Rejected;
		// The template keyword is needed because run is a member template of a type that depends
		// on Form.
		return Form::template run<WithReceiver>(receiver, args, sink);
	}
};
// The argument serves only to deduce its type. The result is value-initialised, so a form that
// carried state would lose it here.
template <class Form> constexpr AddressNotBool<Form> addressNotBool(Form) { return {}; }

// The queue objects and encoders of the context and the device, after their own first members.
template <class View, FixedString RenderEncoderHead, FixedString EndEncoderHead> constexpr auto encoderMembers() {
	// Method heads arrive as template parameters because they spell out the class, as in
	// "MTLContext::endEncoder"; accessor heads name only the method and serve both views
	// unchanged. getRenderEncoder needs a descriptor, so it is a method without a property.
	return std::tuple{accessor<"getQueue", "(void) -> void*", "queue">(memberCall<&View::getQueue>),
		accessor<"getCommand", "(void) -> void*", "command">(memberCall<&View::getCommand>),
		accessor<"getEncoder", "(void) -> void*", "encoder">(memberCall<&View::getEncoder>),
		method<RenderEncoderHead>(
			overload<"(void* descriptor) -> void*", "n">([](View &view, void *descriptor) { return view.getRenderEncoder(descriptor); })),
		accessor<"getComputeEncoder", "(void) -> void*", "compute_encoder">(memberCall<&View::getComputeEncoder>),
		accessor<"getTracingEncoder", "(void) -> void*", "tracing_encoder">(memberCall<&View::getTracingEncoder>),
		accessor<"getBlitEncoder", "(void) -> void*", "blit_encoder">(memberCall<&View::getBlitEncoder>),
		method<EndEncoderHead>(overload<"(void) -> void">([](View &view) { view.endEncoder(); }))};
}

// The indirect flag of the sampler, shader, pipeline and kernel, without a property.
template <class View, FixedString SetIndirectHead, FixedString IsIndirectHead> constexpr auto indirectMembers() {
	// Both lambdas name View, so each instantiation calls the members of its own class under the
	// heads passed in.
	return std::tuple{method<SetIndirectHead>(overload<"(bool enabled) -> void", "i">([](View &view, bool enabled) { view.setIndirect(enabled); })),
		method<IsIndirectHead>(overload<"(void) -> bool">([](View &view) { return view.isIndirect(); }))};
}

// create needs both the device and the queue, each as an integer address, and reports success as a
// truth value.
constexpr auto MTLContext_members = classMembers(
	familyUpcast<MTLContext>(),
	method<"MTLContext::create">(
		overload<"(void* device, void* queue) -> bool", "nn">([](MTLContext &view, void *device, void *queue) { return view.create(device, queue); })),
	accessor<"getDevice", "(void) -> void*", "device">(memberCall<&MTLContext::getDevice>),
	encoderMembers<MTLContext, "MTLContext::getRenderEncoder", "MTLContext::endEncoder">());

// The native device is exposed as getMTLDevice and mtl_device, not under the context's names
// getDevice and device.
constexpr auto MTLDevice_members = classMembers(
	familyUpcast<MTLDevice>(),
	accessor<"getMTLDevice", "(void) -> void*", "mtl_device">(memberCall<&MTLDevice::getMTLDevice>),
	encoderMembers<MTLDevice, "MTLDevice::getRenderEncoder", "MTLDevice::endEncoder">());

// A surface is built from an MTLContext, so it needs its own constructor form instead of the one
// without arguments.
constexpr initproc MTLSurface_init = viewConstructor<MTLSurface>(overload<"(MTLContext context)", "O">([](MTLContext &context) { return MTLSurface(context); }));
// The descriptor is written through setDescriptor and read back through getDescriptor or the
// descriptor property.
constexpr auto MTLSurface_members = classMembers(
	familyUpcast<MTLSurface>(),
	accessor<"getDevice", "(void) -> void*", "device">(memberCall<&MTLSurface::getDevice>),
	accessor<"getQueue", "(void) -> void*", "queue">(memberCall<&MTLSurface::getQueue>),
	accessor<"getCommand", "(void) -> void*", "command">(memberCall<&MTLSurface::getCommand>),
	method<"MTLSurface::setDescriptor">(
		overload<"(void* descriptor) -> void", "n">([](MTLSurface &view, void *descriptor) { view.setDescriptor(descriptor); })),
	accessor<"getDescriptor", "(void) -> void*", "descriptor">(memberCall<&MTLSurface::getDescriptor>),
	accessor<"getColorPixelFormat", "(void) -> uint32_t", "color_pixel_format">(memberCall<&MTLSurface::getColorPixelFormat>),
	accessor<"getDepthPixelFormat", "(void) -> uint32_t", "depth_pixel_format">(memberCall<&MTLSurface::getDepthPixelFormat>));

// Only reads the descriptor; the setter is bound on MTLSurface alone.
constexpr auto MTLTarget_members = classMembers(
	familyUpcast<MTLTarget>(),
	accessor<"getDescriptor", "(void) -> void*", "descriptor">(memberCall<&MTLTarget::getDescriptor>));

// Both arguments of create are required, whereas MTLTexture::create lets flags and format fall
// back to defaults.
constexpr auto MTLBuffer_members = classMembers(
	familyUpcast<MTLBuffer>(),
	method<"MTLBuffer::create">(overload<"(Buffer.Flags flags, void* buffer) -> bool", "In">(
		[](MTLBuffer &view, Buffer::Flags flags, void *buffer) { return view.create(flags, buffer); })),
	accessor<"getMTLBuffer", "(void) -> void*", "mtl_buffer">(memberCall<&MTLBuffer::getMTLBuffer>),
	accessor<"getSharedPtr", "(void) -> void*", "shared_ptr">(memberCall<&MTLBuffer::getSharedPtr>));

// the flags come before the format here, unlike the generic Texture.create
constexpr auto MTLTexture_members = classMembers(
	familyUpcast<MTLTexture>(),
	method<"MTLTexture::create">(overload<"(void* texture, Texture.Flags flags, Format format) -> bool", "n|II", Texture::DefaultFlags, FormatUnknown>(
		[](MTLTexture &view, void *texture, Texture::Flags flags, Format format) { return view.create(texture, flags, format); })),
	accessor<"getPixelFormat", "(void) -> uint32_t", "pixel_format">(memberCall<&MTLTexture::getPixelFormat>),
	accessor<"getTextureType", "(void) -> uint32_t", "texture_type">(memberCall<&MTLTexture::getTextureType>),
	accessor<"getMTLTexture", "(void) -> void*", "mtl_texture">(memberCall<&MTLTexture::getMTLTexture>),
	accessor<"getMTLBuffer", "(void) -> void*", "mtl_buffer">(memberCall<&MTLTexture::getMTLBuffer>),
	accessor<"getSharedPtr", "(void) -> void*", "shared_ptr">(memberCall<&MTLTexture::getSharedPtr>));

constexpr auto MTLSampler_members =
	classMembers(familyUpcast<MTLSampler>(), indirectMembers<MTLSampler, "MTLSampler::setIndirect", "MTLSampler::isIndirect">());

// Library and function are separate native objects, each returned as its own address.
constexpr auto MTLShader_members = classMembers(
	familyUpcast<MTLShader>(),
	indirectMembers<MTLShader, "MTLShader::setIndirect", "MTLShader::isIndirect">(),
	accessor<"getLibrary", "(void) -> void*", "library">(memberCall<&MTLShader::getLibrary>),
	accessor<"getFunction", "(void) -> void*", "function">(memberCall<&MTLShader::getFunction>));

constexpr auto MTLPipeline_members = classMembers(
	familyUpcast<MTLPipeline>(),
	indirectMembers<MTLPipeline, "MTLPipeline::setIndirect", "MTLPipeline::isIndirect">(),
	accessor<"getVertexFunction", "(void) -> void*", "vertex_function">(memberCall<&MTLPipeline::getVertexFunction>),
	accessor<"getFragmentFunction", "(void) -> void*", "fragment_function">(memberCall<&MTLPipeline::getFragmentFunction>));

constexpr auto MTLKernel_members = classMembers(
	familyUpcast<MTLKernel>(),
	indirectMembers<MTLKernel, "MTLKernel::setIndirect", "MTLKernel::isIndirect">(),
	accessor<"getComputeFunction", "(void) -> void*", "compute_function">(memberCall<&MTLKernel::getComputeFunction>));

// The command and compute views: their encoder, its two flushes and update.
template <class View, FixedString FlushHead, FixedString UpdateHead> constexpr auto recorder_members = classMembers(familyUpcast<View>(),
	accessor<"getEncoder", "(void) -> void*", "encoder">(memberCall<&View::getEncoder>),
	method<FlushHead>(addressNotBool(overload<"(void* encoder, bool enqueue) -> void", "n|i", false>(
						  [](View &view, void *encoder, bool enqueue) { view.flush(encoder, enqueue); })),
		overload<"(bool create, bool enqueue) -> void", "|ii", false, false>([](View &view, bool create, bool enqueue) { view.flush(create, enqueue); })),
	method<UpdateHead>(overload<"(void) -> void">([](View &view) { view.update(); })));
// A reference to the instantiated table, so nothing is copied. In its flush the address form must
// come before the create form: a create form tried first would take an integer address as its
// flag. flush(enqueue=True) names no encoder and so reaches the create form with create false.
constexpr auto &MTLCommand_members = recorder_members<MTLCommand, "MTLCommand::flush", "MTLCommand::update">;
// The same table as for commands, with only the class and the two heads changed.
constexpr auto &MTLCompute_members = recorder_members<MTLCompute, "MTLCompute::flush", "MTLCompute::update">;

// getGeometryDesc takes an index, so it stays a plain method; the getters without arguments also
// become properties.
constexpr auto MTLTracing_members = classMembers(
	familyUpcast<MTLTracing>(),
	method<"MTLTracing::getGeometryDesc">(
		overload<"(uint32_t index) -> void*", "I">([](MTLTracing &view, uint32_t index) { return view.getGeometryDesc(index); })),
	accessor<"getPrimitiveDesc", "(void) -> void*", "primitive_desc">(memberCall<&MTLTracing::getPrimitiveDesc>),
	accessor<"getInstanceDesc", "(void) -> void*", "instance_desc">(memberCall<&MTLTracing::getInstanceDesc>),
	accessor<"getAccelerationStructure", "(void) -> void*", "acceleration_structure">(memberCall<&MTLTracing::getAccelerationStructure>));

} // namespace

} // namespace Kalvoren

// Each line must name the same class throughout, since its tables call that class's members.
// MTLDevice takes the device constructor and MTLSurface the form that needs a context; the rest
// are built without arguments. Designated initialisers have to keep the order of the record's
// fields, so init stays before methods and methods before getsets.
KALVOREN_HANDLE_DEFINE(MTLContext, {.init = viewConstructor<MTLContext>(), .methods = MTLContext_members.methods, .getsets = MTLContext_members.getsets})
KALVOREN_HANDLE_DEFINE(MTLDevice, {.init = deviceConstructor<MTLDevice>(), .methods = MTLDevice_members.methods, .getsets = MTLDevice_members.getsets})
KALVOREN_HANDLE_DEFINE(MTLSurface, {.init = MTLSurface_init, .methods = MTLSurface_members.methods, .getsets = MTLSurface_members.getsets})
KALVOREN_HANDLE_DEFINE(MTLTarget, {.init = viewConstructor<MTLTarget>(), .methods = MTLTarget_members.methods, .getsets = MTLTarget_members.getsets})
KALVOREN_HANDLE_DEFINE(MTLBuffer, {.init = viewConstructor<MTLBuffer>(), .methods = MTLBuffer_members.methods, .getsets = MTLBuffer_members.getsets})
KALVOREN_HANDLE_DEFINE(MTLTexture, {.init = viewConstructor<MTLTexture>(), .methods = MTLTexture_members.methods, .getsets = MTLTexture_members.getsets})
KALVOREN_HANDLE_DEFINE(MTLSampler, {.init = viewConstructor<MTLSampler>(), .methods = MTLSampler_members.methods, .getsets = MTLSampler_members.getsets})
KALVOREN_HANDLE_DEFINE(MTLShader, {.init = viewConstructor<MTLShader>(), .methods = MTLShader_members.methods, .getsets = MTLShader_members.getsets})
KALVOREN_HANDLE_DEFINE(MTLPipeline, {.init = viewConstructor<MTLPipeline>(), .methods = MTLPipeline_members.methods, .getsets = MTLPipeline_members.getsets})
KALVOREN_HANDLE_DEFINE(MTLKernel, {.init = viewConstructor<MTLKernel>(), .methods = MTLKernel_members.methods, .getsets = MTLKernel_members.getsets})
KALVOREN_HANDLE_DEFINE(MTLTracing, {.init = viewConstructor<MTLTracing>(), .methods = MTLTracing_members.methods, .getsets = MTLTracing_members.getsets})
KALVOREN_HANDLE_DEFINE(MTLCommand, {.init = viewConstructor<MTLCommand>(), .methods = MTLCommand_members.methods, .getsets = MTLCommand_members.getsets})
KALVOREN_HANDLE_DEFINE(MTLCompute, {.init = viewConstructor<MTLCompute>(), .methods = MTLCompute_members.methods, .getsets = MTLCompute_members.getsets})
