// A record of engine calls for tests: which overload ran with which arguments, where a call
// leaves nothing else to observe. Off unless a test switches it on.
#pragma once

#include <Kalvoren/Base.h>

namespace Kalvoren {

class KALVOREN_API Journal {
public:
	Journal() = delete;
	static bool isEnabled();
	static void setEnabled(bool enabled);
	// One entry, printf-style; nothing happens while the journal is off.
	static void record(const char *format, ...) __attribute__((format(printf, 1, 2)));
	static void clear();
};

} // namespace Kalvoren

// The C side, for ctypes: entries are joined by newlines.
extern "C" {
KALVOREN_API void kalvoren_journal_enable(int enabled);
KALVOREN_API void kalvoren_journal_clear(void);
KALVOREN_API const char *kalvoren_journal_text(void);
KALVOREN_API unsigned long long kalvoren_live_bytes(void);
KALVOREN_API unsigned long long kalvoren_live_allocations(void);
KALVOREN_API unsigned long long kalvoren_live_objects(void);
// Blocks of memory that the engine mapped and failed to give back or move, since the start.
KALVOREN_API unsigned long long kalvoren_mapping_faults(void);
// The largest block the engine allocator grants from now on (0: no limit); returns the previous
// limit. Tests use it to reach the paths where memory runs out.
KALVOREN_API unsigned long long kalvoren_allocation_limit(unsigned long long bytes);
}
