/*
 * Gives scripts one object through which to query the screens and their display modes, switch
 * modes and place the mouse. Screens are addressed by index, and a mode by a screen index plus a
 * mode number. Two macros produce the repeated entries, one for values that exist both for the
 * whole desktop and for a screen, the other for calls that need a screen. Both look their names up
 * in Desktop_heads, so a new use needs an entry there.
 */
#include "system/Desktop.h"

#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

// Runs just the engine's default constructor; update is a separate call, left to the script, with
// a bool result.
constexpr initproc Desktop_init = constructor<"Desktop">(overload<"(void)">([] { return Desktop(); }));

// The whole desktop or one screen: the index form first, the "(void)" form when no index is given.
#define KALVOREN_DESKTOP_EXTENT(name, type) \
	method<listedHead<Desktop_heads, #name>>( \
		overload<"(uint32_t index) -> " #type, "I">([](Desktop &desktop, uint32_t index) { return desktop.name(index); }), \
		overload<"(void) -> " #type>([](Desktop &desktop) { return desktop.name(); }))
// There is no form without an index, and therefore no matching attribute. The type argument is
// only spelled into the signature text: the value returned has whatever type the engine call has,
// so the two must be kept in agreement by hand.
#define KALVOREN_DESKTOP_SCREEN(name, type) \
	method<listedHead<Desktop_heads, #name>>(overload<"(uint32_t index) -> " #type, "I">([](Desktop &desktop, uint32_t index) { return desktop.name(index); }))

// The literal heads of the methods that the macros below the list state.
constexpr const char *Desktop_heads[] = {
	"Desktop::getWidth", "Desktop::getHeight", "Desktop::getPositionX", "Desktop::getPositionY", "Desktop::getScreenName",
	"Desktop::getScreenDevice", "Desktop::getScreenWidth", "Desktop::getScreenHeight", "Desktop::getScreenPositionX",
	"Desktop::getScreenPositionY", "Desktop::getScreenFrequency", "Desktop::getNumModes", "Desktop::restoreMode",
};

// An attribute cannot take an index, so width stands for getWidth() on the whole desktop, while
// getWidth(1) asks about screen 1. In the mode calls the screen comes first: getModeWidth(0, 2) is
// the width of mode 2 on screen 0. getModeIndex goes the other way, from a size to a mode number.
// setMode wants a size, not a mode number, so a script that chose mode 2 reads its width and
// height first and passes those. Positions and mouse coordinates are signed, unlike sizes and
// indices.
constexpr auto Desktop_members = classMembers(
	method<"Desktop::update">(overload<"(void) -> bool">([](Desktop &desktop) { return desktop.update(); })),
	KALVOREN_DESKTOP_EXTENT(getWidth, uint32_t),
	property<"width">([](Desktop &desktop) { return desktop.getWidth(); }),
	KALVOREN_DESKTOP_EXTENT(getHeight, uint32_t),
	property<"height">([](Desktop &desktop) { return desktop.getHeight(); }),
	KALVOREN_DESKTOP_EXTENT(getPositionX, int32_t),
	property<"position_x">([](Desktop &desktop) { return desktop.getPositionX(); }),
	KALVOREN_DESKTOP_EXTENT(getPositionY, int32_t),
	property<"position_y">([](Desktop &desktop) { return desktop.getPositionY(); }),
	accessor<"getScale", "(void) -> float32_t", "scale">(memberCall<&Desktop::getScale>),
	accessor<"getNumScreens", "(void) -> uint32_t", "num_screens">(memberCall<&Desktop::getNumScreens>),
	KALVOREN_DESKTOP_SCREEN(getScreenName, String),
	KALVOREN_DESKTOP_SCREEN(getScreenDevice, String),
	KALVOREN_DESKTOP_SCREEN(getScreenWidth, uint32_t),
	KALVOREN_DESKTOP_SCREEN(getScreenHeight, uint32_t),
	KALVOREN_DESKTOP_SCREEN(getScreenPositionX, int32_t),
	KALVOREN_DESKTOP_SCREEN(getScreenPositionY, int32_t),
	KALVOREN_DESKTOP_SCREEN(getScreenFrequency, uint32_t),
	KALVOREN_DESKTOP_SCREEN(getNumModes, uint32_t),
	method<"Desktop::getModeWidth">(overload<"(uint32_t index, uint32_t mode) -> uint32_t", "II">(
		[](Desktop &desktop, uint32_t index, uint32_t mode) { return desktop.getModeWidth(index, mode); })),
	method<"Desktop::getModeHeight">(overload<"(uint32_t index, uint32_t mode) -> uint32_t", "II">(
		[](Desktop &desktop, uint32_t index, uint32_t mode) { return desktop.getModeHeight(index, mode); })),
	method<"Desktop::getModeIndex">(overload<"(uint32_t index, uint32_t width, uint32_t height) -> uint32_t", "III">(
		[](Desktop &desktop, uint32_t index, uint32_t width, uint32_t height) { return desktop.getModeIndex(index, width, height); })),
	method<"Desktop::setMode">(overload<"(uint32_t index, uint32_t width, uint32_t height) -> bool", "III">(
		[](Desktop &desktop, uint32_t index, uint32_t width, uint32_t height) { return desktop.setMode(index, width, height); })),
	KALVOREN_DESKTOP_SCREEN(restoreMode, bool),
	method<"Desktop::getScreenIndex">(
		overload<"(int32_t x, int32_t y) -> uint32_t", "ii">([](Desktop &desktop, int32_t x, int32_t y) { return desktop.getScreenIndex(x, y); })),
	method<"Desktop::setMouse">(
		overload<"(int32_t x, int32_t y) -> bool", "ii">([](Desktop &desktop, int32_t x, int32_t y) { return desktop.setMouse(x, y); })),
	// the engine writes the position into its two parameters, which stay here
	method<"Desktop::getMouse">(
		overload<"(int32_t x, int32_t y) -> bool", "ii">([](Desktop &desktop, int32_t x, int32_t y) { return desktop.getMouse(x, y); })));

#undef KALVOREN_DESKTOP_EXTENT
#undef KALVOREN_DESKTOP_SCREEN

} // namespace

} // namespace Kalvoren

// The width, height and position attributes are separate property entries, so they reach scripts
// through .getsets alone.
KALVOREN_HANDLE_DEFINE(Desktop, {.init = Desktop_init, .methods = Desktop_members.methods, .getsets = Desktop_members.getsets})
