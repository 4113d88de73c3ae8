// libzip, under the archives.
#pragma once

#include "libraries/Library.h"

#include <zip.h>

namespace Kalvoren {

// Table of the libzip functions for reading archives, from a file or from memory, with entries
// reached by index.
struct ZipLibrary {
	static constexpr LibraryName Name = {"Zip", "libzip"};
	static const ZipLibrary table;

	// Closes an archive without writing anything; the table has no zip_close.
	decltype(&::zip_discard) zip_discard = &::zip_discard;
	decltype(&::zip_fclose) zip_fclose = &::zip_fclose;
	decltype(&::zip_fopen_index) zip_fopen_index = &::zip_fopen_index;
	decltype(&::zip_fread) zip_fread = &::zip_fread;
	decltype(&::zip_get_num_entries) zip_get_num_entries = &::zip_get_num_entries;
	decltype(&::zip_open) zip_open = &::zip_open;
	decltype(&::zip_open_from_source) zip_open_from_source = &::zip_open_from_source;
	decltype(&::zip_source_buffer_create) zip_source_buffer_create = &::zip_source_buffer_create;
	// Only for a source that no archive took: after a successful zip_open_from_source() the
	// archive owns it.
	decltype(&::zip_source_free) zip_source_free = &::zip_source_free;
	decltype(&::zip_stat_index) zip_stat_index = &::zip_stat_index;
	decltype(&::zip_stat_init) zip_stat_init = &::zip_stat_init;
};

} // namespace Kalvoren
