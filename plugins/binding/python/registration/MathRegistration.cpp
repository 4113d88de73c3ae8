// The math layer: readies the math value types and stores their constants, then adds the types
// and the angle constants to the module, each in its fixed order.
#include "registration/Registration.h"

#include "runtime/Constant.h"
#include "values/MathTypes.h"

namespace Kalvoren {

namespace {

// the math types in registration order
const ValueTypeRecord mathTypes[] = {
	KALVOREN_VALUE_RECORD(Vector2i),
	KALVOREN_VALUE_RECORD(Vector2u),
	KALVOREN_VALUE_RECORD(Vector2f),
	KALVOREN_VALUE_RECORD(Vector2d),
	KALVOREN_VALUE_RECORD(Vector3i),
	KALVOREN_VALUE_RECORD(Vector3u),
	KALVOREN_VALUE_RECORD(Vector3f),
	KALVOREN_VALUE_RECORD(Vector3d),
	KALVOREN_VALUE_RECORD(Vector4i),
	KALVOREN_VALUE_RECORD(Vector4u),
	KALVOREN_VALUE_RECORD(Vector4f),
	KALVOREN_VALUE_RECORD(Vector4d),
	KALVOREN_VALUE_RECORD(Matrix3x2f),
	KALVOREN_VALUE_RECORD(Matrix3x2d),
	KALVOREN_VALUE_RECORD(Matrix4x3f),
	KALVOREN_VALUE_RECORD(Matrix4x3d),
	KALVOREN_VALUE_RECORD(Matrix4x4f),
	KALVOREN_VALUE_RECORD(Matrix4x4d),
	KALVOREN_VALUE_RECORD(Quaternionf),
	KALVOREN_VALUE_RECORD(Quaterniond),
};

// a copy of an engine constant stored in its type's dictionary
struct TypeConstant {
	PyTypeObject *type;
	Constant constant;
};

template <auto &Value> PyObject *pyConstant() { return PyType<std::remove_cvref_t<decltype(Value)>>::make(Value); }

#define KALVOREN_TYPE_CONSTANT(Class, name) \
	TypeConstant { &PY##Class##_Type, Constant(#name, &pyConstant<Class::name>) }

// the type constants in the order they are stored
const TypeConstant typeConstants[] = {
	KALVOREN_TYPE_CONSTANT(Vector2f, zero),
	KALVOREN_TYPE_CONSTANT(Vector2d, zero),
	KALVOREN_TYPE_CONSTANT(Vector2f, one),
	KALVOREN_TYPE_CONSTANT(Vector2d, one),
	KALVOREN_TYPE_CONSTANT(Vector3f, zero),
	KALVOREN_TYPE_CONSTANT(Vector3d, zero),
	KALVOREN_TYPE_CONSTANT(Vector3f, one),
	KALVOREN_TYPE_CONSTANT(Vector3d, one),
	KALVOREN_TYPE_CONSTANT(Vector4f, zero),
	KALVOREN_TYPE_CONSTANT(Vector4d, zero),
	KALVOREN_TYPE_CONSTANT(Vector4f, one),
	KALVOREN_TYPE_CONSTANT(Vector4d, one),
	KALVOREN_TYPE_CONSTANT(Matrix3x2f, identity),
	KALVOREN_TYPE_CONSTANT(Matrix3x2d, identity),
	KALVOREN_TYPE_CONSTANT(Matrix4x3f, identity),
	KALVOREN_TYPE_CONSTANT(Matrix4x3d, identity),
	KALVOREN_TYPE_CONSTANT(Matrix4x4f, identity),
	KALVOREN_TYPE_CONSTANT(Matrix4x4d, identity),
	KALVOREN_TYPE_CONSTANT(Quaternionf, identity),
	KALVOREN_TYPE_CONSTANT(Quaterniond, identity),
};

#undef KALVOREN_TYPE_CONSTANT

// the module's angle and root constants: the single-precision value widened, then the double one
const Constant moduleConstants[] = {
	{"Pi", Pi},
	{"Pid", Pid},
	{"Pi2", Pi2},
	{"Pi2d", Pi2d},
	{"Pi05", Pi05},
	{"Pi05d", Pi05d},
	{"Sqrt2", Sqrt2},
	{"Sqrt2d", Sqrt2d},
	{"Deg2Rad", Deg2Rad},
	{"Deg2Radd", Deg2Radd},
	{"Rad2Deg", Rad2Deg},
	{"Rad2Degd", Rad2Degd},
};

} // namespace

bool pyInitMath(Array<PyMethodDef> &methods) {
	if(!pyReadyValueTypes("pyInitMath", mathTypes)) return false;
	for(const TypeConstant &entry : typeConstants) {
		if(!pyAddConstants(reinterpret_cast<PyObject *>(entry.type), {&entry.constant, 1})) return false;
	}
	return true;
}

bool pyCreateMath(PyObject *module) {
	if(!pyAddValueTypes("pyCreateMath", module, mathTypes)) return false;
	return pyAddConstants(module, moduleConstants);
}

} // namespace Kalvoren
