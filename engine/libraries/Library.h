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
// A library is loaded once, with every function it needs bound at once: a third-party library
// that is missing, cannot be loaded or lacks one of them leaves it unloaded, never a call that
// ends the process later. Every call that asks for such a library gets null, and a line in the log
// naming the call (the Class::method() that failed), the third-party library and the loader's
// reason.
#pragma once

#include <string>

namespace Kalvoren {

// A library's name gives its file (libKalvoren<name>.so) and its entry (kalvoren<name>Library, a
// function returning the table); wraps names the third-party libraries under it, for the log.
struct LibraryName {
	const char *name;
	const char *wraps;
};

// What loading a library gave: its table, or null and why.
struct LibraryLoad {
	const void *table;
	const char *reason;
};

#if KALVOREN_FIRST_USE
// Loads a library from the engine's folder; never throws.
LibraryLoad openLibrary(const LibraryName &name) noexcept;
// The library loaded once, by the first call that asks for it.
template <class Table> const LibraryLoad &libraryLoad() {
	static const LibraryLoad load = openLibrary(Table::Name);
	return load;
}
#else
// Linked into the engine: the table is always there.
template <class Table> const LibraryLoad &libraryLoad() {
	static constexpr LibraryLoad load = {&Table::table, nullptr};
	return load;
}
#endif
void logLibraryFailure(const char *function, const LibraryName &name, const char *reason);
std::string libraryFailure(const LibraryName &name, const char *reason);

// The table of a library for the call named function (Class::method(), in the log); null when the
// library cannot be loaded.
template <class Table> const Table *library(const char *function) {
	const LibraryLoad &load = libraryLoad<Table>();
	if(load.table == nullptr) logLibraryFailure(function, Table::Name, load.reason);
	return static_cast<const Table *>(load.table);
}

// The same for a call that reports its failures in a text: null with the reason in error.
template <class Table> const Table *library(std::string &error) {
	const LibraryLoad &load = libraryLoad<Table>();
	if(load.table == nullptr) error = libraryFailure(Table::Name, load.reason);
	return static_cast<const Table *>(load.table);
}

// The table of a library that a call has already loaded, for code that runs only inside such a
// call or on what it made (a codec's callbacks, the release of a font face).
template <class Table> const Table &loadedLibrary() { return *static_cast<const Table *>(libraryLoad<Table>().table); }

} // namespace Kalvoren

// Defines the table of the library Name (a NameLibrary) and its entry, in the library's source:
// the table holds what its members are initialised with, or the values given.
#define KALVOREN_LIBRARY(Name, ...) \
	namespace Kalvoren { \
	constinit const Name##Library Name##Library::table{__VA_ARGS__}; \
	} \
	extern "C" __attribute__((visibility("default"))) const void *kalvoren##Name##Library() { return &Kalvoren::Name##Library::table; }
