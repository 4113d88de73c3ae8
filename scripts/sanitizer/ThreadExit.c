// Preloaded after the sanitizer's runtime into the interpreters that run the tests of the sanitizer
// build. A thread that takes the interpreter lock while the interpreter finalises is ended there with
// pthread_exit, whose forced unwind passes every frame of the module and the engine on its way out.
// The sanitizer's runtime clears the poison of the frames that a throw or a longjmp leaves, where
// either begins, but it does not hook pthread_exit: the redzones of the frames that such an unwind
// leaves without a cleanup stayed poisoned under the stack that the cleanups further up use, and the
// first of them, or the runtime itself as the unwind goes on from there, was reported as overflowing
// a buffer of a frame long gone. This clears them where the unwind begins, below every frame it
// leaves, as the runtime does for a throw; no other stack check changes.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <sanitizer/asan_interface.h>

typedef void (*ExitFunction)(void *) __attribute__((noreturn));
static ExitFunction next_exit;

__attribute__((constructor)) static void findExit(void) {
	next_exit = (ExitFunction)dlsym(RTLD_NEXT, "pthread_exit");
}

void pthread_exit(void *value) {
	__asan_handle_no_return();
	next_exit(value);
}
