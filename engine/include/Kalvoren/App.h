// The application: its command line, the platform, device, size and multisampling it selects,
// and the engine's build information.
#pragma once

#include <Kalvoren/Platform.h>
#include <Kalvoren/String.h>

namespace Kalvoren {

class KALVOREN_API App {
public:
	// Engine interface versions (release dates); Version is the one this engine implements.
	enum : uint32_t {
		Version_19 = 20221010u,
		Version_20 = 20221109u,
		Version_21 = 20221122u,
		Version_22 = 20221222u,
		Version_23 = 20230117u,
		Version_24 = 20230217u,
		Version_25 = 20230402u,
		Version_26 = 20230509u,
		Version_27 = 20230612u,
		Version_28 = 20230718u,
		Version_29 = 20230824u,
		Version_30 = 20231029u,
		Version_31 = 20231113u,
		Version_32 = 20231212u,
		Version_33 = 20240116u,
		Version_34 = 20240216u,
		Version_35 = 20240320u,
		Version_36 = 20240427u,
		Version_37 = 20240515u,
		Version = Version_37,
	};

	// Defaults of the selection until a setter or the command line changes them.
	static constexpr uint32_t DefaultWidth = 1600;
	static constexpr uint32_t DefaultHeight = 900;
	static constexpr uint32_t DefaultMultisample = 4;

	App() = default;
	// The texts are copied; a null argv or a null entry gives empty arguments, a negative argc none.
	App(int32_t argc, const char *const *argv);
	App(const App &) = delete;
	App &operator=(const App &) = delete;
	virtual ~App();

	// Forgets the arguments and the creation.
	void clear();

	// The selection. The command line selects with "-platform <name>" or "-<name>" (a platform
	// name or short name such as "-vk"), "-device <n>", "-width <n>", "-height <n>" and
	// "-multisample <n>"; an option given there wins over the static setters. The platform given
	// to create wins over both.
	Platform getPlatform() const;
	uint32_t getDevice() const;
	uint32_t getWidth() const;
	uint32_t getHeight() const;
	uint32_t getMultisample() const;

	// The command line, the program first. An option is an argument "-name" or "--name"; its
	// value is the text after '=' in it ("-name=value") or else the argument that follows, unless
	// that is an option itself. name may be given with or without its dashes.
	uint32_t getNumArguments() const { return arguments.size(); }
	String getArgument(uint32_t num) const;
	String getArgument(const char *name) const;
	Array<String> getArguments() const { return arguments; }
	bool isArgument(const char *name) const;

	// Creates the application for an interface version from Version_19 to Version; false for
	// another version or a platform past the enumeration.
	bool create(Platform platform = PlatformUnknown, uint32_t version = Version);
	bool isCreated() const { return created; }

	// Process-wide selection. A device of Maxu32 keeps the device selected before.
	static void setPlatform(Platform platform, uint32_t device = String::Maxu32);
	static void setSize(uint32_t width, uint32_t height, uint32_t multisample = 0);

	static bool isBuildDebug();
	static bool isBuildFloat64();
	static String getBuildDate();
	static String getBuildInfo();
	static uint32_t getVersion() { return Version; }
	static uint64_t getAPIHash();

private:
	// The index of the option, or Maxu32.
	uint32_t findOption(const char *name) const;
	// The option's number, or the fallback when it is absent or no number.
	uint32_t getNumber(const char *name, uint32_t fallback) const;

	Array<String> arguments;
	Platform platform = PlatformUnknown;
	bool created = false;
};

} // namespace Kalvoren
