// Parts: what the engine uses of a heavy third-party library (codecs, archives, fonts, shader
// translation, TLS, document parsers), reached through one table per part. A part is a small
// library of its own beside the engine's (libKalvoren<Name>.so, from parts/<Name>Part.cpp) that
// links its third-party library the ordinary way; the engine loads it when a call first asks for
// its table, so importing the module or starting a program maps none of those libraries.
//
// The table of a C library holds the library's own functions; that of a C++ library holds
// functions of the part over it, taking and giving plain types, and none of them throws. A
// build that does not load on first use (KALVOREN_FIRST_USE off) links every part into the
// engine, and the table is the linked one: call sites are the same in both builds.
//
//	const ZipPart *libzip = part<ZipPart>("Archive::open()");
//	if(libzip == nullptr) return false;
//	zip_t *zip = libzip->zip_open(name, ZIP_RDONLY, &error);
//
// A part is loaded once, with every function it needs bound at once: a library that is missing,
// cannot be loaded or lacks one of them leaves the part unloaded, never a call that ends the
// process later. Every call that asks for such a part gets null, and a line in the log naming the
// caller, the library and the loader's reason.
#pragma once

#include <string>

namespace Kalvoren {

// A part's name gives its library (libKalvoren<name>.so) and its entry (kalvoren<name>Part, a
// function returning the table); libraries names what the part stands for, for the log.
struct PartName {
	const char *name;
	const char *libraries;
};

// What loading a part gave: its table, or null and why.
struct PartLoad {
	const void *table;
	const char *reason;
};

#if KALVOREN_FIRST_USE
// Loads a part from the engine's folder; never throws.
PartLoad loadPart(const PartName &part) noexcept;
// The part loaded once, by the first call that asks for it.
template <class Table> const PartLoad &partLoad() {
	static const PartLoad load = loadPart(Table::Name);
	return load;
}
void logPartFailure(const char *function, const PartName &part, const char *reason);
std::string partFailure(const PartName &part, const char *reason);
#endif

// The table of a part for a call named function (in the log); null when the part cannot be loaded.
template <class Table> const Table *part(const char *function) {
#if KALVOREN_FIRST_USE
	const PartLoad &load = partLoad<Table>();
	if(load.table == nullptr) logPartFailure(function, Table::Name, load.reason);
	return static_cast<const Table *>(load.table);
#else
	return &Table::table;
#endif
}

// The same for a call that reports its failures in a text: null with the reason in error.
template <class Table> const Table *part(std::string &error) {
#if KALVOREN_FIRST_USE
	const PartLoad &load = partLoad<Table>();
	if(load.table == nullptr) error = partFailure(Table::Name, load.reason);
	return static_cast<const Table *>(load.table);
#else
	return &Table::table;
#endif
}

// The path of a file in the engine library's folder (the name alone when it cannot be told).
std::string besideEngine(const char *name);

} // namespace Kalvoren

// Defines the table of the part Name (a NamePart) and its entry, in the part's source: the table
// holds what its members are initialised with, or the values given.
#define KALVOREN_PART(Name, ...) \
	namespace Kalvoren { \
	constinit const Name##Part Name##Part::table{__VA_ARGS__}; \
	} \
	extern "C" __attribute__((visibility("default"))) const void *kalvoren##Name##Part() { return &Kalvoren::Name##Part::table; }
