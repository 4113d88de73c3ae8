// The frame of every engine class: its object, slots, pointer methods, conversions and record,
// written once and instantiated per class. How a class file is written:
//
// Its header, which other classes include to take and return its objects, declares it (inside no
// namespace); a derived class names its base:
//
//	// system/Blob.h
//	#include <Kalvoren/Blob.h>
//	#include "system/Stream.h"
//	KALVOREN_HANDLE_DECLARE(Blob, Stream)
//
// Its source states the wrappers and hands over the record. runtime/Wrapper.h gives constructor<>,
// method<>, staticMethod<> and property<> and tells how overloads are written; runtime/Accessor.h
// gives accessor<>, one row for a getter method and the property over the same call, and
// classMembers, which lays the rows out into the method and property tables (system/Blob.cpp,
// shortened):
//
//	// system/Blob.cpp
//	#include "system/Blob.h"
//
//	#include "runtime/Accessor.h"
//	#include "runtime/Wrapper.h"
//
//	namespace Kalvoren {
//	namespace {
//	constexpr initproc Blob_init = constructor<"Blob">(
//		overload<"(const char* name)", "|s", nullptr>([](const char *name) { return Blob(name); }),
//		overload<"(const Blob blob, bool move)", "Oi">([](Blob &blob, bool move) { return Blob(blob, move); }));
//	constexpr auto Blob_members = classMembers(
//		method<"Blob::setSize">(overload<"(size_t size) -> void", "n">([](Blob &blob, size_t size) { blob.setSize(size); })),
//		accessor<"getCapacity", "(void) -> size_t", "capacity">(memberCall<&Blob::getCapacity>),
//		property<"md5">([](Blob &blob) { return blob.getMD5(size_t(0)); }));
//	} // namespace
//	} // namespace Kalvoren
//
//	KALVOREN_HANDLE_DEFINE(Blob, {.init = Blob_init, .methods = Blob_members.methods, .getsets = Blob_members.getsets})
//
// A class's constants are rows of runtime/Constant.h, handed over as .constants and added after
// its members (interface/ControlEdit.cpp):
//
//	const Constant ControlEdit_constants[] = {{"EditModeText", ControlEdit::EditModeText}, ...};
//	KALVOREN_HANDLE_DEFINE(ControlEdit, {..., .constants = ControlEdit_constants})
//
// That gives PYBlob_Type, PYBlob_number, isPYBlob, pyBlob_get, both pyBlob_new and PyType<Blob>,
// and registers the record that pyInitAPI walks at the class's place in the registration order
// (registration/Registration.cpp lists every class). Its method table is joined when the module is
// compiled (the tables are constexpr, runtime/MethodTable.h): the hand-written methods of
// `.first_methods` first, then the eleven pointer methods for a reference-counted handle, then
// `.methods`; `.buffer` gives a data view's procedures. tp_init,
// tp_dealloc, tp_str and nb_bool come from here; flags 256, or 1280 for a class that another
// class names as its base. A by-value class that only scripts construct (App, Archive) uses the
// _WITHOUT_NEW forms: it has no py<Class>_new, and its engine object need not move.
//
// Objects: the header, the place where the constructor put the engine object (null while there is
// none), then the engine object of the object's own class, and the class's Extra, if it has one
// (HandleExtra, zero-filled with the object). A derived class's engine object derives from its base's
// engine class, so there is one engine object per Python object: a base class's methods, properties
// and py<Base>_get reach the base part of that very object, whatever replaced or released it since.
// An object whose constructor never ran holds none: its methods raise ValueError("<Class> object is
// not initialized"), it shows the empty handle and is false, and deallocating it runs no engine
// destructor. A second __init__ builds the new engine object first and replaces the old one only
// when that succeeded.
#pragma once

#include <Python.h>

#include <Kalvoren/Array.h>
#include <Kalvoren/Handle.h>

#include "runtime/ClassRecord.h"
#include "runtime/FixedString.h"
#include "runtime/ObjectUse.h"
#include "runtime/PyType.h"

#include <array>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Kalvoren {

// Per engine class: the part of a constructed object that belongs to a class along its chain
// (null for any other class), and the destruction of what the constructor placed.
struct HandleOps {
	void *(*part)(PyObject *object, const void *key);
	void (*destroy)(PyObject *object);
};

struct HandleHead {
	PyObject_HEAD
	const HandleOps *ops;
};

template <class Engine, class Extra> struct HandleObject {
	HandleHead head;
	Engine engine;
	Extra extra;
};
template <class Engine> struct HandleObject<Engine, void> {
	HandleHead head;
	Engine engine;
};

// Filled by KALVOREN_HANDLE_DECLARE.
template <class Engine> struct HandleClass;

// A class whose objects carry more than their engine object specialises this before its
// declaration: `template <> struct HandleExtra<Image> { struct Type { Py_ssize_t exports; }; };`
template <class Engine> struct HandleExtra {
	using Type = void;
};

// The class whose family an equalPtr of the class takes: the class itself, or for a class of a
// family (runtime/Family.h) the root of its chain, so that every object of the chain compares.
template <class Engine> struct HandleEqualClass {
	using Type = Engine;
};

template <class Base = void> struct HandleBaseOf {
	using Type = Base;
};

// A class whose arguments take a closed family (the graphics classes) specialises this before its
// declaration, naming the module's classes derived from it in the order they are tested:
//	template <> struct HandleFamily<Buffer> { static constexpr auto members = handleFamily("D3D12Buffer", "D3D11Buffer"); };
// Each member takes its place when its record is made, however late it is registered; a class
// derived from it that the list does not name fails to build. Without a specialisation the family
// is every type the module derives from the class.
template <class Engine> struct HandleFamily {};
template <class... Names> consteval auto handleFamily(Names... names) {
	return std::array<std::string_view, sizeof...(Names)>{std::string_view(names)...};
}

// What a class file gives its record; everything else follows from the class. It is constant data,
// read when the module is compiled.
struct HandleMembers {
	initproc init = nullptr;
	std::span<const MethodDef> first_methods;
	std::span<const MethodDef> methods;
	std::span<const PyGetSetDef> getsets;
	std::span<const Constant> constants;
	PyBufferProcs *buffer = nullptr;
};

// The answer that the nearest class along the chain of an object's class and its bases gives:
// Answer<Class>::ask(object) is an optional<bool>, empty where the class has none; false where no
// class answers.
template <template <class> class Answer, class Type> bool pyAnswerAlongBases(const Type &object) {
	if(std::optional<bool> answer = Answer<Type>::ask(object)) return *answer;
	if constexpr(requires { typename HandleClass<Type>::Base; }) {
		using Base = typename HandleClass<Type>::Base;
		if constexpr(!std::is_void_v<Base>) return pyAnswerAlongBases<Answer, Base>(object);
	}
	return false;
}

// Whether an engine object guards itself against use from several threads (runtime/ObjectUse.h):
// by its class, or as the object tells.
template <class Type> struct PyGuardsAnswer {
	static std::optional<bool> ask(const Type &object) {
		if constexpr(pyGuardsItself<Type>) return true;
		else if constexpr(requires { PyGuards<Type>::guards(object); }) return PyGuards<Type>::guards(object);
		else return std::nullopt;
	}
};
template <class Type> bool pyGuardedObject(const Type &object) { return pyAnswerAlongBases<PyGuardsAnswer>(object); }

// Whether the calls of a class keep whole under callbacks that change their objects (pyReentrant,
// runtime/ObjectUse.h): by the class or the nearest base that says so.
template <class Type> consteval bool pyReentrantAlongBases() {
	if constexpr(pyReentrant<Type>) {
		return true;
	} else if constexpr(requires { typename HandleClass<Type>::Base; }) {
		using Base = typename HandleClass<Type>::Base;
		if constexpr(std::is_void_v<Base>) return false;
		else return pyReentrantAlongBases<Base>();
	} else {
		return false;
	}
}

// A class whose engine objects are no handles but work on what a handle's engine object keeps (a
// sampler over an image's pixels) specialises this with `static const void *whole(const Class &)`,
// the key of that engine object (or the object's own place where it works on none).
template <class Type> struct PyWhole;

// An engine object's identity among threads: the whole that a handle's shared object is part of
// (itself, or the document or mesh of a part: a part waits as its whole does), the place of an
// engine object that is no handle (used where it lies) or the whole it works on; none for one that
// guards itself.
template <class Type> const void *pyUseKey(const Type &object) {
	if(pyGuardedObject(object)) return nullptr;
	if constexpr(std::is_base_of_v<HandleBase, Type>) return object.getWholePtr();
	else if constexpr(requires { PyWhole<Type>::whole(object); }) return PyWhole<Type>::whole(object);
	else return &object;
}

// Waits for the holds on one object (runtime/ObjectUse.h), for the pointer methods and the
// hand-written functions (a data setter, a buffer view): object is the one inside the Python
// object, whose engine object a wait may see replaced.
template <class Type> bool pyAwaitObject(const Type &object, PyAccess access, const char *head) {
	if(!pyObjectsHeld()) return true;
	auto name = [&](PyUses &uses) { uses.add(pyUseKey(object), access); };
	PyUses uses;
	name(uses);
	return pyAwaitNamed(uses, head, false, name);
}

// The drop of the last handle of a part (a node taken out of its document, a part of a mesh) lets the
// part go, which changes its whole. It never waits: where a call holds the whole, the handle is handed
// over to the whole, which lets it go once no call holds it (runtime/ObjectUse.h). Now: the handle is
// the caller's to let go at once; HandedOver: it was moved out; Kept: it is to stay where it lies, as
// there was no memory to hand it over.
enum class PyPartDrop { Now, HandedOver, Kept };
template <class Engine> struct PyDroppedHandle final : PyDroppedPart {
	PyDroppedHandle(const void *whole, Engine &&given) : PyDroppedPart{whole, &let}, handle(std::move(given)) {}
	static void let(PyDroppedPart *part) { delete static_cast<PyDroppedHandle *>(part); }
	Engine handle;
};
template <class Engine> PyPartDrop pyDropPart(Engine &handle) {
	if constexpr(!std::is_move_constructible_v<Engine>) {
		return PyPartDrop::Now;
	} else {
		const void *whole = pyUseKey(handle);
		if(whole == nullptr || whole == handle.getInternalPtr() || !handle.isOwnerPtr() || handle.getCountPtr() != 1) return PyPartDrop::Now;
		auto *dropped = new(std::nothrow) PyDroppedHandle<Engine>(whole, std::move(handle));
		if(dropped == nullptr) return pyObjectHeld(whole) ? PyPartDrop::Kept : PyPartDrop::Now;
		if(pyHandOverPart(dropped)) return PyPartDrop::HandedOver;
		// nothing holds the whole: the part goes now, with the lock
		delete dropped;
		return PyPartDrop::Now;
	}
}

// Whether an object of any engine class holds the engine object its constructor placed.
inline bool pyHandleInitialized(PyObject *object) { return reinterpret_cast<HandleHead *>(object)->ops != nullptr; }

// SystemError for an object made before its type was readied.
PyObject *pyNotReady(const char *name);
// "<name> Valid: %u; Owner: %u; Const: %u; Count: %u; Internal: %p"; null shows the empty handle.
PyObject *pyHandleText(const char *name, const HandleBase *handle);
// The nearest type along an object's bases that the module made (a script's subclass stands on one).
PyTypeObject *pyModuleType(PyObject *object);
// TypeError for an __init__ of a class that does not lay the object out (Stream.__init__(blob)).
void pyForeignInit(PyObject *object, const char *name);

template <class Engine> class HandleType {
public:
	using Class = HandleClass<Engine>;
	using Base = typename Class::Base;
	using Extra = typename HandleExtra<Engine>::Type;
	using Object = HandleObject<Engine, Extra>;
	static_assert(std::is_void_v<Extra> || std::is_trivially_destructible_v<Extra>, "an Extra is plain data");

	// a reference-counted handle (pointer methods, handle text) or the engine object itself
	static constexpr bool shared = std::is_base_of_v<HandleBase, Engine>;
	static constexpr const char *name = Class::name;

	static PyTypeObject &type() { return Class::type(); }

	// a closed family: its members' type objects, in the order tested, null until registered
	static constexpr bool closed = requires { HandleFamily<Engine>::members; };
	static constexpr size_t familySize() {
		if constexpr(closed) return HandleFamily<Engine>::members.size();
		else return 0;
	}
	static constexpr size_t familyIndex(std::string_view member) {
		size_t index = 0;
		if constexpr(closed) {
			while(index < familySize() && HandleFamily<Engine>::members[index] != member) index++;
		}
		return index;
	}
	// Hidden, so that each build of the module keeps its own: the test build, loaded beside the
	// module, would otherwise share one array (an inline variable is one object in the process)
	// and put its type objects in the module's places.
	static inline std::array<PyTypeObject *, familySize()> family __attribute__((visibility("hidden"))) {};

	// isPY<Class>: exactly the class or a type of its family (for a closed family those it lists,
	// else the module's own types derived from it); never a Python subclass.
	static bool check(PyObject *object) {
		if(object == nullptr) return false;
		PyTypeObject *object_type = Py_TYPE(object);
		if(object_type == &type()) return true;
		if constexpr(closed) {
			for(PyTypeObject *member : family) {
				if(member == object_type) return true;
			}
			return false;
		} else {
			return PyType_HasFeature(&type(), Py_TPFLAGS_BASETYPE) && !PyType_HasFeature(object_type, Py_TPFLAGS_HEAPTYPE) &&
				PyType_IsSubtype(object_type, &type());
		}
	}

	static bool initialized(PyObject *object) { return head(object).ops != nullptr; }

	// This class's part of a constructed object of the class, of its family or of a script's
	// subclass; null when the object holds none.
	static Engine *part(PyObject *object) {
		const HandleOps *ops = head(object).ops;
		if(ops == &Ops) return &field(object);
		if(ops == nullptr) return nullptr;
		return static_cast<Engine *>(ops->part(object, &key));
	}

	// py<Class>_get: the engine object; otherwise the conversion's error and the fallback
	static Engine &get(PyObject *object) {
		if(!check(object)) pyConversionError(object, name);
		else if(Engine *engine = self(object)) return *engine;
		return pyFallback<Engine>();
	}

	// the receiver of a method: null with the ValueError when the constructor never ran
	static Engine *self(PyObject *object) {
		if(!initialized(object)) {
			pyNotInitialized(object);
			return nullptr;
		}
		Engine *engine = part(object);
		if(engine == nullptr) PyErr_Format(PyExc_TypeError, "%s object holds no %s", Py_TYPE(object)->tp_name, name);
		return engine;
	}

	template <class E = Extra> static E &extra(PyObject *object) { return reinterpret_cast<Object *>(object)->extra; }

	// py<Class>_new: a new object of exactly this class, the engine object moved or copied in
	template <class Value> static PyObject *make(Value &&value) {
		PyTypeObject &object_type = type();
		if(!PyType_HasFeature(&object_type, Py_TPFLAGS_READY)) return pyNotReady(name);
		PyObject *object = object_type.tp_alloc(&object_type, 0);
		if(object == nullptr) return nullptr;
		new(&field(object)) Engine(std::forward<Value>(value));
		head(object).ops = &Ops;
		return object;
	}

	// The constructor's last step: the new engine object is built before the old one goes.
	template <class Build> static int place(PyObject *object, Build &&build) {
		if(pyModuleType(object) != &type()) {
			pyForeignInit(object, name);
			return -1;
		}
		if(!initialized(object)) {
			new(&field(object)) Engine(build());
			head(object).ops = &Ops;
			return 0;
		}
		if constexpr(std::is_move_constructible_v<Engine>) {
			Engine fresh(build());
			if constexpr(std::is_move_assignable_v<Engine>) {
				field(object) = std::move(fresh);
			} else {
				std::destroy_at(&field(object));
				new(&field(object)) Engine(std::move(fresh));
			}
		} else {
			// An engine object that cannot move (App) is rebuilt where it lies. The build runs after
			// every argument was converted, so nothing can fail between the two steps.
			std::destroy_at(&field(object));
			new(&field(object)) Engine(build());
		}
		return 0;
	}

	static void dealloc(PyObject *object) {
		if(const HandleOps *ops = head(object).ops) {
			if constexpr(shared) {
				// a part whose whole a call holds goes later; without memory to hand it over, it stays
				// with the object's memory, which is never freed
				if(pyObjectsHeld() && pyDropPart(*part(object)) == PyPartDrop::Kept) return;
			}
			head(object).ops = nullptr;
			ops->destroy(object);
		}
		Py_TYPE(object)->tp_free(object);
	}

	static PyObject *str(PyObject *object) {
		if constexpr(shared) return pyHandleText(name, part(object));
		else return PyUnicode_FromString(name);
	}

	static int truth(PyObject *object) {
		Engine *engine = part(object);
		if(engine == nullptr) return 0;
		if constexpr(shared) return engine->isValidPtr() ? 1 : 0;
		else return 1;
	}

	static ClassRecord record(const HandleMembers &members, std::span<const MethodDef> methods, std::span<const PyGetSetDef> getsets) {
		ClassRecord record;
		record.name = Class::name;
		record.type_name = Class::type_name;
		record.kind = ClassKind::Handle;
		record.type = &type();
		if constexpr(!std::is_void_v<Base>) {
			static_assert(std::is_base_of_v<Base, Engine>, "a derived class's engine object derives from its base's");
			static_assert(sizeof(Object) >= sizeof(typename HandleType<Base>::Object), "a derived object is at least as large as its base's");
			record.base = &HandleType<Base>::type();
			joinFamilies<Base>();
		}
		record.basicsize = sizeof(Object);
		record.method_table = methods;
		record.getset_table = getsets;
		record.number = &Class::number();
		record.nb_bool = &truth;
		record.buffer = members.buffer;
		record.dealloc = &dealloc;
		record.init = members.init;
		record.str = &str;
		record.constants = members.constants;
		return record;
	}

private:
	template <class> friend class HandleType;

	static inline const char key = 0;

	// takes this class's place in the closed family of each class along its chain of bases
	template <class Ancestor> static void joinFamilies() {
		using Family = HandleType<Ancestor>;
		if constexpr(Family::closed) {
			static_assert(Family::familyIndex(Class::name) < Family::familySize(), "a class derived from one with a closed family is one of its members");
			Family::family[Family::familyIndex(Class::name)] = &type();
		}
		using Next = typename HandleClass<Ancestor>::Base;
		if constexpr(!std::is_void_v<Next>) joinFamilies<Next>();
	}

	static HandleHead &head(PyObject *object) { return reinterpret_cast<Object *>(object)->head; }
	static Engine &field(PyObject *object) { return reinterpret_cast<Object *>(object)->engine; }

	// the part of a chain for the class whose key is given, walking from Part to its bases
	template <class Part> static void *upcast(Part &engine, const void *wanted) {
		if(wanted == &HandleType<Part>::key) return &engine;
		using PartBase = typename HandleClass<Part>::Base;
		if constexpr(std::is_void_v<PartBase>) return nullptr;
		else return upcast<PartBase>(static_cast<PartBase &>(engine), wanted);
	}
	static void *partOf(PyObject *object, const void *wanted) { return upcast<Engine>(field(object), wanted); }
	static void destroy(PyObject *object) { std::destroy_at(&field(object)); }
	static inline const HandleOps Ops = {&partOf, &destroy};

	// The pointer methods forward to the engine handle. Those that change the engine object (or may
	// let its last owner go) wait for another thread's call that holds it (runtime/ObjectUse.h).
	template <FixedString Method> static bool await(const Engine &handle, PyAccess access) {
		static constexpr auto head = join<FixedString<sizeof(Class::name)>(Class::name), "::", Method>();
		return pyAwaitObject(handle, access, head.text);
	}
	template <FixedString Method, class Action> static PyObject *change(PyObject *object, Action action) {
		Engine *handle = self(object);
		if(handle == nullptr || !await<Method>(*handle, PyAccess::Change)) return nullptr;
		action(*handle);
		Py_RETURN_NONE;
	}
	template <class Answer> static PyObject *ask(PyObject *object, Answer answer) {
		Engine *handle = self(object);
		return handle != nullptr ? answer(*handle) : nullptr;
	}

	// True for an object of the family of the class (of its chain's root, for a class of a family)
	// holding the same engine object.
	static PyObject *equalPtr(PyObject *object, PyObject *args) {
		using Equal = HandleType<typename HandleEqualClass<Engine>::Type>;
		Engine *handle = self(object);
		if(handle == nullptr) return nullptr;
		if(!PyTuple_Check(args) || PyTuple_GET_SIZE(args) != 1) {
			PyErr_Format(PyExc_TypeError, "equalPtr() takes exactly one argument (%zd given)", PyTuple_Check(args) ? PyTuple_GET_SIZE(args) : 0);
			return nullptr;
		}
		PyObject *other = PyTuple_GET_ITEM(args, 0);
		auto *other_handle = Equal::check(other) ? Equal::part(other) : nullptr;
		bool equal = other_handle != nullptr && handle->getInternalPtr() != nullptr && other_handle->getInternalPtr() == handle->getInternalPtr();
		return PyBool_FromLong(equal ? 1 : 0);
	}
	static PyObject *clonePtr(PyObject *object, PyObject *) {
		return ask(object, [](Engine &handle) -> PyObject * {
			if(!await<"clonePtr">(handle, PyAccess::Read)) return nullptr;
			return make(handle.clonePtr());
		});
	}
	static PyObject *clearPtr(PyObject *object, PyObject *) {
		return change<"clearPtr">(object, [](Engine &handle) { handle.clearPtr(); });
	}
	static PyObject *destroyPtr(PyObject *object, PyObject *) {
		return change<"destroyPtr">(object, [](Engine &handle) { handle.destroyPtr(); });
	}
	static PyObject *acquirePtr(PyObject *object, PyObject *) {
		return change<"acquirePtr">(object, [](Engine &handle) { handle.acquirePtr(); });
	}
	static PyObject *unacquirePtr(PyObject *object, PyObject *) {
		return change<"unacquirePtr">(object, [](Engine &handle) { handle.unacquirePtr(); });
	}
	static PyObject *isValidPtr(PyObject *object, PyObject *) {
		return ask(object, [](Engine &handle) { return PyBool_FromLong(handle.isValidPtr() ? 1 : 0); });
	}
	static PyObject *isOwnerPtr(PyObject *object, PyObject *) {
		return ask(object, [](Engine &handle) { return PyBool_FromLong(handle.isOwnerPtr() ? 1 : 0); });
	}
	static PyObject *isConstPtr(PyObject *object, PyObject *) {
		return ask(object, [](Engine &handle) { return PyBool_FromLong(handle.isConstPtr() ? 1 : 0); });
	}
	static PyObject *getCountPtr(PyObject *object, PyObject *) {
		return ask(object, [](Engine &handle) { return PyLong_FromUnsignedLong(handle.getCountPtr()); });
	}
	static PyObject *getInternalPtr(PyObject *object, PyObject *) {
		return ask(object, [](Engine &handle) { return PyLong_FromVoidPtr(const_cast<void *>(static_cast<const void *>(handle.getInternalPtr()))); });
	}

	static constexpr MethodDef pointer_methods[] = {
		{"equalPtr", &equalPtr, METH_VARARGS, ""},
		{"clonePtr", &clonePtr, METH_NOARGS, ""},
		{"clearPtr", &clearPtr, METH_NOARGS, ""},
		{"destroyPtr", &destroyPtr, METH_NOARGS, ""},
		{"acquirePtr", &acquirePtr, METH_NOARGS, ""},
		{"unacquirePtr", &unacquirePtr, METH_NOARGS, ""},
		{"isValidPtr", &isValidPtr, METH_NOARGS, ""},
		{"isOwnerPtr", &isOwnerPtr, METH_NOARGS, ""},
		{"isConstPtr", &isConstPtr, METH_NOARGS, ""},
		{"getCountPtr", &getCountPtr, METH_NOARGS, ""},
		{"getInternalPtr", &getInternalPtr, METH_NOARGS, ""},
	};

public:
	static constexpr size_t pointerCount() {
		if constexpr(shared) return std::size(pointer_methods);
		else return 0;
	}
	// The class's method and property tables, each closed by its empty entry.
	template <size_t First, size_t Methods, size_t Getsets> struct Tables {
		std::array<MethodDef, First + pointerCount() + Methods + 1> methods;
		std::array<PyGetSetDef, Getsets + 1> getsets;
	};
	template <size_t First, size_t Methods, size_t Getsets> static consteval Tables<First, Methods, Getsets> tables(const HandleMembers &members) {
		constexpr size_t size = First + pointerCount() + Methods;
		std::span<const MethodDef> pointer;
		if constexpr(shared) pointer = pointer_methods;
		return {pyJoinTables<size, MethodDef>(members.first_methods, pointer, members.methods),
			pyJoinTables<Getsets, PyGetSetDef>(members.getsets)};
	}
};

} // namespace Kalvoren

// The exported names of a handle class and its PyType, for its header; a derived class names its
// base class as the second argument.
#define KALVOREN_HANDLE_DECLARE(Class, ...) \
	KALVOREN_HANDLE_DECLARE_WITHOUT_NEW(Class, __VA_ARGS__) \
	namespace Kalvoren { \
	PyObject *py##Class##_new(Class &&value); \
	PyObject *py##Class##_new(const Class &value); \
	}
#define KALVOREN_HANDLE_DECLARE_WITHOUT_NEW(Class, ...) \
	namespace Kalvoren { \
	extern PyTypeObject PY##Class##_Type; \
	extern PyNumberMethods PY##Class##_number; \
	bool isPY##Class(PyObject *object); \
	Class &py##Class##_get(PyObject *object); \
	template <> struct HandleClass<Class> { \
		using Base = typename HandleBaseOf<__VA_ARGS__>::Type; \
		static constexpr char name[] = #Class; \
		static constexpr char type_name[] = "kalvoren." #Class; \
		static PyTypeObject &type() { return PY##Class##_Type; } \
		static PyNumberMethods &number() { return PY##Class##_number; } \
	}; \
	template <> struct PyType<Class> : HandleType<Class> {}; \
	}

// The definitions of those names and the class's record, for its source: the second argument is
// the braced HandleMembers.
#define KALVOREN_HANDLE_DEFINE_WITH(Registration, Class, ...) \
	KALVOREN_HANDLE_DEFINE_WITHOUT_NEW_WITH(Registration, Class, __VA_ARGS__) \
	namespace Kalvoren { \
	PyObject *py##Class##_new(Class &&value) { return HandleType<Class>::make(std::move(value)); } \
	PyObject *py##Class##_new(const Class &value) { return HandleType<Class>::make(value); } \
	}
#define KALVOREN_HANDLE_DEFINE_WITHOUT_NEW_WITH(Registration, Class, ...) \
	namespace Kalvoren { \
	PyTypeObject PY##Class##_Type = {PyVarObject_HEAD_INIT(nullptr, 0)}; \
	PyNumberMethods PY##Class##_number; \
	bool isPY##Class(PyObject *object) { return HandleType<Class>::check(object); } \
	Class &py##Class##_get(PyObject *object) { return HandleType<Class>::get(object); } \
	static constexpr HandleMembers Class##_members_given __VA_ARGS__; \
	static constexpr auto Class##_tables = HandleType<Class>::tables<Class##_members_given.first_methods.size(), \
		Class##_members_given.methods.size(), Class##_members_given.getsets.size()>(Class##_members_given); \
	[[maybe_unused]] static const bool Class##_registered = \
		Registration(HandleType<Class>::record(Class##_members_given, Class##_tables.methods, Class##_tables.getsets)); \
	}
#define KALVOREN_HANDLE_DEFINE(Class, ...) KALVOREN_HANDLE_DEFINE_WITH(pyRegisterClass, Class, __VA_ARGS__)
#define KALVOREN_HANDLE_DEFINE_WITHOUT_NEW(Class, ...) KALVOREN_HANDLE_DEFINE_WITHOUT_NEW_WITH(pyRegisterClass, Class, __VA_ARGS__)
