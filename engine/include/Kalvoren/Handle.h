// The reference-counted handle that every engine class with shared state derives from.
//
// A handle refers to a SharedObject. Owner handles hold one count of it; copies of an owner
// are owners too. The shared object stays valid while it has owners and until destroyPtr is
// called on any sharer; its memory lives on until the last handle of any kind lets go, so a
// non-owner handle never dangles. All-zero bytes are a valid empty handle.
#pragma once

#include <Kalvoren/Base.h>

#include <atomic>

namespace Kalvoren {

class KALVOREN_API SharedObject {
public:
	SharedObject();
	SharedObject(const SharedObject &) = delete;
	SharedObject &operator=(const SharedObject &) = delete;
	virtual ~SharedObject();

	// A new object holding a copy of this one's state (clonePtr); null when it has none to copy.
	virtual SharedObject *clone() const { return nullptr; }
	// Called once when the object stops being valid (last owner gone or destroyPtr):
	// a class frees what it can here; the destructor runs when the last handle lets go.
	virtual void release() {}

	// What the object is a part of: the object itself, or for a part of a larger whole (a node of
	// a document, a geometry of a mesh, an attribute of that geometry) an identity that the whole
	// and all its parts share, so that a caller who keeps the whole from other threads keeps its
	// parts from them too. Never dereferenced; asked from any thread while the object changes.
	virtual const void *whole() const { return this; }

	bool isDestroyed() const { return destroyed.load(std::memory_order_acquire); }

	// Shared objects alive in the process, for leak tests.
	static size_t getLiveObjects();

private:
	friend class HandleBase;
	std::atomic<uint32_t> owners{0};
	std::atomic<uint32_t> handles{0};
	std::atomic<bool> destroyed{false};
};

class KALVOREN_API HandleBase {
public:
	HandleBase() noexcept = default;
	HandleBase(const HandleBase &other) noexcept;
	HandleBase(HandleBase &&other) noexcept;
	~HandleBase();
	HandleBase &operator=(const HandleBase &other) noexcept;
	HandleBase &operator=(HandleBase &&other) noexcept;

	// Makes this handle an owner (one more count) / a non-owner (one count less).
	HandleBase &acquirePtr();
	HandleBase &unacquirePtr();
	// Lets go of the shared object; the handle becomes empty.
	void clearPtr();
	// Invalidates the shared object for every sharer.
	void destroyPtr();

	bool isValidPtr() const {
		return object != nullptr && !object->isDestroyed() && object->owners.load(std::memory_order_acquire) != 0;
	}
	bool isOwnerPtr() const { return (flags & OwnerFlag) != 0; }
	bool isConstPtr() const { return (flags & ConstFlag) != 0; }
	uint32_t getCountPtr() const;
	void *getInternalPtr() const { return object; }
	// The identity of what the object is part of (SharedObject::whole), null for an empty handle.
	const void *getWholePtr() const { return object != nullptr ? object->whole() : nullptr; }

	bool operator==(const HandleBase &other) const { return object == other.object; }
	bool operator!=(const HandleBase &other) const { return object != other.object; }
	explicit operator bool() const { return isValidPtr(); }

protected:
	enum : uint32_t {
		OwnerFlag = 1u << 0,
		ConstFlag = 1u << 1,
	};

	// Takes a new shared object: this handle becomes its first owner.
	explicit HandleBase(SharedObject *object, bool is_const = false) noexcept;
	void reset(SharedObject *object) noexcept;

	// The shared object while it is valid, else null.
	template <class Type> Type *get() const {
		return isValidPtr() ? static_cast<Type *>(object) : nullptr;
	}
	SharedObject *getObject() const { return object; }

private:
	void attach(SharedObject *object, uint32_t flags) noexcept;
	void detach() noexcept;

	SharedObject *object = nullptr;
	uint32_t flags = 0;
};

} // namespace Kalvoren

// The members of a reference-counted engine class over BASE (HandleBase or a base class), whose
// engine sources reach its object through ACCESS: see HandleClass.h and Interface.h.
#define KALVOREN_HANDLE_MEMBERS(CLASS, BASE, ACCESS) \
public: \
	CLASS(); \
	CLASS(const CLASS &other) noexcept = default; \
	CLASS(CLASS &&other) noexcept = default; \
	CLASS &operator=(const CLASS &other) noexcept = default; \
	CLASS &operator=(CLASS &&other) noexcept = default; \
	virtual ~CLASS(); \
	CLASS clonePtr() const; \
	CLASS &acquirePtr() { \
		HandleBase::acquirePtr(); \
		return *this; \
	} \
	CLASS &unacquirePtr() { \
		HandleBase::unacquirePtr(); \
		return *this; \
	} \
\
protected: \
	friend struct ::Kalvoren::ACCESS; \
	explicit CLASS(SharedObject *object) noexcept : BASE(object) {} \
\
public:
