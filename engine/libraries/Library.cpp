#include "libraries/Library.h"
#include "source/EngineFolder.h"

#include <Kalvoren/Log.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <libintl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

namespace Kalvoren {

#if KALVOREN_FIRST_USE

namespace {

// Whether an error is a shortage that may pass: no descriptor or no memory free.
bool passing(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM; }

// Whether the loader failed for want of memory where it tells no error: memory for its own records,
// or room to map a file (which it had found whole). Its reason is in its catalogue's words.
bool loaderShortage(const char *reason) {
	size_t length = std::strlen(reason);
	for(const char *words : {"out of memory", "failed to map segment from shared object"}) {
		const char *said = dgettext("libc", words);
		size_t size = std::strlen(said);
		if(length >= size && std::strcmp(reason + length - size, said) == 0) return true;
	}
	return false;
}

// What one try to load a library gave: its table, or why not and whether that lasts.
struct Try {
	const void *table = nullptr;
	bool lasting = true;
};

// The loader maps a library's loadable segments from its file and reads them: one that lies past the
// end of a file cut short (a damaged install) ends the process with SIGBUS. A library of this
// machine's kind is measured against its file first; anything else is the loader's to judge. A file
// that cannot be opened for a passing reason is not judged at all: false, and the error in opening.
bool cutShort(const std::string &file, std::string &damage, int &opening) {
	opening = 0;
	int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
	if(fd < 0) {
		opening = errno;
		return false;
	}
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
	if(needed <= size) return false;
	damage = file + ": the file is cut short: its segments end past its " + std::to_string(size) + " bytes";
	return true;
}

Try tryLibrary(const LibraryName &name, LibraryFailure &failure) {
	auto fail = [&](const char *reason, bool lasting) {
		failure.text = reason != nullptr ? reason : "unknown reason";
		failure.reason = failure.text.c_str();
		return Try{nullptr, lasting};
	};
	try {
		std::string file = besideEngine(("libKalvoren" + std::string(name.name) + ".so").c_str());
		std::string entry = "kalvoren" + std::string(name.name) + "Library", damage;
		int opening = 0;
		if(cutShort(file, damage, opening)) return fail(damage.c_str(), true);
		if(passing(opening)) return fail((file + ": " + std::strerror(opening)).c_str(), false);
		// every function of the library and of the libraries under it is bound here, so a missing
		// one fails this load instead of a call later
		void *library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
		if(library == nullptr) {
			// the loader gives errno back as it found it; its reason sets errno to the error it met
			errno = 0;
			const char *reason = dlerror();
			int error = errno;
			return fail(reason, reason == nullptr || !(passing(error) || loaderShortage(reason)));
		}
		void *found = dlsym(library, entry.c_str());
		if(found == nullptr) return fail(dlerror(), true);
		const void *table = reinterpret_cast<const void *(*)()>(found)();
		return table != nullptr ? Try{table, true} : fail("the library has no table", true);
	} catch(const std::bad_alloc &) {
		failure.reason = "out of memory";
		return Try{nullptr, false};
	}
}

} // namespace

const void *loadLibrary(LibrarySlot &slot, const LibraryName &name, LibraryFailure &failure) noexcept {
	if(const char *reason = slot.lasting.load(std::memory_order_acquire)) {
		failure.reason = reason;
		return nullptr;
	}
	// one thread tries at a time, so a library is loaded once and a lasting reason kept once
	std::lock_guard<ForkLock> guard(slot.mutex);
	if(const void *table = slot.table.load(std::memory_order_acquire)) return table;
	if(const char *reason = slot.lasting.load(std::memory_order_acquire)) {
		failure.reason = reason;
		return nullptr;
	}
	Try loaded = tryLibrary(name, failure);
	if(loaded.table != nullptr) {
		slot.table.store(loaded.table, std::memory_order_release);
	} else if(loaded.lasting) {
		// the loader's own text is overwritten by its next error; without memory for a copy the
		// reason is not kept, and the next call tries again
		if(const char *kept = strdup(failure.reason)) {
			slot.lasting.store(kept, std::memory_order_release);
			failure.reason = kept;
		}
	}
	return loaded.table;
}

#endif

void logLibraryFailure(const char *function, const LibraryName &name, const char *reason) {
	Log::printf(Log::Error, "%s: can't load %s: %s\n", function, name.wraps, reason);
}

std::string libraryFailure(const LibraryName &name, const char *reason) {
	return std::string("can't load ") + name.wraps + ": " + reason;
}

} // namespace Kalvoren
