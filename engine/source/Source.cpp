#include <Kalvoren/Source.h>
#include <Kalvoren/File.h>
#include <Kalvoren/Journal.h>

#include "source/ForkLock.h"
#include "source/Openings.h"
#include "source/StreamBytes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace Kalvoren {

namespace {

using Block = std::shared_ptr<const std::vector<uint8_t>>;

// A range of a shared block of bytes.
struct Bytes {
	Block block;
	size_t offset = 0;
	size_t size = 0;
	const uint8_t *data() const { return block != nullptr ? block->data() + offset : nullptr; }
};

struct Binding {
	Bytes bytes;
	uint64_t time = 0;
};

ForkLock bindings_mutex;
std::map<std::string, Binding> &bindings() {
	static std::map<std::string, Binding> map;
	return map;
}

bool findBinding(const char *name, Binding &binding) {
	if(name == nullptr) return false;
	std::lock_guard<ForkLock> guard(bindings_mutex);
	auto it = bindings().find(name);
	if(it == bindings().end()) return false;
	binding = it->second;
	return true;
}

// The object of a file, which the source reads through.
struct Inner : Stream {
	static StreamObject *of(const Stream &stream) { return objectOf(stream); }
};

uint64_t now() {
	return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

} // namespace

// Either bytes in memory or a file opened through the callback. A file that may wait for a peer
// (a pipe) is read by calls that run beside each other and beside a close, as a File's are: each
// takes its own handle of the file from under the mutex, and a close closes the file, which ends
// their waits. Everything below the mutex is guarded by it.
class SourceObject : public StreamObject {
	// Runs on_file on a handle of the open file without the mutex (the call may wait), or
	// on_memory under it; given since, only where what is open is what was while the count of closes
	// was since (else the result of a call that moved nothing).
	template <class OnFile, class OnMemory> auto either(OnFile on_file, OnMemory on_memory, const uint64_t *since = nullptr) const {
		std::unique_lock<ForkLock> guard(mutex);
		if(since != nullptr && ends.load(std::memory_order_acquire) != *since) return decltype(on_memory())();
		if(!file) return on_memory();
		File use = *file;
		guard.unlock();
		return on_file(use);
	}

public:
	SourceObject *clone() const override {
		SourceObject *ret = new(std::nothrow) SourceObject();
		if(ret == nullptr) return nullptr;
		std::lock_guard<ForkLock> guard(mutex);
		ret->setName(getName());
		ret->memory = memory;
		ret->position = position;
		ret->opened = opened && !file;
		ret->side_by_side.store(!ret->opened, std::memory_order_relaxed);
		return ret;
	}
	void release() override { close(); }

	bool isOpened() const override {
		std::lock_guard<ForkLock> guard(mutex);
		return opened;
	}
	uint64_t getCloses() const override { return ends.load(std::memory_order_acquire); }
	uint64_t getOpenStart() const override { return openings.start(); }
	bool isMapped() const override {
		std::lock_guard<ForkLock> guard(mutex);
		return opened && !file;
	}
	// Calls of several threads run side by side, none waiting for another, where the file may wait
	// for a peer, where nothing is open (there is nothing to keep whole), and while an open by name
	// is under way (a close ends it).
	bool isBlocking() const override { return side_by_side.load(std::memory_order_relaxed) || openings.underWay(); }
	bool isAvailable() const override {
		return either([](File &use) { return use.isAvailable(); }, [&] { return position < sizeHeld(); });
	}
	size_t getSize() const override {
		return either([](File &use) { return use.getSize(); }, [&] { return sizeHeld(); });
	}
	const uint8_t *getData() const override {
		std::lock_guard<ForkLock> guard(mutex);
		return opened && !file ? memory.data() : nullptr;
	}

	size_t tell() const override {
		return either([](File &use) { return use.tell(); }, [&] { return position; });
	}
	bool seek(size_t offset) override {
		return either([&](File &use) { return use.seek(offset); }, [&] { return opened && offset <= memory.size && (position = offset, true); });
	}
	bool seekBack(size_t offset) override {
		return either([&](File &use) { return use.seekBack(offset); },
			[&] { return opened && offset <= memory.size && (position = memory.size - offset, true); });
	}
	bool seekCur(int64_t offset) override { return moveBy(offset, nullptr); }
	bool seekCurSince(int64_t offset, uint64_t closes) override { return moveBy(offset, &closes); }

	size_t read(void *dest, size_t size) override { return readOver(dest, size, nullptr); }
	// The file taken from under the mutex is the open's own: a reopen opens another, and closes it.
	size_t readSince(void *dest, size_t size, uint64_t closes) override { return readOver(dest, size, &closes); }
	// A line, a token or a text of a file is read by the file's own, whole under its turn.
	// A file that never waits for a peer (a regular one) is read under the mutex, as it is; one that
	// may wait through a handle of its own, without the mutex.
	void readItem(StreamItem &item) override {
		Turn guard(mutex);
		if(file) {
			if(!side_by_side.load(std::memory_order_relaxed)) {
				if(StreamObject *object = Inner::of(*file)) object->readItem(item);
				return;
			}
			File use = *file;
			guard.release();
			if(StreamObject *object = Inner::of(use)) object->readItem(item);
			return;
		}
		size_t used = 0;
		if(opened && position < memory.size) item.take(memory.data() + position, memory.size - position, used);
		position += used;
	}
	bool readUntil(StreamText &text, uint8_t term) override {
		Turn guard(mutex);
		if(!file) {
			guard.release();
			return StreamObject::readUntil(text, term);
		}
		if(!side_by_side.load(std::memory_order_relaxed)) {
			StreamObject *object = Inner::of(*file);
			return object == nullptr || object->readUntil(text, term);
		}
		File use = *file;
		guard.release();
		StreamObject *object = Inner::of(use);
		return object == nullptr || object->readUntil(text, term);
	}
	// A file that never waits for a peer reads the line itself, under the mutex; the others as every
	// stream's, which asks the source whether a close cut the line.
	bool readLine(StreamText &text) override {
		{
			Turn guard(mutex);
			if(regular != nullptr) return regular->readLine(text);
		}
		return StreamObject::readLine(text);
	}
	size_t write(const void *src, size_t size) override {
		return either([&](File &use) { return use.write(src, size); }, [] { return size_t(0); });
	}
	// The parts of one item in one turn of the file's, of what was open while the count of closes was
	// closes: the file taken is that open's own.
	size_t writeParts(const StreamPart *parts, size_t count, uint64_t closes) override {
		return either([&](File &use) {
			StreamObject *object = Inner::of(use);
			return object != nullptr ? object->writeParts(parts, count, object->getCloses()) : size_t(0);
		}, [] { return size_t(0); }, &closes);
	}
	bool flush() override {
		return either([](File &use) { return use.flush(); }, [] { return false; });
	}

	// The memory a source over memory reads, or empty bytes.
	Bytes mapped() const {
		std::lock_guard<ForkLock> guard(mutex);
		return opened && !file ? memory : Bytes();
	}
	// The bytes in place of what was open: where start is given, only if no close came after it.
	bool openMemory(Bytes bytes, const char *source_name, const uint64_t *start = nullptr) {
		std::unique_lock<ForkLock> guard(mutex);
		if(start != nullptr && openings.start() != *start) return false;
		std::optional<File> old = replace(std::nullopt, source_name);
		memory = std::move(bytes);
		guard.unlock();
		if(old) old->close();
		return true;
	}
	// An open by name from the count of closes start on (source/Openings.h), which may wait for the
	// other end of a pipe: a close after the start ends it, and the source stays closed.
	bool openFile(const char *file_name, bool write, uint64_t start) {
		int flags = write ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
		// (made first: the open's errno goes to the file as it is)
		File opened;
		Opening pending(start);
		int fd = openings.openNamed(file_name, flags, pending, [this](auto step) {
			std::lock_guard<ForkLock> guard(mutex);
			return step();
		});
		bool done = takeOpened(opened, fd, flags, file_name);
		std::unique_lock<ForkLock> guard(mutex);
		if(!done || openings.ended(pending)) {
			guard.unlock();
			opened.close();
			return false;
		}
		std::optional<File> old = replace(std::move(opened), file_name);
		guard.unlock();
		if(old) old->close();
		return true;
	}
	void close() {
		std::unique_lock<ForkLock> guard(mutex);
		openings.close();
		if(opened) ends.fetch_add(1, std::memory_order_acq_rel);
		std::optional<File> old = std::move(file);
		file.reset();
		side_by_side.store(true, std::memory_order_relaxed);
		regular = nullptr;
		memory = Bytes();
		position = 0;
		opened = false;
		guard.unlock();
		if(old) old->close();
	}

private:
	bool moveBy(int64_t offset, const uint64_t *since) {
		return either([&](File &use) { return use.seekCur(offset); }, [&] {
			if(!opened) return false;
			if(offset < 0) return static_cast<uint64_t>(-(offset + 1)) < position && (position -= static_cast<size_t>(-(offset + 1)) + 1, true);
			return static_cast<uint64_t>(offset) <= memory.size - position && (position += static_cast<size_t>(offset), true);
		}, since);
	}
	size_t readOver(void *dest, size_t size, const uint64_t *since) {
		return either([&](File &use) { return use.read(dest, size); }, [&] {
			if(!opened) return size_t(0);
			size_t count = std::min(size, memory.size - position);
			if(count != 0) std::memcpy(dest, memory.data() + position, count);
			position += count;
			return count;
		}, since);
	}

	// with the mutex held: the file opened (or none, for memory) in place of what was, which a
	// caller closes once the mutex is let go
	std::optional<File> replace(std::optional<File> opened_file, const char *source_name) {
		if(opened) ends.fetch_add(1, std::memory_order_acq_rel);
		std::optional<File> old = std::move(file);
		file = std::move(opened_file);
		side_by_side.store(file && file->isBlocking(), std::memory_order_relaxed);
		regular = file && !file->isBlocking() ? Inner::of(*file) : nullptr;
		memory = Bytes();
		position = 0;
		setName(source_name);
		opened = true;
		return old;
	}
	size_t sizeHeld() const { return opened ? memory.size : 0; }

	mutable ForkLock mutex;
	std::optional<File> file;
	Bytes memory;
	size_t position = 0;
	bool opened = false;
	Openings openings;
	// nothing is open or the file may wait for a peer: read without the mutex
	std::atomic<bool> side_by_side{true};
	// the object of the open file where it never waits for a peer (a regular file), which the
	// source holds open
	StreamObject *regular = nullptr;
	// the closes of what was open (getCloses)
	std::atomic<uint64_t> ends{0};
};

namespace {

SourceObject *makeSource(const uint8_t *data, size_t size, const char *name) {
	SourceObject *object = new(std::nothrow) SourceObject();
	if(object == nullptr || data == nullptr) return object;
	try {
		object->openMemory({std::make_shared<const std::vector<uint8_t>>(data, data + size), 0, size}, name);
	} catch(const std::bad_alloc &) {
		object->close();
	}
	return object;
}

} // namespace

Source::Source() : Stream(new(std::nothrow) SourceObject()) {}

Source::Source(const uint8_t *data, size_t size, const char *name) : Stream(makeSource(data, size, name)) {}

SourceObject *Source::getSource() const { return get<SourceObject>(); }

Source Source::clonePtr() const {
	SourceObject *object = getSource();
	return Source(object != nullptr ? object->clone() : nullptr);
}

bool Source::open(const char *name, bool callback, bool write) { return open(name, callback, write, getOpenStart()); }

bool Source::open(const String &name, bool callback, bool write) { return open(name.get(), callback, write); }

bool Source::open(const char *name, bool callback, bool write, OpenStart start) {
	Journal::record("Source::open(%s, %u, %u)", name != nullptr ? name : "null", callback ? 1u : 0u, write ? 1u : 0u);
	SourceObject *object = getSource();
	if(object == nullptr || name == nullptr) return false;
	Binding binding;
	if(findBinding(name, binding)) return !write && object->openMemory(binding.bytes, name, &start.closes);
	return callback && object->openFile(name, write, start.closes);
}

bool Source::open(const String &name, bool callback, bool write, OpenStart start) { return open(name.get(), callback, write, start); }

void Source::close() {
	if(SourceObject *object = getSource()) object->close();
}

void Source::setName(const char *name, size_t offset, size_t size) {
	Journal::record("Source::setName(%s, %zu, %zu)", name != nullptr ? name : "null", offset, size);
	SourceObject *object = getSource();
	if(object == nullptr || name == nullptr) return;
	Bytes memory = object->mapped();
	if(memory.block == nullptr || offset > memory.size || size > memory.size - offset) return;
	try {
		std::lock_guard<ForkLock> guard(bindings_mutex);
		bindings()[name] = Binding{{memory.block, memory.offset + offset, size}, now()};
	} catch(const std::bad_alloc &) {
	}
}

void Source::setName(const String &name, size_t offset, size_t size) { setName(name.get(), offset, size); }

void Source::setData(const uint8_t *data, size_t size, const char *name) {
	Journal::record("Source::setData(%zu, %s)", size, name != nullptr ? name : "null");
	SourceObject *object = getSource();
	if(object == nullptr) return;
	object->close();
	if(data == nullptr) return;
	try {
		object->openMemory({std::make_shared<const std::vector<uint8_t>>(data, data + size), 0, size}, name);
	} catch(const std::bad_alloc &) {
		object->close();
	}
}

bool Source::isSource(const char *name) {
	Binding binding;
	return findBinding(name, binding) || File::isFile(name);
}

bool Source::isSource(const String &name) { return isSource(name.get()); }

uint64_t Source::getMTime(const char *name) {
	Binding binding;
	return findBinding(name, binding) ? binding.time : File::getMTime(name);
}

size_t Source::getSize(const char *name) {
	Binding binding;
	return findBinding(name, binding) ? binding.bytes.size : File::getSize(name);
}

} // namespace Kalvoren
