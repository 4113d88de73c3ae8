/*
 * Holds the toolkit's argument handling against the interpreter's own parser: both get the same
 * script values, and they must agree on what is accepted and on what is stored. Two helpers serve
 * the unit test, one picking the compile-time converter for a unit letter, the other comparing the
 * two stored results. The remaining tests call a finished method entry through its C function
 * pointer and read the keyword names derived from signature lines. The tests clear or take the
 * errors they provoke, so that the next conversion starts with none pending.
 */
#include <Python.h>

#include "runtime/Wrapper.h"
#include "system/Async.h"
#include "tests/cpp/ModuleTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Kalvoren;

namespace {

// One slot serves each unit: the members share one address, so the parser and the converters can
// be given the address of the union itself. Only the member that belongs to the unit in use may be
// read afterwards.
union UnitSlot {
	unsigned char byte;
	short small;
	unsigned short small_unsigned;
	int integer;
	unsigned int integer_unsigned;
	long long wide;
	unsigned long long wide_unsigned;
	Py_ssize_t size;
	float single;
	double real;
	const char *text;
	Py_buffer buffer;
	PyObject *any;
};

// The unit is a template argument of convertUnit, so a letter known only at run time needs this
// switch. Only the first character counts, which sends "y*" to 'y'. Another letter falls through
// to 'O', so a new unit needs its own case both here and in sameValue.
bool convertByUnit(const char *unit, PyObject *object, UnitSlot &slot) {
	using WrapperDetail::convertUnit;
	switch(unit[0]) {
		case 'b': return convertUnit<'b'>(object, &slot);
		case 'h': return convertUnit<'h'>(object, &slot);
		case 'H': return convertUnit<'H'>(object, &slot);
		case 'i': return convertUnit<'i'>(object, &slot);
		case 'I': return convertUnit<'I'>(object, &slot);
		case 'L': return convertUnit<'L'>(object, &slot);
		case 'K': return convertUnit<'K'>(object, &slot);
		case 'n': return convertUnit<'n'>(object, &slot);
		case 'f': return convertUnit<'f'>(object, &slot);
		case 'd': return convertUnit<'d'>(object, &slot);
		case 's': return convertUnit<'s'>(object, &slot);
		case 'y': return convertUnit<'y'>(object, &slot);
		default: return convertUnit<'O'>(object, &slot);
	}
}

// Meaningful only when both sides accepted the value, as a refused conversion need not have stored
// anything.
bool sameValue(const char *unit, const UnitSlot &ours, const UnitSlot &theirs) {
	switch(unit[0]) {
		case 'b': return ours.byte == theirs.byte;
		case 'h': return ours.small == theirs.small;
		case 'H': return ours.small_unsigned == theirs.small_unsigned;
		case 'i': return ours.integer == theirs.integer;
		case 'I': return ours.integer_unsigned == theirs.integer_unsigned;
		case 'L': return ours.wide == theirs.wide;
		case 'K': return ours.wide_unsigned == theirs.wide_unsigned;
		case 'n': return ours.size == theirs.size;
		// Compared as bytes because NaN is unequal to itself and -0.0 equals 0.0 under ==; here
		// NaN must match and the sign of zero must count.
		case 'f': return std::memcmp(&ours.single, &theirs.single, sizeof(float)) == 0;
		case 'd': return std::memcmp(&ours.real, &theirs.real, sizeof(double)) == 0;
		// Comparing pointers is enough: a str keeps its UTF-8 form with itself, so both sides have
		// to point at the same buffer.
		case 's': return ours.text == theirs.text;
		case 'y': return ours.buffer.buf == theirs.buffer.buf && ours.buffer.len == theirs.buffer.len;
		default: return ours.any == theirs.any;
	}
}

} // namespace

// The toolkit converts arguments itself; every unit must take exactly what the interpreter's
// parser takes, and store the same value.
TEST(Wrapper, UnitsTakeWhatTheInterpretersParserTakes) {
	const char *values[] = {"0", "-1", "1", "255", "256", "-129", "32767", "32768", "-32769", "65535", "65536", "2**31 - 1", "2**31",
		"-2**31", "-2**31 - 1", "2**32 - 1", "2**32", "2**63 - 1", "2**63", "-2**63", "-2**63 - 1", "2**64 - 1", "2**64", "-2**64",
		"2**100", "True", "False", "1.5", "-0.0", "1e39", "-1e39", "1e308", "float('nan')", "float('inf')", "'text'", "'a\\0b'", "''",
		"'\\u00e9'", "'\\ud800'", "b'raw'", "b''", "bytearray(2)", "memoryview(b'xy')", "memoryview(b'abcd')[::2]", "None", "[1]",
		"(1,)", "object()", "1j", "__import__('decimal').Decimal(2)", "__import__('fractions').Fraction(1, 2)",
		"type('I', (), {'__index__': lambda self: 3})()", "type('F', (), {'__float__': lambda self: 3.0})()",
		"type('B', (), {'__index__': lambda self: 1 / 0})()", "type('S', (int,), {})(7)", "type('T', (str,), {})('sub')"};
	const char *units[] = {"b", "h", "H", "i", "I", "L", "K", "n", "f", "d", "s", "y*", "O"};
	for(const char *unit : units) {
		for(const char *value : values) {
			Object object(evaluate(value));
			ASSERT_NE(object.object, nullptr) << value;
			Object args(PyTuple_Pack(1, object.object));
			UnitSlot theirs{}, ours{};
			bool parsed = PyArg_ParseTuple(args, unit, &theirs) != 0;
			// A refusal leaves an exception set, which must not be pending when the other side
			// converts the same object.
			PyErr_Clear();
			bool converted = convertByUnit(unit, object, ours);
			PyErr_Clear();
			EXPECT_EQ(converted, parsed) << unit << " " << value;
			if(parsed && converted) {
				EXPECT_TRUE(sameValue(unit, ours, theirs)) << unit << " " << value;
			}
			// An accepted y* holds on to the exporting object until it is released. The two sides
			// are released separately, since one may have accepted what the other refused, and
			// only after sameValue has read them.
			if(parsed && unit[0] == 'y') PyBuffer_Release(&theirs.buffer);
			if(converted && unit[0] == 'y') PyBuffer_Release(&ours.buffer);
		}
	}
}

// Positions and keywords go where the parser puts them, and what it refuses is refused.
TEST(Wrapper, ArgumentsArePlacedAsTheParserPlacesThem) {
	// The format is "i|ii", so a is required while b and c may be left out. Among the refused
	// cases are a missing a, an argument given twice, an unknown name, a key that is not a string
	// and a name that has no UTF-8 form.
	struct Case {
		const char *args, *kwargs;
	} cases[] = {{"(1,)", nullptr}, {"(1, 2, 3)", nullptr}, {"(1, 2, 3, 4)", nullptr}, {"()", nullptr}, {"()", "{'a': 1}"},
		{"()", "{'a': 1, 'c': 3}"}, {"()", "{'b': 2}"}, {"(1,)", "{'a': 1}"}, {"(1,)", "{'c': 3}"}, {"(1,)", "{'d': 3}"},
		{"(1, 2, 3)", "{'c': 3}"}, {"(1, 2)", "{'c': 3}"}, {"(1,)", "{}"}, {"()", "{}"}, {"(1,)", "{1: 2}"},
		{"(1,)", "{'b': 2, 'c': 3, 'd': 4}"}, {"(1,)", "{'\\ud800': 2}"}};
	// The parser's name list is made of char pointers that are not const, which string literals
	// cannot initialise.
	static char a[] = "a", b[] = "b", c[] = "c";
	char *names[] = {a, b, c, nullptr};
	for(const Case &test : cases) {
		Object args(evaluate(test.args));
		Object kwargs(test.kwargs != nullptr ? evaluate(test.kwargs) : nullptr);
		// No case passes -7, so it marks a slot nobody wrote: "(1,)" has to end as 1, -7, -7 on
		// both sides.
		int theirs[3] = {-7, -7, -7}, ours[3] = {-7, -7, -7};
		bool parsed = PyArg_ParseTupleAndKeywords(args, kwargs, "i|ii", names, &theirs[0], &theirs[1], &theirs[2]) != 0;
		PyErr_Clear();
		PyObject *given[3];
		bool placed = pyGatherArguments(args, kwargs, names, 3, 1, given);
		// Refusing is no error at this stage: unlike the parser, pyGatherArguments must leave no
		// exception behind, whatever it was given.
		EXPECT_EQ(PyErr_Occurred(), nullptr) << test.args << " " << (test.kwargs ? test.kwargs : "");
		// Omitted optional arguments go through the converter as well, which has to report success
		// and leave their -7 alone. The loop ends at the first refusal.
		for(int i = 0; placed && i < 3; i++) placed = WrapperDetail::convertUnit<'i'>(given[i], &ours[i]);
		EXPECT_EQ(placed, parsed) << test.args << " " << (test.kwargs ? test.kwargs : "");
		if(parsed && placed) {
			for(int i = 0; i < 3; i++) EXPECT_EQ(ours[i], theirs[i]) << test.args << " " << (test.kwargs ? test.kwargs : "");
		}
	}
}

TEST(Wrapper, ModuleFunctionsTakeKeywordsAndRaiseTheirText) {
	// Being constexpr, the whole entry is put together at compile time. The 0 and 10 after the
	// format are the defaults of low and high.
	constexpr MethodDef entry = function<"clampValue">(
		overload<"(int32_t value, int32_t low, int32_t high) -> int32_t", "i|ii", 0, 10>(
			[](int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }),
		overload<"(float64_t value) -> float64_t", "d">([](double value) { return value; }));
	EXPECT_STREQ(entry.ml_name, "clampValue");
	EXPECT_EQ(entry.ml_flags, METH_VARARGS | METH_KEYWORDS);
	auto call = entry.ml_meth.keywords;

	Object args(evaluate("(12,)"));
	// With the defaults, 12 is clamped to 10. The int result also shows that the first line took
	// the call, as the second would have returned 12.0.
	Object result(call(nullptr, args, nullptr));
	ASSERT_NE(result.object, nullptr);
	EXPECT_EQ(PyLong_AsLong(result), 10);

	Object keywords(evaluate("{'high': 20}"));
	// Naming high skips low, which keeps its default 0, and with the limit at 20 the 12 passes
	// unchanged.
	Object keyword_result(call(nullptr, args, keywords));
	EXPECT_EQ(PyLong_AsLong(keyword_result), 12);

	// The 'i' unit refuses a float, so the call moves on to the second line, which returns it as
	// it came.
	Object real(evaluate("(0.5,)"));
	Object real_result(call(nullptr, real, nullptr));
	EXPECT_EQ(PyFloat_AsDouble(real_result), 0.5);

	Object wrong(evaluate("('x',)"));
	EXPECT_EQ(call(nullptr, wrong, nullptr), nullptr);
	// Only when no line fits is an error raised, a single one that lists the signatures in the
	// order they were declared.
	EXPECT_EQ(takePythonError(), "TypeError: clampValue(): unknown arguments:\n(int32_t value, int32_t low, int32_t high) -> int32_t\n"
								 "(float64_t value) -> float64_t\n");
}

TEST(Wrapper, KeywordsFollowTheLine) {
	using Pair = Overload<"(const void* src, size_t size, int32_t level, Async* async) -> size_t", "y*|iO",
		decltype(withoutLock([](Bytes, int32_t, Async *) { return size_t(0); })), -1, nullptr>;
	std::vector<std::string> names;
	for(char **name = Pair::keywords(); *name != nullptr; name++) names.push_back(*name);
	// src and size are filled by the one y* unit, so size gets no keyword of its own, and the
	// Async pointer goes by the name tasks instead of the one in the line.
	EXPECT_EQ(names, (std::vector<std::string>{"src", "level", "tasks"}));

	using Array = Overload<"(Texture texture, const Region regions[], Array<Buffer> buffers) -> bool", "OOO",
		decltype([](PyObject *, PyObject *, PyObject *) { return true; })>;
	names.clear();
	for(char **name = Array::keywords(); *name != nullptr; name++) names.push_back(*name);
	// Qualifiers, array brackets and template arguments in a line must not end up in the names.
	EXPECT_EQ(names, (std::vector<std::string>{"texture", "regions", "buffers"}));
}
