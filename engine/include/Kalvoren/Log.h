// The engine log: messages with a level, written to the standard error stream or handed to a
// callback.
#pragma once

#include <Kalvoren/Base.h>
#include <Kalvoren/Function.h>

namespace Kalvoren {

class KALVOREN_API Log {
public:
	enum Level : uint32_t {
		Fatal = 0,
		Error,
		Warning,
		Message,
		Verbose,
		Unknown,
		NumLevels,
	};

	// Receives each message that passes the level, with its level and its text.
	using Callback = Function<void(Level, const char *)>;

	// The most messages of other threads that one turn of the callback takes (see setCallback).
	static constexpr uint32_t MaxHanded = 4096;

	Log() = delete;

	// Messages above the level are dropped. A level past the enumeration is refused.
	static void setLevel(Level level);
	static Level getLevel();

	// The text is written as it is; it is never used as a format. A level past the enumeration
	// drops the message. The level-less print writes at Message; printe puts the name of a
	// fatal, error or warning level before the text ("Error: ").
	static void print(Level level, const char *str);
	static void print(const char *str);
	static void printe(Level level, const char *str);

	static void printf(Level level, const char *format, ...) __attribute__((format(printf, 2, 3)));
	static void printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

	// With a callback set, messages go to it instead of the standard error stream; an empty
	// callback restores the stream. Calls of the callback are serialised, and a message that the
	// callback itself logs goes to the stream, so a callback never runs inside itself. No thread
	// waits for the callback of another: a message logged while another thread runs the callback
	// is handed to that thread, which calls the callback with it (in the order the messages came)
	// before its own print returns. That thread's turn (its calls of the callback until none is
	// left for it) takes at most MaxHanded messages of others, so its print returns after its own
	// message and at most MaxHanded others however fast others log, and at most MaxHanded messages
	// ever wait for the callback. A message logged while the turn has taken that many is not held:
	// it goes to the standard error stream at once, as without a callback, and the first message
	// logged after the turn ends starts the next turn. The messages of one thread reach the
	// callback in the order it logged them.
	// Once setCallback returns, the callback it replaced is not called again and no call of it is
	// under way, so what it holds may go: setCallback waits for the call of it that another thread
	// makes, and for its calls with the messages handed on for it before (at most MaxHanded). So the
	// caller holds nothing that the callback waits for (a program that embeds Python, whose callback
	// takes the interpreter lock, lets go of the lock around setCallback), and a callback does not wait
	// for a thread that calls setCallback. Called from the callback (on the thread that runs it), it
	// waits for nothing: no call of the callback it replaced begins after it (the call under way,
	// which made the change, is the last), and the messages handed on for that one go to the new
	// callback (or to the stream where it is empty).
	static void setCallback(const Callback &callback);
	static bool hasCallback();
	// Holds the callback back: until the matching unlockCallback, messages go to the standard
	// error stream. Locks nest; an unlock without a lock does nothing.
	static void lockCallback();
	static void unlockCallback();
};

} // namespace Kalvoren

// A test hook: the messages handed to the thread that runs the log callback and waiting for it.
extern "C" {
KALVOREN_API unsigned long long kalvoren_log_waiting(void);
}
