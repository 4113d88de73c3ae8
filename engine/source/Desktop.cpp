/*
 * Answers desktop, screen, mode and mouse calls on a system with no display, so callers get fixed
 * results instead of an error. A call passes its name and arguments to the journal and returns a
 * constant. No call reads or changes state in the handle's object, so results depend neither on
 * earlier calls nor on their order. Two macros generate the plain getters and update; the calls
 * with other argument lists are written out below them.
 */
#include <Kalvoren/Desktop.h>
#include <Kalvoren/Journal.h>

namespace Kalvoren {

namespace {
// Holds no fields, so a clone is simply a new object with nothing to copy.
struct DesktopObject : SharedObject {
	SharedObject *clone() const override { return new DesktopObject(); }
};
// The result of index lookups that find nothing; 0 would read as the first index.
constexpr uint32_t None = String::Maxu32;
} // namespace

Desktop::Desktop() : HandleBase(new DesktopObject()) {}

Desktop Desktop::clonePtr() const {
	// A null handle clones to a null handle.
	DesktopObject *object = get<DesktopObject>();
	return Desktop(object != nullptr ? object->clone() : nullptr);
}

// Each query records which form ran with which arguments, then gives the failure result: there
// is no display to ask.
#define KALVOREN_DESKTOP_0(TYPE, NAME, RESULT, QUALIFIER) \
	TYPE Desktop::NAME() QUALIFIER { \
		Journal::record("Desktop::" #NAME "()"); \
		return RESULT; \
	}
// The index is recorded but never range-checked: getWidth(2) records "Desktop::getWidth(2)" and
// returns 0, while getWidth() records empty parentheses.
#define KALVOREN_DESKTOP_1(TYPE, NAME, RESULT) \
	TYPE Desktop::NAME(uint32_t index) const { \
		Journal::record("Desktop::" #NAME "(%u)", index); \
		return RESULT; \
	}

// The empty last argument leaves update non-const.
KALVOREN_DESKTOP_0(bool, update, false, )
KALVOREN_DESKTOP_1(uint32_t, getWidth, 0)
KALVOREN_DESKTOP_0(uint32_t, getWidth, 0, const)
KALVOREN_DESKTOP_1(uint32_t, getHeight, 0)
KALVOREN_DESKTOP_0(uint32_t, getHeight, 0, const)
KALVOREN_DESKTOP_1(int32_t, getPositionX, 0)
KALVOREN_DESKTOP_0(int32_t, getPositionX, 0, const)
KALVOREN_DESKTOP_1(int32_t, getPositionY, 0)
KALVOREN_DESKTOP_0(int32_t, getPositionY, 0, const)
KALVOREN_DESKTOP_0(float32_t, getScale, 0.0f, const)
KALVOREN_DESKTOP_0(uint32_t, getNumScreens, 0, const)
KALVOREN_DESKTOP_1(String, getScreenName, String())
KALVOREN_DESKTOP_1(String, getScreenDevice, String())
KALVOREN_DESKTOP_1(uint32_t, getScreenWidth, 0)
KALVOREN_DESKTOP_1(uint32_t, getScreenHeight, 0)
KALVOREN_DESKTOP_1(int32_t, getScreenPositionX, 0)
KALVOREN_DESKTOP_1(int32_t, getScreenPositionY, 0)
KALVOREN_DESKTOP_1(uint32_t, getScreenFrequency, 0)
KALVOREN_DESKTOP_1(uint32_t, getNumModes, 0)

#undef KALVOREN_DESKTOP_0
#undef KALVOREN_DESKTOP_1

bool Desktop::restoreMode(uint32_t index) {
	Journal::record("Desktop::restoreMode(%u)", index);
	return false;
}

uint32_t Desktop::getModeWidth(uint32_t index, uint32_t mode) const {
	Journal::record("Desktop::getModeWidth(%u, %u)", index, mode);
	return 0;
}

uint32_t Desktop::getModeHeight(uint32_t index, uint32_t mode) const {
	Journal::record("Desktop::getModeHeight(%u, %u)", index, mode);
	return 0;
}

uint32_t Desktop::getModeIndex(uint32_t index, uint32_t width, uint32_t height) const {
	Journal::record("Desktop::getModeIndex(%u, %u, %u)", index, width, height);
	return None;
}

bool Desktop::setMode(uint32_t index, uint32_t width, uint32_t height) {
	Journal::record("Desktop::setMode(%u, %u, %u)", index, width, height);
	return false;
}

uint32_t Desktop::getScreenIndex(int32_t x, int32_t y) const {
	Journal::record("Desktop::getScreenIndex(%d, %d)", x, y);
	return None;
}

bool Desktop::setMouse(int32_t x, int32_t y) {
	Journal::record("Desktop::setMouse(%d, %d)", x, y);
	return false;
}

bool Desktop::getMouse(int32_t &x, int32_t &y) const {
	// The values the caller passed in are what is recorded, and both stay unchanged.
	Journal::record("Desktop::getMouse(%d, %d)", x, y);
	return false;
}

} // namespace Kalvoren
