#include "FirstUse.h"

#if defined(KALVOREN_FIRST_USE)

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Kalvoren::FirstUse {

namespace {

std::mutex loading;
void *handles[256];

[[noreturn]] void cannotLoad(const char *what, const char *name) {
	const char *reason = dlerror();
	std::fprintf(stderr, "Kalvoren: can't %s %s: %s\n", what, name, reason != nullptr ? reason : "not found");
	std::abort();
}

} // namespace

} // namespace Kalvoren::FirstUse

// Called by kalvoren_first_use_enter with the number of the function called: loads its library
// once, finds the function and keeps its address for every later call. A library that cannot be
// loaded ends the process with its reason: the engine cannot go on without the function.
extern "C" __attribute__((visibility("hidden"))) void *kalvoren_first_use_resolve(uint32_t index) noexcept {
	using namespace Kalvoren::FirstUse;
	std::lock_guard lock(loading);
	void *address = __atomic_load_n(&kalvoren_first_use_slots[index], __ATOMIC_ACQUIRE);
	if(address != nullptr) return address;
	uint32_t library = symbol_libraries[index];
	const char *library_name = library_names + library_offsets[library];
	const char *name = symbol_names + symbol_offsets[index];
	void *&handle = handles[library];
	if(handle == nullptr) {
		handle = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
		if(handle == nullptr) cannotLoad("load", library_name);
	}
	address = dlsym(handle, name);
	if(address == nullptr) cannotLoad("find", name);
	__atomic_store_n(&kalvoren_first_use_slots[index], address, __ATOMIC_RELEASE);
	return address;
}

// The common path of every function's first call: r11 holds its number. The arguments in
// registers (and rax, the vector-register count of a variadic call) are kept across the search,
// then the call goes on to the function found as if it had been called directly.
__asm__(
	".pushsection .text\n"
	".globl kalvoren_first_use_enter\n"
	".hidden kalvoren_first_use_enter\n"
	".type kalvoren_first_use_enter, @function\n"
	"kalvoren_first_use_enter:\n"
	"\tpushq %rbp\n"
	"\tmovq %rsp, %rbp\n"
	"\tpushq %rdi\n"
	"\tpushq %rsi\n"
	"\tpushq %rdx\n"
	"\tpushq %rcx\n"
	"\tpushq %r8\n"
	"\tpushq %r9\n"
	"\tpushq %rax\n"
	"\tsubq $136, %rsp\n"
	"\tmovdqu %xmm0, 0(%rsp)\n"
	"\tmovdqu %xmm1, 16(%rsp)\n"
	"\tmovdqu %xmm2, 32(%rsp)\n"
	"\tmovdqu %xmm3, 48(%rsp)\n"
	"\tmovdqu %xmm4, 64(%rsp)\n"
	"\tmovdqu %xmm5, 80(%rsp)\n"
	"\tmovdqu %xmm6, 96(%rsp)\n"
	"\tmovdqu %xmm7, 112(%rsp)\n"
	"\tmovl %r11d, %edi\n"
	"\tcall kalvoren_first_use_resolve\n"
	"\tmovq %rax, %r11\n"
	"\tmovdqu 0(%rsp), %xmm0\n"
	"\tmovdqu 16(%rsp), %xmm1\n"
	"\tmovdqu 32(%rsp), %xmm2\n"
	"\tmovdqu 48(%rsp), %xmm3\n"
	"\tmovdqu 64(%rsp), %xmm4\n"
	"\tmovdqu 80(%rsp), %xmm5\n"
	"\tmovdqu 96(%rsp), %xmm6\n"
	"\tmovdqu 112(%rsp), %xmm7\n"
	"\taddq $136, %rsp\n"
	"\tpopq %rax\n"
	"\tpopq %r9\n"
	"\tpopq %r8\n"
	"\tpopq %rcx\n"
	"\tpopq %rdx\n"
	"\tpopq %rsi\n"
	"\tpopq %rdi\n"
	"\tpopq %rbp\n"
	"\tjmpq *%r11\n"
	".size kalvoren_first_use_enter, .-kalvoren_first_use_enter\n"
	".popsection\n");
#endif
