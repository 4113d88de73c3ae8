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

#define KALVOREN_FORMAT_FUNCTION(NAME, RESULT) \
	function<"::" #NAME>(overload<"(Format format) -> " RESULT, "I">([](Format format) { return NAME(format); }))
#define KALVOREN_FORMAT_TEST(NAME) KALVOREN_FORMAT_FUNCTION(NAME, "bool")
#define KALVOREN_FORMAT_CONVERSION(NAME) KALVOREN_FORMAT_FUNCTION(NAME, "Format")
#define KALVOREN_FORMAT_SIZE(NAME) KALVOREN_FORMAT_FUNCTION(NAME, "uint32_t")
#define KALVOREN_FIND_NAME(NAME, RESULT) \
	function<"::" #NAME>(overload<"(const char* name) -> " #RESULT, "s">([](const char *name) { return NAME(name); }))

const PyMethodDef format_functions[] = {
	function<"::getPlatformName">(overload<"(Platform platform) -> const char*", "I">([](Platform platform) { return getPlatformName(platform); })),
	KALVOREN_FIND_NAME(findPlatformName, Platform),
	function<"::isPlatformAvailable">(overload<"(Platform platform) -> bool", "I">([](Platform platform) { return isPlatformAvailable(platform); })),
	KALVOREN_FORMAT_FUNCTION(getFormatName, "const char*"),
	KALVOREN_FIND_NAME(findFormatName, Format),
	KALVOREN_FORMAT_FUNCTION(getGLSLFormatName, "const char*"),
	KALVOREN_FIND_NAME(findGLSLFormatName, Format),
	KALVOREN_FORMAT_TEST(isColorFormat),
	KALVOREN_FORMAT_TEST(isDepthFormat),
	KALVOREN_FORMAT_TEST(isPixelFormat),
	KALVOREN_FORMAT_TEST(isPlainFormat),
	KALVOREN_FORMAT_TEST(isMixedFormat),
	KALVOREN_FORMAT_TEST(isBlockFormat),
	KALVOREN_FORMAT_TEST(isStencilFormat),
	KALVOREN_FORMAT_CONVERSION(toPixelFormat),
	KALVOREN_FORMAT_TEST(isNormFormat),
	KALVOREN_FORMAT_TEST(isSRGBFormat),
	KALVOREN_FORMAT_TEST(isSignedFormat),
	KALVOREN_FORMAT_TEST(isUnsignedFormat),
	KALVOREN_FORMAT_TEST(isIntegerFormat),
	KALVOREN_FORMAT_TEST(isFloatFormat),
	KALVOREN_FORMAT_CONVERSION(toNormFormat),
	KALVOREN_FORMAT_CONVERSION(toSRGBFormat),
	KALVOREN_FORMAT_CONVERSION(toSignedFormat),
	KALVOREN_FORMAT_CONVERSION(toUnsignedFormat),
	KALVOREN_FORMAT_CONVERSION(toFloatFormat),
	KALVOREN_FORMAT_TEST(isi8Format),
	KALVOREN_FORMAT_TEST(isu8Format),
	KALVOREN_FORMAT_TEST(is8BitFormat),
	KALVOREN_FORMAT_CONVERSION(to8BitFormat),
	KALVOREN_FORMAT_TEST(isi16Format),
	KALVOREN_FORMAT_TEST(isu16Format),
	KALVOREN_FORMAT_TEST(isf16Format),
	KALVOREN_FORMAT_TEST(is16BitFormat),
	KALVOREN_FORMAT_CONVERSION(to16BitFormat),
	KALVOREN_FORMAT_TEST(isi32Format),
	KALVOREN_FORMAT_TEST(isu32Format),
	KALVOREN_FORMAT_TEST(isf32Format),
	KALVOREN_FORMAT_TEST(is32BitFormat),
	KALVOREN_FORMAT_CONVERSION(to32BitFormat),
	KALVOREN_FORMAT_TEST(isi64Format),
	KALVOREN_FORMAT_TEST(isu64Format),
	KALVOREN_FORMAT_TEST(isf64Format),
	KALVOREN_FORMAT_TEST(is64BitFormat),
	KALVOREN_FORMAT_TEST(isBC15Format),
	KALVOREN_FORMAT_TEST(isBC67Format),
	KALVOREN_FORMAT_TEST(isETC2Format),
	KALVOREN_FORMAT_TEST(isASTCFormat),
	KALVOREN_FORMAT_SIZE(getFormatComponents),
	function<"::toFormatComponents">(overload<"(Format format, uint32_t components) -> Format", "II">(
		[](Format format, uint32_t components) { return toFormatComponents(format, components); })),
	KALVOREN_FORMAT_SIZE(getFormatPixelSize),
	KALVOREN_FORMAT_SIZE(getFormatBlockSize),
	KALVOREN_FORMAT_SIZE(getFormatBlockWidth),
	KALVOREN_FORMAT_SIZE(getFormatBlockHeight),
};
static_assert(std::size(format_functions) == 54);

#undef KALVOREN_FORMAT_FUNCTION
#undef KALVOREN_FORMAT_TEST
#undef KALVOREN_FORMAT_CONVERSION
#undef KALVOREN_FORMAT_SIZE
#undef KALVOREN_FIND_NAME

[[maybe_unused]] const bool format_functions_registered = pyRegisterModuleFunctions(format_functions);

} // namespace

} // namespace Kalvoren
