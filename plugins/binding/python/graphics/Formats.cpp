// The module's format and platform functions, appended to the module function table after the
// class Desktop. Each takes its values as plain ints, passed to the engine as their low 32 bits
// without a range check: what a value past the enumerations gives is the engine's answer.
#include <Kalvoren/Context.h>
#include <Kalvoren/Format.h>
#include <Kalvoren/Platform.h>

#include "runtime/ClassRecord.h"
#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

// Each row gives its head and the engine function it calls.
#define KALVOREN_FORMAT_FUNCTION(HEAD, NAME, RESULT) \
	function<headFor<HEAD, #NAME>()>(overload<"(Format format) -> " RESULT, "I">([](Format format) { return NAME(format); }))
// The result name is only pasted into the signature text. The lambda returns whatever type the
// engine function has, so the text must be kept in step with it by hand.
#define KALVOREN_FORMAT_TEST(HEAD, NAME) KALVOREN_FORMAT_FUNCTION(HEAD, NAME, "bool")
// The format is passed by value, so a conversion hands back another Format and leaves the caller's
// value as it was.
#define KALVOREN_FORMAT_CONVERSION(HEAD, NAME) KALVOREN_FORMAT_FUNCTION(HEAD, NAME, "Format")
// For the functions that measure a format and return a count or a size as a number.
#define KALVOREN_FORMAT_SIZE(HEAD, NAME) KALVOREN_FORMAT_FUNCTION(HEAD, NAME, "uint32_t")
// Takes a C string (code "s") where the format rows take an integer (code "I"). The result is a
// parameter because the rows differ: findPlatformName gives a Platform, the other two a Format.
#define KALVOREN_FIND_NAME(HEAD, NAME, RESULT) \
	function<headFor<HEAD, #NAME>()>(overload<"(const char* name) -> " RESULT, "s">([](const char *name) { return NAME(name); }))

// A row such as isDepthFormat expands to a function entry with the signature "(Format format) ->
// bool" and a lambda without captures that calls isDepthFormat(format). The names resolve to the
// engine's functions because the table lies inside their namespace. Rows that fit no macro are
// written out: two take a Platform, and toFormatComponents takes two integers, hence "II". The
// table is constexpr with static storage, so it is ready before any dynamic initialiser runs and
// lasts as long as the module.
constexpr MethodDef format_functions[] = {
	function<"::getPlatformName">(overload<"(Platform platform) -> const char*", "I">([](Platform platform) { return getPlatformName(platform); })),
	KALVOREN_FIND_NAME("::findPlatformName", findPlatformName, "Platform"),
	function<"::isPlatformAvailable">(overload<"(Platform platform) -> bool", "I">([](Platform platform) { return isPlatformAvailable(platform); })),
	KALVOREN_FORMAT_FUNCTION("::getFormatName", getFormatName, "const char*"),
	KALVOREN_FIND_NAME("::findFormatName", findFormatName, "Format"),
	KALVOREN_FORMAT_FUNCTION("::getGLSLFormatName", getGLSLFormatName, "const char*"),
	KALVOREN_FIND_NAME("::findGLSLFormatName", findGLSLFormatName, "Format"),
	KALVOREN_FORMAT_TEST("::isColorFormat", isColorFormat),
	KALVOREN_FORMAT_TEST("::isDepthFormat", isDepthFormat),
	KALVOREN_FORMAT_TEST("::isPixelFormat", isPixelFormat),
	KALVOREN_FORMAT_TEST("::isPlainFormat", isPlainFormat),
	KALVOREN_FORMAT_TEST("::isMixedFormat", isMixedFormat),
	KALVOREN_FORMAT_TEST("::isBlockFormat", isBlockFormat),
	KALVOREN_FORMAT_TEST("::isStencilFormat", isStencilFormat),
	KALVOREN_FORMAT_CONVERSION("::toPixelFormat", toPixelFormat),
	KALVOREN_FORMAT_TEST("::isNormFormat", isNormFormat),
	KALVOREN_FORMAT_TEST("::isSRGBFormat", isSRGBFormat),
	KALVOREN_FORMAT_TEST("::isSignedFormat", isSignedFormat),
	KALVOREN_FORMAT_TEST("::isUnsignedFormat", isUnsignedFormat),
	KALVOREN_FORMAT_TEST("::isIntegerFormat", isIntegerFormat),
	KALVOREN_FORMAT_TEST("::isFloatFormat", isFloatFormat),
	KALVOREN_FORMAT_CONVERSION("::toNormFormat", toNormFormat),
	KALVOREN_FORMAT_CONVERSION("::toSRGBFormat", toSRGBFormat),
	KALVOREN_FORMAT_CONVERSION("::toSignedFormat", toSignedFormat),
	KALVOREN_FORMAT_CONVERSION("::toUnsignedFormat", toUnsignedFormat),
	KALVOREN_FORMAT_CONVERSION("::toFloatFormat", toFloatFormat),
	KALVOREN_FORMAT_TEST("::isi8Format", isi8Format),
	KALVOREN_FORMAT_TEST("::isu8Format", isu8Format),
	KALVOREN_FORMAT_TEST("::is8BitFormat", is8BitFormat),
	KALVOREN_FORMAT_CONVERSION("::to8BitFormat", to8BitFormat),
	KALVOREN_FORMAT_TEST("::isi16Format", isi16Format),
	KALVOREN_FORMAT_TEST("::isu16Format", isu16Format),
	KALVOREN_FORMAT_TEST("::isf16Format", isf16Format),
	KALVOREN_FORMAT_TEST("::is16BitFormat", is16BitFormat),
	KALVOREN_FORMAT_CONVERSION("::to16BitFormat", to16BitFormat),
	KALVOREN_FORMAT_TEST("::isi32Format", isi32Format),
	KALVOREN_FORMAT_TEST("::isu32Format", isu32Format),
	KALVOREN_FORMAT_TEST("::isf32Format", isf32Format),
	KALVOREN_FORMAT_TEST("::is32BitFormat", is32BitFormat),
	KALVOREN_FORMAT_CONVERSION("::to32BitFormat", to32BitFormat),
	KALVOREN_FORMAT_TEST("::isi64Format", isi64Format),
	KALVOREN_FORMAT_TEST("::isu64Format", isu64Format),
	KALVOREN_FORMAT_TEST("::isf64Format", isf64Format),
	KALVOREN_FORMAT_TEST("::is64BitFormat", is64BitFormat),
	KALVOREN_FORMAT_TEST("::isBC15Format", isBC15Format),
	KALVOREN_FORMAT_TEST("::isBC67Format", isBC67Format),
	KALVOREN_FORMAT_TEST("::isETC2Format", isETC2Format),
	KALVOREN_FORMAT_TEST("::isASTCFormat", isASTCFormat),
	KALVOREN_FORMAT_SIZE("::getFormatComponents", getFormatComponents),
	function<"::toFormatComponents">(overload<"(Format format, uint32_t components) -> Format", "II">(
		[](Format format, uint32_t components) { return toFormatComponents(format, components); })),
	KALVOREN_FORMAT_SIZE("::getFormatPixelSize", getFormatPixelSize),
	KALVOREN_FORMAT_SIZE("::getFormatBlockSize", getFormatBlockSize),
	KALVOREN_FORMAT_SIZE("::getFormatBlockWidth", getFormatBlockWidth),
	KALVOREN_FORMAT_SIZE("::getFormatBlockHeight", getFormatBlockHeight),
};
// Stops the build when a row is lost or added unnoticed; change the number together with the
// table. It is made up of 3 platform functions, 4 that map format names and 47 others on formats.
// The table has no closing sentinel row, so the count is of functions alone.
static_assert(std::size(format_functions) == 54);

#undef KALVOREN_FORMAT_FUNCTION
#undef KALVOREN_FORMAT_TEST
#undef KALVOREN_FORMAT_CONVERSION
#undef KALVOREN_FORMAT_SIZE
#undef KALVOREN_FIND_NAME

// The call is made for its effect: initialising this constant runs it while the library loads,
// before a script can use the module. The value is not read again, hence maybe_unused. Nothing
// outside this source can refer to the table or the constant, as both sit in an unnamed namespace,
// so the object file must be linked in directly; a linker may drop it from a static library, and
// the functions would then be absent without an error.
[[maybe_unused]] const bool format_functions_registered = pyRegisterModuleFunctions(format_functions);

} // namespace

} // namespace Kalvoren
