/*
 * Drives the layer that turns Python callables into engine callbacks, with small classes of its
 * own in place of the engine's. A callable is checked, bound into a Function, stored by TestEngine
 * and fired from C++; the Python side records what it received in the test's namespace, which is
 * read back as text. The tests cover arguments, results, references, errors, threads, and
 * interruptions that have to leave a wrapper call. Each test replaces sys.stderr with a buffer, so
 * printed errors can be compared.
 */
#include <Python.h>

#include "runtime/Callback.h"
#include "system/String.h"
#include "tests/cpp/PythonError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

using namespace Kalvoren;

namespace {

// Stand-ins for the engine classes the callbacks carry: objects that count their lives, an
// enumeration and a four-float colour, each shown to Python as a str naming it.
inline int liveObjects = 0;
// The number makes each alias below a type of its own, so signatures that differ in their object
// types stay different.
template <int Kind> struct Object {
	static constexpr int kind = Kind;
	uint32_t id = 0;
	Object() { liveObjects++; }
	explicit Object(uint32_t id) : id(id) { liveObjects++; }
	Object(const Object &other) : id(other.id) { liveObjects++; }
	// Assignment neither begins nor ends an object, so the count stays.
	Object &operator=(const Object &other) = default;
	~Object() { liveObjects--; }
};
using Canvas = Object<0>;
using CanvasElement = Object<1>;
using Command = Object<2>;
using ControlButton = Object<3>;
using ControlCheck = Object<4>;
using ControlCombo = Object<5>;
using ControlDialog = Object<6>;
using ControlEdit = Object<7>;
using ControlGroup = Object<8>;
using ControlRect = Object<9>;
using ControlRoot = Object<10>;
using ControlScroll = Object<11>;
using ControlSlider = Object<12>;
using ControlTree = Object<13>;
using Device = Object<14>;
using Pipeline = Object<15>;
// Indexed by the number of the Object type, so the order has to follow the aliases above:
// Object<2> is "Command".
const char *const objectNames[] = {"Canvas", "CanvasElement", "Command", "ControlButton", "ControlCheck", "ControlCombo",
	"ControlDialog", "ControlEdit", "ControlGroup", "ControlRect", "ControlRoot", "ControlScroll", "ControlSlider",
	"ControlTree", "Device", "Pipeline"};

struct Color {
	float32_t r, g, b, a;
};

struct Window {
	enum Axis : uint32_t { AxisX, AxisY };
	enum Button : uint32_t { ButtonLeft, ButtonRight };
};

} // namespace

namespace Kalvoren {
// Gives a new reference to a str such as 'ControlButton:1', so a test can see both which type
// arrived and which object.
template <int Kind> struct PyType<Object<Kind>> {
	static PyObject *make(const Object<Kind> &object) { return PyUnicode_FromFormat("%s:%u", objectNames[Kind], object.id); }
};
template <> struct PyType<Color> {
	static PyObject *make(const Color &color) { return Py_BuildValue("(ffff)", color.r, color.g, color.b, color.a); }
};
} // namespace Kalvoren

namespace {

// What the tests hand to callbacks, and how Python shows it back.
template <class Type> Type sample() {
	// The exact types come before the general ones: bool and int are integral too and would
	// otherwise take the value 7. Object types fall through to the last branch and get the id 5.
	if constexpr(std::is_same_v<Type, const char *>) return "text";
	else if constexpr(std::is_same_v<Type, const void *>) return reinterpret_cast<const void *>(uintptr_t(4096));
	else if constexpr(std::is_same_v<Type, Color>) return Color{0.25f, 0.5f, 0.75f, 1.0f};
	else if constexpr(std::is_same_v<Type, bool>) return true;
	else if constexpr(std::is_same_v<Type, float>) return 1.5f;
	else if constexpr(std::is_same_v<Type, int>) return -3;
	else if constexpr(std::is_enum_v<Type>) return Type(1);
	else if constexpr(std::is_integral_v<Type>) return Type(7);
	else return Type(5);
}
// Has to answer in the same branches as sample, with the repr of what the callable receives. A
// bool arrives in Python as the int 1, so true is shown as "1".
template <class Type> std::string shown() {
	if constexpr(std::is_same_v<Type, const char *>) return "'text'";
	else if constexpr(std::is_same_v<Type, const void *>) return "4096";
	else if constexpr(std::is_same_v<Type, Color>) return "(0.25, 0.5, 0.75, 1.0)";
	else if constexpr(std::is_same_v<Type, bool>) return "1";
	else if constexpr(std::is_same_v<Type, float>) return "1.5";
	else if constexpr(std::is_same_v<Type, int>) return "-3";
	else if constexpr(std::is_enum_v<Type>) return "1";
	else if constexpr(std::is_integral_v<Type>) return "7";
	else return std::string("'") + objectNames[Type::kind] + ":5'";
}

// The engine side: an operation keeps its own copy of the callback, fires it on events, and
// drops it when replaced or destroyed. Like the engine, it never calls an empty Function.
template <class Signature> class TestEngine;
template <class R, class... Args> class TestEngine<R(Args...)> {
public:
	void setCallback(const Function<R(Args...)> &callback) { stored = callback; }
	R fire(Args... args) const {
		// Without a callback the result is the default one for the type, and Python is not
		// entered.
		if(!stored || stored->empty()) return FunctionDetail::defaultResult<R>();
		return (*stored)(args...);
	}
	bool hasCallback() const { return stored && !stored->empty(); }
	void clear() { stored.reset(); }

private:
	// Held by value, so copying a TestEngine copies the Function as well, and both copies can be
	// fired.
	std::optional<Function<R(Args...)>> stored;
};

// The mesh operations take their optional progress callback by pointer.
uint32_t runWithProgress(const Function<bool(uint32_t)> *progress, uint32_t steps) {
	uint32_t done = 0;
	for(; done < steps; done++) {
		// A false answer stops before the step is counted: if step 2 is refused, the result is 2
		// although three calls were made.
		if(progress != nullptr && !progress->empty() && !(*progress)(done)) break;
	}
	return done;
}

class Callback : public testing::Test {
protected:
	void SetUp() override {
		ASSERT_TRUE(PyGILState_Check()) << "the tests run on the interpreter's main thread with its lock";
		globals = PyDict_New();
		PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
		// The last_* names are removed because an earlier error may have left them, and one test
		// checks that callbacks do not set them. The real stderr is kept in the test's own
		// namespace.
		run("import sys, io, gc, threading\n"
			"saved_stderr = sys.stderr\n"
			"sys.stderr = io.StringIO()\n"
			"for name in ('last_type', 'last_value', 'last_traceback'):\n"
			"    sys.__dict__.pop(name, None)\n");
	}
	void TearDown() override {
		// Needs saved_stderr from the namespace, so it has to run before globals is cleared.
		run("sys.stderr = saved_stderr\n");
		Py_CLEAR(globals);
		EXPECT_EQ(PyErr_Occurred(), nullptr);
	}

	void run(const char *code) {
		PyObject *result = PyRun_String(code, Py_file_input, globals, globals);
		if(result == nullptr) PyErr_Print();
		// A failed assertion here leaves run alone; the calling test goes on with its next
		// statement.
		ASSERT_NE(result, nullptr) << code;
		Py_DECREF(result);
	}
	// A borrowed reference to a value of the test's namespace.
	PyObject *get(const char *name) { return PyDict_GetItemString(globals, name); }
	// Gives the str of the value, so a Python string comes without quotes; tests that need them
	// ask for the repr. Code that raises gives "<error>", with the exception printed and cleared.
	std::string evaluate(const char *expression) {
		PyObject *result = PyRun_String(expression, Py_eval_input, globals, globals);
		if(result == nullptr) {
			PyErr_Print();
			return "<error>";
		}
		PyObject *text = PyObject_Str(result);
		std::string value = PyUnicode_AsUTF8(text);
		Py_DECREF(text);
		Py_DECREF(result);
		return value;
	}
	// Reading does not empty the buffer: it holds what was printed since the last StringIO was put
	// in place.
	std::string errors() { return evaluate("sys.stderr.getvalue()"); }

	PyObject *globals = nullptr;
};

// The engine's callback signatures, each with its engine objects, enumerations and colours.
template <class... Signatures> struct SignatureList {
	static constexpr size_t size = sizeof...(Signatures);
};
using EngineSignatures = SignatureList<String(ControlRoot), String(ControlSlider), void(int, int), void(uint32_t, uint32_t),
	void(uint32_t), void(), void(const char *, uint32_t), void(Color), void(ControlButton, float32_t, float32_t),
	void(ControlButton), void(ControlCheck), void(ControlCombo), void(ControlDialog), void(ControlEdit), void(ControlGroup),
	void(ControlRect, float32_t, float32_t), void(ControlRect), void(ControlRoot, const char *), void(ControlScroll),
	void(ControlSlider), void(ControlTree, uint32_t), void(ControlTree), void(Window::Axis, float32_t), void(Window::Button),
	void(bool), bool(uint32_t), bool(), bool(const void *, size_t, bool), bool(Command, Canvas), bool(Command, CanvasElement),
	bool(ControlTree, uint32_t), bool(Device, Canvas, uint32_t), bool(Pipeline, Canvas, CanvasElement)>;
// Every signature is fired once in the first test, which therefore expects 33 recorded calls; both
// numbers change with the list.
static_assert(EngineSignatures::size == 33);

template <class Signature> struct Row;
template <class R, class... Args> struct Row<R(Args...)> {
	static std::string expected() {
		std::string text = "(";
		size_t index = 0;
		((text += (index++ ? ", " : "") + shown<Args>()), ...);
		// Python writes a tuple of one item with a comma after it, as in (7,).
		if(sizeof...(Args) == 1) text += ",";
		return text + ")";
	}
	static R fire(const TestEngine<R(Args...)> &engine) { return engine.fire(sample<Args>()...); }
};

} // namespace

TEST_F(Callback, EverySignatureReachesItsCallableWithWrappedArguments) {
	run("calls = []\n"
		"def record(*args):\n"
		"    calls.append(args)\n"
		"    return 'answer' if results == 'text' else True\n");
	int objectsBefore = liveObjects;
	// The function pointer parameter is there to deduce the result and argument types; it is
	// passed as null and not called.
	auto check = [&]<class R, class... Args>(R (*)(Args...)) {
		using Signature = R(Args...);
		SCOPED_TRACE(Row<Signature>::expected());
		// record reads this global when it is called, so the same function can answer with a str
		// or with True.
		run(std::is_same_v<R, String> ? "results = 'text'" : "results = 'bool'");
		PyObject *record = get("record");
		Py_ssize_t references = Py_REFCNT(record);
		TestEngine<Signature> engine;
		ASSERT_TRUE(pyCallbackCheck<Signature>(record));
		engine.setCallback(pyCallbackBind<Signature>(record));
		EXPECT_EQ(Py_REFCNT(record), references + 1);

		// The copy is the one fired, showing that a copied Function still reaches the callable.
		TestEngine<Signature> copy = engine;
		if constexpr(std::is_same_v<R, String>) EXPECT_STREQ(Row<Signature>::fire(copy).get(), "answer");
		else if constexpr(std::is_same_v<R, bool>) EXPECT_TRUE(Row<Signature>::fire(copy));
		else Row<Signature>::fire(copy);
		EXPECT_EQ(evaluate("repr(calls[-1])"), Row<Signature>::expected());
		engine.clear();
		copy.clear();
		// Copying added no reference, and clearing both copies gave none back: the one taken when
		// binding remains.
		EXPECT_EQ(Py_REFCNT(record), references + 1);
		// The engine objects passed by value, and the copies made on the way to Python, have all
		// been destroyed again.
		EXPECT_EQ(liveObjects, objectsBefore);
	};
	// Expands the list into one check for each signature, in order.
	[&]<class... Signatures>(SignatureList<Signatures...>) {
		(check(static_cast<Signatures *>(nullptr)), ...);
	}(EngineSignatures());
	EXPECT_EQ(evaluate("len(calls)"), "33");
	EXPECT_EQ(errors(), "");
}

TEST_F(Callback, OnlyCallablesAreAccepted) {
	run("class Called:\n"
		"    def __call__(self): pass\n"
		"def function(): pass\n"
		"cases = [(None, False), (5, False), ('text', False), ([], False), (function, True), (len, True),\n"
		"         (lambda: 0, True), (Called(), True), (Called, True), (Called().__call__, True)]\n");
	// Each case is a tuple of an object and whether it is callable. A class counts too, since
	// calling it makes an instance.
	PyObject *cases = get("cases");
	for(Py_ssize_t i = 0; i < PyList_GET_SIZE(cases); i++) {
		PyObject *object = PyTuple_GET_ITEM(PyList_GET_ITEM(cases, i), 0);
		bool expected = PyTuple_GET_ITEM(PyList_GET_ITEM(cases, i), 1) == Py_True;
		Py_ssize_t references = Py_REFCNT(object);
		EXPECT_EQ(pyCallbackCheck<void(ControlButton, float32_t, float32_t)>(object), expected) << i;
		EXPECT_EQ(pyCallbackCheckOptional<bool(uint32_t)>(object), expected) << i;
		// A check must leave the reference count alone, as its answer may be no and nothing is
		// bound then.
		EXPECT_EQ(Py_REFCNT(object), references) << i;
	}
	// no argument at all: only the optional form accepts it
	EXPECT_FALSE(pyCallbackCheck<void()>(nullptr));
	EXPECT_TRUE(pyCallbackCheckOptional<bool(uint32_t)>(nullptr));
	EXPECT_EQ(PyErr_Occurred(), nullptr);
}

TEST_F(Callback, ReplacedCallablesStayReferencedForGood) {
	run("seen = []\n"
		"def first(button, x, y): seen.append(('first', button, x, y))\n"
		"def second(button, x, y): seen.append(('second', button, x, y))\n");
	using Pressed = void(ControlButton, float32_t, float32_t);
	PyObject *first = get("first");
	PyObject *second = get("second");
	Py_ssize_t firstReferences = Py_REFCNT(first);
	Py_ssize_t secondReferences = Py_REFCNT(second);
	{
		TestEngine<Pressed> button;
		button.setCallback(pyCallbackBind<Pressed>(first));
		button.fire(ControlButton(1), 0.5f, 2.0f);
		button.setCallback(pyCallbackBind<Pressed>(second));
		button.fire(ControlButton(2), 1.0f, 3.0f);
	}
	// One reference is still held on each, although the first callable was replaced and the engine
	// object is gone.
	EXPECT_EQ(Py_REFCNT(first), firstReferences + 1);
	EXPECT_EQ(Py_REFCNT(second), secondReferences + 1);
	EXPECT_EQ(evaluate("seen"), "[('first', 'ControlButton:1', 0.5, 2.0), ('second', 'ControlButton:2', 1.0, 3.0)]");

	// the engine may still call a copy after the script dropped every name of the callable
	TestEngine<Pressed> button;
	button.setCallback(pyCallbackBind<Pressed>(first));
	// With the names deleted, the references taken by binding keep the function alive through the
	// collection.
	run("del first, second\ngc.collect()\n");
	button.fire(ControlButton(3), 0.0f, 0.0f);
	EXPECT_EQ(evaluate("seen[-1]"), "('first', 'ControlButton:3', 0.0, 0.0)");
}

TEST_F(Callback, BoolCallbackIsTrueOnlyForTheTrueObject) {
	// The result is compared with the True object itself. 1 gives false even though it equals True
	// in Python, and so do other values that count as true there.
	const struct {
		const char *result;
		bool expected;
	} cases[] = {{"True", true}, {"False", false}, {"1", false}, {"'yes'", false}, {"[1]", false}, {"None", false},
		{"1.0", false}};
	for(const auto &c : cases) {
		run((std::string("def answer(tree, index): return ") + c.result + "\n").c_str());
		TestEngine<bool(ControlTree, uint32_t)> tree;
		tree.setCallback(pyCallbackBind<bool(ControlTree, uint32_t)>(get("answer")));
		EXPECT_EQ(tree.fire(ControlTree(1), 2), c.expected) << c.result;
	}
	// A result of another type is no error, so nothing is printed for it.
	EXPECT_EQ(errors(), "");
}

TEST_F(Callback, StringCallbackGivesTheTextOfAStrResult) {
	// A str or an object of a derived class gives its UTF-8 text. Other types give an empty String
	// without a message, while a lone surrogate cannot be encoded and has its error printed.
	const struct {
		const char *result;
		const char *text;
		const char *printed;
	} cases[] = {
		{"'plain'", "plain", ""},
		{"'h\\u00e9llo \\u2603'", "h\xc3\xa9llo \xe2\x98\x83", ""},
		{"type('Text', (str,), {})('derived')", "derived", ""},
		{"''", "", ""},
		{"5", "", ""},
		{"None", "", ""},
		{"b'bytes'", "", ""},
		{"'\\ud800'", "", "UnicodeEncodeError"},
	};
	for(const auto &c : cases) {
		// Each case gets a fresh buffer, so an error printed by an earlier one cannot satisfy or
		// spoil its check.
		run((std::string("sys.stderr = io.StringIO()\ndef paste(root): return ") + c.result + "\n").c_str());
		TestEngine<String(ControlRoot)> root;
		root.setCallback(pyCallbackBind<String(ControlRoot)>(get("paste")));
		EXPECT_STREQ(root.fire(ControlRoot(1)).get(), c.text) << c.result;
		std::string printed = errors();
		if(*c.printed == '\0') EXPECT_EQ(printed, "") << c.result;
		else EXPECT_NE(printed.find(c.printed), std::string::npos) << c.result << ": " << printed;
		EXPECT_EQ(PyErr_Occurred(), nullptr) << c.result;
	}
}

TEST_F(Callback, StringResultSurvivesItsSource) {
	// The text is '12345:' followed by 100 times 'x', reversed: 100 times 'x' and then ':54321',
	// 106 bytes. join makes a new str that the script does not keep, so the String needs its own
	// copy of the bytes.
	run("def format(slider): return ''.join(reversed('%d:' % slider_value + 'x' * 100))\n"
		"slider_value = 12345\n");
	TestEngine<String(ControlSlider)> slider;
	slider.setCallback(pyCallbackBind<String(ControlSlider)>(get("format")));
	String text = slider.fire(ControlSlider(1));
	// Drops what the script still holds before the text is read, so a pointer into Python's memory
	// would be likely to show.
	run("format = None\nslider_value = None\ngc.collect()\n");
	slider.clear();
	EXPECT_EQ(text.size(), 106u);
	EXPECT_EQ(std::string(text.get()), std::string(100, 'x') + ":54321");
}

TEST_F(Callback, ExceptionsArePrintedAndCleared) {
	const struct {
		const char *raise;
		const char *printed;
	} cases[] = {
		{"raise ValueError('bad value in callback')", "ValueError: bad value in callback"},
		{"1 / 0", "ZeroDivisionError"},
		{"raise KeyboardInterrupt", "KeyboardInterrupt"},
		// sys.exit() cannot end the process from inside an engine call: it is reported instead
		{"sys.exit(3)", "SystemExit: 3"},
	};
	for(const auto &c : cases) {
		run((std::string("sys.stderr = io.StringIO()\ndef create(device, canvas, index):\n    ") + c.raise + "\n").c_str());
		TestEngine<bool(Device, Canvas, uint32_t)> canvas;
		canvas.setCallback(pyCallbackBind<bool(Device, Canvas, uint32_t)>(get("create")));
		// An exception gives the default result, false, and the engine carries on.
		EXPECT_FALSE(canvas.fire(Device(1), Canvas(2), 3)) << c.raise;
		EXPECT_EQ(PyErr_Occurred(), nullptr) << c.raise;
		std::string printed = errors();
		EXPECT_NE(printed.find("Traceback (most recent call last)"), std::string::npos) << c.raise << ": " << printed;
		EXPECT_NE(printed.find(c.printed), std::string::npos) << c.raise << ": " << printed;
		// The traceback names the Python function, so a script's author can find the callback that
		// failed.
		EXPECT_NE(printed.find("in create"), std::string::npos) << printed;
	}
	// printed without becoming the interpreter's last exception
	EXPECT_EQ(evaluate("hasattr(sys, 'last_value')"), "False");

	run("def update(): raise RuntimeError('void callback')\n");
	TestEngine<void()> window;
	window.setCallback(pyCallbackBind<void()>(get("update")));
	window.fire();
	EXPECT_EQ(PyErr_Occurred(), nullptr);
	EXPECT_NE(errors().find("RuntimeError: void callback"), std::string::npos);
}

TEST_F(Callback, AnExceptionPendingBeforeTheCallbackIsKept) {
	run("seen = []\ndef changed(checked): seen.append(checked)\n");
	TestEngine<void(bool)> menu;
	menu.setCallback(pyCallbackBind<void(bool)>(get("changed")));
	// Python code should not run with an exception pending, so the callback has to put this one
	// aside and restore it afterwards.
	PyErr_SetString(PyExc_KeyError, "pending");
	menu.fire(true);
	ASSERT_NE(PyErr_Occurred(), nullptr);
	EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_KeyError));
	// Cleared before evaluate, which runs Python code again.
	PyErr_Clear();
	EXPECT_EQ(evaluate("seen"), "[1]");
	EXPECT_EQ(errors(), "");
}

namespace {
// A conversion that counts what it made and cannot make one kind of object.
struct Refusing {
	// Shared by all conversions through this class, so the test sets it to 0 before firing.
	static inline int made = 0;
	// A failure follows Python's rule: null is returned with the exception set, and the callback
	// code reports it.
	template <class Type> static PyObject *make(const Type &value) {
		if constexpr(std::is_same_v<Type, Canvas>) {
			PyErr_SetString(PyExc_RuntimeError, "canvas cannot be shown");
			return nullptr;
		} else {
			made++;
			return PyType<Type>::make(value);
		}
	}
};
} // namespace

TEST_F(Callback, ArgumentsThatCannotBeMadeSkipTheCall) {
	run("calls = []\ndef callback(*args):\n    calls.append(args)\n    return True\n");
	PyObject *callback = get("callback");

	// a file name that is not valid UTF-8
	TestEngine<void(const char *, uint32_t)> window;
	window.setCallback(pyCallbackBind<void(const char *, uint32_t)>(callback));
	// The bytes ff and fe cannot occur in UTF-8, so no str can be made from the name and the call
	// is dropped with the error printed.
	window.fire("bad \xff\xfe name", 1);
	EXPECT_NE(errors().find("UnicodeDecodeError"), std::string::npos) << errors();

	// the first argument fails: the later ones are not made, the callable is not called
	using Pipeline3 = bool(Canvas, Pipeline, uint32_t);
	TestEngine<Pipeline3> canvas;
	// The second template argument replaces the default conversion of the arguments.
	canvas.setCallback(PyCallback<Pipeline3, Refusing>::bind(callback));
	Refusing::made = 0;
	EXPECT_FALSE(canvas.fire(Canvas(1), Pipeline(2), 3));
	// Canvas comes first in the signature and fails, so neither the Pipeline nor the number after
	// it was converted.
	EXPECT_EQ(Refusing::made, 0);
	EXPECT_NE(errors().find("RuntimeError: canvas cannot be shown"), std::string::npos) << errors();

	// Covers both parts of the test: callback was reached neither by the bad name nor by the
	// refused canvas.
	EXPECT_EQ(evaluate("calls"), "[]");
	EXPECT_EQ(PyErr_Occurred(), nullptr);
}

TEST_F(Callback, NullCallableCallsNothing) {
	// The trampoline takes the signature's arguments and then the callable. A null callable gives
	// the default result: false, or an empty String.
	EXPECT_FALSE(PyCallback<bool(uint32_t)>::trampoline(1, nullptr));
	EXPECT_TRUE(PyCallback<String(ControlRoot)>::trampoline(ControlRoot(1), nullptr).empty());
	PyCallback<void()>::trampoline(nullptr);
	EXPECT_EQ(PyErr_Occurred(), nullptr);
}

TEST_F(Callback, OptionalProgressCallback) {
	run("steps = []\n"
		"def progress(step):\n"
		"    steps.append(step)\n"
		"    return step < 2\n");
	PyObject *progress = get("progress");
	Py_ssize_t references = Py_REFCNT(progress);

	// absent: an empty Function, which the operation does not call
	Function<bool(uint32_t)> none = pyCallbackBindOptional<bool(uint32_t)>(nullptr);
	EXPECT_TRUE(none.empty());
	EXPECT_EQ(runWithProgress(&none, 5), 5u);

	Function<bool(uint32_t)> given = pyCallbackBindOptional<bool(uint32_t)>(progress);
	EXPECT_EQ(Py_REFCNT(progress), references + 1);
	// Steps 0 and 1 are answered with true and counted; step 2 is answered with false and ends the
	// run, so three calls give a result of 2.
	EXPECT_EQ(runWithProgress(&given, 5), 2u);
	EXPECT_EQ(evaluate("steps"), "[0, 1, 2]");
}

TEST_F(Callback, FiredFromAnotherThreadWhileTheScriptWaits) {
	run("seen = []\n"
		"main = threading.get_ident()\n"
		"def tick(index, total):\n"
		"    seen.append((index, total, threading.get_ident() != main))\n"
		"    if index == 2: raise ValueError('from the worker')\n"
		"    return True\n"
		"def label(slider): return 'slider %d' % len(seen)\n");
	TestEngine<bool(uint32_t, uint32_t)> worker;
	worker.setCallback(pyCallbackBind<bool(uint32_t, uint32_t)>(get("tick")));
	TestEngine<String(ControlSlider)> slider;
	slider.setCallback(pyCallbackBind<String(ControlSlider)>(get("label")));

	bool answers[4] = {};
	String text;
	// The worker needs the interpreter lock for its callbacks. If this thread kept it while
	// waiting in join, neither could go on.
	Py_BEGIN_ALLOW_THREADS
	std::thread thread([&] {
		for(uint32_t i = 0; i < 4; i++) answers[i] = worker.fire(i, 4);
		text = slider.fire(ControlSlider(1));
	});
	// After the join the worker's writes to answers and text can be read here.
	thread.join();
	Py_END_ALLOW_THREADS

	EXPECT_TRUE(answers[0] && answers[1] && answers[3]);
	// The third call raised, which costs that call its answer but does not stop the fourth.
	EXPECT_FALSE(answers[2]);
	// tick appends before it raises, so the failed call is counted too and label sees four
	// entries.
	EXPECT_STREQ(text.get(), "slider 4");
	EXPECT_EQ(evaluate("seen"), "[(0, 4, True), (1, 4, True), (2, 4, True), (3, 4, True)]");
	EXPECT_NE(errors().find("ValueError: from the worker"), std::string::npos);
	EXPECT_EQ(PyErr_Occurred(), nullptr);
}

TEST_F(Callback, InterruptionInsideAWrapperCallIsRaisedAgainByIt) {
	// Quit derives from SystemExit, so it has to be treated as an interruption too; it matches the
	// base type but is shown under its own name.
	const struct {
		const char *raise;
		PyObject *type;
		const char *shown;
	} cases[] = {
		{"sys.exit(3)", PyExc_SystemExit, "SystemExit: 3"},
		{"raise KeyboardInterrupt('stop')", PyExc_KeyboardInterrupt, "KeyboardInterrupt: stop"},
		{"raise type('Quit', (SystemExit,), {})('quit')", PyExc_SystemExit, "Quit: quit"},
	};
	for(const auto &c : cases) {
		// append returns None, so "or True" makes loop answer true whenever it is really called.
		run((std::string("sys.stderr = io.StringIO()\nafter = []\n"
						 "def first(key, code):\n    ") +
			c.raise + "\ndef later(key, code): after.append(key)\ndef loop(): return after.append('loop') or True\n")
				.c_str());
		TestEngine<void(uint32_t, uint32_t)> keys;
		keys.setCallback(pyCallbackBind<void(uint32_t, uint32_t)>(get("first")));
		TestEngine<void(uint32_t, uint32_t)> others;
		others.setCallback(pyCallbackBind<void(uint32_t, uint32_t)>(get("later")));
		TestEngine<bool()> main;
		main.setCallback(pyCallbackBind<bool()>(get("loop")));
		{
			// Stands for one call from Python into the wrapper. While it is open, an interruption
			// from a callback is kept in place of being printed.
			PyCallbackCall call;
			EXPECT_TRUE(main.fire()) << c.raise;
			keys.fire(1, 2);
			// The exception is held aside and is not pending, so the engine code that continues
			// after the callback does not run with an error set.
			EXPECT_EQ(PyErr_Occurred(), nullptr) << c.raise;
			EXPECT_TRUE(pyCallbackInterrupted());
			// the call's later callbacks do not run: a main loop ends on its false answer
			others.fire(3, 4);
			EXPECT_FALSE(main.fire()) << c.raise;
			// Makes the kept exception Python's pending one and forgets it, so a second request
			// finds nothing and callbacks are no longer held back.
			ASSERT_TRUE(call.raiseKept()) << c.raise;
			EXPECT_FALSE(pyCallbackInterrupted());
			EXPECT_FALSE(call.raiseKept());
		}
		// The exception stays pending after the scope has ended, ready for the wrapper to return
		// its error to Python.
		ASSERT_NE(PyErr_Occurred(), nullptr) << c.raise;
		EXPECT_TRUE(PyErr_ExceptionMatches(c.type)) << c.raise;
		// This also clears the exception, which has to happen before evaluate runs Python code.
		EXPECT_EQ(takePythonError(), c.shown) << c.raise;
		// Just the first call of loop is recorded; the later false answer came without entering
		// Python.
		EXPECT_EQ(evaluate("after"), "['loop']") << c.raise;
		EXPECT_EQ(errors(), "") << c.raise;
		// once raised, callbacks run again
		others.fire(5, 6);
		EXPECT_EQ(evaluate("after"), "['loop', 5]") << c.raise;
	}
}

TEST_F(Callback, InterruptionBelongsToTheCallItRaisedIn) {
	run("def stop(): raise KeyboardInterrupt\n"
		"def fail(): raise ValueError('ordinary')\n");
	TestEngine<void()> stop;
	stop.setCallback(pyCallbackBind<void()>(get("stop")));
	TestEngine<void()> fail;
	fail.setCallback(pyCallbackBind<void()>(get("fail")));

	// kept in the outer call: a call nested in it leaves it to the outer one
	{
		PyCallbackCall outer;
		stop.fire();
		{
			PyCallbackCall inner;
			// The exception was kept before this call began, so it is not raised here and the end
			// of the inner scope leaves it in place.
			EXPECT_FALSE(inner.raiseKept());
		}
		EXPECT_TRUE(pyCallbackInterrupted());
		EXPECT_TRUE(outer.raiseKept());
	}
	EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_KeyboardInterrupt));
	PyErr_Clear();

	// kept in a nested call and not raised by it: the outer call raises it
	{
		PyCallbackCall outer;
		{
			PyCallbackCall inner;
			stop.fire();
		}
		// The inner call ended without raising what it kept, so that passed to the enclosing call.
		EXPECT_TRUE(outer.raiseKept());
	}
	EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_KeyboardInterrupt));
	PyErr_Clear();

	// other exceptions are printed as before, inside a call too
	{
		PyCallbackCall call;
		fail.fire();
		// A ValueError is no interruption: it is printed at once and nothing is kept for the call
		// to raise.
		EXPECT_FALSE(call.raiseKept());
	}
	EXPECT_EQ(PyErr_Occurred(), nullptr);
	EXPECT_NE(errors().find("ValueError: ordinary"), std::string::npos);

	// a call left without raising prints it rather than losing it or stopping later callbacks
	run("sys.stderr = io.StringIO()\n");
	{
		PyCallbackCall call;
		// No outer call is open here, so the end of the scope has to print the exception and lift
		// the hold on callbacks.
		stop.fire();
	}
	EXPECT_EQ(PyErr_Occurred(), nullptr);
	EXPECT_FALSE(pyCallbackInterrupted());
	EXPECT_NE(errors().find("KeyboardInterrupt"), std::string::npos);
}

TEST_F(Callback, InterruptionOnAnotherThreadIsPrinted) {
	run("def quit(index): sys.exit(index)\n");
	TestEngine<bool(uint32_t)> worker;
	worker.setCallback(pyCallbackBind<bool(uint32_t)>(get("quit")));
	// This call is open on the main thread, and an exception raised on the worker must not be kept
	// for it.
	PyCallbackCall call;
	// Starts as true, so the false checked below must have come from the callback.
	bool answer = true;
	// The lock is given up so that the worker can enter Python while this thread waits for it.
	Py_BEGIN_ALLOW_THREADS
	std::thread thread([&] { answer = worker.fire(9); });
	thread.join();
	Py_END_ALLOW_THREADS
	EXPECT_FALSE(answer);
	// Nothing was kept for the main thread's call; SystemExit went to stderr like an ordinary
	// error.
	EXPECT_FALSE(call.raiseKept());
	EXPECT_EQ(PyErr_Occurred(), nullptr);
	EXPECT_NE(errors().find("SystemExit: 9"), std::string::npos) << errors();
}
