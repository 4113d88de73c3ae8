// The desktop: its size, position and scale, its screens with their display modes, and the
// mouse position.
//
// No display server is reached from this engine: a desktop has no screens, every size, position,
// frequency and scale is 0, texts are empty, every search finds nothing (Maxu32) and every change
// fails.
#pragma once

#include <Kalvoren/Handle.h>
#include <Kalvoren/String.h>

namespace Kalvoren {

class KALVOREN_API Desktop : public HandleBase {
public:
	Desktop();

	Desktop clonePtr() const;

	// Reads the screens and their modes again; false when there is no display.
	bool update();

	// The whole desktop, or one screen of it.
	uint32_t getWidth(uint32_t index) const;
	uint32_t getWidth() const;
	uint32_t getHeight(uint32_t index) const;
	uint32_t getHeight() const;
	int32_t getPositionX(uint32_t index) const;
	int32_t getPositionX() const;
	int32_t getPositionY(uint32_t index) const;
	int32_t getPositionY() const;
	float32_t getScale() const;

	uint32_t getNumScreens() const;
	String getScreenName(uint32_t index) const;
	String getScreenDevice(uint32_t index) const;
	uint32_t getScreenWidth(uint32_t index) const;
	uint32_t getScreenHeight(uint32_t index) const;
	int32_t getScreenPositionX(uint32_t index) const;
	int32_t getScreenPositionY(uint32_t index) const;
	uint32_t getScreenFrequency(uint32_t index) const;

	uint32_t getNumModes(uint32_t index) const;
	uint32_t getModeWidth(uint32_t index, uint32_t mode) const;
	uint32_t getModeHeight(uint32_t index, uint32_t mode) const;
	// The mode of that size, or Maxu32.
	uint32_t getModeIndex(uint32_t index, uint32_t width, uint32_t height) const;
	bool setMode(uint32_t index, uint32_t width, uint32_t height);
	bool restoreMode(uint32_t index);

	// The screen that holds the desktop point, or Maxu32.
	uint32_t getScreenIndex(int32_t x, int32_t y) const;

	bool setMouse(int32_t x, int32_t y);
	// Writes the mouse position into x and y; false, leaving them as they are, when it is unknown.
	bool getMouse(int32_t &x, int32_t &y) const;

private:
	explicit Desktop(SharedObject *object) : HandleBase(object) {}
};

} // namespace Kalvoren
