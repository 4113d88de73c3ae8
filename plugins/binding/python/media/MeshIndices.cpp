/*
 * Makes the C++ mesh index array usable from Python, with constructors, methods, properties, type
 * constants and the buffer protocol. The compile-time members table forwards calls through lambdas
 * to the wrapped object, while setData and getData parse their own arguments and work on raw
 * buffers. Element access by index goes through the range check in inside first. getBuffer hands
 * out the address of the array itself, so clear, create, setSize and addIndices ask
 * pyStoragePinned before they touch the storage and stop when it answers true. Failures follow
 * CPython: an exception is set and nullptr, or -1 in getBuffer, comes back.
 */
#include "media/MeshIndices.h"

#include "media/MeshAttribute.h"
#include "media/MeshGeometry.h"
#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

using Type = MeshIndices::Type;

// IndexError for reads and writes that reach past the array: count indices from index.
bool inside(const MeshIndices &indices, uint32_t index, uint32_t count) {
	// The sum is made in 64 bits so that it cannot wrap. Index 4294967295 with count 4 gives
	// 4294967299 and is refused, where a 32-bit sum would be 3 and pass. The end is exclusive:
	// with size 6, three indices from 3 fit, from 4 they do not.
	if(static_cast<uint64_t>(index) + count <= indices.getSize()) return true;
	PyErr_SetString(PyExc_IndexError, "MeshIndices: invalid index");
	return false;
}

// The rows are whole primitives; indices after the last whole one are not exported.
int getBuffer(PyObject *object, Py_buffer *view, int flags) {
	if(view == nullptr) {
		PyErr_SetString(PyExc_TypeError, "invalid arguments");
		return -1;
	}
	MeshIndices *indices = PyType<MeshIndices>::self(object);
	if(indices == nullptr) return -1;
	// k becomes the number of columns in a row and pixel the bytes from one index to the next.
	uint32_t k = indices->getPrimitiveSize(), pixel = indices->getStride();
	ViewItem item = pyViewItem(indices->getFormat());
	// k divides the size below, so zero has to be turned away first. A zero stride or item size
	// would describe elements that take no room.
	if(k == 0 || pixel == 0 || item.size == 0) {
		PyErr_SetString(PyExc_TypeError, "invalid arguments");
		return -1;
	}
	// With 10 indices, k 3 and a stride of 4 bytes, the view has 3 rows of 3 columns, 12 bytes
	// apart, and the tenth index is left out. The cast comes before the product so that it is
	// computed as Py_ssize_t and not in 32 bits.
	ViewLayout layout{indices->getData(), indices->getSize() / k, k, static_cast<Py_ssize_t>(k) * pixel, item};
	// extra reaches the ViewStorage that HandleExtra attaches to the Python object for this type.
	return pyFillView(object, PyType<MeshIndices>::extra(object), *indices, layout, view, flags);
}

// The order is fixed by CPython: the function that fills a view, then the one called when that
// view is released.
PyBufferProcs MeshIndices_buffer = {&getBuffer, &pyReleaseView<MeshIndices>};

// setData(src, format, size, repeat) and setData(value, size, offset).
PyObject *MeshIndices_setData(PyObject *self, PyObject *args, PyObject *kwargs) {
	MeshIndices *indices = PyType<MeshIndices>::self(self);
	if(indices == nullptr) return nullptr;
	static const char *buffer_keywords[] = {"src", "format", "size", "repeat", nullptr};
	Py_buffer src{};
	uint32_t format = 0, size = 0, repeat = 1;
	// A bytes-like first argument selects this form; an int fails here and goes on to the value
	// form. The second position differs between the two, format here and size there. When parsing
	// fails, CPython itself releases a buffer it had already taken, so that path needs no
	// PyBuffer_Release.
	if(PyArg_ParseTupleAndKeywords(args, kwargs, "y*|III", const_cast<char **>(buffer_keywords), &src, &format, &size, &repeat)) {
		// The byte count depends on the format, size and repeat of the call, not on the length of
		// src. The last argument is true for data coming in and false in getData.
		size_t needed = indices->getDataBytes(Format(format), size, repeat, true);
		// An empty src skips the length check, and the next line skips the copy too, so
		// setData(b"") returns None and leaves the indices as they were.
		bool ok = src.len == 0 || pyBufferHolds("MeshIndices_setData", src.len, needed);
		// The call gets a bare pointer without a length, so the check above is what keeps the read
		// inside src.
		if(ok && src.buf != nullptr && src.len != 0) indices->setData(src.buf, Format(format), size, repeat);
		// Released before either return, since the exporter stays locked, a bytearray for example
		// cannot be resized, until this happens.
		PyBuffer_Release(&src);
		if(!ok) return nullptr;
		Py_RETURN_NONE;
	}
	// The failed parse left an exception set. It must go before the second attempt, because
	// returning a result with an exception pending makes Python raise SystemError.
	PyErr_Clear();
	static const char *value_keywords[] = {"value", "size", "offset", nullptr};
	uint32_t value = 0, offset = 0;
	// size is shared with the first parse, which may have stored into it before failing on a later
	// argument, so it gets its default back.
	size = 0;
	if(!PyArg_ParseTupleAndKeywords(args, kwargs, "I|II", const_cast<char **>(value_keywords), &value, &size, &offset)) {
		PyErr_SetString(PyExc_TypeError, "invalid arguments");
		return nullptr;
	}
	indices->setData(value, size, offset);
	Py_RETURN_NONE;
}

// Copies the indices out into a buffer the caller provides and returns None; the counterpart of
// the buffer form of setData.
PyObject *MeshIndices_getData(PyObject *self, PyObject *args, PyObject *kwargs) {
	MeshIndices *indices = PyType<MeshIndices>::self(self);
	if(indices == nullptr) return nullptr;
	static const char *keywords[] = {"dest", "format", "size", "repeat", nullptr};
	Py_buffer dest{};
	uint32_t format = 0, size = 0, repeat = 1;
	// w* asks for a writable buffer, so a bytearray is accepted and a bytes object is refused with
	// the TypeError below.
	if(!PyArg_ParseTupleAndKeywords(args, kwargs, "w*|III", const_cast<char **>(keywords), &dest, &format, &size, &repeat)) {
		PyErr_SetString(PyExc_TypeError, "invalid arguments");
		return nullptr;
	}
	// indices written over Python objects would turn into wild pointers
	if(pyHoldsObjects(dest.obj)) {
		// The parse succeeded, so this early return owns the buffer and has to give it back like
		// the normal path does.
		PyBuffer_Release(&dest);
		PyErr_SetString(PyExc_TypeError, "invalid arguments");
		return nullptr;
	}
	size_t needed = indices->getDataBytes(Format(format), size, repeat, false);
	// As in setData, an empty buffer passes without the length check and nothing is copied.
	// Otherwise dest must hold all needed bytes before the first one is written.
	bool ok = dest.len == 0 || pyBufferHolds("MeshIndices_getData", dest.len, needed);
	if(ok && dest.buf != nullptr && dest.len != 0) indices->getData(dest.buf, Format(format), size, repeat);
	PyBuffer_Release(&dest);
	if(!ok) return nullptr;
	Py_RETURN_NONE;
}

// Plain CPython entries that receive the raw argument tuple and keywords. They reach the type
// through first_methods, apart from the members table.
constexpr MethodDef MeshIndices_first_methods[] = {
	{"setData", &MeshIndices_setData, METH_VARARGS | METH_KEYWORDS, ""},
	{"getData", &MeshIndices_getData, METH_VARARGS | METH_KEYWORDS, ""},
};

// name may be left out in each form and is then nullptr. Two numbers match the second form; a
// third number is no string, so it leads to the form with a size.
constexpr initproc MeshIndices_init = constructor<"MeshIndices">(
	overload<"(const char* name)", "|s", nullptr>([](const char *name) { return MeshIndices(name); }),
	overload<"(MeshIndices.Type type, Format format, const char* name)", "II|s", nullptr>(
		[](Type type, Format format, const char *name) { return MeshIndices(type, format, name); }),
	overload<"(MeshIndices.Type type, Format format, uint32_t size, const char* name)", "III|s", nullptr>(
		[](Type type, Format format, uint32_t size, const char *name) { return MeshIndices(type, format, size, name); }));

// The predicates compare the type in the module, signed.
template <int32_t First, int32_t Last> bool typeIn(const MeshIndices &indices) {
	// Both ends belong to the range: for typeIn<1, 5> the types 1 and 5 pass and 6 does not. With
	// First at 0 or above, a value that turns negative in the cast matches nothing.
	int32_t type = static_cast<int32_t>(indices.getType());
	return type >= First && type <= Last;
}
// Builds a method without arguments that returns a bool. The name is turned into a string and
// looked up in MeshIndices_heads, so a new predicate also needs its full name there. The ranges
// overlap on purpose of meaning: type 3 answers true to isTriangle, isPrimitive and isSolid, while
// 7 lies in none of them.
#define KALVOREN_INDICES_PREDICATE(NAME, FIRST, LAST) \
	method<listedHead<MeshIndices_heads, #NAME>>(overload<"(void) -> bool">([](MeshIndices &indices) { return typeIn<FIRST, LAST>(indices); }))

// The literal heads of the methods that the macros below the list state.
constexpr const char *MeshIndices_heads[] = {
	"MeshIndices::setData", "MeshIndices::getData", "MeshIndices::isUnknown", "MeshIndices::isPoint", "MeshIndices::isLine",
	"MeshIndices::isTriangle", "MeshIndices::isQuadrilateral", "MeshIndices::isTetrahedron", "MeshIndices::isPrimitive",
	"MeshIndices::isSolid", "MeshIndices::isVolume", "MeshIndices::isMaterial", "MeshIndices::isGroup", "MeshIndices::isJoint",
	"MeshIndices::isEdge",
};

// An accessor states a getter together with its property name, so getSize and size share one
// function. Lambdas that return PyObject* report success or failure themselves; the others return
// a C++ value or nothing and leave the conversion to the wrapper. Values after a format string
// fill in the optional arguments behind its bar.
constexpr auto MeshIndices_members = classMembers(
	method<"MeshIndices::clear">(overload<"(void) -> void">([](MeshIndices &indices) -> PyObject * {
		// Clearing could free memory that an exported view still points to. Returning nullptr
		// tells Python that the call failed.
		if(pyStoragePinned(indices)) return nullptr;
		indices.clear();
		Py_RETURN_NONE;
	})),
	method<"MeshIndices::setName">(overload<"(const char* name) -> void", "s">([](MeshIndices &indices, const char *name) { indices.setName(name); })),
	accessor<"getName", "(void) -> String", "name">(memberCall<&MeshIndices::getName>),
	method<"MeshIndices::create">(overload<"(MeshIndices.Type type, Format format, uint32_t size) -> void", "II|I", 0u>(
		[](MeshIndices &indices, Type type, Format format, uint32_t size) -> PyObject * {
			// A new type, format or size would no longer match the shape an exported view was
			// given, so pinned storage stays untouched. An omitted size is 0.
			if(pyStoragePinned(indices)) return nullptr;
			indices.create(type, format, size);
			Py_RETURN_NONE;
		})),
	accessor<"getType", "(void) -> MeshIndices::Type", "type">([](MeshIndices &indices) { return uint32_t(indices.getType()); }),
	method<"MeshIndices::getTypeName">(
		overload<"(MeshIndices.Type type) -> const char*", "I">([](MeshIndices &, Type type) { return MeshIndices::getTypeName(type); }),
		overload<"(void) -> const char*">([](MeshIndices &indices) { return indices.getTypeName(); })),
	KALVOREN_INDICES_PREDICATE(isUnknown, 0, 0),
	KALVOREN_INDICES_PREDICATE(isPoint, 1, 1),
	KALVOREN_INDICES_PREDICATE(isLine, 2, 2),
	KALVOREN_INDICES_PREDICATE(isTriangle, 3, 3),
	KALVOREN_INDICES_PREDICATE(isQuadrilateral, 4, 4),
	KALVOREN_INDICES_PREDICATE(isTetrahedron, 5, 5),
	KALVOREN_INDICES_PREDICATE(isPrimitive, 1, 5),
	KALVOREN_INDICES_PREDICATE(isSolid, 3, 4),
	KALVOREN_INDICES_PREDICATE(isVolume, 5, 5),
	KALVOREN_INDICES_PREDICATE(isMaterial, 6, 6),
	KALVOREN_INDICES_PREDICATE(isGroup, 8, 8),
	KALVOREN_INDICES_PREDICATE(isJoint, 9, 9),
	KALVOREN_INDICES_PREDICATE(isEdge, 10, 10),
	accessor<"getPrimitiveSize", "(void) -> uint32_t", "primitive_size">([](MeshIndices &indices) { return indices.getPrimitiveSize(); }),
	accessor<"getFormat", "(void) -> Format", "format">([](MeshIndices &indices) { return uint32_t(indices.getFormat()); }),
	accessor<"getFormatName", "(void) -> const char*", "format_name">([](MeshIndices &indices) { return getFormatName(indices.getFormat()); }),
	method<"MeshIndices::setGeometry">(overload<"(MeshGeometry geometry, bool check) -> void", "O|i", true>(
		[](MeshIndices &indices, MeshGeometry &geometry, bool check) { indices.setGeometry(geometry, check); })),
	accessor<"getGeometry", "(void) -> MeshGeometry", "geometry">(memberCall<&MeshIndices::getGeometry>),
	method<"MeshIndices::setSize">(overload<"(uint32_t size, bool discard, bool clear) -> void", "I|ii", true, false>(
		[](MeshIndices &indices, uint32_t size, bool discard, bool clear) -> PyObject * {
			// Resizing can move the array away from the address a view holds. With size alone,
			// discard is true and clear is false, so a caller who wants to keep the old contents
			// has to pass discard as false.
			if(pyStoragePinned(indices)) return nullptr;
			indices.setSize(size, discard, clear);
			Py_RETURN_NONE;
		})),
	accessor<"getSize", "(void) -> uint32_t", "size">(memberCall<&MeshIndices::getSize>),
	accessor<"getStride", "(void) -> uint32_t", "stride">(memberCall<&MeshIndices::getStride>),
	accessor<"getBytes", "(void) -> size_t", "bytes">(memberCall<&MeshIndices::getBytes>),
	method<"MeshIndices::set">(
		overload<"(uint32_t index, uint32_t value_0, uint32_t value_1, uint32_t value_2, uint32_t value_3) -> void", "IIIII">(
			[](MeshIndices &indices, uint32_t index, uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3) -> PyObject * {
				// The number of arguments picks the form, and the count given to inside has to
				// equal the number of values written. set(3, 7, 8, 9) lands in the three-value
				// form and needs a size of at least 6.
				if(!inside(indices, index, 4)) return nullptr;
				indices.set(index, v0, v1, v2, v3);
				Py_RETURN_NONE;
			}),
		overload<"(uint32_t index, uint32_t value_0, uint32_t value_1, uint32_t value_2) -> void", "IIII">(
			[](MeshIndices &indices, uint32_t index, uint32_t v0, uint32_t v1, uint32_t v2) -> PyObject * {
				if(!inside(indices, index, 3)) return nullptr;
				indices.set(index, v0, v1, v2);
				Py_RETURN_NONE;
			}),
		overload<"(uint32_t index, uint32_t value_0, uint32_t value_1) -> void", "III">(
			[](MeshIndices &indices, uint32_t index, uint32_t v0, uint32_t v1) -> PyObject * {
				// With size 6, index 4 is the last that fits two values; index 5 gives 7 and
				// raises IndexError.
				if(!inside(indices, index, 2)) return nullptr;
				indices.set(index, v0, v1);
				Py_RETURN_NONE;
			}),
		overload<"(uint32_t index, uint32_t value) -> void", "II">([](MeshIndices &indices, uint32_t index, uint32_t value) -> PyObject * {
			if(!inside(indices, index, 1)) return nullptr;
			indices.set(index, value);
			Py_RETURN_NONE;
		})),
	// The reading forms give the values read back as a tuple; the numbers passed only pick the form.
	method<"MeshIndices::get">(
		overload<"(uint32_t index, uint32_t value_0, uint32_t value_1, uint32_t value_2, uint32_t value_3) -> tuple", "IIIII">(
			[](MeshIndices &indices, uint32_t index, uint32_t, uint32_t, uint32_t, uint32_t) -> PyObject * {
				if(!inside(indices, index, 4)) return nullptr;
				// Left uninitialised because get fills the elements by reference, after the range
				// check has passed.
				uint32_t v[4];
				indices.get(index, v[0], v[1], v[2], v[3]);
				return Py_BuildValue("(IIII)", v[0], v[1], v[2], v[3]);
			}),
		overload<"(uint32_t index, uint32_t value_0, uint32_t value_1, uint32_t value_2) -> tuple", "IIII">(
			[](MeshIndices &indices, uint32_t index, uint32_t, uint32_t, uint32_t) -> PyObject * {
				if(!inside(indices, index, 3)) return nullptr;
				uint32_t v[3];
				indices.get(index, v[0], v[1], v[2]);
				return Py_BuildValue("(III)", v[0], v[1], v[2]);
			}),
		overload<"(uint32_t index, uint32_t value_0, uint32_t value_1) -> tuple", "III">(
			[](MeshIndices &indices, uint32_t index, uint32_t, uint32_t) -> PyObject * {
				if(!inside(indices, index, 2)) return nullptr;
				uint32_t v[2];
				indices.get(index, v[0], v[1]);
				return Py_BuildValue("(II)", v[0], v[1]);
			}),
		overload<"(uint32_t index) -> uint32_t", "I">([](MeshIndices &indices, uint32_t index) -> PyObject * {
			if(!inside(indices, index, 1)) return nullptr;
			// The form with one index returns a plain int, not a tuple of one.
			return PyLong_FromUnsignedLong(indices.get(index));
		})),
	method<"MeshIndices::getPtr">(overload<"(uint32_t index) -> const void*", "I">([](MeshIndices &indices, uint32_t index) -> PyObject * {
		// A count of 1 refuses an index equal to the size, so no address past the end is given out
		// and an empty array has no valid index.
		if(!inside(indices, index, 1)) return nullptr;
		// The result is an int that holds the address. It neither keeps the object alive nor pins
		// the storage, so it must not be used after either has changed.
		return PyLong_FromVoidPtr(indices.getPtr(index));
	}),
		errorLine<"(uint32_t index) -> void*">()),
	method<"MeshIndices::isDirect">(overload<"(void) -> bool">([](MeshIndices &indices) { return indices.isDirect(); })),
	method<"MeshIndices::isUniform">(overload<"(void) -> bool">([](MeshIndices &indices) { return indices.isUniform(); })),
	accessor<"getMinIndex", "(void) -> uint32_t", "min_index">(memberCall<&MeshIndices::getMinIndex>),
	accessor<"getMaxIndex", "(void) -> uint32_t", "max_index">(memberCall<&MeshIndices::getMaxIndex>),
	method<"MeshIndices::compare">(overload<"(const MeshIndices indices) -> int32_t", "O">(
		[](MeshIndices &indices, const MeshIndices &other) { return indices.compare(other); })),
	method<"MeshIndices::addIndices">(overload<"(const MeshIndices indices, uint32_t offset, bool expand) -> void", "OI|i", false>(
		[](MeshIndices &indices, const MeshIndices &other, uint32_t offset, bool expand) -> PyObject * {
			// Adding indices can change the storage, which a view still in use does not allow.
			// expand is false unless the caller passes it.
			if(pyStoragePinned(indices)) return nullptr;
			indices.addIndices(other, offset, expand);
			Py_RETURN_NONE;
		})),
	method<"MeshIndices::toFormat">(overload<"(Format format) -> MeshIndices", "I">([](MeshIndices &indices, Format format) { return indices.toFormat(format); })),
	method<"MeshIndices::toType">(
		overload<"(MeshIndices.Type type, const MeshAttribute position_attribute) -> MeshIndices", "IO">(
			[](MeshIndices &indices, Type type, const MeshAttribute &position) { return indices.toType(type, position); }),
		overload<"(MeshIndices.Type type) -> MeshIndices", "I">([](MeshIndices &indices, Type type) { return indices.toType(type); })),
	accessor<"getMemory", "(void) -> size_t", "memory">(memberCall<&MeshIndices::getMemory>));
#undef KALVOREN_INDICES_PREDICATE

// Python code passes these numbers where a signature asks for MeshIndices.Type, as in the
// constructors, create and toType.
const Constant MeshIndices_constants[] = {
	{"TypeUnknown", MeshIndices::TypeUnknown}, {"TypePoint", MeshIndices::TypePoint}, {"TypeLine", MeshIndices::TypeLine},
	{"TypeTriangle", MeshIndices::TypeTriangle}, {"TypeQuadrilateral", MeshIndices::TypeQuadrilateral},
	{"TypeTetrahedron", MeshIndices::TypeTetrahedron}, {"TypeMaterial", MeshIndices::TypeMaterial}, {"TypeIsland", MeshIndices::TypeIsland},
	{"TypeGroup", MeshIndices::TypeGroup}, {"TypeJoint", MeshIndices::TypeJoint}, {"TypeEdge", MeshIndices::TypeEdge},
	{"NumTypes", MeshIndices::NumTypes},
};

} // namespace

} // namespace Kalvoren

// Brings the parts above together in one type. Designated initialisers have to follow the order of
// the fields, so a new entry cannot go just anywhere.
KALVOREN_HANDLE_DEFINE(MeshIndices, {.init = MeshIndices_init, .first_methods = MeshIndices_first_methods, .methods = MeshIndices_members.methods,
	.getsets = MeshIndices_members.getsets, .constants = MeshIndices_constants, .buffer = &MeshIndices_buffer})
