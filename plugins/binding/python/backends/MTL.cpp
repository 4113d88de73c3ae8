#include "backends/MTL.h"

// The queue objects and encoders of the context and the device, after their own first members.
#define KALVOREN_MTL_ENCODER_METHODS(CLASS) \
	viewGetter<&CLASS::getQueue, "getQueue", "void*">(), viewGetter<&CLASS::getCommand, "getCommand", "void*">(), \
		viewGetter<&CLASS::getEncoder, "getEncoder", "void*">(), \
		method<#CLASS "::getRenderEncoder">( \
			overload<"(void* descriptor) -> void*", "n">([](CLASS &view, void *descriptor) { return view.getRenderEncoder(descriptor); })), \
		viewGetter<&CLASS::getComputeEncoder, "getComputeEncoder", "void*">(), \
		viewGetter<&CLASS::getTracingEncoder, "getTracingEncoder", "void*">(), \
		viewGetter<&CLASS::getBlitEncoder, "getBlitEncoder", "void*">(), \
		method<#CLASS "::endEncoder">(overload<"(void) -> void">([](CLASS &view) { view.endEncoder(); }))
#define KALVOREN_MTL_ENCODER_PROPERTIES(CLASS) \
	viewProperty<&CLASS::getQueue, "queue">(), viewProperty<&CLASS::getCommand, "command">(), viewProperty<&CLASS::getEncoder, "encoder">(), \
		viewProperty<&CLASS::getComputeEncoder, "compute_encoder">(), viewProperty<&CLASS::getTracingEncoder, "tracing_encoder">(), \
		viewProperty<&CLASS::getBlitEncoder, "blit_encoder">()

// The indirect flag of the sampler, shader, pipeline and kernel, without a property.
#define KALVOREN_MTL_INDIRECT_METHODS(CLASS) \
	method<#CLASS "::setIndirect">(overload<"(bool enabled) -> void", "i">([](CLASS &view, bool enabled) { view.setIndirect(enabled); })), \
		method<#CLASS "::isIndirect">(overload<"(void) -> bool">([](CLASS &view) { return view.isIndirect(); }))

namespace Kalvoren {

namespace {

// The encoder form of flush takes an address, and Python's bool is an int: a bool given for the
// encoder is the create form's flag, never the address 0 or 1.
template <class Form> struct AddressNotBool : Form {
	template <bool WithReceiver, class Sink> static WrapperDetail::Outcome run(auto receiver, PyObject *args, PyObject *kwargs, Sink &&sink) {
		PyObject *encoder = nullptr;
		if(args != nullptr && PyTuple_GET_SIZE(args) > 0) encoder = PyTuple_GET_ITEM(args, 0);
		else if(kwargs != nullptr) encoder = PyDict_GetItemString(kwargs, "encoder");
		if(encoder != nullptr && PyBool_Check(encoder)) return WrapperDetail::Outcome::Rejected;
		return Form::template run<WithReceiver>(receiver, args, kwargs, sink);
	}
};
template <class Form> constexpr AddressNotBool<Form> addressNotBool(Form) { return {}; }

const PyMethodDef MTLContext_methods[] = {
	viewUpcast<MTLContext>(),
	method<"MTLContext::create">(
		overload<"(void* device, void* queue) -> bool", "nn">([](MTLContext &view, void *device, void *queue) { return view.create(device, queue); })),
	viewGetter<&MTLContext::getDevice, "getDevice", "void*">(),
	KALVOREN_MTL_ENCODER_METHODS(MTLContext),
};
const PyGetSetDef MTLContext_getsets[] = {viewProperty<&MTLContext::getDevice, "device">(), KALVOREN_MTL_ENCODER_PROPERTIES(MTLContext)};

const PyMethodDef MTLDevice_methods[] = {
	viewUpcast<MTLDevice>(),
	viewGetter<&MTLDevice::getMTLDevice, "getMTLDevice", "void*">(),
	KALVOREN_MTL_ENCODER_METHODS(MTLDevice),
};
const PyGetSetDef MTLDevice_getsets[] = {viewProperty<&MTLDevice::getMTLDevice, "mtl_device">(), KALVOREN_MTL_ENCODER_PROPERTIES(MTLDevice)};

const PyMethodDef MTLSurface_methods[] = {
	viewUpcast<MTLSurface>(),
	viewGetter<&MTLSurface::getDevice, "getDevice", "void*">(),
	viewGetter<&MTLSurface::getQueue, "getQueue", "void*">(),
	viewGetter<&MTLSurface::getCommand, "getCommand", "void*">(),
	method<"MTLSurface::setDescriptor">(
		overload<"(void* descriptor) -> void", "n">([](MTLSurface &view, void *descriptor) { view.setDescriptor(descriptor); })),
	viewGetter<&MTLSurface::getDescriptor, "getDescriptor", "void*">(),
	viewGetter<&MTLSurface::getColorPixelFormat, "getColorPixelFormat", "uint32_t">(),
	viewGetter<&MTLSurface::getDepthPixelFormat, "getDepthPixelFormat", "uint32_t">(),
};
const PyGetSetDef MTLSurface_getsets[] = {
	viewProperty<&MTLSurface::getDevice, "device">(),
	viewProperty<&MTLSurface::getQueue, "queue">(),
	viewProperty<&MTLSurface::getCommand, "command">(),
	viewProperty<&MTLSurface::getDescriptor, "descriptor">(),
	viewProperty<&MTLSurface::getColorPixelFormat, "color_pixel_format">(),
	viewProperty<&MTLSurface::getDepthPixelFormat, "depth_pixel_format">(),
};

const PyMethodDef MTLTarget_methods[] = {
	viewUpcast<MTLTarget>(),
	viewGetter<&MTLTarget::getDescriptor, "getDescriptor", "void*">(),
};
const PyGetSetDef MTLTarget_getsets[] = {viewProperty<&MTLTarget::getDescriptor, "descriptor">()};

const PyMethodDef MTLBuffer_methods[] = {
	viewUpcast<MTLBuffer>(),
	method<"MTLBuffer::create">(overload<"(Buffer.Flags flags, void* buffer) -> bool", "In">(
		[](MTLBuffer &view, Buffer::Flags flags, void *buffer) { return view.create(flags, buffer); })),
	viewGetter<&MTLBuffer::getMTLBuffer, "getMTLBuffer", "void*">(),
	viewGetter<&MTLBuffer::getSharedPtr, "getSharedPtr", "void*">(),
};
const PyGetSetDef MTLBuffer_getsets[] = {
	viewProperty<&MTLBuffer::getMTLBuffer, "mtl_buffer">(),
	viewProperty<&MTLBuffer::getSharedPtr, "shared_ptr">(),
};

// the flags come before the format here, unlike the generic Texture.create
const PyMethodDef MTLTexture_methods[] = {
	viewUpcast<MTLTexture>(),
	method<"MTLTexture::create">(overload<"(void* texture, Texture.Flags flags, Format format) -> bool", "n|II", Texture::DefaultFlags, FormatUnknown>(
		[](MTLTexture &view, void *texture, Texture::Flags flags, Format format) { return view.create(texture, flags, format); })),
	viewGetter<&MTLTexture::getPixelFormat, "getPixelFormat", "uint32_t">(),
	viewGetter<&MTLTexture::getTextureType, "getTextureType", "uint32_t">(),
	viewGetter<&MTLTexture::getMTLTexture, "getMTLTexture", "void*">(),
	viewGetter<&MTLTexture::getMTLBuffer, "getMTLBuffer", "void*">(),
	viewGetter<&MTLTexture::getSharedPtr, "getSharedPtr", "void*">(),
};
const PyGetSetDef MTLTexture_getsets[] = {
	viewProperty<&MTLTexture::getPixelFormat, "pixel_format">(),
	viewProperty<&MTLTexture::getTextureType, "texture_type">(),
	viewProperty<&MTLTexture::getMTLTexture, "mtl_texture">(),
	viewProperty<&MTLTexture::getMTLBuffer, "mtl_buffer">(),
	viewProperty<&MTLTexture::getSharedPtr, "shared_ptr">(),
};

const PyMethodDef MTLSampler_methods[] = {viewUpcast<MTLSampler>(), KALVOREN_MTL_INDIRECT_METHODS(MTLSampler)};

const PyMethodDef MTLShader_methods[] = {
	viewUpcast<MTLShader>(),
	KALVOREN_MTL_INDIRECT_METHODS(MTLShader),
	viewGetter<&MTLShader::getLibrary, "getLibrary", "void*">(),
	viewGetter<&MTLShader::getFunction, "getFunction", "void*">(),
};
const PyGetSetDef MTLShader_getsets[] = {
	viewProperty<&MTLShader::getLibrary, "library">(),
	viewProperty<&MTLShader::getFunction, "function">(),
};

const PyMethodDef MTLPipeline_methods[] = {
	viewUpcast<MTLPipeline>(),
	KALVOREN_MTL_INDIRECT_METHODS(MTLPipeline),
	viewGetter<&MTLPipeline::getVertexFunction, "getVertexFunction", "void*">(),
	viewGetter<&MTLPipeline::getFragmentFunction, "getFragmentFunction", "void*">(),
};
const PyGetSetDef MTLPipeline_getsets[] = {
	viewProperty<&MTLPipeline::getVertexFunction, "vertex_function">(),
	viewProperty<&MTLPipeline::getFragmentFunction, "fragment_function">(),
};

const PyMethodDef MTLKernel_methods[] = {
	viewUpcast<MTLKernel>(),
	KALVOREN_MTL_INDIRECT_METHODS(MTLKernel),
	viewGetter<&MTLKernel::getComputeFunction, "getComputeFunction", "void*">(),
};
const PyGetSetDef MTLKernel_getsets[] = {viewProperty<&MTLKernel::getComputeFunction, "compute_function">()};

// The command and compute views: their encoder, its two flushes and update.
template <class View> struct RecorderView {
	static inline const PyMethodDef methods[] = {
		viewUpcast<View>(),
		viewGetter<&View::getEncoder, "getEncoder", "void*">(),
		method<join<viewName<View>, "::flush">()>(
			addressNotBool(overload<"(void* encoder, bool enqueue) -> void", "n|i", false>(
				[](View &view, void *encoder, bool enqueue) { view.flush(encoder, enqueue); })),
			overload<"(bool create, bool enqueue) -> void", "|ii", false, false>([](View &view, bool create, bool enqueue) { view.flush(create, enqueue); })),
		method<join<viewName<View>, "::update">()>(overload<"(void) -> void">([](View &view) { view.update(); })),
	};
	static inline const PyGetSetDef getsets[] = {viewProperty<&View::getEncoder, "encoder">()};
};

const PyMethodDef MTLTracing_methods[] = {
	viewUpcast<MTLTracing>(),
	method<"MTLTracing::getGeometryDesc">(
		overload<"(uint32_t index) -> void*", "I">([](MTLTracing &view, uint32_t index) { return view.getGeometryDesc(index); })),
	viewGetter<&MTLTracing::getPrimitiveDesc, "getPrimitiveDesc", "void*">(),
	viewGetter<&MTLTracing::getInstanceDesc, "getInstanceDesc", "void*">(),
	viewGetter<&MTLTracing::getAccelerationStructure, "getAccelerationStructure", "void*">(),
};
const PyGetSetDef MTLTracing_getsets[] = {
	viewProperty<&MTLTracing::getPrimitiveDesc, "primitive_desc">(),
	viewProperty<&MTLTracing::getInstanceDesc, "instance_desc">(),
	viewProperty<&MTLTracing::getAccelerationStructure, "acceleration_structure">(),
};

} // namespace

} // namespace Kalvoren

#define KALVOREN_MTL_DEFINE(CLASS, INIT) KALVOREN_VIEW_DEFINE(CLASS, {.init = INIT, .methods = CLASS##_methods, .getsets = CLASS##_getsets})

KALVOREN_MTL_DEFINE(MTLContext, viewConstructor<MTLContext>())
KALVOREN_MTL_DEFINE(MTLDevice, deviceConstructor<MTLDevice>())
KALVOREN_MTL_DEFINE(MTLSurface, (surfaceConstructor<MTLSurface, MTLContext>()))
KALVOREN_MTL_DEFINE(MTLTarget, viewConstructor<MTLTarget>())
KALVOREN_MTL_DEFINE(MTLBuffer, viewConstructor<MTLBuffer>())
KALVOREN_MTL_DEFINE(MTLTexture, viewConstructor<MTLTexture>())
// no properties of its own
KALVOREN_VIEW_DEFINE(MTLSampler, {.init = viewConstructor<MTLSampler>(), .methods = MTLSampler_methods})
KALVOREN_MTL_DEFINE(MTLShader, viewConstructor<MTLShader>())
KALVOREN_MTL_DEFINE(MTLPipeline, viewConstructor<MTLPipeline>())
KALVOREN_MTL_DEFINE(MTLKernel, viewConstructor<MTLKernel>())
KALVOREN_MTL_DEFINE(MTLTracing, viewConstructor<MTLTracing>())
KALVOREN_VIEW_DEFINE(MTLCommand, {.init = viewConstructor<MTLCommand>(), .methods = RecorderView<MTLCommand>::methods, .getsets = RecorderView<MTLCommand>::getsets})
KALVOREN_VIEW_DEFINE(MTLCompute, {.init = viewConstructor<MTLCompute>(), .methods = RecorderView<MTLCompute>::methods, .getsets = RecorderView<MTLCompute>::getsets})
