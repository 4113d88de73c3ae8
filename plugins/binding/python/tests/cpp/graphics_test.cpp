// The conversions of the graphics classes as native code sees them: the default object of a failed
// conversion (one place for every failure of the class, so a caller that went on anyway cannot reach
// freed memory, and a fresh object each time, so what one caller wrote never reaches the next), and
// tensors made from engine values.
#include "tests/cpp/ModuleTest.h"

#include "graphics/Buffer.h"
#include "graphics/Context.h"
#include "graphics/Tensor.h"

using namespace Kalvoren;

namespace {

class GraphicsConversions : public ModuleTest {};

TEST_F(GraphicsConversions, FailedConversionsShareOnePlaceWithAFreshObject) {
	Buffer &first = pyBuffer_get(Py_None);
	EXPECT_EQ(takePythonError(), "TypeError: Buffer_get(): can't get Buffer from NoneType");
	EXPECT_TRUE(first.create(Buffer::FlagRead, 64));
	Buffer &second = pyBuffer_get(nullptr);
	EXPECT_EQ(takePythonError(), "TypeError: Buffer_get(): can't get Buffer from None");
	EXPECT_EQ(&first, &second);
	EXPECT_TRUE(second.isValidPtr());
	EXPECT_EQ(second.getSize(), 0u);

	Context &context = pyContext_get(Py_True);
	EXPECT_EQ(takePythonError(), "TypeError: Context_get(): can't get Context from bool");
	EXPECT_EQ(context.getPlatform(), PlatformUnknown);
}

// A tensor value from engine code points at a buffer handle the module does not own: the new
// object takes a handle of its own at once, so the one it came from may go.
TEST_F(GraphicsConversions, TensorsFromEngineValuesHoldTheirOwnBuffer) {
	Object tensor(nullptr);
	void *internal = nullptr;
	{
		Buffer buffer;
		ASSERT_TRUE(buffer.create(Buffer::FlagStorage, 48));
		internal = buffer.getInternalPtr();
		Tensor value;
		value.buffer = &buffer;
		value.width = 12;
		tensor.object = pyTensor_new(value);
		ASSERT_NE(tensor.object, nullptr);
		EXPECT_NE(pyTensor_get(tensor).buffer, &buffer);
	}
	const Tensor &held = pyTensor_get(tensor);
	ASSERT_NE(held.buffer, nullptr);
	EXPECT_EQ(held.buffer->getInternalPtr(), internal);
	EXPECT_EQ(held.buffer->getSize(), 48u);
	EXPECT_EQ(held.width, 12u);
	Object buffer(PyObject_GetAttrString(tensor, "buffer"));
	ASSERT_NE(buffer.object, nullptr);
	EXPECT_EQ(&pyBuffer_get(buffer) != held.buffer, true);  // a new Buffer object on every read
	EXPECT_EQ(pyBuffer_get(buffer).getInternalPtr(), internal);

	Tensor empty;
	Object plain(pyTensor_new(empty));
	Object none(PyObject_GetAttrString(plain, "buffer"));
	EXPECT_EQ(none.object, Py_None);
}

} // namespace
