// The frame of the record types: Python types over plain engine records (indirect-draw arguments,
// query statistics, device features, tracing instances, algorithm parameters).
//
// The object is the header, the record in place, then the class's Extra if it has one
// (RecordExtra). The type has flags 0, no constructor (calling it gives a zero-filled record; any
// arguments are ignored), one writable member per field at the field's place, the buffer view of
// the record's bytes (one writable item the size of the record, whose format "<size>s" agrees with
// that size, so comparing or listing two views reads every byte) and, where the class gives one, a
// text form. A record class states itself in its header:
//
//	KALVOREN_RECORD_DECLARE(CommandDrawArraysIndirect, Command::DrawArraysIndirect)
//
// and in its source:
//
//	const RecordField CommandDrawArraysIndirect_fields[] = {
//		KALVOREN_RECORD_FIELD(Command::DrawArraysIndirect, num_vertices),
//		KALVOREN_RECORD_FIELD(Command::DrawArraysIndirect, num_instances), ...};
//	KALVOREN_RECORD_DEFINE(CommandDrawArraysIndirect, {.fields = CommandDrawArraysIndirect_fields})
//
// That gives PY<Class>_Type with its _methods, _getsets, _members, _number and _buffer tables,
// isPY<Class>, py<Class>_get, py<Class>_new and PyType<Record>.
#pragma once

#include <Python.h>
#include <structmember.h>

#include <Kalvoren/Array.h>

#include "runtime/ClassRecord.h"
#include "runtime/Members.h"
#include "runtime/PyType.h"

#include <array>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace Kalvoren {

// A field of the record: its member name, member type and offset inside the record.
struct RecordField {
	const char *name;
	int type;
	Py_ssize_t offset;
};
#define KALVOREN_RECORD_FIELD(Record, field) \
	::Kalvoren::RecordField { #field, ::Kalvoren::pyMemberType<std::remove_cvref_t<decltype(std::declval<Record &>().field)>>(), offsetof(Record, field) }

// A bool field of a record may hold any byte a script wrote through the buffer view: read it as that
// byte (any non-zero byte is true, as the member reads it), never as a C++ bool.
inline bool pyRecordFlag(const bool &field) {
	uint8_t byte;
	std::memcpy(&byte, &field, 1);
	return byte != 0;
}

// The format of a record's buffer view: its size in decimal and "s", one item of that many bytes.
template <size_t Size> struct RecordFormat {
	static constexpr std::array<char, 24> text = [] {
		std::array<char, 24> ret{};
		size_t digits = 0;
		for(size_t n = Size; n != 0; n /= 10) digits++;
		size_t n = Size;
		for(size_t i = digits; i > 0; i--, n /= 10) ret[i - 1] = char('0' + n % 10);
		ret[digits] = 's';
		return ret;
	}();
};

// What a class file gives its record.
struct RecordMembers {
	std::span<const RecordField> fields;
	std::span<const PyGetSetDef> first_getsets;  // hand-written properties that stand first
	std::span<const PyGetSetDef> getsets;
	reprfunc str = nullptr;
	const char *log_name = nullptr;  // the engine's nested name, for a record outside the fixed order
};

// Filled by KALVOREN_RECORD_DECLARE.
template <class Record> struct RecordClass;

// A record whose objects carry more than its bytes specialises this before its declaration, with a
// plain Type and a `static void release(Type &)` run when the object goes.
template <class Record> struct RecordExtra {
	using Type = void;
};

template <class Record, class Extra> struct RecordObject {
	PyObject_HEAD
	Record record;
	Extra extra;
};
template <class Record> struct RecordObject<Record, void> {
	PyObject_HEAD
	Record record;
};

template <class Record> class RecordType {
public:
	using Class = RecordClass<Record>;
	using Extra = typename RecordExtra<Record>::Type;
	using Object = RecordObject<Record, Extra>;
	static_assert(std::is_trivially_copyable_v<Record>, "a record moves as bytes");
	static constexpr const char *name = Class::name;
	static constexpr Py_ssize_t Offset = offsetof(Object, record);

	static PyTypeObject &type() { return Class::type(); }
	static bool check(PyObject *object) { return object != nullptr && Py_TYPE(object) == &type(); }
	static Record &value(PyObject *object) { return reinterpret_cast<Object *>(object)->record; }
	template <class E = Extra> static E &extra(PyObject *object) { return reinterpret_cast<Object *>(object)->extra; }

	// py<Class>_get: the record inside an object of exactly this type; otherwise the error and a zero record
	static Record &get(PyObject *object) {
		if(check(object)) return value(object);
		pyConversionError(object, name);
		return pyFallback<Record>([] {
			Record zero;
			std::memset(static_cast<void *>(&zero), 0, sizeof(zero));
			return zero;
		});
	}

	// py<Class>_new: a new object holding a copy of the record
	static PyObject *make(const Record &record) {
		PyTypeObject &object_type = type();
		if(!PyType_HasFeature(&object_type, Py_TPFLAGS_READY)) {
			PyErr_Format(PyExc_SystemError, "%s is used before the module readied it", name);
			return nullptr;
		}
		PyObject *object = object_type.tp_alloc(&object_type, 0);
		if(object != nullptr) std::memcpy(static_cast<void *>(&value(object)), &record, sizeof(Record));
		return object;
	}

	static ClassRecord record(const RecordMembers &members) {
		// kept for the life of the process, like the type object that points into it
		static const Tables &tables = *new Tables(members.fields);
		Class::buffer().bf_getbuffer = &getBuffer;
		ClassRecord record;
		record.name = Class::name;
		record.type_name = Class::type_name;
		record.kind = ClassKind::Record;
		record.type = &type();
		record.basicsize = sizeof(Object);
		record.method_table = no_methods;
		record.getsets = &Class::getsets();
		record.first_getsets = members.first_getsets;
		record.own_getsets = tables.getsets(members.getsets);
		record.members = &Class::members();
		record.own_members = tables.members;
		record.number = &Class::number();
		record.buffer = &Class::buffer();
		record.str = members.str;
		record.log_name = members.log_name;
		if constexpr(!std::is_void_v<Extra>) record.dealloc = &dealloc;
		return record;
	}

private:
	// a record type has no methods: its table is the closing entry alone
	static constexpr MethodDef no_methods[1] = {};

	// The members of the fields, those whose setter would store a refused value served as guarded
	// properties after the class's own properties.
	struct Tables {
		std::vector<PyMemberDef> members;
		std::vector<PyGetSetDef> guarded;
		mutable std::vector<PyGetSetDef> all;
		explicit Tables(std::span<const RecordField> fields) {
			for(const RecordField &field : fields) {
				PyMemberDef member{field.name, field.type, Offset + field.offset, 0, ""};
				if(pyStoresBeforeChecking(member)) guarded.push_back(pyGuardedMember(member));
				else members.push_back(member);
			}
		}
		std::span<const PyGetSetDef> getsets(std::span<const PyGetSetDef> own) const {
			all.assign(own.begin(), own.end());
			all.insert(all.end(), guarded.begin(), guarded.end());
			return all;
		}
	};

	static int getBuffer(PyObject *self, Py_buffer *view, int) {
		static Py_ssize_t shape[] = {1};
		if(view == nullptr) return pyNoView();
		view->buf = &value(self);
		view->obj = Py_NewRef(self);
		view->len = sizeof(Record);
		view->itemsize = sizeof(Record);
		view->readonly = 0;
		view->ndim = 1;
		view->format = const_cast<char *>(RecordFormat<sizeof(Record)>::text.data());
		view->shape = shape;
		view->strides = &view->itemsize;
		view->suboffsets = nullptr;
		view->internal = nullptr;
		return 0;
	}

	static void dealloc(PyObject *self) {
		RecordExtra<Record>::release(extra(self));
		Py_TYPE(self)->tp_free(self);
	}
};

} // namespace Kalvoren

#define KALVOREN_RECORD_DECLARE(Class, Record) \
	namespace Kalvoren { \
	extern PyTypeObject PY##Class##_Type; \
	extern Array<PyGetSetDef> PY##Class##_getsets; \
	extern Array<PyMemberDef> PY##Class##_members; \
	extern PyNumberMethods PY##Class##_number; \
	extern PyBufferProcs PY##Class##_buffer; \
	bool isPY##Class(PyObject *object); \
	Record &py##Class##_get(PyObject *object); \
	PyObject *py##Class##_new(const Record &record); \
	template <> struct RecordClass<Record> { \
		static constexpr char name[] = #Class; \
		static constexpr char type_name[] = "kalvoren." #Class; \
		static PyTypeObject &type() { return PY##Class##_Type; } \
		static Array<PyGetSetDef> &getsets() { return PY##Class##_getsets; } \
		static Array<PyMemberDef> &members() { return PY##Class##_members; } \
		static PyNumberMethods &number() { return PY##Class##_number; } \
		static PyBufferProcs &buffer() { return PY##Class##_buffer; } \
	}; \
	template <> struct PyType<Record> : RecordType<Record> {}; \
	}

#define KALVOREN_RECORD_DEFINE_WITH(Registration, Class, ...) \
	namespace Kalvoren { \
	PyTypeObject PY##Class##_Type = {PyVarObject_HEAD_INIT(nullptr, 0)}; \
	Array<PyGetSetDef> PY##Class##_getsets; \
	Array<PyMemberDef> PY##Class##_members; \
	PyNumberMethods PY##Class##_number; \
	PyBufferProcs PY##Class##_buffer; \
	using Class##_Record = std::remove_cvref_t<decltype(py##Class##_get(nullptr))>; \
	bool isPY##Class(PyObject *object) { return RecordType<Class##_Record>::check(object); } \
	Class##_Record &py##Class##_get(PyObject *object) { return RecordType<Class##_Record>::get(object); } \
	PyObject *py##Class##_new(const Class##_Record &record) { return RecordType<Class##_Record>::make(record); } \
	[[maybe_unused]] static const bool Class##_registered = Registration(RecordType<Class##_Record>::record(RecordMembers __VA_ARGS__)); \
	}
#define KALVOREN_RECORD_DEFINE(Class, ...) KALVOREN_RECORD_DEFINE_WITH(pyRegisterClass, Class, __VA_ARGS__)
