/*
 * Carries text and callback state between the sample and the engine's C interface. Outgoing text
 * goes through CText, which copies it and ends the program if it holds a NUL. Incoming text goes
 * through readText to decodeUtf8, so callers get well-formed UTF-8 whatever the engine returns.
 * User-data cells stay linked in one static list.
 */
#include "Layer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace sample {

namespace {

[[noreturn]] void fail(const char *message) {
	std::fputs(message, stderr);
	// abort need not flush open streams, so the message is flushed first.
	std::fflush(stderr);
	std::abort();
}

constexpr std::string_view Replacement = "\xef\xbf\xbd";

// The range of the second byte of a well-formed sequence, by its first byte; later bytes are
// 80..BF. Zero length: a byte that starts no sequence.
struct Lead {
	uint8_t length, low, high;
};

// ED must be tested before the general E1..EF range. The narrowed second bytes reject overlong
// forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
Lead leadOf(uint8_t byte) {
	if(byte >= 0xc2 && byte <= 0xdf) return {2, 0x80, 0xbf};
	if(byte == 0xe0) return {3, 0xa0, 0xbf};
	if(byte == 0xed) return {3, 0x80, 0x9f};
	if(byte >= 0xe1 && byte <= 0xef) return {3, 0x80, 0xbf};
	if(byte == 0xf0) return {4, 0x90, 0xbf};
	if(byte == 0xf4) return {4, 0x80, 0x8f};
	if(byte >= 0xf1 && byte <= 0xf3) return {4, 0x80, 0xbf};
	return {0, 0, 0};
}

} // namespace

CText::CText(std::string_view text) : copy(new char[text.size() + 1]) {
	copy[0] = '\0';
	// An empty view may hold a null data pointer, which must not reach memchr or memcpy.
	if(text.empty()) return;
	if(const void *nul = std::memchr(text.data(), '\0', text.size())) {
		char message[160];
		std::snprintf(message, sizeof(message),
			"sample: a text of %zu bytes holds a NUL character at byte %zu and cannot be passed to the engine\n", text.size(),
			static_cast<size_t>(static_cast<const char *>(nul) - text.data()));
		fail(message);
	}
	std::memcpy(copy.get(), text.data(), text.size());
	copy[text.size()] = '\0';
}

std::string decodeUtf8(std::string_view bytes) {
	std::string ret;
	ret.reserve(bytes.size());
	size_t i = 0;
	while(i < bytes.size()) {
		uint8_t byte = static_cast<uint8_t>(bytes[i]);
		if(byte < 0x80) {
			ret.push_back(bytes[i++]);
			continue;
		}
		Lead lead = leadOf(byte);
		// the maximal subpart: the lead and as many following bytes as could continue it
		size_t length = 1;
		// Stops before the first byte that cannot continue the sequence, so that byte is examined
		// again as a possible lead. E2 82 41 stops at length 2 and gives one U+FFFD, then 'A'.
		while(length < lead.length && i + length < bytes.size()) {
			uint8_t next = static_cast<uint8_t>(bytes[i + length]);
			uint8_t low = (length == 1) ? lead.low : 0x80, high = (length == 1) ? lead.high : 0xbf;
			if(next < low || next > high) break;
			length++;
		}
		if(lead.length != 0 && length == lead.length) ret.append(bytes.substr(i, length));
		else ret.append(Replacement);
		i += length;
	}
	return ret;
}

std::string readText(const char *text) { return text != nullptr ? decodeUtf8(text) : std::string(); }

std::string takeString(kvString string) {
	// The decoded copy is made before the handle is deleted, so the result does not depend on the
	// engine's string.
	std::string ret = readText(kvString_get_c(string));
	kvString_delete(string);
	return ret;
}

void logPrint(uint32_t level, std::string_view text) { kvLog_print_LLs(level, CText(text)); }

double Time::seconds() { return kvTime_seconds(); }

void *newUserDataCell(size_t size, size_t alignment) {
	// cells are never freed; the list keeps them reachable for leak checkers
	struct Cell {
		Cell *next;
	};
	static Cell *cells = nullptr;
	// Rounds the list header up to a multiple of the alignment, so the state behind it is aligned
	// too: with an 8-byte header, alignment 32 gives 32 and alignment 4 gives 8.
	size_t offset = (sizeof(Cell) + alignment - 1) / alignment * alignment;
	void *memory = ::operator new(offset + size, std::align_val_t(alignment < alignof(Cell) ? alignof(Cell) : alignment), std::nothrow);
	if(memory == nullptr) fail("sample: no memory for the user data of a callback\n");
	cells = new(memory) Cell{cells};
	return static_cast<char *>(memory) + offset;
}

App::App(int argc, const char *const *argv) {
	// Owns the characters that pointers refers to, so it must outlive the kvApp_new call. A null
	// argument becomes an empty string, which keeps the later positions unchanged.
	std::vector<CText> copies;
	std::vector<const char *> pointers;
	copies.reserve(argc > 0 ? argc : 0);
	for(int i = 0; i < argc; i++) {
		copies.emplace_back(argv[i] != nullptr ? std::string_view(argv[i]) : std::string_view());
		pointers.push_back(copies.back());
	}
	handle = kvApp_new(static_cast<int32_t>(pointers.size()), pointers.data());
	owner = true;
}

} // namespace sample
