// What every per-API view class shares (VKBuffer, D3D12Texture, FUDevice ...). A view is the
// engine's per-API class (Kalvoren/Backend.h), derived from its kind's generic class, and a class of
// the kind's family (runtime/Family.h): its method table opens with the upcast to the kind
// (getBuffer ...), its constructor converts an object of the kind's family (the engine shares the
// object when it carries the view's API, a fused one only with the fused class, and gives an empty
// handle otherwise), and its equalPtr answers for the whole family. A view file declares its views
// and states each one's members, with an accessor row (runtime/Accessor.h) for every getter that
// has a property:
//
//	// backends/CU.h
//	#include "backends/Backend.h"
//	KALVOREN_FAMILY_DECLARE(CUBuffer, Buffer)
//
//	// backends/CU.cpp
//	constexpr auto CUBuffer_members = classMembers(familyUpcast<CUBuffer>(),
//		accessor<"getBufferPtr", "(void) -> size_t", "buffer_ptr">(memberCall<&CUBuffer::getBufferPtr>));
//	KALVOREN_HANDLE_DEFINE(CUBuffer, {.init = viewConstructor<CUBuffer>(), .methods = CUBuffer_members.methods,
//		.getsets = CUBuffer_members.getsets})
//
// Views that differ only by API (the OpenGL and OpenGL ES twins, the CUDA and HIP buffers) are one
// template and a table of the APIs whose rows write out the heads and lines that differ.
//
// Constructors: viewConstructor<View>(own forms...) is the family constructor; a call that spreads
// an empty mapping converts as well (VKBuffer(buffer, **{})). deviceConstructor<View>() adds the
// Context, Surface and Window forms of the Device views.
//
// Native handles: a pointer parameter with "n" takes any int from -2^63 to 2^64-1 (the toolkit's
// address rule), so every value a getter returns can be passed back; a native value the engine
// declares as an integer (a descriptor handle as size_t) is taken the same way when its lambda
// takes a pointer and hands nativeValue<size_t>(pointer) to the engine. Pointer and size results
// are non-negative ints.
#pragma once

#include <Python.h>

#include <Kalvoren/Backend.h>

#include "graphics/Buffer.h"
#include "graphics/Command.h"
#include "graphics/Compute.h"
#include "graphics/Context.h"
#include "graphics/Device.h"
#include "graphics/Fence.h"
#include "graphics/Kernel.h"
#include "graphics/Pipeline.h"
#include "graphics/Query.h"
#include "graphics/Sampler.h"
#include "graphics/Shader.h"
#include "graphics/Surface.h"
#include "graphics/Target.h"
#include "graphics/Texture.h"
#include "graphics/Tracing.h"
#include "graphics/Traversal.h"
#include "graphics/Window.h"
#include "runtime/Accessor.h"
#include "runtime/Family.h"
#include "runtime/FixedString.h"
#include "runtime/Wrapper.h"

#include <cstdint>
#include <tuple>
#include <type_traits>

// The upcast of each kind, named after it.
KALVOREN_FAMILY_UPCAST(Buffer, getBuffer)
KALVOREN_FAMILY_UPCAST(Command, getCommand)
KALVOREN_FAMILY_UPCAST(Compute, getCompute)
KALVOREN_FAMILY_UPCAST(Context, getContext)
KALVOREN_FAMILY_UPCAST(Device, getDevice)
KALVOREN_FAMILY_UPCAST(Fence, getFence)
KALVOREN_FAMILY_UPCAST(Kernel, getKernel)
KALVOREN_FAMILY_UPCAST(Pipeline, getPipeline)
KALVOREN_FAMILY_UPCAST(Query, getQuery)
KALVOREN_FAMILY_UPCAST(Sampler, getSampler)
KALVOREN_FAMILY_UPCAST(Shader, getShader)
KALVOREN_FAMILY_UPCAST(Surface, getSurface)
KALVOREN_FAMILY_UPCAST(Target, getTarget)
KALVOREN_FAMILY_UPCAST(Texture, getTexture)
KALVOREN_FAMILY_UPCAST(Tracing, getTracing)
KALVOREN_FAMILY_UPCAST(Traversal, getTraversal)

namespace Kalvoren {

template <class View, class... Forms> constexpr initproc viewConstructor(Forms... forms) {
	return familyConstructor<View, EmptyKeywords::Convert>(forms...);
}

// The Device views: a Context or Surface of any API (their families), or exactly a Window.
template <class View> constexpr initproc deviceConstructor() {
	return viewConstructor<View>(overload<"(Context context)", "O">([](Context &context) { return View(context); }),
		overload<"(Surface surface)", "O">([](Surface &surface) { return View(surface); }),
		overload<"(Window window)", "O">([](Window &window) { return View(window); }));
}

// The TypeError of a method of one form, for a value its parse letter takes and the method does
// not (a negative size read with "n"): null, to be returned as the method's result.
template <FixedString Head, FixedString Line> PyObject *refuseArguments() {
	static const char *const lines[] = {Line.text};
	return pyUnknownArguments(Head.text, false, lines, 1);
}

// A native value that the engine declares as an integer (a descriptor handle as size_t): the
// lambda takes it as a pointer, which the toolkit reads by the address rule, and hands it on.
template <class Value> Value nativeValue(const void *address) {
	static_assert(std::is_integral_v<Value> && sizeof(Value) == sizeof(void *), "a native value is pointer-sized");
	return static_cast<Value>(reinterpret_cast<uintptr_t>(address));
}

namespace ViewDetail {

template <class Member> struct SetterOf;
template <class Class, class Arg> struct SetterOf<void (Class::*)(Arg)> {
	using View = Class;
	using Value = Arg;
};

} // namespace ViewDetail

// A setter of one native value, "(<Type> <name>) -> void" with "n": a pointer, or a value the engine
// declares as an integer (a descriptor handle), read by the address rule alike.
template <auto Setter, FixedString Head, FixedString Line> constexpr MethodDef nativeSetter() {
	using View = typename ViewDetail::SetterOf<decltype(Setter)>::View;
	using Value = typename ViewDetail::SetterOf<decltype(Setter)>::Value;
	return method<Head>(overload<Line, "n">([](View &view, void *value) {
		if constexpr(std::is_pointer_v<Value>) (view.*Setter)(static_cast<Value>(value));
		else (view.*Setter)(nativeValue<Value>(value));
	}));
}

// The static getProcAddress and error of a context view.
template <class View, FixedString ProcAddressHead, FixedString ErrorHead> constexpr auto contextStatics() {
	return std::tuple{staticMethod<ProcAddressHead>(overload<"(const char* name) -> void*", "s">([](const char *name) { return View::getProcAddress(name); })),
		staticMethod<ErrorHead>(overload<"(uint32_t result) -> bool", "I">([](uint32_t result) { return View::error(result); }))};
}

} // namespace Kalvoren
