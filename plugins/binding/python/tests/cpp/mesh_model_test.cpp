// The device mesh model's buffer callbacks as the engine calls them: a script's callable bound by
// the module's setters, called with (address, size, flag) from the creating thread and from a
// task pool's thread while the script's thread waits without the interpreter lock.
#include "tests/cpp/ModuleTest.h"

#include "media/MeshModel.h"
#include "system/Blob.h"

#include <thread>

using namespace Kalvoren;

namespace {

// Each test gets a script namespace whose record() logs its arguments and the calling thread, and
// a model object made through the module. Tests reach the script side by key in globals: "answer"
// steers the next calls, "calls" is the log.
class MeshModelCallbacks : public ModuleTest {
protected:
	void SetUp() override {
		globals = PyDict_New();
		PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
		Object done(PyRun_String(R"(
import threading
calls = []
answer = True
def record(address, size, flag):
    calls.append((address, size, flag, threading.get_ident()))
    if answer == "raise":
        raise RuntimeError("callback failed")
    return answer
)",
			Py_file_input, globals, globals));
		// A fatal failure in SetUp makes gtest skip the test body, so the tests can use model and
		// record without checking them again.
		ASSERT_NE(done.object, nullptr) << takePythonError();
		model.object = PyObject_CallMethod(module, "MeshModel", nullptr);
		ASSERT_NE(model.object, nullptr) << takePythonError();
	}
	void TearDown() override {
		Py_CLEAR(globals);
		ModuleTest::TearDown();
	}

	void set(const char *setter) {
		// record is a borrowed reference and "O" takes its own for the call, so only the result
		// needs an owner here.
		Object result(PyObject_CallMethod(model, setter, "O", PyDict_GetItemString(globals, "record")));
		ASSERT_NE(result.object, nullptr) << takePythonError();
	}
	// record() looks the name up at each call, so a new answer counts from the next callback on,
	// without binding again.
	void answer(PyObject *value) { PyDict_SetItemString(globals, "answer", value); }
	// The recorded calls as (address, size, flag, thread) tuples.
	std::vector<std::tuple<uintptr_t, size_t, long, unsigned long>> calls() {
		std::vector<std::tuple<uintptr_t, size_t, long, unsigned long>> ret;
		PyObject *list = PyDict_GetItemString(globals, "calls");
		for(Py_ssize_t i = 0; i < PyList_Size(list); i++) {
			PyObject *call = PyList_GetItem(list, i);
			// The exact check fails for True and False, whose type is a subclass of int: the flag
			// has to arrive as a plain number.
			EXPECT_TRUE(PyLong_CheckExact(PyTuple_GetItem(call, 2)));
			ret.emplace_back(PyLong_AsSize_t(PyTuple_GetItem(call, 0)), PyLong_AsSize_t(PyTuple_GetItem(call, 1)), PyLong_AsLong(PyTuple_GetItem(call, 2)),
				PyLong_AsUnsignedLong(PyTuple_GetItem(call, 3)));
		}
		return ret;
	}

	static MeshGeometry triangle() {
		MeshGeometry geometry("triangle");
		MeshAttribute position(MeshAttribute::TypePosition, FormatRGBf32, 3);
		// Gives the corners (0,0), (1,0) and (0,1). FormatRGBf32 keeps three floats of each
		// vector, so the vertices take 3 * 12 = 36 bytes.
		for(uint32_t i = 0; i < 3; i++) position.setVector(i, Vector4f(float(i & 1), float(i >> 1), 0.0f, 1.0f));
		MeshIndices indices(MeshIndices::TypeTriangle, FormatRu32, 3);
		indices.set(0, 0, 1, 2);
		geometry.addAttribute(position, indices);
		return geometry;
	}

	PyObject *globals = nullptr;
	Object model{nullptr};
	Device device;
	Pipeline pipeline;
};

TEST_F(MeshModelCallbacks, CalledWithAddressSizeAndFlag) {
	set("setVertexBufferCallback");
	set("setIndexBufferCallback");
	MeshModel &engine = pyMeshModel_get(model);
	ASSERT_TRUE(engine.create(device, pipeline, triangle(), MeshModel::FlagBufferWrite));
	auto seen = calls();
	ASSERT_EQ(seen.size(), 2u);
	EXPECT_EQ(std::get<1>(seen[0]), 36u);
	// Three indices in 6 bytes: the buffer holds two bytes per index although the geometry states
	// them as FormatRu32.
	EXPECT_EQ(std::get<1>(seen[1]), 6u);
	EXPECT_NE(std::get<0>(seen[0]), 0u);
	for(const auto &call : seen) EXPECT_EQ(std::get<2>(call), 1);
	EXPECT_EQ(engine.getVertexBuffer().getSize(), 36u);

	// any answer but True refuses the buffer; a raising callable is printed and refuses it too
	Object one(PyLong_FromLong(1)), raise(PyUnicode_FromString("raise"));
	// 1 is truthy and equal to True but is not True itself, so it has to be refused like None.
	for(PyObject *value : {one.object, Py_None, raise.object}) {
		answer(value);
		EXPECT_FALSE(engine.create(device, pipeline, triangle()));
		EXPECT_FALSE(engine.isCreated());
		EXPECT_EQ(takePythonError(), "");
	}
	// Two calls from the first create and one from each of the three refused ones: a refused
	// vertex buffer ends create() before the index callback is reached.
	EXPECT_EQ(calls().size(), 5u);
}

TEST_F(MeshModelCallbacks, CalledFromThePoolWhileTheScriptWaits) {
	set("setIndexBufferCallback");
	Mesh mesh;
	MeshGeometry geometry = triangle();
	mesh.addGeometry(geometry);
	Blob blob;
	ASSERT_TRUE(mesh.save(blob));
	Async pool;
	ASSERT_TRUE(pool.init(2));
	MeshModel &engine = pyMeshModel_get(model);
	bool loaded = false;
	for(int i = 0; i < 4; i++) {
		blob.seek(0);
		// The pool's thread needs the interpreter lock to run record(), so load() would wait
		// forever if this thread kept it. The macros open a block, hence loaded is declared
		// outside, and the assertion waits until the lock is back because its return would
		// otherwise skip taking it.
		Py_BEGIN_ALLOW_THREADS
		loaded = engine.load(device, pipeline, blob, MeshModel::DefaultFlags, &pool);
		Py_END_ALLOW_THREADS
		ASSERT_TRUE(loaded);
	}
	pool.shutdown();
	auto seen = calls();
	// Only the index callback is bound, so each of the four loads adds one entry.
	ASSERT_EQ(seen.size(), 4u);
	unsigned long script = PyThread_get_thread_ident();
	for(const auto &call : seen) {
		// threading.get_ident() in record() and PyThread_get_thread_ident() here number threads
		// alike, so the two values can be compared.
		EXPECT_NE(std::get<3>(call), script);
		EXPECT_EQ(std::get<2>(call), 0);
	}
}

TEST_F(MeshModelCallbacks, ConversionOfOtherObjects) {
	EXPECT_TRUE(isPYMeshModel(model));
	EXPECT_FALSE(isPYMeshModel(Py_None));
	EXPECT_FALSE(isPYMeshModel(nullptr));
	MeshModel &first = pyMeshModel_get(Py_None);
	EXPECT_EQ(takePythonError(), "TypeError: MeshModel_get(): can't get MeshModel from NoneType");
	MeshModel &second = pyMeshModel_get(nullptr);
	EXPECT_EQ(takePythonError(), "TypeError: MeshModel_get(): can't get MeshModel from None");
	// Both refusals hand out one shared object, so whatever is written through such a reference
	// shows up at the next refusal.
	EXPECT_EQ(&first, &second);
	EXPECT_FALSE(first.isCreated());
}

} // namespace
