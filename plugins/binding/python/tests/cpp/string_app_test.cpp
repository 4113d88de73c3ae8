// The native side of String and App: the exported conversions that other classes use, and the
// text a callback gets from a String object.
#include "tests/cpp/ModuleTest.h"

#include "runtime/Callback.h"
#include "system/App.h"
#include "system/String.h"

#include <string>

using namespace Kalvoren;

namespace {

class StringApp : public ModuleTest {};

TEST_F(StringApp, StringConversions) {
	// The reference returned with an error is kept, so that the later refusals can be compared
	// with it by address.
	String &fallback = pyString_get(nullptr);
	EXPECT_EQ(takePythonError(), "TypeError: String_get(): can't get String from None");
	EXPECT_EQ(fallback.size(), 0u);
	Object number(PyLong_FromLong(5));
	EXPECT_EQ(&pyString_get(number), &fallback);
	EXPECT_EQ(takePythonError(), "TypeError: String_get(): can't get String from int");
	Object text(PyUnicode_FromString("abc"));
	EXPECT_EQ(&pyString_get(text), &fallback);
	EXPECT_EQ(takePythonError(), "TypeError: String_get(): can't get String from str");
	EXPECT_FALSE(isPYString(nullptr));
	EXPECT_FALSE(isPYString(text));

	Object made(pyString_new(String("moved")));
	ASSERT_NE(made.object, nullptr) << takePythonError();
	EXPECT_EQ(Py_TYPE(made.object), &PYString_Type);
	EXPECT_TRUE(isPYString(made));
	String &inside = pyString_get(made);
	EXPECT_STREQ(inside.get(), "moved");
	inside.append("!");  // the reference is the object's own string
	// Reads back through the script's own method, which has to see the text appended from the
	// native side.
	Object result(PyObject_CallMethod(made, "get", nullptr));
	EXPECT_STREQ(PyUnicode_AsUTF8(result), "moved!");

	// A const source cannot be moved from, so this takes the copying way, and the differing text
	// pointers below show that the object has its own buffer.
	const String source("copied");
	Object copy(pyString_new(source));
	EXPECT_STREQ(pyString_get(copy).get(), "copied");
	EXPECT_NE(pyString_get(copy).get(), source.get());

	// tp_alloc alone gives an object of the right type on which neither tp_new nor tp_init has
	// run. The type test cannot catch that, so the conversion reports a ValueError instead of a
	// TypeError.
	Object empty(PYString_Type.tp_alloc(&PYString_Type, 0));
	EXPECT_EQ(&pyString_get(empty), &fallback);
	EXPECT_EQ(takePythonError(), "ValueError: String object is not initialized");
	// Checked once more because the append above must have gone to the object's string and not to
	// the shared fallback.
	EXPECT_EQ(fallback.size(), 0u);
}

// A wrong object gives a usable App, never a null reference.
TEST_F(StringApp, AppConversionNeverYieldsANullReference) {
	App &fallback = pyApp_get(nullptr);
	EXPECT_EQ(takePythonError(), "TypeError: App_get(): can't get App from None");
	EXPECT_EQ(fallback.getNumArguments(), 0u);
	Object string(pyString_new(String("x")));
	EXPECT_EQ(&pyApp_get(string), &fallback);
	EXPECT_EQ(takePythonError(), "TypeError: App_get(): can't get App from kalvoren.String");

	// Builds a tuple holding one list, that is, a single positional argument. The App counts both
	// strings of the list, and "-vk" selects PlatformVK.
	Object list(Py_BuildValue("([ss])", "prog", "-vk"));
	Object app(PyObject_Call(reinterpret_cast<PyObject *>(&PYApp_Type), list, nullptr));
	ASSERT_NE(app.object, nullptr) << takePythonError();
	EXPECT_TRUE(isPYApp(app));
	EXPECT_EQ(pyApp_get(app).getNumArguments(), 2u);
	EXPECT_EQ(pyApp_get(app).getPlatform(), PlatformVK);
	EXPECT_FALSE(isPYApp(string));
}

TEST_F(StringApp, CallbackTextOfAStringObject) {
	Object text(pyString_new(String("h\xc3\xa9llo")));
	EXPECT_STREQ(pyCallbackText(text).get(), "h\xc3\xa9llo");
	// The byte 0xff occurs nowhere in UTF-8, so a strict decoding on the way would fail on this
	// text.
	Object bytes(pyString_new(String(2, '\xff')));
	EXPECT_EQ(pyCallbackText(bytes), String(2, '\xff'));  // the bytes as they are, valid UTF-8 or not

	Object sys(PyImport_ImportModule("sys"));
	Object io(PyImport_ImportModule("io"));
	Object err(PyObject_CallMethod(io, "StringIO", nullptr));
	Object saved(PyObject_GetAttrString(sys, "stderr"));
	// The conversion prints its error instead of leaving it pending, so stderr is swapped for a
	// StringIO to read it. Up to the restoring line only EXPECT checks are used, since a returning
	// ASSERT would leave the swapped stream in place for later tests.
	PyObject_SetAttrString(sys, "stderr", err);
	Object empty(PYString_Type.tp_alloc(&PYString_Type, 0));
	EXPECT_EQ(pyCallbackText(empty).size(), 0u);
	EXPECT_EQ(PyErr_Occurred(), nullptr);
	PyObject_SetAttrString(sys, "stderr", saved);
	Object printed(PyObject_CallMethod(err, "getvalue", nullptr));
	EXPECT_NE(std::string(PyUnicode_AsUTF8(printed)).find("String object is not initialized"), std::string::npos);
}

} // namespace
