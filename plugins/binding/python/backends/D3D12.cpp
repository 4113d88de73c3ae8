/*
 * Exposes the Direct3D 12 views to Python: native interfaces travel as integer addresses,
 * descriptor handles as size_t values and resource states as uint32_t. The member tables are built
 * at compile time, some directly and some through the shared templates recorderMembers and
 * signed_members, and the handle definitions at the end join each table with its constructor.
 * Calls that take arguments go through a lambda that receives the parsed values and forwards them
 * to the engine's view, while plain getters use memberCall. State can be set from two sides, on
 * the device for a given resource or on the buffer or texture view itself.
 */
#include "backends/D3D12.h"

namespace Kalvoren {

namespace {

/*
 * Context, device, surface, target
 */
constexpr auto D3D12Context_members = classMembers(
	familyUpcast<D3D12Context>(),
	method<"D3D12Context::create">(overload<"(ID3D12Device* device, ID3D12CommandQueue* queue) -> bool", "nn">(
		[](D3D12Context &view, ID3D12Device *device, ID3D12CommandQueue *queue) { return view.create(device, queue); })),
	accessor<"getFactory", "(void) -> IDXGIFactory4*", "factory">(memberCall<&D3D12Context::getFactory>),
	accessor<"getDevice", "(void) -> ID3D12Device*", "device">(memberCall<&D3D12Context::getDevice>),
	accessor<"getQueue", "(void) -> ID3D12CommandQueue*", "queue">(memberCall<&D3D12Context::getQueue>),
	accessor<"getCommand", "(void) -> ID3D12GraphicsCommandList*", "command">(memberCall<&D3D12Context::getCommand>),
	contextStatics<D3D12Context, "D3D12Context::getProcAddress", "D3D12Context::error">());

// Both state methods take the generic Buffer or Texture, so a caller need not convert to
// D3D12Buffer or D3D12Texture first. The state is passed to the engine as the number given. The
// native device is getD3D12Device because getDevice is the upcast in this table.
constexpr auto D3D12Device_members = classMembers(
	familyUpcast<D3D12Device>(),
	method<"D3D12Device::setBufferState">(overload<"(Buffer buffer, uint32_t state) -> void", "OI">(
		[](D3D12Device &device, Buffer &buffer, uint32_t state) { device.setBufferState(buffer, state); })),
	method<"D3D12Device::setTextureState">(overload<"(Texture texture, uint32_t state) -> void", "OI">(
		[](D3D12Device &device, Texture &texture, uint32_t state) { device.setTextureState(texture, state); })),
	accessor<"getD3D12Device", "(void) -> ID3D12Device*", "d3d12_device">(memberCall<&D3D12Device::getD3D12Device>),
	accessor<"getQueue", "(void) -> ID3D12CommandQueue*", "queue">(memberCall<&D3D12Device::getQueue>),
	accessor<"getCommand", "(void) -> ID3D12GraphicsCommandList*", "command">(memberCall<&D3D12Device::getCommand>));

// Adds the one form the family constructor lacks: a D3D12Context is no Surface, so it needs its
// own overload. The "O" letter takes the Python object, which the lambda receives as a
// D3D12Context reference.
constexpr initproc D3D12Surface_init = viewConstructor<D3D12Surface>(overload<"(D3D12Context context)", "O">([](D3D12Context &context) { return D3D12Surface(context); }));
// Render target and depth stencil come in two forms that must not be mixed up: setRenderTarget
// takes the address of an ID3D12Resource, setRenderTargetView a descriptor handle stated as
// size_t. The handle is still parsed with "n" as a pointer and then turned back by nativeValue:
// the Python int 4096 becomes the address 0x1000 and reaches the engine as the size_t 4096. That
// lets a value from render_target_view go back in unchanged.
constexpr auto D3D12Surface_members = classMembers(
	familyUpcast<D3D12Surface>(),
	accessor<"getFactory", "(void) -> IDXGIFactory4*", "factory">(memberCall<&D3D12Surface::getFactory>),
	accessor<"getDevice", "(void) -> ID3D12Device*", "device">(memberCall<&D3D12Surface::getDevice>),
	accessor<"getQueue", "(void) -> ID3D12CommandQueue*", "queue">(memberCall<&D3D12Surface::getQueue>),
	accessor<"getCommand", "(void) -> ID3D12GraphicsCommandList*", "command">(memberCall<&D3D12Surface::getCommand>),
	nativeSetter<&D3D12Surface::setSwapChain, "D3D12Surface::setSwapChain", "(IDXGISwapChain* swap_chain) -> void">(),
	accessor<"getSwapChain", "(void) -> IDXGISwapChain*", "swap_chain">(memberCall<&D3D12Surface::getSwapChain>),
	nativeSetter<&D3D12Surface::setRenderTarget, "D3D12Surface::setRenderTarget", "(ID3D12Resource* render_target) -> void">(),
	nativeSetter<&D3D12Surface::setDepthStencil, "D3D12Surface::setDepthStencil", "(ID3D12Resource* depth_stencil) -> void">(),
	accessor<"getRenderTarget", "(void) -> ID3D12Resource*", "render_target">(memberCall<&D3D12Surface::getRenderTarget>),
	accessor<"getDepthStencil", "(void) -> ID3D12Resource*", "depth_stencil">(memberCall<&D3D12Surface::getDepthStencil>),
	nativeSetter<&D3D12Surface::setRenderTargetView, "D3D12Surface::setRenderTargetView", "(size_t render_target_view) -> void">(),
	nativeSetter<&D3D12Surface::setDepthStencilView, "D3D12Surface::setDepthStencilView", "(size_t depth_stencil_view) -> void">(),
	accessor<"getRenderTargetView", "(void) -> size_t", "render_target_view">(memberCall<&D3D12Surface::getRenderTargetView>),
	accessor<"getDepthStencilView", "(void) -> size_t", "depth_stencil_view">(memberCall<&D3D12Surface::getDepthStencilView>),
	accessor<"getColorDXGIFormat", "(void) -> uint32_t", "color_dxgi_format">(memberCall<&D3D12Surface::getColorDXGIFormat>),
	accessor<"getDepthDXGIFormat", "(void) -> uint32_t", "depth_dxgi_format">(memberCall<&D3D12Surface::getDepthDXGIFormat>));

// The two results are of different depth: render_target_views is the address of an array of
// descriptor handles, which has to be read through, while depth_stencil_view is the handle value
// itself. No count comes with the array in this table.
constexpr auto D3D12Target_members = classMembers(
	familyUpcast<D3D12Target>(),
	accessor<"getRenderTargetViews", "(void) -> size_t*", "render_target_views">(memberCall<&D3D12Target::getRenderTargetViews>),
	accessor<"getDepthStencilView", "(void) -> size_t", "depth_stencil_view">(memberCall<&D3D12Target::getDepthStencilView>));

/*
 * Resources
 */
constexpr auto D3D12Buffer_members = classMembers(
	familyUpcast<D3D12Buffer>(),
	method<"D3D12Buffer::create">(overload<"(Buffer.Flags flags, ID3D12Resource* buffer, uint32_t state) -> bool", "InI">(
		[](D3D12Buffer &view, Buffer::Flags flags, ID3D12Resource *buffer, uint32_t state) { return view.create(flags, buffer, state); })),
	accessor<"getD3D12Buffer", "(void) -> ID3D12Resource*", "d3d12_buffer">(memberCall<&D3D12Buffer::getD3D12Buffer>),
	accessor<"getUnorderedAccessView", "(void) -> size_t", "unordered_access_view">(memberCall<&D3D12Buffer::getUnorderedAccessView>),
	accessor<"getShaderResourceView", "(void) -> size_t", "shader_resource_view">(memberCall<&D3D12Buffer::getShaderResourceView>),
	accessor<"getBufferAddress", "(void) -> uint64_t", "buffer_address">(memberCall<&D3D12Buffer::getBufferAddress>),
	method<"D3D12Buffer::setBufferState">(overload<"(uint32_t state) -> void", "I">([](D3D12Buffer &view, uint32_t state) { view.setBufferState(state); })),
	accessor<"getBufferState", "(void) -> uint32_t", "buffer_state">(memberCall<&D3D12Buffer::getBufferState>),
	accessor<"getSharedHandle", "(void) -> void*", "shared_handle">(memberCall<&D3D12Buffer::getSharedHandle>),
	accessor<"getInteropHandle", "(void) -> void*", "interop_handle">(memberCall<&D3D12Buffer::getInteropHandle>));

// The letters "InI|II" require type, texture and state; flags and format may be left out and
// become DefaultFlags and FormatUnknown. The state comes before the flags, so the third positional
// argument means something else than in D3D11Texture.create: there it is the flags, here the
// state. Code that serves both APIs must not share one positional call. Later state changes go
// through setTextureState, a method, and are read back by texture_state.
constexpr auto D3D12Texture_members = classMembers(
	familyUpcast<D3D12Texture>(),
	method<"D3D12Texture::create">(
		overload<"(Texture.Type type, ID3D12Resource* texture, uint32_t state, Texture.Flags flags, Format format) -> bool", "InI|II",
			Texture::DefaultFlags, FormatUnknown>([](D3D12Texture &view, Texture::Type type, ID3D12Resource *texture, uint32_t state,
													  Texture::Flags flags, Format format) { return view.create(type, texture, state, flags, format); })),
	accessor<"getDXGIFormat", "(void) -> uint32_t", "dxgi_format">(memberCall<&D3D12Texture::getDXGIFormat>),
	accessor<"getD3D12Texture", "(void) -> ID3D12Resource*", "d3d12_texture">(memberCall<&D3D12Texture::getD3D12Texture>),
	accessor<"getShaderResourceView", "(void) -> size_t", "shader_resource_view">(memberCall<&D3D12Texture::getShaderResourceView>),
	accessor<"getRenderTargetView", "(void) -> size_t", "render_target_view">(memberCall<&D3D12Texture::getRenderTargetView>),
	accessor<"getDepthStencilView", "(void) -> size_t", "depth_stencil_view">(memberCall<&D3D12Texture::getDepthStencilView>),
	accessor<"getUnorderedAccessView", "(void) -> size_t", "unordered_access_view">(memberCall<&D3D12Texture::getUnorderedAccessView>),
	method<"D3D12Texture::setTextureState">(
		overload<"(uint32_t state) -> void", "I">([](D3D12Texture &view, uint32_t state) { view.setTextureState(state); })),
	accessor<"getTextureState", "(void) -> uint32_t", "texture_state">(memberCall<&D3D12Texture::getTextureState>),
	accessor<"getSharedHandle", "(void) -> void*", "shared_handle">(memberCall<&D3D12Texture::getSharedHandle>),
	accessor<"getInteropHandle", "(void) -> void*", "interop_handle">(memberCall<&D3D12Texture::getInteropHandle>));

// Only the compiled blob is offered: Direct3D 12 has no shader object per stage, as the bytecode
// goes into the pipeline state.
constexpr auto D3D12Shader_members = classMembers(
	familyUpcast<D3D12Shader>(),
	accessor<"getShaderBlob", "(void) -> ID3DBlob*", "shader_blob">(memberCall<&D3D12Shader::getShaderBlob>));

/*
 * Command, compute, kernel, pipeline, traversal, tracing
 */
// The command and compute views: their command list (named apart) and update.
template <class View> constexpr auto recorderMembers(const AccessorRow &command_list, const MethodDef &update) {
	// The upcast has to stay the first entry, as in the other view tables. Both rows are
	// temporaries in the callers below, so the result must hold their contents and not refer to
	// them; a constexpr table could not keep such pointers.
	return classMembers(familyUpcast<View>(), command_list, update);
}
// getCommand is the upcast to the generic Command here, so the native list is getD3D12Command with
// the property d3d12_command. An overload without arguments, such as update, has no parse letters.
constexpr auto D3D12Command_members = recorderMembers<D3D12Command>(
	accessor<"getD3D12Command", "(void) -> ID3D12GraphicsCommandList*", "d3d12_command">(memberCall<&D3D12Command::getD3D12Command>),
	method<"D3D12Command::update">(overload<"(void) -> void">([](D3D12Command &view) { view.update(); })));
// The upcast is getCompute, which leaves getCommand free for the native command list. The same
// name therefore returns a generic Command on D3D12Command but an address here.
constexpr auto D3D12Compute_members = recorderMembers<D3D12Compute>(
	accessor<"getCommand", "(void) -> ID3D12GraphicsCommandList*", "command">(memberCall<&D3D12Compute::getCommand>),
	method<"D3D12Compute::update">(overload<"(void) -> void">([](D3D12Compute &view) { view.update(); })));

// The kernel, pipeline and traversal views: a root signature each.
template <class View>
constexpr auto signed_members = classMembers(familyUpcast<View>(),
	accessor<"getRootSignature", "(void) -> ID3D12RootSignature*", "root_signature">(memberCall<&View::getRootSignature>));

// Descriptions and build data are stated as void*, so Python gets addresses and must know the
// structure behind them. getGeometryDesc passes its index to the engine as given. tracing_buffer
// is the exception: it yields a generic Buffer object, which D3D12Buffer(tracing.tracing_buffer)
// converts when the native resource or its handles are wanted.
constexpr auto D3D12Tracing_members = classMembers(
	familyUpcast<D3D12Tracing>(),
	method<"D3D12Tracing::getGeometryDesc">(
		overload<"(uint32_t index) -> void*", "I">([](D3D12Tracing &view, uint32_t index) { return view.getGeometryDesc(index); })),
	accessor<"getBuildInputs", "(void) -> void*", "build_inputs">(memberCall<&D3D12Tracing::getBuildInputs>),
	accessor<"getPrebuildInfo", "(void) -> void*", "prebuild_info">(memberCall<&D3D12Tracing::getPrebuildInfo>),
	accessor<"getBuildDesc", "(void) -> void*", "build_desc">(memberCall<&D3D12Tracing::getBuildDesc>),
	accessor<"getTracingBuffer", "(void) -> Buffer", "tracing_buffer">(memberCall<&D3D12Tracing::getTracingBuffer>),
	accessor<"getShaderResourceView", "(void) -> size_t", "shader_resource_view">(memberCall<&D3D12Tracing::getShaderResourceView>));

} // namespace

} // namespace Kalvoren

// The device and the surface have extra constructor forms, the rest only convert from their
// family. Kernel, pipeline and traversal name their signed_members instance directly, and both
// mentions in one definition must carry that same view, since its getters are bound to the view's
// class. The order init, methods, getsets follows the fields and cannot be changed freely.
KALVOREN_HANDLE_DEFINE(D3D12Context, {.init = viewConstructor<D3D12Context>(), .methods = D3D12Context_members.methods, .getsets = D3D12Context_members.getsets})
KALVOREN_HANDLE_DEFINE(D3D12Device, {.init = deviceConstructor<D3D12Device>(), .methods = D3D12Device_members.methods, .getsets = D3D12Device_members.getsets})
KALVOREN_HANDLE_DEFINE(D3D12Surface, {.init = D3D12Surface_init, .methods = D3D12Surface_members.methods, .getsets = D3D12Surface_members.getsets})
KALVOREN_HANDLE_DEFINE(D3D12Target, {.init = viewConstructor<D3D12Target>(), .methods = D3D12Target_members.methods, .getsets = D3D12Target_members.getsets})
KALVOREN_HANDLE_DEFINE(D3D12Buffer, {.init = viewConstructor<D3D12Buffer>(), .methods = D3D12Buffer_members.methods, .getsets = D3D12Buffer_members.getsets})
KALVOREN_HANDLE_DEFINE(D3D12Texture, {.init = viewConstructor<D3D12Texture>(), .methods = D3D12Texture_members.methods, .getsets = D3D12Texture_members.getsets})
KALVOREN_HANDLE_DEFINE(D3D12Shader, {.init = viewConstructor<D3D12Shader>(), .methods = D3D12Shader_members.methods, .getsets = D3D12Shader_members.getsets})
KALVOREN_HANDLE_DEFINE(D3D12Command, {.init = viewConstructor<D3D12Command>(), .methods = D3D12Command_members.methods, .getsets = D3D12Command_members.getsets})
KALVOREN_HANDLE_DEFINE(D3D12Compute, {.init = viewConstructor<D3D12Compute>(), .methods = D3D12Compute_members.methods, .getsets = D3D12Compute_members.getsets})
KALVOREN_HANDLE_DEFINE(D3D12Kernel,
	{.init = viewConstructor<D3D12Kernel>(), .methods = signed_members<D3D12Kernel>.methods, .getsets = signed_members<D3D12Kernel>.getsets})
KALVOREN_HANDLE_DEFINE(D3D12Pipeline,
	{.init = viewConstructor<D3D12Pipeline>(), .methods = signed_members<D3D12Pipeline>.methods, .getsets = signed_members<D3D12Pipeline>.getsets})
KALVOREN_HANDLE_DEFINE(D3D12Traversal,
	{.init = viewConstructor<D3D12Traversal>(), .methods = signed_members<D3D12Traversal>.methods, .getsets = signed_members<D3D12Traversal>.getsets})
KALVOREN_HANDLE_DEFINE(D3D12Tracing, {.init = viewConstructor<D3D12Tracing>(), .methods = D3D12Tracing_members.methods, .getsets = D3D12Tracing_members.getsets})
