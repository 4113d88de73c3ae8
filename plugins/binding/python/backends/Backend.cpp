/*
 * Two helpers on the raw CPython API: one takes the single positional argument out of a
 * constructor call, the other copies a method table and swaps one function in the copy.
 */
#include "backends/Backend.h"

#include <algorithm>
#include <cstring>

namespace Kalvoren {

namespace ViewDetail {

bool castArgument(PyObject *args, PyObject *kwargs, PyObject *&item) {
	if(args == nullptr || PyTuple_GET_SIZE(args) != 1 || (kwargs != nullptr && PyDict_GET_SIZE(kwargs) != 0)) return false;
	// Borrowed: args still owns the item.
	item = PyTuple_GET_ITEM(args, 0);
	return true;
}

void replaceMethod(std::span<const PyMethodDef> &methods, PyMethodDef *storage, size_t size, const char *name, PyCFunction function) {
	size_t count = std::min(methods.size(), size);
	std::copy_n(methods.begin(), count, storage);
	for(size_t i = 0; i < count; i++) {
		if(storage[i].ml_name != nullptr && std::strcmp(storage[i].ml_name, name) == 0) storage[i].ml_meth = function;
	}
	// The span now points into storage, which must outlive it.
	methods = std::span<const PyMethodDef>(storage, count);
}

} // namespace ViewDetail

} // namespace Kalvoren
