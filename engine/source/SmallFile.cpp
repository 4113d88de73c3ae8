#include "source/SmallFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kalvoren {

bool readSmallFile(const char *name, size_t limit, std::string &text) {
	struct Descriptor {
		int fd;
		~Descriptor() {
			if(fd >= 0) ::close(fd);
		}
	} file{name != nullptr ? ::open(name, O_RDONLY | O_CLOEXEC) : -1};
	struct stat info;
	// a folder opens, and its first read fails
	if(file.fd < 0 || fstat(file.fd, &info) != 0 || S_ISDIR(info.st_mode)) return false;
	text.clear();
	char block[1 << 16];
	while(text.size() <= limit) {
		ssize_t count = ::read(file.fd, block, sizeof(block));
		if(count < 0 && errno == EINTR) continue;
		if(count <= 0) break;
		text.append(block, size_t(count));
	}
	return true;
}

} // namespace Kalvoren
