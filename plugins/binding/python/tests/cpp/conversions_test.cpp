// The shared argument conversions, run on real Python objects in the embedded interpreter: one table
// of (argument expression, conversion, expected result, expected pending error).
#include <Python.h>
#include <gtest/gtest.h>

#include "tests/cpp/PythonError.h"

#include "runtime/Conversions.h"
#include "values/Scalar.h"

#include <sstream>
#include <string>

using namespace Kalvoren;

namespace {

// Evaluates Python expressions, hands each resulting object to a conversion, and compares the text
// of what came back and the error left pending. A row carries the expression, a function that
// calls the conversion and renders its result through the text helpers, and the two expected
// strings. The test body evaluates in one dictionary shared by all rows, calls the function, then
// takes the pending error. That order matters because a conversion may return a value and raise at
// once, so failing rows state an expected result as well.
struct Case {
	// Also becomes the test name once other characters are turned into underscores, so two rows
	// must differ in more than punctuation.
	const char *name;
	// A null object and the expression "None" are different inputs: the first never touches the
	// interpreter, the second passes the real None object.
	const char *argument; // a Python expression; nullptr passes a null object
	// A plain function pointer, so the lambdas in the table can't capture. The object is borrowed
	// and may be null; the function must not release it, and must leave any error pending for the
	// test to read.
	std::string (*convert)(PyObject *object);
	// Compared even when an error is expected: 2**31 through pyScalari_get gives "-1" together
	// with an OverflowError.
	const char *result;
	const char *error; // "<exception type>: <text>", or "" for none pending
};

// Builds the dictionary on the first call and returns the same one afterwards, so the Python API
// is not touched during static initialization. The static keeps the one reference for the life of
// the process; callers borrow it and must not release it.
PyObject *namespaceDict() {
	static PyObject *globals = [] {
		PyObject *dict = PyDict_New();
		// Set before any code runs, since class statements, import and names such as float are
		// looked up through it. PyEval_GetBuiltins returns a borrowed reference and the dictionary
		// takes its own, so nothing is released here.
		PyDict_SetItemString(dict, "__builtins__", PyEval_GetBuiltins());
		// The subclasses tell an exact type check from one that admits subclasses, and Index is an
		// object that is no int but converts through __index__. Passing dict as both globals and
		// locals makes these names visible to the row expressions. The import comes last, so the
		// classes exist even if it fails.
		PyObject *done = PyRun_String("class L(list): pass\n"
		                              "class T(tuple): pass\n"
		                              "class I(int): pass\n"
		                              "class F(float): pass\n"
		                              "class Index:\n"
		                              "    def __index__(self): return 7\n"
		                              "import kalvorend\n",
		                              Py_file_input, dict, dict);
		// Printing also clears the error, which would otherwise still be pending when the first
		// row runs. The dictionary is returned all the same, so a row that needs a missing name
		// then stops at its own evaluation check.
		if(done == nullptr) PyErr_Print();
		Py_XDECREF(done);
		return dict;
	}();
	return globals;
}

// Numbers go through the stream's default format of six significant digits, so 2**40 as a float
// reads "1.09951e+12". Rows that test precision, such as 0.1 as float against double, compare
// inside their lambda and render the bool instead.
template <class Type> std::string text(const Type &value) {
	std::ostringstream stream;
	// The branches are chosen at compile time because the null comparison below would not compile
	// for numbers. A null text pointer must be caught there, as streaming one is undefined.
	if constexpr(std::is_same_v<Type, bool>) stream << (value ? "true" : "false");
	else if constexpr(std::is_same_v<Type, const char *>) stream << (value != nullptr ? value : "null");
	else stream << value;
	return stream.str();
}

// Renders values separated by single spaces, so 1, 7, 3 gives "[1 7 3]". With count 0 nothing is
// read and the result is "[]", so values may then be null.
template <class Type> std::string text(const Type *values, uint32_t count) {
	std::string ret = "[";
	for(uint32_t i = 0; i < count; i++) ret.append(i ? " " : "").append(text(values[i]));
	return ret + "]";
}

// the array form on an array that already holds `old` slots of 7 (or "old")
template <class Type> std::string array(PyObject *object, uint32_t old = 0) {
	// The old contents act as markers: a 7 that survives shows a slot the conversion did not
	// write. With three old slots, "[1, 'x', 3]" gives "3 [1 7 3]", while a dict gives "0 []"
	// because the array is emptied.
	Array<Type> values;
	for(uint32_t i = 0; i < old; i++) {
		if constexpr(std::is_same_v<Type, const char *>) values.append("old");
		else values.append(Type(7));
	}
	// With no old slots, "[1, None]" gives "2 [1 0]": the array has grown to the input's length
	// and the refused item reads as zero.
	uint32_t count = pyArray_get(object, values);
	// The returned count and the array's own size are rendered separately, so a disagreement
	// between them shows. This happens while the test still holds the object, which matters if
	// text pointers refer into it.
	return text(count) + " " + text(values.get(), values.size());
}

// The caller-owned storage form, which takes a capacity and can't resize. Unlike the array form, a
// dict leaves the storage as it was: "0 [7 7 7 7 7]".
template <class Type, uint32_t Count = 4> std::string buffer(PyObject *object) {
	// One slot more than the conversion is told about. Six input items give "4 [1 2 3 4 7]", where
	// the last 7 shows that nothing was written past Count.
	Type values[Count + 1];
	for(Type &value : values) value = Type(7);
	uint32_t count = pyArray_get(object, values, Count);
	// Renders all Count + 1 slots rather than the returned count, so untouched slots and the guard
	// are compared too.
	return text(count) + " " + text(values, Count + 1);
}

// Null is tested first: for a null object both pointers are null and would otherwise read as
// "self", and PyLong_AsLong must not be given null. The item is borrowed, so it is not released.
// An IndexError raised by the lookup stays pending for the test.
std::string identity(PyObject *object, PyObject *item) { return item == nullptr ? "null" : item == object ? "self" : text(PyLong_AsLong(item)); }

const Case cases[] = {
	{"isPYArray list", "[1]", [](PyObject *o) { return text(isPYArray(o)); }, "true", ""},
	{"isPYArray tuple", "()", [](PyObject *o) { return text(isPYArray(o)); }, "true", ""},
	{"isPYArray list subclass", "L([1])", [](PyObject *o) { return text(isPYArray(o)); }, "false", ""},
	{"isPYArray dict", "{}", [](PyObject *o) { return text(isPYArray(o)); }, "false", ""},
	{"isPYArray null", nullptr, [](PyObject *o) { return text(isPYArray(o)); }, "false", ""},

	{"isPYScalar int", "1", [](PyObject *o) { return text(isPYScalar(o)); }, "true", ""},
	{"isPYScalar float", "1.5", [](PyObject *o) { return text(isPYScalar(o)); }, "true", ""},
	{"isPYScalar bool", "True", [](PyObject *o) { return text(isPYScalar(o)); }, "false", ""},
	{"isPYScalar int subclass", "I(1)", [](PyObject *o) { return text(isPYScalar(o)); }, "false", ""},
	{"isPYScalar float subclass", "F(1)", [](PyObject *o) { return text(isPYScalar(o)); }, "false", ""},
	{"isPYScalar str", "'1'", [](PyObject *o) { return text(isPYScalar(o)); }, "false", ""},
	{"isPYScalar null", nullptr, [](PyObject *o) { return text(isPYScalar(o)); }, "false", ""},

	{"size list", "[1, 2, 3]", [](PyObject *o) { return text(pyArray_size(o)); }, "3", ""},
	{"size tuple", "(1, 2)", [](PyObject *o) { return text(pyArray_size(o)); }, "2", ""},
	{"size list subclass", "L([1, 2])", [](PyObject *o) { return text(pyArray_size(o)); }, "0", ""},
	{"size str", "'abc'", [](PyObject *o) { return text(pyArray_size(o)); }, "0", ""},
	{"size null", nullptr, [](PyObject *o) { return text(pyArray_size(o)); }, "0", ""},

	{"item of list", "[5, 6]", [](PyObject *o) { return identity(o, pyArray_get(o, 1u)); }, "6", ""},
	{"item of tuple", "(5, 6)", [](PyObject *o) { return identity(o, pyArray_get(o, 0u)); }, "5", ""},
	{"item past a list", "[5, 6]", [](PyObject *o) { return identity(o, pyArray_get(o, 2u)); }, "null", "IndexError: list index out of range"},
	{"item past a tuple", "()", [](PyObject *o) { return identity(o, pyArray_get(o, 0u)); }, "null", "IndexError: tuple index out of range"},
	{"item of a list subclass", "L([5])", [](PyObject *o) { return identity(o, pyArray_get(o, 0u)); }, "null", ""},
	{"item of null", nullptr, [](PyObject *o) { return identity(o, pyArray_get(o, 0u)); }, "null", ""},

	{"float array mixed", "[1, 2.5, 3]", [](PyObject *o) { return array<float>(o); }, "3 [1 2.5 3]", ""},
	{"float array list subclass", "L([1.5])", [](PyObject *o) { return array<float>(o); }, "1 [1.5]", ""},
	{"float array tuple subclass", "T((4, 5))", [](PyObject *o) { return array<float>(o); }, "2 [4 5]", ""},
	{"float array dict empties", "{1: 2}", [](PyObject *o) { return array<float>(o, 3); }, "0 []", ""},
	{"float array null empties", nullptr, [](PyObject *o) { return array<float>(o, 3); }, "0 []", ""},
	{"float array refuses str", "[1, 'x', 3]", [](PyObject *o) { return array<float>(o, 3); }, "3 [1 7 3]",
		"TypeError: bad argument type for built-in operation"},
	{"float array refuses bool", "[True]", [](PyObject *o) { return array<float>(o, 1); }, "1 [7]", "TypeError: bad argument type for built-in operation"},
	{"float array int beyond double", "[2**1024]", [](PyObject *o) { return array<float>(o); }, "1 [-1]", "OverflowError: int too large to convert to float"},
	{"float array new slots start at zero", "[1, None]", [](PyObject *o) { return array<float>(o); }, "2 [1 0]",
		"TypeError: bad argument type for built-in operation"},

	{"uint32 array refuses float", "[1, 2.5, 3]", [](PyObject *o) { return array<uint32_t>(o, 3); }, "3 [1 7 3]",
		"TypeError: bad argument type for built-in operation"},
	{"uint32 array refuses bool", "(True,)", [](PyObject *o) { return array<uint32_t>(o, 1); }, "1 [7]", "TypeError: bad argument type for built-in operation"},
	{"uint32 array full range", "[0, 2**31, 2**32 - 1]", [](PyObject *o) { return array<uint32_t>(o); }, "3 [0 2147483648 4294967295]", ""},
	{"uint32 array above range", "[2**32]", [](PyObject *o) { return array<uint32_t>(o); }, "1 [4294967295]",
		"OverflowError: Python int too large to convert to C unsigned long"},
	{"uint32 array negative", "[-1]", [](PyObject *o) { return array<uint32_t>(o); }, "1 [4294967295]",
		"OverflowError: can't convert negative value to unsigned int"},
	{"uint32 array later error wins", "['a', 1, -1]", [](PyObject *o) { return array<uint32_t>(o, 1); }, "3 [7 1 4294967295]",
		"OverflowError: can't convert negative value to unsigned int"},
	{"int32 array range", "[-2**31, 2**31 - 1]", [](PyObject *o) { return array<int32_t>(o); }, "2 [-2147483648 2147483647]", ""},
	{"int32 array beyond range", "[2**31]", [](PyObject *o) { return array<int32_t>(o); }, "1 [-1]", "OverflowError: Python int too large to convert to C long"},
	{"uint64 array full range", "[2**64 - 1, 2**40]", [](PyObject *o) { return array<uint64_t>(o); }, "2 [18446744073709551615 1099511627776]", ""},
	{"uint64 array negative", "[-1]", [](PyObject *o) { return array<uint64_t>(o); }, "1 [18446744073709551615]",
		"OverflowError: can't convert negative int to unsigned"},
	{"uint64 array above range", "[2**64]", [](PyObject *o) { return array<uint64_t>(o); }, "1 [18446744073709551615]",
		"OverflowError: int too big to convert"},
	{"double array", "(0.1, -3)", [](PyObject *o) { return array<double>(o); }, "2 [0.1 -3]", ""},

	{"object array borrows", "[None, 1]", [](PyObject *o) {
		 // Holds pointers that this lambda never releases, in line with borrowed items.
		 Array<PyObject *> items;
		 uint32_t count = pyArray_get(o, items);
		 // Compares addresses, not values, to show that the array holds the list's own items. The
		 // unchecked reads of items 0 and 1 and the PyList_GET_ITEM macro rely on this row's
		 // argument being a list of two.
		 return text(count) + " " + text(items[0] == Py_None) + " " + text(items[1] == PyList_GET_ITEM(o, 1));
	 }, "2 true true", ""},
	{"object array tuple subclass", "T(('x',))", [](PyObject *o) { Array<PyObject *> items; return text(pyArray_get(o, items)); }, "1", ""},
	{"object array not a sequence", "'ab'", [](PyObject *o) { Array<PyObject *> items; return text(pyArray_get(o, items)); }, "0", ""},

	{"text array", "['ab', 'c']", [](PyObject *o) { return array<const char *>(o); }, "2 [ab c]", ""},
	{"text array refuses int", "['a', 1]", [](PyObject *o) { return array<const char *>(o, 2); }, "2 [a old]",
		"TypeError: bad argument type for built-in operation"},
	{"text array unencodable", "['\\ud800']", [](PyObject *o) { return array<const char *>(o); }, "1 [null]",
		"UnicodeEncodeError: 'utf-8' codec can't encode character '\\ud800' in position 0: surrogates not allowed"},
	{"text array stops at the first refused item", "[5, '\\ud800', 'c']", [](PyObject *o) { return array<const char *>(o, 3); },
		"3 [old old old]", "TypeError: bad argument type for built-in operation"},
	{"text array refuses an embedded NUL", "['a', 'b\\x00c', 'd']", [](PyObject *o) { return array<const char *>(o); }, "3 [a null null]",
		"ValueError: embedded null character"},

	{"int32 buffer stops at count", "[1, 2, 3, 4, 5, 6]", [](PyObject *o) { return buffer<int32_t>(o); }, "4 [1 2 3 4 7]", ""},
	{"int32 buffer short list", "[1, 2]", [](PyObject *o) { return buffer<int32_t>(o); }, "2 [1 2 7 7 7]", ""},
	{"int32 buffer dict", "{1: 2}", [](PyObject *o) { return buffer<int32_t>(o); }, "0 [7 7 7 7 7]", ""},
	{"int32 buffer truncates", "(2.9, -2.9)", [](PyObject *o) { return buffer<int32_t>(o); }, "2 [2 -2 7 7 7]", ""},
	{"int32 buffer float out of range", "[1e10, float('nan')]", [](PyObject *o) { return buffer<int32_t>(o); }, "2 [-2147483648 -2147483648 7 7 7]", ""},
	{"int32 buffer int out of range", "[2**31, 5]", [](PyObject *o) { return buffer<int32_t>(o); }, "2 [-1 5 7 7 7]",
		"OverflowError: Python int too large to convert to C long"},
	{"int32 buffer list subclass", "L([3])", [](PyObject *o) { return buffer<int32_t>(o); }, "1 [3 7 7 7 7]", ""},
	{"uint32 buffer float wraps", "[-1.0, 4294967296.5]", [](PyObject *o) { return buffer<uint32_t>(o); }, "2 [4294967295 0 7 7 7]", ""},
	{"uint32 buffer full range", "[2**32 - 1]", [](PyObject *o) { return buffer<uint32_t>(o); }, "1 [4294967295 7 7 7 7]", ""},
	{"uint32 buffer negative int", "[-1]", [](PyObject *o) { return buffer<uint32_t>(o); }, "1 [4294967295 7 7 7 7]",
		"OverflowError: can't convert negative value to unsigned int"},
	{"float buffer wide int", "[2**40]", [](PyObject *o) { return buffer<float>(o); }, "1 [1.09951e+12 7 7 7 7]", ""},
	{"double buffer refuses None", "[1.5, None, 2]", [](PyObject *o) { return buffer<double>(o); }, "3 [1.5 7 2 7 7]",
		"TypeError: bad argument type for built-in operation"},

	{"pyBadArguments", "0", [](PyObject *) { return text(pyBadArguments() == nullptr); }, "true", "TypeError: invalid arguments"},
	{"pyNotImplemented adds a reference", "0", [](PyObject *) {
		 // The object is shared by the whole interpreter, so its absolute count means nothing
		 // here; the row looks at the difference, expected to be 1.
		 Py_ssize_t before = Py_REFCNT(Py_NotImplemented);
		 PyObject *result = pyNotImplemented();
		 // Must be rendered before the release below, while the added reference still counts.
		 std::string ret = text(result == Py_NotImplemented) + " " + text(Py_REFCNT(Py_NotImplemented) - before);
		 Py_DECREF(result);
		 return ret;
	 }, "true 1", ""},

	{"int32 long range", "-2**31", [](PyObject *o) { return text(pyLong_AsInt32(o)); }, "-2147483648", ""},
	{"int32 long beyond", "2**31", [](PyObject *o) { return text(pyLong_AsInt32(o)); }, "-1", "OverflowError: Python int too large to convert to C long"},
	{"int32 long index", "Index()", [](PyObject *o) { return text(pyLong_AsInt32(o)); }, "7", ""},
	{"uint32 long range", "2**32 - 1", [](PyObject *o) { return text(pyLong_AsUint32(o)); }, "4294967295", ""},
	{"uint32 long int subclass", "I(5)", [](PyObject *o) { return text(pyLong_AsUint32(o)); }, "5", ""},
	{"uint32 long beyond", "2**100", [](PyObject *o) { return text(pyLong_AsUint32(o)); }, "4294967295",
		"OverflowError: Python int too large to convert to C unsigned long"},
	{"uint32 long negative", "-2**100", [](PyObject *o) { return text(pyLong_AsUint32(o)); }, "4294967295",
		"OverflowError: can't convert negative value to unsigned int"},
	{"uint32 long float", "1.0", [](PyObject *o) { return text(pyLong_AsUint32(o)); }, "4294967295", "TypeError: an integer is required"},

	{"Scalari float truncates", "3.9", [](PyObject *o) { return text(pyScalari_get(o)); }, "3", ""},
	{"Scalari negative float truncates", "-3.9", [](PyObject *o) { return text(pyScalari_get(o)); }, "-3", ""},
	{"Scalari int range", "-2**31", [](PyObject *o) { return text(pyScalari_get(o)); }, "-2147483648", ""},
	{"Scalari int beyond", "2**31", [](PyObject *o) { return text(pyScalari_get(o)); }, "-1", "OverflowError: Python int too large to convert to C long"},
	{"Scalari bool", "True", [](PyObject *o) { return text(pyScalari_get(o)); }, "0", "TypeError: bad argument type for built-in operation"},
	{"Scalari int subclass", "I(4)", [](PyObject *o) { return text(pyScalari_get(o)); }, "0", "TypeError: bad argument type for built-in operation"},
	{"Scalari null", nullptr, [](PyObject *o) { return text(pyScalari_get(o)); }, "0", "TypeError: bad argument type for built-in operation"},
	{"Scalari of a Scalari", "kalvorend.Scalari(3)", [](PyObject *o) { return text(pyScalari_get(o)); }, "0",
		"TypeError: bad argument type for built-in operation"},
	{"Scalaru negative float wraps", "-1.0", [](PyObject *o) { return text(pyScalaru_get(o)); }, "4294967295", ""},
	{"Scalaru int range", "2**32 - 1", [](PyObject *o) { return text(pyScalaru_get(o)); }, "4294967295", ""},
	{"Scalaru negative int", "-1", [](PyObject *o) { return text(pyScalaru_get(o)); }, "4294967295",
		"OverflowError: can't convert negative value to unsigned int"},
	{"Scalaru int beyond", "2**32", [](PyObject *o) { return text(pyScalaru_get(o)); }, "4294967295",
		"OverflowError: Python int too large to convert to C unsigned long"},
	{"Scalaru None", "None", [](PyObject *o) { return text(pyScalaru_get(o)); }, "0", "TypeError: bad argument type for built-in operation"},
	{"Scalarf rounds", "0.1", [](PyObject *o) { return text(pyScalarf_get(o) == 0.1f); }, "true", ""},
	{"Scalarf float beyond float32", "1e300", [](PyObject *o) { return text(pyScalarf_get(o)); }, "inf", ""},
	{"Scalarf int", "-3", [](PyObject *o) { return text(pyScalarf_get(o)); }, "-3", ""},
	{"Scalarf int beyond double", "2**1024", [](PyObject *o) { return text(pyScalarf_get(o)); }, "-1", "OverflowError: int too large to convert to float"},
	{"Scalarf of a Scalarf", "kalvorend.Scalarf(1.0)", [](PyObject *o) { return text(pyScalarf_get(o)); }, "0",
		"TypeError: bad argument type for built-in operation"},
	{"Scalard keeps double", "0.1", [](PyObject *o) { return text(pyScalard_get(o) == 0.1); }, "true", ""},
	{"Scalard wide int", "2**60", [](PyObject *o) { return text(pyScalard_get(o) == 1152921504606846976.0); }, "true", ""},
	{"Scalard float subclass", "F(1.0)", [](PyObject *o) { return text(pyScalard_get(o)); }, "0", "TypeError: bad argument type for built-in operation"},
};

class Conversions : public testing::TestWithParam<Case> {};

// Runs once for each row. The null object stays null for rows without an expression, and the
// conversion is called with it directly.
TEST_P(Conversions, ResultAndPendingError) {
	const Case &param = GetParam();
	PyObject *object = nullptr;
	if(param.argument != nullptr) {
		object = PyRun_String(param.argument, Py_eval_input, namespaceDict(), namespaceDict());
		// Stops here if the expression itself failed; going on would hand the conversion a null
		// object and test the wrong thing. The message shows the Python error.
		ASSERT_NE(object, nullptr) << takePythonError();
	}
	std::string result = param.convert(object);
	// Read straight after the conversion and before the object is released, since a release can
	// run other code while an error is pending.
	std::string error = takePythonError();
	// The X form accepts the null object of rows without an expression.
	Py_XDECREF(object);
	// Both checks are non-fatal, so a row that is wrong in value and in error reports both. The
	// left side is a std::string, so contents are compared, not pointers.
	EXPECT_EQ(result, param.result);
	EXPECT_EQ(error, param.error);
}

// The last argument names each test after its row. GoogleTest accepts letters, digits and
// underscores there, so "size list" becomes "size_list"; names must stay unique after that.
INSTANTIATE_TEST_SUITE_P(Table, Conversions, testing::ValuesIn(cases), [](const testing::TestParamInfo<Case> &info) {
	std::string name = info.param.name;
	for(char &c : name) {
		// The cast is needed because isalnum is undefined for negative char values.
		if(!std::isalnum(static_cast<unsigned char>(c))) c = '_';
	}
	return name;
});

} // namespace
