// What the twenty graphics classes share, so that each class file states only its own table:
//
//	// graphics/Kernel.h
//	#include <Kalvoren/Kernel.h>
//	#include "graphics/Graphics.h"
//	KALVOREN_HANDLE_DECLARE(Kernel)
//
//	// graphics/Kernel.cpp
//	constexpr initproc Kernel_init = graphicsConstructor<Kernel>();
//	constexpr MethodDef Kernel_methods[] = {GraphicsHead<Kernel>::getPlatform(), ..., method<"Kernel::...">(...)};
//	constexpr PyGetSetDef Kernel_getsets[] = {GraphicsHead<Kernel>::platform(), ...};
//	KALVOREN_HANDLE_DEFINE(Kernel, {.init = Kernel_init, .methods = Kernel_methods, .getsets = Kernel_getsets})
//
// A per-API class names its platform class as its base (KALVOREN_HANDLE_DECLARE(VKBuffer, Buffer))
// and so takes its place in that class's family below; the frame of runtime/HandleType.h gives
// every graphics class its object, slots, pointer methods and conversions.
#pragma once

#include <Python.h>

#include <Kalvoren/Format.h>
#include <Kalvoren/Platform.h>

#include "runtime/HandleType.h"
#include "runtime/Wrapper.h"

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

// The head methods that most graphics classes open with, and the properties over them. Each calls
// the engine member of its name, except getPlatformName and getFormatName, which apply the module's
// free functions to the object's platform and format. The class file gives each head as a literal:
// GraphicsHead<Buffer>::getPlatform<"Buffer::getPlatform">().
template <class Class> struct GraphicsHead {
	template <FixedString Head> static constexpr MethodDef getPlatform() {
		return method<headFor<Head, "getPlatform">()>(overload<"(void) -> Platform">(platformOf<>));
	}
	template <FixedString Head> static constexpr MethodDef getPlatformName() {
		return method<headFor<Head, "getPlatformName">()>(overload<"(void) -> const char*">(platformNameOf<>));
	}
	template <FixedString Head> static constexpr MethodDef getIndex() { return method<headFor<Head, "getIndex">()>(overload<"(void) -> uint32_t">(indexOf<>)); }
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
	template <FixedString Head> static constexpr MethodDef getName() { return method<headFor<Head, "getName">()>(overload<"(void) -> String">(nameOf<>)); }
	template <FixedString Head> static constexpr MethodDef getFormatName() {
		return method<headFor<Head, "getFormatName">()>(overload<"(void) -> const char*">(formatNameOf<>));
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

	static constexpr PyGetSetDef platform() { return property<"platform">(platformOf<>); }
	static constexpr PyGetSetDef platform_name() { return property<"platform_name">(platformNameOf<>); }
	static constexpr PyGetSetDef index() { return property<"index">(indexOf<>); }
	static constexpr PyGetSetDef name() { return property<"name">(nameOf<>); }
	static constexpr PyGetSetDef format_name() { return property<"format_name">(formatNameOf<>); }

private:
	// instantiated only for the classes that use them
	template <class C = Class> static constexpr auto platformOf = [](C &object) { return object.getPlatform(); };
	template <class C = Class> static constexpr auto platformNameOf = [](C &object) { return Kalvoren::getPlatformName(object.getPlatform()); };
	template <class C = Class> static constexpr auto indexOf = [](C &object) { return object.getIndex(); };
	template <class C = Class> static constexpr auto nameOf = [](C &object) { return object.getName(); };
	template <class C = Class> static constexpr auto formatNameOf = [](C &object) { return Kalvoren::getFormatName(object.getFormat()); };
};

} // namespace Kalvoren
