#include "system/Json.h"

#include "system/Document.h"

#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include <sys/mman.h>

namespace Kalvoren {

namespace {

// The literal heads of the methods that the macros below the list state.
constexpr const char *Json_heads[] = {
	"Json::clear", "Json::create", "Json::load", "Json::save", "Json::getRoot", "Json::setParent", "Json::getParent",
	"Json::removeChild", "Json::releaseChildren", "Json::findChild", "Json::isChild", "Json::getChild",
	"Json::getChildren", "Json::setName", "Json::isUnknown", "Json::isNull", "Json::isBool", "Json::isNumber",
	"Json::isString", "Json::isObject", "Json::isArray", "Json::getDatai32", "Json::getDatau32", "Json::getDatau64",
};

using Lines = DocumentLines<Json, Json_heads>;

constexpr initproc Json_init = constructor<"Json">(
	overload<"(void)">([] { return Json(); }),
	overload<"(Json.Type type)", "I">([](Json::Type type) { return Json(type); }),
	overload<"(const char* name, Json.Type type)", "s|I", Json::TypeUnknown>([](const char *name, Json::Type type) { return Json(name, type); }),
	overload<"(const String name, Json.Type type)", "O|I", Json::TypeUnknown>([](const String &name, Json::Type type) { return Json(name, type); }),
	overload<"(Json* parent, const char* name, Json.Type type)", "Os|I", Json::TypeUnknown>(
		[](Json *parent, const char *name, Json::Type type) { return Json(parent, name, type); }),
	overload<"(Json* parent, const String name, Json.Type type)", "OO|I", Json::TypeUnknown>(
		[](Json *parent, const String &name, Json::Type type) { return Json(parent, name, type); }));

// getData()'s text as a str. The engine writes a text that is ASCII, as that of an object or array
// always is, straight into the str (a document of many megabytes would otherwise take two more
// blocks of its size, each written page by page); other text into bytes, decoded as UTF-8 as every
// engine string is.
class DataText {
public:
	DataText() = default;
	DataText(const DataText &) = delete;
	DataText &operator=(const DataText &) = delete;
	~DataText() { Py_XDECREF(text); }

	static PyObject *of(const Json &json) {
		DataText result;
		size_t size = json.getData(&room, &result);
		return result.take(size);
	}

private:
	static char *room(void *context, size_t size, size_t, bool ascii) {
		DataText &result = *static_cast<DataText *>(context);
		result.ascii = ascii;
		if(size > size_t(PY_SSIZE_T_MAX)) return result.refuse();
		if(!ascii) {
			try {
				result.bytes.resize(size);
			} catch(const std::bad_alloc &) {
				return result.refuse();
			}
			return result.bytes.data();
		}
		if(result.text == nullptr) result.text = PyUnicode_New(Py_ssize_t(size), 127);
		else if(PyUnicode_Resize(&result.text, Py_ssize_t(size)) != 0) return result.refuse();
		if(result.text == nullptr) return result.refuse();
		char *data = reinterpret_cast<char *>(PyUnicode_1BYTE_DATA(result.text));
		adviseHugePages(data, size);
		return data;
	}
	// A text of megabytes is written once, page by page: in huge pages it takes a fault for each
	// 2 MB rather than each 4 KB, and on a virtual machine faults are dear (the engine maps its own
	// large blocks so). Only the huge pages that lie wholly inside the text are advised.
	static void adviseHugePages(char *data, size_t size) {
		constexpr uintptr_t Huge = uintptr_t(2) << 20;
		uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + Huge - 1) & ~(Huge - 1);
		uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(Huge - 1);
		if(end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
	}
	char *refuse() {
		if(PyErr_Occurred() == nullptr) PyErr_NoMemory();
		refused = true;
		return nullptr;
	}

	// The str of the size bytes written: "" for none (an empty text, or a failure that the engine
	// logged), an exception where the room could not be made.
	PyObject *take(size_t size) {
		if(refused) return nullptr;
		if(size == 0) return PyUnicode_New(0, 0);
		if(!ascii) return PyUnicode_DecodeUTF8(bytes.data(), Py_ssize_t(size), nullptr);
		// one character: the interpreter's shared str of it
		if(size == 1) return PyUnicode_DecodeUTF8(reinterpret_cast<const char *>(PyUnicode_1BYTE_DATA(text)), 1, nullptr);
		if(PyUnicode_Resize(&text, Py_ssize_t(size)) != 0) return nullptr;
		return std::exchange(text, nullptr);
	}

	PyObject *text = nullptr;
	std::string bytes;
	bool ascii = true;
	bool refused = false;
};

// The type predicates are answered here from the node's type.
template <Json::Type Type> bool isType(Json &json) { return json.getType() == Type; }

#define KALVOREN_JSON_IS(name, type) method<listedHead<Json_heads, #name>>(overload<"(void) -> bool">([](Json &json) { return isType<Json::type>(json); }))

constexpr auto Json_members = classMembers(
	Lines::clear(),
	Lines::create(),
	Lines::load(),
	Lines::save(),
	Lines::getRoot<"(void) -> const Json", "(void) -> Json">(),
	Lines::root(),
	Lines::setParent<"(Json parent, bool check) -> uint32_t">(),
	Lines::getParent<"(void) -> const Json", "(void) -> Json">(),
	Lines::parent(),
	method<"Json::addChild">(
		overload<"(const char* name, Json.Type type, bool check) -> Json", "s|Ii", Json::TypeUnknown, true>(
			[](Json &json, const char *name, Json::Type type, bool check) { return json.addChild(name, type, check); }),
		Lines::addExistingChild<"(Json child, bool check) -> uint32_t">()),
	Lines::removeChild<"(Json child) -> bool">(),
	Lines::releaseChildren(),
	Lines::findChild(),
	Lines::isChild(),
	Lines::getChild<"(const char* name) -> const Json", "(const char* name) -> Json", "(uint32_t index) -> const Json",
		"(uint32_t index) -> Json">(),
	Lines::getNumChildren(),
	Lines::getChildren<"(void) -> const Array<Json>", "(void) -> Array<Json>">(),
	Lines::getPathName(),
	Lines::setName(),
	Lines::getName(),
	method<"Json::setType">(overload<"(Json.Type type) -> void", "I">([](Json &json, Json::Type type) { json.setType(type); })),
	accessor<"getType", "(void) -> Json::Type", "type">(memberCall<&Json::getType>),
	method<"Json::getTypeName">(
		overload<"(Json.Type type) -> const char*", "I">([](Json &, Json::Type type) { return Json::getTypeName(type); }),
		overload<"(void) -> const char*">([](Json &json) { return json.getTypeName(); })),
	KALVOREN_JSON_IS(isUnknown, TypeUnknown),
	KALVOREN_JSON_IS(isNull, TypeNull),
	KALVOREN_JSON_IS(isBool, TypeBool),
	KALVOREN_JSON_IS(isNumber, TypeNumber),
	KALVOREN_JSON_IS(isString, TypeString),
	KALVOREN_JSON_IS(isObject, TypeObject),
	KALVOREN_JSON_IS(isArray, TypeArray),
	method<"Json::setData">(
		overload<"(const float32_t* values, uint32_t size, uint32_t digits, bool compact, bool exponent) -> void", "nI|Iii", 6u, true, true>(
			[](Json &json, Address<const float *, "size"> values, uint32_t size, uint32_t digits, bool compact, bool exponent) {
				json.setData(values, size, digits, compact, exponent);
			}),
		errorLine<"(const float64_t* values, uint32_t size, uint32_t digits, bool compact, bool exponent) -> void">(),
		Lines::setFloat(),
		Lines::setDouble(),
		overload<"(const int32_t* values, uint32_t size, uint32_t radix) -> void", "nI|I", 10u>(
			[](Json &json, Address<const int32_t *, "size"> values, uint32_t size, uint32_t radix) { json.setData(values, size, radix); }),
		errorLine<"(const uint32_t* values, uint32_t size, uint32_t radix) -> void">(),
		Lines::setInt(),
		Lines::setUint(),
		Lines::setUint64(),
		overload<"(const char** values, uint32_t size) -> void", "OI">(
			[](Json &json, TextList &values, uint32_t size) { json.setData(values.get(), Lines::listSize(values, size)); }),
		errorLine<"(const String* values, uint32_t size) -> void">(),
		Lines::setBool(),
		Lines::setText(),
		Lines::setString()),
	method<"Json::getData">(
		Lines::getInt(),
		Lines::getUint(),
		Lines::getUint64(),
		Lines::getInts(),
		Lines::getUints(),
		Lines::getBool(),
		// a float default reads the named value as the double it is, as setData keeps it
		errorLine<"(const char* name, float32_t value) -> float32_t">(),
		overload<"(const char* name, float64_t value) -> float64_t", "sd">(
			[](Json &json, const char *name, double value) { return json.getData(name, value); }),
		Lines::getString(),
		Lines::getStrings(),
		Lines::getFloats(),
		Lines::getDoubles(),
		overload<"(void) -> String">([](Json &json) { return DataText::of(json); })),
	property<"data">([](Json &json) { return DataText::of(json); }),
	Lines::getDataBool(),
	Lines::getDatai32(),
	Lines::datai32(),
	Lines::getDatau32(),
	Lines::datau32(),
	Lines::getDatau64(),
	Lines::datau64(),
	Lines::getDataf32(),
	Lines::getDataf64(),
	accessor<"getNumber", "(void) -> String", "number">(memberCall<&Json::getNumber>),
	accessor<"getString", "(void) -> String", "string">(memberCall<&Json::getString>));

#undef KALVOREN_JSON_IS

const Constant Json_constants[] = {
	{"TypeUnknown", Json::TypeUnknown}, {"TypeNull", Json::TypeNull},     {"TypeBool", Json::TypeBool},   {"TypeNumber", Json::TypeNumber},
	{"TypeString", Json::TypeString},   {"TypeObject", Json::TypeObject}, {"TypeArray", Json::TypeArray}, {"NumTypes", Json::NumTypes},
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(Json, {.init = Json_init, .methods = Json_members.methods, .getsets = Json_members.getsets, .constants = Json_constants})
