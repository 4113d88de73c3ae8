/*
 * Keeps the API-specific side of a graphics object: its platform, a growing table of native
 * values, a mask, and the member handles of a fused object. BackendAccess reaches all of it
 * through the GraphicsObject behind a handle; when there is none, setters do nothing and getters
 * answer 0, false or an empty handle. Running out of memory is caught and reported here rather
 * than thrown to the caller. The two free functions at the end serve the context classes of the
 * separate APIs.
 */
#include "source/graphics/Objects.h"

#include <Kalvoren/Backend.h>

#include <cstdarg>

namespace Kalvoren {

template <class Kind> void BackendAccess<Kind>::adopt(Kind &handle, Platform platform) {
	if(GraphicsObject *object = GraphicsAccess::get<GraphicsObject>(handle)) object->platform = platform;
}

template <class Kind> bool BackendAccess<Kind>::carries(const Kind &handle, Platform platform) {
	const GraphicsObject *object = GraphicsAccess::get<GraphicsObject>(handle);
	return object != nullptr && object->platform == platform;
}

template <class Kind> uint64_t BackendAccess<Kind>::getNative(const Kind &handle, uint32_t slot) {
	const GraphicsObject *object = GraphicsAccess::get<GraphicsObject>(handle);
	if(object == nullptr || slot >= object->backend.natives.size()) return 0;
	return object->backend.natives[slot];
}

template <class Kind> void BackendAccess<Kind>::setNative(Kind &handle, uint32_t slot, uint64_t value) {
	GraphicsObject *object = GraphicsAccess::get<GraphicsObject>(handle);
	if(object == nullptr) return;
	if(slot >= MaxNativeSlots) {
		graphicsError("%s::setNative(): invalid slot %u", handle.getClassName(), slot);
		return;
	}
	try {
		// The table grows to the highest slot used and fills the gap with 0, which getNative()
		// also answers for slots beyond the end: setting slot 3 in a table of one makes it four
		// long, with slots 1 and 2 at 0.
		if(slot >= object->backend.natives.size()) object->backend.natives.resize(slot + 1, 0);
		object->backend.natives[slot] = value;
	} catch(const std::bad_alloc &) {
		graphicsError("%s::setNative(): can't keep slot %u", handle.getClassName(), slot);
	}
}

template <class Kind> void BackendAccess<Kind>::fuse(Kind &handle, const Array<Kind> &members, bool owner, const char *name) {
	Journal::record("%s::%s(Array<%s> %u, %u)", name, name, handle.Kind::getClassName(), members.size(), owner ? 1u : 0u);
	GraphicsObject *object = GraphicsAccess::get<GraphicsObject>(handle);
	if(object == nullptr) return;
	try {
		// The list is built apart and swapped in when complete, so a failed allocation can't leave
		// half the members in place; the handle is then cleared instead.
		std::vector<HandleBase> list;
		list.reserve(members.size());
		for(const Kind &member : members) list.push_back(member);
		object->backend.members.swap(list);
		object->backend.owner = owner;
	} catch(const std::bad_alloc &) {
		graphicsError("%s::%s(): can't keep %u members", name, name, members.size());
		handle.clearPtr();
	}
}

template <class Kind> uint32_t BackendAccess<Kind>::getNumMembers(const Kind &handle) {
	const GraphicsObject *object = GraphicsAccess::get<GraphicsObject>(handle);
	return object != nullptr ? static_cast<uint32_t>(object->backend.members.size()) : 0;
}

template <class Kind> Kind BackendAccess<Kind>::getMember(const Kind &handle, uint32_t index) {
	Kind ret = GraphicsAccess::empty<Kind>();
	const GraphicsObject *object = GraphicsAccess::get<GraphicsObject>(handle);
	if(object == nullptr) return ret;
	if(index >= object->backend.members.size()) {
		graphicsError("%s::get%s(): invalid index %u", handle.getClassName(), handle.Kind::getClassName(), index);
		return ret;
	}
	// Members are stored as plain HandleBase, so only the base part is assigned; ret already has
	// the right type.
	static_cast<HandleBase &>(ret) = object->backend.members[index];
	return ret;
}

template <class Kind> void BackendAccess<Kind>::setMask(Kind &handle, uint32_t mask) {
	if(GraphicsObject *object = GraphicsAccess::get<GraphicsObject>(handle)) object->backend.mask = mask;
}

template <class Kind> uint32_t BackendAccess<Kind>::getMask(const Kind &handle) {
	const GraphicsObject *object = GraphicsAccess::get<GraphicsObject>(handle);
	return object != nullptr ? object->backend.mask : 0;
}

void *backendProcAddress(const char *context, const char *name) {
	Journal::record("%s::getProcAddress(%s)", context, name != nullptr ? name : "null");
	return nullptr;
}

bool backendError(const char *context, bool failed, const char *code, ...) {
	if(!failed) return false;
	va_list args;
	va_start(args, code);
	// The message is formatted first and passed on as an argument, so a percent sign in it is not
	// read as a format again.
	String text = String::vformat(code, args);
	va_end(args);
	graphicsError("%s::error(): %s", context, text.get());
	return true;
}

// The template bodies live in this file, so each kind used elsewhere has to be instantiated here
// through the list of kinds.
#define KALVOREN_BACKEND_ACCESS(KIND) template struct BackendAccess<KIND>;
KALVOREN_BACKEND_KINDS(KALVOREN_BACKEND_ACCESS)
#undef KALVOREN_BACKEND_ACCESS

} // namespace Kalvoren
