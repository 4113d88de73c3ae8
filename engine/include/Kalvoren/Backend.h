// The per-API classes: the engine objects of a graphics kind as one graphics or compute interface
// sees them (VKBuffer, D3D12Texture, CUContext, FUDevice ...).
//
// Every graphics object carries the platform it belongs to: a device's objects take the device's,
// a per-API class's new object takes its class's. A per-API class derives from its kind's generic
// class and is one row, the template below and the members of its own:
//
//	class KALVOREN_API CUBuffer : public Backend<PlatformCU, Buffer> {
//		KALVOREN_BACKEND_CLASS(CUBuffer, Buffer)
//		size_t getBufferPtr() const { return getNative<size_t>(BufferPtr); }
//		CUevent getBufferEvent() const { return getNative<CUevent>(BufferEvent); }
//
//	private:
//		enum : uint32_t { BufferPtr, BufferEvent };
//	};
//
// The row has: a default constructor that makes a new, valid object carrying the API; the cast
// from a generic object (explicit CUBuffer(Buffer&)), which shares that engine object when it
// carries the API (a fused object only with the fused class) and gives an empty handle otherwise;
// copies sharing the object; the virtual destructor and getClassName; clonePtr, acquirePtr and
// unacquirePtr returning the class; the upcast get<Kind>() to the generic class on the same
// object. Device kinds also take a Context, Surface or Window (the fused device none of them) and
// Surface kinds the context class of their API: each builds the generic object and keeps it when
// it carries the API, and then BackendForms<API, Kind>::take gives it what it takes from the source.
//
// Native values (Native.h) live in the object's slots, so every view of the object reads them:
// getNative gives what setNative last wrote to the slot, 0 until then. Nothing native is called.
#pragma once

#include <Kalvoren/Array.h>
#include <Kalvoren/Buffer.h>
#include <Kalvoren/Command.h>
#include <Kalvoren/Compute.h>
#include <Kalvoren/Context.h>
#include <Kalvoren/Device.h>
#include <Kalvoren/Kernel.h>
#include <Kalvoren/Native.h>
#include <Kalvoren/Pipeline.h>
#include <Kalvoren/Query.h>
#include <Kalvoren/Sampler.h>
#include <Kalvoren/Shader.h>
#include <Kalvoren/Surface.h>
#include <Kalvoren/Target.h>
#include <Kalvoren/Texture.h>
#include <Kalvoren/Tracing.h>
#include <Kalvoren/Traversal.h>
#include <Kalvoren/Window.h>

#include <type_traits>

// The sixteen kinds that have per-API classes.
#define KALVOREN_BACKEND_KINDS(X) \
	X(Buffer) X(Command) X(Compute) X(Context) X(Device) X(Fence) X(Kernel) X(Pipeline) X(Query) X(Sampler) X(Shader) X(Surface) \
	X(Target) X(Texture) X(Tracing) X(Traversal)

namespace Kalvoren {

// What the per-API classes keep on an object of a kind; defined for the sixteen kinds.
template <class Kind> struct KALVOREN_API BackendAccess {
	static constexpr uint32_t MaxNativeSlots = 32;

	// A new object takes the platform.
	static void adopt(Kind &handle, Platform platform);
	// The object is valid and belongs to the platform.
	static bool carries(const Kind &handle, Platform platform);

	static uint64_t getNative(const Kind &handle, uint32_t slot);
	static void setNative(Kind &handle, uint32_t slot, uint64_t value);

	// A fused object: its members, in order, and its mask; an owner destroys its members when it
	// is released. Its copies (clonePtr) share the members without owning them.
	static void fuse(Kind &handle, const Array<Kind> &members, bool owner, const char *name);
	static uint32_t getNumMembers(const Kind &handle);
	static Kind getMember(const Kind &handle, uint32_t index);
	static void setMask(Kind &handle, uint32_t mask);
	static uint32_t getMask(const Kind &handle);
};

// What a per-API Device or Surface made by its Context, Surface or Window form takes from the object
// it was made from, after the generic constructor: an API specialises it for the kind, declared
// before its classes (BackendVK.h). `made` is valid and carries the API.
template <Platform API, class Kind> struct BackendForms {
	static void take(Kind &, const auto &) {}
};

template <Platform API, class Kind> class Backend : public Kind {
public:
	using Generic = Kind;
	static constexpr Platform Api = API;

	Backend() { BackendAccess<Kind>::adopt(*this, API); }
	explicit Backend(Kind &object) : Kind(static_cast<SharedObject *>(nullptr)) {
		if(BackendAccess<Kind>::carries(object, API)) Kind::operator=(object);
	}

	explicit Backend(Context &context)
		requires(std::is_same_v<Kind, Device> && API != PlatformFusion)
		: Kind(context) {
		keep(context);
	}
	explicit Backend(Surface &surface)
		requires(std::is_same_v<Kind, Device> && API != PlatformFusion)
		: Kind(surface) {
		keep(surface);
	}
	explicit Backend(Window &window)
		requires(std::is_same_v<Kind, Device> && API != PlatformFusion)
		: Kind(window) {
		keep(window);
	}
	template <class APIContext>
		requires(std::is_same_v<Kind, Surface> && std::is_base_of_v<Context, APIContext> && APIContext::Api == API)
	explicit Backend(APIContext &context) : Kind(static_cast<Context &>(context)) {
		keep(context);
	}

protected:
	using Inherited = Backend;
	struct EmptyTag {};
	explicit Backend(EmptyTag) : Kind(static_cast<SharedObject *>(nullptr)) {}

	template <class Value> Value getNative(uint32_t slot) const {
		uint64_t bits = BackendAccess<Kind>::getNative(*this, slot);
		if constexpr(std::is_pointer_v<Value>) return reinterpret_cast<Value>(static_cast<uintptr_t>(bits));
		else return static_cast<Value>(bits);
	}
	template <class Value> void setNative(uint32_t slot, Value value) {
		static_assert(sizeof(Value) <= sizeof(uint64_t), "a native value fits a slot");
		uint64_t bits;
		if constexpr(std::is_pointer_v<Value>) bits = reinterpret_cast<uintptr_t>(value);
		else bits = static_cast<uint64_t>(value);
		BackendAccess<Kind>::setNative(*this, slot, bits);
	}

private:
	void keep(const auto &source) {
		if(!BackendAccess<Kind>::carries(*this, API)) this->clearPtr();
		else BackendForms<API, Kind>::take(*this, source);
	}
};

// The fused multi-device classes: one object over an ordered list of objects of its kind.
template <class Kind> class Fused : public Backend<PlatformFusion, Kind> {
public:
	using Backend<PlatformFusion, Kind>::Backend;
	Fused() = default;

	void setMask(uint32_t mask) { BackendAccess<Kind>::setMask(*this, mask); }
	uint32_t getMask() const { return BackendAccess<Kind>::getMask(*this); }

protected:
	using Inherited = Fused;
	// A new fused object over copies of the members' handles; the name is the fused class's.
	Fused(const Array<Kind> &members, bool owner, const char *name) { BackendAccess<Kind>::fuse(*this, members, owner, name); }
	uint32_t getNumMembers() const { return BackendAccess<Kind>::getNumMembers(*this); }
	// An empty handle past the members.
	Kind getMember(uint32_t index) const { return BackendAccess<Kind>::getMember(*this, index); }
};

} // namespace Kalvoren

// The members every per-API class states alike, at the top of its body.
#define KALVOREN_BACKEND_CLASS(CLASS, KIND) \
public: \
	using Inherited::Inherited; \
	CLASS() = default; \
	const char *getClassName() const override { return #CLASS; } \
	CLASS clonePtr() const { \
		CLASS ret{EmptyTag{}}; \
		static_cast<KIND &>(ret) = KIND::clonePtr(); \
		return ret; \
	} \
	CLASS &acquirePtr() { \
		KIND::acquirePtr(); \
		return *this; \
	} \
	CLASS &unacquirePtr() { \
		KIND::unacquirePtr(); \
		return *this; \
	} \
	KIND get##KIND() { return KIND(static_cast<KIND &>(*this)); }
