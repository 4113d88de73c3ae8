/*
 * Implements windows without a native window: their state lives in WindowObject and changes
 * through setters and queued events. Events come from kalvoren_window_event(), from queueEvent()
 * or from the script that playScript() plays; Window::update() takes them off each window's queue
 * and dispatchEvent() changes the state and calls the callbacks. Window::run() ties this together,
 * and in each frame plays the script, updates the listed windows and then calls the caller's loop
 * function. The created windows and the clipboard sit in one shared WindowList under a mutex. A
 * window must be created before it is listed, updated or run, and must leave the list before its
 * object goes away.
 */
#include "source/FileReader.h"
#include "source/FileWriter.h"
#include "source/graphics/Objects.h"
#include "source/media/ImageObject.h"

#include <Kalvoren/Image.h>
#include <Kalvoren/Time.h>

#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include <sstream>

namespace Kalvoren {

namespace {

// The meaning of a and b depends on the event: a button mask, a position as two signed numbers
// stored unsigned, an axis with the bits of a float, a key with its character, a size, or a flag.
// dispatchEvent() reads text only for dropped files.
struct QueuedEvent {
	Window::Event event;
	uint32_t a, b;
	std::string text;
};

struct Touch {
	int32_t x, y;
};

// The state behind a Window handle. Most of it can be set before the window is created; created
// and running say how far its life has come.
struct WindowObject final : GraphicsObject {
	SharedObject *clone() const override { return new WindowObject(*this); }
	void releaseObject() override;
	WindowObject() = default;
	// A clone takes over the surface, icon, flags, title, size and clear colour only. The other
	// members keep their initial values, so a clone is not created, has no callbacks or queued
	// events, and must go through create() itself.
	WindowObject(const WindowObject &other)
		: GraphicsObject(other), surface(other.surface.clonePtr()), icon(other.icon.isValidPtr() ? other.icon.clonePtr() : ImageAccess::empty()),
		  flags(other.flags), title(other.title), width(other.width), height(other.height), clear_color(other.clear_color) {}
	Surface surface = GraphicsAccess::empty<Surface>();
	Image icon = ImageAccess::empty();
	// running is true only while run() loops on this window; release() and releaseObject() clear
	// both flags.
	bool created = false, running = false;
	Window::Flags flags = Window::DefaultFlags;
	String title;
	int32_t x = 0, y = 0;
	// The setters and the size event keep width and height from 1 to MaxExtent, but a script can
	// set 0 to play a minimised window.
	uint32_t width = 1600, height = 900, refresh_rate = 60;
	bool hidden = false, focused = true, minimized = false, fullscreen = false;
	// The deltas belong to the last move event and are replaced, not summed, by the next one.
	int32_t mouse_x = 0, mouse_y = 0, mouse_dx = 0, mouse_dy = 0;
	bool mouse_hidden = false, mouse_clipped = false;
	Window::Cursor cursor = Window::CursorArrow;
	// One bit for each button, so several can be held at once.
	uint32_t buttons = 0;
	// Rotation adds up here over events and frames until clearMouseAxis() or setMouseAxis()
	// changes it; update() does not reset it.
	float32_t axes[Window::NumAxes] = {};
	std::vector<Touch> touches;
	bool keys[Window::NumKeys] = {};
	// clear() only stores this colour; grab() paints the whole image with it.
	Color clear_color;
	// First in, first out: queueEvent() adds at the back and Window::update() takes from the
	// front.
	std::deque<QueuedEvent> events;
	Window::MousePressedCallback mouse_pressed;
	Window::MouseReleasedCallback mouse_released;
	Window::MouseChangedCallback mouse_changed;
	Window::MouseRotatedCallback mouse_rotated;
	Window::TouchChangedCallback touch_changed;
	Window::KeyboardPressedCallback keyboard_pressed;
	Window::KeyboardReleasedCallback keyboard_released;
	Window::SizeChangedCallback size_changed;
	Window::FocusChangedCallback focus_changed;
	Window::CloseClickedCallback close_clicked;
	Window::PauseChangedCallback pause_changed;
	Window::FileDroppedCallback file_dropped;
	Window::UpdateCallback update;
	Window::PresentCallback present;
};

// The created windows, in creation order; never destroyed, so windows alive at exit still find it.
struct WindowList {
	// Recursive because unlist() takes the lock itself: a release reached on a thread that already
	// holds it enters again instead of blocking.
	std::recursive_mutex mutex;
	// Plain pointers that own nothing. Each must be taken out by unlist() before its object is
	// destroyed, or update() would make handles to freed memory.
	std::vector<WindowObject *> windows;
	// One text for the whole process: what one window copies, another can paste.
	String clipboard;
};

WindowList &windowList() {
	static WindowList *ret = new WindowList();
	return *ret;
}

// An object that is not listed is simply not found, so calling this after an earlier release()
// does no harm.
void unlist(WindowObject *object) {
	WindowList &list = windowList();
	std::lock_guard<std::recursive_mutex> guard(list.mutex);
	for(auto it = list.windows.begin(); it != list.windows.end(); ++it) {
		if(*it == object) {
			list.windows.erase(it);
			return;
		}
	}
}

// Calls a stored callback through a copy: the callback may replace itself or release the window.
template <class Callback, class... Args> void call(const Callback &callback, Args... args) {
	if(callback.empty()) return;
	Callback copy = callback;
	copy(args...);
}

// The stored state changes before the callback is called, so a callback that asks the window sees
// the new values. The object is not used after the call, because the callback may have released
// the window.
void dispatchEvent(Window &window, WindowObject *object, const QueuedEvent &e) {
	switch(e.event) {
		case Window::EventMousePressed:
			object->buttons |= e.a;
			call(object->mouse_pressed, Window::Button(e.a));
			break;
		case Window::EventMouseReleased:
			object->buttons &= ~e.a;
			call(object->mouse_released, Window::Button(e.a));
			break;
		case Window::EventMouseChanged:
			// The delta must be taken before the old position is overwritten: a move from x = 100
			// to x = 130 gives 30. The casts bring back the sign that a and b cannot show.
			object->mouse_dx = int32_t(e.a) - object->mouse_x, object->mouse_dy = int32_t(e.b) - object->mouse_y;
			object->mouse_x = int32_t(e.a), object->mouse_y = int32_t(e.b);
			call(object->mouse_changed, int32_t(e.a), int32_t(e.b));
			break;
		case Window::EventMouseRotated: {
			float32_t value = 0.0f;
			// b holds the bits of a float and not a whole number, so they are copied over; a cast
			// would turn the bit pattern into a huge value.
			std::memcpy(&value, &e.b, sizeof(value));
			// The range test protects only the array. The callback is still called for an axis
			// outside it, and the key events below work in the same way.
			if(e.a < Window::NumAxes) object->axes[e.a] += value;
			call(object->mouse_rotated, Window::Axis(e.a), value);
			break;
		}
		case Window::EventTouchChanged: call(object->touch_changed); break;
		case Window::EventKeyboardPressed:
			if(e.a < Window::NumKeys) object->keys[e.a] = true;
			call(object->keyboard_pressed, e.a, e.b);
			break;
		case Window::EventKeyboardReleased:
			if(e.a < Window::NumKeys) object->keys[e.a] = false;
			call(object->keyboard_released, e.a);
			break;
		case Window::EventSizeChanged:
			// A zero or oversized extent is dropped without a callback, so the surface is not
			// resized to it.
			if(e.a == 0 || e.b == 0 || e.a > Window::MaxExtent || e.b > Window::MaxExtent) break;
			object->width = e.a, object->height = e.b;
			object->surface.setSize(e.a, e.b);
			call(object->size_changed, e.a, e.b);
			break;
		case Window::EventFocusChanged:
			object->focused = e.a != 0;
			call(object->focus_changed, e.a != 0);
			break;
		case Window::EventCloseClicked:
			// Without a handler a close click ends run(). With one, the window keeps running until
			// the handler calls stop() or release().
			if(object->close_clicked.empty()) object->running = false;
			else call(object->close_clicked);
			break;
		case Window::EventPauseChanged: call(object->pause_changed, e.a != 0); break;
		// The pointer is into the event that update() holds, so it is good only during the
		// callback; a handler that needs the name later must copy it.
		case Window::EventFileDropped: call(object->file_dropped, e.text.c_str(), e.a); break;
		case Window::EventUpdate: call(object->update); break;
		case Window::EventPresent: call(object->present); break;
		default: break;
	}
}

} // namespace

// The window script: events for the headless windows' run loops, frame by frame, from the file
// that KALVOREN_WINDOW_SCRIPT names; read once, when the first window is created. One line each,
// "#" starts a comment:
//
//   journal <name>          the engine journal, written to the file of that name in the working
//                           folder when the process exits (a plain name: no folders)
//   <frame> key <key>       a key pressed and released (a Window::Key, or an ASCII code)
//   <frame> mouse <x> <y>   the mouse moved to the window position
//   <frame> press <button>  a mouse button pressed (left, left2, right, right2, middle, middle2,
//   <frame> release <button>  aux, aux2) or released
//   <frame> size <w> <h>    the window resized; a width or height of 0 is a minimised window
//   <frame> close           the window's close button clicked
//   <frame> clock <seconds> the engine clock stepped forward (at most six decimals)
//   <frame> click <text>    the control with that text clicked, at the next update of its root
//   <frame> slider <text> <value>  the value of the slider with that text set, as by its user
//
// Frames count the run loops' frames from 0, in order. While a script is read, the engine clock
// is virtual: it starts at 0 when the first window is created and moves 1/64 s at each frame and
// by the clock lines. A run that the script has not stopped gets a close click at the frame
// after its last line. A line that does not parse is refused with a log line; the others stay.
void scriptControl(bool click, const char *text, float64_t value);

namespace {

enum class ScriptAction { Key, Mouse, Press, Release, Size, Close, Clock, Click, Slider };

// Which members count depends on the action: a is a key, a button mask, x or a width; b is y or a
// height; usec serves Clock, value serves Slider, and text serves Click and Slider.
struct ScriptLine {
	uint32_t frame;
	ScriptAction action;
	uint32_t a = 0, b = 0;
	int64_t usec = 0;
	float64_t value = 0.0;
	std::string text;
};

// startScript() fills this before it sets active, and playScript() reads the lines only once
// active is set. The mutex then guards next and frame.
struct Script {
	std::mutex mutex;
	std::atomic<bool> active{false};
	std::vector<ScriptLine> lines;
	// Index of the first line not yet played; it only moves forward.
	size_t next = 0;
	// Counts on from one run() to the next, so a second run continues the script and does not
	// restart it.
	uint32_t frame = 0;
	std::string journal;
};

// Time::Seconds counts microseconds, as parseSeconds() uses it, so a frame is 1000000 / 64 = 15625
// with no remainder and the virtual clock gathers no rounding error.
constexpr int64_t ScriptFrameTime = Time::Seconds / 64;
constexpr size_t ScriptMaxBytes = 1u << 20;

Script &script() {
	static Script *ret = new Script();
	return *ret;
}

std::vector<std::string> words(const std::string &line) {
	std::vector<std::string> ret;
	std::istringstream stream(line);
	for(std::string word; stream >> word;) ret.push_back(word);
	return ret;
}

// The whole word must be a number in the range, so "12x" is refused, as is "-1" for an unsigned
// type. A NaN fails the comparisons and is refused too. value may have been changed even when the
// result is false.
template <class Type> bool parseNumber(const std::string &word, Type &value, Type min, Type max) {
	const char *end = word.data() + word.size();
	std::from_chars_result result = std::from_chars(word.data(), end, value);
	return result.ec == std::errc() && result.ptr == end && value >= min && value <= max;
}

// Seconds with at most six decimals, as microseconds.
bool parseSeconds(const std::string &word, int64_t &usec) {
	// "1.5" splits into "1" and "5". Both sides of a point need digits, so ".5" and "2." are
	// refused, while "2" alone is fine.
	size_t point = word.find('.');
	std::string whole = word.substr(0, point), fraction = point == std::string::npos ? std::string() : word.substr(point + 1);
	if(whole.empty() || fraction.size() > 6 || (point != std::string::npos && fraction.empty())) return false;
	// Digits are checked one by one because from_chars would accept a minus sign.
	for(char c : whole + fraction) {
		if(c < '0' || c > '9') return false;
	}
	int64_t seconds = 0, micro = 0;
	if(!parseNumber<int64_t>(whole, seconds, 0, 1000000)) return false;
	// Zeros on the right turn the decimals into microseconds: "5" becomes "500000", so "1.5" gives
	// 1000000 + 500000 = 1500000.
	fraction.resize(6, '0');
	std::from_chars(fraction.data(), fraction.data() + 6, micro);
	usec = seconds * Time::Seconds + micro;
	return true;
}

bool parseButton(const std::string &word, uint32_t &button) {
	// The position in the table is the bit of the button: "right" is at 2 and gives 1 << 2 = 4.
	// The order must follow Window::Button, and there must be NumButtons names, as a null entry
	// cannot be compared.
	static const char *const names[Window::NumButtons] = {"left", "left2", "right", "right2", "middle", "middle2", "aux", "aux2"};
	for(uint32_t i = 0; i < Window::NumButtons; i++) {
		if(word == names[i]) {
			button = 1u << i;
			return true;
		}
	}
	return false;
}

// The text after the first words of the line: printable, not empty.
bool parseText(const std::string &line, size_t skip, std::string &text) {
	std::istringstream stream(line);
	std::string word;
	// Reading words instead of counting characters allows any spacing before the text. With skip =
	// 2, "3 click Start game" leaves "Start game", and spaces inside the text stay.
	for(size_t i = 0; i < skip; i++) stream >> word;
	std::getline(stream >> std::ws, text);
	while(!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
	if(text.empty()) return false;
	// Control characters are refused; as the bytes are unsigned, those above 0x7f pass, so UTF-8
	// text is accepted.
	for(unsigned char c : text) {
		if(c < 0x20 || c == 0x7f) return false;
	}
	return true;
}

// One line into the script (a blank one, white space of any kind, adds nothing); the reason it
// was refused, or null.
const char *parseLine(Script &s, const std::string &line) {
	// The line is added only at the end, once all its parts have parsed, so a refused line leaves
	// the script as it was.
	std::vector<std::string> w = words(line);
	if(w.empty()) return nullptr;
	if(w[0] == "journal") {
		if(w.size() != 2) return "journal takes one file name";
		const std::string &name = w[1];
		// With no slash in the allowed set and no leading point, the name cannot lead out of the
		// working folder. A later journal line replaces an earlier one.
		if(name.size() > 255 || name[0] == '.' || name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-") != std::string::npos)
			return "a journal is a plain file name of letters, digits, '.', '_' and '-'";
		s.journal = name;
		return nullptr;
	}
	ScriptLine entry;
	if(!parseNumber<uint32_t>(w[0], entry.frame, 0, Window::MaxRunFrames - 1)) return "a line starts with its frame, 0 to 65535";
	// playScript() walks the lines with one index and relies on this order. Equal frames are
	// allowed: after 3, 3, 5 a line for frame 4 is refused.
	if(!s.lines.empty() && entry.frame < s.lines.back().frame) return "frames go in order";
	if(w.size() < 2) return "a frame needs an event";
	const std::string &name = w[1];
	// Counts the words after the frame and the event name, which is what need() compares.
	size_t count = w.size() - 2;
	auto need = [&](size_t n) { return count == n; };
	if(name == "key") {
		entry.action = ScriptAction::Key;
		if(!need(1) || !parseNumber<uint32_t>(w[2], entry.a, 0, Window::NumKeys - 1)) return "key takes a key code below 165";
	} else if(name == "mouse") {
		int32_t x = 0, y = 0;
		entry.action = ScriptAction::Mouse;
		if(!need(2) || !parseNumber<int32_t>(w[2], x, INT32_MIN, INT32_MAX) || !parseNumber<int32_t>(w[3], y, INT32_MIN, INT32_MAX))
			return "mouse takes two whole numbers";
		// A negative position is stored as its unsigned bits, and dispatchEvent() casts it back.
		entry.a = uint32_t(x), entry.b = uint32_t(y);
	} else if(name == "press" || name == "release") {
		entry.action = name == "press" ? ScriptAction::Press : ScriptAction::Release;
		if(!need(1) || !parseButton(w[2], entry.a)) return "press and release take a button: left, left2, right, right2, middle, middle2, aux or aux2";
	} else if(name == "size") {
		entry.action = ScriptAction::Size;
		if(!need(2) || !parseNumber<uint32_t>(w[2], entry.a, 0, Window::MaxExtent) || !parseNumber<uint32_t>(w[3], entry.b, 0, Window::MaxExtent))
			return "size takes a width and a height, 0 to 8192";
	} else if(name == "close") {
		entry.action = ScriptAction::Close;
		if(!need(0)) return "close takes nothing";
	} else if(name == "clock") {
		entry.action = ScriptAction::Clock;
		if(!need(1) || !parseSeconds(w[2], entry.usec)) return "clock takes seconds, at most 1000000 with at most six decimals";
	} else if(name == "click") {
		entry.action = ScriptAction::Click;
		if(!parseText(line, 2, entry.text)) return "click takes the text of a control";
	} else if(name == "slider") {
		entry.action = ScriptAction::Slider;
		// The last word is the value, and what stands before it is the text: "5 slider Volume 0.5"
		// is cut at the last "0.5", and skipping two words leaves "Volume". The count of two makes
		// sure that text and value are different words.
		if(count < 2 || !parseNumber<float64_t>(w.back(), entry.value, -1e300, 1e300) ||
			!parseText(line.substr(0, line.rfind(w.back())), 2, entry.text))
			return "slider takes the text of a slider and a number";
	} else {
		return "unknown event";
	}
	s.lines.push_back(std::move(entry));
	return nullptr;
}

// Runs from std::atexit() when the process ends. It can still use script(), because that object is
// allocated once and not destroyed.
void writeJournal() {
	Script &s = script();
	const char *text = kalvoren_journal_text();
	if(!saveFile("KALVOREN_WINDOW_SCRIPT", s.journal.c_str(), text, std::strlen(text)))
		std::fprintf(stderr, "KALVOREN_WINDOW_SCRIPT: the journal %s cannot be written\n", s.journal.c_str());
}

// Reads the script once, at the first window's creation.
void startScript() {
	static std::once_flag once;
	// Threads that create windows at the same time wait here until the first has finished reading.
	// A file that could not be read is not tried again, since returning normally also uses up the
	// once flag.
	std::call_once(once, [] {
		const char *path = std::getenv("KALVOREN_WINDOW_SCRIPT");
		// Without a script active stays false, so playScript() does nothing and the clock is left
		// alone.
		if(path == nullptr || *path == '\0') return;
		// an endless file (a device, a pipe) is refused as soon as it has given more than a script
		// may hold; the one line below tells of every failure
		std::string text;
		size_t size = 0;
		FileReader file("KALVOREN_WINDOW_SCRIPT", path, ScriptMaxBytes, FileReader::Quiet);
		if(!file.isOpened() || !file.readRest(roomIn(text), size)) {
			Log::printf(Log::Error, "KALVOREN_WINDOW_SCRIPT: %s cannot be read or is larger than 1 MiB\n", path);
			return;
		}
		text.resize(size);
		Script &s = script();
		std::istringstream lines(text);
		uint32_t number = 0;
		for(std::string line; std::getline(lines, line);) {
			// Blank lines and comments are counted too, so the number in the log matches the line
			// in the file.
			number++;
			// Everything from "#" on is cut before parsing, so the text of a control in a script
			// cannot contain that character.
			if(const char *reason = parseLine(s, line.substr(0, line.find('#'))))
				Log::printf(Log::Error, "KALVOREN_WINDOW_SCRIPT %s:%u: refused: %s\n", path, number, reason);
		}
		s.active = true;
		kalvoren_clock_set(0);
		if(!s.journal.empty()) {
			Journal::setEnabled(true);
			std::atexit(writeJournal);
		}
	});
}

// The script's events of the frame that the window's loop begins.
void playScript(Window &window) {
	// Called by run() before update(), so the events queued here are dispatched in the same frame.
	Script &s = script();
	if(!s.active) return;
	std::lock_guard<std::mutex> guard(s.mutex);
	uint32_t frame = s.frame++;
	// The clock moves before the frame's lines are played, so a clock line adds its seconds on top
	// of the frame step.
	kalvoren_clock_set(static_cast<long long>(Time::current() + ScriptFrameTime));
	// If the last line is for frame 10, the close click is queued at frame 11. A script without
	// lines queues one at each frame, so its runs end at once unless a close handler keeps them
	// going.
	if(s.next == s.lines.size() && (s.lines.empty() || frame == s.lines.back().frame + 1)) window.queueEvent(Window::EventCloseClicked);
	// Plays all lines of this frame in the order of the file and stops at the first line of a
	// later frame, which waits for its turn.
	for(; s.next < s.lines.size() && s.lines[s.next].frame <= frame; s.next++) {
		const ScriptLine &line = s.lines[s.next];
		if(line.frame < frame) continue;
		switch(line.action) {
			case ScriptAction::Key:
				// Press and release go into the queue together, so one update() delivers both and
				// the key is up again when the loop function runs. Codes below KeyNone are also
				// passed as the character; others pass 0.
				window.queueEvent(Window::EventKeyboardPressed, line.a, line.a < Window::KeyNone ? line.a : 0);
				window.queueEvent(Window::EventKeyboardReleased, line.a);
				break;
			case ScriptAction::Mouse: window.queueEvent(Window::EventMouseChanged, line.a, line.b); break;
			case ScriptAction::Press: window.queueEvent(Window::EventMousePressed, line.a); break;
			case ScriptAction::Release: window.queueEvent(Window::EventMouseReleased, line.a); break;
			case ScriptAction::Size:
				// A size with a zero does not go through the queue, because dispatchEvent() drops
				// it. It is written at once, ahead of the events queued in this frame, and no
				// callback is called.
				if(line.a != 0 && line.b != 0) {
					window.queueEvent(Window::EventSizeChanged, line.a, line.b);
				} else if(WindowObject *object = GraphicsAccess::get<WindowObject>(window)) {
					// what a minimised window reports: the surface keeps its size
					object->width = line.a, object->height = line.b;
				}
				break;
			case ScriptAction::Close: window.queueEvent(Window::EventCloseClicked); break;
			case ScriptAction::Clock: kalvoren_clock_set(static_cast<long long>(Time::current() + line.usec)); break;
			case ScriptAction::Click: scriptControl(true, line.text.c_str(), 0.0); break;
			case ScriptAction::Slider: scriptControl(false, line.text.c_str(), line.value); break;
		}
	}
}

} // namespace

// The list holds plain pointers, so the object must be taken out here or update() would find a
// dead one.
void WindowObject::releaseObject() {
	created = false;
	running = false;
	unlist(this);
}

KALVOREN_HANDLE_DEFINE(Window, WindowObject)

Window::Window(Platform platform, uint32_t index) : Window() {
	// Platform and index are read back from the surface, so the object agrees with the surface it
	// uses.
	if(WindowObject *object = GraphicsAccess::get<WindowObject>(*this)) {
		Context context(platform, index);
		object->surface = Surface(context);
		object->platform = object->surface.getPlatform();
		object->index = object->surface.getIndex();
		object->surface.setSize(object->width, object->height);
	}
}

// Uses the caller's surface and leaves its size alone; createWindow() sets the size later.
Window::Window(Surface &surface) : Window() {
	if(WindowObject *object = GraphicsAccess::get<WindowObject>(*this)) {
		object->surface = surface;
		object->platform = surface.getPlatform();
		object->index = surface.getIndex();
	}
}

uint32_t Window::getNumWindows() {
	WindowList &list = windowList();
	std::lock_guard<std::recursive_mutex> guard(list.mutex);
	return uint32_t(list.windows.size());
}

Window Window::getWindow(uint32_t index) {
	WindowList &list = windowList();
	std::lock_guard<std::recursive_mutex> guard(list.mutex);
	// Indices follow the order of creation and shift down when an earlier window is released, so
	// an index should not be kept across releases.
	if(index >= list.windows.size()) return GraphicsAccess::empty<Window>();
	Window ret = GraphicsAccess::make<Window>(list.windows[index]);
	// a handle on a listed window: share it, not a new owner count from nothing
	return ret;
}

// Serves all listed windows, not only one, and wait is recorded but changes nothing here.
void Window::update(bool wait) {
	Journal::record("Window::update(%u)", uint32_t(wait));
	// The loop works on its own handles, taken under the lock. Callbacks may then create or
	// release windows without disturbing it, and a window created by a callback is first served by
	// the next update.
	std::vector<Window> windows;
	{
		WindowList &list = windowList();
		std::lock_guard<std::recursive_mutex> guard(list.mutex);
		for(WindowObject *object : list.windows) windows.push_back(GraphicsAccess::make<Window>(object));
	}
	for(Window &window : windows) {
		WindowObject *object = GraphicsAccess::get<WindowObject>(window);
		// Runs until the queue is empty, so events that a callback adds to this window are
		// dispatched in the same call. A callback that queues a new event each time would keep
		// this loop from ending.
		while(object != nullptr) {
			QueuedEvent e;
			{
				// the test hook may queue from another thread
				WindowList &list = windowList();
				std::lock_guard<std::recursive_mutex> guard(list.mutex);
				if(object->events.empty()) break;
				e = std::move(object->events.front());
				object->events.pop_front();
			}
			// The lock is no longer held here, so a callback does not block other threads that use
			// the window list.
			dispatchEvent(window, object, e);
			object = GraphicsAccess::get<WindowObject>(window);
		}
		// A window that a callback has released is still among the handles, so created is checked
		// again before its update callback.
		if(object != nullptr && object->created) call(object->update);
	}
}

Platform Window::getPlatform() const {
	const WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	return object != nullptr ? object->surface.getPlatform() : PlatformUnknown;
}

uint32_t Window::getIndex() const {
	const WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	return object != nullptr ? object->surface.getIndex() : 0;
}

void Window::setSurface(Surface &surface) {
	if(WindowObject *object = GraphicsAccess::get<WindowObject>(*this)) object->surface = surface;
}

Surface Window::getSurface() const {
	const WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	return object != nullptr ? object->surface : GraphicsAccess::empty<Surface>();
}

// There is no native window behind the object, so callers must expect null even for a created
// window.
void *Window::getHandle() const { return nullptr; }

bool Window::isCreated() const {
	const WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	return object != nullptr && object->created;
}

// The three create forms record themselves apart and share the work.
static bool createWindow(Window &window, const char *title, Window::Flags flags) {
	WindowObject *object = GraphicsAccess::get<WindowObject>(window);
	// A second create() fails without a message and changes nothing; release() has to come first.
	if(object == nullptr || object->created) return false;
	// Accepts only the lowest NumFlags bits: with four flags the mask would be (1 << 4) - 1 = 15,
	// and a value of 16 would be refused.
	if(flags & ~((1u << Window::NumFlags) - 1)) {
		graphicsError("Window::create(): invalid flags 0x%x", uint32_t(flags));
		return false;
	}
	// A window made without a surface gets one here, so the checks below have a platform and an
	// index to look at.
	if(!object->surface.isValidPtr()) object->surface = Surface(PlatformUnknown);
	if(!isPlatformAvailable(object->surface.getPlatform())) {
		graphicsError("Window::create(): platform %u is not available", uint32_t(object->surface.getPlatform()));
		return false;
	}
	if(object->surface.getIndex() != 0) {
		graphicsError("Window::create(): adapter %u is not available", object->surface.getIndex());
		return false;
	}
	// The flags must be stored before the surface is set up, because getMultisample() and
	// getColorFormat() read them back from the window.
	object->flags = flags;
	// A null title, which the form with flags only passes, keeps the title set before.
	if(title != nullptr) object->title = title;
	object->surface.setSize(object->width, object->height);
	object->surface.setMultisample(window.getMultisample());
	object->surface.setColorFormat(window.getColorFormat());
	object->created = true;
	{
		WindowList &list = windowList();
		std::lock_guard<std::recursive_mutex> guard(list.mutex);
		// From here on update() and kalvoren_window_event() can find the window. It happens after
		// the last check that can fail, so a failed create() leaves nothing in the list.
		list.windows.push_back(object);
	}
	startScript();
	return true;
}

bool Window::create(Flags flags) {
	Journal::record("Window::create(%u)", uint32_t(flags));
	return createWindow(*this, nullptr, flags);
}
bool Window::create(const String &title, Flags flags) {
	Journal::record("Window::create(String %s, %u)", title.get(), uint32_t(flags));
	return createWindow(*this, title.get(), flags);
}
bool Window::create(const char *title, Flags flags) {
	Journal::record("Window::create(%s, %u)", journalText(title), uint32_t(flags));
	return createWindow(*this, title, flags);
}

// The handle and its settings, callbacks and queued events stay, so the window can be created
// again. Clearing running makes a run() in progress end at its next check.
void Window::release() {
	Journal::record("Window::release()");
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr) return;
	object->created = false;
	object->running = false;
	unlist(object);
}

// Draws nothing; the result only tells whether the window is created, and finish() does the same.
bool Window::render() {
	Journal::record("Window::render()");
	return isCreated();
}
// Calls the present callback directly and not through the queue, so it runs before this returns.
bool Window::present() {
	Journal::record("Window::present()");
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr || !object->created) return false;
	call(object->present);
	return true;
}
bool Window::finish() {
	Journal::record("Window::finish()");
	return isCreated();
}

bool Window::clear(const Color &color) {
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr || !object->created) return false;
	object->clear_color = color;
	return true;
}

bool Window::grab(Image &image) const {
	const WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr || !object->created) return false;
	// The image is made anew with the window's current size, and its former contents are not kept.
	if(!image.create2D(FormatRGBAu8n, object->width, object->height)) return false;
	uint8_t *data = static_cast<uint8_t *>(image.getData());
	if(data == nullptr) return false;
	const float32_t channels[4] = {object->clear_color.r, object->clear_color.g, object->clear_color.b, object->clear_color.a};
	uint8_t pixel[4];
	for(uint32_t i = 0; i < 4; i++) {
		float32_t value = channels[i] > 0.0f ? std::min(channels[i], 1.0f) : 0.0f;  // NaN too becomes 0
		// Rounds to the nearest step: 0.5 * 255 = 127.5 becomes 128, while 0 and 1 give exactly 0
		// and 255.
		pixel[i] = uint8_t(std::lround(value * 255.0f));
	}
	size_t pixels = size_t(object->width) * object->height;
	for(size_t i = 0; i < pixels; i++) std::memcpy(data + i * 4, pixel, 4);
	return true;
}

// The first flag found decides when several colour flags are set. A window without any uses
// FormatRGBAu8n, and an empty handle gives FormatUnknown.
Format Window::getColorFormat() const {
	Flags flags = getFlags();
	if(flags & FlagColorRGBAu8ns) return FormatRGBAu8ns;
	if(flags & FlagColorRGBu10Au2n) return FormatRGBu10Au2n;
	if(flags & FlagColorRGBAf16) return FormatRGBAf16;
	return isValidPtr() ? FormatRGBAu8n : FormatUnknown;
}

Format Window::getDepthFormat() const { return isValidPtr() ? FormatDf32 : FormatUnknown; }

// The highest count wins if several flags are set. 1 means no multisampling, and 0 means an empty
// handle.
uint32_t Window::getMultisample() const {
	Flags flags = getFlags();
	if(flags & FlagMultisample8) return 8;
	if(flags & FlagMultisample4) return 4;
	if(flags & FlagMultisample2) return 2;
	return isValidPtr() ? 1 : 0;
}

bool Window::hasMultisample() const { return getMultisample() > 1; }

// Only the flags change here; the surface takes its colour format and sample count from them in
// createWindow().
void Window::setFlags(Flags flags) {
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr) return;
	if(flags & ~((1u << NumFlags) - 1)) {
		graphicsError("Window::setFlags(): invalid flags 0x%x", uint32_t(flags));
		return;
	}
	object->flags = flags;
}

// FAILURE is the answer for an empty handle only. A window that is not created yet gives its
// stored values, such as the initial size of 1600 by 900.
#define KALVOREN_WINDOW_GET(TYPE, NAME, FIELD, FAILURE) \
	TYPE Window::NAME() const { \
		const WindowObject *object = GraphicsAccess::get<WindowObject>(*this); \
		return object != nullptr ? TYPE(object->FIELD) : FAILURE; \
	}
KALVOREN_WINDOW_GET(Window::Flags, getFlags, flags, FlagNone)
KALVOREN_WINDOW_GET(uint32_t, getRefreshRate, refresh_rate, 0)
KALVOREN_WINDOW_GET(bool, isHidden, hidden, false)
KALVOREN_WINDOW_GET(bool, isFocused, focused, false)
KALVOREN_WINDOW_GET(bool, isMinimized, minimized, false)
KALVOREN_WINDOW_GET(bool, isFullscreen, fullscreen, false)
KALVOREN_WINDOW_GET(String, getTitle, title, String())
KALVOREN_WINDOW_GET(uint32_t, getWidth, width, 0)
KALVOREN_WINDOW_GET(uint32_t, getHeight, height, 0)
KALVOREN_WINDOW_GET(int32_t, getMouseX, mouse_x, 0)
KALVOREN_WINDOW_GET(int32_t, getMouseY, mouse_y, 0)
KALVOREN_WINDOW_GET(int32_t, getMouseDX, mouse_dx, 0)
KALVOREN_WINDOW_GET(int32_t, getMouseDY, mouse_dy, 0)
KALVOREN_WINDOW_GET(bool, isMouseHidden, mouse_hidden, false)
KALVOREN_WINDOW_GET(bool, isMouseClipped, mouse_clipped, false)
KALVOREN_WINDOW_GET(Window::Cursor, getMouseCursor, cursor, CursorArrow)
KALVOREN_WINDOW_GET(Window::Button, getMouseButtons, buttons, ButtonNone)
KALVOREN_WINDOW_GET(uint32_t, getNumTouches, touches.size(), 0)
#undef KALVOREN_WINDOW_GET

bool Window::isOccluded() const { return isHidden() || isMinimized(); }
// Fixed values, as there is no display to ask: 96 dpi goes with a scale of 1, and 0 marks an empty
// handle.
float32_t Window::getScale() const { return isValidPtr() ? 1.0f : 0.0f; }
uint32_t Window::getDpiX() const { return isValidPtr() ? 96 : 0; }
uint32_t Window::getDpiY() const { return isValidPtr() ? 96 : 0; }

void Window::setRefreshRate(uint32_t rate) {
	if(WindowObject *object = GraphicsAccess::get<WindowObject>(*this)) object->refresh_rate = rate;
}

// A setter of the created window's state; false when the window is not created.
#define KALVOREN_WINDOW_SET(NAME, FIELD) \
	bool Window::NAME(bool value) { \
		WindowObject *object = GraphicsAccess::get<WindowObject>(*this); \
		if(object == nullptr || !object->created) return false; \
		object->FIELD = value; \
		return true; \
	}
// These only store the value. No event is queued and no callback runs, so setFocused() does not
// reach the focus callback.
KALVOREN_WINDOW_SET(setHidden, hidden)
KALVOREN_WINDOW_SET(setFocused, focused)
KALVOREN_WINDOW_SET(setMinimized, minimized)
KALVOREN_WINDOW_SET(setFullscreen, fullscreen)
#undef KALVOREN_WINDOW_SET

static bool setTitleText(Window &window, const char *title) {
	// Works before the window is created, and createWindow() keeps this title unless it is given
	// another.
	WindowObject *object = GraphicsAccess::get<WindowObject>(window);
	if(object == nullptr || title == nullptr) return false;
	object->title = title;
	return true;
}

bool Window::setTitle(const String &title) {
	Journal::record("Window::setTitle(String %s)", title.get());
	return setTitleText(*this, title.get());
}
bool Window::setTitle(const char *title) {
	Journal::record("Window::setTitle(%s)", journalText(title));
	return setTitleText(*this, title);
}

bool Window::setIcon(const Image &image) {
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr || !image.isAllocated()) return false;
	// The window keeps a clone, so changes the caller makes to the image later do not show in the
	// icon. The old icon stays if the clone has no pixels.
	Image copy = image.clonePtr();
	if(!copy.isAllocated()) return false;
	object->icon = copy;
	return true;
}

Image Window::getIcon() const {
	const WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	return object != nullptr ? object->icon : ImageAccess::empty();
}

bool Window::setGeometry(int32_t x, int32_t y, uint32_t width, uint32_t height, bool force) {
	Journal::record("Window::setGeometry(%d, %d, %u, %u, %u)", x, y, width, height, uint32_t(force));
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	// Both extents must be from 1 to MaxExtent, and a bad one also leaves the position as it was.
	// The window need not be created.
	if(object == nullptr || width == 0 || height == 0 || width > MaxExtent || height > MaxExtent) return false;
	object->x = x, object->y = y;
	object->width = width, object->height = height;
	// The surface has to follow the window's size. The size callback is not called here, as only a
	// queued size event does that.
	object->surface.setSize(width, height);
	return true;
}

bool Window::setPosition(int32_t x, int32_t y, bool force) {
	Journal::record("Window::setPosition(%d, %d, %u)", x, y, uint32_t(force));
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr) return false;
	object->x = x, object->y = y;
	return true;
}

// title is recorded but does not change the result, and the same holds for getPositionY().
int32_t Window::getPositionX(bool title) const {
	Journal::record("Window::getPositionX(%u)", uint32_t(title));
	const WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	return object != nullptr ? object->x : 0;
}

int32_t Window::getPositionY(bool title) const {
	Journal::record("Window::getPositionY(%u)", uint32_t(title));
	const WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	return object != nullptr ? object->y : 0;
}

// The size part of setGeometry() with the same limits; force is recorded and has no other effect.
bool Window::setSize(uint32_t width, uint32_t height, bool force) {
	Journal::record("Window::setSize(%u, %u, %u)", width, height, uint32_t(force));
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr || width == 0 || height == 0 || width > MaxExtent || height > MaxExtent) return false;
	object->width = width, object->height = height;
	object->surface.setSize(width, height);
	return true;
}

bool Window::setMouse(int32_t x, int32_t y, bool force) {
	Journal::record("Window::setMouse(%d, %d, %u)", x, y, uint32_t(force));
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr) return false;
	// The delta is left as it is, unlike with a mouse event; use setMouseDelta() to change it.
	object->mouse_x = x, object->mouse_y = y;
	return true;
}

bool Window::setMouseDelta(int32_t dx, int32_t dy) {
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr) return false;
	object->mouse_dx = dx, object->mouse_dy = dy;
	return true;
}

bool Window::setMouseHidden(bool hidden, bool force) {
	Journal::record("Window::setMouseHidden(%u, %u)", uint32_t(hidden), uint32_t(force));
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr) return false;
	object->mouse_hidden = hidden;
	return true;
}

bool Window::setMouseClipped(bool clipped, bool force) {
	Journal::record("Window::setMouseClipped(%u, %u)", uint32_t(clipped), uint32_t(force));
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr) return false;
	object->mouse_clipped = clipped;
	return true;
}

bool Window::isMouseInside() const {
	const WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	// The sign is tested before the casts, as a negative number would turn into a large unsigned
	// one. The right and bottom edges are outside: with a width of 1600, x = 1599 is inside and
	// 1600 is not.
	return object != nullptr && object->mouse_x >= 0 && object->mouse_y >= 0 && uint32_t(object->mouse_x) < object->width &&
		uint32_t(object->mouse_y) < object->height;
}

bool Window::setMouseCursor(Cursor cursor, bool force) {
	Journal::record("Window::setMouseCursor(%u, %u)", uint32_t(cursor), uint32_t(force));
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr || cursor >= NumCursors) return false;
	object->cursor = cursor;
	return true;
}

bool Window::setMouseButtons(Button buttons) {
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	// Only the low eight bits are buttons, as many as parseButton() has names for.
	if(object == nullptr || (buttons & ~0xffu)) return false;
	object->buttons = buttons;
	return true;
}

bool Window::setMouseButton(Button button, bool value) {
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr || (button & ~0xffu)) return false;
	// button may hold several bits, which are set or cleared together while the others stay.
	object->buttons = value ? (object->buttons | button) : (object->buttons & ~uint32_t(button));
	return true;
}

bool Window::getMouseButton(Button button, bool clear) {
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr) return false;
	// True if at least one of the asked buttons is down. With buttons = 5, asking for 1 with clear
	// gives true and leaves 4, so the same press is not seen twice.
	bool ret = (object->buttons & button) != 0;
	if(clear) object->buttons &= ~uint32_t(button);
	return ret;
}

void Window::releaseMouseButtons(Button buttons) {
	if(WindowObject *object = GraphicsAccess::get<WindowObject>(*this)) object->buttons &= ~uint32_t(buttons);
}

// Reads and clears in one step; the caller gets the whole mask as it was.
Window::Button Window::clearMouseButtons() {
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr) return ButtonNone;
	Button ret = Button(object->buttons);
	object->buttons = 0;
	return ret;
}

bool Window::setMouseAxis(Axis axis, float32_t value) {
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr || axis >= NumAxes) return false;
	object->axes[axis] = value;
	return true;
}

float32_t Window::getMouseAxis(Axis axis) const {
	const WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	return object != nullptr && axis < NumAxes ? object->axes[axis] : 0.0f;
}

float32_t Window::clearMouseAxis(Axis axis) {
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr || axis >= NumAxes) return 0.0f;
	// Takes what has gathered since the last clear: after three events of 1.0 it returns 3.0, and
	// a second call returns 0.
	float32_t ret = object->axes[axis];
	object->axes[axis] = 0.0f;
	return ret;
}

uint32_t Window::addTouch(int32_t x, int32_t y) {
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	// Maxu32 means an empty handle or a full list. Otherwise the result is the touch's index,
	// which stays good until clearTouches(), as touches are not removed singly.
	if(object == nullptr || object->touches.size() >= NumTouches) return String::Maxu32;
	object->touches.push_back({x, y});
	return uint32_t(object->touches.size() - 1);
}

int32_t Window::getTouchX(uint32_t touch) const {
	const WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	// 0 is also a real coordinate, so compare the index with getNumTouches() to tell a missing
	// touch from one at the edge.
	return object != nullptr && touch < object->touches.size() ? object->touches[touch].x : 0;
}

int32_t Window::getTouchY(uint32_t touch) const {
	const WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	return object != nullptr && touch < object->touches.size() ? object->touches[touch].y : 0;
}

uint32_t Window::findTouch(int32_t x, int32_t y) const {
	const WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr) return String::Maxu32;
	for(uint32_t i = 0; i < object->touches.size(); i++) {
		// Needs an exact match; of two touches at one place the first is found.
		if(object->touches[i].x == x && object->touches[i].y == y) return i;
	}
	return String::Maxu32;
}

void Window::clearTouches() {
	if(WindowObject *object = GraphicsAccess::get<WindowObject>(*this)) object->touches.clear();
}

void Window::setKeyboardKey(uint32_t key, bool value) {
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	// A key outside the array is ignored without a report.
	if(object != nullptr && key < NumKeys) object->keys[key] = value;
}

bool Window::getKeyboardKey(uint32_t key, bool clear) {
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	if(object == nullptr || key >= NumKeys) return false;
	bool ret = object->keys[key];
	// With clear a key press is reported once, until the next press event or setKeyboardKey() sets
	// it again.
	if(clear) object->keys[key] = false;
	return ret;
}

// Callbacks can be set before the window is created. Setting an empty one removes the handler,
// since call() skips empty callbacks.
#define KALVOREN_WINDOW_CALLBACK(NAME, TYPE, FIELD) \
	void Window::NAME(const TYPE &func) { \
		Journal::record("Window::" #NAME "()"); \
		if(WindowObject *object = GraphicsAccess::get<WindowObject>(*this)) object->FIELD = func; \
	}
KALVOREN_WINDOW_CALLBACK(setMousePressedCallback, MousePressedCallback, mouse_pressed)
KALVOREN_WINDOW_CALLBACK(setMouseReleasedCallback, MouseReleasedCallback, mouse_released)
KALVOREN_WINDOW_CALLBACK(setMouseChangedCallback, MouseChangedCallback, mouse_changed)
KALVOREN_WINDOW_CALLBACK(setMouseRotatedCallback, MouseRotatedCallback, mouse_rotated)
KALVOREN_WINDOW_CALLBACK(setTouchChangedCallback, TouchChangedCallback, touch_changed)
KALVOREN_WINDOW_CALLBACK(setKeyboardPressedCallback, KeyboardPressedCallback, keyboard_pressed)
KALVOREN_WINDOW_CALLBACK(setKeyboardReleasedCallback, KeyboardReleasedCallback, keyboard_released)
KALVOREN_WINDOW_CALLBACK(setSizeChangedCallback, SizeChangedCallback, size_changed)
KALVOREN_WINDOW_CALLBACK(setFocusChangedCallback, FocusChangedCallback, focus_changed)
KALVOREN_WINDOW_CALLBACK(setCloseClickedCallback, CloseClickedCallback, close_clicked)
KALVOREN_WINDOW_CALLBACK(setPauseChangedCallback, PauseChangedCallback, pause_changed)
KALVOREN_WINDOW_CALLBACK(setFileDroppedCallback, FileDroppedCallback, file_dropped)
KALVOREN_WINDOW_CALLBACK(setUpdateCallback, UpdateCallback, update)
KALVOREN_WINDOW_CALLBACK(setPresentCallback, PresentCallback, present)
#undef KALVOREN_WINDOW_CALLBACK

bool Window::run(const MainLoopCallback &func) {
	Journal::record("Window::run()");
	// a handle of its own keeps the window alive while callbacks run
	Window self = *this;
	WindowObject *object = GraphicsAccess::get<WindowObject>(self);
	// A window that is already running is refused, so a callback cannot start a second loop on the
	// same window.
	if(object == nullptr || !object->created || object->running) return false;
	// The copy keeps the loop function usable even if a callback changes or destroys the caller's
	// object.
	MainLoopCallback loop = func;
	object->running = true;
	// The frame limit ends a loop that nothing stops; the result is still true.
	for(uint32_t frame = 0; frame < MaxRunFrames; frame++) {
		// The order matters: the script queues events, update() dispatches them for all listed
		// windows, and the loop function then sees the result within the same frame.
		playScript(self);
		update(false);
		object = GraphicsAccess::get<WindowObject>(self);
		// A close click or a release during update() ends the run before the loop function is
		// called again.
		if(object == nullptr || !object->running || !object->created) break;
		// Without a loop function the run ends after one frame; otherwise it goes on while the
		// function returns true.
		if(loop.empty() || !loop()) break;
		object = GraphicsAccess::get<WindowObject>(self);
		if(object == nullptr || !object->running) break;
	}
	object = GraphicsAccess::get<WindowObject>(self);
	// Cleared on each way out of the loop, or the next run() would be refused.
	if(object != nullptr) object->running = false;
	return true;
}

bool Window::isRunning() const {
	const WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	return object != nullptr && object->running;
}

void Window::stop() {
	Journal::record("Window::stop()");
	// Only clears the flag: run() notices it after the current update() or loop function has
	// returned.
	if(WindowObject *object = GraphicsAccess::get<WindowObject>(*this)) object->running = false;
}

static bool setClipboard(const Window &window, const char *text) {
	// Any valid handle will do, as the window need not be created. Null text is refused and leaves
	// the clipboard as it was, while an empty text replaces it.
	if(!window.isValidPtr() || text == nullptr) return false;
	WindowList &list = windowList();
	std::lock_guard<std::recursive_mutex> guard(list.mutex);
	list.clipboard = text;
	return true;
}

bool Window::setCopyText(const String &text) {
	Journal::record("Window::setCopyText(String %s)", text.get());
	return setClipboard(*this, text.get());
}
bool Window::setCopyText(const char *text) {
	Journal::record("Window::setCopyText(%s)", journalText(text));
	return setClipboard(*this, text);
}

String Window::getPasteText() const {
	if(!isValidPtr()) return String();
	WindowList &list = windowList();
	std::lock_guard<std::recursive_mutex> guard(list.mutex);
	return list.clipboard;
}

bool Window::queueEvent(Event event, uint32_t a, uint32_t b, const char *text) {
	WindowObject *object = GraphicsAccess::get<WindowObject>(*this);
	// The range check matters because kalvoren_window_event() casts any number to Event.
	if(object == nullptr || event >= NumEvents) return false;
	try {
		// The text is copied, so the caller's string need not outlive the call. Running out of
		// memory becomes false, which keeps this exception from passing through the C function
		// below.
		object->events.push_back({event, a, b, text != nullptr ? std::string(text) : std::string()});
	} catch(const std::bad_alloc &) {
		return false;
	}
	return true;
}

} // namespace Kalvoren

using namespace Kalvoren;

// Lets C code queue an event for a created window. Returns 1 when the event was queued; it is
// dispatched later, by the next update().
extern "C" int kalvoren_window_event(const void *window, unsigned int event, unsigned int a, unsigned int b, float value, const char *text) {
	WindowList &list = windowList();
	std::lock_guard<std::recursive_mutex> guard(list.mutex);
	for(WindowObject *object : list.windows) {
		// The pointer is only compared with the listed ones and not followed, so an unknown or
		// released window gives 0.
		if(object != window) continue;
		Window handle = GraphicsAccess::make<Window>(object);
		// For a rotation the float's bits take the place of b, where dispatchEvent() reads them.
		// For other events value is ignored.
		if(event == Window::EventMouseRotated) std::memcpy(&b, &value, sizeof(b));
		return handle.queueEvent(Window::Event(event), a, b, text) ? 1 : 0;
	}
	return 0;
}
