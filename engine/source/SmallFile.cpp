#include "source/SmallFile.h"

#include "source/Aside.h"
#include "source/Interrupt.h"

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
	} file{-1};
	// a pipe's open waits for its writer, and its reads for what it writes: a signal whose handler
	// raises (the module's Ctrl-C) ends either wait
	if(name != nullptr) file.fd = openForPeer(name, O_RDONLY);
	struct stat info;
	// a folder opens, and its first read fails
	if(file.fd < 0 || fstat(file.fd, &info) != 0 || S_ISDIR(info.st_mode)) return false;
	text.clear();
	char block[1 << 16];
	while(text.size() <= limit) {
		long long count = readForPeer(file.fd, block, sizeof(block));
		// a read that failed (or was ended) gives no text cut short as if it were whole
		if(count < 0) return false;
		if(count == 0) break;
		text.append(block, size_t(count));
	}
	return true;
}

} // namespace Kalvoren
