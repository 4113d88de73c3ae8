#include "backends/Fused.h"

namespace Kalvoren {

namespace {

// One fused view from its row: the list form of its constructor, the mask, the member count, and
// the member at an index under the upcast's name. The upcast's entry takes both: with an index the
// member, without one the generic object. The table also holds the index forms as their own entry
// after the count, where the interpreter never looks them up, since the name is taken.
template <class View, FixedString Plural, class Row> struct FusedView {
	using Kind = typename View::Generic;
	template <FixedString Method> static constexpr auto head = join<viewName<View>, "::", Method>();
	static constexpr auto upcast_head = head<join<"get", viewName<Kind>>()>;
	static constexpr auto count_head = head<join<"getNum", Plural>()>;

	static PyObject *member(View &view, uint32_t index) {
		uint32_t count = Row::count(view);
		if(index >= count) {
			PyErr_Format(PyExc_IndexError, "%s(): index %u is out of range (%u members)", upcast_head.text, index, count);
			return nullptr;
		}
		return PyType<Kind>::make(Row::member(view, index));
	}
	static constexpr auto upcast = overload<join<"(void) -> ", viewName<Kind>>()>([](View &view) { return ViewUpcast<Kind>::call(view); });
	static constexpr auto const_member = overload<join<"(uint32_t index) -> const ", viewName<Kind>>(), "I">(
		[](View &view, uint32_t index) { return member(view, index); });
	static constexpr auto plain_member = errorLine<join<"(uint32_t index) -> ", viewName<Kind>>()>();

	static inline const PyMethodDef methods[] = {
		method<upcast_head>(const_member, plain_member, upcast),
		method<head<"setMask">>(overload<"(uint32_t mask) -> void", "I">([](View &view, uint32_t mask) { view.setMask(mask); })),
		method<head<"getMask">>(overload<"(void) -> uint32_t">([](View &view) { return view.getMask(); })),
		method<count_head>(overload<"(void) -> uint32_t">([](View &view) { return Row::count(view); })),
		method<upcast_head>(const_member, plain_member),
	};
	static inline const PyGetSetDef getsets[] = {
		property<"mask">([](View &view) { return view.getMask(); }),
		property<join<"num_", lowerFirst<Plural>()>()>([](View &view) { return Row::count(view); }),
	};
	static initproc init() { return fusedConstructor<View, Plural>(); }
};

} // namespace

} // namespace Kalvoren

// A row: the kind, and its plural as the count and the list keyword spell it.
#define KALVOREN_FUSED_VIEW(KIND, KINDS) \
	namespace Kalvoren { \
	namespace { \
	struct FU##KIND##Row { \
		static uint32_t count(const FU##KIND &view) { return view.getNum##KINDS(); } \
		static KIND member(FU##KIND &view, uint32_t index) { return view.get##KIND(index); } \
	}; \
	using FU##KIND##View = FusedView<FU##KIND, #KINDS, FU##KIND##Row>; \
	} \
	} \
	KALVOREN_VIEW_DEFINE(FU##KIND, {.init = FU##KIND##View::init(), .methods = FU##KIND##View::methods, .getsets = FU##KIND##View::getsets})

#if __has_include("graphics/Buffer.h")
KALVOREN_FUSED_VIEW(Buffer, Buffers)
#endif
#if __has_include("graphics/Command.h")
KALVOREN_FUSED_VIEW(Command, Commands)
#endif
#if __has_include("graphics/Compute.h")
KALVOREN_FUSED_VIEW(Compute, Computes)
#endif
#if __has_include("graphics/Device.h")
KALVOREN_FUSED_VIEW(Device, Devices)
#endif
#if __has_include("graphics/Fence.h")
KALVOREN_FUSED_VIEW(Fence, Fences)
#endif
#if __has_include("graphics/Kernel.h")
KALVOREN_FUSED_VIEW(Kernel, Kernels)
#endif
#if __has_include("graphics/Pipeline.h")
KALVOREN_FUSED_VIEW(Pipeline, Pipelines)
#endif
#if __has_include("graphics/Query.h")
KALVOREN_FUSED_VIEW(Query, Queries)
#endif
#if __has_include("graphics/Sampler.h")
KALVOREN_FUSED_VIEW(Sampler, Samplers)
#endif
#if __has_include("graphics/Shader.h")
KALVOREN_FUSED_VIEW(Shader, Shaders)
#endif
#if __has_include("graphics/Target.h")
KALVOREN_FUSED_VIEW(Target, Targets)
#endif
#if __has_include("graphics/Texture.h")
KALVOREN_FUSED_VIEW(Texture, Textures)
#endif
#if __has_include("graphics/Tracing.h")
KALVOREN_FUSED_VIEW(Tracing, Tracings)
#endif
#if __has_include("graphics/Traversal.h")
KALVOREN_FUSED_VIEW(Traversal, Traversals)
#endif
