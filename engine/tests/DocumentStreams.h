// Streams for the document tests: bytes in memory (a Blob, read where it lies) or in a file
// (read piece by piece through stdio), positioned where reading starts.
#pragma once

#include <Kalvoren/Blob.h>
#include <Kalvoren/File.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace Kalvoren::Testing {

inline std::string temporaryPath(const char *name) { return (std::filesystem::temp_directory_path() / name).string(); }

inline Stream streamOf(const std::string &bytes, bool in_memory, size_t offset) {
	Stream ret;
	if(in_memory) {
		ret = Blob(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
	} else {
		std::string name = temporaryPath("kalvoren_document_stream");
		std::ofstream(name, std::ios::binary) << bytes;
		File file;
		file.open(name.c_str(), "rb");
		std::filesystem::remove(name);
		ret = file;
	}
	ret.seek(offset);
	return ret;
}

inline std::string bytesOf(const Blob &blob) { return std::string(reinterpret_cast<const char *>(blob.getData()), blob.getSize()); }

} // namespace Kalvoren::Testing
