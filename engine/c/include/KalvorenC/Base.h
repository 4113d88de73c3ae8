/* What every declaration of the engine's C interface stands on: the export mark, the truth
 * type and the handle types. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#define KALVORENC_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define KALVORENC_LAYOUT(TYPE, SIZE) static_assert(sizeof(TYPE) == (SIZE), #TYPE " has the interface's layout");
#else
#define KALVORENC_LAYOUT(TYPE, SIZE) _Static_assert(sizeof(TYPE) == (SIZE), #TYPE " has the interface's layout");
#endif

/* Handles are opaque pointer-sized values, never dereferenced by the caller. In C++ the handle
 * of a derived class converts to the handle of its base, as the library accepts it; in C every
 * handle type is the same. */
#ifdef __cplusplus
struct kvHandle_t {};
#define KALVORENC_HANDLE(CLASS, BASE) \
	struct CLASS##_t : BASE##_t {}; \
	typedef CLASS##_t *CLASS;
#else
typedef struct kvHandle_t kvHandle_t;
#define KALVORENC_HANDLE(CLASS, BASE) \
	typedef kvHandle_t CLASS##_t; \
	typedef CLASS##_t *CLASS;
#endif
typedef kvHandle_t *kvHandle;
