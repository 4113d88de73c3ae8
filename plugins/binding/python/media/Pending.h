// Methods of the media classes whose every form takes a class that the module does not have yet
// (Device, Compute, Texture, Stream): they take arguments like any method and answer every call
// with their TypeError text, until those forms are tried.
#pragma once

#include "runtime/Wrapper.h"

namespace Kalvoren {

template <class Engine, FixedString Head, FixedString... Lines> PyMethodDef pendingMethod(int flags = 0) {
	static constexpr const char *lines[] = {Lines.text...};
	static constexpr const char *name = Head.text + WrapperDetail::nameOffset<Head>();
	// a method whose every line is "(void)" takes no arguments, as it will when its forms are tried
	if constexpr((WrapperDetail::isVoidLine<Lines>() && ...)) {
		PyCFunction call = [](PyObject *self, PyObject *) -> PyObject * {
			if(self != nullptr && PyType<Engine>::check(self) && PyType<Engine>::self(self) == nullptr) return nullptr;
			return pyUnknownArguments(Head.text, false, lines, sizeof...(Lines));
		};
		return {name, call, METH_NOARGS | flags, ""};
	} else {
		PyCFunctionWithKeywords call = [](PyObject *self, PyObject *, PyObject *) -> PyObject * {
			if(self != nullptr && PyType<Engine>::check(self) && PyType<Engine>::self(self) == nullptr) return nullptr;
			return pyUnknownArguments(Head.text, false, lines, sizeof...(Lines));
		};
		return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call)), METH_VARARGS | METH_KEYWORDS | flags, ""};
	}
}

} // namespace Kalvoren
