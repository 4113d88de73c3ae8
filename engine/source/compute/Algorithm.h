// What the stand-in's compute algorithms share: their state behind the handle, the journal entry of
// every call, and the checks a dispatch makes against what create recorded. Nothing here is part of
// the public interface.
#pragma once

#include <Kalvoren/Algorithm.h>
#include <Kalvoren/Async.h>
#include <Kalvoren/Buffer.h>
#include <Kalvoren/Compute.h>
#include <Kalvoren/Device.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>
#include <Kalvoren/Texture.h>

#include "source/AsyncParts.h"
#include "source/graphics/Objects.h"

#include <cstdarg>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace Kalvoren {

// The state of one algorithm class: a plain struct, copied by clonePtr and reset by clear. A class
// defines its members over it with KALVOREN_HANDLE_DEFINE(Class, AlgorithmObject<State>).
template <class State> struct AlgorithmObject final : SharedObject {
	SharedObject *clone() const override {
		AlgorithmObject *object = new(std::nothrow) AlgorithmObject();
		if(object != nullptr) object->state = state;
		return object;
	}
	void release() override { state = State(); }
	State state;
};

// The state behind a handle; null for an empty or destroyed one.
template <class State, class Handle> State *stateIn(const Handle &handle) {
	auto *object = GraphicsAccess::get<AlgorithmObject<State>>(handle);
	return object != nullptr ? &object->state : nullptr;
}

// A field of the state behind a handle; for an empty or destroyed handle the field's zero, or the
// value given (an empty handle).
template <class State, class Handle, class Member> auto fieldOf(const Handle &handle, Member member) {
	using Field = std::remove_cvref_t<decltype(std::declval<const State &>().*member)>;
	const State *state = stateIn<State>(handle);
	return state != nullptr ? Field(state->*member) : Field();
}
template <class State, class Handle, class Member, class Field> Field fieldOf(const Handle &handle, Member member, const Field &none) {
	const State *state = stateIn<State>(handle);
	return state != nullptr ? Field(state->*member) : none;
}

// isCreated(flags): created, with every flag asked for.
template <class State, class Handle> bool createdWith(const Handle &handle, uint32_t flags) {
	const State *state = stateIn<State>(handle);
	return state != nullptr && state->flags != 0 && (state->flags & flags) == flags;
}

// Logs why a call failed ("Class::method(): what") and gives false.
bool algorithmError(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The text of an address argument, as the journal shows it.
unsigned long long addressOf(const void *pointer);

// The modes of a flags value (its low num_modes bits), and the flags of a mode (none past the
// enumeration).
inline uint32_t modesOf(uint32_t flags, uint32_t num_modes) { return flags & ((1u << num_modes) - 1); }
inline uint32_t flagOf(uint32_t mode, uint32_t num_modes) { return mode < num_modes ? 1u << mode : 0; }

// What every create checks: a valid device and at least one mode, groups a power of two that the
// device's groups hold, and sizes of 1 to their limit.
bool createChecks(const char *func, const Device &device, uint32_t modes);
bool groupChecks(const char *func, const Device &device, uint32_t groups);
bool sizeChecks(const char *func, const char *name, uint64_t size, uint64_t max_size);

// What every dispatch checks: a valid compute and created buffers and textures, and ranges that
// lie inside their buffers (the offset and length in bytes).
bool computeChecks(const char *func, const Compute &compute);
bool bufferChecks(const char *func, const char *name, const Buffer &buffer, uint64_t offset = 0, uint64_t size = 0);
bool textureChecks(const char *func, const char *name, const Texture &texture);
// The regions of a dispatch: at least one and at most max_regions, both arrays given.
bool regionChecks(const char *func, uint32_t count, uint32_t max_regions, const void *offsets, const void *sizes);

// The state was created with every flag asked for.
bool flagsChecks(const char *func, uint32_t created, uint32_t needed);

// A create given a task pool prepares its work on the pool's threads and waits for that task
// alone, running it itself where the pool leaves it untaken.
template <class Prepare> bool prepareOn(const char *func, Async *async, Prepare &&prepare) {
	if(async == nullptr) return prepare();
	if(!async->isValidPtr()) return algorithmError("%s: the task pool is not valid", func);
	bool ret = false;
	if(!runParts(async, 1, [&](uint32_t) { ret = prepare(); }, Claims::Untaken)) return algorithmError("%s: the task pool lost the preparation", func);
	return ret;
}

// The text of a task pool argument.
inline const char *asyncText(const Async *async) { return async != nullptr ? "pool" : "null"; }

// A handle's state; null with a log line for an empty or destroyed handle.
template <class State, class Handle> State *stateOf(const char *func, const Handle &handle) {
	State *state = stateIn<State>(handle);
	if(state == nullptr) algorithmError("%s: the algorithm is not valid", func);
	return state;
}
// A handle's state or null, for the getters.
template <class State, class Handle> const State *stateOf(const Handle &handle) { return stateIn<State>(handle); }

// clear: the state as a new algorithm's.
template <class State, class Handle> void clearState(const Handle &handle) {
	if(State *state = stateIn<State>(handle)) *state = State();
}

// The text of a slice and of a region, as the journal shows them.
String sliceText(const Slice &slice);
String regionText(const Region &region);

// Bits of a key or hash that a sort takes.
inline bool bitsChecks(const char *func, uint32_t bits) {
	return (bits >= 1 && bits <= 32) || algorithmError("%s: %u bits are not within 1 to 32", func, bits);
}

} // namespace Kalvoren
