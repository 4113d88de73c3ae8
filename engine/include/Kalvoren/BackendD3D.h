// The Direct3D 12 and Direct3D 11 classes: the engine's objects as Direct3D sees them.
//
// A context, device or surface keeps the native objects it runs on (DXGI factory, device, queue
// and command list, or the Direct3D 11 device context): the contexts' create takes them from the
// script, and a device or surface made from a Direct3D context takes the context's. The other
// native values are what their setters and create wrote, 0 until then; a DXGI format is the
// format's number. Nothing native is called.
#pragma once

#include <Kalvoren/Backend.h>

namespace Kalvoren {

// The DXGI_FORMAT number of an engine format, 0 (DXGI_FORMAT_UNKNOWN) for those without one.
KALVOREN_API uint32_t dxgiFormatOf(Format format);

// The slots of the device objects, the same in a context, a device and a surface of one API.
struct D3D12QueueSlots {
	enum : uint32_t { Factory, Device, Queue, Command, Next };
};
struct D3D11QueueSlots {
	enum : uint32_t { Factory, Device, Context, Next };
};

class D3D12Context;
class D3D11Context;

// A surface made from a context of its API takes the context's device objects. No Direct3D device
// is made on this platform, so a device has nothing to take.
template <> struct KALVOREN_API BackendForms<PlatformD3D12, Surface> {
	static void take(Surface &surface, const D3D12Context &context);
};
template <> struct KALVOREN_API BackendForms<PlatformD3D11, Surface> {
	static void take(Surface &surface, const D3D11Context &context);
};

/*
 * Direct3D 12: context, device, surface, target
 */
class KALVOREN_API D3D12Context : public Backend<PlatformD3D12, Context> {
	KALVOREN_BACKEND_CLASS(D3D12Context, Context)

	// An engine context over the script's device and queue: false when either is missing.
	bool create(ID3D12Device *device, ID3D12CommandQueue *queue);

	IDXGIFactory4 *getFactory() const { return getNative<IDXGIFactory4 *>(D3D12QueueSlots::Factory); }
	ID3D12Device *getDevice() const { return getNative<ID3D12Device *>(D3D12QueueSlots::Device); }
	ID3D12CommandQueue *getQueue() const { return getNative<ID3D12CommandQueue *>(D3D12QueueSlots::Queue); }
	ID3D12GraphicsCommandList *getCommand() const { return getNative<ID3D12GraphicsCommandList *>(D3D12QueueSlots::Command); }

	// No entry point is looked up without the interface; recorded in the journal.
	static void *getProcAddress(const char *name);
	// Whether a result code is an error (a failed HRESULT, negative); an error is logged.
	static bool error(uint32_t result);
};

class KALVOREN_API D3D12Device : public Backend<PlatformD3D12, Device> {
	KALVOREN_BACKEND_CLASS(D3D12Device, Device)

	// The resource state the engine records for a Direct3D 12 buffer or texture; other APIs'
	// objects have none, and the call is an error for them.
	void setBufferState(Buffer &buffer, uint32_t state);
	void setTextureState(Texture &texture, uint32_t state);

	ID3D12Device *getD3D12Device() const { return getNative<ID3D12Device *>(D3D12QueueSlots::Device); }
	ID3D12CommandQueue *getQueue() const { return getNative<ID3D12CommandQueue *>(D3D12QueueSlots::Queue); }
	ID3D12GraphicsCommandList *getCommand() const { return getNative<ID3D12GraphicsCommandList *>(D3D12QueueSlots::Command); }
};

class KALVOREN_API D3D12Surface : public Backend<PlatformD3D12, Surface> {
	KALVOREN_BACKEND_CLASS(D3D12Surface, Surface)

	IDXGIFactory4 *getFactory() const { return getNative<IDXGIFactory4 *>(D3D12QueueSlots::Factory); }
	ID3D12Device *getDevice() const { return getNative<ID3D12Device *>(D3D12QueueSlots::Device); }
	ID3D12CommandQueue *getQueue() const { return getNative<ID3D12CommandQueue *>(D3D12QueueSlots::Queue); }
	ID3D12GraphicsCommandList *getCommand() const { return getNative<ID3D12GraphicsCommandList *>(D3D12QueueSlots::Command); }

	void setSwapChain(IDXGISwapChain *swap_chain) { setNative(SwapChain, swap_chain); }
	IDXGISwapChain *getSwapChain() const { return getNative<IDXGISwapChain *>(SwapChain); }

	void setRenderTarget(ID3D12Resource *render_target) { setNative(RenderTarget, render_target); }
	void setDepthStencil(ID3D12Resource *depth_stencil) { setNative(DepthStencil, depth_stencil); }
	ID3D12Resource *getRenderTarget() const { return getNative<ID3D12Resource *>(RenderTarget); }
	ID3D12Resource *getDepthStencil() const { return getNative<ID3D12Resource *>(DepthStencil); }

	// CPU descriptor handles
	void setRenderTargetView(size_t render_target_view) { setNative(RenderTargetView, render_target_view); }
	void setDepthStencilView(size_t depth_stencil_view) { setNative(DepthStencilView, depth_stencil_view); }
	size_t getRenderTargetView() const { return getNative<size_t>(RenderTargetView); }
	size_t getDepthStencilView() const { return getNative<size_t>(DepthStencilView); }

	uint32_t getColorDXGIFormat() const { return isValidPtr() ? dxgiFormatOf(getColorFormat()) : 0; }
	uint32_t getDepthDXGIFormat() const { return isValidPtr() ? dxgiFormatOf(getDepthFormat()) : 0; }

private:
	enum : uint32_t { SwapChain = D3D12QueueSlots::Next, RenderTarget, DepthStencil, RenderTargetView, DepthStencilView };
};

class KALVOREN_API D3D12Target : public Backend<PlatformD3D12, Target> {
	KALVOREN_BACKEND_CLASS(D3D12Target, Target)

	// The target's array of render-target descriptor handles: none before the target is rendered.
	size_t *getRenderTargetViews() const { return getNative<size_t *>(RenderTargetViews); }
	size_t getDepthStencilView() const { return getNative<size_t>(DepthStencilView); }

private:
	enum : uint32_t { RenderTargetViews, DepthStencilView };
};

/*
 * Direct3D 12: resources
 */
class KALVOREN_API D3D12Buffer : public Backend<PlatformD3D12, Buffer> {
	KALVOREN_BACKEND_CLASS(D3D12Buffer, Buffer)

	// Takes the script's resource in its state: false for no resource. The engine learns no size
	// from it, so the generic buffer stays as it was. Recorded in the journal.
	bool create(Flags flags, ID3D12Resource *buffer, uint32_t state);

	ID3D12Resource *getD3D12Buffer() const { return getNative<ID3D12Resource *>(Resource); }
	size_t getUnorderedAccessView() const { return getNative<size_t>(UnorderedAccessView); }
	size_t getShaderResourceView() const { return getNative<size_t>(ShaderResourceView); }
	uint64_t getBufferAddress() const { return getNative<uint64_t>(BufferAddress); }
	void setBufferState(uint32_t state) { setNative(State, state); }
	uint32_t getBufferState() const { return getNative<uint32_t>(State); }
	void *getSharedHandle() const { return getNative<void *>(SharedHandle); }
	void *getInteropHandle() const { return getNative<void *>(InteropHandle); }

private:
	enum : uint32_t { Resource, UnorderedAccessView, ShaderResourceView, BufferAddress, State, SharedHandle, InteropHandle };
};

class KALVOREN_API D3D12Texture : public Backend<PlatformD3D12, Texture> {
	KALVOREN_BACKEND_CLASS(D3D12Texture, Texture)

	// Takes the script's resource in its state: false for no resource, or a type or format out of
	// range. The engine learns no size from it, so the generic texture stays as it was. Recorded
	// in the journal.
	bool create(Type type, ID3D12Resource *texture, uint32_t state, Flags flags = DefaultFlags, Format format = FormatUnknown);

	// The DXGI format given to create, else that of the texture's format.
	uint32_t getDXGIFormat() const;
	ID3D12Resource *getD3D12Texture() const { return getNative<ID3D12Resource *>(Resource); }
	size_t getShaderResourceView() const { return getNative<size_t>(ShaderResourceView); }
	size_t getRenderTargetView() const { return getNative<size_t>(RenderTargetView); }
	size_t getDepthStencilView() const { return getNative<size_t>(DepthStencilView); }
	size_t getUnorderedAccessView() const { return getNative<size_t>(UnorderedAccessView); }
	void setTextureState(uint32_t state) { setNative(State, state); }
	uint32_t getTextureState() const { return getNative<uint32_t>(State); }
	void *getSharedHandle() const { return getNative<void *>(SharedHandle); }
	void *getInteropHandle() const { return getNative<void *>(InteropHandle); }

private:
	enum : uint32_t { Resource, DXGIFormat, ShaderResourceView, RenderTargetView, DepthStencilView, UnorderedAccessView, State, SharedHandle, InteropHandle };
};

class KALVOREN_API D3D12Shader : public Backend<PlatformD3D12, Shader> {
	KALVOREN_BACKEND_CLASS(D3D12Shader, Shader)

	ID3DBlob *getShaderBlob() const { return getNative<ID3DBlob *>(Blob); }

private:
	enum : uint32_t { Blob };
};

/*
 * Direct3D 12: command, compute, kernel, pipeline, traversal, tracing
 */
class KALVOREN_API D3D12Command : public Backend<PlatformD3D12, Command> {
	KALVOREN_BACKEND_CLASS(D3D12Command, Command)

	ID3D12GraphicsCommandList *getD3D12Command() const { return getNative<ID3D12GraphicsCommandList *>(CommandList); }
	// Brings the native descriptor tables up to the recorded state; recorded in the journal.
	void update();

private:
	enum : uint32_t { CommandList };
};

class KALVOREN_API D3D12Compute : public Backend<PlatformD3D12, Compute> {
	KALVOREN_BACKEND_CLASS(D3D12Compute, Compute)

	ID3D12GraphicsCommandList *getCommand() const { return getNative<ID3D12GraphicsCommandList *>(CommandList); }
	void update();

private:
	enum : uint32_t { CommandList };
};

// The kernel, pipeline and traversal classes: a root signature each.
#define KALVOREN_D3D12_SIGNED_CLASS(KIND) \
	class KALVOREN_API D3D12##KIND : public Backend<PlatformD3D12, KIND> { \
		KALVOREN_BACKEND_CLASS(D3D12##KIND, KIND) \
		ID3D12RootSignature *getRootSignature() const { return getNative<ID3D12RootSignature *>(RootSignature); } \
\
	private: \
		enum : uint32_t { RootSignature }; \
	};
KALVOREN_D3D12_SIGNED_CLASS(Kernel)
KALVOREN_D3D12_SIGNED_CLASS(Pipeline)
KALVOREN_D3D12_SIGNED_CLASS(Traversal)
#undef KALVOREN_D3D12_SIGNED_CLASS

class KALVOREN_API D3D12Tracing : public Backend<PlatformD3D12, Tracing> {
	KALVOREN_BACKEND_CLASS(D3D12Tracing, Tracing)

	// The description of a geometry: none in the stand-in, which builds no structure.
	void *getGeometryDesc(uint32_t index) const;
	void *getBuildInputs() const { return getNative<void *>(BuildInputs); }
	void *getPrebuildInfo() const { return getNative<void *>(PrebuildInfo); }
	void *getBuildDesc() const { return getNative<void *>(BuildDesc); }
	// The buffer that holds the structure: one Direct3D 12 buffer per tracing, made at the first
	// call and shared by every call after it. Empty for an empty tracing.
	Buffer getTracingBuffer();
	size_t getShaderResourceView() const { return getNative<size_t>(ShaderResourceView); }

private:
	enum : uint32_t { BuildInputs, PrebuildInfo, BuildDesc, ShaderResourceView };
};

/*
 * Direct3D 11
 */
class KALVOREN_API D3D11Buffer : public Backend<PlatformD3D11, Buffer> {
	KALVOREN_BACKEND_CLASS(D3D11Buffer, Buffer)

	// Takes the script's buffer: false for no buffer. The generic buffer stays as it was.
	// Recorded in the journal.
	bool create(Flags flags, ID3D11Buffer *buffer);

	ID3D11Buffer *getD3D11Buffer() const { return getNative<ID3D11Buffer *>(NativeBuffer); }
	ID3D11UnorderedAccessView *getUnorderedAccessView() const { return getNative<ID3D11UnorderedAccessView *>(UnorderedAccessView); }
	ID3D11ShaderResourceView *getShaderResourceView() const { return getNative<ID3D11ShaderResourceView *>(ShaderResourceView); }
	void *getInteropHandle() const { return getNative<void *>(InteropHandle); }

private:
	enum : uint32_t { NativeBuffer, UnorderedAccessView, ShaderResourceView, InteropHandle };
};

class KALVOREN_API D3D11Context : public Backend<PlatformD3D11, Context> {
	KALVOREN_BACKEND_CLASS(D3D11Context, Context)

	// An engine context over the script's device: false for none. Its device context is the
	// device's immediate context, which only the interface gives, so it stays 0 here.
	bool create(ID3D11Device *device);

	IDXGIFactory *getFactory() const { return getNative<IDXGIFactory *>(D3D11QueueSlots::Factory); }
	ID3D11Device *getDevice() const { return getNative<ID3D11Device *>(D3D11QueueSlots::Device); }
	ID3D11DeviceContext *getD3D11Context() const { return getNative<ID3D11DeviceContext *>(D3D11QueueSlots::Context); }

	static void *getProcAddress(const char *name);
	static bool error(uint32_t result);
};

class KALVOREN_API D3D11Device : public Backend<PlatformD3D11, Device> {
	KALVOREN_BACKEND_CLASS(D3D11Device, Device)

	ID3D11Device *getD3D11Device() const { return getNative<ID3D11Device *>(D3D11QueueSlots::Device); }
	ID3D11DeviceContext *getCommand() const { return getNative<ID3D11DeviceContext *>(D3D11QueueSlots::Context); }
};

class KALVOREN_API D3D11Shader : public Backend<PlatformD3D11, Shader> {
	KALVOREN_BACKEND_CLASS(D3D11Shader, Shader)

	void *getD3D11Shader() const { return getNative<void *>(NativeShader); }
	ID3DBlob *getShaderBlob() const { return getNative<ID3DBlob *>(Blob); }

private:
	enum : uint32_t { NativeShader, Blob };
};

class KALVOREN_API D3D11Surface : public Backend<PlatformD3D11, Surface> {
	KALVOREN_BACKEND_CLASS(D3D11Surface, Surface)

	IDXGIFactory *getFactory() const { return getNative<IDXGIFactory *>(D3D11QueueSlots::Factory); }
	ID3D11Device *getDevice() const { return getNative<ID3D11Device *>(D3D11QueueSlots::Device); }
	ID3D11DeviceContext *getContext() const { return getNative<ID3D11DeviceContext *>(D3D11QueueSlots::Context); }

	void setSwapChain(IDXGISwapChain *swap_chain) { setNative(SwapChain, swap_chain); }
	IDXGISwapChain *getSwapChain() const { return getNative<IDXGISwapChain *>(SwapChain); }

	void setRenderTarget(ID3D11Texture2D *render_target) { setNative(RenderTarget, render_target); }
	void setDepthStencil(ID3D11Texture2D *depth_stencil) { setNative(DepthStencil, depth_stencil); }
	ID3D11Texture2D *getRenderTarget() const { return getNative<ID3D11Texture2D *>(RenderTarget); }
	ID3D11Texture2D *getDepthStencil() const { return getNative<ID3D11Texture2D *>(DepthStencil); }

	void setRenderTargetView(ID3D11RenderTargetView *render_target_view) { setNative(RenderTargetView, render_target_view); }
	void setDepthStencilView(ID3D11DepthStencilView *depth_stencil_view) { setNative(DepthStencilView, depth_stencil_view); }
	ID3D11RenderTargetView *getRenderTargetView() const { return getNative<ID3D11RenderTargetView *>(RenderTargetView); }
	ID3D11DepthStencilView *getDepthStencilView() const { return getNative<ID3D11DepthStencilView *>(DepthStencilView); }

	uint32_t getColorDXGIFormat() const { return isValidPtr() ? dxgiFormatOf(getColorFormat()) : 0; }
	uint32_t getDepthDXGIFormat() const { return isValidPtr() ? dxgiFormatOf(getDepthFormat()) : 0; }

private:
	enum : uint32_t { SwapChain = D3D11QueueSlots::Next, RenderTarget, DepthStencil, RenderTargetView, DepthStencilView };
};

class KALVOREN_API D3D11Target : public Backend<PlatformD3D11, Target> {
	KALVOREN_BACKEND_CLASS(D3D11Target, Target)

	ID3D11RenderTargetView **getRenderTargetViews() const { return getNative<ID3D11RenderTargetView **>(RenderTargetViews); }
	ID3D11DepthStencilView *getDepthStencilView() const { return getNative<ID3D11DepthStencilView *>(DepthStencilView); }

private:
	enum : uint32_t { RenderTargetViews, DepthStencilView };
};

class KALVOREN_API D3D11Texture : public Backend<PlatformD3D11, Texture> {
	KALVOREN_BACKEND_CLASS(D3D11Texture, Texture)

	// Takes the script's texture: false for no texture, or a type or format out of range. The
	// generic texture stays as it was. Recorded in the journal.
	bool create(Type type, ID3D11Texture2D *texture, Flags flags = DefaultFlags, Format format = FormatUnknown);

	uint32_t getDXGIFormat() const;
	ID3D11Texture2D *getD3D11Texture() const { return getNative<ID3D11Texture2D *>(NativeTexture); }
	ID3D11ShaderResourceView *getShaderResourceView() const { return getNative<ID3D11ShaderResourceView *>(ShaderResourceView); }
	ID3D11RenderTargetView *getRenderTargetView() const { return getNative<ID3D11RenderTargetView *>(RenderTargetView); }
	ID3D11DepthStencilView *getDepthStencilView() const { return getNative<ID3D11DepthStencilView *>(DepthStencilView); }
	ID3D11UnorderedAccessView *getUnorderedAccessView() const { return getNative<ID3D11UnorderedAccessView *>(UnorderedAccessView); }
	void *getInteropHandle() const { return getNative<void *>(InteropHandle); }

private:
	enum : uint32_t { NativeTexture, DXGIFormat, ShaderResourceView, RenderTargetView, DepthStencilView, UnorderedAccessView, InteropHandle };
};

} // namespace Kalvoren
