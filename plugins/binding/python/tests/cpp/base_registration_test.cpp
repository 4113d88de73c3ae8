// The base layer's module function entries, and the colour property accessors on a record that
// holds a Color at an offset.
#include <Python.h>
#include <gtest/gtest.h>

#include "tests/cpp/PythonError.h"

#include "runtime/ModuleFunctions.h"
#include "values/Color.h"

#include <cstring>
#include <string>
#include <vector>

namespace Kalvoren {

TEST(BaseRegistration, ModuleFunctionEntries) {
	std::vector<std::string> order;
	for(const PyMethodDef &entry : pyModuleFunctions()) {
		order.push_back(entry.ml_name);
		EXPECT_EQ(entry.ml_flags, METH_VARARGS) << entry.ml_name;
		EXPECT_STREQ(entry.ml_doc, "") << entry.ml_name;
	}
	EXPECT_EQ(order, (std::vector<std::string>{"ispot", "isaligned", "npot", "align", "udiv", "clamp", "saturate", "lerp"}));
}

TEST(BaseRegistration, ColourAccessorsAtAnOffset) {
	PyObject *module = PyImport_ImportModule("kalvorend");
	ASSERT_NE(module, nullptr) << takePythonError();
	// an object whose colour lies 20 bytes in, as in a style record
	struct Holder {
		PyObject_HEAD
		float before;
		Color color;
		float after;
	};
	alignas(16) unsigned char storage[sizeof(Holder)] = {};
	PyObject *self = reinterpret_cast<PyObject *>(storage);
	void *closure = reinterpret_cast<void *>(offsetof(Holder, color));
	Holder &holder = *reinterpret_cast<Holder *>(storage);
	holder.color = Color(0.25f, 0.5f, 0.75f, 1.0f);
	holder.after = 7.0f;

	PyObject *color = pyColor_getter(self, closure);
	ASSERT_NE(color, nullptr) << takePythonError();
	ASSERT_TRUE(isPYColor(color));
	EXPECT_EQ(pyColor_get(color).b, 0.75f);
	pyColor_get(color).r = 2.0f;
	EXPECT_EQ(holder.color.r, 0.25f);  // a copy
	EXPECT_EQ(pyColor_setter(self, color, closure), 0);
	EXPECT_EQ(holder.color.r, 2.0f);
	EXPECT_EQ(holder.after, 7.0f);

	EXPECT_EQ(pyColor_setter(self, Py_None, closure), -1);
	EXPECT_EQ(takePythonError(), "TypeError: Color_get(): can't get Color from NoneType");
	EXPECT_EQ(holder.color.r, 2.0f);
	EXPECT_EQ(pyColor_setter(self, nullptr, closure), 0);  // deleting writes the zero colour
	EXPECT_EQ(std::memcmp(&holder.color, &Color::zero, sizeof(Color)), 0);
	EXPECT_EQ(holder.after, 7.0f);
	Py_DECREF(color);
	Py_DECREF(module);
}

} // namespace Kalvoren
