#include "FileReader.h"

#include <Kalvoren/File.h>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<void (*)(const char *)> opened_hook{nullptr};

} // namespace

extern "C" void kalvoren_file_opened(void (*hook)(const char *name)) { opened_hook.store(hook); }

namespace Kalvoren {

FileReader::FileReader(const char *name) {
	if(name == nullptr) return;
	descriptor = ::open(name, O_RDONLY | O_CLOEXEC);
	if(descriptor < 0) return;
	struct stat info;
	if(fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
		regular = true;
		expected = static_cast<size_t>(info.st_size);
	}
	if(void (*hook)(const char *) = opened_hook.load()) hook(name);
}

FileReader::~FileReader() {
	if(descriptor >= 0) ::close(descriptor);
}

size_t FileReader::read(void *dest, size_t size) {
	if(descriptor < 0 || error || size == 0) return 0;
	ssize_t count;
	do {
		count = ::read(descriptor, dest, size);
	} while(count < 0 && errno == EINTR);
	if(count < 0 || (count == 0 && regular && done < expected)) {
		error = true;
		return 0;
	}
	done += static_cast<size_t>(count);
	return static_cast<size_t>(count);
}

size_t FileReader::readFull(void *dest, size_t size) {
	size_t ret = 0;
	while(ret < size) {
		size_t count = read(static_cast<uint8_t *>(dest) + ret, size - ret);
		if(count == 0) break;
		ret += count;
	}
	return ret;
}

} // namespace Kalvoren
