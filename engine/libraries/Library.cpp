#include "libraries/Library.h"
#include "source/EngineFolder.h"

#include <Kalvoren/Log.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace Kalvoren {

#if KALVOREN_FIRST_USE

namespace {

// The loader's reason, kept for every later call (its own text is overwritten by the next error).
const char *keep(const char *reason) {
	const char *kept = strdup(reason != nullptr ? reason : "unknown reason");
	return kept != nullptr ? kept : "out of memory";
}

// The loader maps a library's loadable segments from its file and reads them: one that lies past the
// end of a file cut short (a damaged install) ends the process with SIGBUS. A library of this
// machine's kind is measured against its file first; anything else is the loader's to judge.
std::string cutShort(const std::string &file) {
	int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
	if(fd < 0) return std::string();
	const unsigned char kind[] = {ELFMAG0, ELFMAG1, ELFMAG2, ELFMAG3, sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32,
		__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB};
	auto end = [](uint64_t offset, uint64_t size) { return size > UINT64_MAX - offset ? UINT64_MAX : offset + size; };
	struct stat info = {};
	ElfW(Ehdr) head = {};
	std::vector<ElfW(Phdr)> segments;
	uint64_t size = 0, needed = 0;
	if(fstat(fd, &info) == 0 && pread(fd, &head, sizeof(head), 0) == ssize_t(sizeof(head)) && std::memcmp(head.e_ident, kind, sizeof(kind)) == 0 &&
		head.e_phentsize == sizeof(ElfW(Phdr))) {
		size = uint64_t(info.st_size);
		segments.resize(head.e_phnum);
		needed = end(head.e_phoff, segments.size() * sizeof(ElfW(Phdr)));
		if(needed > size || pread(fd, segments.data(), segments.size() * sizeof(ElfW(Phdr)), off_t(head.e_phoff)) < 0) segments.clear();
	}
	close(fd);
	for(const ElfW(Phdr) &segment : segments) {
		if(segment.p_type == PT_LOAD) needed = std::max(needed, end(segment.p_offset, segment.p_filesz));
	}
	if(needed <= size) return std::string();
	return file + ": the file is cut short: its segments end past its " + std::to_string(size) + " bytes";
}

} // namespace

LibraryLoad openLibrary(const LibraryName &name) noexcept {
	try {
		std::string file = besideEngine(("libKalvoren" + std::string(name.name) + ".so").c_str());
		std::string entry = "kalvoren" + std::string(name.name) + "Library";
		std::string damage = cutShort(file);
		if(!damage.empty()) return {nullptr, keep(damage.c_str())};
		// every function of the library and of the libraries under it is bound here, so a missing
		// one fails this load instead of a call later
		void *library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
		if(library == nullptr) return {nullptr, keep(dlerror())};
		void *found = dlsym(library, entry.c_str());
		if(found == nullptr) return {nullptr, keep(dlerror())};
		const void *table = reinterpret_cast<const void *(*)()>(found)();
		return {table, table != nullptr ? nullptr : "the library has no table"};
	} catch(const std::bad_alloc &) {
		return {nullptr, "out of memory"};
	}
}

#endif

void logLibraryFailure(const char *function, const LibraryName &name, const char *reason) {
	Log::printf(Log::Error, "%s: can't load %s: %s\n", function, name.wraps, reason);
}

std::string libraryFailure(const LibraryName &name, const char *reason) {
	return std::string("can't load ") + name.wraps + ": " + reason;
}

} // namespace Kalvoren
