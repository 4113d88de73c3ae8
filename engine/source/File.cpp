#include <Kalvoren/File.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Kalvoren {

class FileObject : public StreamObject {
public:
	FileObject() = default;
	~FileObject() override { close(); }

	FileObject *clone() const override {
		FileObject *ret = new(std::nothrow) FileObject();
		if(ret != nullptr) ret->name = name;
		return ret;
	}
	void release() override { close(); }

	bool isOpened() const override { return file != nullptr; }
	bool isAvailable() const override {
		if(file == nullptr) return false;
		if(pipe) return !std::feof(file);
		return tell() < getSize();
	}
	size_t getSize() const override {
		struct stat info;
		if(file == nullptr || pipe || fstat(fileno(file), &info) != 0) return 0;
		// what is written but still in the stdio buffer counts too
		off_t position = ftello(file);
		return static_cast<size_t>(std::max<off_t>(info.st_size, position));
	}

	size_t tell() const override {
		if(file == nullptr || pipe) return 0;
		off_t position = ftello(file);
		return position >= 0 ? static_cast<size_t>(position) : 0;
	}
	bool seek(size_t offset) override { return offset <= static_cast<size_t>(INT64_MAX) && move(static_cast<off_t>(offset), SEEK_SET); }
	bool seekBack(size_t offset) override {
		size_t size = getSize();
		return offset <= size && move(static_cast<off_t>(size - offset), SEEK_SET);
	}
	bool seekCur(int64_t offset) override {
		if(file == nullptr || pipe) return false;
		off_t position = ftello(file);
		if(position < 0 || (offset < 0 && -(offset + 1) >= position)) return false;
		if(offset > 0 && static_cast<size_t>(position) + static_cast<uint64_t>(offset) > getSize()) return false;
		return move(offset, SEEK_CUR);
	}

	size_t read(void *dest, size_t size) override {
		if(file == nullptr || !turn(Reading)) return 0;
		size_t count = std::fread(dest, 1, size, file);
		if(count != size) std::clearerr(file);
		return count;
	}
	size_t write(const void *src, size_t size) override {
		if(file == nullptr || !turn(Writing)) return 0;
		size_t count = std::fwrite(src, 1, size, file);
		if(count != size) std::clearerr(file);
		return count;
	}
	bool flush() override { return file != nullptr && std::fflush(file) == 0; }

	void attach(FILE *opened, bool is_pipe, const char *file_name) {
		close();
		file = opened;
		pipe = is_pipe;
		last = Neither;
		name = file_name;
	}
	void close() {
		if(file == nullptr) return;
		if(pipe) pclose(file);
		else std::fclose(file);
		file = nullptr;
		pipe = false;
	}

private:
	enum Direction { Neither, Reading, Writing };

	// stdio needs a positioning call between reads and writes of one stream
	bool turn(Direction direction) {
		if(!pipe && last != Neither && last != direction && fseeko(file, 0, SEEK_CUR) != 0) return false;
		last = direction;
		return true;
	}

	// a seek past the end would leave a hole: refused, as for the other kinds
	bool move(off_t offset, int whence) {
		if(file == nullptr || pipe) return false;
		if(whence == SEEK_SET && static_cast<size_t>(offset) > getSize()) return false;
		last = Neither;
		return fseeko(file, offset, whence) == 0;
	}

	FILE *file = nullptr;
	bool pipe = false;
	Direction last = Neither;
};

namespace {

// Opens through fopen or popen with "e" after the mode's first letter, where both read it: the
// descriptor is close-on-exec from the start, so no program that another thread starts meanwhile
// holds it. A mode that either refuses stays refused.
template <class Open> FILE *openClosedOnExec(const char *mode, Open open) {
	try {
		std::string closing = mode;
		if(!closing.empty()) closing.insert(1, 1, 'e');
		return open(closing.c_str());
	} catch(const std::bad_alloc &) {
		return nullptr;
	}
}

} // namespace

File::File() : Stream(new(std::nothrow) FileObject()) {}

FileObject *File::getFile() const { return get<FileObject>(); }

File File::clonePtr() const {
	FileObject *object = getFile();
	return File(object != nullptr ? object->clone() : nullptr);
}

bool File::open(int32_t fd, const char *name, const char *mode) {
	FileObject *object = getFile();
	if(object == nullptr || fd < 0 || mode == nullptr) return false;
	// the file owns a copy of the descriptor: closing it must not close the caller's
	int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
	if(copy < 0) return false;
	FILE *file = fdopen(copy, mode);
	if(file == nullptr) {
		::close(copy);
		return false;
	}
	object->attach(file, false, name);
	return true;
}

bool File::open(const char *name, const char *mode) {
	FileObject *object = getFile();
	if(object == nullptr || name == nullptr || mode == nullptr) return false;
	FILE *file = openClosedOnExec(mode, [name](const char *closing) { return std::fopen(name, closing); });
	if(file == nullptr) return false;
	object->attach(file, false, name);
	return true;
}

bool File::open(const String &name, const char *mode) { return open(name.get(), mode); }

bool File::popen(const char *command, const char *mode) {
	FileObject *object = getFile();
	if(object == nullptr || command == nullptr || mode == nullptr) return false;
	std::fflush(nullptr);
	FILE *file = openClosedOnExec(mode, [command](const char *closing) { return ::popen(command, closing); });
	if(file == nullptr) return false;
	object->attach(file, true, command);
	return true;
}

bool File::popen(const String &command, const char *mode) { return popen(command.get(), mode); }

void File::close() {
	if(FileObject *object = getFile()) object->close();
}

bool File::isFile(const char *name) {
	struct stat info;
	return name != nullptr && stat(name, &info) == 0 && S_ISREG(info.st_mode);
}

bool File::isFile(const String &name) { return isFile(name.get()); }

uint64_t File::getMTime(const char *name) {
	struct stat info;
	if(name == nullptr || stat(name, &info) != 0 || info.st_mtim.tv_sec < 0) return 0;
	return static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000u + static_cast<uint64_t>(info.st_mtim.tv_nsec) / 1000u;
}

size_t File::getSize(const char *name) {
	struct stat info;
	if(name == nullptr || stat(name, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
	return static_cast<size_t>(info.st_size);
}

bool File::remove(const char *name) {
	return name != nullptr && unlink(name) == 0;
}

} // namespace Kalvoren
