#include <Kalvoren/Archive.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>

#include "libraries/ZipLibrary.h"
#include "source/FileReader.h"
#include "source/ForkLock.h"
#include "source/Plain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace Kalvoren {

namespace {

// The archive's libzip handle, shared by the archive and the streams of its large members, which
// read on after the archive closed. libzip reads one archive from one thread at a time.
struct ZipHandle {
	explicit ZipHandle(const ZipLibrary &libzip) : libzip(libzip) {}
	~ZipHandle() {
		if(zip != nullptr) libzip.zip_discard(zip);
	}
	const ZipLibrary &libzip;
	zip_t *zip = nullptr;
	ForkLock mutex;
};

// Members up to this size are read whole at open into a mapped stream; larger ones are inflated
// as they are read, so a small archive of a huge member costs no more memory than a small one.
constexpr uint64_t WholeMemberLimit = uint64_t(16) << 20;

// A position after a relative move, or false past either end.
bool movedBy(size_t position, size_t size, int64_t offset, size_t &result) {
	if(offset < 0 ? static_cast<uint64_t>(-(offset + 1)) + 1 > position : static_cast<uint64_t>(offset) > size - position) return false;
	result = static_cast<size_t>(static_cast<int64_t>(position) + offset);
	return true;
}

// A member's bytes, read whole: a mapped, read-only stream. A member that cannot be read gives the
// stream that holds nothing.
class MemberObject final : public StreamObject {
public:
	MemberObject(std::unique_ptr<uint8_t[]> bytes, size_t size) : bytes(std::move(bytes)), size(size) {}

	StreamObject *clone() const override {
		std::unique_ptr<uint8_t[]> copy(new(std::nothrow) uint8_t[size != 0 ? size : 1]);
		if(copy == nullptr) return nullptr;
		if(size != 0) std::memcpy(copy.get(), bytes.get(), size);
		MemberObject *ret = new(std::nothrow) MemberObject(std::move(copy), size);
		if(ret == nullptr) return nullptr;
		ret->position = position;
		ret->setName(getName());
		return ret;
	}

	bool isOpened() const override { return true; }
	bool isMapped() const override { return true; }
	size_t getSize() const override { return size; }
	const uint8_t *getData() const override { return bytes.get(); }
	size_t tell() const override { return position; }
	bool seek(size_t offset) override {
		if(offset > size) return false;
		position = offset;
		return true;
	}
	bool seekBack(size_t offset) override {
		if(offset > size) return false;
		position = size - offset;
		return true;
	}
	bool seekCur(int64_t offset) override { return movedBy(position, size, offset, position); }
	size_t read(void *dest, size_t count) override {
		if(dest == nullptr) return 0;
		if(count > size - position) count = size - position;
		if(count != 0) std::memcpy(dest, bytes.get() + position, count);
		position += count;
		return count;
	}

private:
	std::unique_ptr<uint8_t[]> bytes;
	size_t size = 0;
	size_t position = 0;
};

// A large member, inflated as it is read: a read-only stream of the member's stated size that
// seeks by inflating (backwards from the start). The member must end exactly at its stated size
// with its checksum: a member that ends early, runs on or fails its checksum fails the read that
// finds it, and every later one (the stream is then no longer opened).
class StreamedMemberObject final : public StreamObject {
public:
	StreamedMemberObject(std::shared_ptr<ZipHandle> archive, uint32_t index, size_t size) : archive(std::move(archive)), index(index), size(size) {}
	~StreamedMemberObject() override { closeFile(); }

	// Opens the member at its start; false when it cannot be read (encrypted, an unknown method).
	bool start() {
		closeFile();
		file = locked([&] { return archive->libzip.zip_fopen_index(archive->zip, index, 0); });
		position = 0;
		return file != nullptr;
	}

	StreamObject *clone() const override {
		StreamedMemberObject *ret = new(std::nothrow) StreamedMemberObject(archive, index, size);
		if(ret == nullptr) return nullptr;
		ret->setName(getName());
		if(failed || !ret->start() || !ret->inflate(nullptr, position)) ret->fail();
		return ret;
	}

	bool isOpened() const override { return !failed; }
	size_t getSize() const override { return size; }
	size_t tell() const override { return position; }
	bool isAvailable() const override { return !failed && position < size; }
	bool seek(size_t offset) override { return moveTo(offset); }
	bool seekBack(size_t offset) override { return offset <= size && moveTo(size - offset); }
	bool seekCur(int64_t offset) override {
		size_t target = 0;
		return movedBy(position, size, offset, target) && moveTo(target);
	}
	size_t read(void *dest, size_t count) override {
		if(dest == nullptr || failed) return 0;
		if(count > size - position) count = size - position;
		return inflate(static_cast<uint8_t *>(dest), count) ? count : 0;
	}

private:
	template <class Call> auto locked(Call call) -> decltype(call()) {
		std::lock_guard<ForkLock> guard(archive->mutex);
		return call();
	}

	bool moveTo(size_t offset) {
		if(failed || offset > size) return false;
		if(offset < position && !start()) return fail();
		return inflate(nullptr, offset - position);
	}

	// Inflates count bytes from the position into dest (or drops them); at the stated end the
	// member must end.
	bool inflate(uint8_t *dest, size_t count) {
		uint8_t scratch[1 << 16];
		while(count != 0) {
			size_t step = std::min<size_t>(count, dest != nullptr ? size_t(1) << 20 : sizeof(scratch));
			zip_int64_t got = locked([&] { return archive->libzip.zip_fread(file, dest != nullptr ? dest : scratch, step); });
			if(got <= 0) return fail();
			if(dest != nullptr) dest += got;
			count -= static_cast<size_t>(got);
			position += static_cast<size_t>(got);
		}
		if(position == size && !ended) {
			// one more read meets the end, where libzip tests the checksum
			uint8_t extra = 0;
			if(locked([&] { return archive->libzip.zip_fread(file, &extra, 1); }) != 0) return fail();
			ended = true;
		}
		return true;
	}

	bool fail() {
		failed = true;
		closeFile();
		return false;
	}
	void closeFile() {
		if(file == nullptr) return;
		locked([&] { return archive->libzip.zip_fclose(file); });
		file = nullptr;
		ended = false;
	}

	std::shared_ptr<ZipHandle> archive;
	uint32_t index;
	size_t size;
	zip_file_t *file = nullptr;
	size_t position = 0;
	bool ended = false;
	bool failed = false;
};

// Only a Stream can make a Stream of an object.
class MemberStream : public Stream {
public:
	explicit MemberStream(StreamObject *object) : Stream(object) {}
};

struct Member {
	std::string name;
	uint64_t size = 0;
	uint64_t mtime = 0;
};

// Archives up to this size are read into memory at open; larger ones are read from their file.
constexpr uint64_t MemoryLimit = uint64_t(256) << 20;

bool isZip(const char *type) { return type == nullptr || *type == '\0' || strcasecmp(type, "zip") == 0; }

const char *text(const char *str) { return str != nullptr ? str : "(null)"; }

} // namespace

struct Archive::State {
	explicit State(const ZipLibrary &libzip) : libzip(libzip), archive(std::make_shared<ZipHandle>(libzip)) {}

	const ZipLibrary &libzip;
	std::shared_ptr<ZipHandle> archive;
	std::string name;
	std::vector<Member> members;
	std::unordered_map<std::string, uint32_t> index;

	// An archive read whole from the source, which libzip then holds: it frees the block with its
	// source. No bytes are no archive (an empty zip still has its end record).
	bool openSource(SourceReader &from) {
		uint8_t *bytes = nullptr;
		size_t size = 0;
		auto room = [&bytes](size_t size, size_t) {
			uint8_t *grown = static_cast<uint8_t *>(std::realloc(bytes, size != 0 ? size : 1));
			if(grown != nullptr) bytes = grown;
			return grown;
		};
		if(!from.readRest(room, size)) {
			std::free(bytes);
			return false;
		}
		zip_source_t *source = size != 0 ? libzip.zip_source_buffer_create(bytes, size, 1, nullptr) : nullptr;
		if(source == nullptr) std::free(bytes);
		else archive->zip = libzip.zip_open_from_source(source, ZIP_RDONLY, nullptr);
		if(archive->zip == nullptr) {
			if(source != nullptr) libzip.zip_source_free(source);
			Log::printf(Log::Error, "Archive::open(): \"%s\" holds no zip archive\n", from.getName());
			return false;
		}
		return load();
	}

	// Reads the member list; false for an archive too large to index.
	bool load() {
		zip_int64_t count = libzip.zip_get_num_entries(archive->zip, 0);
		if(count < 0 || count >= String::Maxu32) return false;
		members.resize(static_cast<size_t>(count));
		index.reserve(static_cast<size_t>(count));
		for(zip_int64_t i = 0; i < count; i++) {
			zip_stat_t stat;
			libzip.zip_stat_init(&stat);
			if(libzip.zip_stat_index(archive->zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0) return false;
			Member &member = members[static_cast<size_t>(i)];
			if(stat.valid & ZIP_STAT_NAME) member.name = stat.name;
			if(stat.valid & ZIP_STAT_SIZE) member.size = stat.size;
			if((stat.valid & ZIP_STAT_MTIME) && stat.mtime > 0) member.mtime = static_cast<uint64_t>(stat.mtime);
			// the first of members with one name is the one found
			index.emplace(member.name, static_cast<uint32_t>(i));
		}
		return true;
	}

	Stream read(uint32_t number) const {
		try {
			if(number >= members.size()) return Stream();
			return members[number].size <= WholeMemberLimit ? readWhole(number) : readStreamed(number);
		} catch(const std::bad_alloc &) {
			return Stream();
		}
	}

	Stream readStreamed(uint32_t number) const {
		if(members[number].size > SIZE_MAX) return Stream();
		std::unique_ptr<StreamedMemberObject> object(new StreamedMemberObject(archive, number, static_cast<size_t>(members[number].size)));
		if(!object->start()) return Stream();
		object->setName(String(members[number].name.c_str(), static_cast<uint32_t>(members[number].name.size())));
		return MemberStream(object.release());
	}

	Stream readWhole(uint32_t number) const {
		size_t size = static_cast<size_t>(members[number].size);
		std::lock_guard<ForkLock> guard(archive->mutex);
		zip_file_t *file = libzip.zip_fopen_index(archive->zip, number, 0);
		if(file == nullptr) return Stream();
		std::unique_ptr<uint8_t[]> bytes(new(std::nothrow) uint8_t[size != 0 ? size : 1]);
		bool good = bytes != nullptr;
		for(size_t done = 0; good && done < size;) {
			zip_int64_t got = libzip.zip_fread(file, bytes.get() + done, size - done);
			if(got <= 0) good = false;
			else done += static_cast<size_t>(got);
		}
		// one more read reaches the end, where the checksum is tested; a member longer than its
		// recorded size shows here too
		uint8_t extra = 0;
		if(good && libzip.zip_fread(file, &extra, 1) != 0) good = false;
		libzip.zip_fclose(file);
		if(!good) return Stream();
		MemberObject *object = new MemberObject(std::move(bytes), size);
		object->setName(String(members[number].name.c_str(), static_cast<uint32_t>(members[number].name.size())));
		return MemberStream(object);
	}
};

Archive::Archive() {}

Archive::~Archive() { close(); }

bool Archive::open(const char *name, const char *type) {
	Journal::record("Archive::open(%s, %s)", text(name), text(type));
	return openPath(name, type);
}

bool Archive::open(const String &name, const char *type) {
	Journal::record("Archive::open(String %s, %s)", name.get(), text(type));
	return openPath(plainText(name), type);
}

bool Archive::openPath(const char *name, const char *type) {
	close();
	if(name == nullptr || *name == '\0' || !isZip(type)) return false;
	const ZipLibrary *libzip = library<ZipLibrary>("Archive::open()");
	if(libzip == nullptr) return false;
	try {
		std::unique_ptr<State> next(new State(*libzip));
		// an archive of a usual size is read whole: members are then found without seeking in
		// the file, and a file changed later does not change the archive; so is a pipe or a
		// device, up to the bound of a source without a size
		FileReader file("Archive::open()", name);
		if(!file.isOpened()) return false;
		if(file.size() <= MemoryLimit) {
			if(!next->openSource(file)) return false;
		} else {
			int error = 0;
			next->archive->zip = libzip->zip_open(name, ZIP_RDONLY, &error);
			if(next->archive->zip == nullptr || !next->load()) return false;
		}
		next->name = name;
		state = next.release();
		return true;
	} catch(const std::bad_alloc &) {
		return false;
	} catch(const std::length_error &) {
		return false;
	}
}

bool Archive::open(Stream &stream, const char *type) {
	Journal::record("Archive::open(Stream, %s)", text(type));
	close();
	if(!stream.isValidPtr() || !isZip(type)) return false;
	const ZipLibrary *libzip = library<ZipLibrary>("Archive::open()");
	if(libzip == nullptr) return false;
	try {
		// the archive keeps its own copy of the bytes, so the stream may change or go afterwards
		std::unique_ptr<State> next(new State(*libzip));
		StreamReader reader("Archive::open()", stream);
		if(!next->openSource(reader)) return false;
		next->name = stream.getName().get();
		state = next.release();
		return true;
	} catch(const std::bad_alloc &) {
		return false;
	} catch(const std::length_error &) {
		return false;
	}
}

void Archive::close() {
	delete state;
	state = nullptr;
}

bool Archive::isOpened() const { return state != nullptr; }

String Archive::getName() const {
	return state != nullptr ? String(state->name.c_str(), static_cast<uint32_t>(state->name.size())) : String();
}

uint32_t Archive::getNumFiles() const { return state != nullptr ? static_cast<uint32_t>(state->members.size()) : 0; }

String Archive::getFileName(uint32_t index) const {
	if(state == nullptr || index >= state->members.size()) return String();
	const std::string &name = state->members[index].name;
	return String(name.c_str(), static_cast<uint32_t>(name.size()));
}

uint64_t Archive::getFileMTime(uint32_t index) const {
	return (state != nullptr && index < state->members.size()) ? state->members[index].mtime : 0;
}

size_t Archive::getFileSize(uint32_t index) const {
	return (state != nullptr && index < state->members.size()) ? static_cast<size_t>(state->members[index].size) : 0;
}

uint32_t Archive::findFile(const char *name) const {
	if(state == nullptr || name == nullptr) return String::Maxu32;
	try {
		auto found = state->index.find(name);
		return found != state->index.end() ? found->second : String::Maxu32;
	} catch(const std::bad_alloc &) {
		return String::Maxu32;
	}
}

uint32_t Archive::findFile(const String &name) const { return findFile(plainText(name)); }

bool Archive::isFile(const char *name) const { return findFile(name) != String::Maxu32; }

bool Archive::isFile(const String &name) const { return findFile(name) != String::Maxu32; }

Stream Archive::openFile(const char *name) {
	Journal::record("Archive::openFile(%s)", text(name));
	return state != nullptr ? state->read(findFile(name)) : Stream();
}

Stream Archive::openFile(const String &name) {
	Journal::record("Archive::openFile(String %s)", name.get());
	return state != nullptr ? state->read(findFile(name)) : Stream();
}

Stream Archive::openFile(uint32_t index) {
	Journal::record("Archive::openFile(%u)", index);
	return state != nullptr ? state->read(index) : Stream();
}

} // namespace Kalvoren
