// The six matrix types: construction from elements, rows, other matrices, quaternions, lists and
// buffers; the printed form and the two-dimensional view; the determinant, row and column
// properties; the product with matrices, vectors and bounds; the transform builders.
#include "runtime/Tables.h"
#include "values/Accessors.h"
#include "values/Bound.h"
#include "values/MathForms.h"
#include "values/MathTypes.h"
#include "values/Scalar.h"

namespace Kalvoren {

namespace {

// Sized for the largest shape; smaller ones use its upper-left part. A flat index maps to [index /
// Columns][index % Columns], so index 4 of a three-column matrix is m11, while in a four-column
// one it is m10.
constexpr const char *ElementNames[4][4] = {
	{"m00", "m01", "m02", "m03"},
	{"m10", "m11", "m12", "m13"},
	{"m20", "m21", "m22", "m23"},
	{"m30", "m31", "m32", "m33"},
};
// The property table takes the first Rows of these names and the first Columns of the next list.
constexpr const char *RowNames[] = {"row_0", "row_1", "row_2", "row_3"};
constexpr const char *ColumnNames[] = {"col_0", "col_1", "col_2", "col_3"};

// Any size other than 2 or 3 falls through to Vector4. Matrix3x2 thus gets Vector3 rows and
// Vector2 columns, and Matrix4x3 gets Vector4 rows and Vector3 columns.
template <class Type, uint32_t Size> using VectorOf = std::conditional_t<Size == 2, Vector2<Type>, std::conditional_t<Size == 3, Vector3<Type>, Vector4<Type>>>;

// Describes one matrix shape and element type to the shared ValueType base. The elements lie row
// by row without gaps from ValueOffset on; the element members, the row properties, the buffer
// shape and every use of data() rely on that order. Methods that exist for some shapes only are
// kept out of the others by `if constexpr` in methods(), since a template member is compiled only
// when it is used.
template <class Matrix, PyTypeObject &Object, const char *TypeName, Py_ssize_t Size>
struct MatrixType : ValueType<MatrixType<Matrix, Object, TypeName, Size>, Matrix, Object> {
	using Base = ValueType<MatrixType, Matrix, Object>;
	using Base::check;
	using Base::result;
	using Base::value;
	using Type = typename Matrix::Scalar;

	// The class names put columns first: Matrix3x2 has 2 rows of 3 elements and Matrix4x3 has 3
	// rows of 4.
	static constexpr uint32_t Rows = Matrix::Rows;
	static constexpr uint32_t Columns = Matrix::Columns;
	static constexpr uint32_t Elements = Rows * Columns;
	// Matrix3x2 is the 2-D affine shape; Matrix4x3 and Matrix4x4 share the 3-D forms
	static constexpr bool Planar = Rows == 2;
	using Row = VectorOf<Type, Columns>;
	using Column = VectorOf<Type, Rows>;
	using Point = VectorOf<Type, Planar ? 2 : 3>;
	using Vector3 = Kalvoren::Vector3<Type>;

	static constexpr const char *Name = TypeName;
	static constexpr ValueKind Kind = ValueKind::Math;
	// Object header plus elements on 64-bit CPython: 16 + 6 * 4 = 40 for Matrix3x2f and 16 + 16 *
	// 8 = 144 for Matrix4x4d.
	static constexpr Py_ssize_t BasicSize = Size;
	using Buffer = BufferShape<Type, Rows, Columns>;

	// Constructor forms: keywords or all elements (from zero), nothing (identity), one matrix,
	// quaternion, list, tuple or buffer, or one vector per row.
	static int init(Matrix &value, PyObject *args, PyObject *kwargs) {
		// The positional count alone separates the forms, as 0, 1, Rows (2 to 4) and Elements (6,
		// 12 or 16) never coincide for one shape. Keywords are tested first, so positional values
		// beside them are read as leading elements.
		Py_ssize_t count = PyTuple_GET_SIZE(args);
		value = Matrix::identity;
		if(pyHasKeywords(kwargs) || count == Py_ssize_t(Elements)) {
			// Elements that are not given stay zero, the diagonal included: Matrix4x4f(m00=2) is
			// not an identity with one element changed.
			value = Matrix::zero;
			return parseElements(value, args, kwargs, std::make_index_sequence<Elements>()) ? 0 : -1;
		}
		if(count == 1) return convert(value, PyTuple_GET_ITEM(args, 0)) ? 0 : -1;
		if(count == Py_ssize_t(Rows)) return fromRows(value, args, std::make_index_sequence<Rows>()) ? 0 : -1;
		return count == 0 ? 0 : -1;
	}

	template <size_t... Index> static bool parseElements(Matrix &ret, PyObject *args, PyObject *kwargs, std::index_sequence<Index...>) {
		static constexpr auto format = [] {
			// One '|' that makes every element optional, one unit per element, and a last zero
			// that ends the string: "|ffffff" for Matrix3x2f. The unit must match Type, because
			// the parser writes through pointers of that width.
			std::array<char, Elements + 2> text{'|'};
			for(uint32_t i = 0; i < Elements; i++) text[i + 1] = pyBufferFormat<Type>()[0];
			return text;
		}();
		// Keywords, format units and target addresses are all expanded in the same flat order, so
		// the three lists cannot drift apart.
		static constexpr const char *keywords[] = {ElementNames[Index / Columns][Index % Columns]...};
		return pyParseArguments(args, kwargs, format.data(), keywords, (ret.data() + Index)...);
	}

	// each row unwrapped in turn; the first that is not exactly the row vector fails the call
	template <size_t... Index> static bool fromRows(Matrix &ret, PyObject *args, std::index_sequence<Index...>) {
		Row rows[Rows];
		for(uint32_t i = 0; i < Rows; i++) {
			rows[i] = PyType<Row>::get(PyTuple_GET_ITEM(args, i));
			// Checked after each row, before the next conversion runs with an error pending. Since
			// ret is assigned only after the loop, a bad row leaves it as it was.
			if(PyErr_Occurred()) return false;
		}
		ret = Matrix(rows[Index]...);
		return true;
	}

	// Tries the known engine types, then a list or tuple, then the buffer protocol. The typed
	// tests come first because matrices expose a buffer too, and only the engine constructors know
	// how to go from one shape to another. An object has one exact type, so the order within a
	// type list does not change the result.
	static bool convert(Matrix &ret, PyObject *object) {
		auto from = [&ret](const auto &source) { ret = matrixOf(source); };
		if constexpr(Planar) {
			if(pyVisitFirst<Matrix3x2f, Matrix3x2d>(object, from)) return true;
		} else if constexpr(Rows == 3) {
			if(pyVisitFirst<Matrix4x3f, Matrix4x3d, Matrix4x4f, Matrix4x4d, Quaternionf, Quaterniond>(object, from)) return true;
		} else {
			if(pyVisitFirst<Matrix4x4f, Matrix4x4d, Matrix4x3f, Matrix4x3d, Quaternionf, Quaterniond>(object, from)) return true;
		}
		if(isPYArray(object)) {
			// Read into a local array first, so a list that is too short or holds something other
			// than numbers does not leave ret half written.
			Type elements[Elements];
			if(pyArray_get(object, elements, Elements) != Elements || PyErr_Occurred()) return false;
			std::copy(elements, elements + Elements, ret.data());
			return true;
		}
		return fromBuffer(ret, object);
	}
	template <class Source> static Matrix matrixOf(const Source &source) { return Matrix(source); }
	// Overload resolution prefers this more specialized form for quaternions. The rotation is
	// built in the quaternion's own element type and converted afterwards, so a Quaterniond given
	// to Matrix4x4f is expanded in double before it is narrowed.
	template <class From> static Matrix matrixOf(const Quaternion<From> &q) { return Matrix(Matrix4x3<From>(q)); }

	// rows by columns (the first Rows rows of a taller view), else all elements in one dimension
	static bool fromBuffer(Matrix &ret, PyObject *object) {
		ElementBuffer buffer(object);
		if(!buffer.valid()) return false;
		// Rows may exceed the shape but columns must match exactly. A 4x4 view fills Matrix4x3
		// from its first three rows, while a 3x4 view given to Matrix4x4 fails this test and is
		// tried as a flat run of 16 elements.
		if(buffer.dimensions() >= 2 && buffer.shape(0) >= Py_ssize_t(Rows) && buffer.shape(1) == Py_ssize_t(Columns)) {
			for(uint32_t r = 0; r < Rows; r++) {
				// Strides are byte distances in the buffer protocol, so sliced or transposed views
				// are read in their logical order. With more than two dimensions, the further
				// indices stay at 0.
				for(uint32_t c = 0; c < Columns; c++) ret.data()[r * Columns + c] = buffer.read<Type>(r * buffer.stride(0) + c * buffer.stride(1));
			}
			return true;
		}
		return buffer.readAll(ret.data(), Elements);
	}

	// "( %f %f %f ) : ( %f %f %f )", with %lf for double elements
	static constexpr auto Text = [] {
		constexpr std::string_view unit = std::is_same_v<Type, float> ? " %f" : " %lf";
		// Room for the longer unit " %lf"; what is left over stays zero and ends the string. Two
		// rows of three doubles need 33 characters out of 36, and the float form needs 27.
		std::array<char, Rows * (Columns * 4 + 4) + (Rows - 1) * 3 + 1> text{};
		size_t length = 0;
		auto append = [&](std::string_view part) {
			for(char c : part) text[length++] = c;
		};
		for(uint32_t r = 0; r < Rows; r++) {
			append(r == 0 ? "(" : " : (");
			for(uint32_t c = 0; c < Columns; c++) append(unit);
			append(" )");
		}
		return text;
	}();
	template <size_t... Index> static String format(const Matrix &m, std::index_sequence<Index...>) {
		// Variadic arguments carry floating-point values as double, so both %f and %lf read the
		// same type here.
		return String::format(Text.data(), static_cast<double>(m.data()[Index])...);
	}
	static PyObject *str(const Matrix &m) { return pyText(format(m, std::make_index_sequence<Elements>())); }

	static PyMemberDef *members() {
		// Static because CPython keeps using the table after the type is readied. Each entry
		// addresses its element directly inside the object: m12 of Matrix4x4d is flat index 6, 48
		// bytes past the start of the value. The empty entry ends the table.
		static auto table = []<size_t... Index>(std::index_sequence<Index...>) {
			return std::array<PyMemberDef, Elements + 1>{
				pyMemberEntry<Type>(ElementNames[Index / Columns][Index % Columns], ValueOffset + Index * sizeof(Type))..., PyMemberDef{}};
		}(std::make_index_sequence<Elements>());
		return table.data();
	}

	// The determinant of the linear part (the upper-left 3x3 block of the 3-D shapes), computed in
	// the element type.
	static PyObject *determinant(PyObject *self, void *) { return PyFloat_FromDouble(getDeterminant(value(self))); }
	// The closure pointer holds the column number itself, not an address. A column is not
	// contiguous in row order, so it is gathered into a new vector, and changing that vector does
	// not change the matrix.
	static PyObject *column(PyObject *self, void *closure) {
		return PyType<Column>::make(value(self).getColumn(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(closure))));
	}
	static int setColumn(PyObject *self, PyObject *object, void *closure) {
		const Column &v = PyType<Column>::get(object);
		// The reference from get must not be used until this test has passed; the matrix is
		// untouched on failure.
		if(PyErr_Occurred()) return -1;
		value(self).setColumn(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(closure)), v);
		return 0;
	}
	static PyGetSetDef *getsets() {
		static auto table = [] {
			// One slot for det, one per row and per column, and a zeroed last slot that ends the
			// table.
			std::array<PyGetSetDef, Rows + Columns + 2> ret{};
			size_t i = 0;
			ret[i++] = pyPropertyEntry<determinant, nullptr>("det", nullptr);
			for(uint32_t r = 0; r < Rows; r++) {
				// Rows are contiguous, so the generic vector accessor works on them in place, with
				// a byte offset as closure where columns use an index. In Matrix4x3f, row_1 starts
				// 1 * 4 * 4 = 16 bytes past the value.
				ret[i++] = pyPropertyEntry<PyAccessor<Row>::get, PyAccessor<Row>::set>(RowNames[r], pyClosure(ValueOffset + r * Columns * sizeof(Type)));
			}
			for(uint32_t c = 0; c < Columns; c++) ret[i++] = pyPropertyEntry<column, setColumn>(ColumnNames[c], pyClosure(c));
			return ret;
		}();
		return table.data();
	}

	// Matrix times matrix, vector or bound, and vector times matrix; the element types must agree.
	// The 2-D shape takes Vector2 only; the 3-D shapes add Vector3, Vector4 and the bounds.
	static PyObject *multiply(PyObject *a, PyObject *b) {
		// Python calls this slot with the matrix on either side, so both operands are tested. When
		// an operand type matches, ret is returned even if it is null, which passes on the error
		// from pyMade instead of hiding it behind NotImplemented.
		PyObject *ret = nullptr;
		if(check(a)) {
			const Matrix &m = value(a);
			if(check(b)) return result(m * value(b));
			auto product = [&](const auto &operand) { ret = pyMade(m * operand); };
			if constexpr(Planar) {
				if(pyVisitFirst<Vector2<Type>>(b, product)) return ret;
			} else {
				if(pyVisitFirst<Vector2<Type>, Vector3, Vector4<Type>, BoundRect<Type>, BoundCircle<Type>, BoundBox<Type>, BoundSphere<Type>>(b, product)) return ret;
			}
		} else if(check(b)) {
			const Matrix &m = value(b);
			auto product = [&](const auto &operand) { ret = pyMade(operand * m); };
			if constexpr(Planar) {
				if(pyVisitFirst<Vector2<Type>>(a, product)) return ret;
			} else {
				if(pyVisitFirst<Vector2<Type>, Vector3, Vector4<Type>>(a, product)) return ret;
			}
		}
		// Mixed element types and mixed shapes end here, for example Matrix4x3f * Matrix4x4f.
		return pyNotImplemented();
	}
	static void number(PyNumberMethods &slots) { slots.nb_multiply = multiply; }

	// scale and translate: one vector, one number for every component, or one number per component
	template <Matrix (*Build)(const Point &)> static PyObject *fromPoint(PyObject *, PyObject *args) {
		// The first two tests only inspect types and raise nothing, so they can fail in turn
		// without cleanup. On a 3-D shape scale(2) builds the point (2, 2, 2). A vector of the
		// other element type matches no form and gives "invalid arguments".
		if(pyArgumentsAre<Point>(args)) return result(Build(PyType<Point>::get(PyTuple_GET_ITEM(args, 0))));
		if(pyArgumentsAre<Number<Type>>(args)) return result(Build(Point(pyNumber<Type>(PyTuple_GET_ITEM(args, 0)))));
		Type values[Point::Components];
		if(pyTupleNumbers(args, values)) return result(Build(Point(values)));
		return pyFailed();
	}
	template <Matrix (*Build)(Type)> static PyObject *fromAngle(PyObject *, PyObject *args) { return pyExact<Number<Type>>(args, Build); }
	// an axis and an angle, or x, y, z and the angle as numbers
	static PyObject *rotateAxis(PyObject *, PyObject *args) {
		if(PyTuple_GET_SIZE(args) == 2) return pyExact<Vector3, Number<Type>>(args, &Matrix::rotate);
		if(PyTuple_GET_SIZE(args) != 4) return pyBadArguments();
		Type axis[3];
		// Takes only the first three of the four arguments; the angle is converted separately
		// below.
		if(pyArray_get(args, axis, 3) != 3 || PyErr_Occurred()) return pyFailed();
		Type angle = pyNumber<Type>(PyTuple_GET_ITEM(args, 3));
		return result(Matrix::rotate(Vector3(axis), angle));
	}
	// a position and a face, or x, y, z and the face; the face converts as an unsigned number
	static PyObject *cubeAt(PyObject *, PyObject *args) {
		Py_ssize_t count = PyTuple_GET_SIZE(args);
		Vector3 position;
		if(count == 2 && PyType<Vector3>::check(PyTuple_GET_ITEM(args, 0))) {
			position = PyType<Vector3>::get(PyTuple_GET_ITEM(args, 0));
		} else if(count == 4) {
			Type values[3];
			if(pyArray_get(args, values, 3) != 3 || PyErr_Occurred()) return pyFailed();
			position = Vector3(values);
		} else {
			return pyBadArguments();
		}
		// The face is the last argument in both forms, at index 1 or 3.
		uint32_t face = pyScalaru_get(PyTuple_GET_ITEM(args, count - 1));
		return result(Matrix::cubeAt(position, face));
	}
	static PyObject *jacobi(PyObject *self, PyObject *args) {
		// The unit follows the element type because the parser stores straight into tolerance: 'd'
		// for a double, 'f' for a float.
		static constexpr auto format = pyElementFormat<Type>("|f");
		Type tolerance = Type(1e-6);
		if(!PyArg_ParseTuple(args, format.data(), &tolerance)) {
			// Replaces the parser's own message with the common "invalid arguments" error.
			PyErr_Clear();
			return pyBadArguments();
		}
		Matrix second;
		// Qualified, since the member of the same name hides the engine function. One result is
		// returned and the other comes back through second.
		Matrix first = Kalvoren::jacobi(value(self), second, tolerance);
		PyObject *items[2] = {Base::make(first), Base::make(second)};
		PyObject *ret = (items[0] != nullptr && items[1] != nullptr) ? PyTuple_Pack(2, items[0], items[1]) : nullptr;
		// PyTuple_Pack takes its own references, so these two are released on success as well.
		// XDECREF accepts null, which covers the case where only one object could be made.
		Py_XDECREF(items[0]);
		Py_XDECREF(items[1]);
		return ret;
	}

	// The projections take keywords. frustum and perspective try the form without a far plane
	// first, so a further int argument is its `reverse`, while a float is the far plane.
	static PyObject *ortho(PyObject *, PyObject *args, PyObject *kwargs) {
		static constexpr auto format = pyElementFormat<Type>("ffffff");
		Type left, right, bottom, top, znear, zfar;
		if(!pyParseArguments(args, kwargs, format.data(), {"left", "right", "bottom", "top", "znear", "zfar"}, &left, &right, &bottom, &top, &znear, &zfar)) {
			return nullptr;
		}
		return result(Matrix::ortho(left, right, bottom, top, znear, zfar));
	}
	static PyObject *frustum(PyObject *, PyObject *args, PyObject *kwargs) {
		static constexpr auto infinite = pyElementFormat<Type>("fffff|i");
		static constexpr auto finite = pyElementFormat<Type>("ffffff|i");
		Type left, right, bottom, top, znear, zfar;
		int reverse = 0;
		if(pyParseArguments(args, kwargs, infinite.data(), {"left", "right", "bottom", "top", "znear", "reverse"}, &left, &right, &bottom, &top, &znear, &reverse)) {
			return result(Matrix::frustum(left, right, bottom, top, znear, reverse != 0));
		}
		// The first form's error is dropped, so a caller who matches neither form sees the error
		// of the finite form. The reset of reverse discards anything the first attempt may have
		// stored.
		PyErr_Clear();
		reverse = 0;
		if(!pyParseArguments(args, kwargs, finite.data(), {"left", "right", "bottom", "top", "znear", "zfar", "reverse"}, &left, &right, &bottom, &top, &znear,
			   &zfar, &reverse)) {
			return nullptr;
		}
		return result(Matrix::frustum(left, right, bottom, top, znear, zfar, reverse != 0));
	}
	static PyObject *perspective(PyObject *, PyObject *args, PyObject *kwargs) {
		static constexpr auto infinite = pyElementFormat<Type>("fff|i");
		static constexpr auto finite = pyElementFormat<Type>("ffff|i");
		Type fov, aspect, znear, zfar;
		int reverse = 0;
		// perspective(60, 1, 0.1, 100) therefore means no far plane with reverse on. Write 100.0
		// or zfar=100 for a far plane: the int unit refuses the float and this form has no such
		// keyword, so either one falls through to the finite form.
		if(pyParseArguments(args, kwargs, infinite.data(), {"fov", "aspect", "znear", "reverse"}, &fov, &aspect, &znear, &reverse)) {
			return result(Matrix::perspective(fov, aspect, znear, reverse != 0));
		}
		PyErr_Clear();
		reverse = 0;
		if(!pyParseArguments(args, kwargs, finite.data(), {"fov", "aspect", "znear", "zfar", "reverse"}, &fov, &aspect, &znear, &zfar, &reverse)) return nullptr;
		return result(Matrix::perspective(fov, aspect, znear, zfar, reverse != 0));
	}

	// pyMade picks the Python type from what Function returns, so the result need not be a matrix
	// of this shape.
	template <auto Function> static PyObject *unary(PyObject *self, PyObject *) { return pyMade(Function(value(self))); }
	static PyObject *lerp(PyObject *, PyObject *args) {
		// Both matrices must have this exact shape and element type; only the factor is converted,
		// from an int or a float.
		return pyExact<Matrix, Matrix, Number<Type>>(args, [](const Matrix &a, const Matrix &b, Type k) { return Kalvoren::lerp(a, b, k); });
	}

	static PyMethodDef *methods() {
		static constexpr int Static = METH_VARARGS | METH_STATIC;
		// Built once, on the first call, and kept for the life of the process, because CPython's
		// method objects point into this table.
		static PyMethodDef *table = [] {
			Array<PyMethodDef> ret;
			bool built = true;
			// After one failed append the short circuit skips the rest, and pyClosedTable receives
			// the outcome in built.
			auto add = [&](const PyMethodDef &entry) { built = built && pyAppend(ret, entry); };
			add(KALVOREN_METHOD("scale", fromPoint<&Matrix::scale>, Static));
			add(KALVOREN_METHOD("translate", fromPoint<&Matrix::translate>, Static));
			// The lambda fixes the argument type. An overloaded or templated engine function has
			// no single address that could serve as the `auto` template argument.
			add(KALVOREN_METHOD("transpose", unary<[](const Matrix &m) { return transpose(m); }>, METH_NOARGS));
			add(KALVOREN_METHOD("inverse", unary<[](const Matrix &m) { return inverse(m); }>, METH_NOARGS));
			add(KALVOREN_METHOD("getScale", unary<[](const Matrix &m) { return getScale(m); }>, METH_NOARGS));
			add(KALVOREN_METHOD("getTranslate", unary<[](const Matrix &m) { return getTranslate(m); }>, METH_NOARGS));
			add(KALVOREN_METHOD("getRotate", unary<[](const Matrix &m) { return getRotate(m); }>, METH_NOARGS));
			// The name rotate exists in both branches with different arguments: an angle alone in
			// 2-D, an axis and an angle in 3-D.
			if constexpr(Planar) {
				add(KALVOREN_METHOD("rotate", fromAngle<&Matrix::rotate>, Static));
			} else {
				add(KALVOREN_METHOD("rotateX", fromAngle<&Matrix::rotateX>, Static));
				add(KALVOREN_METHOD("rotateY", fromAngle<&Matrix::rotateY>, Static));
				add(KALVOREN_METHOD("rotateZ", fromAngle<&Matrix::rotateZ>, Static));
				add(KALVOREN_METHOD("rotate", rotateAxis, Static));
				add(KALVOREN_METHOD("lookAt", build<&Matrix::lookAt>, Static));
				add(KALVOREN_METHOD("placeTo", build<&Matrix::placeTo>, Static));
				add(KALVOREN_METHOD("cubeAt", cubeAt, Static));
				add(KALVOREN_METHOD("compose", build<&Matrix::compose>, Static));
				add(KALVOREN_METHOD("basis", build<&Matrix::basis>, Static));
				add(KALVOREN_METHOD("normalize", unary<[](const Matrix &m) { return normalize(m); }>, METH_NOARGS));
				add(KALVOREN_METHOD("lerp", lerp, Static));
			}
			if constexpr(Rows == 3) {
				add(KALVOREN_METHOD("inverse33", unary<[](const Matrix &m) { return inverse33(m); }>, METH_NOARGS));
				add(KALVOREN_METHOD("jacobi", jacobi, METH_VARARGS));
			} else if constexpr(Rows == 4) {
				add(KALVOREN_METHOD("inverse43", unary<[](const Matrix &m) { return inverse43(m); }>, METH_NOARGS));
				// METH_KEYWORDS makes CPython call with a third argument, so the flag and the
				// three-parameter signature must go together.
				add(KALVOREN_METHOD("ortho", ortho, Static | METH_KEYWORDS));
				add(KALVOREN_METHOD("frustum", frustum, Static | METH_KEYWORDS));
				add(KALVOREN_METHOD("perspective", perspective, Static | METH_KEYWORDS));
			}
			return pyClosedTable(ret, built);
		}();
		return table;
	}

	// the builders from vectors and a quaternion: exactly their argument types, in order
	template <auto Build> static PyObject *build(PyObject *, PyObject *args) { return buildWith(args, Build); }
	// Deduces the required Python types from the builder's own signature, so a new builder needs
	// no argument list here. It must not be overloaded and must take every parameter by const
	// reference.
	template <class... Arguments> static PyObject *buildWith(PyObject *args, Matrix (*build)(const Arguments &...)) {
		return pyExact<Arguments...>(args, build);
	}
};

// Arrays with static storage, as the name is passed to MatrixType as a template argument. The last
// argument of each alias is the instance size in bytes and has to agree with the shape and element
// type.
constexpr char Matrix3x2fName[] = "Matrix3x2f";
constexpr char Matrix3x2dName[] = "Matrix3x2d";
constexpr char Matrix4x3fName[] = "Matrix4x3f";
constexpr char Matrix4x3dName[] = "Matrix4x3d";
constexpr char Matrix4x4fName[] = "Matrix4x4f";
constexpr char Matrix4x4dName[] = "Matrix4x4d";
using Matrix3x2fType = MatrixType<Matrix3x2f, PYMatrix3x2f_Type, Matrix3x2fName, 40>;
using Matrix3x2dType = MatrixType<Matrix3x2d, PYMatrix3x2d_Type, Matrix3x2dName, 64>;
using Matrix4x3fType = MatrixType<Matrix4x3f, PYMatrix4x3f_Type, Matrix4x3fName, 64>;
using Matrix4x3dType = MatrixType<Matrix4x3d, PYMatrix4x3d_Type, Matrix4x3dName, 112>;
using Matrix4x4fType = MatrixType<Matrix4x4f, PYMatrix4x4f_Type, Matrix4x4fName, 80>;
using Matrix4x4dType = MatrixType<Matrix4x4d, PYMatrix4x4d_Type, Matrix4x4dName, 144>;

} // namespace

KALVOREN_VALUE_DEFINE(Matrix3x2f, Matrix3x2fType)
KALVOREN_VALUE_DEFINE(Matrix3x2d, Matrix3x2dType)
KALVOREN_VALUE_DEFINE(Matrix4x3f, Matrix4x3fType)
KALVOREN_VALUE_DEFINE(Matrix4x3d, Matrix4x3dType)
KALVOREN_VALUE_DEFINE(Matrix4x4f, Matrix4x4fType)
KALVOREN_VALUE_DEFINE(Matrix4x4d, Matrix4x4dType)

bool isPYMatrix3x2(PyObject *object) { return isPYMatrix3x2f(object) || isPYMatrix3x2d(object); }
bool isPYMatrix4x3(PyObject *object) { return isPYMatrix4x3f(object) || isPYMatrix4x3d(object); }
bool isPYMatrix4x4(PyObject *object) { return isPYMatrix4x4f(object) || isPYMatrix4x4d(object); }

} // namespace Kalvoren
