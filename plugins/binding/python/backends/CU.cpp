/*
 * Builds the method and property tables of the CUDA and HIP views at compile time and defines the
 * Python types from them. Each classMembers call gathers one view's upcast, getters and methods;
 * the handle definitions at the end pass the resulting methods and getsets on together with a
 * constructor. At run time a getter's row calls the engine member named in its memberCall, while
 * the line text beside it, such as "(void) -> CUstream", only states the signature.
 */
#include "backends/CU.h"

namespace Kalvoren {

namespace {

// The CUDA and HIP buffers are twins but for the native types in their lines (a CUDA buffer
// pointer is a size_t, a HIP one an address); their contexts, shaders and textures differ in their
// accessors.
template <class View, FixedString PointerLine, FixedString EventLine, FixedString MemoryLine> constexpr auto buffer_members = classMembers(
	familyUpcast<View>(), accessor<"getBufferPtr", PointerLine, "buffer_ptr">(memberCall<&View::getBufferPtr>),
	accessor<"getBufferData", "(void) -> uint8_t*", "buffer_data">(memberCall<&View::getBufferData>),
	accessor<"getBufferEvent", EventLine, "buffer_event">(memberCall<&View::getBufferEvent>),
	accessor<"getArrayFormat", "(void) -> uint32_t", "array_format">(memberCall<&View::getArrayFormat>),
	accessor<"getArrayChannels", "(void) -> uint32_t", "array_channels">(memberCall<&View::getArrayChannels>),
	accessor<"getSharedMemory", MemoryLine, "shared_memory">(memberCall<&View::getSharedMemory>));

// References to two instances of one variable template, so a row added to buffer_members reaches
// both APIs. Only the three line texts differ: the buffer pointer is stated as size_t for CUDA and
// as void* for HIP, yet both reach Python as a non-negative int.
constexpr auto &CUBuffer_members = buffer_members<CUBuffer, "(void) -> size_t", "(void) -> CUevent", "(void) -> CUexternalMemory">;
constexpr auto &HIPBuffer_members = buffer_members<HIPBuffer, "(void) -> void*", "(void) -> void*", "(void) -> void*">;

// The upcast of this kind is already called getContext, so the native context has a name of its
// own, getCUContext. contextStatics passes its two static methods as one tuple argument.
constexpr auto CUContext_members = classMembers(familyUpcast<CUContext>(),
	accessor<"getDevice", "(void) -> int32_t", "device">(memberCall<&CUContext::getDevice>),
	accessor<"getCUContext", "(void) -> CUcontext", "cu_context">(memberCall<&CUContext::getCUContext>),
	accessor<"getStream", "(void) -> CUstream", "stream">(memberCall<&CUContext::getStream>),
	contextStatics<CUContext, "CUContext::getProcAddress", "CUContext::error">());
constexpr auto HIPContext_members = classMembers(familyUpcast<HIPContext>(),
	accessor<"getDevice", "(void) -> int32_t", "device">(memberCall<&HIPContext::getDevice>),
	accessor<"getHIPContext", "(void) -> void*", "hip_context">(memberCall<&HIPContext::getHIPContext>),
	accessor<"getStream", "(void) -> void*", "stream">(memberCall<&HIPContext::getStream>),
	contextStatics<HIPContext, "HIPContext::getProcAddress", "HIPContext::error">());

constexpr auto CUShader_members = classMembers(familyUpcast<CUShader>(),
	accessor<"getModule", "(void) -> CUmodule", "module">(memberCall<&CUShader::getModule>),
	accessor<"getFunction", "(void) -> CUfunction", "function">(memberCall<&CUShader::getFunction>));
constexpr auto HIPShader_members = classMembers(familyUpcast<HIPShader>(),
	accessor<"getModule", "(void) -> void*", "module">(memberCall<&HIPShader::getModule>),
	accessor<"getFunction", "(void) -> void*", "function">(memberCall<&HIPShader::getFunction>));

// getTextureLevel needs an index, so it is a plain method with no property, unlike the accessor
// rows around it.
constexpr auto CUTexture_members = classMembers(familyUpcast<CUTexture>(),
	method<"CUTexture::getTextureLevel">(
		overload<"(uint32_t index) -> CUarray", "I">([](CUTexture &view, uint32_t index) { return view.getTextureLevel(index); })),
	accessor<"getArrayFormat", "(void) -> uint32_t", "array_format">(memberCall<&CUTexture::getArrayFormat>),
	accessor<"getArrayChannels", "(void) -> uint32_t", "array_channels">(memberCall<&CUTexture::getArrayChannels>),
	accessor<"getSharedMemory", "(void) -> CUexternalMemory", "shared_memory">(memberCall<&CUTexture::getSharedMemory>));
// Not a twin of CUTexture: the format is one const void* address instead of separate format and
// channel values, and the whole array has a getter beside the per-level one.
constexpr auto HIPTexture_members = classMembers(familyUpcast<HIPTexture>(),
	accessor<"getTextureArray", "(void) -> void*", "texture_array">(memberCall<&HIPTexture::getTextureArray>),
	method<"HIPTexture::getTextureLevel">(
		overload<"(uint32_t index) -> void*", "I">([](HIPTexture &view, uint32_t index) { return view.getTextureLevel(index); })),
	accessor<"getChannelFormat", "(void) -> const void*", "channel_format">(memberCall<&HIPTexture::getChannelFormat>));

} // namespace

} // namespace Kalvoren

// The views here add no constructor forms of their own, so they are made only by converting an
// object of their family. Designated initializers must follow the order of the fields, so init,
// methods and getsets have to stay in this sequence.
KALVOREN_HANDLE_DEFINE(CUBuffer, {.init = viewConstructor<CUBuffer>(), .methods = CUBuffer_members.methods, .getsets = CUBuffer_members.getsets})
KALVOREN_HANDLE_DEFINE(CUContext, {.init = viewConstructor<CUContext>(), .methods = CUContext_members.methods, .getsets = CUContext_members.getsets})
KALVOREN_HANDLE_DEFINE(CUShader, {.init = viewConstructor<CUShader>(), .methods = CUShader_members.methods, .getsets = CUShader_members.getsets})
KALVOREN_HANDLE_DEFINE(CUTexture, {.init = viewConstructor<CUTexture>(), .methods = CUTexture_members.methods, .getsets = CUTexture_members.getsets})
KALVOREN_HANDLE_DEFINE(HIPBuffer, {.init = viewConstructor<HIPBuffer>(), .methods = HIPBuffer_members.methods, .getsets = HIPBuffer_members.getsets})
KALVOREN_HANDLE_DEFINE(HIPContext, {.init = viewConstructor<HIPContext>(), .methods = HIPContext_members.methods, .getsets = HIPContext_members.getsets})
KALVOREN_HANDLE_DEFINE(HIPShader, {.init = viewConstructor<HIPShader>(), .methods = HIPShader_members.methods, .getsets = HIPShader_members.getsets})
KALVOREN_HANDLE_DEFINE(HIPTexture, {.init = viewConstructor<HIPTexture>(), .methods = HIPTexture_members.methods, .getsets = HIPTexture_members.getsets})
