#include <Kalvoren/Directory.h>
#include <Kalvoren/Journal.h>

#include "source/Plain.h"

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <new>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace Kalvoren {

namespace {

// Names kept end to end in one block, each ended by a NUL: a listing of thousands of entries is
// two allocations, not thousands.
class Names {
public:
	void add(const std::string &relative, const char *name) {
		size_t at = text.size(), length = std::strlen(name);
		if(at + relative.size() + length + 17 > UINT32_MAX) throw std::length_error("listing too large");
		offsets.push_back(static_cast<uint32_t>(at));
		text.resize(at + relative.size() + length + 1);
		char *out = text.data() + at;
		if(!relative.empty()) std::memcpy(out, relative.data(), relative.size());
		std::memcpy(out + relative.size(), name, length + 1);
	}
	// Room for the names of a folder that takes size bytes on disk.
	void reserve(size_t size) {
		size = std::min<size_t>(size, 1u << 24);
		text.reserve(size);
		offsets.reserve(size / 16);
	}
	// By their bytes as unsigned chars, as strcmp orders them. The first sixteen bytes of each
	// name, read as two big-endian words, decide almost every comparison without reaching the text;
	// the block ends with sixteen NULs, so the words read at a name's end stay inside it.
	void sort() {
		struct Entry {
			uint64_t first, second;
			uint32_t offset;
			bool longer;  // the name goes on past its sixteenth byte
		};
		text.append(16, '\0');
		const char *base = text.data();
		// one scratch block per thread, kept for the next listing, unless it grew large
		static thread_local std::vector<Entry> scratch;
		std::vector<Entry> &entries = scratch;
		entries.resize(offsets.size());
		for(size_t i = 0; i < offsets.size(); i++) {
			bool first_ended = false, second_ended = true;
			Entry &entry = entries[i];
			entry.offset = offsets[i];
			entry.first = key(word(base + entry.offset), first_ended);
			entry.second = first_ended ? 0 : key(word(base + entry.offset + 8), second_ended);
			entry.longer = !first_ended && !second_ended;
		}
		std::sort(entries.begin(), entries.end(), [base](const Entry &a, const Entry &b) {
			if(a.first != b.first) return a.first < b.first;
			if(a.second != b.second) return a.second < b.second;
			return a.longer && b.longer && std::strcmp(base + a.offset + 16, base + b.offset + 16) < 0;
		});
		for(size_t i = 0; i < offsets.size(); i++) offsets[i] = entries[i].offset;
		if(entries.capacity() > (1u << 16)) std::vector<Entry>().swap(entries);
		text.resize(text.size() - 16);
	}
	void clear() {
		std::string().swap(text);
		std::vector<uint32_t>().swap(offsets);
	}
	size_t size() const { return offsets.size(); }
	const char *operator[](size_t index) const { return text.data() + offsets[index]; }

private:
	static uint64_t word(const char *at) {
		uint64_t value;
		std::memcpy(&value, at, sizeof(value));
		return value;
	}
	// The bytes up to the first NUL of a little-endian word, in big-endian order (the bytes after
	// the NUL, which belong to the next name, cleared).
	static uint64_t key(uint64_t value, bool &ended) {
		uint64_t zero = (value - 0x0101010101010101ull) & ~value & 0x8080808080808080ull;
		ended = zero != 0;
		if(ended) {
			unsigned bits = static_cast<unsigned>(__builtin_ctzll(zero)) + 1;
			value &= bits >= 64 ? ~0ull : (1ull << bits) - 1;
		}
		return __builtin_bswap64(value);
	}

	std::string text;
	std::vector<uint32_t> offsets;
};

struct DirectoryObject : SharedObject {
	std::string name;
	std::string prefix; // the folder's path with a separator after it, for the listed names
	bool opened = false;
	Names files;
	Names directories;

	SharedObject *clone() const override {
		DirectoryObject *ret = new DirectoryObject();
		ret->name = name;
		ret->prefix = prefix;
		ret->opened = opened;
		ret->files = files;
		ret->directories = directories;
		return ret;
	}

	std::string path(const Names &list, uint32_t index) const { return index < list.size() ? prefix + list[index] : std::string(); }
};

// What stat tells of a path (links followed); false for a path that does not exist.
struct Status {
	mode_t mode = 0;
	uint64_t size = 0;
	int64_t atime = 0;
	int64_t mtime = 0;
	int64_t ctime = 0; // birth where the file system keeps it, else the last status change
};

bool status(const char *path, Status &ret) {
	if(path == nullptr || *path == '\0') return false;
	struct statx stx = {};
	if(statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) return false;
	ret.mode = stx.stx_mode;
	ret.size = stx.stx_size;
	ret.atime = stx.stx_atime.tv_sec;
	ret.mtime = stx.stx_mtime.tv_sec;
	ret.ctime = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : stx.stx_ctime.tv_sec;
	return true;
}

uint64_t seconds(int64_t time) { return time > 0 ? static_cast<uint64_t>(time) : 0; }

Directory::Attributes attributes(const char *path) {
	Status s;
	if(!status(path, s)) return Directory::AttributeNone;
	uint32_t ret = Directory::AttributeNone;
	if(s.mode & S_IRUSR) ret |= Directory::AttributeRead;
	if(s.mode & S_IWUSR) ret |= Directory::AttributeWrite;
	if(s.mode & S_IXUSR) ret |= Directory::AttributeExecute;
	const char *base = std::strrchr(path, '/');
	base = (base != nullptr) ? base + 1 : path;
	if(base[0] == '.' && base[1] != '\0' && !(base[1] == '.' && base[2] == '\0')) ret |= Directory::AttributeHidden;
	return static_cast<Directory::Attributes>(ret);
}

uint64_t mtime(const char *path) {
	Status s;
	return status(path, s) ? seconds(s.mtime) : 0;
}
uint64_t atime(const char *path) {
	Status s;
	return status(path, s) ? seconds(s.atime) : 0;
}
uint64_t ctime(const char *path) {
	Status s;
	return status(path, s) ? seconds(s.ctime) : 0;
}
size_t fileSize(const char *path) {
	Status s;
	return status(path, s) && S_ISREG(s.mode) ? static_cast<size_t>(s.size) : 0;
}

Array<String> toArray(const Names &list) {
	Array<String> ret(static_cast<uint32_t>(list.size()));
	if(ret.get() == nullptr) return Array<String>();
	for(uint32_t i = 0; i < ret.size(); i++) ret[i].copy(list[i]);
	return ret;
}

// A descriptor or a folder stream that is closed on every path, exceptions included.
struct Descriptor {
	int fd;
	~Descriptor() {
		if(fd >= 0) close(fd);
	}
};
struct FolderCloser {
	void operator()(DIR *folder) const { closedir(folder); }
};

// Lists one open folder (taking its descriptor): files and folders (links by their targets) into
// the listing, and the real sub-folders, to be entered with children, into more.
void listFolder(int fd, const std::string &relative, DirectoryObject &object, std::vector<std::string> *more) {
	std::unique_ptr<DIR, FolderCloser> folder(fdopendir(fd));
	if(folder == nullptr) {
		close(fd);
		return;
	}
	// the opened folder's size on disk foretells the room its names take
	struct stat st = {};
	if(relative.empty() && fstat(fd, &st) == 0 && st.st_size > 0) object.files.reserve(static_cast<size_t>(st.st_size));
	while(dirent *entry = readdir(folder.get())) {
		const char *name = entry->d_name;
		if(name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
		unsigned char type = entry->d_type;
		bool link = type == DT_LNK;
		if(type == DT_UNKNOWN || link) {
			// the type of what the entry names, and whether it is a link itself
			if(type == DT_UNKNOWN) {
				if(fstatat(dirfd(folder.get()), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
				link = S_ISLNK(st.st_mode);
			}
			if(link && fstatat(dirfd(folder.get()), name, &st, 0) != 0) continue;
			type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
		}
		if(type == DT_REG) {
			object.files.add(relative, name);
		} else if(type == DT_DIR) {
			object.directories.add(relative, name);
			if(more != nullptr && !link) more->push_back(relative + name);
		}
	}
}

// Fills the listing; false when the folder cannot be read. Sub-folders are entered one after the
// other from the opened folder, so deep trees hold one descriptor at a time.
bool list(DirectoryObject &object, const char *name, bool children) {
	Descriptor root{open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
	if(root.fd < 0) return false;
	int fd = fcntl(root.fd, F_DUPFD_CLOEXEC, 0);
	if(fd < 0) return false;
	std::vector<std::string> pending;
	listFolder(fd, std::string(), object, children ? &pending : nullptr);
	while(!pending.empty()) {
		std::string relative = std::move(pending.back());
		pending.pop_back();
		// a folder that went away or cannot be read is left out
		fd = openat(root.fd, relative.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		if(fd >= 0) listFolder(fd, relative + "/", object, &pending);
	}
	object.files.sort();
	object.directories.sort();
	object.name = name;
	object.prefix = name;
	if(object.prefix.back() != '/') object.prefix += '/';
	object.opened = true;
	return true;
}

void copyTimes(const std::string &from, const std::string &to) {
	struct stat s = {};
	if(lstat(from.c_str(), &s) != 0) return;
	timespec times[2] = {s.st_atim, s.st_mtim};
	utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

bool isFolder(const char *path) {
	struct stat s = {};
	return path != nullptr && stat(path, &s) == 0 && S_ISDIR(s.st_mode);
}

// A path from the environment when it is set and absolute.
const char *environmentPath(const char *name) {
	const char *value = std::getenv(name);
	return (value != nullptr && value[0] == '/') ? value : nullptr;
}

String withoutSeparator(std::string path) {
	while(path.size() > 1 && path.back() == '/') path.pop_back();
	return String(path.c_str(), static_cast<uint32_t>(path.size()));
}

std::string home() {
	if(const char *value = environmentPath("HOME")) return value;
	passwd entry = {};
	passwd *found = nullptr;
	std::vector<char> buffer(16384);
	if(getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr && found->pw_dir != nullptr) {
		return found->pw_dir;
	}
	return "/";
}

// Copies a regular file as std::filesystem::copy_file does (a target that is there is replaced only
// where replace says and when it is another regular file; the copy takes the file's mode), through
// descriptors that are close-on-exec, which the library's are not: a program that another thread
// starts during the copy of a large file would hold both files open.
bool copyRegularFile(const char *from, const char *to, bool replace) {
	struct stat source = {}, target = {};
	if(stat(from, &source) != 0 || !S_ISREG(source.st_mode)) return false;
	if(stat(to, &target) == 0) {
		if(!replace || !S_ISREG(target.st_mode) || (target.st_dev == source.st_dev && target.st_ino == source.st_ino)) return false;
	} else if(errno != ENOENT && errno != ENOTDIR) {
		return false;
	}
	Descriptor in{open(from, O_RDONLY | O_CLOEXEC)};
	if(in.fd < 0 || fstat(in.fd, &source) != 0) return false;
	Descriptor out{open(to, O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL), S_IWUSR)};
	if(out.fd < 0 || fchmod(out.fd, source.st_mode) != 0) return false;
	// the kernel copies where it can, else the bytes pass through here
	off_t left = source.st_size;
	while(left > 0) {
		ssize_t sent = sendfile(out.fd, in.fd, nullptr, size_t(left));
		if(sent < 0 && errno == EINTR) continue;
		if(sent < 0 && (errno == EINVAL || errno == ENOSYS) && left == source.st_size) break;
		if(sent <= 0) return false;
		left -= sent;
	}
	if(left > 0) {
		char block[1 << 16];
		for(;;) {
			ssize_t count = read(in.fd, block, sizeof(block));
			if(count < 0 && errno == EINTR) continue;
			if(count < 0) return false;
			if(count == 0) break;
			for(ssize_t done = 0; done < count;) {
				ssize_t written = write(out.fd, block + done, size_t(count - done));
				if(written < 0 && errno == EINTR) continue;
				if(written <= 0) return false;
				done += written;
			}
		}
	}
	int fd = out.fd;
	out.fd = -1;
	return close(fd) == 0;
}

// The engine's failure results for the calls that can run out of memory inside the library.
template <class Result, class Call> Result guarded(Result failure, Call call) {
	try {
		return call();
	} catch(const std::bad_alloc &) {
		return failure;
	} catch(const std::length_error &) {
		return failure;
	}
}

} // namespace

Directory::Directory() : HandleBase(new DirectoryObject()) {}

Directory Directory::clonePtr() const {
	DirectoryObject *object = get<DirectoryObject>();
	return guarded(Directory(nullptr), [&] { return Directory(object != nullptr ? object->clone() : nullptr); });
}

bool Directory::open(const char *name, bool children) {
	Journal::record("Directory::open(%s, %u)", name != nullptr ? name : "", children ? 1u : 0u);
	return openFolder(name, children);
}

bool Directory::open(const String &name, bool children) {
	Journal::record("Directory::open(String %s, %u)", name.get(), children ? 1u : 0u);
	return openFolder(plainText(name), children);
}

bool Directory::openFolder(const char *name, bool children) {
	DirectoryObject *object = get<DirectoryObject>();
	if(object == nullptr) return false;
	close();
	if(name == nullptr || *name == '\0') return false;
	// a listing that failed part of the way, also by an exception, leaves nothing behind
	if(guarded(false, [&] { return list(*object, name, children); })) return true;
	close();
	return false;
}

void Directory::close() {
	DirectoryObject *object = get<DirectoryObject>();
	if(object == nullptr) return;
	object->opened = false;
	object->name.clear();
	object->prefix.clear();
	object->files.clear();
	object->directories.clear();
}

bool Directory::isOpened() const {
	DirectoryObject *object = get<DirectoryObject>();
	return object != nullptr && object->opened;
}

String Directory::getName() const {
	DirectoryObject *object = get<DirectoryObject>();
	return object != nullptr ? String(object->name.c_str(), static_cast<uint32_t>(object->name.size())) : String();
}

uint32_t Directory::getNumFiles() const {
	DirectoryObject *object = get<DirectoryObject>();
	return object != nullptr ? static_cast<uint32_t>(object->files.size()) : 0;
}

uint32_t Directory::getNumDirectories() const {
	DirectoryObject *object = get<DirectoryObject>();
	return object != nullptr ? static_cast<uint32_t>(object->directories.size()) : 0;
}

String Directory::getFileName(uint32_t index) const {
	DirectoryObject *object = get<DirectoryObject>();
	return (object != nullptr && index < object->files.size()) ? String(object->files[index]) : String();
}

String Directory::getDirectoryName(uint32_t index) const {
	DirectoryObject *object = get<DirectoryObject>();
	return (object != nullptr && index < object->directories.size()) ? String(object->directories[index]) : String();
}

Array<String> Directory::getFiles() const {
	DirectoryObject *object = get<DirectoryObject>();
	return object != nullptr ? toArray(object->files) : Array<String>();
}

Array<String> Directory::getDirectories() const {
	DirectoryObject *object = get<DirectoryObject>();
	return object != nullptr ? toArray(object->directories) : Array<String>();
}

// The index forms ask the static forms about the listed path.
#define KALVOREN_DIRECTORY_INDEXED(TYPE, NAME, LIST, STATIC) \
	TYPE Directory::NAME(uint32_t index) const { \
		DirectoryObject *object = get<DirectoryObject>(); \
		if(object == nullptr) return TYPE(); \
		return guarded(TYPE(), [&] { \
			std::string path = object->path(object->LIST, index); \
			return path.empty() ? TYPE() : STATIC(path.c_str()); \
		}); \
	}
KALVOREN_DIRECTORY_INDEXED(Directory::Attributes, getFileAttributes, files, attributes)
KALVOREN_DIRECTORY_INDEXED(uint64_t, getFileMTime, files, mtime)
KALVOREN_DIRECTORY_INDEXED(uint64_t, getFileATime, files, atime)
KALVOREN_DIRECTORY_INDEXED(uint64_t, getFileCTime, files, ctime)
KALVOREN_DIRECTORY_INDEXED(size_t, getFileSize, files, fileSize)
KALVOREN_DIRECTORY_INDEXED(Directory::Attributes, getDirectoryAttributes, directories, attributes)
KALVOREN_DIRECTORY_INDEXED(uint64_t, getDirectoryCTime, directories, ctime)
#undef KALVOREN_DIRECTORY_INDEXED

uint32_t Directory::getDirectorySize(uint32_t index) const {
	DirectoryObject *object = get<DirectoryObject>();
	if(object == nullptr || index >= object->directories.size()) return 0;
	return guarded(0u, [&] {
		std::error_code ec;
		uint32_t count = 0;
		fs::directory_iterator it(object->path(object->directories, index), ec);
		for(; !ec && it != fs::directory_iterator(); it.increment(ec)) count++;
		return count;
	});
}

Directory::Attributes Directory::getFileAttributes(const char *name) { return attributes(name); }
uint64_t Directory::getFileMTime(const char *name) { return mtime(name); }
uint64_t Directory::getFileATime(const char *name) { return atime(name); }
uint64_t Directory::getFileCTime(const char *name) { return ctime(name); }
size_t Directory::getFileSize(const char *name) { return fileSize(name); }
size_t Directory::getFileSize(const String &name) { return fileSize(plainText(name)); }

bool Directory::isFile(const char *name) {
	Status s;
	return status(name, s) && S_ISREG(s.mode);
}
bool Directory::isFile(const String &name) { return isFile(plainText(name)); }

bool Directory::setFileAttributes(const char *name, Attributes attributes) {
	Journal::record("Directory::setFileAttributes(%s, %u)", name != nullptr ? name : "", static_cast<uint32_t>(attributes));
	struct stat s = {};
	if(name == nullptr || stat(name, &s) != 0) return false;
	mode_t mode = s.st_mode & 07777 & ~static_cast<mode_t>(S_IRWXU);
	if(attributes & AttributeRead) mode |= S_IRUSR;
	if(attributes & AttributeWrite) mode |= S_IWUSR;
	if(attributes & AttributeExecute) mode |= S_IXUSR;
	return chmod(name, mode) == 0;
}

bool Directory::setFileMTime(const char *name, uint64_t time) {
	Journal::record("Directory::setFileMTime(%s, %llu)", name != nullptr ? name : "", static_cast<unsigned long long>(time));
	if(name == nullptr || time > static_cast<uint64_t>(INT64_MAX)) return false;
	timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(time), 0}};
	return utimensat(AT_FDCWD, name, times, 0) == 0;
}

bool Directory::removeFile(const char *name) {
	Journal::record("Directory::removeFile(%s)", name != nullptr ? name : "");
	return name != nullptr && !isFolder(name) && unlink(name) == 0;
}
bool Directory::removeFile(const String &name) { return removeFile(plainText(name)); }

bool Directory::copyFile(const char *name, const char *new_name, bool attributes) {
	Journal::record("Directory::copyFile(%s, %s, %u)", name != nullptr ? name : "", new_name != nullptr ? new_name : "", attributes ? 1u : 0u);
	if(name == nullptr || new_name == nullptr || !isFile(name)) return false;
	return guarded(false, [&] {
		if(!copyRegularFile(name, new_name, true)) return false;
		if(attributes) copyTimes(name, new_name);
		return true;
	});
}
bool Directory::copyFile(const String &name, const String &new_name, bool attributes) {
	return copyFile(plainText(name), plainText(new_name), attributes);
}

bool Directory::isDirectory(const char *name) { return isFolder(name); }
bool Directory::isDirectory(const String &name) { return isFolder(plainText(name)); }

bool Directory::changeDirectory(const char *name) {
	Journal::record("Directory::changeDirectory(%s)", name != nullptr ? name : "");
	return name != nullptr && chdir(name) == 0;
}
bool Directory::changeDirectory(const String &name) { return changeDirectory(plainText(name)); }

bool Directory::createDirectory(const char *name, bool children) {
	Journal::record("Directory::createDirectory(%s, %u)", name != nullptr ? name : "", children ? 1u : 0u);
	if(name == nullptr || *name == '\0') return false;
	return guarded(false, [&] {
		std::error_code ec;
		if(children) fs::create_directories(name, ec);
		else fs::create_directory(name, ec);
		return isFolder(name);
	});
}
bool Directory::createDirectory(const String &name, bool children) { return createDirectory(plainText(name), children); }

bool Directory::removeDirectory(const char *name, bool children) {
	Journal::record("Directory::removeDirectory(%s, %u)", name != nullptr ? name : "", children ? 1u : 0u);
	struct stat s = {};
	if(name == nullptr || lstat(name, &s) != 0 || !S_ISDIR(s.st_mode)) return false;
	if(!children) return rmdir(name) == 0;
	return guarded(false, [&] {
		// the root of the file system is never emptied, as rm keeps it
		std::error_code ec;
		if(fs::canonical(name, ec) == fs::path("/") || ec) return false;
		fs::remove_all(name, ec);
		return !ec;
	});
}
bool Directory::removeDirectory(const String &name, bool children) { return removeDirectory(plainText(name), children); }

bool Directory::copyDirectory(const char *name, const char *new_name, bool attributes) {
	Journal::record("Directory::copyDirectory(%s, %s, %u)", name != nullptr ? name : "", new_name != nullptr ? new_name : "", attributes ? 1u : 0u);
	if(name == nullptr || new_name == nullptr || !isFolder(name)) return false;
	return guarded(false, [&] {
		std::error_code ec;
		if(fs::symlink_status(new_name, ec).type() != fs::file_type::not_found) return false;
		// a copy inside its own source would copy itself without end
		std::string from = (fs::canonical(name, ec) / "").string();
		if(ec) return false;
		std::string to = (fs::weakly_canonical(new_name, ec) / "").string();
		if(ec || to.compare(0, from.size(), from) == 0) return false;
		if(!fs::create_directory(new_name, ec) || ec) return false;
		// folders, files and links; pipes, sockets and devices are left out as in a listing
		std::vector<std::pair<std::string, std::string>> folders = {{name, new_name}};
		fs::recursive_directory_iterator it(name, ec);
		for(; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
			fs::path target = fs::path(new_name) / it->path().lexically_relative(name);
			std::error_code type_ec;
			if(it->is_symlink(type_ec)) {
				fs::copy_symlink(it->path(), target, ec);
			} else if(it->is_directory(type_ec)) {
				fs::create_directory(target, ec);
				folders.emplace_back(it->path().string(), target.string());
				continue;
			} else if(it->is_regular_file(type_ec)) {
				if(!copyRegularFile(it->path().c_str(), target.c_str(), false)) return false;
			} else {
				continue;
			}
			if(ec) return false;
			if(attributes) copyTimes(it->path().string(), target.string());
		}
		if(ec) return false;
		// a folder's times change while it fills, so they are copied last, innermost first
		for(auto folder = folders.rbegin(); attributes && folder != folders.rend(); ++folder) copyTimes(folder->first, folder->second);
		return true;
	});
}
bool Directory::copyDirectory(const String &name, const String &new_name, bool attributes) {
	return copyDirectory(plainText(name), plainText(new_name), attributes);
}

bool Directory::rename(const char *name, const char *new_name) {
	Journal::record("Directory::rename(%s, %s)", name != nullptr ? name : "", new_name != nullptr ? new_name : "");
	if(name == nullptr || new_name == nullptr || *name == '\0' || *new_name == '\0') return false;
	if(renameat2(AT_FDCWD, name, AT_FDCWD, new_name, RENAME_NOREPLACE) == 0) return true;
	if(errno != EINVAL && errno != ENOSYS) return false;
	// a file system without the no-replace rename: test first, then rename
	struct stat s = {};
	if(lstat(new_name, &s) == 0 || errno != ENOENT) return false;
	return std::rename(name, new_name) == 0;
}
bool Directory::rename(const String &name, const String &new_name) { return rename(plainText(name), plainText(new_name)); }

String Directory::getCurrentDirectory() {
	return guarded(String(), [] {
		std::error_code ec;
		fs::path path = fs::current_path(ec);
		return ec ? String() : withoutSeparator(path.string());
	});
}

String Directory::getHomeDirectory() {
	return guarded(String(), [] { return withoutSeparator(home()); });
}

String Directory::getTempDirectory() {
	return guarded(String(), [] {
		const char *value = environmentPath("TMPDIR");
		return withoutSeparator(value != nullptr ? value : "/tmp");
	});
}

String Directory::getConfigDirectory() {
	return guarded(String(), [] {
		const char *value = environmentPath("XDG_CONFIG_HOME");
		return withoutSeparator(value != nullptr ? std::string(value) : home() + "/.config");
	});
}

String Directory::getDocumentsDirectory() {
	return guarded(String(), [] {
		const char *value = environmentPath("XDG_DOCUMENTS_DIR");
		return withoutSeparator(value != nullptr ? std::string(value) : home() + "/Documents");
	});
}

Array<String> Directory::getDriveNames() {
	Array<String> ret;
	ret.append(String("/"));
	return ret;
}

} // namespace Kalvoren
