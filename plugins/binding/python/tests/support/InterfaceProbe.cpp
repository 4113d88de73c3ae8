// A test-only static class of the test build that calls the exported conversions of the interface
// classes, as other native code linked against the module calls them: isPY<Class> and
// py<Class>_get, by the class's name.
#include <Python.h>

#include "interface/Canvas.h"
#include "interface/Control.h"
#include "interface/Font.h"
#include "runtime/ClassRecord.h"
#include "runtime/Wrapper.h"

#include <cstring>

namespace Kalvoren {

namespace {

struct Conversion {
	const char *name;
	bool (*test)(PyObject *object);
	// the engine object py<Class>_get gives, by its address
	const void *(*get)(PyObject *object);
};

#define KALVOREN_PROBE_CONVERSION(Class) {#Class, &isPY##Class, [](PyObject *object) -> const void * { return py##Class##_get(object).getInternalPtr(); }}
const Conversion conversions[] = {
	KALVOREN_PROBE_CONVERSION(Font), KALVOREN_PROBE_CONVERSION(Canvas), KALVOREN_PROBE_CONVERSION(CanvasElement),
	KALVOREN_PROBE_CONVERSION(CanvasText), KALVOREN_PROBE_CONVERSION(CanvasMesh), KALVOREN_PROBE_CONVERSION(CanvasRect),
	KALVOREN_PROBE_CONVERSION(CanvasTriangle), KALVOREN_PROBE_CONVERSION(CanvasEllipse), KALVOREN_PROBE_CONVERSION(CanvasShape),
	KALVOREN_PROBE_CONVERSION(CanvasStrip), KALVOREN_PROBE_CONVERSION(Control), KALVOREN_PROBE_CONVERSION(ControlRoot),
	KALVOREN_PROBE_CONVERSION(ControlText), KALVOREN_PROBE_CONVERSION(ControlRect), KALVOREN_PROBE_CONVERSION(ControlGrid),
	KALVOREN_PROBE_CONVERSION(ControlGroup), KALVOREN_PROBE_CONVERSION(ControlPanel), KALVOREN_PROBE_CONVERSION(ControlDialog),
	KALVOREN_PROBE_CONVERSION(ControlWindow), KALVOREN_PROBE_CONVERSION(ControlCheck), KALVOREN_PROBE_CONVERSION(ControlCombo),
	KALVOREN_PROBE_CONVERSION(ControlButton), KALVOREN_PROBE_CONVERSION(ControlSlider), KALVOREN_PROBE_CONVERSION(ControlScroll),
	KALVOREN_PROBE_CONVERSION(ControlSplit), KALVOREN_PROBE_CONVERSION(ControlArea), KALVOREN_PROBE_CONVERSION(ControlTree),
	KALVOREN_PROBE_CONVERSION(ControlEdit),
};
#undef KALVOREN_PROBE_CONVERSION

const Conversion *conversionOf(const char *name) {
	for(const Conversion &conversion : conversions) {
		if(std::strcmp(conversion.name, name) == 0) return &conversion;
	}
	PyErr_Format(PyExc_KeyError, "InterfaceProbe: no class %s", name);
	return nullptr;
}

// The object, or a null pointer in its place when none is given.
constexpr MethodDef InterfaceProbe_methods[] = {
	staticMethod<"InterfaceProbe::isPY">(overload<"(const char* name, PyObject* object) -> PyObject*", "s|O", nullptr>(
		[](const char *name, PyObject *object) -> PyObject * {
			const Conversion *conversion = conversionOf(name);
			return conversion != nullptr ? PyBool_FromLong(conversion->test(object) ? 1 : 0) : nullptr;
		})),
	// the address of the engine object, or the conversion's TypeError
	staticMethod<"InterfaceProbe::get">(overload<"(const char* name, PyObject* object) -> PyObject*", "s|O", nullptr>(
		[](const char *name, PyObject *object) -> PyObject * {
			const Conversion *conversion = conversionOf(name);
			if(conversion == nullptr) return nullptr;
			const void *address = conversion->get(object);
			if(PyErr_Occurred() != nullptr) return nullptr;
			return PyLong_FromVoidPtr(const_cast<void *>(address));
		})),
};

} // namespace

} // namespace Kalvoren

KALVOREN_STATIC_DEFINE_WITH(pyRegisterTestClass, InterfaceProbe, {.methods = InterfaceProbe_methods})
