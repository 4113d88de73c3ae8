// Matrices that a mesh method converts without a prior type test: an omitted one is the
// identity, a given one must be of the type, else the conversion's TypeError ends the call.
#pragma once

#include "media/MeshStorage.h"

namespace Kalvoren {

template <class Matrix> bool pyMatrixOrIdentity(PyObject *object, Matrix &matrix) {
	matrix = Matrix::identity;
	if(object == nullptr) return true;
	matrix = PyType<Matrix>::get(object);
	return PyErr_Occurred() == nullptr;
}

} // namespace Kalvoren
