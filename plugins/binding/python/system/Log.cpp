/*
 * Puts the engine log in front of Python as static methods and level constants. The plain calls
 * are short lambdas that forward to Log, with their arguments described by a signature line and
 * format units. printf takes a varying number of values, so it is a hand-written function on the
 * Python C API, with a method table of its own that is registered beside the other one.
 */
#include "system/Log.h"

#include "runtime/Conversions.h"
#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

// Log.printf(format, *values) and Log.printf(level, format, *values): the format is a str
// formatted with the values by Python's % operator; the engine prints the result as it is.
PyObject *Log_printf(PyObject *, PyObject *args) {
	// args holds the whole call as one tuple, and the items read from it are borrowed.
	Py_ssize_t count = PyTuple_GET_SIZE(args);
	if(count == 0) return pyBadArguments();
	PyObject *first = PyTuple_GET_ITEM(args, 0);
	// A leading int counts as a level only when a str follows: printf(2, "%d", 5) takes its format
	// at 1, printf("%d", 5) at 0, and both leave the values (5,).
	bool leveled = PyLong_Check(first) && count >= 2 && PyUnicode_Check(PyTuple_GET_ITEM(args, 1));
	if(!leveled && !PyUnicode_Check(first)) return pyBadArguments();
	Py_ssize_t format_at = leveled ? 1 : 0;
	PyObject *values = PyTuple_GetSlice(args, format_at + 1, count);
	if(values == nullptr) return nullptr;
	PyObject *text = PyUnicode_Format(PyTuple_GET_ITEM(args, format_at), values);
	Py_DECREF(values);
	if(text == nullptr) return nullptr;
	int32_t level = leveled ? pyLong_AsInt32(first) : 0;
	// A level that does not convert shows up as a pending exception, so it is looked for before
	// the text is read.
	const char *utf8 = PyErr_Occurred() == nullptr ? PyUnicode_AsUTF8(text) : nullptr;
	if(utf8 != nullptr) {
		if(leveled) Log::print(static_cast<Log::Level>(level), utf8);
		else Log::print(utf8);
	}
	// The UTF-8 bytes belong to text, so it is released after the print; below, the pointer is
	// compared with null and not read.
	Py_DECREF(text);
	if(utf8 == nullptr) return nullptr;
	Py_RETURN_NONE;
}

constexpr MethodDef Log_first_methods[] = {{"printf", &Log_printf, METH_VARARGS | METH_STATIC, ""}};

constexpr MethodDef Log_methods[] = {
	staticMethod<"Log::setLevel">(overload<"(Log.Level level) -> void", "I">([](Log::Level level) { Log::setLevel(level); })),
	staticMethod<"Log::getLevel">(overload<"(void) -> Log::Level">([] { return Log::getLevel(); })),
	staticMethod<"Log::unlockCallback">(overload<"(void) -> void">([] { Log::unlockCallback(); })),
	staticMethod<"Log::lockCallback">(overload<"(void) -> void">([] { Log::lockCallback(); })),
	staticMethod<"Log::print">(
		overload<"(Log.Level level, const char* str) -> void", "Is">([](Log::Level level, const char *str) { Log::print(level, str); }),
		overload<"(const char* str) -> void", "s">([](const char *str) { Log::print(str); })),
	staticMethod<"Log::printe">(
		overload<"(Log.Level level, const char* str) -> void", "Is">([](Log::Level level, const char *str) { Log::printe(level, str); })),
};

const Constant Log_constants[] = {
	{"Fatal", Log::Fatal}, {"Error", Log::Error}, {"Warning", Log::Warning}, {"Message", Log::Message},
	{"Verbose", Log::Verbose}, {"Unknown", Log::Unknown}, {"NumLevels", Log::NumLevels},
};

} // namespace

} // namespace Kalvoren

KALVOREN_STATIC_DEFINE(Log, {.first_methods = Log_first_methods, .methods = Log_methods, .constants = Log_constants})
