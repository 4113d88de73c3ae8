#include <Kalvoren/Source.h>
#include <Kalvoren/File.h>
#include <Kalvoren/Journal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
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

std::mutex bindings_mutex;
std::map<std::string, Binding> &bindings() {
	static std::map<std::string, Binding> map;
	return map;
}

bool findBinding(const char *name, Binding &binding) {
	if(name == nullptr) return false;
	std::lock_guard<std::mutex> guard(bindings_mutex);
	auto it = bindings().find(name);
	if(it == bindings().end()) return false;
	binding = it->second;
	return true;
}

uint64_t now() {
	return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

} // namespace

// Either bytes in memory or a file opened through the callback.
class SourceObject : public StreamObject {
public:
	SourceObject *clone() const override {
		SourceObject *ret = new(std::nothrow) SourceObject();
		if(ret == nullptr) return nullptr;
		ret->name = name;
		ret->memory = memory;
		ret->position = position;
		ret->opened = opened && file == nullptr;
		return ret;
	}
	void release() override { close(); }

	bool isOpened() const override { return opened; }
	bool isMapped() const override { return opened && file == nullptr; }
	bool isAvailable() const override { return file != nullptr ? file->isAvailable() : tell() < getSize(); }
	size_t getSize() const override {
		if(file != nullptr) return file->getSize();
		return opened ? memory.size : 0;
	}
	const uint8_t *getData() const override { return opened && file == nullptr ? memory.data() : nullptr; }

	size_t tell() const override { return file != nullptr ? file->tell() : position; }
	bool seek(size_t offset) override {
		if(file != nullptr) return file->seek(offset);
		return opened && offset <= memory.size && (position = offset, true);
	}
	bool seekBack(size_t offset) override {
		if(file != nullptr) return file->seekBack(offset);
		return opened && offset <= memory.size && (position = memory.size - offset, true);
	}
	bool seekCur(int64_t offset) override {
		if(file != nullptr) return file->seekCur(offset);
		if(!opened) return false;
		if(offset < 0) return static_cast<uint64_t>(-(offset + 1)) < position && (position -= static_cast<size_t>(-(offset + 1)) + 1, true);
		return static_cast<uint64_t>(offset) <= memory.size - position && (position += static_cast<size_t>(offset), true);
	}

	size_t read(void *dest, size_t size) override {
		if(file != nullptr) return file->read(dest, size);
		if(!opened) return 0;
		size = std::min(size, memory.size - position);
		if(size != 0) std::memcpy(dest, memory.data() + position, size);
		position += size;
		return size;
	}
	size_t write(const void *src, size_t size) override { return file != nullptr ? file->write(src, size) : 0; }
	bool flush() override { return file != nullptr && file->flush(); }

	void openMemory(Bytes bytes, const char *source_name) {
		close();
		memory = std::move(bytes);
		name = source_name;
		opened = true;
	}
	bool openFile(const char *file_name, bool write) {
		std::unique_ptr<File> opened_file(new(std::nothrow) File());
		if(opened_file == nullptr || !opened_file->open(file_name, write ? "wb" : "rb")) return false;
		close();
		file = std::move(opened_file);
		name = file_name;
		opened = true;
		return true;
	}
	void close() {
		file.reset();
		memory = Bytes();
		position = 0;
		opened = false;
	}

	Bytes memory;

private:
	std::unique_ptr<File> file;
	size_t position = 0;
	bool opened = false;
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

bool Source::open(const char *name, bool callback, bool write) {
	Journal::record("Source::open(%s, %u, %u)", name != nullptr ? name : "null", callback ? 1u : 0u, write ? 1u : 0u);
	SourceObject *object = getSource();
	if(object == nullptr || name == nullptr) return false;
	Binding binding;
	if(findBinding(name, binding)) {
		if(write) return false;
		object->openMemory(binding.bytes, name);
		return true;
	}
	return callback && object->openFile(name, write);
}

bool Source::open(const String &name, bool callback, bool write) { return open(name.get(), callback, write); }

void Source::close() {
	if(SourceObject *object = getSource()) object->close();
}

void Source::setName(const char *name, size_t offset, size_t size) {
	Journal::record("Source::setName(%s, %zu, %zu)", name != nullptr ? name : "null", offset, size);
	SourceObject *object = getSource();
	if(object == nullptr || name == nullptr || !object->isMapped()) return;
	const Bytes &memory = object->memory;
	if(offset > memory.size || size > memory.size - offset) return;
	try {
		std::lock_guard<std::mutex> guard(bindings_mutex);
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
