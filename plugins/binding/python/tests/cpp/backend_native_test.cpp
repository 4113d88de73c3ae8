/*
 * Checks that functions taking native handles accept the whole range of signed and unsigned 64-bit
 * integers and return them as unsigned numbers. It builds method entries from overloads, calls
 * their C function pointers directly with an argument tuple, and compares the outcome as text, be
 * it a value or an error.
 */
#include <Python.h>

#include <Kalvoren/Native.h>

#include "backends/Backend.h"
#include "tests/cpp/ModuleTest.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kalvoren;

namespace {

// A null object means the call raised; the error is taken and cleared here, so the next call
// starts with none pending.
std::string text(PyObject *object) {
	if(object == nullptr) return takePythonError();
	Object str(PyObject_Str(object));
	return PyUnicode_AsUTF8(str);
}

} // namespace

// Native handles and addresses take any int from -2^63 to 2^64-1, so every value a getter gives
// can be passed back: pointer types by the address rule, integer handles through nativeValue.
TEST(BackendNative, HandlesTakeEveryValueAGetterGives) {
	constexpr MethodDef entries[] = {
		function<"passImage">(overload<"(VkImage image) -> VkImage", "n">([](VkImage image) { return image; })),
		function<"passResource">(overload<"(ID3D12Resource* resource) -> ID3D12Resource*", "n">([](ID3D12Resource *resource) { return resource; })),
		function<"passView">(overload<"(size_t view) -> size_t", "n">([](const void *view) { return nativeValue<size_t>(view); })),
	};
	struct Case {
		const char *argument, *result;  // null: refused
	};
	const Case cases[] = {
		{"0", "0"},
		{"1", "1"},
		{"2**63 - 1", "9223372036854775807"},
		{"2**63", "9223372036854775808"},
		{"2**64 - 1", "18446744073709551615"},
		{"-1", "18446744073709551615"},
		{"-2**63", "9223372036854775808"},
		{"True", "1"},
		{"type('I', (), {'__index__': lambda self: 2**64 - 2})()", "18446744073709551614"},
		{"2**64", nullptr},
		{"-2**63 - 1", nullptr},
		{"1.5", nullptr},
		{"'1'", nullptr},
		{"None", nullptr},
	};
	for(const MethodDef &entry : entries) {
		auto call = entry.ml_meth.keywords;
		// the refusal lists the function's one line
		Object none(PyTuple_New(0));
		// The empty tuple lacks the required argument. Its message is the expected text for the
		// refused values below, so a number out of range must read like a wrong type.
		Object refusal(call(nullptr, none, nullptr));
		std::string refused = text(refusal);
		ASSERT_EQ(refused.rfind(std::string("TypeError: ") + entry.ml_name + "(): unknown arguments:\n(", 0), 0u) << refused;
		for(const Case &c : cases) {
			Object argument(evaluate(c.argument));
			ASSERT_NE(argument.object, nullptr) << c.argument;
			Object args(PyTuple_Pack(1, argument.object));
			Object result(call(nullptr, args, nullptr));
			// Negative numbers come back as their two's complement: -1 gives 2^64 - 1, and -2^63
			// gives 2^63.
			EXPECT_EQ(text(result), c.result != nullptr ? c.result : refused) << entry.ml_name << " " << c.argument;
		}
	}
}
