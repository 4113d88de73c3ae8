/*
 * Keeps a copy of the command line and answers questions about it: which options are present,
 * their values, and the startup settings they imply. Numeric settings fall back to process-wide
 * selected values, shared by all App objects, which setPlatform() and setSize() replace. A
 * platform accepted by create() takes precedence over both the command line and the selected one.
 * The remaining functions report facts fixed when the code was compiled.
 */
#include <Kalvoren/App.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>

#include <atomic>
#include <cstring>
#include <string_view>

namespace Kalvoren {

namespace {

// Each value is atomic on its own, but not as a group: a thread reading during setSize() can see
// the new width with the old height.
std::atomic<uint32_t> selected_platform{PlatformUnknown};
std::atomic<uint32_t> selected_device{0};
std::atomic<uint32_t> selected_width{App::DefaultWidth};
std::atomic<uint32_t> selected_height{App::DefaultHeight};
std::atomic<uint32_t> selected_multisample{App::DefaultMultisample};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view withoutDashes(std::string_view text) {
	// At most two dashes go: "---width" becomes "-width", which optionName() then rejects because
	// it does not start with a letter.
	for(int i = 0; i < 2 && text.starts_with('-'); i++) text.remove_prefix(1);
	return text;
}

// The name of an option argument ("-name", "--name", "-name=value"); empty for any other argument.
std::string_view optionName(const String &argument) {
	std::string_view text(argument.get(), argument.size());
	if(!text.starts_with('-')) return {};
	text = withoutDashes(text);
	// Requiring a letter lets "-1" count as a value rather than an option, so getArgument() can
	// return it for "-device -1".
	if(text.empty() || !isLetter(text[0])) return {};
	return text.substr(0, text.find('='));
}

constexpr uint64_t hashText(std::string_view text) {
	uint64_t ret = 14695981039346656037ull;
	for(char c : text) ret = (ret ^ static_cast<uint8_t>(c)) * 1099511628211ull;
	return ret;
}

#if defined(__x86_64__)
constexpr const char *architecture = "x64";
#elif defined(__aarch64__)
constexpr const char *architecture = "arm64";
#else
constexpr const char *architecture = "unknown";
#endif

} // namespace

App::App(int32_t argc, const char *const *argv) {
	if(argc <= 0) return;
	if(!arguments.resize(static_cast<uint32_t>(argc))) return;
	// With a null argv the array still has argc elements, all left as resize() made them.
	for(int32_t i = 0; i < argc && argv != nullptr; i++) arguments[static_cast<uint32_t>(i)] = argv[i];
}

App::~App() {}

// The selected values outlive this, since they belong to the process and not to the object.
void App::clear() {
	arguments = Array<String>();
	platform = PlatformUnknown;
	created = false;
}

uint32_t App::findOption(const char *name) const {
	std::string_view wanted = withoutDashes(name != nullptr ? std::string_view(name) : std::string_view());
	if(wanted.empty()) return String::Maxu32;
	// Starts at 1 because argument 0 is the program's name; with duplicates the first one wins.
	for(uint32_t i = 1; i < arguments.size(); i++) {
		if(optionName(arguments[i]) == wanted) return i;
	}
	return String::Maxu32;
}

String App::getArgument(uint32_t num) const { return num < arguments.size() ? arguments[num] : String(); }

// Both "-width=800" and "-width 800" give "800", while "-width -height" gives an empty string
// because the next argument is itself an option. Empty therefore does not mean absent;
// isArgument() tells the two apart.
String App::getArgument(const char *name) const {
	uint32_t index = findOption(name);
	if(index == String::Maxu32) return String();
	const String &option = arguments[index];
	uint32_t equals = option.find('=');
	if(equals != String::Maxu32) return option.substring(equals + 1);
	if(index + 1 < arguments.size() && optionName(arguments[index + 1]).empty()) return arguments[index + 1];
	return String();
}

bool App::isArgument(const char *name) const { return findOption(name) != String::Maxu32; }

uint32_t App::getNumber(const char *name, uint32_t fallback) const {
	String value = getArgument(name);
	uint32_t size = 0;
	uint32_t ret = String::tou32(value.get(), 10, &size);
	// Tests size rather than the number, so a parsed 0 is not mistaken for a missing value.
	return size != 0 ? ret : fallback;
}

Platform App::getPlatform() const {
	if(created && platform != PlatformUnknown) return platform;
	Platform ret = findPlatformName(getArgument("platform").get());
	// Without a usable "-platform" value, an option whose own name is a platform name selects it;
	// the first match wins.
	for(uint32_t i = 1; ret == PlatformUnknown && i < arguments.size(); i++) {
		std::string_view option = optionName(arguments[i]);
		if(!option.empty()) ret = findPlatformName(String(option.data(), static_cast<uint32_t>(option.size())).get());
	}
	return ret != PlatformUnknown ? ret : static_cast<Platform>(selected_platform.load());
}

uint32_t App::getDevice() const { return getNumber("device", selected_device.load()); }
uint32_t App::getWidth() const { return getNumber("width", selected_width.load()); }
uint32_t App::getHeight() const { return getNumber("height", selected_height.load()); }
uint32_t App::getMultisample() const { return getNumber("multisample", selected_multisample.load()); }

bool App::create(Platform platform, uint32_t version) {
	Journal::record("App::create(%u, %u)", static_cast<uint32_t>(platform), version);
	// Both bounds are accepted. A refused call leaves the stored platform and the created flag as
	// they were.
	if(version < Version_19 || version > Version) {
		Log::printf(Log::Error, "App::create(): unsupported interface version %u (this engine is %u)\n", version, Version);
		return false;
	}
	if(platform >= PlatformNumPlatforms) {
		Log::printf(Log::Error, "App::create(): unknown platform %u\n", static_cast<uint32_t>(platform));
		return false;
	}
	this->platform = platform;
	created = true;
	return true;
}

void App::setPlatform(Platform platform, uint32_t device) {
	Journal::record("App::setPlatform(%u, %u)", static_cast<uint32_t>(platform), device);
	selected_platform = platform;
	// Maxu32 means "keep the device already selected".
	if(device != String::Maxu32) selected_device = device;
}

void App::setSize(uint32_t width, uint32_t height, uint32_t multisample) {
	Journal::record("App::setSize(%u, %u, %u)", width, height, multisample);
	selected_width = width;
	selected_height = height;
	selected_multisample = multisample;
}

bool App::isBuildDebug() {
#ifdef NDEBUG
	return false;
#else
	return true;
#endif
}

bool App::isBuildFloat64() { return false; }

String App::getBuildDate() {
	// __DATE__ is "Mmm dd yyyy": written out as "yyyy-mm-dd hh:mm:ss".
	static constexpr char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
	const char *date = __DATE__;
	// Counts from zero: "May" matches at offset 12, so month stops at 4 and is printed as 05.
	uint32_t month = 0;
	while(month < 12 && std::strncmp(months + month * 3, date, 3) != 0) month++;
	uint32_t day = String::tou32(date + 4);
	return String::format("%.4s-%02u-%02u %s", date + 7, month + 1, day, __TIME__);
}

String App::getBuildInfo() {
	return String::format("Kalvoren %u (Linux %s, GCC %d.%d.%d, %s, float%u)", static_cast<uint32_t>(Version), architecture,
						  __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__, isBuildDebug() ? "Debug" : "Release",
						  isBuildFloat64() ? 64u : 32u);
}

uint64_t App::getAPIHash() {
	static constexpr uint64_t hash = hashText("Kalvoren interface 20240515");
	// Changing Version stops the build here until the number in the hashed text is updated with
	// it.
	static_assert(Version == 20240515u, "the interface hash names the interface version");
	return hash;
}

} // namespace Kalvoren
