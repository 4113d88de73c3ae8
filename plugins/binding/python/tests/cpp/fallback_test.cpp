// What a failed conversion hands out: its error, and an object of the type that a caller may write
// through without changing what the next failed conversion hands out.
#include "tests/cpp/ModuleTest.h"

#include "system/Async.h"
#include "system/String.h"
#include "values/Color.h"

using namespace Kalvoren;

namespace {

class Fallback : public ModuleTest {};

TEST_F(Fallback, EachFailedConversionHandsOutAFreshDefault) {
	String &text = pyString_get(Py_None);
	EXPECT_EQ(takePythonError(), "TypeError: String_get(): can't get String from NoneType");
	text.append("scribbled");
	EXPECT_EQ(pyString_get(nullptr).size(), 0u);
	EXPECT_EQ(takePythonError(), "TypeError: String_get(): can't get String from None");

	Async &pool = pyAsync_get(Py_True);
	EXPECT_EQ(takePythonError(), "TypeError: Async_get(): can't get Async from bool");
	pool.clearPtr();
	EXPECT_TRUE(pyAsync_get(Py_True).isValidPtr());
	takePythonError();

	Color &color = pyColor_get(Py_None);
	takePythonError();
	color.r = 5.0f;
	EXPECT_EQ(pyColor_get(Py_None).r, 0.0f);
	takePythonError();
	// a base value type answers a null object with its default, silently
	EXPECT_EQ(pyColor_get(nullptr).r, 0.0f);
}

} // namespace
