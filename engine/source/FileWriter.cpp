#include "source/FileWriter.h"

#include <Kalvoren/Log.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kalvoren {

namespace {

// The file a name ends at through its symbolic links; false with errno past too many of them.
bool followLinks(std::string &path) {
	for(int links = 0; links < 40; links++) {
		struct stat info;
		if(lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
		std::vector<char> link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 2);
		ssize_t size = readlink(path.c_str(), link.data(), link.size());
		if(size < 0) return false;
		// a link that grew meanwhile is read again
		if(static_cast<size_t>(size) >= link.size()) continue;
		std::string next(link.data(), static_cast<size_t>(size));
		if(next.empty() || next.front() != '/') {
			size_t slash = path.find_last_of('/');
			next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
		}
		path = std::move(next);
	}
	errno = ELOOP;
	return false;
}

// A name for a new file beside path that is unlikely to exist.
std::string besideName(const std::string &path, uint32_t attempt) {
	static std::atomic<uint32_t> counter{0};
	timespec now = {};
	clock_gettime(CLOCK_REALTIME, &now);
	uint64_t mark = (uint64_t(uint32_t(getpid())) << 32) ^ (uint64_t(counter.fetch_add(1)) << 20) ^ uint64_t(now.tv_nsec) ^ attempt;
	size_t slash = path.find_last_of('/');
	std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
	// the name of a file beside one of the longest names a folder takes is one too
	std::string base = (slash == std::string::npos ? path : path.substr(slash + 1)).substr(0, 200);
	char suffix[32];
	std::snprintf(suffix, sizeof(suffix), ".%012" PRIx64 ".part", mark & uint64_t(0xffffffffffff));
	return folder + "." + base + suffix;
}

} // namespace

FileWriter::FileWriter(const char *function, const char *name) : function(function), name(name != nullptr ? name : "") {
	if(name == nullptr || *name == '\0') {
		fail("can't create", ENOENT);
		return;
	}
	target = name;
	if(!followLinks(target)) {
		fail("can't create", errno);
		return;
	}
	struct stat info;
	bool existing = ::stat(target.c_str(), &info) == 0;
	if(existing && !S_ISREG(info.st_mode)) {
		// a pipe or a device takes the bytes as they come
		descriptor = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
		if(descriptor < 0) fail("can't create", errno);
		return;
	}
	// a file the process may not write stays as it is, as it would for a save in place
	if(existing && access(target.c_str(), W_OK) != 0) {
		fail("can't create", errno);
		return;
	}
	create(target, existing, info.st_mode & 07777, info.st_uid, info.st_gid);
}

void FileWriter::create(const std::string &path, bool existing, unsigned mode, unsigned owner, unsigned group) {
	int error = 0;
	for(uint32_t attempt = 0; attempt < 64 && descriptor < 0; attempt++) {
		fresh = besideName(path, attempt);
		// a new target gets what the process's umask leaves of 0666, as a file that fopen makes
		descriptor = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existing ? 0600 : 0666);
		error = errno;
		if(descriptor < 0 && error != EEXIST) break;
	}
	if(descriptor < 0) {
		fresh.clear();
		// a folder that takes no new file, around a file that may be written: written in place
		if(existing && (error == EACCES || error == EPERM)) {
			descriptor = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
			if(descriptor >= 0) return;
			error = errno;
		}
		fail("can't create", error);
		return;
	}
	if(existing) {
		// the owner is kept where the process may keep it; elsewhere the file is the process's
		if(fchown(descriptor, owner, group) != 0 && errno != EPERM) fail("can't keep the owner of", errno);
		else if(fchmod(descriptor, mode) != 0) fail("can't keep the permissions of", errno);
	}
}

FileWriter::~FileWriter() {
	if(descriptor >= 0) ::close(descriptor);
	if(!committed && !fresh.empty()) ::unlink(fresh.c_str());
}

bool FileWriter::fail(const char *what, int error) {
	if(!failed) Log::printf(Log::Error, "%s: %s \"%s\": %s\n", function, what, name.c_str(), std::strerror(error));
	failed = true;
	return false;
}

bool FileWriter::write(const void *data, size_t size) {
	if(failed || finished || descriptor < 0) return false;
	const char *at = static_cast<const char *>(data);
	while(size != 0) {
		ssize_t count = ::write(descriptor, at, size);
		if(count < 0 && errno == EINTR) continue;
		if(count <= 0) return fail("can't write", count < 0 ? errno : ENOSPC);
		at += count;
		size -= static_cast<size_t>(count);
	}
	return true;
}

bool FileWriter::finish() {
	if(finished || failed || descriptor < 0) return finished && !failed;
	finished = true;
	// a file renamed over the target before its bytes are on disk may lose them to a crash (a file
	// system that can't tell when they are keeps them as it can)
	if(!fresh.empty() && fsync(descriptor) != 0 && errno != EINVAL && errno != ENOTSUP) return fail("can't write", errno);
	int closed = ::close(descriptor);
	descriptor = -1;
	if(closed != 0 && errno != EINTR) return fail("can't write", errno);
	return true;
}

bool FileWriter::commit() {
	if(!finish()) return false;
	if(committed || fresh.empty()) return committed = true;
	if(std::rename(fresh.c_str(), target.c_str()) != 0) return fail("can't replace", errno);
	return committed = true;
}

bool saveFile(const char *function, const char *name, const void *data, size_t size) {
	FileWriter file(function, name);
	return file.isOpened() && file.write(data, size) && file.commit();
}

} // namespace Kalvoren
