#include "system/Blob.h"

#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"

#include <cstring>
#include <memory>

namespace Kalvoren {

namespace {

// The 256-byte block of the engine's block overloads: any bytes-like object, whose first 256 bytes
// are taken; a shorter one ends the call with ValueError. A Blob offers no buffer, so it passes
// over the block lines to the Blob ones.
struct BlobBlock {
	uint8_t bytes[256];
};

} // namespace

template <> struct PyType<BlobBlock> {
	static bool check(PyObject *object) { return object != nullptr && PyObject_CheckBuffer(object); }
	static bool initialized(PyObject *) { return true; }
	// the copy is made once the overload is taken, so a short buffer is refused before the engine
	static BlobBlock *self(PyObject *object) {
		Py_buffer view;
		if(PyObject_GetBuffer(object, &view, PyBUF_SIMPLE) != 0) return nullptr;
		bool whole = view.len >= static_cast<Py_ssize_t>(sizeof(BlobBlock));
		if(whole) std::memcpy(block().bytes, view.buf, sizeof(BlobBlock));
		else PyErr_Format(PyExc_ValueError, "Blob block: the buffer holds %zd bytes, the block needs %zu", view.len, sizeof(BlobBlock));
		PyBuffer_Release(&view);
		return whole ? &block() : nullptr;
	}
	static BlobBlock &get(PyObject *) { return block(); }
	// one block per thread, kept on the heap: the module's thread-local storage stays small
	static BlobBlock &block() {
		static thread_local std::unique_ptr<BlobBlock> value;
		if(value == nullptr) value = std::make_unique<BlobBlock>();
		return *value;
	}
};

namespace {

constexpr initproc Blob_init = constructor<"Blob">(
	overload<"(const char* name)", "|s", nullptr>([](const char *name) { return Blob(name); }),
	overload<"(const String name)", "O">([](const String &name) { return Blob(name); }),
	overload<"(const uint8_t* data, size_t size, const char* name)", "nn|s", nullptr>(
		[](Address<const uint8_t *, "size"> data, size_t size, const char *name) { return Blob(data, size, name); }),
	overload<"(const uint8_t(*)[256] blob, const char* name)", "O|s", nullptr>(
		[](const BlobBlock &blob, const char *name) { return Blob(&blob.bytes, name); }),
	overload<"(const Blob blob, bool move)", "Oi">([](Blob &blob, bool move) { return Blob(blob, move); }));

// The digests: memory, a stream and a String through the static forms, this blob through its own.
#define KALVOREN_BLOB_DIGEST(name) \
	method<listedHead<Blob_heads, #name>>( \
		overload<"(const void* src, size_t size) -> String", "y*">([](Blob &, Bytes src) { return Blob::name(src.data, src.size); }), \
		overload<"(Stream src, size_t size) -> String", "O|n", 0u>( \
			withoutLock([](Blob &, Stream &src, size_t size) { return Blob::name(src, size); })), \
		overload<"(size_t size) -> String", "|n", 0u>([](Blob &blob, size_t size) { return blob.name(size); }), \
		overload<"(const String str) -> String", "O">([](Blob &, const String &str) { return Blob::name(str); }))

// The literal heads of the methods that the macros below the list state.
constexpr const char *Blob_heads[] = {
	"Blob::getMD5", "Blob::getSHA1",
};

constexpr auto Blob_members = classMembers(
	method<"Blob::release">(overload<"(void) -> void">([](Blob &blob) { blob.release(); })),
	method<"Blob::clear">(overload<"(void) -> void">([](Blob &blob) { blob.clear(); })),
	method<"Blob::setName">(
		overload<"(const char* name) -> void", "s">([](Blob &blob, const char *name) { blob.setName(name); }),
		overload<"(const String name) -> void", "O">([](Blob &blob, const String &name) { blob.setName(name); })),
	method<"Blob::setSize">(overload<"(size_t size) -> void", "n">([](Blob &blob, size_t size) { blob.setSize(size); })),
	method<"Blob::setCapacity">(overload<"(size_t size) -> void", "n">([](Blob &blob, size_t size) { blob.setCapacity(size); })),
	accessor<"getCapacity", "(void) -> size_t", "capacity">(memberCall<&Blob::getCapacity>),
	method<"Blob::setData">(
		overload<"(const uint8_t* data, size_t size) -> bool", "nn">([](Blob &blob, Address<const uint8_t *, "size"> data, size_t size) { return blob.setData(data, size); }),
		overload<"(const uint8_t(*)[256] blob) -> bool", "O">([](Blob &blob, const BlobBlock &block) { return blob.setData(&block.bytes); }),
		overload<"(const Blob blob) -> bool", "O">([](Blob &blob, const Blob &other) { return blob.setData(other); })),
	accessor<"getData", "(void) -> const uint8_t*", "data">([](Blob &blob) { return std::as_const(blob).getData(); }, errorLine<"(void) -> uint8_t*">()),
	method<"Blob::encodeBase64">(overload<"(size_t size) -> String", "|n", 0u>([](Blob &blob, size_t size) { return blob.encodeBase64(size); })),
	method<"Blob::decodeBase64">(overload<"(const char* src) -> bool", "s">([](Blob &blob, const char *src) { return blob.decodeBase64(src); })),
	KALVOREN_BLOB_DIGEST(getMD5),
	KALVOREN_BLOB_DIGEST(getSHA1),
	property<"md5">([](Blob &blob) { return blob.getMD5(size_t(0)); }),
	property<"sha1">([](Blob &blob) { return blob.getSHA1(size_t(0)); }));

#undef KALVOREN_BLOB_DIGEST

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Blob, {.init = Blob_init, .methods = Blob_members.methods, .getsets = Blob_members.getsets})
