// The raw data setters of the recorders (Command, Compute): setUniform(index, data) and its kin
// hand a bytes-like object to the recorder in one call. The bytes go straight into the memory that
// the recorder's get<Kind>Data gives for them; when it gives none, its set<Kind>Data copies them.
// Each takes (index or format, data) as "Iy*"; any mismatch is TypeError "invalid arguments".
#pragma once

#include <Python.h>

#include "runtime/FixedString.h"
#include "runtime/HandleType.h"

#include <cstring>

namespace Kalvoren {

// Memory is (Recorder &, uint32_t index, size_t size) -> void*, Copy (Recorder &, uint32_t index,
// const void *src, size_t size); First names the first keyword.
template <class Recorder, FixedString Name, FixedString First, auto Memory, auto Copy> constexpr MethodDef rawDataSetter() {
	PyCFunctionWithKeywords call = [](PyObject *self, PyObject *args, PyObject *kwargs) -> PyObject * {
		Recorder *recorder = PyType<Recorder>::self(self);
		if(recorder == nullptr) return nullptr;
		static const char *keywords[] = {First.text, "data", nullptr};
		unsigned int index = 0;
		Py_buffer view{};
		if(!PyArg_ParseTupleAndKeywords(args, kwargs, "Iy*", const_cast<char **>(keywords), &index, &view)) {
			PyErr_SetString(PyExc_TypeError, "invalid arguments");
			return nullptr;
		}
		// the view is exactly the script's bytes: the engine memory asked for is as long, and no
		// Python code runs between the parse and the copy that could resize the object
		size_t size = static_cast<size_t>(view.len);
		if(view.buf != nullptr && size != 0) {
			if(void *memory = Memory(*recorder, index, size)) std::memcpy(memory, view.buf, size);
			else Copy(*recorder, index, view.buf, size);
		}
		PyBuffer_Release(&view);
		Py_RETURN_NONE;
	};
	return {Name.text, call, METH_VARARGS | METH_KEYWORDS, ""};
}

// The uniform and storage setters of both recorders: Kind is the engine's data kind.
#define KALVOREN_RAW_DATA_SETTER(Recorder, name, Kind) \
	rawDataSetter<Recorder, #name, "index", [](Recorder &recorder, uint32_t index, size_t size) { return recorder.get##Kind##Data(index, size); }, \
		[](Recorder &recorder, uint32_t index, const void *src, size_t size) { recorder.set##Kind##Data(index, src, size); }>()

// setIndirect: the index is taken and not used, since the engine's indirect data has none.
#define KALVOREN_RAW_INDIRECT_SETTER(Recorder) \
	rawDataSetter<Recorder, "setIndirect", "index", [](Recorder &recorder, uint32_t, size_t size) { return recorder.getIndirectData(size); }, \
		[](Recorder &recorder, uint32_t, const void *src, size_t size) { recorder.setIndirectData(src, size); }>()

} // namespace Kalvoren
