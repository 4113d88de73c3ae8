// What the process has mapped, and with which access: an int that a script gives as an address is
// taken only where the engine can read (and, where it writes, also write) everything the call
// touches there, so that a plain number never reaches memory.
//
// The kernel is asked for the regions themselves (an ioctl on /proc/self/maps where the kernel has
// it, else that file's text), never the memory: a range of any length costs one question per
// region it spans, and nothing is copied or touched. Every answer holds for the moment it is given;
// memory that another thread unmaps afterwards is that thread's affair, as with ctypes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kalvoren {

// Whether the size bytes from address are mapped readable and, with write, writable too. An empty
// range is.
bool mappedRange(uintptr_t address, size_t size, bool write);

// Whether a text of items of item_size bytes from address, which ends with its first item whose
// bytes are all zero or after limit items, lies in memory mapped so. The text is read up to its end
// to find it, as the engine will read it, but byte by byte: it assumes no alignment of the items.
bool mappedText(uintptr_t address, size_t item_size, size_t limit, bool write);

namespace AddressSpaceDetail {

// The two ways of asking, for tests that check each on this kernel.
enum class Source { Query, Text };
bool kernelAnswersQueries();
bool mappedRange(Source source, uintptr_t address, size_t size, bool write);
bool mappedText(Source source, uintptr_t address, size_t item_size, size_t limit, bool write);

} // namespace AddressSpaceDetail

} // namespace Kalvoren
