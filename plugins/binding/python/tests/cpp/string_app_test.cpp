// The native side of String and App: their method tables as registered, the exported conversions
// that other classes use, and the text a callback gets from a String object.
#include "ModuleTest.h"

#include "runtime/Callback.h"
#include "system/App.h"
#include "system/String.h"

#include <sstream>
#include <string>

using namespace Kalvoren;

namespace {

class StringApp : public ModuleTest {
protected:
	// "name code, ..." as the registration tables give them, against the type's method table
	static void expectMethods(PyTypeObject &type, const char *table) {
		const struct {
			const char *code;
			int flags;
		} codes[] = {{"a", METH_VARARGS | METH_KEYWORDS}, {"n", METH_NOARGS}, {"sa", METH_STATIC | METH_VARARGS | METH_KEYWORDS},
			{"sn", METH_STATIC | METH_NOARGS}};
		std::istringstream entries(table);
		std::string name, code;
		const PyMethodDef *method = type.tp_methods;
		while(entries >> name >> code) {
			if(code.back() == ',') code.pop_back();
			ASSERT_NE(method->ml_name, nullptr) << "missing " << name;
			EXPECT_EQ(method->ml_name, name);
			int flags = -1;
			for(const auto &entry : codes) {
				if(code == entry.code) flags = entry.flags;
			}
			EXPECT_EQ(method->ml_flags, flags) << name;
			EXPECT_STREQ(method->ml_doc, "") << name;
			method++;
		}
		EXPECT_EQ(method->ml_name, nullptr) << "one method too many: " << method->ml_name;
	}
};

TEST_F(StringApp, MethodTablesInRegistrationOrder) {
	expectMethods(PYString_Type,
		"reserve a, resize a, release n, clear n, copy a, append a, insert a, removeBack a, remove a, reverse a, size n, "
		"empty n, get a, find a, rfind a, count a, begins a, contains a, match a, compare a, distance a, begin n, end n, "
		"front a, back a, substring a, replace a, split a, extension a, pathname n, basename n, dirname n, relname sa, "
		"capitalize a, lower n, upper n, toUtf32 a, toUtf16 a, fromUtf32 sa, fromUtf16 sa, fromUrl sa, fromi32 sa, "
		"fromi64 sa, fromu32 sa, fromu64 sa, fromf32 sa, fromf64 sa, toi32 a, toi64 a, tou32 a, tou64 a, tof32 a, "
		"tof64 a, toHashu32 a, toHashu64 a, toRGBAu8 a, fromTime sa, fromBytes sa, fromNumber sa, fromFrequency sa, "
		"fromLength sa, fromAngle sa, toBytes a, toNumber a, toFrequency a, toLength a");
	expectMethods(PYApp_Type,
		"clear n, getPlatform n, getDevice n, getWidth n, getHeight n, getMultisample n, getNumArguments n, "
		"getArgument a, getArguments n, isArgument a, create a, setPlatform sa, setSize sa, isBuildDebug sn, "
		"isBuildFloat64 sn, getBuildDate sn, getBuildInfo sn, getVersion sn, getAPIHash sn");
	EXPECT_EQ(PYString_Type.tp_getset[0].name, nullptr);
	EXPECT_STREQ(PYString_Type.tp_doc, "");
	EXPECT_EQ(PYString_Type.tp_as_number, &PYString_number);
}

TEST_F(StringApp, StringConversions) {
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
	Object result(PyObject_CallMethod(made, "get", nullptr));
	EXPECT_STREQ(PyUnicode_AsUTF8(result), "moved!");

	const String source("copied");
	Object copy(pyString_new(source));
	EXPECT_STREQ(pyString_get(copy).get(), "copied");
	EXPECT_NE(pyString_get(copy).get(), source.get());

	Object empty(PYString_Type.tp_alloc(&PYString_Type, 0));
	EXPECT_EQ(&pyString_get(empty), &fallback);
	EXPECT_EQ(takePythonError(), "ValueError: String object is not initialized");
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
	Object bytes(pyString_new(String(2, '\xff')));
	EXPECT_EQ(pyCallbackText(bytes), String(2, '\xff'));  // the bytes as they are, valid UTF-8 or not

	Object sys(PyImport_ImportModule("sys"));
	Object io(PyImport_ImportModule("io"));
	Object err(PyObject_CallMethod(io, "StringIO", nullptr));
	Object saved(PyObject_GetAttrString(sys, "stderr"));
	PyObject_SetAttrString(sys, "stderr", err);
	Object empty(PYString_Type.tp_alloc(&PYString_Type, 0));
	EXPECT_EQ(pyCallbackText(empty).size(), 0u);
	EXPECT_EQ(PyErr_Occurred(), nullptr);
	PyObject_SetAttrString(sys, "stderr", saved);
	Object printed(PyObject_CallMethod(err, "getvalue", nullptr));
	EXPECT_NE(std::string(PyUnicode_AsUTF8(printed)).find("String object is not initialized"), std::string::npos);
}

} // namespace
