#include "backends/D3D12.h"

#include "backends/D3D.h"

namespace Kalvoren {

namespace {

/*
 * Context, device, surface, target
 */
const PyMethodDef D3D12Context_methods[] = {
	viewUpcast<D3D12Context>(),
	method<"D3D12Context::create">(overload<"(ID3D12Device* device, ID3D12CommandQueue* queue) -> bool", "nn">(
		[](D3D12Context &view, ID3D12Device *device, ID3D12CommandQueue *queue) { return view.create(device, queue); })),
	viewGetter<&D3D12Context::getFactory, "getFactory", "IDXGIFactory4*">(),
	viewGetter<&D3D12Context::getDevice, "getDevice", "ID3D12Device*">(),
	viewGetter<&D3D12Context::getQueue, "getQueue", "ID3D12CommandQueue*">(),
	viewGetter<&D3D12Context::getCommand, "getCommand", "ID3D12GraphicsCommandList*">(),
	ContextStatics<D3D12Context>::getProcAddress(),
	ContextStatics<D3D12Context>::error(),
};
const PyGetSetDef D3D12Context_getsets[] = {
	viewProperty<&D3D12Context::getFactory, "factory">(),
	viewProperty<&D3D12Context::getDevice, "device">(),
	viewProperty<&D3D12Context::getQueue, "queue">(),
	viewProperty<&D3D12Context::getCommand, "command">(),
};

const PyMethodDef D3D12Device_methods[] = {
	viewUpcast<D3D12Device>(),
	method<"D3D12Device::setBufferState">(overload<"(Buffer buffer, uint32_t state) -> void", "OI">(
		[](D3D12Device &device, Buffer &buffer, uint32_t state) { device.setBufferState(buffer, state); })),
	method<"D3D12Device::setTextureState">(overload<"(Texture texture, uint32_t state) -> void", "OI">(
		[](D3D12Device &device, Texture &texture, uint32_t state) { device.setTextureState(texture, state); })),
	viewGetter<&D3D12Device::getD3D12Device, "getD3D12Device", "ID3D12Device*">(),
	viewGetter<&D3D12Device::getQueue, "getQueue", "ID3D12CommandQueue*">(),
	viewGetter<&D3D12Device::getCommand, "getCommand", "ID3D12GraphicsCommandList*">(),
};
const PyGetSetDef D3D12Device_getsets[] = {
	viewProperty<&D3D12Device::getD3D12Device, "d3d12_device">(),
	viewProperty<&D3D12Device::getQueue, "queue">(),
	viewProperty<&D3D12Device::getCommand, "command">(),
};

const PyMethodDef D3D12Surface_methods[] = {
	viewUpcast<D3D12Surface>(),
	viewGetter<&D3D12Surface::getFactory, "getFactory", "IDXGIFactory4*">(),
	viewGetter<&D3D12Surface::getDevice, "getDevice", "ID3D12Device*">(),
	viewGetter<&D3D12Surface::getQueue, "getQueue", "ID3D12CommandQueue*">(),
	viewGetter<&D3D12Surface::getCommand, "getCommand", "ID3D12GraphicsCommandList*">(),
	nativeSetter<&D3D12Surface::setSwapChain, "setSwapChain", "IDXGISwapChain* swap_chain">(),
	viewGetter<&D3D12Surface::getSwapChain, "getSwapChain", "IDXGISwapChain*">(),
	nativeSetter<&D3D12Surface::setRenderTarget, "setRenderTarget", "ID3D12Resource* render_target">(),
	nativeSetter<&D3D12Surface::setDepthStencil, "setDepthStencil", "ID3D12Resource* depth_stencil">(),
	viewGetter<&D3D12Surface::getRenderTarget, "getRenderTarget", "ID3D12Resource*">(),
	viewGetter<&D3D12Surface::getDepthStencil, "getDepthStencil", "ID3D12Resource*">(),
	nativeSetter<&D3D12Surface::setRenderTargetView, "setRenderTargetView", "size_t render_target_view">(),
	nativeSetter<&D3D12Surface::setDepthStencilView, "setDepthStencilView", "size_t depth_stencil_view">(),
	viewGetter<&D3D12Surface::getRenderTargetView, "getRenderTargetView", "size_t">(),
	viewGetter<&D3D12Surface::getDepthStencilView, "getDepthStencilView", "size_t">(),
	viewGetter<&D3D12Surface::getColorDXGIFormat, "getColorDXGIFormat", "uint32_t">(),
	viewGetter<&D3D12Surface::getDepthDXGIFormat, "getDepthDXGIFormat", "uint32_t">(),
};
const PyGetSetDef D3D12Surface_getsets[] = {
	viewProperty<&D3D12Surface::getFactory, "factory">(),
	viewProperty<&D3D12Surface::getDevice, "device">(),
	viewProperty<&D3D12Surface::getQueue, "queue">(),
	viewProperty<&D3D12Surface::getCommand, "command">(),
	viewProperty<&D3D12Surface::getSwapChain, "swap_chain">(),
	viewProperty<&D3D12Surface::getRenderTarget, "render_target">(),
	viewProperty<&D3D12Surface::getDepthStencil, "depth_stencil">(),
	viewProperty<&D3D12Surface::getRenderTargetView, "render_target_view">(),
	viewProperty<&D3D12Surface::getDepthStencilView, "depth_stencil_view">(),
	viewProperty<&D3D12Surface::getColorDXGIFormat, "color_dxgi_format">(),
	viewProperty<&D3D12Surface::getDepthDXGIFormat, "depth_dxgi_format">(),
};

const PyMethodDef D3D12Target_methods[] = {
	viewUpcast<D3D12Target>(),
	viewGetter<&D3D12Target::getRenderTargetViews, "getRenderTargetViews", "size_t*">(),
	viewGetter<&D3D12Target::getDepthStencilView, "getDepthStencilView", "size_t">(),
};
const PyGetSetDef D3D12Target_getsets[] = {
	viewProperty<&D3D12Target::getRenderTargetViews, "render_target_views">(),
	viewProperty<&D3D12Target::getDepthStencilView, "depth_stencil_view">(),
};

/*
 * Resources
 */
const PyMethodDef D3D12Buffer_methods[] = {
	viewUpcast<D3D12Buffer>(),
	method<"D3D12Buffer::create">(overload<"(Buffer.Flags flags, ID3D12Resource* buffer, uint32_t state) -> bool", "InI">(
		[](D3D12Buffer &view, Buffer::Flags flags, ID3D12Resource *buffer, uint32_t state) { return view.create(flags, buffer, state); })),
	viewGetter<&D3D12Buffer::getD3D12Buffer, "getD3D12Buffer", "ID3D12Resource*">(),
	viewGetter<&D3D12Buffer::getUnorderedAccessView, "getUnorderedAccessView", "size_t">(),
	viewGetter<&D3D12Buffer::getShaderResourceView, "getShaderResourceView", "size_t">(),
	viewGetter<&D3D12Buffer::getBufferAddress, "getBufferAddress", "uint64_t">(),
	method<"D3D12Buffer::setBufferState">(overload<"(uint32_t state) -> void", "I">([](D3D12Buffer &view, uint32_t state) { view.setBufferState(state); })),
	viewGetter<&D3D12Buffer::getBufferState, "getBufferState", "uint32_t">(),
	viewGetter<&D3D12Buffer::getSharedHandle, "getSharedHandle", "void*">(),
	viewGetter<&D3D12Buffer::getInteropHandle, "getInteropHandle", "void*">(),
};
const PyGetSetDef D3D12Buffer_getsets[] = {
	viewProperty<&D3D12Buffer::getD3D12Buffer, "d3d12_buffer">(),
	viewProperty<&D3D12Buffer::getUnorderedAccessView, "unordered_access_view">(),
	viewProperty<&D3D12Buffer::getShaderResourceView, "shader_resource_view">(),
	viewProperty<&D3D12Buffer::getBufferAddress, "buffer_address">(),
	viewProperty<&D3D12Buffer::getBufferState, "buffer_state">(),
	viewProperty<&D3D12Buffer::getSharedHandle, "shared_handle">(),
	viewProperty<&D3D12Buffer::getInteropHandle, "interop_handle">(),
};

const PyMethodDef D3D12Texture_methods[] = {
	viewUpcast<D3D12Texture>(),
	method<"D3D12Texture::create">(
		overload<"(Texture.Type type, ID3D12Resource* texture, uint32_t state, Texture.Flags flags, Format format) -> bool", "InI|II",
			Texture::DefaultFlags, FormatUnknown>([](D3D12Texture &view, Texture::Type type, ID3D12Resource *texture, uint32_t state,
													  Texture::Flags flags, Format format) { return view.create(type, texture, state, flags, format); })),
	viewGetter<&D3D12Texture::getDXGIFormat, "getDXGIFormat", "uint32_t">(),
	viewGetter<&D3D12Texture::getD3D12Texture, "getD3D12Texture", "ID3D12Resource*">(),
	viewGetter<&D3D12Texture::getShaderResourceView, "getShaderResourceView", "size_t">(),
	viewGetter<&D3D12Texture::getRenderTargetView, "getRenderTargetView", "size_t">(),
	viewGetter<&D3D12Texture::getDepthStencilView, "getDepthStencilView", "size_t">(),
	viewGetter<&D3D12Texture::getUnorderedAccessView, "getUnorderedAccessView", "size_t">(),
	method<"D3D12Texture::setTextureState">(
		overload<"(uint32_t state) -> void", "I">([](D3D12Texture &view, uint32_t state) { view.setTextureState(state); })),
	viewGetter<&D3D12Texture::getTextureState, "getTextureState", "uint32_t">(),
	viewGetter<&D3D12Texture::getSharedHandle, "getSharedHandle", "void*">(),
	viewGetter<&D3D12Texture::getInteropHandle, "getInteropHandle", "void*">(),
};
const PyGetSetDef D3D12Texture_getsets[] = {
	viewProperty<&D3D12Texture::getDXGIFormat, "dxgi_format">(),
	viewProperty<&D3D12Texture::getD3D12Texture, "d3d12_texture">(),
	viewProperty<&D3D12Texture::getShaderResourceView, "shader_resource_view">(),
	viewProperty<&D3D12Texture::getRenderTargetView, "render_target_view">(),
	viewProperty<&D3D12Texture::getDepthStencilView, "depth_stencil_view">(),
	viewProperty<&D3D12Texture::getUnorderedAccessView, "unordered_access_view">(),
	viewProperty<&D3D12Texture::getTextureState, "texture_state">(),
	viewProperty<&D3D12Texture::getSharedHandle, "shared_handle">(),
	viewProperty<&D3D12Texture::getInteropHandle, "interop_handle">(),
};

const PyMethodDef D3D12Shader_methods[] = {
	viewUpcast<D3D12Shader>(),
	viewGetter<&D3D12Shader::getShaderBlob, "getShaderBlob", "ID3DBlob*">(),
};
const PyGetSetDef D3D12Shader_getsets[] = {viewProperty<&D3D12Shader::getShaderBlob, "shader_blob">()};

/*
 * Command, compute, kernel, pipeline, traversal, tracing
 */
// The command and compute views: their command list (named apart) and update.
template <class View, auto CommandList, FixedString CommandName, FixedString CommandProperty> struct RecorderView {
	static inline const PyMethodDef methods[] = {
		viewUpcast<View>(),
		viewGetter<CommandList, CommandName, "ID3D12GraphicsCommandList*">(),
		method<join<viewName<View>, "::update">()>(overload<"(void) -> void">([](View &view) { view.update(); })),
	};
	static inline const PyGetSetDef getsets[] = {viewProperty<CommandList, CommandProperty>()};
};
using D3D12CommandView = RecorderView<D3D12Command, &D3D12Command::getD3D12Command, "getD3D12Command", "d3d12_command">;
using D3D12ComputeView = RecorderView<D3D12Compute, &D3D12Compute::getCommand, "getCommand", "command">;

// The kernel, pipeline and traversal views: a root signature each.
template <class View> struct SignedView {
	static inline const PyMethodDef methods[] = {
		viewUpcast<View>(),
		viewGetter<&View::getRootSignature, "getRootSignature", "ID3D12RootSignature*">(),
	};
	static inline const PyGetSetDef getsets[] = {viewProperty<&View::getRootSignature, "root_signature">()};
};

const PyMethodDef D3D12Tracing_methods[] = {
	viewUpcast<D3D12Tracing>(),
	method<"D3D12Tracing::getGeometryDesc">(
		overload<"(uint32_t index) -> void*", "I">([](D3D12Tracing &view, uint32_t index) { return view.getGeometryDesc(index); })),
	viewGetter<&D3D12Tracing::getBuildInputs, "getBuildInputs", "void*">(),
	viewGetter<&D3D12Tracing::getPrebuildInfo, "getPrebuildInfo", "void*">(),
	viewGetter<&D3D12Tracing::getBuildDesc, "getBuildDesc", "void*">(),
	method<"D3D12Tracing::getTracingBuffer">(overload<"(void) -> Buffer">([](D3D12Tracing &view) { return view.getTracingBuffer(); })),
	viewGetter<&D3D12Tracing::getShaderResourceView, "getShaderResourceView", "size_t">(),
};
const PyGetSetDef D3D12Tracing_getsets[] = {
	viewProperty<&D3D12Tracing::getBuildInputs, "build_inputs">(),
	viewProperty<&D3D12Tracing::getPrebuildInfo, "prebuild_info">(),
	viewProperty<&D3D12Tracing::getBuildDesc, "build_desc">(),
	property<"tracing_buffer">([](D3D12Tracing &view) { return view.getTracingBuffer(); }),
	viewProperty<&D3D12Tracing::getShaderResourceView, "shader_resource_view">(),
};

} // namespace

} // namespace Kalvoren

KALVOREN_VIEW_DEFINE(D3D12Context, {.init = viewConstructor<D3D12Context>(), .methods = D3D12Context_methods, .getsets = D3D12Context_getsets})
KALVOREN_VIEW_DEFINE(D3D12Device, {.init = deviceConstructor<D3D12Device>(), .methods = D3D12Device_methods, .getsets = D3D12Device_getsets})
KALVOREN_VIEW_DEFINE(D3D12Surface,
	{.init = surfaceConstructor<D3D12Surface, D3D12Context>(), .methods = D3D12Surface_methods, .getsets = D3D12Surface_getsets})
KALVOREN_VIEW_DEFINE(D3D12Target, {.init = viewConstructor<D3D12Target>(), .methods = D3D12Target_methods, .getsets = D3D12Target_getsets})
KALVOREN_VIEW_DEFINE(D3D12Buffer, {.init = viewConstructor<D3D12Buffer>(), .methods = D3D12Buffer_methods, .getsets = D3D12Buffer_getsets})
KALVOREN_VIEW_DEFINE(D3D12Texture, {.init = viewConstructor<D3D12Texture>(), .methods = D3D12Texture_methods, .getsets = D3D12Texture_getsets})
KALVOREN_VIEW_DEFINE(D3D12Shader, {.init = viewConstructor<D3D12Shader>(), .methods = D3D12Shader_methods, .getsets = D3D12Shader_getsets})
KALVOREN_VIEW_DEFINE(D3D12Command, {.init = viewConstructor<D3D12Command>(), .methods = D3D12CommandView::methods, .getsets = D3D12CommandView::getsets})
KALVOREN_VIEW_DEFINE(D3D12Compute, {.init = viewConstructor<D3D12Compute>(), .methods = D3D12ComputeView::methods, .getsets = D3D12ComputeView::getsets})
KALVOREN_VIEW_DEFINE(D3D12Kernel,
	{.init = viewConstructor<D3D12Kernel>(), .methods = SignedView<D3D12Kernel>::methods, .getsets = SignedView<D3D12Kernel>::getsets})
KALVOREN_VIEW_DEFINE(D3D12Pipeline,
	{.init = viewConstructor<D3D12Pipeline>(), .methods = SignedView<D3D12Pipeline>::methods, .getsets = SignedView<D3D12Pipeline>::getsets})
KALVOREN_VIEW_DEFINE(D3D12Traversal,
	{.init = viewConstructor<D3D12Traversal>(), .methods = SignedView<D3D12Traversal>::methods, .getsets = SignedView<D3D12Traversal>::getsets})
KALVOREN_VIEW_DEFINE(D3D12Tracing, {.init = viewConstructor<D3D12Tracing>(), .methods = D3D12Tracing_methods, .getsets = D3D12Tracing_getsets})
