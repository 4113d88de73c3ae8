/*
 * Builds the Python type for the engine application out of three tables: a constructor that turns
 * a list of texts into argc and argv, the members, and the version constants. Instance members
 * work on the App behind the script's object, while platform and size selection and the build
 * queries are static and need no instance. The closing macro joins the tables into the type.
 */
#include "system/App.h"

#include "runtime/Accessor.h"
#include "runtime/Wrapper.h"

namespace Kalvoren {

namespace {

// The texts point into the str items of the script's list, which outlive the construction; the
// engine copies what it keeps.
constexpr initproc App_init = constructor<"App">(overload<"(int32_t argc, char** argv)", "O", Keywords{"argv"}>(
	[](const TextList &argv) { return App(static_cast<int32_t>(argv.size()), argv.get()); }));

// Each entry pairs an engine signature with an argument format and the lambda that makes the call.
// Arguments after the bar in a format may be left out and then take the defaults listed behind it:
// setSize(1280, 720) passes a multisample of 0, and create() passes PlatformUnknown and
// App::Version. That default is a constant fixed when the binding is compiled, whereas the version
// attribute calls the engine's getVersion. getArgument picks its form by the argument, a number
// for the first line and a text for the second.
constexpr auto App_members = classMembers(
	method<"App::clear">(overload<"(void) -> void">([](App &app) { app.clear(); })),
	accessor<"getPlatform", "(void) -> Platform", "platform">(memberCall<&App::getPlatform>),
	accessor<"getDevice", "(void) -> uint32_t", "device">(memberCall<&App::getDevice>),
	accessor<"getWidth", "(void) -> uint32_t", "width">(memberCall<&App::getWidth>),
	accessor<"getHeight", "(void) -> uint32_t", "height">(memberCall<&App::getHeight>),
	accessor<"getMultisample", "(void) -> uint32_t", "multisample">(memberCall<&App::getMultisample>),
	accessor<"getNumArguments", "(void) -> uint32_t", "num_arguments">(memberCall<&App::getNumArguments>),
	method<"App::getArgument">(
		overload<"(uint32_t num) -> const String", "I">([](App &app, uint32_t num) { return app.getArgument(num); }),
		overload<"(const char* name) -> const String", "s">([](App &app, const char *name) { return app.getArgument(name); })),
	method<"App::getArguments">(overload<"(void) -> const Array<String>">([](App &app) { return app.getArguments(); })),
	method<"App::isArgument">(overload<"(const char* name) -> bool", "s">([](App &app, const char *name) { return app.isArgument(name); })),
	method<"App::create">(overload<"(Platform platform, uint32_t version) -> bool", "|II", PlatformUnknown, uint32_t(App::Version)>(
		[](App &app, Platform platform, uint32_t version) { return app.create(platform, version); })),
	staticMethod<"App::setPlatform">(overload<"(Platform platform, uint32_t device) -> void", "I|I", String::Maxu32>(
		[](Platform platform, uint32_t device) { App::setPlatform(platform, device); })),
	staticMethod<"App::setSize">(overload<"(uint32_t width, uint32_t height, uint32_t multisample) -> void", "II|I", 0u>(
		[](uint32_t width, uint32_t height, uint32_t multisample) { App::setSize(width, height, multisample); })),
	staticMethod<"App::isBuildDebug">(overload<"(void) -> bool">([] { return App::isBuildDebug(); })),
	staticMethod<"App::isBuildFloat64">(overload<"(void) -> bool">([] { return App::isBuildFloat64(); })),
	staticAccessor<App, "getBuildDate", "(void) -> String", "build_date">([] { return App::getBuildDate(); }),
	staticAccessor<App, "getBuildInfo", "(void) -> String", "build_info">([] { return App::getBuildInfo(); }),
	staticAccessor<App, "getVersion", "(void) -> uint32_t", "version">([] { return App::getVersion(); }),
	staticAccessor<App, "getAPIHash", "(void) -> uint64_t", "api_hash">([] { return App::getAPIHash(); }));

// The values are taken from the engine header at compile time, so they follow it by themselves; a
// new version still needs its own entry here before scripts can use it by name.
const Constant App_constants[] = {
	{"Version_19", App::Version_19}, {"Version_20", App::Version_20}, {"Version_21", App::Version_21},
	{"Version_22", App::Version_22}, {"Version_23", App::Version_23}, {"Version_24", App::Version_24},
	{"Version_25", App::Version_25}, {"Version_26", App::Version_26}, {"Version_27", App::Version_27},
	{"Version_28", App::Version_28}, {"Version_29", App::Version_29}, {"Version_30", App::Version_30},
	{"Version_31", App::Version_31}, {"Version_32", App::Version_32}, {"Version_33", App::Version_33},
	{"Version_34", App::Version_34}, {"Version_35", App::Version_35}, {"Version_36", App::Version_36},
	{"Version_37", App::Version_37}, {"Version", App::Version},
};

} // namespace

} // namespace Kalvoren

// This variant of the macro has to match the declaring one in App.h, so change both together.
KALVOREN_HANDLE_DEFINE_WITHOUT_NEW(App, {.init = App_init, .methods = App_members.methods, .getsets = App_members.getsets, .constants = App_constants})
