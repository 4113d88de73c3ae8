// What the generated functions of the C interface stand on: the table of handles, the lookups
// that refuse bad input with a line in the engine log, and the conversions of values.
//
// A handle names a slot of the table and the slot's generation, which changes whenever a box
// leaves the slot, so a deleted handle that comes back is recognised instead of reaching freed
// memory. A box holds an engine handle by value, or an engine object that the C handle owns
// alone. A call pins the boxes it uses, so a callback that deletes a handle while the engine
// works on its object frees the box only when the call is over.
#pragma once

#include "Engine.h"

#include <KalvorenC/Checks.h>
#include <KalvorenC/Values.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace KalvorenC {

struct ClassInfo {
	const char *name;
	const ClassInfo *base;

	bool is(const ClassInfo *other) const {
		for(const ClassInfo *info = this; info != nullptr; info = info->base) {
			if(info == other) return true;
		}
		return false;
	}
};

// The class table of the generated functions: each class's name and base.
template <class Type> struct ClassOf;

class Box {
public:
	explicit Box(const ClassInfo *info) : info(info) {}
	virtual ~Box() = default;
	// The object as one of the class or of one of its bases; null for another class.
	virtual void *as(const ClassInfo *target) = 0;
	virtual bool isValid() const = 0;

	const ClassInfo *const info;
};

template <class Type> class BoxOf final : public Box {
public:
	template <class... Args> explicit BoxOf(Args &&...args) : Box(&ClassOf<Type>::info), value(std::forward<Args>(args)...) {}

	void *as(const ClassInfo *target) override { return upcast<Type>(&value, target); }
	bool isValid() const override {
		if constexpr(std::is_base_of_v<Kalvoren::HandleBase, Type>) return value.isValidPtr();
		else return true;
	}

	Type value;

private:
	template <class Class> static void *upcast(Class *object, const ClassInfo *target) {
		if(target == &ClassOf<Class>::info) return object;
		using Base = typename ClassOf<Class>::Base;
		if constexpr(std::is_void_v<Base>) return nullptr;
		else return upcast<Base>(static_cast<Base *>(object), target);
	}
};

using Pin = std::shared_ptr<Box>;

// The table. A kept box is the library's own (an object lent to a callback): its handle reports
// no owner and refuses deletion.
const void *insert(Pin box, bool kept);
// A new handle of the caller's that the function gives out: counted, and in the engine's journal.
const void *give(const char *function, Pin box);
// The box of a live handle, or null for a null, deleted or unknown one.
Pin find(const void *handle, bool *kept = nullptr);
// Takes the box out; false for a handle that is not live.
bool erase(const void *handle);
void count(kvCheck check);
// A line in the engine log: "<function>(): <text>".
void report(const char *function, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The handle functions that every class has the same way.
void release(const char *function, const void *handle, const ClassInfo *info);
int32_t isOwner(const char *function, const void *handle, const ClassInfo *info);
int32_t isValid(const char *function, const void *handle, const ClassInfo *info);

// Engine values and the interface's structures: the same fields at the same offsets, the
// engine's frustums with their alignment padding after the corner selection.
template <class Type, class CType> constexpr bool SameLayout = std::is_trivially_copyable_v<Type> && sizeof(CType) <= sizeof(Type);

class Call {
public:
	explicit Call(const char *function) noexcept : function(function) {}
	Call(const Call &) = delete;
	Call &operator=(const Call &) = delete;

	bool failed() const { return refused; }
	// Counts the check and logs the refusal; the call gives its failure result.
	void refuse(kvCheck check, const char *format, ...) __attribute__((format(printf, 3, 4)));
	// Inside a catch block: an engine call ended in an exception.
	void exception() noexcept;

	template <class Type> Type *object(const void *handle, const char *name) {
		Box *box = lookup(handle, name, &ClassOf<Type>::info);
		return box != nullptr ? static_cast<Type *>(box->as(&ClassOf<Type>::info)) : nullptr;
	}
	// The object of the handle variable at the address: none for a null address or a null handle.
	template <class Type, class Handle> Type *pointer(const Handle *address, const char *name) {
		if(address == nullptr || *address == nullptr) return nullptr;
		return object<Type>(*address, name);
	}

	template <class Type, class CType> Type value(const CType *pointer, const char *name) {
		static_assert(SameLayout<Type, CType>);
		Type value{};
		if(pointer == nullptr) {
			refuse(kvCheckBadArguments, "%s is a null pointer", name);
			return value;
		}
		std::memcpy(static_cast<void *>(&value), pointer, sizeof(CType));
		// a corner selector indexes the box's two corners: anything but 0 is the second one
		if constexpr(requires { value.selectors; }) {
			for(auto &plane : value.selectors) {
				for(uint8_t &selector : plane) selector = selector != 0;
			}
		}
		return value;
	}
	template <class Number> void finite(Number number, const char *name) {
		if(!std::isfinite(number)) refuse(kvCheckBadArguments, "%s is %g, not a finite number", name, static_cast<double>(number));
	}
	template <class CType> void output(CType *pointer, const char *name) {
		if(pointer == nullptr) refuse(kvCheckBadArguments, "%s is a null pointer", name);
	}
	template <class CType, class Type> void store(CType *pointer, const Type &value) {
		static_assert(SameLayout<Type, CType>);
		std::memcpy(pointer, static_cast<const void *>(&value), sizeof(CType));
	}

	// A new handle of the caller's on a copy of the engine object, or on one made in place.
	template <class Handle, class Type> Handle handle(Type &&object) {
		return static_cast<Handle>(const_cast<void *>(give(function, std::make_shared<BoxOf<std::decay_t<Type>>>(std::forward<Type>(object)))));
	}
	template <class Handle, class Type, class... Args> Handle handle(std::in_place_type_t<Type>, Args &&...args) {
		return static_cast<Handle>(const_cast<void *>(give(function, std::make_shared<BoxOf<Type>>(std::forward<Args>(args)...))));
	}

	const char *const function;

private:
	Box *lookup(const void *handle, const char *name, const ClassInfo *info);

	std::array<Pin, 6> pins;
	uint32_t num_pins = 0;
	bool refused = false;
};

// An engine object lent to a callback as a handle of the library's for the callback's duration.
template <class Handle> class Lent {
public:
	template <class Type> explicit Lent(Type &&object) {
		count(kvCheckCreated);
		handle = static_cast<Handle>(const_cast<void *>(insert(std::make_shared<BoxOf<std::decay_t<Type>>>(std::forward<Type>(object)), true)));
	}
	Lent(const Lent &) = delete;
	Lent &operator=(const Lent &) = delete;
	~Lent() {
		if(erase(handle)) count(kvCheckDeleted);
	}

	Handle handle;
};

// Text results: the engine's null text is the empty one.
inline const char *text(const char *str) { return str != nullptr ? str : ""; }

kvDeviceFeatures record(const Kalvoren::Device::Features &features);

} // namespace KalvorenC
