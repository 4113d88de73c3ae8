// What the twenty graphics classes share, so that each class file states only its own table:
//
//	// graphics/Kernel.h
//	#include <Kalvoren/Kernel.h>
//	#include "graphics/Graphics.h"
//	KALVOREN_HANDLE_DECLARE(Kernel)
//
//	// graphics/Kernel.cpp
//	constexpr initproc Kernel_init = graphicsConstructor<Kernel>();
//	constexpr auto Kernel_members = classMembers(GraphicsHead<Kernel>::platform(), ..., method<"Kernel::...">(...));
//	KALVOREN_HANDLE_DEFINE(Kernel, {.init = Kernel_init, .methods = Kernel_members.methods, .getsets = Kernel_members.getsets})
//
// A per-API class names its platform class as its base (KALVOREN_HANDLE_DECLARE(VKBuffer, Buffer))
// and so takes its place in that class's family below; the frame of runtime/HandleType.h gives
// every graphics class its object, slots, pointer methods and conversions.
#pragma once

#include <Python.h>

#include <Kalvoren/Format.h>
#include <Kalvoren/Platform.h>

#include "runtime/Accessor.h"
#include "runtime/HandleType.h"
#include "runtime/Wrapper.h"

#include <tuple>

namespace Kalvoren {

class Buffer;
class BufferTable;
class Command;
class Compute;
class Context;
class Device;
class Fence;
class Kernel;
class Pipeline;
class Query;
class Sampler;
class Shader;
class ShaderCompiler;
class Surface;
class Target;
class Texture;
class TextureTable;
class Tracing;
class Traversal;
class Window;

// What a clear reads at an address (an Address extent): one pixel of the format, none of one that
// is not a format.
inline size_t pixelBytes(Format format) { return getFormatPixelSize(format); }

// The closed family of each graphics class: the types an argument of the class may have besides
// the class itself, in the order they are tested. Nothing else passes, a script's subclass included.
#define KALVOREN_GRAPHICS_FAMILY(Class, ...) \
	template <> struct HandleFamily<Class> { \
		static constexpr auto members = handleFamily(__VA_ARGS__); \
	};
KALVOREN_GRAPHICS_FAMILY(Buffer, "D3D12Buffer", "D3D11Buffer", "MTLBuffer", "VKBuffer", "GLBuffer", "GLESBuffer", "CUBuffer", "HIPBuffer", "FUBuffer")
KALVOREN_GRAPHICS_FAMILY(BufferTable)
KALVOREN_GRAPHICS_FAMILY(Command, "D3D12Command", "MTLCommand", "VKCommand", "FUCommand")
KALVOREN_GRAPHICS_FAMILY(Compute, "D3D12Compute", "MTLCompute", "VKCompute", "FUCompute")
KALVOREN_GRAPHICS_FAMILY(Context, "D3D12Context", "D3D11Context", "MTLContext", "VKContext", "GLContext", "GLESContext", "WGContext",
	"CUContext", "HIPContext")
KALVOREN_GRAPHICS_FAMILY(Device, "D3D12Device", "D3D11Device", "MTLDevice", "VKDevice", "FUDevice")
KALVOREN_GRAPHICS_FAMILY(Fence, "VKFence", "FUFence")
KALVOREN_GRAPHICS_FAMILY(Kernel, "D3D12Kernel", "MTLKernel", "FUKernel")
KALVOREN_GRAPHICS_FAMILY(Pipeline, "D3D12Pipeline", "MTLPipeline", "FUPipeline")
KALVOREN_GRAPHICS_FAMILY(Query, "FUQuery")
KALVOREN_GRAPHICS_FAMILY(Sampler, "MTLSampler", "FUSampler")
KALVOREN_GRAPHICS_FAMILY(Shader, "ShaderCompiler", "D3D12Shader", "D3D11Shader", "MTLShader", "VKShader", "GLShader", "GLESShader",
	"CUShader", "HIPShader", "FUShader")
KALVOREN_GRAPHICS_FAMILY(ShaderCompiler)
KALVOREN_GRAPHICS_FAMILY(Surface, "D3D12Surface", "D3D11Surface", "MTLSurface", "VKSurface", "GLSurface", "GLESSurface")
KALVOREN_GRAPHICS_FAMILY(Target, "D3D12Target", "D3D11Target", "MTLTarget", "VKTarget", "GLTarget", "GLESTarget", "FUTarget")
KALVOREN_GRAPHICS_FAMILY(Texture, "D3D12Texture", "D3D11Texture", "MTLTexture", "VKTexture", "GLTexture", "GLESTexture", "CUTexture",
	"HIPTexture", "FUTexture")
KALVOREN_GRAPHICS_FAMILY(TextureTable)
KALVOREN_GRAPHICS_FAMILY(Tracing, "D3D12Tracing", "MTLTracing", "VKTracing", "FUTracing")
KALVOREN_GRAPHICS_FAMILY(Traversal, "D3D12Traversal", "FUTraversal")
KALVOREN_GRAPHICS_FAMILY(Window)
#undef KALVOREN_GRAPHICS_FAMILY

// The class name as compile-time text, for the constructor.
template <class Class> inline constexpr FixedString<sizeof(HandleClass<Class>::name)> className{HandleClass<Class>::name};

// The constructor of a graphics class: "(void)" whenever no positional argument is given (keywords
// alone are not looked at), then the class's own forms in order.
template <class Class, class... Forms> constexpr initproc graphicsConstructor(Forms... forms) {
	return constructor<className<Class>>(overload<"(void)">([] { return Class(); }), forms...);
}

// The constructor of a class built from an object of its base's family (ShaderCompiler from any
// Shader): exactly that one positional argument and no keyword takes the form; any other positional
// argument fails with a text that lists "(void)" alone; none builds the default object.
template <class Class, class Base> int fromBaseConstructor(PyObject *self, PyObject *args, PyObject *kwargs) {
	Py_ssize_t count = args != nullptr ? PyTuple_GET_SIZE(args) : 0;
	bool keywords = kwargs != nullptr && PyDict_GET_SIZE(kwargs) != 0;
	if(count == 1 && !keywords && PyType<Base>::check(PyTuple_GET_ITEM(args, 0))) {
		Base *base = PyType<Base>::self(PyTuple_GET_ITEM(args, 0));
		if(base == nullptr) return -1;
		return PyType<Class>::place(self, [&] { return Class(*base); });
	}
	if(count != 0) {
		static constexpr const char *lines[] = {"(void)"};
		pyUnknownArguments(HandleClass<Class>::name, true, lines, 1);
		return -1;
	}
	return PyType<Class>::place(self, [] { return Class(); });
}

// The head members that most graphics classes open with. The getters are accessor rows, each a
// method and the property over it; getPlatformName and getFormatName apply the module's free
// functions to the object's platform and format. The class file gives the heads of the other
// methods as literals: GraphicsHead<Buffer>::clear<"Buffer::clear">().
template <class Class> struct GraphicsHead {
	static constexpr AccessorRow platform() {
		return accessor<"getPlatform", "(void) -> Platform", "platform">([](Class &object) { return object.getPlatform(); });
	}
	static constexpr AccessorRow platform_name() {
		return accessor<"getPlatformName", "(void) -> const char*", "platform_name">(
			[](Class &object) { return Kalvoren::getPlatformName(object.getPlatform()); });
	}
	static constexpr AccessorRow index() { return accessor<"getIndex", "(void) -> uint32_t", "index">([](Class &object) { return object.getIndex(); }); }
	static constexpr AccessorRow name() { return accessor<"getName", "(void) -> String", "name">([](Class &object) { return object.getName(); }); }
	static constexpr AccessorRow format_name() {
		return accessor<"getFormatName", "(void) -> const char*", "format_name">([](Class &object) { return Kalvoren::getFormatName(object.getFormat()); });
	}

	template <FixedString Head> static constexpr MethodDef clear() {
		return method<headFor<Head, "clear">()>(overload<"(void) -> void">([](Class &object) { object.clear(); }));
	}
	template <FixedString Head> static constexpr MethodDef isCreated() {
		return method<headFor<Head, "isCreated">()>(overload<"(void) -> bool">([](Class &object) { return object.isCreated(); }));
	}
	template <FixedString Head> static constexpr MethodDef setName() {
		return method<headFor<Head, "setName">()>(
			overload<"(const char* name) -> void", "s">([](Class &object, const char *name) { object.setName(name); }));
	}

	// hasFlag: the flags share a bit with the argument; hasFlags: every bit of the argument is set.
	// Line is "(<Class>.Flags flags) -> bool".
	template <FixedString Head, FixedString Line> static constexpr MethodDef hasFlag() {
		return method<headFor<Head, "hasFlag">()>(
			overload<Line, "I">([](Class &object, typename Class::Flags flags) { return (object.getFlags() & flags) != 0; }));
	}
	template <FixedString Head, FixedString Line> static constexpr MethodDef hasFlags() {
		return method<headFor<Head, "hasFlags">()>(
			overload<Line, "I">([](Class &object, typename Class::Flags flags) { return (object.getFlags() & flags) == flags; }));
	}
};

// The sizes of the object's format, each a method and the property over it (Texture and Image).
template <class Class> constexpr auto formatSizes() {
	return std::tuple{accessor<"getComponents", "(void) -> uint32_t", "components">([](Class &object) { return getFormatComponents(object.getFormat()); }),
		accessor<"getPixelSize", "(void) -> uint32_t", "pixel_size">([](Class &object) { return getFormatPixelSize(object.getFormat()); }),
		accessor<"getBlockSize", "(void) -> uint32_t", "block_size">([](Class &object) { return getFormatBlockSize(object.getFormat()); }),
		accessor<"getBlockWidth", "(void) -> uint32_t", "block_width">([](Class &object) { return getFormatBlockWidth(object.getFormat()); }),
		accessor<"getBlockHeight", "(void) -> uint32_t", "block_height">([](Class &object) { return getFormatBlockHeight(object.getFormat()); })};
}

} // namespace Kalvoren
