// The value-type frame on two small test types: a base-kind pair of floats with the usual parts and a
// math-kind triple that keeps an object alive beside its value. Scripts run against them in the
// embedded interpreter.
#include <Python.h>
#include <gtest/gtest.h>

#include "tests/cpp/PythonError.h"

#include "runtime/Constant.h"
#include "values/Frame.h"
#include "values/Scalar.h"

#include <string>

namespace Kalvoren {

// Wraps two plain structs as Python types through the frame and checks what scripts and C++
// callers then see: layout, conversion, operators, attributes, buffers and lifetime. PairType and
// TripleType supply the hooks, and the define macros tie them to type objects. The fixture readies
// both types, publishes them as Pair and Triple in a dictionary, and runs scripts there, with each
// outcome read back as error text. Several hooks return a result while an error is pending, or
// fail without setting one, and the scripts show which error reaches Python.
struct TestPair {
	float a;
	float b;
};
struct TestTriple {
	double x, y, z;
};

// Comes before the hook structs because they name the type object as a template argument and
// setSwapped calls pyTestPairValue_get. The matching define has to wait until those structs are
// complete.
KALVOREN_VALUE_DECLARE(TestPairValue, TestPair)
KALVOREN_VALUE_DECLARE(TestTripleValue, TestTriple)

namespace {

// Passes itself to ValueType, so the frame can find the hooks by name at compile time.
struct PairType : ValueType<PairType, TestPair, PYTestPairValue_Type> {
	static constexpr char Name[] = "TestPairValue";
	// The kinds differ on a null object: pyTestPairValue_get gives zeros without an error, while
	// the math-kind triple raises a TypeError.
	static constexpr ValueKind Kind = ValueKind::Base;
	// On a 64-bit build, the usual 16-byte object header plus two 4-byte floats. TypeObject checks
	// the same number from Python, so a new field means changing both.
	static constexpr Py_ssize_t BasicSize = 24;
	using Buffer = BufferShape<float, 2>;

	// "|ff"; a = -1 reports success with an error pending, a = -2 fails without one
	static int init(TestPair &value, PyObject *args, PyObject *kwargs) {
		static const char *keywords[] = {"a", "b", nullptr};
		// Both arguments are optional, and one left out keeps what value already holds. The
		// keyword order must follow the format and the output pointers. The cast is there because
		// the C API takes char ** without const.
		if(!PyArg_ParseTupleAndKeywords(args, kwargs, "|ff", const_cast<char **>(keywords), &value.a, &value.b)) return -1;
		// The scripts show both outcomes: Pair(-1) raises the pending ValueError despite the 0
		// returned, and Pair(-2) raises "TypeError: invalid arguments", which this function never
		// set.
		if(value.a == -1.0f) PyErr_SetString(PyExc_ValueError, "left pending");
		return value.a == -2.0f ? -1 : 0;
	}
	static PyObject *str(const TestPair &value) { return pyText(String::format("( %f %f )", value.a, value.b)); }

	// The first lambda serves pair plus pair, the second pair plus number. Python calls this same
	// slot for 1 + Pair(), with the int on the left, and that is expected to be unsupported; so is
	// adding True, although bool derives from int.
	static PyObject *add(PyObject *left, PyObject *right) {
		return binary(left, right, [](const TestPair &l, const TestPair &r) { return TestPair{l.a + r.a, l.b + r.b}; },
			[](const TestPair &l, PyObject *number) -> std::optional<TestPair> {
				// May fail and still return a number: 2**1024 gives -1 with an OverflowError
				// pending. The pair built from it is dropped and the script sees the error.
				float v = pyScalarf_get(number);
				return TestPair{l.a + v, l.b + v};
			});
	}
	static PyObject *divide(PyObject *left, PyObject *right) {
		// The nullptr stands where add has its pair-with-pair lambda, so Pair() / Pair() ends as
		// an unsupported operand.
		return binary(left, right, nullptr, [](const TestPair &l, PyObject *number) -> std::optional<TestPair> {
			// An empty result without an error means "not supported". The check must precede
			// pyScalari_get, which would accept 2.0 and truncate it to 2.
			if(PyFloat_CheckExact(number)) return std::nullopt;
			int32_t v = pyScalari_get(number);
			// Here the empty result comes with an error, and that error is what the script gets. A
			// divisor of 2**40 does not stop here: it converts to -1 with an OverflowError
			// pending, and the quotient is discarded.
			if(v == 0) {
				PyErr_SetString(PyExc_ZeroDivisionError, "division by zero");
				return std::nullopt;
			}
			return TestPair{l.a / v, l.b / v};
		});
	}
	static void number(PyNumberMethods &slots) {
		slots.nb_add = add;
		slots.nb_true_divide = divide;
	}

	// returns a result even when the conversion failed: the frame must drop it
	static PyObject *scaled(PyObject *self, PyObject *args) {
		// Any argument count but one passes null, which pyScalarf_get refuses, so scaled() and
		// scaled('x') raise the same TypeError. PyTuple_GET_ITEM lends the item, so it is not
		// released.
		float v = pyScalarf_get(PyTuple_Size(args) == 1 ? PyTuple_GET_ITEM(args, 0) : nullptr);
		return make(TestPair{value(self).a * v, value(self).b * v});
	}
	// Ignores its arguments; sum(x=1) on Pair(1, 2) returns 3, which shows that the
	// three-parameter signature is called properly with keywords.
	static PyObject *sum(PyObject *self, PyObject *args, PyObject *kwargs) {
		return PyFloat_FromDouble(value(self).a + value(self).b);
	}
	// Returns a new object, so writing to its fields leaves the original pair alone.
	static PyObject *swapped(PyObject *self, void *closure) { return make(TestPair{value(self).b, value(self).a}); }
	// writes, then claims success with an error pending
	static int setSwapped(PyObject *self, PyObject *object, void *closure) {
		TestPair &other = pyTestPairValue_get(object);
		// The temporary is filled before the assignment, so p.swapped = p works although other and
		// value(self) are then the same pair. After a failed conversion other is the default, so
		// self is overwritten even though the assignment raises.
		value(self) = TestPair{other.b, other.a};
		return 0;
	}

	// The closure carries the byte offset of b from the start of the object, not from the start of
	// the value. With the 16-byte header that is 16 + 4 = 20.
	static PyObject *second(PyObject *self, void *closure) {
		return PyFloat_FromDouble(*reinterpret_cast<float *>(reinterpret_cast<char *>(self) + reinterpret_cast<uintptr_t>(closure)));
	}

	// The empty last entry ends the table, as in the two tables below. The type object points into
	// them, so they need static storage.
	static inline PyMemberDef members[] = {KALVOREN_MEMBER("a", a, "first"), KALVOREN_MEMBER("b", b), {}};
	// The flags must match the function signatures: METH_VARARGS passes two parameters, adding
	// METH_KEYWORDS passes three.
	static inline PyMethodDef methods[] = {
		KALVOREN_METHOD("scaled", scaled, METH_VARARGS),
		KALVOREN_METHOD("sum", sum, METH_VARARGS | METH_KEYWORDS),
		{},
	};
	static inline PyGetSetDef getsets[] = {
		KALVOREN_GETSET("swapped", swapped, setSwapped, 0),
		KALVOREN_PROPERTY("second", b, second, nullptr),
		{},
	};
};

// Holds an owned reference, or null when nothing is kept. It must start out null, because init
// replaces it and release clears it without asking whether init ever ran.
struct Keeper {
	PyObject *object;
};

struct TripleType : ValueType<TripleType, TestTriple, PYTestTripleValue_Type> {
	static constexpr char Name[] = "TestTripleValue";
	static constexpr ValueKind Kind = ValueKind::Math;
	using Extra = Keeper;
	// On a 64-bit build, 16 bytes of header, 24 for three doubles and 8 for the Keeper pointer.
	static constexpr Py_ssize_t BasicSize = 48;

	// Not zero, so the tests can tell this default from cleared memory.
	static const TestTriple &defaultValue() {
		static const TestTriple value = {1.0, 2.0, 3.0};
		return value;
	}
	// (x, y, z, keep=None): the object given as keep stays alive as long as the triple
	static int init(PyObject *self, PyObject *args, PyObject *kwargs) {
		TestTriple &triple = value(self);
		PyObject *keep = nullptr;
		// The parsed keep is borrowed and stays null when left out. On failure the function
		// returns before touching the kept object, so the earlier one stays.
		if(!pyParseArguments(args, kwargs, "|dddO", {"x", "y", "z", "keep"}, &triple.x, &triple.y, &triple.z, &keep)) return -1;
		// Takes the new reference, stores it, then drops the old one, so a repeated __init__
		// neither leaks nor leaves a dangling pointer. Leaving keep out stores null and lets the
		// old object go.
		Py_XSETREF(extra(self).object, Py_XNewRef(keep));
		return 0;
	}
	static void release(Keeper &keeper) { Py_CLEAR(keeper.object); }
	// A method must return a reference the caller owns, hence Py_NewRef in both cases; null is
	// shown to Python as None.
	static PyObject *kept(PyObject *self, PyObject *) { return Py_NewRef(extra(self).object ? extra(self).object : Py_None); }
	static inline PyMemberDef members[] = {KALVOREN_MEMBER("x", x), KALVOREN_MEMBER("y", y, "second"), KALVOREN_MEMBER("z", z), {}};
	// The table comes from a function here rather than from an array as in PairType; being static,
	// it outlives the call.
	static PyMethodDef *methods() {
		static PyMethodDef table[] = {KALVOREN_METHOD("kept", kept, METH_NOARGS), {}};
		return table;
	}
};

} // namespace

KALVOREN_VALUE_DEFINE(TestPairValue, PairType)
KALVOREN_VALUE_DEFINE(TestTripleValue, TripleType)

namespace {

class Frame : public testing::Test {
protected:
	static void SetUpTestSuite() {
		static const ValueTypeRecord records[] = {KALVOREN_VALUE_RECORD(TestPairValue), KALVOREN_VALUE_RECORD(TestTripleValue)};
		// GoogleTest calls this setup again for the suites derived from Frame, so the static makes
		// the types ready once per process while globals is built anew for each suite.
		static bool ready = pyReadyValueTypes("test", records);
		ASSERT_TRUE(ready) << takePythonError();
		globals = PyDict_New();
		PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
		PyDict_SetItemString(globals, "Pair", reinterpret_cast<PyObject *>(&PYTestPairValue_Type));
		PyDict_SetItemString(globals, "Triple", reinterpret_cast<PyObject *>(&PYTestTripleValue_Type));
	}
	static void TearDownTestSuite() { Py_CLEAR(globals); }

	// runs statements; "" when they ran through, else the error they raised
	static std::string run(const char *code) {
		// Names a script binds stay in globals for later scripts of the same suite. A failed
		// assert comes back as its error text and so differs from the expected "".
		PyObject *result = PyRun_String(code, Py_file_input, globals, globals);
		Py_XDECREF(result);
		return takePythonError();
	}
	// Returns a new reference the caller must release, or null with the error pending.
	static PyObject *eval(const char *expression) { return PyRun_String(expression, Py_eval_input, globals, globals); }

	static inline PyObject *globals = nullptr;
};

TEST_F(Frame, TypeObject) {
	EXPECT_EQ(run("assert Pair.__name__ == 'TestPairValue' and Pair.__module__ == 'kalvoren'\n"
	              "assert Pair.__basicsize__ == 24 and Pair.__itemsize__ == 0\n"
	              "assert Triple.__basicsize__ == 48\n"
	              "assert Pair.__flags__ & (1 << 10) == 0 and Pair.__flags__ & (1 << 14) == 0\n"
	              "assert Pair.__dict__['__doc__'] == ''\n"
	              "assert Pair.a.__doc__ == 'first' and Pair.b.__doc__ == ''\n"
	              "p, q = Pair(1, 2), Pair(1, 2)\n"
	              "assert p != q and p == p and hash(p) != hash(q)\n"
	              "assert repr(p).startswith('<kalvoren.TestPairValue object at ')\n"),
		"");
	EXPECT_EQ(run("class Derived(Pair): pass"), "TypeError: type 'kalvoren.TestPairValue' is not an acceptable base type");
	EXPECT_EQ(run("assert not hasattr(Pair(), '__dict__')"), "");
}

TEST_F(Frame, GetReturnsTheValueInside) {
	PyObject *pair = eval("Pair(1, 2)");
	ASSERT_NE(pair, nullptr);
	EXPECT_TRUE(isPYTestPairValue(pair));
	EXPECT_TRUE(PyType<TestPair>::check(pair));
	// The reference points into the object, so the 5 is seen by the second lookup. It is valid
	// while pair is held, hence the release at the end.
	pyTestPairValue_get(pair).a = 5.0f;
	EXPECT_EQ(PyType<TestPair>::get(pair).a, 5.0f);
	EXPECT_EQ(takePythonError(), "");
	Py_DECREF(pair);
}

struct GetCase {
	const char *argument; // nullptr: a null object
	bool math;
	const char *error;
};

// Uses WithParamInterface because Frame already brings in testing::Test; TestWithParam would add
// it a second time.
class FrameGet : public Frame, public testing::WithParamInterface<GetCase> {};

TEST_P(FrameGet, WrongObjectGivesTheDefault) {
	const GetCase &param = GetParam();
	PyObject *object = param.argument != nullptr ? eval(param.argument) : nullptr;
	ASSERT_TRUE(param.argument == nullptr || object != nullptr) << takePythonError();
	EXPECT_EQ(param.math ? isPYTestTripleValue(object) : isPYTestPairValue(object), false);
	if(param.math) {
		TestTriple &value = pyTestTripleValue_get(object);
		// Read before the second lookup below, which raises an error of its own. The PyErr_Clear
		// at the end removes that one.
		EXPECT_EQ(takePythonError(), param.error);
		EXPECT_EQ(value.x, 1.0);
		EXPECT_EQ(value.z, 3.0);
		value.x = 9.0; // a careless caller cannot change the default of the next
		EXPECT_EQ(pyTestTripleValue_get(object).x, 1.0);
	} else {
		TestPair &value = pyTestPairValue_get(object);
		EXPECT_EQ(takePythonError(), param.error);
		EXPECT_EQ(value.a, 0.0f);
		EXPECT_EQ(value.b, 0.0f);
	}
	PyErr_Clear();
	Py_XDECREF(object);
}

// The messages tell a null object, called "None", from the real None, called "NoneType".
INSTANTIATE_TEST_SUITE_P(Table, FrameGet,
	testing::Values(GetCase{nullptr, false, ""},
		GetCase{nullptr, true, "TypeError: TestTripleValue_get(): can't get TestTripleValue from None"},
		GetCase{"None", false, "TypeError: TestPairValue_get(): can't get TestPairValue from NoneType"},
		GetCase{"None", true, "TypeError: TestTripleValue_get(): can't get TestTripleValue from NoneType"},
		GetCase{"Triple()", false, "TypeError: TestPairValue_get(): can't get TestPairValue from kalvoren.TestTripleValue"},
		GetCase{"(1.0, 2.0)", false, "TypeError: TestPairValue_get(): can't get TestPairValue from tuple"},
		GetCase{"Pair()", true, "TypeError: TestTripleValue_get(): can't get TestTripleValue from kalvoren.TestPairValue"}));

TEST_F(Frame, NewCopiesWithoutInit) {
	PyObject *pair = pyTestPairValue_new(TestPair{3.0f, -1.0f}); // -1 in a would fail tp_init
	ASSERT_NE(pair, nullptr);
	EXPECT_EQ(Py_TYPE(pair), &PYTestPairValue_Type);
	EXPECT_EQ(pyTestPairValue_get(pair).a, 3.0f);
	PyObject *triple = PyType<TestTriple>::make(TestTriple{4.0, 5.0, 6.0});
	ASSERT_NE(triple, nullptr);
	// Without init the extra part must already be null, since the release hook will look at it.
	EXPECT_EQ(TripleType::extra(triple).object, nullptr);
	EXPECT_EQ(pyTestTripleValue_get(triple).z, 6.0);
	Py_DECREF(pair);
	Py_DECREF(triple);
}

TEST_F(Frame, BufferViewIsWritableAndHoldsTheObject) {
	// The view shares memory both ways and holds a reference: after del p the numbers are still
	// readable through m.
	EXPECT_EQ(run("p = Pair(1, 2)\n"
	              "m = memoryview(p)\n"
	              "assert (m.format, m.shape, m.strides, m.itemsize, m.nbytes, m.readonly) == ('f', (2,), (4,), 4, 8, False)\n"
	              "m[1] = 7.5\n"
	              "assert p.b == 7.5\n"
	              "p.a = 3\n"
	              "assert m[0] == 3.0\n"
	              "import sys\n"
	              "r = sys.getrefcount(p)\n"
	              "m2 = memoryview(p)\n"
	              "assert sys.getrefcount(p) == r + 1\n"
	              "m2.release()\n"
	              "del p\n"
	              "assert m.tolist() == [3.0, 7.5]\n"
	              "m.release()\n"),
		"");
	PyObject *pair = eval("Pair(1, 2)");
	Py_buffer view;
	ASSERT_EQ(PyObject_GetBuffer(pair, &view, PyBUF_SIMPLE), 0);
	EXPECT_STREQ(view.format, "f");
	EXPECT_EQ(view.ndim, 1);
	EXPECT_EQ(view.readonly, 0);
	// The address is that of the value itself, so the view is no copy.
	EXPECT_EQ(view.buf, &pyTestPairValue_get(pair));
	PyBuffer_Release(&view);
	// Calls the slot directly with a null view; it must refuse with a BufferError rather than
	// write through it.
	EXPECT_EQ(Py_TYPE(pair)->tp_as_buffer->bf_getbuffer(pair, nullptr, 0), -1);
	EXPECT_EQ(takePythonError(), "BufferError: no view to fill");
	Py_DECREF(pair);
}

TEST_F(Frame, StringForm) {
	EXPECT_EQ(run("assert str(Pair(1, 0.5)) == '( 1.000000 0.500000 )'\n"
	              "assert str(Triple()).startswith('<kalvoren.TestTripleValue object')\n"),
		"");
}

struct RunCase {
	const char *code;
	const char *error;
};

class FrameRun : public Frame, public testing::WithParamInterface<RunCase> {};

TEST_P(FrameRun, Script) { EXPECT_EQ(run(GetParam().code), GetParam().error); }

INSTANTIATE_TEST_SUITE_P(NumberSlots, FrameRun,
	testing::Values(RunCase{"r = Pair(1, 2) + Pair(3, 4)\nassert (r.a, r.b) == (4, 6)", ""},
		RunCase{"p = Pair(1, 2); r = p + 1\nassert (r.a, r.b, p.a) == (2, 3, 1)", ""},
		RunCase{"r = Pair(4, 8) / 2\nassert (r.a, r.b) == (2, 4)", ""},
		RunCase{"1 + Pair()", "TypeError: unsupported operand type(s) for +: 'int' and 'kalvoren.TestPairValue'"},
		RunCase{"Pair() + True", "TypeError: unsupported operand type(s) for +: 'kalvoren.TestPairValue' and 'bool'"},
		RunCase{"Pair() + Triple()", "TypeError: unsupported operand type(s) for +: 'kalvoren.TestPairValue' and 'kalvoren.TestTripleValue'"},
		RunCase{"Pair() / Pair()", "TypeError: unsupported operand type(s) for /: 'kalvoren.TestPairValue' and 'kalvoren.TestPairValue'"},
		RunCase{"Pair() / 2.0", "TypeError: unsupported operand type(s) for /: 'kalvoren.TestPairValue' and 'float'"},
		RunCase{"Pair() + 2**1024", "OverflowError: int too large to convert to float"},
		RunCase{"Pair() / 2**40", "OverflowError: Python int too large to convert to C long"},
		RunCase{"Pair() / 0", "ZeroDivisionError: division by zero"}));

INSTANTIATE_TEST_SUITE_P(Guards, FrameRun,
	testing::Values(RunCase{"r = Pair(1, 2).scaled(2)\nassert (r.a, r.b) == (2, 4)", ""},
		RunCase{"Pair(1, 2).scaled('x')", "TypeError: bad argument type for built-in operation"},
		RunCase{"Pair(1, 2).scaled()", "TypeError: bad argument type for built-in operation"},
		RunCase{"assert Pair(1, 2).sum(x=1) == 3", ""},
		RunCase{"Pair(-1)", "ValueError: left pending"},
		RunCase{"Pair(-2)", "TypeError: invalid arguments"},
		RunCase{"Pair('x')", "TypeError: must be real number, not str"},
		RunCase{"p = Pair(1, 2)\nq = p.swapped\nassert (q.a, q.b) == (2, 1)", ""},
		RunCase{"p = Pair(1, 2); p.swapped = Pair(5, 6)\nassert (p.a, p.b) == (6, 5)", ""},
		RunCase{"p = Pair(1, 2); p.swapped = 3", "TypeError: TestPairValue_get(): can't get TestPairValue from int"},
		RunCase{"assert Pair(1, 2).second == 2", ""},
		RunCase{"Pair().second = 1", "AttributeError: attribute 'second' of 'kalvoren.TestPairValue' objects is not writable"},
		RunCase{"Triple(1, 'x')", "TypeError: invalid arguments"},
		RunCase{"assert Triple().kept() is None", ""},
		RunCase{"t = Triple(1, 2, 3); t.y = 5\nassert (t.x, t.y, t.z) == (1, 5, 3) and Triple.y.__doc__ == 'second'", ""},
		RunCase{"t = Triple(1, 2, 3)\ntry: t.x = 'a'\nexcept TypeError: pass\nassert t.x == 1", ""},
		RunCase{"Triple().x = 'a'", "TypeError: must be real number, not str"},
		RunCase{"del Triple().x", "TypeError: can't delete numeric/char attribute"}));

TEST_F(Frame, ExtraKeepsItsObjectAlive) {
	// Counts are taken relative to r. Passing o adds one, __init__(keep=None) swaps it for None
	// and gives it back, and deleting a triple that holds o does the same.
	EXPECT_EQ(run("import sys\n"
	              "o = object()\n"
	              "r = sys.getrefcount(o)\n"
	              "t = Triple(1, 2, 3, o)\n"
	              "assert t.kept() is o and sys.getrefcount(o) == r + 1\n"
	              "t.__init__(keep=None)\n"
	              "assert sys.getrefcount(o) == r\n"
	              "t = Triple(keep=o)\n"
	              "del t\n"
	              "assert sys.getrefcount(o) == r\n"),
		"");
}

PyObject *pairOne() { return pyTestPairValue_new(TestPair{1.0f, 1.0f}); }
// Returns null without setting an error, which pyAddConstants must report as a failure.
PyObject *noPair() { return nullptr; }

TEST_F(Frame, TypeConstants) {
	const Constant one[] = {{"one", &pairOne}};
	// The type must be ready first, which the suite setup sees to. The constant is one shared
	// object, so the script's write of 5 is seen on the next read.
	ASSERT_TRUE(pyAddConstants(reinterpret_cast<PyObject *>(&PYTestPairValue_Type), one));
	EXPECT_EQ(run("assert type(Pair.one) is Pair and Pair.one.a == 1\n"
	              "assert Pair().one is Pair.one\n"
	              "Pair.one.a = 5\n"
	              "assert Pair.one.a == 5\n"),
		"");
	const Constant none[] = {{"none", &noPair}};
	EXPECT_FALSE(pyAddConstants(reinterpret_cast<PyObject *>(&PYTestPairValue_Type), none));
	PyErr_Clear();
}

} // namespace

} // namespace Kalvoren
