#include "backends/D3D11.h"

#include "backends/D3D.h"

namespace Kalvoren {

namespace {

const PyMethodDef D3D11Buffer_methods[] = {
	viewUpcast<D3D11Buffer>(),
	method<"D3D11Buffer::create">(overload<"(Buffer.Flags flags, ID3D11Buffer* buffer) -> bool", "In">(
		[](D3D11Buffer &view, Buffer::Flags flags, ID3D11Buffer *buffer) { return view.create(flags, buffer); })),
	viewGetter<&D3D11Buffer::getD3D11Buffer, "getD3D11Buffer", "ID3D11Buffer*">(),
	viewGetter<&D3D11Buffer::getUnorderedAccessView, "getUnorderedAccessView", "ID3D11UnorderedAccessView*">(),
	viewGetter<&D3D11Buffer::getShaderResourceView, "getShaderResourceView", "ID3D11ShaderResourceView*">(),
	viewGetter<&D3D11Buffer::getInteropHandle, "getInteropHandle", "void*">(),
};
const PyGetSetDef D3D11Buffer_getsets[] = {
	viewProperty<&D3D11Buffer::getD3D11Buffer, "d3d11_buffer">(),
	viewProperty<&D3D11Buffer::getUnorderedAccessView, "unordered_access_view">(),
	viewProperty<&D3D11Buffer::getShaderResourceView, "shader_resource_view">(),
	viewProperty<&D3D11Buffer::getInteropHandle, "interop_handle">(),
};

const PyMethodDef D3D11Context_methods[] = {
	viewUpcast<D3D11Context>(),
	method<"D3D11Context::create">(
		overload<"(ID3D11Device* device) -> bool", "n">([](D3D11Context &view, ID3D11Device *device) { return view.create(device); })),
	viewGetter<&D3D11Context::getFactory, "getFactory", "IDXGIFactory*">(),
	viewGetter<&D3D11Context::getDevice, "getDevice", "ID3D11Device*">(),
	viewGetter<&D3D11Context::getD3D11Context, "getD3D11Context", "ID3D11DeviceContext*">(),
	ContextStatics<D3D11Context>::getProcAddress(),
	ContextStatics<D3D11Context>::error(),
};
const PyGetSetDef D3D11Context_getsets[] = {
	viewProperty<&D3D11Context::getFactory, "factory">(),
	viewProperty<&D3D11Context::getDevice, "device">(),
	viewProperty<&D3D11Context::getD3D11Context, "d3d11_context">(),
};

const PyMethodDef D3D11Device_methods[] = {
	viewUpcast<D3D11Device>(),
	viewGetter<&D3D11Device::getD3D11Device, "getD3D11Device", "ID3D11Device*">(),
	viewGetter<&D3D11Device::getCommand, "getCommand", "ID3D11DeviceContext*">(),
};
const PyGetSetDef D3D11Device_getsets[] = {
	viewProperty<&D3D11Device::getD3D11Device, "d3d11_device">(),
	viewProperty<&D3D11Device::getCommand, "command">(),
};

const PyMethodDef D3D11Shader_methods[] = {
	viewUpcast<D3D11Shader>(),
	viewGetter<&D3D11Shader::getD3D11Shader, "getD3D11Shader", "void*">(),
	viewGetter<&D3D11Shader::getShaderBlob, "getShaderBlob", "ID3DBlob*">(),
};
const PyGetSetDef D3D11Shader_getsets[] = {
	viewProperty<&D3D11Shader::getD3D11Shader, "d3d11_shader">(),
	viewProperty<&D3D11Shader::getShaderBlob, "shader_blob">(),
};

const PyMethodDef D3D11Surface_methods[] = {
	viewUpcast<D3D11Surface>(),
	viewGetter<&D3D11Surface::getFactory, "getFactory", "IDXGIFactory*">(),
	viewGetter<&D3D11Surface::getDevice, "getDevice", "ID3D11Device*">(),
	viewGetter<&D3D11Surface::getContext, "getContext", "ID3D11DeviceContext*">(),
	nativeSetter<&D3D11Surface::setSwapChain, "setSwapChain", "IDXGISwapChain* swap_chain">(),
	viewGetter<&D3D11Surface::getSwapChain, "getSwapChain", "IDXGISwapChain*">(),
	nativeSetter<&D3D11Surface::setRenderTarget, "setRenderTarget", "ID3D11Texture2D* render_target">(),
	nativeSetter<&D3D11Surface::setDepthStencil, "setDepthStencil", "ID3D11Texture2D* depth_stencil">(),
	viewGetter<&D3D11Surface::getRenderTarget, "getRenderTarget", "ID3D11Texture2D*">(),
	viewGetter<&D3D11Surface::getDepthStencil, "getDepthStencil", "ID3D11Texture2D*">(),
	nativeSetter<&D3D11Surface::setRenderTargetView, "setRenderTargetView", "ID3D11RenderTargetView* render_target_view">(),
	nativeSetter<&D3D11Surface::setDepthStencilView, "setDepthStencilView", "ID3D11DepthStencilView* depth_stencil_view">(),
	viewGetter<&D3D11Surface::getRenderTargetView, "getRenderTargetView", "ID3D11RenderTargetView*">(),
	viewGetter<&D3D11Surface::getDepthStencilView, "getDepthStencilView", "ID3D11DepthStencilView*">(),
	viewGetter<&D3D11Surface::getColorDXGIFormat, "getColorDXGIFormat", "uint32_t">(),
	viewGetter<&D3D11Surface::getDepthDXGIFormat, "getDepthDXGIFormat", "uint32_t">(),
};
const PyGetSetDef D3D11Surface_getsets[] = {
	viewProperty<&D3D11Surface::getFactory, "factory">(),
	viewProperty<&D3D11Surface::getDevice, "device">(),
	viewProperty<&D3D11Surface::getContext, "context">(),
	viewProperty<&D3D11Surface::getSwapChain, "swap_chain">(),
	viewProperty<&D3D11Surface::getRenderTarget, "render_target">(),
	viewProperty<&D3D11Surface::getDepthStencil, "depth_stencil">(),
	viewProperty<&D3D11Surface::getRenderTargetView, "render_target_view">(),
	viewProperty<&D3D11Surface::getDepthStencilView, "depth_stencil_view">(),
	viewProperty<&D3D11Surface::getColorDXGIFormat, "color_dxgi_format">(),
	viewProperty<&D3D11Surface::getDepthDXGIFormat, "depth_dxgi_format">(),
};

const PyMethodDef D3D11Target_methods[] = {
	viewUpcast<D3D11Target>(),
	viewGetter<&D3D11Target::getRenderTargetViews, "getRenderTargetViews", "ID3D11RenderTargetView**">(),
	viewGetter<&D3D11Target::getDepthStencilView, "getDepthStencilView", "ID3D11DepthStencilView*">(),
};
const PyGetSetDef D3D11Target_getsets[] = {
	viewProperty<&D3D11Target::getRenderTargetViews, "render_target_views">(),
	viewProperty<&D3D11Target::getDepthStencilView, "depth_stencil_view">(),
};

const PyMethodDef D3D11Texture_methods[] = {
	viewUpcast<D3D11Texture>(),
	method<"D3D11Texture::create">(overload<"(Texture.Type type, ID3D11Texture2D* texture, Texture.Flags flags, Format format) -> bool", "In|II",
		Texture::DefaultFlags, FormatUnknown>([](D3D11Texture &view, Texture::Type type, ID3D11Texture2D *texture, Texture::Flags flags,
												  Format format) { return view.create(type, texture, flags, format); })),
	viewGetter<&D3D11Texture::getDXGIFormat, "getDXGIFormat", "uint32_t">(),
	viewGetter<&D3D11Texture::getD3D11Texture, "getD3D11Texture", "ID3D11Texture2D*">(),
	viewGetter<&D3D11Texture::getShaderResourceView, "getShaderResourceView", "ID3D11ShaderResourceView*">(),
	viewGetter<&D3D11Texture::getRenderTargetView, "getRenderTargetView", "ID3D11RenderTargetView*">(),
	viewGetter<&D3D11Texture::getDepthStencilView, "getDepthStencilView", "ID3D11DepthStencilView*">(),
	viewGetter<&D3D11Texture::getUnorderedAccessView, "getUnorderedAccessView", "ID3D11UnorderedAccessView*">(),
	viewGetter<&D3D11Texture::getInteropHandle, "getInteropHandle", "void*">(),
};
const PyGetSetDef D3D11Texture_getsets[] = {
	viewProperty<&D3D11Texture::getDXGIFormat, "dxgi_format">(),
	viewProperty<&D3D11Texture::getD3D11Texture, "d3d11_texture">(),
	viewProperty<&D3D11Texture::getShaderResourceView, "shader_resource_view">(),
	viewProperty<&D3D11Texture::getRenderTargetView, "render_target_view">(),
	viewProperty<&D3D11Texture::getDepthStencilView, "depth_stencil_view">(),
	viewProperty<&D3D11Texture::getUnorderedAccessView, "unordered_access_view">(),
	viewProperty<&D3D11Texture::getInteropHandle, "interop_handle">(),
};

} // namespace

} // namespace Kalvoren

KALVOREN_VIEW_DEFINE(D3D11Buffer, {.init = viewConstructor<D3D11Buffer>(), .methods = D3D11Buffer_methods, .getsets = D3D11Buffer_getsets})
KALVOREN_VIEW_DEFINE(D3D11Context, {.init = viewConstructor<D3D11Context>(), .methods = D3D11Context_methods, .getsets = D3D11Context_getsets})
KALVOREN_VIEW_DEFINE(D3D11Device, {.init = deviceConstructor<D3D11Device>(), .methods = D3D11Device_methods, .getsets = D3D11Device_getsets})
KALVOREN_VIEW_DEFINE(D3D11Shader, {.init = viewConstructor<D3D11Shader>(), .methods = D3D11Shader_methods, .getsets = D3D11Shader_getsets})
KALVOREN_VIEW_DEFINE(D3D11Surface,
	{.init = surfaceConstructor<D3D11Surface, D3D11Context>(), .methods = D3D11Surface_methods, .getsets = D3D11Surface_getsets})
KALVOREN_VIEW_DEFINE(D3D11Target, {.init = viewConstructor<D3D11Target>(), .methods = D3D11Target_methods, .getsets = D3D11Target_getsets})
KALVOREN_VIEW_DEFINE(D3D11Texture, {.init = viewConstructor<D3D11Texture>(), .methods = D3D11Texture_methods, .getsets = D3D11Texture_getsets})
