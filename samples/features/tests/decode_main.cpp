// Reads lines of hexadecimal bytes and writes, for each, the hexadecimal bytes of its text as
// the sample reads it from the engine: written to a memory stream, read back as an engine
// String and decoded. Empty input lines are the empty text.
#include "Layer.h"

#include <cstdio>
#include <iostream>
#include <string>

int main() {
	std::string line;
	while(std::getline(std::cin, line)) {
		std::string bytes;
		for(size_t i = 0; i + 1 < line.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16)));
		sample::Blob blob;
		blob.writeString(bytes);
		blob.seek(0);
		for(unsigned char c : blob.readString()) std::printf("%02x", c);
		std::printf("\n");
	}
	return 0;
}
