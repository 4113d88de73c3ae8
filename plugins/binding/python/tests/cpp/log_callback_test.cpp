// A program that embeds Python and hands the engine's log to a Python function: its log callback
// takes the interpreter lock on whichever thread logs, while the program's own thread holds the lock.
#include <Python.h>

#include <Kalvoren/Log.h>

#include "tests/cpp/PythonError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Kalvoren;

namespace {

// The callback of such a program: each message to a Python function, under the interpreter lock.
Log::Callback toPython(PyObject *function) {
	return Log::Callback([function](Log::Level level, const char *str) {
		PyGILState_STATE state = PyGILState_Ensure();
		PyObject *result = PyObject_CallFunction(function, "Is", static_cast<unsigned>(level), str);
		if(result == nullptr) PyErr_Print();
		Py_XDECREF(result);
		PyGILState_Release(state);
	});
}

// The messages that go to the standard error stream meanwhile (those past what the callback's turn
// takes) go nowhere while this lives.
class QuietStream {
public:
	QuietStream() : saved(dup(STDERR_FILENO)) {
		int none = open("/dev/null", O_WRONLY | O_CLOEXEC);
		dup2(none, STDERR_FILENO);
		close(none);
	}
	~QuietStream() {
		dup2(saved, STDERR_FILENO);
		close(saved);
	}
	QuietStream(const QuietStream &) = delete;
	QuietStream &operator=(const QuietStream &) = delete;

private:
	int saved;
};

} // namespace

// Eight threads log to a Python function while the program's thread, which holds the interpreter
// lock, replaces the callback again and again, letting go of the lock around setCallback: each call
// returns although a call of the old callback waits for the lock meanwhile, and once it returned the
// old function is never called again.
TEST(LogCallback, ReplacedByAThreadThatHoldsTheInterpreterLock) {
	constexpr uint32_t Threads = 8, Changes = 8;
	PyObject *globals = PyDict_New();
	ASSERT_NE(globals, nullptr);
	PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
	const std::string code = "calls = {}\n"
							 "retired = set()\n"
							 "late = []\n"
							 "def receiver(number):\n"
							 "    def receive(level, text):\n"
							 "        if number in retired: late.append((number, text))\n"
							 "        calls[number] = calls.get(number, 0) + 1\n"
							 "    return receive\n"
							 "receivers = [receiver(number) for number in range(" +
		std::to_string(Changes + 1) + ")]\n";
	PyObject *ran = PyRun_String(code.c_str(), Py_file_input, globals, globals);
	ASSERT_NE(ran, nullptr) << takePythonError();
	Py_DECREF(ran);
	PyObject *receivers = PyDict_GetItemString(globals, "receivers");
	auto calls = [&](uint32_t number) {
		PyObject *key = PyLong_FromUnsignedLong(number);
		PyObject *value = PyDict_GetItem(PyDict_GetItemString(globals, "calls"), key);
		Py_DECREF(key);
		return value != nullptr ? PyLong_AsLong(value) : 0;
	};
	{
		QuietStream quiet;
		Log::setCallback(toPython(PyList_GetItem(receivers, 0)));
		std::atomic<bool> stop{false};
		std::vector<std::thread> threads;
		Py_BEGIN_ALLOW_THREADS
		for(uint32_t t = 0; t < Threads; t++) {
			threads.emplace_back([&stop] {
				while(!stop) Log::print(Log::Error, "message\n");
			});
		}
		Py_END_ALLOW_THREADS
		// the last change to none
		for(uint32_t change = 1; change <= Changes + 1; change++) {
			// the lock goes to the callbacks' threads until the function was called
			while(calls(change - 1) == 0) {
				Py_BEGIN_ALLOW_THREADS
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
				Py_END_ALLOW_THREADS
			}
			Log::Callback next = change <= Changes ? toPython(PyList_GetItem(receivers, change)) : Log::Callback();
			Py_BEGIN_ALLOW_THREADS
			Log::setCallback(next);
			Py_END_ALLOW_THREADS
			PyObject *number = PyLong_FromUnsignedLong(change - 1);
			PySet_Add(PyDict_GetItemString(globals, "retired"), number);
			Py_DECREF(number);
		}
		Py_BEGIN_ALLOW_THREADS
		stop = true;
		for(std::thread &thread : threads) thread.join();
		Py_END_ALLOW_THREADS
	}
	EXPECT_EQ(PyList_Size(PyDict_GetItemString(globals, "late")), 0);
	EXPECT_EQ(takePythonError(), "");
	Py_DECREF(globals);
}
