#include "values/Scalar.h"

namespace Kalvoren {

namespace {

// One number with the member `value`; the constructor takes exactly one positional argument through
// the parse unit of the number's kind (the same letter as the buffer format) and ignores keywords.
template <class Number, PyTypeObject &Type, const char *TypeName>
struct ScalarType : ValueType<ScalarType<Number, Type, TypeName>, Number, Type> {
	static constexpr const char *Name = TypeName;
	static constexpr ValueKind Kind = ValueKind::Base;
	static constexpr Py_ssize_t BasicSize = 24;
	using Buffer = BufferShape<Number, 1>;

	static int init(Number &value, PyObject *args, PyObject *kwargs) {
		Number parsed = 0;
		if(!PyArg_ParseTuple(args, pyBufferFormat<Number>(), &parsed)) {
			PyErr_Clear();
			pyBadArguments();
			return -1;
		}
		value = parsed;
		return 0;
	}

	static inline PyMemberDef members[] = {pyMemberEntry<Number>("value", ValueOffset), {}};
};

constexpr char ScalariName[] = "Scalari";
constexpr char ScalaruName[] = "Scalaru";
constexpr char ScalarfName[] = "Scalarf";
constexpr char ScalardName[] = "Scalard";

using ScalariType = ScalarType<int32_t, PYScalari_Type, ScalariName>;
using ScalaruType = ScalarType<uint32_t, PYScalaru_Type, ScalaruName>;
using ScalarfType = ScalarType<float, PYScalarf_Type, ScalarfName>;
using ScalardType = ScalarType<double, PYScalard_Type, ScalardName>;

} // namespace

KALVOREN_VALUE_TYPE_DEFINE(Scalari, ScalariType)
KALVOREN_VALUE_TYPE_DEFINE(Scalaru, ScalaruType)
KALVOREN_VALUE_TYPE_DEFINE(Scalarf, ScalarfType)
KALVOREN_VALUE_TYPE_DEFINE(Scalard, ScalardType)

int32_t pyScalari_get(PyObject *object) { return pyNumber<int32_t>(object); }
uint32_t pyScalaru_get(PyObject *object) { return pyNumber<uint32_t>(object); }
float pyScalarf_get(PyObject *object) { return pyNumber<float>(object); }
double pyScalard_get(PyObject *object) { return pyNumber<double>(object); }

} // namespace Kalvoren
