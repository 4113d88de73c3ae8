/*
 * Counts shared objects in two ways: an attached handle counts in handles, and one with OwnerFlag
 * in owners as well. When the last owner goes, the object's release() runs, at most once thanks to
 * destroyed; when the last handle goes, the object is deleted. A handle without ownership can
 * therefore still point to a released object, whose memory stays.
 */
#include <Kalvoren/Handle.h>

namespace Kalvoren {

namespace {
std::atomic<size_t> live_objects{0};
} // namespace

SharedObject::SharedObject() { live_objects++; }
SharedObject::~SharedObject() { live_objects--; }
size_t SharedObject::getLiveObjects() { return live_objects.load(); }

HandleBase::HandleBase(SharedObject *object, bool is_const) noexcept {
	if(object != nullptr) attach(object, OwnerFlag | (is_const ? ConstFlag : 0u));
}

HandleBase::HandleBase(const HandleBase &other) noexcept {
	if(other.object != nullptr) attach(other.object, other.flags);
}

// The counts pass over with the pointer, so other has to be emptied, or its destructor would give
// them back a second time.
HandleBase::HandleBase(HandleBase &&other) noexcept : object(other.object), flags(other.flags) {
	other.object = nullptr;
	other.flags = 0;
}

HandleBase::~HandleBase() { detach(); }

HandleBase &HandleBase::operator=(const HandleBase &other) noexcept {
	if(this == &other) return *this;
	SharedObject *old_object = object;
	uint32_t old_flags = flags;
	object = nullptr;
	flags = 0;
	if(other.object != nullptr) attach(other.object, other.flags);
	// let go of the old object after taking the new one, so self-sharing assignments are safe
	HandleBase old;
	// old takes over this handle's former counts without adding any, and its destructor gives them
	// back on return.
	old.object = old_object;
	old.flags = old_flags;
	return *this;
}

HandleBase &HandleBase::operator=(HandleBase &&other) noexcept {
	if(this == &other) return *this;
	detach();
	object = other.object;
	flags = other.flags;
	other.object = nullptr;
	other.flags = 0;
	return *this;
}

void HandleBase::attach(SharedObject *new_object, uint32_t new_flags) noexcept {
	object = new_object;
	flags = new_flags;
	object->handles.fetch_add(1, std::memory_order_relaxed);
	if(flags & OwnerFlag) object->owners.fetch_add(1, std::memory_order_relaxed);
}

// The handle is emptied before release() runs, and handles is lowered last, so its own count keeps
// the object in memory until release() is done.
void HandleBase::detach() noexcept {
	SharedObject *old = object;
	if(old == nullptr) return;
	bool owner = (flags & OwnerFlag) != 0;
	object = nullptr;
	flags = 0;
	if(owner && old->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) {
		if(!old->destroyed.exchange(true, std::memory_order_acq_rel)) old->release();
	}
	if(old->handles.fetch_sub(1, std::memory_order_acq_rel) == 1) delete old;
}

HandleBase &HandleBase::acquirePtr() {
	if(object != nullptr && !(flags & OwnerFlag)) {
		flags |= OwnerFlag;
		object->owners.fetch_add(1, std::memory_order_relaxed);
	}
	return *this;
}

// The handle still counts in handles, so the object outlives a release() that runs here.
HandleBase &HandleBase::unacquirePtr() {
	if(object != nullptr && (flags & OwnerFlag)) {
		flags &= ~OwnerFlag;
		if(object->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) {
			if(!object->destroyed.exchange(true, std::memory_order_acq_rel)) object->release();
		}
	}
	return *this;
}

void HandleBase::clearPtr() { detach(); }

// The counts stay as they are: the last owner to go later finds destroyed set and skips release().
void HandleBase::destroyPtr() {
	if(object != nullptr && !object->destroyed.exchange(true, std::memory_order_acq_rel)) object->release();
}

uint32_t HandleBase::getCountPtr() const {
	return object != nullptr ? object->owners.load(std::memory_order_acquire) : 0;
}

void HandleBase::reset(SharedObject *new_object) noexcept {
	detach();
	if(new_object != nullptr) attach(new_object, OwnerFlag);
}

} // namespace Kalvoren
