#include "source/FileWriter.h"

#include "source/Aside.h"
#include "source/Interrupt.h"

#include <Kalvoren/Log.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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

// Whether a file system writes a block that a file overwrites anew, so that writing over a file
// takes free room however many blocks it has: btrfs, bcachefs and ZFS always copy on write, NILFS2
// logs every write and keeps the old blocks in its checkpoints, and XFS and OCFS2 copy the blocks
// that a file shares with a reflinked copy, which its file system type can't tell.
bool writesAnew(const struct statfs &system) {
	switch(static_cast<unsigned long>(system.f_type) & 0xffffffffu) {
		case 0x9123683e: // btrfs
		case 0xca451a4e: // bcachefs
		case 0x2fc12fc1: // ZFS
		case 0x3434:     // NILFS2
		case 0x58465342: // XFS
		case 0x7461636f: // OCFS2
			return true;
		default: return false;
	}
}

// Whether the file system has free room for size bytes, in its blocks.
bool hasRoom(const struct statfs &system, uint64_t size) {
	uint64_t block = static_cast<uint64_t>(system.f_frsize != 0 ? system.f_frsize : system.f_bsize);
	return block != 0 && size / block + (size % block != 0) <= static_cast<uint64_t>(system.f_bavail);
}

// An exclusive flock lock, which belongs to the open file: a child forked while it is held shares it,
// so that a close alone would leave it held until the child ends. The process that took it lets it
// go as its save ends; a child that a fork made in the middle of the save (whose copy of the save
// goes on) leaves it to that process.
int lockExclusive(int descriptor, pid_t &locker) {
	int locked = lockForPeer(descriptor);
	if(locked == 0) locker = getpid();
	return locked;
}

int unlockAndClose(int descriptor, pid_t locker) {
	if(locker != 0 && locker == getpid()) flock(descriptor, LOCK_UN);
	return ::close(descriptor);
}

// Exclusive locks on folders, released as this ends. They are taken in the order of the folders'
// devices and inodes, so that two savers that lock some of the same folders never end up each
// waiting for the other.
class FolderLocks {
public:
	FolderLocks() = default;
	FolderLocks(const FolderLocks &) = delete;
	FolderLocks &operator=(const FolderLocks &) = delete;
	~FolderLocks() {
		for(const Held &held : locks) unlockAndClose(held.descriptor, held.locker);
	}

	// False where a signal whose handler raises ended a wait, with errno.
	bool lock(const std::vector<std::string> &folders) {
		for(const std::string &folder : folders) {
			// a lock on the folder itself, which leaves no file behind
			int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
			if(descriptor < 0) continue;
			struct stat info;
			bool known = fstat(descriptor, &info) != 0;
			for(const Held &held : locks) known |= held.device == info.st_dev && held.inode == info.st_ino;
			if(known) ::close(descriptor);
			else locks.push_back({info.st_dev, info.st_ino, descriptor});
		}
		std::sort(locks.begin(), locks.end(), [](const Held &a, const Held &b) { return a.device != b.device ? a.device < b.device : a.inode < b.inode; });
		for(Held &held : locks) {
			if(lockExclusive(held.descriptor, held.locker) != 0 && errno == EINTR) return false;
		}
		return true;
	}

private:
	struct Held {
		dev_t device;
		ino_t inode;
		int descriptor;
		pid_t locker = 0;
	};
	std::vector<Held> locks;
};

// The folder a file lies in.
std::string folderOf(const std::string &path) {
	size_t slash = path.find_last_of('/');
	if(slash == std::string::npos) return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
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
	existing = ::stat(target.c_str(), &info) == 0;
	if(existing && !S_ISREG(info.st_mode)) {
		// a pipe or a device takes the bytes as they come; a pipe's open waits for its reader, a
		// wait that a signal whose handler raises ends (the module's Ctrl-C)
		descriptor = openForPeer(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
		if(descriptor < 0) fail("can't create", errno);
		return;
	}
	// a file the process may not write stays as it is, as it would for a save in place
	if(existing && access(target.c_str(), W_OK) != 0) {
		fail("can't create", errno);
		return;
	}
	create(target, info.st_mode & 07777, info.st_uid, info.st_gid);
}

void FileWriter::create(const std::string &path, unsigned mode, unsigned owner, unsigned group) {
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
		// a folder that takes no new file, around a file that may be written: the bytes are kept
		// and written over it at commit (see reserve); opened for reading too where the process
		// may, for glibc's emulation of posix_fallocate, which reads what it reserves
		if(existing && (error == EACCES || error == EPERM)) {
			descriptor = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
			if(descriptor < 0 && (errno == EACCES || errno == EPERM)) descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
			in_place = descriptor >= 0;
			if(in_place) return;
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
	if(descriptor >= 0) {
		restoreSize();
		closeDescriptor();
	}
	if(!committed && !fresh.empty()) ::unlink(fresh.c_str());
	if(!kept.empty()) ::unlink(kept.c_str());
}

bool FileWriter::fail(const char *what, int error) {
	if(!failed) Log::printf(Log::Error, "%s: %s \"%s\": %s\n", function, what, name.c_str(), std::strerror(error));
	failed = true;
	return false;
}

bool FileWriter::write(const void *data, size_t size) {
	if(failed || finished || descriptor < 0) return false;
	const char *at = static_cast<const char *>(data);
	if(in_place) {
		try {
			pending.append(at, size);
		} catch(const std::exception &) {
			return fail("can't write", ENOMEM);
		}
		return true;
	}
	while(size != 0) {
		// a pipe's reader that reads nothing keeps a write waiting
		long long count = writeForPeer(descriptor, at, size);
		if(count <= 0) return fail("can't write", count < 0 ? errno : ENOSPC);
		at += count;
		size -= static_cast<size_t>(count);
	}
	return true;
}

bool FileWriter::finish() {
	if(finished || failed || descriptor < 0) return finished && !failed;
	finished = true;
	if(in_place) return reserve();
	// a file renamed over another before its bytes are on disk may leave neither after a crash (a
	// file system that can't tell when they are keeps them as it can)
	if(existing && !fresh.empty() && fsync(descriptor) != 0 && errno != EINVAL && errno != ENOTSUP) return fail("can't write", errno);
	if(closeDescriptor() != 0 && errno != EINTR) return fail("can't write", errno);
	return true;
}

int FileWriter::closeDescriptor() {
	int closed = unlockAndClose(descriptor, locker);
	descriptor = -1;
	locker = 0;
	return closed;
}

// A target written in place keeps every byte until the room for the whole new content is reserved,
// so that the writes that follow can only fail by a fault of the device; they wait for commit, so
// that a saver of several files has them all ready before any is written. From here until it is
// flushed the target is locked, so that saves in place of one file take turns: two at once would
// each cut it to their own size over the other's bytes.
bool FileWriter::reserve() {
	if(lockExclusive(descriptor, locker) != 0) return fail("can't lock", errno);
	struct stat old;
	if(fstat(descriptor, &old) != 0) return fail("can't write", errno);
	off_t size = static_cast<off_t>(pending.size());
	int error = 0;
	// posix_fallocate reserves nothing for the blocks the file has, and a file system that writes
	// them anew keeps the old ones until the new are on disk: its free room must hold all of them
	struct statfs system;
	if(fstatfs(descriptor, &system) != 0) error = errno;
	else if(size != 0 && writesAnew(system) && !hasRoom(system, static_cast<uint64_t>(size))) error = ENOSPC;
	if(error == 0 && size != 0) {
		do error = posix_fallocate(descriptor, 0, size);
		while(error == EINTR);
	}
	// a write past the file size limit fails inside the old file too, where nothing was reserved
	rlimit limit;
	if(error == 0 && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && static_cast<rlim_t>(size) > limit.rlim_cur) error = EFBIG;
	// a reservation past the old end (glibc's emulation writes zero bytes there; one that failed
	// may have kept part of it) makes the file longer until it is written
	struct stat now;
	if(fstat(descriptor, &now) == 0 && now.st_size > old.st_size) old_size = old.st_size;
	if(error == 0) return true;
	restoreSize();
	return fail("can't reserve room for", error);
}

void FileWriter::restoreSize() {
	if(old_size >= 0 && ftruncate(descriptor, static_cast<off_t>(old_size)) != 0) fail("can't restore the size of", errno);
	old_size = -1;
}

bool FileWriter::writeInPlace() {
	old_size = -1;
	off_t size = static_cast<off_t>(pending.size());
	for(off_t done = 0; done < size;) {
		ssize_t count = pwrite(descriptor, pending.data() + done, static_cast<size_t>(size - done), done);
		if(count < 0 && errno == EINTR) continue;
		if(count <= 0) return fail("can't write", count < 0 ? errno : ENOSPC);
		done += count;
	}
	if(ftruncate(descriptor, size) != 0) return fail("can't write", errno);
	if(fsync(descriptor) != 0 && errno != EINVAL && errno != ENOTSUP) return fail("can't write", errno);
	if(closeDescriptor() != 0 && errno != EINTR) return fail("can't write", errno);
	return true;
}

bool FileWriter::commit(bool keep) {
	if(!finish()) return false;
	if(committed) return true;
	if(in_place) return committed = writeInPlace();
	if(fresh.empty()) return committed = true;
	if(keep ? !placeKeeping() : std::rename(fresh.c_str(), target.c_str()) != 0) return fail("can't replace", errno);
	fresh.clear();
	return committed = true;
}

// Puts the new file in the target's place, the file it replaces kept by another name beside it: the
// two swap names at once, or, on a file system that swaps none, the old file steps aside first
// (the target is missing meanwhile). False with errno, everything as it was, when it fails.
bool FileWriter::placeKeeping() {
	restorable = true;
	if(existing) {
		if(renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
			kept.swap(fresh);
			return true;
		}
		if(errno != EINVAL && errno != ENOSYS && errno != ENOENT) return false;
		if(errno != ENOENT) {
			std::string aside = besideName(target, 0);
			if(std::rename(target.c_str(), aside.c_str()) == 0) kept = aside;
			else if(errno != ENOENT) return false;
		}
	}
	if(std::rename(fresh.c_str(), target.c_str()) == 0) return true;
	int error = errno;
	putBack();
	errno = error;
	return false;
}

void FileWriter::restore() {
	if(!committed || !restorable) return;
	committed = false;
	// where there was no file by its name, there is none again
	if(kept.empty()) ::unlink(target.c_str());
	else putBack();
}

void FileWriter::putBack() {
	if(kept.empty()) return;
	if(std::rename(kept.c_str(), target.c_str()) != 0) {
		Log::printf(Log::Error, "%s: can't put back \"%s\", which stays in \"%s\": %s\n", function, name.c_str(), kept.c_str(), std::strerror(errno));
	}
	kept.clear();
}

bool saveFile(const char *function, const char *name, const void *data, size_t size) {
	FileWriter file(function, name);
	return file.isOpened() && file.write(data, size) && file.commit();
}

bool commitTogether(std::initializer_list<FileWriter *> files) {
	for(FileWriter *file : files) {
		if(!file->finish()) return false;
	}
	// saves of one set of files take turns placing them, as two at once could each leave some of
	// them (the lock of a file written in place, from its finish on, keeps out other saves in place
	// of it, not a save that renames a new file over it)
	FolderLocks locks;
	if(files.size() > 1) {
		std::vector<std::string> folders;
		for(FileWriter *file : files) {
			if(!file->fresh.empty() || file->in_place) folders.push_back(folderOf(file->target));
		}
		if(!locks.lock(folders)) return (*files.begin())->fail("can't lock the folder of", errno);
	}
	// renames first, as those that follow can put them back; then the files written in place,
	// whose writes can only fail by a fault of the device once their room is reserved
	std::vector<FileWriter *> order;
	for(bool in_place : {false, true}) {
		for(FileWriter *file : files) {
			if(file->isInPlace() == in_place) order.push_back(file);
		}
	}
	for(size_t placed = 0; placed < order.size(); placed++) {
		if(order[placed]->commit(placed + 1 < order.size())) continue;
		while(placed != 0) order[--placed]->restore();
		return false;
	}
	return true;
}

} // namespace Kalvoren
