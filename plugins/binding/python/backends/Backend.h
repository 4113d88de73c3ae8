// What every per-API view class shares (VKBuffer, D3D12Texture, FUDevice ...), so that a class is
// one row and its own members. A view is the engine's per-API class (Kalvoren/Backend.h) derived
// from its kind's generic class, so the frame gives it one engine object reached by every base:
// the generic class's methods, properties and conversions act on the view's object, and the view
// joins its kind's family.
//
//	// backends/CU.h (guarded by __has_include("graphics/Buffer.h") until the generic class exists)
//	#include "graphics/Buffer.h"
//	KALVOREN_HANDLE_DECLARE(CUBuffer, Buffer)
//
//	// backends/CU.cpp
//	const PyMethodDef CUBuffer_methods[] = {
//		viewUpcast<CUBuffer>(),
//		method<"CUBuffer::getBufferPtr">(overload<"(void) -> size_t">([](CUBuffer &buffer) { return buffer.getBufferPtr(); })),
//	};
//	const PyGetSetDef CUBuffer_getsets[] = {property<"buffer_ptr">([](CUBuffer &buffer) { return buffer.getBufferPtr(); })};
//	KALVOREN_VIEW_DEFINE(CUBuffer, {.init = viewConstructor<CUBuffer>(), .methods = CUBuffer_methods, .getsets = CUBuffer_getsets})
//
// Constructors: viewConstructor<View>(own forms...) takes the cast form first (exactly one
// positional argument of the kind's family and no keyword: the engine's cast from that object),
// then "(void)" whenever no positional argument is given, then the class's own forms; the TypeError
// lists "(void)" and the own forms. deviceConstructor<View>() gives the Context, Surface and Window
// forms of the Device views, surfaceConstructor<View, APIContext>() the context form of the Surface
// views, fusedConstructor<View, Plural>() the list form of the fused views.
//
// Native handles: a pointer parameter with "n" takes any int from -2^63 to 2^64-1 (the toolkit's
// address rule), so every value a getter returns can be passed back; a native value the engine
// declares as an integer (a descriptor handle as size_t) is taken the same way when its lambda takes a pointer and hands nativeValue<size_t>(pointer) to the engine.
// Pointer and size results are non-negative ints.
#pragma once

#include <Python.h>

#include <Kalvoren/Backend.h>

#include "runtime/ClassRecord.h"
#include "runtime/FixedString.h"
#include "runtime/HandleType.h"
#include "runtime/Wrapper.h"

#include <iterator>
#include <span>
#include <type_traits>

#if __has_include("graphics/Context.h")
#include "graphics/Context.h"
#endif
#if __has_include("graphics/Surface.h")
#include "graphics/Surface.h"
#endif
#if __has_include("graphics/Window.h")
#include "graphics/Window.h"
#endif

namespace Kalvoren {

class Context;
class Surface;
class Window;

// The name of a class as compile-time text, for method heads and overload lines.
template <class Class> inline constexpr FixedString<sizeof(HandleClass<Class>::name)> viewName{HandleClass<Class>::name};

// The lower-case form of a name's first letter: "Buffers" gives "buffers".
template <FixedString Name> consteval auto lowerFirst() {
	FixedString<Name.length() + 1> ret = Name;
	if(ret.text[0] >= 'A' && ret.text[0] <= 'Z') ret.text[0] = static_cast<char>(ret.text[0] - 'A' + 'a');
	return ret;
}

// The upcast of each kind is named after it (getBuffer, getTexture ...).
template <class Kind> struct ViewUpcast;
#define KALVOREN_VIEW_UPCAST(KIND) \
	class KIND; \
	template <> struct ViewUpcast<KIND> { \
		template <class View> static KIND call(View &view) { return view.get##KIND(); } \
	};
KALVOREN_BACKEND_KINDS(KALVOREN_VIEW_UPCAST)
#undef KALVOREN_VIEW_UPCAST

// get<Kind>(): a new object of the generic class on the view's engine object.
template <class View> PyMethodDef viewUpcast() {
	using Kind = typename View::Generic;
	return method<join<viewName<View>, "::get", viewName<Kind>>()>(
		overload<join<"(void) -> ", viewName<Kind>>()>([](View &view) { return ViewUpcast<Kind>::call(view); }));
}

// The class of an accessor: VKContext for &VKContext::getInstance.
template <class Member> struct AccessorClass;
template <class Result, class Class> struct AccessorClass<Result (Class::*)() const> {
	using Type = Class;
};

// A view's accessor without arguments, "(void) -> <Result>", and its property.
template <auto Getter, FixedString Method, FixedString Result> PyMethodDef viewGetter() {
	using View = typename AccessorClass<decltype(Getter)>::Type;
	return method<join<viewName<View>, "::", Method>()>(overload<join<"(void) -> ", Result>()>([](View &view) { return (view.*Getter)(); }));
}
template <auto Getter, FixedString Name> PyGetSetDef viewProperty() {
	using View = typename AccessorClass<decltype(Getter)>::Type;
	return property<Name>([](View &view) { return (view.*Getter)(); });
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

bool castArgument(PyObject *args, PyObject *kwargs, PyObject *&item);

template <class View> int construct(PyObject *self, PyObject *args, PyObject *kwargs, initproc forms) {
	using Kind = typename View::Generic;
	PyObject *item = nullptr;
	if(castArgument(args, kwargs, item) && PyType<Kind>::check(item)) {
		Kind *object = PyType<Kind>::self(item);
		if(object == nullptr) return -1;
		return PyType<View>::place(self, [&] { return View(*object); });
	}
	return forms(self, args, kwargs);
}

} // namespace ViewDetail

template <class View, class... Forms> initproc viewConstructor(Forms...) {
	return [](PyObject *self, PyObject *args, PyObject *kwargs) -> int {
		static const initproc forms = constructor<viewName<View>>(overload<"(void)">([] { return View(); }), Forms{}...);
		return ViewDetail::construct<View>(self, args, kwargs, forms);
	};
}

// The Device views: a Context or Surface of any API (their families), or exactly a Window. A form
// whose class the module does not have yet is listed and never tried: no object can take it.
template <class View> initproc deviceConstructor() {
	return viewConstructor<View>(
#if __has_include("graphics/Context.h")
		overload<"(Context context)", "O">([](Context &context) { return View(context); }),
#else
		errorLine<"(Context context)">(),
#endif
#if __has_include("graphics/Surface.h")
		overload<"(Surface surface)", "O">([](Surface &surface) { return View(surface); }),
#else
		errorLine<"(Surface surface)">(),
#endif
#if __has_include("graphics/Window.h")
		overload<"(Window window)", "O">([](Window &window) { return View(window); })
#else
		errorLine<"(Window window)">()
#endif
	);
}

// The Surface views: exactly the context class of their API.
template <class View, class APIContext> initproc surfaceConstructor() {
	return viewConstructor<View>(overload<join<"(", viewName<APIContext>, " context)">(), "O">([](APIContext &context) { return View(context); }));
}

// The list form of the fused views, "(Array<Buffer> buffers, bool owner)": a list or tuple of
// objects of the kind's family, each item converted as an argument of the kind; an item that is
// not ends the call with the conversion's error, named after the last item that failed, and the
// engine is not called.
template <class View, FixedString Plural> struct FusedListForm {
	using Kind = typename View::Generic;
	static constexpr auto text = join<"(Array<", viewName<Kind>, "> ", lowerFirst<Plural>(), ", bool owner)">();
	static constexpr const char *line = text.text;
	static constexpr bool tried = true;
	static constexpr bool takes_arguments = true;
	static constexpr bool has_result = false;
	template <bool WithReceiver> using Receiver = void;

	template <bool WithReceiver, class Sink> static WrapperDetail::Outcome run(auto, PyObject *args, PyObject *kwargs, Sink &&sink) {
		static constexpr auto keyword = lowerFirst<Plural>();
		static char *keywords[] = {const_cast<char *>(keyword.text), const_cast<char *>("owner"), nullptr};
		PyObject *list = nullptr;
		int owner = 0;
		if(args == nullptr || !pyCanParse(args, kwargs != nullptr, "O|i", 2, 1)) return WrapperDetail::Outcome::Rejected;
		if(!PyArg_ParseTupleAndKeywords(args, kwargs, "O|i", keywords, &list, &owner) || !isPYArray(list)) {
			return WrapperDetail::Outcome::Rejected;
		}
		Array<Kind> members;
		bool failed = false;
		uint32_t size = pyArray_size(list);
		for(uint32_t i = 0; i < size; i++) {
			PyObject *item = pyArray_get(list, i);
			// an item that fails replaces the error of an earlier one
			Kind *member = nullptr;
			if(PyType<Kind>::check(item)) {
				if(!PyType<Kind>::initialized(item)) PyErr_Clear();
				member = PyType<Kind>::self(item);
			} else {
				PyErr_Clear();
				pyConversionError(item, HandleClass<Kind>::name);
			}
			if(member == nullptr) {
				failed = true;
			} else if(!failed) {
				members.append(*member);
				if(members.size() != i + 1) {
					PyErr_NoMemory();
					failed = true;
				}
			}
		}
		if(failed) {
			sink.fail();
		} else {
			sink([&] { return View(members, owner != 0); });
		}
		return WrapperDetail::Outcome::Taken;
	}
};

template <class View, FixedString Plural> initproc fusedConstructor() { return viewConstructor<View>(FusedListForm<View, Plural>{}); }

namespace ViewDetail {

// True for an object of the view's kind's family that holds the same engine object.
template <class View> PyObject *equalPtr(PyObject *object, PyObject *args) {
	using Kind = typename View::Generic;
	View *handle = PyType<View>::self(object);
	if(handle == nullptr) return nullptr;
	if(!PyTuple_Check(args) || PyTuple_GET_SIZE(args) != 1) {
		PyErr_Format(PyExc_TypeError, "equalPtr() takes exactly one argument (%zd given)", PyTuple_Check(args) ? PyTuple_GET_SIZE(args) : 0);
		return nullptr;
	}
	PyObject *other = PyTuple_GET_ITEM(args, 0);
	Kind *other_handle = PyType<Kind>::check(other) ? PyType<Kind>::part(other) : nullptr;
	bool equal = other_handle != nullptr && handle->getInternalPtr() != nullptr && other_handle->getInternalPtr() == handle->getInternalPtr();
	return PyBool_FromLong(equal ? 1 : 0);
}

void replaceMethod(std::span<const PyMethodDef> &methods, PyMethodDef *storage, size_t size, const char *name, PyCFunction function);

} // namespace ViewDetail

// Registers a view's record with the equalPtr of views.
template <class View> bool pyRegisterView(ClassRecord record) {
	static PyMethodDef pointer_methods[16] = {};
	ViewDetail::replaceMethod(record.pointer_methods, pointer_methods, std::size(pointer_methods), "equalPtr", &ViewDetail::equalPtr<View>);
	return pyRegisterClass(record);
}

} // namespace Kalvoren

// The exported names of a view class and its record, for its source.
#define KALVOREN_VIEW_DEFINE(Class, ...) KALVOREN_HANDLE_DEFINE_WITH(pyRegisterView<Class>, Class, __VA_ARGS__)
