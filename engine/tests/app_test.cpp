/*
 * Checks App from outside: how it splits a command line into options and values, how that line
 * combines with the process-wide platform and size set through static calls, when create() accepts
 * a platform and version, and what the journal, build and platform-name queries report. Most cases
 * sit in tables whose rows are run one by one under a trace. The fixture puts the static selection
 * back around each test and compares engine memory before and after.
 */
#include <Kalvoren/Allocator.h>
#include <Kalvoren/App.h>
#include <Kalvoren/Journal.h>
#include <Kalvoren/Log.h>

#include "Texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kalvoren;

namespace {

// The selection is process-wide: every test starts from the defaults and leaves them so.
class AppTest : public testing::Test {
protected:
	// The baseline is taken after the reset, so TearDown, which also resets before measuring,
	// compares two equal selections.
	void SetUp() override {
		reset();
		memory = Allocator::getMemory();
	}
	// Runs once the test body has returned, so Apps and Strings local to the test are already
	// destroyed when memory is compared.
	void TearDown() override {
		reset();
		EXPECT_EQ(Allocator::getMemory(), memory) << "engine memory leaked";
	}
	// Device 0 is passed explicitly because leaving the argument out would keep the device an
	// earlier test chose.
	static void reset() {
		App::setPlatform(PlatformUnknown, 0);
		App::setSize(App::DefaultWidth, App::DefaultHeight, App::DefaultMultisample);
	}
	size_t memory = 0;
};

// Keeps argv and its count together, so a table row can't state a wrong count.
struct Line {
	std::vector<const char *> argv;
	App make() const { return App(static_cast<int32_t>(argv.size()), argv.data()); }
};

} // namespace

TEST_F(AppTest, Arguments) {
	const char *argv[] = {"prog", "-name", "value", "--flag", "-size=3", "plain", "-n", "-5"};
	App app(8, argv);
	EXPECT_EQ(app.getNumArguments(), 8u);
	EXPECT_EQ(texts(app.getArguments()),
			  (std::vector<std::string>{"prog", "-name", "value", "--flag", "-size=3", "plain", "-n", "-5"}));
	EXPECT_STREQ(app.getArgument(0u).get(), "prog");
	EXPECT_STREQ(app.getArgument(5u).get(), "plain");
	// Index 8 is one past the last argument and gives an empty text.
	EXPECT_STREQ(app.getArgument(8u).get(), "");

	// An absent option and a present one without a value both read as empty text; only
	// isArgument() tells them apart. The "-5" after "-n" counts as a value despite its dash.
	struct Option {
		const char *name;
		bool present;
		const char *value;
	};
	const Option options[] = {
		{"-name", true, "value"},   {"name", true, "value"}, {"--name", true, "value"}, {"flag", true, ""},
		{"size", true, "3"},        {"n", true, "-5"},       {"plain", false, ""},      {"prog", false, ""},
		{"value", false, ""},       {"", false, ""},         {"-", false, ""},          {nullptr, false, ""},
		{"NAME", false, ""},
	};
	for(const Option &option : options) {
		SCOPED_TRACE(option.name != nullptr ? option.name : "null");
		EXPECT_EQ(app.isArgument(option.name), option.present);
		EXPECT_STREQ(app.getArgument(option.name).get(), option.value);
	}
	// An option is followed by its value only when the next argument is no option.
	const char *flags[] = {"prog", "-a", "-b"};
	App flagged(3, flags);
	EXPECT_STREQ(flagged.getArgument("a").get(), "");
	EXPECT_TRUE(flagged.isArgument("b"));
}

TEST_F(AppTest, OddCommandLines) {
	const char *with_null[] = {"prog", nullptr, "x"};
	// A null entry becomes an empty argument and keeps its place, so "x" still has index 2.
	App a(3, with_null);
	EXPECT_EQ(texts(a.getArguments()), (std::vector<std::string>{"prog", "", "x"}));
	App b(2, nullptr);
	EXPECT_EQ(texts(b.getArguments()), (std::vector<std::string>{"", ""}));
	// A negative count is taken as no arguments, even though the array is valid.
	App c(-4, with_null);
	EXPECT_EQ(c.getNumArguments(), 0u);
	App d;
	EXPECT_EQ(d.getNumArguments(), 0u);
	EXPECT_EQ(d.getArguments().size(), 0u);
	// The program's own name is never an option.
	const char *dashed[] = {"-vk"};
	// The same "-vk" after a program name selects PlatformVK, as Selection shows.
	EXPECT_EQ(App(1, dashed).getPlatform(), PlatformUnknown);
}

TEST_F(AppTest, Selection) {
	struct Select {
		Line line;
		Platform platform;
		uint32_t device, width, height, multisample;
	};
	// Where both are given, "--platform=gles" wins over the shorthand "-gl". A value that is no
	// number ("wide"), a missing one or an unknown platform name leaves the default in place.
	const Select selections[] = {
		{{{"prog"}}, PlatformUnknown, 0, App::DefaultWidth, App::DefaultHeight, App::DefaultMultisample},
		{{{"prog", "-vk"}}, PlatformVK, 0, App::DefaultWidth, App::DefaultHeight, App::DefaultMultisample},
		{{{"prog", "-platform", "Direct3D12", "-device", "2"}}, PlatformD3D12, 2, App::DefaultWidth, App::DefaultHeight,
		 App::DefaultMultisample},
		{{{"prog", "--platform=gles", "-gl"}}, PlatformGLES, 0, App::DefaultWidth, App::DefaultHeight, App::DefaultMultisample},
		{{{"prog", "-width", "800", "-height=600", "-multisample", "0"}}, PlatformUnknown, 0, 800, 600, 0},
		{{{"prog", "-width", "wide", "-device"}}, PlatformUnknown, 0, App::DefaultWidth, App::DefaultHeight,
		 App::DefaultMultisample},
		{{{"prog", "-platform", "nothing"}}, PlatformUnknown, 0, App::DefaultWidth, App::DefaultHeight,
		 App::DefaultMultisample},
	};
	for(const Select &s : selections) {
		SCOPED_TRACE(s.line.argv.size() > 1 ? s.line.argv[1] : "none");
		App app = s.line.make();
		EXPECT_EQ(app.getPlatform(), s.platform);
		EXPECT_EQ(app.getDevice(), s.device);
		EXPECT_EQ(app.getWidth(), s.width);
		EXPECT_EQ(app.getHeight(), s.height);
		EXPECT_EQ(app.getMultisample(), s.multisample);
	}
}

TEST_F(AppTest, StaticSettersFillWhatTheCommandLineLeaves) {
	const char *argv[] = {"prog", "-width", "640"};
	App app(3, argv);
	// The setters run after the App was constructed, yet its getters show their values: only what
	// the command line names is fixed, so the width stays 640 while the height becomes 768.
	App::setSize(1024, 768);
	App::setPlatform(PlatformMTL, 3);
	EXPECT_EQ(app.getWidth(), 640u);
	EXPECT_EQ(app.getHeight(), 768u);
	EXPECT_EQ(app.getMultisample(), 0u);
	EXPECT_EQ(app.getPlatform(), PlatformMTL);
	EXPECT_EQ(app.getDevice(), 3u);
	// The default device argument keeps the device chosen before.
	App::setPlatform(PlatformVK);
	EXPECT_EQ(app.getPlatform(), PlatformVK);
	EXPECT_EQ(app.getDevice(), 3u);
}

TEST_F(AppTest, Create) {
	struct Attempt {
		Platform platform;
		uint32_t version;
		bool created;
	};
	// Versions from Version_19 up to Version are accepted, both ends included; the rows one below
	// and one above are refused.
	const Attempt attempts[] = {
		{PlatformUnknown, App::Version, true},
		{PlatformVK, App::Version_30, true},
		{PlatformAny, App::Version_19, true},
		{PlatformUnknown, App::Version_19 - 1, false},
		{PlatformUnknown, App::Version + 1, false},
		{PlatformUnknown, 0, false},
		{PlatformNumPlatforms, App::Version, false},
		{static_cast<Platform>(0xffffffffu), App::Version, false},
	};
	Log::Level level = Log::getLevel();
	// Keeps messages below Fatal from the refused calls out of the test output; the level is
	// restored after the loop because it outlives the test.
	Log::setLevel(Log::Fatal);
	for(const Attempt &a : attempts) {
		SCOPED_TRACE(testing::Message() << a.platform << " " << a.version);
		// A new App for each row, so an earlier success can't show through isCreated().
		App app;
		EXPECT_EQ(app.create(a.platform, a.version), a.created);
		EXPECT_EQ(app.isCreated(), a.created);
	}
	Log::setLevel(level);

	const char *argv[] = {"prog", "-gl"};
	App app(2, argv);
	ASSERT_TRUE(app.create());
	EXPECT_EQ(app.getPlatform(), PlatformGL);
	// A platform passed to create() overrides the "-gl" of the command line, also on an App
	// already created.
	ASSERT_TRUE(app.create(PlatformCU));
	EXPECT_EQ(app.getPlatform(), PlatformCU);
	app.clear();
	EXPECT_FALSE(app.isCreated());
	EXPECT_EQ(app.getNumArguments(), 0u);
	EXPECT_EQ(app.getPlatform(), PlatformUnknown);
}

TEST_F(AppTest, CallsWithNothingElseToShowAreJournaled) {
	// Drops whatever was journaled before, so the exact comparison below sees only this test's
	// calls.
	Journal::clear();
	Journal::setEnabled(true);
	App app;
	app.create();
	app.create(PlatformVK, App::Version_30);
	App::setPlatform(PlatformGL);
	App::setSize(10, 20);
	Journal::setEnabled(false);
	// Omitted arguments are journaled with their default values: 4294967295 is the device of the
	// one-argument setPlatform().
	EXPECT_STREQ(kalvoren_journal_text(), "App::create(0, 20240515)\nApp::create(5, 20231029)\n"
										  "App::setPlatform(6, 4294967295)\nApp::setSize(10, 20, 0)\n");
	Journal::clear();
}

TEST_F(AppTest, BuildInformation) {
	EXPECT_EQ(App::getVersion(), 20240515u);
	EXPECT_EQ(static_cast<uint32_t>(App::Version), static_cast<uint32_t>(App::Version_37));
	EXPECT_EQ(static_cast<uint32_t>(App::Version_19), 20221010u);
	EXPECT_EQ(static_cast<uint32_t>(App::Version_30), 20231029u);
	EXPECT_FALSE(App::isBuildFloat64());
#ifdef NDEBUG
	// Follows the NDEBUG of this test's own build, so the engine and the tests must be built with
	// the same setting.
	EXPECT_FALSE(App::isBuildDebug());
#else
	EXPECT_TRUE(App::isBuildDebug());
#endif
	String date = App::getBuildDate();
	// Nineteen characters are a date of 10, a space and a time of 8.
	EXPECT_EQ(date.size(), 19u) << date.get();
	EXPECT_TRUE(date.match("20*-*-* *:*:*")) << date.get();
	// Offset 5 skips the four digits of the year and a dash.
	EXPECT_NE(App::getBuildDate().tou32(10, 5), 0u) << "month";
	String info = App::getBuildInfo();
	EXPECT_TRUE(info.begins("Kalvoren 20240515 (Linux ")) << info.get();
	EXPECT_TRUE(info.contains(App::isBuildDebug() ? "Debug" : "Release")) << info.get();
	EXPECT_NE(App::getAPIHash(), 0u);
	EXPECT_EQ(App::getAPIHash(), App::getAPIHash());
}

TEST_F(AppTest, PlatformNames) {
	EXPECT_STREQ(getPlatformName(PlatformVK), "Vulkan");
	EXPECT_STREQ(getPlatformName(PlatformAny), "Any");
	EXPECT_EQ(getPlatformName(PlatformNumPlatforms), nullptr);
	// The round trip also requires distinct names: two platforms sharing one could not both be
	// found again.
	for(uint32_t i = 0; i < PlatformNumPlatforms; i++) {
		Platform platform = static_cast<Platform>(i);
		EXPECT_EQ(findPlatformName(getPlatformName(platform)), platform) << getPlatformName(platform);
	}
	EXPECT_EQ(findPlatformName("D3D11"), PlatformD3D11);
	EXPECT_EQ(findPlatformName("metal"), PlatformMTL);
	EXPECT_EQ(findPlatformName("nothing"), PlatformUnknown);
	EXPECT_EQ(findPlatformName(nullptr), PlatformUnknown);
}
