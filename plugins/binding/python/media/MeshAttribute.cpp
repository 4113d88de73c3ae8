/*
 * Publishes mesh attributes to Python: a constructor, method and property tables, type constants
 * and a buffer export, handed together to KALVOREN_HANDLE_DEFINE at the end. Four methods that
 * parse their own arguments sit in a separate table; the others are overloads whose lambdas
 * forward to the native attribute. Element indexes are checked here before an element is read or
 * written. An exported view points at the attribute's own storage, so clear, create, setSize,
 * addAttribute, packAttributes and unpackAttributes ask pyStoragePinned first and give up when it
 * reports a pin. Failure is reported as null, or as -1 from the buffer export.
 */
#include "media/MeshAttribute.h"

#include "media/MeshGeometry.h"
#include "media/MeshIndices.h"
#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"

#include <cstring>

namespace Kalvoren {

namespace {

using Type = MeshAttribute::Type;

// Bounds guard shared by the element methods. With size 4 it accepts 0 to 3, and an empty
// attribute refuses index 0 too. On false the IndexError is already set, so the caller just
// returns null.
bool inside(const MeshAttribute &attribute, uint32_t index, const char *method) {
	if(index < attribute.getSize()) return true;
	PyErr_Format(PyExc_IndexError, "%s(): invalid index", method);
	return false;
}

// One element of a 32-bit format as its Python value; the element is read through the typed
// accessor, which refuses a stride smaller than the value.
template <class Value> PyObject *element(MeshAttribute &attribute, uint32_t index) {
	Value *value = attribute.get<Value>(index);
	// A null return without an exception would surface in Python as a SystemError, so the refusal
	// gets its own TypeError.
	if(value == nullptr) {
		PyErr_SetString(PyExc_TypeError, "MeshAttribute_get(): invalid type");
		return nullptr;
	}
	return PyType<Value>::make(*value);
}

// Pairs a format with the instantiation of element that matches its value type. The function
// pointer lets a format known only at run time select a template fixed at compile time.
struct ElementFormat {
	Format format;
	PyObject *(*read)(MeshAttribute &, uint32_t);
};
// float first, then unsigned, then signed; four components down to one within each
constexpr ElementFormat element_formats[] = {
	{FormatRGBAf32, &element<Vector4f>}, {FormatRGBf32, &element<Vector3f>}, {FormatRGf32, &element<Vector2f>}, {FormatRf32, &element<float32_t>},
	{FormatRGBAu32, &element<Vector4u>}, {FormatRGBu32, &element<Vector3u>}, {FormatRGu32, &element<Vector2u>}, {FormatRu32, &element<uint32_t>},
	{FormatRGBAi32, &element<Vector4i>}, {FormatRGBi32, &element<Vector3i>}, {FormatRGi32, &element<Vector2i>}, {FormatRi32, &element<int32_t>},
};

// Finds the reader by a linear search of element_formats; a format outside those twelve rows
// raises NotImplementedError, even when the index is valid.
PyObject *MeshAttribute_get(PyObject *self, PyObject *args, PyObject *kwargs) {
	MeshAttribute *attribute = PyType<MeshAttribute>::self(self);
	// No exception is set here, so this relies on self having raised one.
	if(attribute == nullptr) return nullptr;
	static const char *keywords[] = {"index", nullptr};
	uint32_t index = 0;
	if(!PyArg_ParseTupleAndKeywords(args, kwargs, "I", const_cast<char **>(keywords), &index)) {
		// Replaces the parser's own, more detailed message with the uniform one used across these
		// bindings.
		PyErr_SetString(PyExc_TypeError, "invalid arguments");
		return nullptr;
	}
	// Must come before the search, since the readers dereference the element they are given.
	if(!inside(*attribute, index, "MeshAttribute_get")) return nullptr;
	for(const ElementFormat &format : element_formats) {
		if(format.format == attribute->getFormat()) return format.read(*attribute, index);
	}
	PyErr_SetString(PyExc_NotImplementedError, "MeshAttribute_get(): unknown format");
	return nullptr;
}

// Overwrites the start of one element with raw bytes, without looking at the format. Once parsing
// has succeeded, every path runs through the one release near the end.
PyObject *MeshAttribute_set(PyObject *self, PyObject *args, PyObject *kwargs) {
	MeshAttribute *attribute = PyType<MeshAttribute>::self(self);
	if(attribute == nullptr) return nullptr;
	static const char *keywords[] = {"index", "data", nullptr};
	uint32_t index = 0;
	Py_buffer data{};
	// y* accepts a contiguous bytes-like object and holds its buffer until PyBuffer_Release. When
	// parsing fails the parser lets go of the buffer itself, so the early return owes no release.
	if(!PyArg_ParseTupleAndKeywords(args, kwargs, "Iy*", const_cast<char **>(keywords), &index, &data)) {
		PyErr_SetString(PyExc_TypeError, "invalid arguments");
		return nullptr;
	}
	// The result is kept in ok rather than returned at once, because the buffer is already held
	// and has to be released first.
	bool ok = inside(*attribute, index, "MeshAttribute_set");
	// The stride is the upper limit, so a write cannot spill into the next element. With a stride
	// of 12, 12 bytes pass, 16 are refused, and 4 pass as a partial write.
	if(ok && static_cast<size_t>(data.len) > attribute->getStride()) {
		PyErr_SetString(PyExc_TypeError, "MeshAttribute_set(): invalid stride");
		ok = false;
	}
	// Empty data counts as success and writes nothing, though its index still had to be valid.
	if(ok && data.len != 0) attribute->setValue(index, data.buf, static_cast<size_t>(data.len));
	PyBuffer_Release(&data);
	if(!ok) return nullptr;
	Py_RETURN_NONE;
}

// getData and setData: the same keywords, the copy in one direction or the other.
template <bool Write> PyObject *copyData(PyObject *self, PyObject *args, PyObject *kwargs) {
	MeshAttribute *attribute = PyType<MeshAttribute>::self(self);
	if(attribute == nullptr) return nullptr;
	// The lists differ in the first keyword alone; size and stride keep their places, so both
	// directions share one parse call.
	static const char *set_keywords[] = {"src", "size", "stride", nullptr};
	static const char *get_keywords[] = {"dest", "size", "stride", nullptr};
	Py_buffer buffer{};
	// Zero stands for an omitted size or stride. The same two values go to getDataBytes and to the
	// copy, so the length check measures the very request that is then carried out.
	uint32_t size = 0, stride = 0;
	// w* demands a writable buffer: getData takes a bytearray but refuses bytes, while setData
	// with y* takes either.
	if(!PyArg_ParseTupleAndKeywords(args, kwargs, Write ? "y*|II" : "w*|II", const_cast<char **>(Write ? set_keywords : get_keywords), &buffer, &size, &stride)) {
		PyErr_SetString(PyExc_TypeError, "invalid arguments");
		return nullptr;
	}
	// elements written over Python objects would turn into wild pointers
	if(!Write && pyHoldsObjects(buffer.obj)) {
		// Parsing succeeded, so this early exit has to release the buffer itself.
		PyBuffer_Release(&buffer);
		PyErr_SetString(PyExc_TypeError, "invalid arguments");
		return nullptr;
	}
	// An empty buffer skips the length check and, by the next condition, the copy as well, so it
	// succeeds without moving anything. Any other buffer is measured against the byte count for
	// this size and stride. A false result returns null below without a new exception, which
	// leaves raising it to pyBufferHolds.
	bool ok = buffer.len == 0 || pyBufferHolds(Write ? "MeshAttribute_setData" : "MeshAttribute_getData", buffer.len, attribute->getDataBytes(size, stride));
	if(ok && buffer.buf != nullptr && buffer.len != 0) {
		// Each instantiation keeps one direction; the template argument that picked the keywords
		// and the format string picks the copy too.
		if constexpr(Write) attribute->setData(buffer.buf, size, stride);
		else attribute->getData(buffer.buf, size, stride);
	}
	// Shared by the successful copy and the failed length check, and placed after the last use of
	// buffer.buf.
	PyBuffer_Release(&buffer);
	if(!ok) return nullptr;
	Py_RETURN_NONE;
}

// METH_KEYWORDS has to stay, as the four functions take self, args and kwargs. The last field, the
// doc text, is empty.
#define KALVOREN_DATA_METHOD(NAME, FUNCTION) \
	{NAME, FUNCTION, METH_VARARGS | METH_KEYWORDS, ""}
// These entries bypass the overload templates and reach the class through first_methods, apart
// from the member list further down.
constexpr MethodDef MeshAttribute_first_methods[] = {
	KALVOREN_DATA_METHOD("setData", &copyData<true>),
	KALVOREN_DATA_METHOD("getData", &copyData<false>),
	KALVOREN_DATA_METHOD("set", &MeshAttribute_set),
	KALVOREN_DATA_METHOD("get", &MeshAttribute_get),
};
#undef KALVOREN_DATA_METHOD

// Rows are elements at the storage's stride, columns their components; formats whose channels
// share bytes have no view.
int getBuffer(PyObject *object, Py_buffer *view, int flags) {
	// The view is an output, so null is refused before anything else is done. The buffer protocol
	// signals failure with -1 rather than with null.
	if(view == nullptr) {
		PyErr_SetString(PyExc_TypeError, "invalid arguments");
		return -1;
	}
	MeshAttribute *attribute = PyType<MeshAttribute>::self(object);
	if(attribute == nullptr) return -1;
	Format format = attribute->getFormat();
	ViewItem item = pyViewItem(format);
	// Both conditions are needed: the format must be plain, and it must map to an item that has a
	// size, because the layout below is built from whole items.
	if(!isPlainFormat(format) || item.size == 0) {
		PyErr_SetString(PyExc_TypeError, "invalid arguments");
		return -1;
	}
	// For 100 elements of FormatRGBf32 at stride 12 this describes 100 rows of 3 columns. At
	// stride 16 there are still 3 columns, but the rows start 16 bytes apart.
	ViewLayout layout{attribute->getData(), attribute->getSize(), getFormatComponents(format), attribute->getStride(), item};
	// The extra data is the ViewStorage that the header attaches to the handle of each attribute.
	return pyFillView(object, PyType<MeshAttribute>::extra(object), *attribute, layout, view, flags);
}

// Export and release belong together: pyReleaseView is the counterpart for views that getBuffer
// has filled.
PyBufferProcs MeshAttribute_buffer = {&getBuffer, &pyReleaseView<MeshAttribute>};

// Omitted names become nullptr and omitted indexes 0. Four integers, as in (type, format, 8, 1),
// match only the last form, because the fourth place of the third form is a string. Likewise three
// integers cannot match the second form, whose third place is the name.
constexpr initproc MeshAttribute_init = constructor<"MeshAttribute">(
	overload<"(const char* name, uint32_t index)", "|sI", nullptr, 0u>([](const char *name, uint32_t index) { return MeshAttribute(name, index); }),
	overload<"(MeshAttribute.Type type, Format format, const char* name, uint32_t index)", "II|sI", nullptr, 0u>(
		[](Type type, Format format, const char *name, uint32_t index) { return MeshAttribute(type, format, name, index); }),
	overload<"(MeshAttribute.Type type, Format format, uint32_t size, const char* name, uint32_t index)", "III|sI", nullptr, 0u>(
		[](Type type, Format format, uint32_t size, const char *name, uint32_t index) { return MeshAttribute(type, format, size, name, index); }),
	overload<"(MeshAttribute.Type type, Format format, uint32_t size, uint32_t index)", "IIII">(
		[](Type type, Format format, uint32_t size, uint32_t index) { return MeshAttribute(type, format, size, index); }));

// Inclusive range test on the numeric type, so the predicates depend on the order of the
// enumerators. First equal to Last tests a single type.
template <int32_t First, int32_t Last> bool typeIn(const MeshAttribute &attribute) {
	int32_t type = static_cast<int32_t>(attribute.getType());
	return type >= First && type <= Last;
}
// The bounds are template arguments, so the lambda captures nothing. MeshAttribute_heads may be
// named before its declaration because the macro expands later, in the member list; a new
// predicate needs its literal in that array as well.
#define KALVOREN_ATTRIBUTE_PREDICATE(NAME, FIRST, LAST) \
	method<listedHead<MeshAttribute_heads, #NAME>>(overload<"(void) -> bool">([](MeshAttribute &attribute) { return typeIn<FIRST, LAST>(attribute); }))

// An omitted matrix is the identity; a given one must be a Matrix4x3f, else its conversion's error.
bool transformArgument(PyObject *object, Matrix4x3f &transform) {
	// Assigned before the null test, so an omitted argument leaves a usable matrix behind.
	transform = Matrix4x3f::identity;
	if(object == nullptr) return true;
	transform = PyType<Matrix4x3f>::get(object);
	// get returns a matrix even when conversion fails, so the pending exception is the sole sign
	// of failure. No other exception may be pending on entry.
	return PyErr_Occurred() == nullptr;
}

// The literal heads of the methods that the macros below the list state.
constexpr const char *MeshAttribute_heads[] = {
	"MeshAttribute::setData", "MeshAttribute::getData", "MeshAttribute::set", "MeshAttribute::get", "MeshAttribute::isUnknown",
	"MeshAttribute::isPosition", "MeshAttribute::isBasis", "MeshAttribute::isNormal", "MeshAttribute::isTangent",
	"MeshAttribute::isBinormal", "MeshAttribute::isSpatial", "MeshAttribute::isNormalized", "MeshAttribute::isTexCoord",
	"MeshAttribute::isWeights", "MeshAttribute::isJoints", "MeshAttribute::isColor", "MeshAttribute::isVertex",
	"MeshAttribute::isCrease",
};

// Each entry joins a signature text, a parse format and the defaults of its optional arguments to
// a lambda. An accessor names a getter and a property together, such as getSize and size. Lambdas
// that may have to raise return PyObject * and build their result themselves; the others return
// the native value.
constexpr auto MeshAttribute_members = classMembers(
	method<"MeshAttribute::clear">(overload<"(void) -> void">([](MeshAttribute &attribute) -> PyObject * {
		// Exported views hold the storage address, so the test has to precede the call that drops
		// the storage.
		if(pyStoragePinned(attribute)) return nullptr;
		attribute.clear();
		Py_RETURN_NONE;
	})),
	method<"MeshAttribute::setName">(overload<"(const char* name) -> void", "s">([](MeshAttribute &attribute, const char *name) { attribute.setName(name); })),
	accessor<"getName", "(void) -> String", "name">(memberCall<&MeshAttribute::getName>),
	method<"MeshAttribute::create">(overload<"(MeshAttribute.Type type, Format format, uint32_t size) -> void", "II|I", 0u>(
		[](MeshAttribute &attribute, Type type, Format format, uint32_t size) -> PyObject * {
			// Creating replaces type, format and size at once, none of which an existing view
			// would notice.
			if(pyStoragePinned(attribute)) return nullptr;
			attribute.create(type, format, size);
			Py_RETURN_NONE;
		})),
	accessor<"getType", "(void) -> MeshAttribute::Type", "type">([](MeshAttribute &attribute) { return uint32_t(attribute.getType()); }),
	method<"MeshAttribute::getTypeName">(
		overload<"(MeshAttribute.Type type) -> const char*", "I">([](MeshAttribute &, Type type) { return MeshAttribute::getTypeName(type); }),
		overload<"(void) -> const char*">([](MeshAttribute &attribute) { return attribute.getTypeName(); })),
	KALVOREN_ATTRIBUTE_PREDICATE(isUnknown, 0, 0),
	KALVOREN_ATTRIBUTE_PREDICATE(isPosition, 1, 1),
	KALVOREN_ATTRIBUTE_PREDICATE(isBasis, 2, 2),
	KALVOREN_ATTRIBUTE_PREDICATE(isNormal, 3, 3),
	KALVOREN_ATTRIBUTE_PREDICATE(isTangent, 4, 4),
	KALVOREN_ATTRIBUTE_PREDICATE(isBinormal, 5, 5),
	KALVOREN_ATTRIBUTE_PREDICATE(isSpatial, 1, 5),
	KALVOREN_ATTRIBUTE_PREDICATE(isNormalized, 2, 5),
	KALVOREN_ATTRIBUTE_PREDICATE(isTexCoord, 6, 6),
	KALVOREN_ATTRIBUTE_PREDICATE(isWeights, 7, 7),
	KALVOREN_ATTRIBUTE_PREDICATE(isJoints, 8, 8),
	KALVOREN_ATTRIBUTE_PREDICATE(isColor, 9, 9),
	KALVOREN_ATTRIBUTE_PREDICATE(isVertex, 1, 9),
	KALVOREN_ATTRIBUTE_PREDICATE(isCrease, 10, 10),
	accessor<"getFormat", "(void) -> Format", "format">([](MeshAttribute &attribute) { return uint32_t(attribute.getFormat()); }),
	accessor<"getFormatName", "(void) -> const char*", "format_name">([](MeshAttribute &attribute) { return getFormatName(attribute.getFormat()); }),
	accessor<"getComponents", "(void) -> uint32_t", "components">([](MeshAttribute &attribute) { return getFormatComponents(attribute.getFormat()); }),
	method<"MeshAttribute::isPacked">(overload<"(void) -> bool">([](MeshAttribute &attribute) { return attribute.isPacked(); })),
	method<"MeshAttribute::setIndex">(overload<"(uint32_t index) -> void", "I">([](MeshAttribute &attribute, uint32_t index) { attribute.setIndex(index); })),
	accessor<"getIndex", "(void) -> uint32_t", "index">(memberCall<&MeshAttribute::getIndex>),
	method<"MeshAttribute::setIndices">(overload<"(MeshIndices indices) -> void", "O">(
		[](MeshAttribute &attribute, MeshIndices &indices) { attribute.setIndices(indices); })),
	accessor<"getIndices", "(void) -> MeshIndices", "indices">(memberCall<&MeshAttribute::getIndices>),
	method<"MeshAttribute::setGeometry">(overload<"(MeshGeometry geometry, bool check) -> void", "O|i", true>(
		[](MeshAttribute &attribute, MeshGeometry &geometry, bool check) { attribute.setGeometry(geometry, check); })),
	accessor<"getGeometry", "(void) -> MeshGeometry", "geometry">(memberCall<&MeshAttribute::getGeometry>),
	method<"MeshAttribute::setSize">(overload<"(uint32_t size, bool discard, bool clear) -> void", "I|ii", true, false>(
		[](MeshAttribute &attribute, uint32_t size, bool discard, bool clear) -> PyObject * {
			// Asked for any size, larger, smaller or equal, since the new size plays no part in
			// the test.
			if(pyStoragePinned(attribute)) return nullptr;
			attribute.setSize(size, discard, clear);
			Py_RETURN_NONE;
		})),
	accessor<"getSize", "(void) -> uint32_t", "size">(memberCall<&MeshAttribute::getSize>),
	accessor<"getStride", "(void) -> uint32_t", "stride">(memberCall<&MeshAttribute::getStride>),
	accessor<"getBytes", "(void) -> size_t", "bytes">(memberCall<&MeshAttribute::getBytes>),
	method<"MeshAttribute::setValue">(overload<"(uint32_t index, const void* src, size_t size) -> void", "Iy*">(
		[](MeshAttribute &attribute, uint32_t index, Bytes src) -> PyObject * {
			if(!inside(attribute, index, "MeshAttribute::setValue")) return nullptr;
			// The same limit as in MeshAttribute_set, but raised as a ValueError that gives both
			// numbers: 16 bytes against a stride of 12 reads "16 bytes do not fit an element of
			// 12".
			if(src.size > attribute.getStride()) {
				PyErr_Format(PyExc_ValueError, "MeshAttribute::setValue(): %zu bytes do not fit an element of %u", src.size, attribute.getStride());
				return nullptr;
			}
			attribute.setValue(index, src.data, src.size);
			Py_RETURN_NONE;
		})),
	method<"MeshAttribute::getValue">(overload<"(uint32_t index, void* dest, size_t size) -> void", "Iy*">(
		[](MeshAttribute &attribute, uint32_t index, WritableBytes dest) -> PyObject * {
			if(!inside(attribute, index, "MeshAttribute::getValue")) return nullptr;
			attribute.getValue(index, dest.data, dest.size);
			Py_RETURN_NONE;
		})),
	method<"MeshAttribute::getPtr">(overload<"(uint32_t index) -> const void*", "I">([](MeshAttribute &attribute, uint32_t index) -> PyObject * {
		if(!inside(attribute, index, "MeshAttribute::getPtr")) return nullptr;
		// The address goes out as a plain integer. It holds no reference and pins nothing, so it
		// is good only while the attribute lives and keeps its storage.
		return PyLong_FromVoidPtr(attribute.getPtr(index));
	}),
		errorLine<"(uint32_t index) -> void*">()),
	method<"MeshAttribute::compare">(overload<"(const MeshAttribute attribute, const Matrix4x3f transform, float32_t threshold, bool spatial) -> int32_t", "O|Ofi",
		nullptr, 1e-6f, true>([](MeshAttribute &attribute, const MeshAttribute &other, PyObject *transform, float32_t threshold, bool spatial) -> PyObject * {
		Matrix4x3f matrix;
		// The transform arrives as a raw object because an omitted one is null, which a reference
		// parameter could not express.
		if(!transformArgument(transform, matrix)) return nullptr;
		return PyLong_FromLong(attribute.compare(other, matrix, threshold, spatial));
	})),
	method<"MeshAttribute::addAttribute">(overload<"(const MeshAttribute attribute) -> void", "O">(
		[](MeshAttribute &attribute, const MeshAttribute &other) -> PyObject * {
			// Only the receiver is tested, since the other attribute is taken as const.
			if(pyStoragePinned(attribute)) return nullptr;
			attribute.addAttribute(other);
			Py_RETURN_NONE;
		})),
	method<"MeshAttribute::setTransform">(overload<"(const Matrix4x3f transform) -> bool", "O">(
		[](MeshAttribute &attribute, const Matrix4x3f &transform) { return attribute.setTransform(transform); })),
	method<"MeshAttribute::morphAttribute">(overload<"(const MeshAttribute attribute, float32_t k) -> bool", "Of">(
		[](MeshAttribute &attribute, const MeshAttribute &other, float32_t k) { return attribute.morphAttribute(other, k); })),
	method<"MeshAttribute::packAttributes">(overload<"(const MeshAttribute attribute_0, const MeshAttribute attribute_1, Format format) -> bool", "OOI">(
		[](MeshAttribute &attribute, const MeshAttribute &a, const MeshAttribute &b, Format format) -> PyObject * {
			if(pyStoragePinned(attribute)) return nullptr;
			// The outcome reaches Python as the integer 1 or 0.
			return PyLong_FromLong(attribute.packAttributes(a, b, format) ? 1 : 0);
		})),
	method<"MeshAttribute::unpackAttributes">(overload<"(MeshAttribute attribute_0, MeshAttribute attribute_1) -> bool", "OO">(
		[](MeshAttribute &attribute, MeshAttribute &a, MeshAttribute &b) -> PyObject * {
			// The roles are reversed from packAttributes: the receiver is the source and the two
			// arguments are written, so both of them are tested. If the first is pinned the second
			// is not asked.
			if(pyStoragePinned(a) || pyStoragePinned(b)) return nullptr;
			return PyLong_FromLong(attribute.unpackAttributes(a, b) ? 1 : 0);
		})),
	method<"MeshAttribute::optimizeAttribute">(overload<"(MeshIndices indices) -> MeshAttribute", "O">(
		[](MeshAttribute &attribute, MeshIndices &indices) { return attribute.optimizeAttribute(indices); })),
	method<"MeshAttribute::toDirect">(overload<"(const MeshIndices indices) -> MeshAttribute", "O">(
		[](MeshAttribute &attribute, const MeshIndices &indices) { return attribute.toDirect(indices); })),
	method<"MeshAttribute::toFormat">(overload<"(Format format) -> MeshAttribute", "I">([](MeshAttribute &attribute, Format format) { return attribute.toFormat(format); })),
	method<"MeshAttribute::toType">(overload<"(MeshAttribute.Type type) -> MeshAttribute", "I">([](MeshAttribute &attribute, Type type) { return attribute.toType(type); })),
	accessor<"getCovarianceMatrix", "(void) -> Matrix4x3f", "covariance_matrix">(memberCall<&MeshAttribute::getCovarianceMatrix>),
	accessor<"getMinTransform", "(void) -> Matrix4x3f", "min_transform">(memberCall<&MeshAttribute::getMinTransform>),
	accessor<"getBoundBox", "(void) -> BoundBoxf", "bound_box">(memberCall<&MeshAttribute::getBoundBox>),
	accessor<"getBoundSphere", "(void) -> BoundSpheref", "bound_sphere">(memberCall<&MeshAttribute::getBoundSphere>),
	accessor<"getMemory", "(void) -> size_t", "memory">(memberCall<&MeshAttribute::getMemory>));
#undef KALVOREN_ATTRIBUTE_PREDICATE

// Names under which Python code reaches the type values. The predicates above use bare numbers for
// the same enumeration, so a change to its order touches them and not this table.
const Constant MeshAttribute_constants[] = {
	{"TypeUnknown", MeshAttribute::TypeUnknown}, {"TypePosition", MeshAttribute::TypePosition}, {"TypeBasis", MeshAttribute::TypeBasis},
	{"TypeNormal", MeshAttribute::TypeNormal}, {"TypeTangent", MeshAttribute::TypeTangent}, {"TypeBinormal", MeshAttribute::TypeBinormal},
	{"TypeTexCoord", MeshAttribute::TypeTexCoord}, {"TypeWeights", MeshAttribute::TypeWeights}, {"TypeJoints", MeshAttribute::TypeJoints},
	{"TypeColor", MeshAttribute::TypeColor}, {"TypeCrease", MeshAttribute::TypeCrease}, {"TypeIndex", MeshAttribute::TypeIndex},
	{"NumTypes", MeshAttribute::NumTypes},
};

} // namespace

} // namespace Kalvoren

// Designated initialisers must follow the declaration order of the fields. The buffer table is
// passed by address and therefore has static storage.
KALVOREN_HANDLE_DEFINE(MeshAttribute, {.init = MeshAttribute_init, .first_methods = MeshAttribute_first_methods, .methods = MeshAttribute_members.methods,
	.getsets = MeshAttribute_members.getsets, .constants = MeshAttribute_constants, .buffer = &MeshAttribute_buffer})
