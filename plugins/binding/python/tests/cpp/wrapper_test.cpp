#include <Python.h>

#include "runtime/Wrapper.h"
#include "system/Async.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kalvoren;

namespace {

struct Reference {
	PyObject *object;
	explicit Reference(PyObject *object) : object(object) {}
	~Reference() { Py_XDECREF(object); }
	operator PyObject *() const { return object; }
};

PyObject *evaluate(const char *expression) {
	Reference globals(PyDict_New());
	PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
	return PyRun_String(expression, Py_eval_input, globals, globals);
}

std::string errorText() {
	PyObject *type, *value, *traceback;
	PyErr_Fetch(&type, &value, &traceback);
	std::string text;
	if(value != nullptr) {
		Reference str(PyObject_Str(value));
		text = str.object != nullptr ? PyUnicode_AsUTF8(str) : "";
	}
	Py_XDECREF(type);
	Py_XDECREF(value);
	Py_XDECREF(traceback);
	PyErr_Clear();
	return text;
}

} // namespace

// The shortcut that skips overloads before parsing must never refuse what the parser accepts.
TEST(Wrapper, PrescreenRefusesOnlyWhatTheParserRefuses) {
	const char *values[] = {"0", "-1", "2**40", "True", "1.5", "float('nan')", "'text'", "'a\\0b'", "b'raw'", "bytearray(2)",
		"memoryview(b'xy')", "None", "[1]", "(1,)", "object()", "1j", "__import__('decimal').Decimal(2)",
		"type('I', (), {'__index__': lambda self: 3})()", "type('F', (), {'__float__': lambda self: 3.0})()"};
	const char *units[] = {"b", "h", "H", "i", "I", "L", "K", "n", "f", "d", "s", "y*", "O"};
	for(const char *unit : units) {
		for(const char *value : values) {
			Reference object(evaluate(value));
			ASSERT_NE(object.object, nullptr) << value;
			Reference args(PyTuple_Pack(1, object.object));
			union {
				long long number;
				double real;
				const char *text;
				Py_buffer buffer;
				PyObject *any;
			} slot{};
			bool parsed = PyArg_ParseTuple(args, unit, &slot) != 0;
			if(parsed && unit[0] == 'y') PyBuffer_Release(&slot.buffer);
			PyErr_Clear();
			if(parsed) {
				EXPECT_TRUE(pyCanParse(args, false, unit, 1, 1)) << unit << " " << value;
			}
		}
	}
	Reference two(evaluate("(1, 2)"));
	EXPECT_FALSE(pyCanParse(two, false, "i", 1, 1)) << "too many";
	EXPECT_FALSE(pyCanParse(two, false, "iii", 3, 3)) << "too few";
	EXPECT_TRUE(pyCanParse(two, true, "iii", 3, 3)) << "the rest may come as keywords";
	EXPECT_TRUE(pyCanParse(two, false, "ii|i", 3, 2));
	EXPECT_FALSE(pyCanParse(two, false, "is", 2, 2)) << "an int for text";
}

TEST(Wrapper, ModuleFunctionsTakeKeywordsAndRaiseTheirText) {
	PyMethodDef entry = function<"clampValue">(
		overload<"(int32_t value, int32_t low, int32_t high) -> int32_t", "i|ii", 0, 10>(
			[](int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }),
		overload<"(float64_t value) -> float64_t", "d">([](double value) { return value; }));
	EXPECT_STREQ(entry.ml_name, "clampValue");
	EXPECT_EQ(entry.ml_flags, METH_VARARGS | METH_KEYWORDS);
	auto call = reinterpret_cast<PyCFunctionWithKeywords>(reinterpret_cast<void (*)()>(entry.ml_meth));

	Reference args(evaluate("(12,)"));
	Reference result(call(nullptr, args, nullptr));
	ASSERT_NE(result.object, nullptr);
	EXPECT_EQ(PyLong_AsLong(result), 10);

	Reference keywords(evaluate("{'high': 20}"));
	Reference keyword_result(call(nullptr, args, keywords));
	EXPECT_EQ(PyLong_AsLong(keyword_result), 12);

	Reference real(evaluate("(0.5,)"));
	Reference real_result(call(nullptr, real, nullptr));
	EXPECT_EQ(PyFloat_AsDouble(real_result), 0.5);

	Reference wrong(evaluate("('x',)"));
	EXPECT_EQ(call(nullptr, wrong, nullptr), nullptr);
	EXPECT_EQ(errorText(), "clampValue(): unknown arguments:\n(int32_t value, int32_t low, int32_t high) -> int32_t\n"
						   "(float64_t value) -> float64_t\n");
}

TEST(Wrapper, KeywordsFollowTheLine) {
	using Pair = Overload<"(const void* src, size_t size, int32_t level, Async* async) -> size_t", "y*|iO",
		decltype(withoutLock([](Bytes, int32_t, Async *) { return size_t(0); })), -1, nullptr>;
	std::vector<std::string> names;
	for(char **name = Pair::keywords(); *name != nullptr; name++) names.push_back(*name);
	EXPECT_EQ(names, (std::vector<std::string>{"src", "level", "tasks"}));

	using Array = Overload<"(Texture texture, const Region regions[], Array<Buffer> buffers) -> bool", "OOO",
		decltype([](PyObject *, PyObject *, PyObject *) { return true; })>;
	names.clear();
	for(char **name = Array::keywords(); *name != nullptr; name++) names.push_back(*name);
	EXPECT_EQ(names, (std::vector<std::string>{"texture", "regions", "buffers"}));
}
