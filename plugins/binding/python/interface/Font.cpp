/*
 * Lets Python load a font, measure text, and create, draw and flush it through the engine. The
 * three methods that take a text have two forms, one for a str and one for an address of UTF-32
 * codes. Only load gives up the interpreter lock while it works, so its bodies must not touch
 * Python objects; the other methods hold it throughout.
 */
#include "interface/Font.h"

#include "graphics/Command.h"
#include "graphics/Device.h"
#include "runtime/Wrapper.h"
#include "system/Stream.h"
#include "values/Image.h"
#include "values/MathTypes.h"
#include "values/Style.h"

namespace Kalvoren {

namespace {

// A text given by its address is the engine's zero-terminated UTF-32 codes, which must end within
// readable memory; an address of 0 fails the form too.
using Codes = Address<const uint32_t *, "", upToZero, false>;

// No form takes a file name, so a script makes the Font first, then calls load and checks the bool
// it returns.
constexpr initproc Font_init = constructor<"Font">(overload<"(void)">([] { return Font(); }));

// A text is a str (UTF-8) or the address of the engine's zero-terminated UTF-32 codes.
constexpr MethodDef Font_methods[] = {
	method<"Font::clear">(overload<"(void) -> void">([](Font &font) { font.clear(); })),
	method<"Font::isLoaded">(overload<"(void) -> bool">([](Font &font) { return font.isLoaded(); })),
	// a pipe named or a socket may wait for its peer
	method<"Font::load">(overload<"(const char* name) -> bool", "s">(withoutLock([](Font &font, FileName name) { return font.load(name); })),
		overload<"(Stream stream) -> bool", "O">(withoutLock([](Font &font, Stream &stream) { return font.load(stream); }))),
	method<"Font::getAdvance">(overload<"(const FontStyle style, uint32_t code) -> float32_t", "OI">(
		[](Font &font, const FontStyle &style, uint32_t code) { return font.getAdvance(style, code); })),
	method<"Font::getRect">(overload<"(const Vector3f position, const FontStyle style, const char* str) -> Rect", "OOs">(
								[](Font &font, const Vector3f &position, const FontStyle &style, const char *str) {
									// An int is no str, so an address fails "s" here and goes on
									// to the "n" form, which reads it as a signed number of
									// pointer size.
									return font.getRect(position, style, str);
								}),
		overload<"(const Vector3f position, const FontStyle style, const uint32_t* str) -> Rect", "OOn">(
			[](Font &font, const Vector3f &position, const FontStyle &style, Codes str) { return font.getRect(position, style, str); })),
	method<"Font::create">(overload<"(const Device device, const FontStyle style, const char* str) -> void", "OOs">(
							   [](Font &font, const Device &device, const FontStyle &style, const char *str) { font.create(device, style, str); }),
		overload<"(const Device device, const FontStyle style, const uint32_t* str) -> void", "OOn">(
			[](Font &font, const Device &device, const FontStyle &style, Codes str) { font.create(device, style, str); })),
	method<"Font::draw">(overload<"(Command command, const Vector3f position, const FontStyle style, const char* str) -> void", "OOOs">(
							 [](Font &font, Command &command, const Vector3f &position, const FontStyle &style, const char *str) {
								 font.draw(command, position, style, str);
							 }),
		overload<"(Command command, const Vector3f position, const FontStyle style, const uint32_t* str) -> void", "OOOn">(
			[](Font &font, Command &command, const Vector3f &position, const FontStyle &style, Codes str) {
				// The codes are 32 bits wide and end with a zero: the text "Hi" is 72, 105, 0,
				// which takes 12 bytes.
				font.draw(command, position, style, str);
			})),
	method<"Font::flush">(overload<"(const Device device) -> bool", "O">([](Font &font, const Device &device) { return font.flush(device); })),
};

} // namespace

} // namespace Kalvoren

// Font has no property rows, so its plain method array goes in directly and getsets is left out;
// isLoaded is therefore called, not read.
KALVOREN_HANDLE_DEFINE(Font, {.init = Font_init, .methods = Font_methods})
