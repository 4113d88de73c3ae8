#include "graphics/Tensor.h"

#include "graphics/Buffer.h"
#include "values/MathTypes.h"

namespace Kalvoren {

namespace {

// The engine value points at the buffer handle inside a Buffer object; the tensor holds that object
// for as long as its buffer field points there, so the engine never reads a buffer that is gone. A
// pointer that the tensor did not store is never read.
struct TensorBuffer {
	PyObject *owner;
	Buffer *buffer;
};

struct TensorType : ValueType<TensorType, Tensor, PYTensor_Type> {
	static constexpr char Name[] = "Tensor";
	static constexpr ValueKind Kind = ValueKind::Base;
	using Extra = TensorBuffer;
	static constexpr Py_ssize_t BasicSize = 104;

	static const Tensor &defaultValue() {
		static const Tensor value;
		return value;
	}

	// Stores a value whose buffer field is the handle inside owner (or null with no owner).
	static void store(PyObject *self, const Tensor &tensor, PyObject *owner) {
		TensorBuffer &held = extra(self);
		Py_XINCREF(owner);
		PyObject *old = held.owner;
		held.owner = owner;
		held.buffer = owner != nullptr ? tensor.buffer : nullptr;
		value(self) = tensor;
		value(self).buffer = held.buffer;
		Py_XDECREF(old);
	}
	static void release(TensorBuffer &held) {
		Py_CLEAR(held.owner);
		held.buffer = nullptr;
	}

	// The handle inside a Buffer object, or null with the conversion's error.
	static Buffer *bufferOf(PyObject *object) {
		Buffer &buffer = pyBuffer_get(object);
		return PyErr_Occurred() != nullptr ? nullptr : &buffer;
	}

	// A new tensor sharing another's buffer object.
	static PyObject *make(const Tensor &tensor, PyObject *owner) {
		PyObject *object = ValueType::make(Tensor());
		if(object != nullptr) store(object, tensor, owner);
		return object;
	}

	// pyTensor_new: the buffer field of a value from elsewhere is followed once, here, into a Buffer
	// object of the tensor's own.
	static PyObject *make(const Tensor &tensor) {
		if(tensor.buffer == nullptr) return make(tensor, nullptr);
		PyObject *owner = pyBuffer_new(*tensor.buffer);
		if(owner == nullptr) return nullptr;
		Tensor copy = tensor;
		copy.buffer = &pyBuffer_get(owner);
		PyObject *object = make(copy, owner);
		Py_DECREF(owner);
		return object;
	}

	// (buffer, format, width, height, depth, layers), then (tensor, width, height, depth, layers);
	// keywords alone that fit neither give the no-argument value.
	static int init(PyObject *self, PyObject *args, PyObject *kwargs) {
		Tensor fresh;
		PyObject *first = nullptr;
		uint32_t format = 0;
		static const char *buffer_keywords[] = {"buffer", "format", "width", "height", "depth", "layers", nullptr};
		if(PyArg_ParseTupleAndKeywords(args, kwargs, "O|IIIII", const_cast<char **>(buffer_keywords), &first, &format, &fresh.width,
			   &fresh.height, &fresh.depth, &fresh.layers) &&
			isPYBuffer(first)) {
			fresh.buffer = bufferOf(first);
			if(fresh.buffer == nullptr) return -1;
			fresh.format = format;
			store(self, fresh, first);
			return 0;
		}
		PyErr_Clear();
		fresh = Tensor();
		static const char *tensor_keywords[] = {"tensor", "width", "height", "depth", "layers", nullptr};
		if(PyArg_ParseTupleAndKeywords(args, kwargs, "O|IIII", const_cast<char **>(tensor_keywords), &first, &fresh.width, &fresh.height,
			   &fresh.depth, &fresh.layers) &&
			check(first)) {
			fresh.buffer = extra(first).buffer;
			fresh.format = value(first).format;
			fresh.offset = value(first).offset;
			store(self, fresh, extra(first).owner);
			return 0;
		}
		PyErr_Clear();
		if(PyTuple_GET_SIZE(args) != 0) {
			pyBadArguments();
			return -1;
		}
		store(self, Tensor(), nullptr);
		return 0;
	}

	static PyObject *getBuffer(PyObject *self, void *) {
		const TensorBuffer &held = extra(self);
		if(held.owner == nullptr || value(self).buffer != held.buffer) Py_RETURN_NONE;
		return pyBuffer_new(*held.buffer);
	}
	static int setBuffer(PyObject *self, PyObject *object, void *) {
		Buffer *buffer = bufferOf(object);
		if(buffer == nullptr) return -1;
		Tensor tensor = value(self);
		tensor.buffer = buffer;
		store(self, tensor, object);
		return 0;
	}

	static PyObject *getSize(PyObject *self, void *) {
		const Tensor &tensor = value(self);
		return pyVector4u_new(Vector4u(tensor.width, tensor.height, tensor.depth, tensor.layers));
	}
	static int setSize(PyObject *self, PyObject *object, void *) {
		const Vector4u &size = pyVector4u_get(object);
		if(PyErr_Occurred() != nullptr) return -1;
		Tensor &tensor = value(self);
		tensor.width = size.x;
		tensor.height = size.y;
		tensor.depth = size.z;
		tensor.layers = size.w;
		return 0;
	}

	// A new tensor: this one with the fields given by keyword or position replaced.
	static PyObject *set(PyObject *self, PyObject *args, PyObject *kwargs) {
		Tensor tensor = value(self);
		tensor.buffer = extra(self).buffer;
		PyObject *owner = extra(self).owner;
		PyObject *buffer = nullptr;
		Py_ssize_t offset = static_cast<Py_ssize_t>(tensor.offset);
		if(!pyParseArguments(args, kwargs, "|OInIIIIIffIIII",
			   {"buffer", "format", "offset", "axis", "kernel", "stride", "padding", "dilation", "scale", "bias", "width", "height", "depth",
				   "layers"},
			   &buffer, &tensor.format, &offset, &tensor.axis, &tensor.kernel, &tensor.stride, &tensor.padding, &tensor.dilation, &tensor.scale,
			   &tensor.bias, &tensor.width, &tensor.height, &tensor.depth, &tensor.layers)) {
			return nullptr;
		}
		tensor.offset = static_cast<uint64_t>(offset);
		if(buffer != nullptr) {
			tensor.buffer = bufferOf(buffer);
			if(tensor.buffer == nullptr) return nullptr;
			owner = buffer;
		}
		return make(tensor, owner);
	}

	static inline PyMemberDef members[] = {
		KALVOREN_MEMBER("format", format),
		KALVOREN_MEMBER("offset", offset),
		KALVOREN_MEMBER("axis", axis),
		KALVOREN_MEMBER("kernel", kernel),
		KALVOREN_MEMBER("stride", stride),
		KALVOREN_MEMBER("padding", padding),
		KALVOREN_MEMBER("dilation", dilation),
		KALVOREN_MEMBER("scale", scale),
		KALVOREN_MEMBER("bias", bias),
		KALVOREN_MEMBER("width", width),
		KALVOREN_MEMBER("height", height),
		KALVOREN_MEMBER("depth", depth),
		KALVOREN_MEMBER("layers", layers),
		{},
	};
	static inline PyGetSetDef getsets[] = {
		KALVOREN_GETSET("buffer", getBuffer, setBuffer, 0),
		KALVOREN_GETSET("size", getSize, setSize, 0),
		{},
	};
	static inline PyMethodDef methods[] = {KALVOREN_METHOD("set", set, METH_VARARGS | METH_KEYWORDS), {}};
};

} // namespace

KALVOREN_VALUE_DEFINE(Tensor, TensorType)

} // namespace Kalvoren
