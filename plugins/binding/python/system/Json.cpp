#include "system/Json.h"

#include "system/Document.h"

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
		overload<"(const char* name, float32_t value) -> float32_t", "sf">(
			[](Json &json, const char *name, float value) { return json.getData(name, value); }),
		Lines::getDouble(),
		Lines::getString(),
		Lines::getStrings(),
		Lines::getFloats(),
		Lines::getDoubles(),
		Lines::getText()),
	Lines::data(),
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
