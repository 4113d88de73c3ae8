/* The library's account of its handles, for tests: every handle it gave out and took back, and
 * every use it refused. Not part of what programs over the interface call. With the environment
 * setting KALVORENC_CHECKS=1 the library writes the account to the standard error stream when the
 * process exits: one line of counters, "kvChecks: created 12, deleted 10, double deletes 0, ...",
 * then one line per handle still live. */
#pragma once

#include <KalvorenC/Base.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum kvCheck {
	kvCheckCreated = 0,   /* handles given out (new, copies, results) */
	kvCheckDeleted,       /* handles taken back by a delete function */
	kvCheckLive,          /* handles given out and not taken back */
	kvCheckDoubleDeletes, /* deletes of a handle that was already deleted or never given out */
	kvCheckStaleUses,     /* other calls with such a handle */
	kvCheckNullHandles,   /* calls with a null handle where an object is needed */
	kvCheckWrongClasses,  /* handles of a class that is neither the one expected nor derived from it */
	kvCheckBadArguments,  /* null value pointers, indices out of range and other refused input */
	kvCheckExceptions,    /* engine calls that ended in an exception */
	kvNumChecks
} kvCheck;

KALVORENC_API uint64_t kvChecks_get(kvCheck check);
/* The counter's name in the account ("created", "double deletes", ...); "" past the counters. */
KALVORENC_API const char *kvChecks_getName(kvCheck check);
/* Live handles of the class (by its name, exactly; not its derived classes), or of every class for null. */
KALVORENC_API uint32_t kvChecks_getLive(const char *class_name);
/* Logs one line per live handle; the number of lines. */
KALVORENC_API uint32_t kvChecks_printLive(void);
/* Sets the counters of refused uses, created and deleted handles to zero. */
KALVORENC_API void kvChecks_reset(void);
/* The engine object behind a live handle, as an object of the named class or of a base of its
 * class (a Kalvoren::Image for "Image"); null for any other handle. */
KALVORENC_API void *kvChecks_getObject(kvHandle handle, const char *class_name);

#ifdef __cplusplus
}
#endif
