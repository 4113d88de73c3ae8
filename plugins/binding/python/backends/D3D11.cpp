/*
 * Exposes the Direct3D 11 views to Python, with native COM objects crossing the border as plain
 * integer addresses. A call is matched against its overload's parse letters, the lambda receives
 * typed engine values, and the engine's view does the work; getters take the shorter path through
 * memberCall. Buffer, context and texture can also wrap an existing native object through create,
 * and the surface takes native objects through its setters. The tables are constants of this file,
 * read by the handle definitions at its end.
 */
#include "backends/D3D11.h"

namespace Kalvoren {

namespace {

constexpr auto D3D11Buffer_members = classMembers(
	familyUpcast<D3D11Buffer>(),
	method<"D3D11Buffer::create">(overload<"(Buffer.Flags flags, ID3D11Buffer* buffer) -> bool", "In">(
		[](D3D11Buffer &view, Buffer::Flags flags, ID3D11Buffer *buffer) { return view.create(flags, buffer); })),
	accessor<"getD3D11Buffer", "(void) -> ID3D11Buffer*", "d3d11_buffer">(memberCall<&D3D11Buffer::getD3D11Buffer>),
	accessor<"getUnorderedAccessView", "(void) -> ID3D11UnorderedAccessView*", "unordered_access_view">(memberCall<&D3D11Buffer::getUnorderedAccessView>),
	accessor<"getShaderResourceView", "(void) -> ID3D11ShaderResourceView*", "shader_resource_view">(memberCall<&D3D11Buffer::getShaderResourceView>),
	accessor<"getInteropHandle", "(void) -> void*", "interop_handle">(memberCall<&D3D11Buffer::getInteropHandle>));

// create needs only the device, while factory, device and device context are each read back by a
// getter. The device context is getD3D11Context because getContext is the upcast in this table.
constexpr auto D3D11Context_members = classMembers(
	familyUpcast<D3D11Context>(),
	method<"D3D11Context::create">(
		overload<"(ID3D11Device* device) -> bool", "n">([](D3D11Context &view, ID3D11Device *device) { return view.create(device); })),
	accessor<"getFactory", "(void) -> IDXGIFactory*", "factory">(memberCall<&D3D11Context::getFactory>),
	accessor<"getDevice", "(void) -> ID3D11Device*", "device">(memberCall<&D3D11Context::getDevice>),
	accessor<"getD3D11Context", "(void) -> ID3D11DeviceContext*", "d3d11_context">(memberCall<&D3D11Context::getD3D11Context>),
	contextStatics<D3D11Context, "D3D11Context::getProcAddress", "D3D11Context::error">());

// getDevice is the upcast to the generic Device here, so the native device is getD3D11Device. In
// the context and surface tables, whose upcasts have other names, getDevice returns the native
// device.
constexpr auto D3D11Device_members = classMembers(
	familyUpcast<D3D11Device>(),
	accessor<"getD3D11Device", "(void) -> ID3D11Device*", "d3d11_device">(memberCall<&D3D11Device::getD3D11Device>),
	accessor<"getCommand", "(void) -> ID3D11DeviceContext*", "command">(memberCall<&D3D11Device::getCommand>));

// Direct3D 11 has a separate interface for each shader stage, so the shader is stated as void*;
// the caller must know the stage before casting the address.
constexpr auto D3D11Shader_members = classMembers(
	familyUpcast<D3D11Shader>(),
	accessor<"getD3D11Shader", "(void) -> void*", "d3d11_shader">(memberCall<&D3D11Shader::getD3D11Shader>),
	accessor<"getShaderBlob", "(void) -> ID3DBlob*", "shader_blob">(memberCall<&D3D11Shader::getShaderBlob>));

// A context is not of the Surface family, so the family constructor alone could not take it. This
// extra form builds a surface from a D3D11Context, and the handle definition below must use this
// constant instead of a bare viewConstructor.
constexpr initproc D3D11Surface_init = viewConstructor<D3D11Surface>(overload<"(D3D11Context context)", "O">([](D3D11Context &context) { return D3D11Surface(context); }));
// The setters are methods only; the property of the same value comes from its getter's row. Their
// lines name pointers throughout, for which nativeSetter casts the address straight to the
// setter's parameter type. getContext returns the native ID3D11DeviceContext here, since the
// upcast of a surface is getSurface.
constexpr auto D3D11Surface_members = classMembers(
	familyUpcast<D3D11Surface>(),
	accessor<"getFactory", "(void) -> IDXGIFactory*", "factory">(memberCall<&D3D11Surface::getFactory>),
	accessor<"getDevice", "(void) -> ID3D11Device*", "device">(memberCall<&D3D11Surface::getDevice>),
	accessor<"getContext", "(void) -> ID3D11DeviceContext*", "context">(memberCall<&D3D11Surface::getContext>),
	nativeSetter<&D3D11Surface::setSwapChain, "D3D11Surface::setSwapChain", "(IDXGISwapChain* swap_chain) -> void">(),
	accessor<"getSwapChain", "(void) -> IDXGISwapChain*", "swap_chain">(memberCall<&D3D11Surface::getSwapChain>),
	nativeSetter<&D3D11Surface::setRenderTarget, "D3D11Surface::setRenderTarget", "(ID3D11Texture2D* render_target) -> void">(),
	nativeSetter<&D3D11Surface::setDepthStencil, "D3D11Surface::setDepthStencil", "(ID3D11Texture2D* depth_stencil) -> void">(),
	accessor<"getRenderTarget", "(void) -> ID3D11Texture2D*", "render_target">(memberCall<&D3D11Surface::getRenderTarget>),
	accessor<"getDepthStencil", "(void) -> ID3D11Texture2D*", "depth_stencil">(memberCall<&D3D11Surface::getDepthStencil>),
	nativeSetter<&D3D11Surface::setRenderTargetView, "D3D11Surface::setRenderTargetView", "(ID3D11RenderTargetView* render_target_view) -> void">(),
	nativeSetter<&D3D11Surface::setDepthStencilView, "D3D11Surface::setDepthStencilView", "(ID3D11DepthStencilView* depth_stencil_view) -> void">(),
	accessor<"getRenderTargetView", "(void) -> ID3D11RenderTargetView*", "render_target_view">(memberCall<&D3D11Surface::getRenderTargetView>),
	accessor<"getDepthStencilView", "(void) -> ID3D11DepthStencilView*", "depth_stencil_view">(memberCall<&D3D11Surface::getDepthStencilView>),
	accessor<"getColorDXGIFormat", "(void) -> uint32_t", "color_dxgi_format">(memberCall<&D3D11Surface::getColorDXGIFormat>),
	accessor<"getDepthDXGIFormat", "(void) -> uint32_t", "depth_dxgi_format">(memberCall<&D3D11Surface::getDepthDXGIFormat>));

// render_target_views is the address of an array of view pointers, not a view, and this table
// gives no count for it. depth_stencil_view is the view's own address.
constexpr auto D3D11Target_members = classMembers(
	familyUpcast<D3D11Target>(),
	accessor<"getRenderTargetViews", "(void) -> ID3D11RenderTargetView**", "render_target_views">(memberCall<&D3D11Target::getRenderTargetViews>),
	accessor<"getDepthStencilView", "(void) -> ID3D11DepthStencilView*", "depth_stencil_view">(memberCall<&D3D11Target::getDepthStencilView>));

// The bar in "In|II" makes flags and format optional, and the two template values after the
// letters fill them in order. create(type, texture) thus reaches the engine as create(type,
// texture, DefaultFlags, FormatUnknown), and a call with three arguments leaves only the format at
// its default. New optional parameters need both a letter after the bar and a default.
constexpr auto D3D11Texture_members = classMembers(
	familyUpcast<D3D11Texture>(),
	method<"D3D11Texture::create">(overload<"(Texture.Type type, ID3D11Texture2D* texture, Texture.Flags flags, Format format) -> bool", "In|II",
		Texture::DefaultFlags, FormatUnknown>([](D3D11Texture &view, Texture::Type type, ID3D11Texture2D *texture, Texture::Flags flags,
												  Format format) { return view.create(type, texture, flags, format); })),
	accessor<"getDXGIFormat", "(void) -> uint32_t", "dxgi_format">(memberCall<&D3D11Texture::getDXGIFormat>),
	accessor<"getD3D11Texture", "(void) -> ID3D11Texture2D*", "d3d11_texture">(memberCall<&D3D11Texture::getD3D11Texture>),
	accessor<"getShaderResourceView", "(void) -> ID3D11ShaderResourceView*", "shader_resource_view">(memberCall<&D3D11Texture::getShaderResourceView>),
	accessor<"getRenderTargetView", "(void) -> ID3D11RenderTargetView*", "render_target_view">(memberCall<&D3D11Texture::getRenderTargetView>),
	accessor<"getDepthStencilView", "(void) -> ID3D11DepthStencilView*", "depth_stencil_view">(memberCall<&D3D11Texture::getDepthStencilView>),
	accessor<"getUnorderedAccessView", "(void) -> ID3D11UnorderedAccessView*", "unordered_access_view">(memberCall<&D3D11Texture::getUnorderedAccessView>),
	accessor<"getInteropHandle", "(void) -> void*", "interop_handle">(memberCall<&D3D11Texture::getInteropHandle>));

} // namespace

} // namespace Kalvoren

// Two views differ from the plain family constructor: the device uses deviceConstructor, which
// also accepts a Context, Surface or Window, and the surface uses D3D11Surface_init. A new view
// needs a declaration in the header, a member table above and a definition here.
KALVOREN_HANDLE_DEFINE(D3D11Buffer, {.init = viewConstructor<D3D11Buffer>(), .methods = D3D11Buffer_members.methods, .getsets = D3D11Buffer_members.getsets})
KALVOREN_HANDLE_DEFINE(D3D11Context, {.init = viewConstructor<D3D11Context>(), .methods = D3D11Context_members.methods, .getsets = D3D11Context_members.getsets})
KALVOREN_HANDLE_DEFINE(D3D11Device, {.init = deviceConstructor<D3D11Device>(), .methods = D3D11Device_members.methods, .getsets = D3D11Device_members.getsets})
KALVOREN_HANDLE_DEFINE(D3D11Shader, {.init = viewConstructor<D3D11Shader>(), .methods = D3D11Shader_members.methods, .getsets = D3D11Shader_members.getsets})
KALVOREN_HANDLE_DEFINE(D3D11Surface, {.init = D3D11Surface_init, .methods = D3D11Surface_members.methods, .getsets = D3D11Surface_members.getsets})
KALVOREN_HANDLE_DEFINE(D3D11Target, {.init = viewConstructor<D3D11Target>(), .methods = D3D11Target_members.methods, .getsets = D3D11Target_members.getsets})
KALVOREN_HANDLE_DEFINE(D3D11Texture, {.init = viewConstructor<D3D11Texture>(), .methods = D3D11Texture_members.methods, .getsets = D3D11Texture_members.getsets})
