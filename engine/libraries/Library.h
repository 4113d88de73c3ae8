// The engine's libraries loaded on first use: what the engine uses of a heavy third-party library
// (codecs, archives, fonts, shader translation, TLS, document parsers), reached through one table
// per library. Each is a small library of the engine's own beside its main one
// (libKalvoren<Name>.so, from libraries/<Name>Library.cpp) that links its third-party library the
// ordinary way; the engine loads it when a call first asks for its table, so importing the module
// or starting a program maps none of those third-party libraries.
//
// The table over a C library holds the library's own functions; that over a C++ library holds
// functions of the engine's library over it, taking and giving plain types, and none of them
// throws. A build that does not load on first use (KALVOREN_FIRST_USE off) links every one of
// them into the engine, and the table is the linked one: call sites are the same in both builds.
//
//	const ZipLibrary *libzip = library<ZipLibrary>("Archive::open()");
//	if(libzip == nullptr) return false;
//	zip_t *zip = libzip->zip_open(name, ZIP_RDONLY, &error);
//
// A library is loaded with every function it needs bound at once: a third-party library that is
// missing, cannot be loaded or lacks one of them leaves it unloaded, never a call that ends the
// process later. Every call that asks for such a library gets null, and a line in the log naming
// the call (the Class::method() that failed), the third-party library and the loader's reason.
// What a load gave is kept for the life of the process when it lasts: a library loaded, or one that
// is missing, lacks a function or is cut short. One that could not be loaded for want of a
// descriptor or of memory is tried again by the next call that asks for it.
#pragma once

#include "source/ForkLock.h"

#include <atomic>
#include <mutex>
#include <string>

namespace Kalvoren {

// A library's name gives its file (libKalvoren<name>.so) and its entry (kalvoren<name>Library, a
// function returning the table); wraps names the third-party libraries under it, for the log.
struct LibraryName {
	const char *name;
	const char *wraps;
};

// Why a library could not be loaded: a reason kept for good, or one of this try only, held in text.
struct LibraryFailure {
	LibraryFailure() = default;
	LibraryFailure(const LibraryFailure &) = delete;
	LibraryFailure &operator=(const LibraryFailure &) = delete;
	const char *reason = "unknown reason";
	std::string text;
};

// libraryTable<Table>(failure) gives the table of a library, or null and why in failure;
// loadedLibrary<Table>() the table of a library that a call has already loaded, for code that runs
// only inside such a call or on what it made (a codec's callbacks, the release of a font face).
#if KALVOREN_FIRST_USE
// One library as the calls see it: its table once it loaded, or the lasting reason it will not.
struct LibrarySlot {
	std::atomic<const void *> table{nullptr};
	std::atomic<const char *> lasting{nullptr};
	ForkLock mutex;
};
// Loads a library from the engine's folder unless a call did; never throws.
const void *loadLibrary(LibrarySlot &slot, const LibraryName &name, LibraryFailure &failure) noexcept;
template <class Table> LibrarySlot &librarySlot() {
	static constinit LibrarySlot slot;
	return slot;
}
template <class Table> const Table *libraryTable(LibraryFailure &failure) {
	LibrarySlot &slot = librarySlot<Table>();
	const void *table = slot.table.load(std::memory_order_acquire);
	return static_cast<const Table *>(table != nullptr ? table : loadLibrary(slot, Table::Name, failure));
}
template <class Table> const Table &loadedLibrary() { return *static_cast<const Table *>(librarySlot<Table>().table.load(std::memory_order_acquire)); }
#else
// Linked into the engine: the table is always there.
template <class Table> const Table *libraryTable(LibraryFailure &) { return &Table::table; }
template <class Table> const Table &loadedLibrary() { return Table::table; }
#endif
void logLibraryFailure(const char *function, const LibraryName &name, const char *reason);
std::string libraryFailure(const LibraryName &name, const char *reason);

// The table of a library for the call named function (Class::method(), in the log); null when the
// library cannot be loaded.
template <class Table> const Table *library(const char *function) {
	LibraryFailure failure;
	const Table *table = libraryTable<Table>(failure);
	if(table == nullptr) logLibraryFailure(function, Table::Name, failure.reason);
	return table;
}

// The same for a call that reports its failures in a text: null with the reason in error.
template <class Table> const Table *library(std::string &error) {
	LibraryFailure failure;
	const Table *table = libraryTable<Table>(failure);
	if(table == nullptr) error = libraryFailure(Table::Name, failure.reason);
	return table;
}

} // namespace Kalvoren

// Defines the table of the library Name (a NameLibrary) and its entry, in the library's source:
// the table holds what its members are initialised with, or the values given.
#define KALVOREN_LIBRARY(Name, ...) \
	namespace Kalvoren { \
	constinit const Name##Library Name##Library::table{__VA_ARGS__}; \
	} \
	extern "C" __attribute__((visibility("default"))) const void *kalvoren##Name##Library() { return &Kalvoren::Name##Library::table; }
