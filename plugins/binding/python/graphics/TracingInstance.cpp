#include "graphics/TracingInstance.h"

#include "graphics/Tracing.h"
#include "values/Accessors.h"

namespace Kalvoren {

namespace {

using Frame = RecordType<Tracing::Instance>;

// The assigned tracing while the record still points at its handle; None once the field holds
// anything else, as no address but the one stored here is ever followed.
PyObject *TracingInstance_getTracing(PyObject *self, void *) {
	const Tracing::Instance &instance = Frame::value(self);
	PyObject *kept = Frame::extra(self).tracing;
	if(kept == nullptr || instance.tracing == nullptr || instance.tracing != HandleType<Tracing>::part(kept)) Py_RETURN_NONE;
	return pyTracing_new(*instance.tracing);
}

int TracingInstance_setTracing(PyObject *self, PyObject *value, void *) {
	Tracing &tracing = pyTracing_get(value);
	if(PyErr_Occurred() != nullptr) return -1;
	Frame::value(self).tracing = &tracing;
	Py_XSETREF(Frame::extra(self).tracing, Py_NewRef(value));
	return 0;
}

const PyGetSetDef TracingInstance_first_getsets[] = {{"tracing", &TracingInstance_getTracing, &TracingInstance_setTracing, "", nullptr}};

const PyGetSetDef TracingInstance_getsets[] = {
	{"transform", PyAccessor<Matrix4x3f>::get, PyAccessor<Matrix4x3f>::set, "",
		reinterpret_cast<void *>(Frame::Offset + offsetof(Tracing::Instance, transform))},
};

const RecordField TracingInstance_fields[] = {
	KALVOREN_RECORD_FIELD(Tracing::Instance, data),
	KALVOREN_RECORD_FIELD(Tracing::Instance, mask),
	KALVOREN_RECORD_FIELD(Tracing::Instance, flags),
	KALVOREN_RECORD_FIELD(Tracing::Instance, offset),
};

} // namespace

} // namespace Kalvoren

KALVOREN_RECORD_DEFINE(TracingInstance,
	{.fields = TracingInstance_fields, .first_getsets = TracingInstance_first_getsets, .getsets = TracingInstance_getsets})
