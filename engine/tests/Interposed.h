// Test programs define some C library functions themselves (fsync, close, ...) to watch or fail
// the engine's calls of them; the engine's library binds its calls to the program's definitions.
// Each definition forwards to the one it stands before.
#pragma once

#include <cstdlib>

#include <dlfcn.h>

// The definition of name that this program's stands before: the sanitizer's where it has one, else
// the C library's.
template <class Function> Function *nextDefinition(const char *name) {
	void *found = dlsym(RTLD_NEXT, name);
	if(found == nullptr) std::abort();
	return reinterpret_cast<Function *>(found);
}
