// What a program over the C interface does, headless: the application from its arguments, a
// window and a device, the console, a memory stream, the window's loop and its callbacks.
#include "Watch.h"

#include <Kalvoren/App.h>
#include <Kalvoren/Device.h>
#include <Kalvoren/Window.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t Version = 20240515;
constexpr uint32_t WindowFlags = 59 | 8192;

// Copies the text into ret before deleting the handle, so the result outlives it; the caller must
// not use or delete the handle afterwards.
std::string take(kvString string) {
	std::string ret = kvString_get_c(string);
	kvString_delete(string);
	return ret;
}

// Plays the window system: finds the engine object behind the handle and gives the event straight
// to its internal pointer, so callbacks run without real input. window must be a live Window
// handle, because the object is dereferenced at once.
int feed(kvWindow window, Kalvoren::Window::Event event, uint32_t a = 0, uint32_t b = 0) {
	auto *object = static_cast<Kalvoren::Window *>(kvChecks_getObject(window, "Window"));
	return kalvoren_window_event(object->getInternalPtr(), event, a, b, 0.0f, nullptr);
}

// The window and device of a program, as a program over the interface makes them.
struct Program {
	kvApp app;
	kvWindow window = nullptr;
	kvDevice device = nullptr;

	// The app is created before its platform, device and size are asked for, and the window before
	// a device is made on it. The checks are EXPECT because a constructor cannot hold an ASSERT,
	// which returns from its function.
	explicit Program(std::vector<const char *> arguments = {"program"}) : app(kvApp_new(static_cast<int32_t>(arguments.size()), arguments.data())) {
		EXPECT_EQ(kvApp_create(app, 0, Version), 1);
		window = kvWindow_new_Pu(kvApp_getPlatform(app), kvApp_getDevice(app));
		EXPECT_EQ(kvWindow_isValidPtr(window), 1);
		kvWindow_setSize(window, kvApp_getWidth(app), kvApp_getHeight(app), 0);
		EXPECT_EQ(kvWindow_create_sWF(window, "program", WindowFlags), 1);
		EXPECT_EQ(kvWindow_setHidden(window, 0), 1);
		device = kvDevice_new_W(window);
		EXPECT_EQ(kvDevice_isValidPtr(device), 1);
	}
	~Program() {
		kvDevice_delete(device);
		kvWindow_delete(window);
		kvApp_delete(app);
	}
};

} // namespace

TEST(Flow, TheApplicationTakesItsSizeFromTheArgumentsOrADefault) {
	Program sized({"program", "-width", "640", "-height=480"});
	EXPECT_EQ(kvApp_getWidth(sized.app), 640u);
	EXPECT_EQ(kvApp_getHeight(sized.app), 480u);
	EXPECT_EQ(kvWindow_getWidth(sized.window), 640u);
	EXPECT_EQ(kvWindow_getHeight(sized.window), 480u);
	kvApp plain = kvApp_new(1, std::vector<const char *>{"program"}.data());
	EXPECT_EQ(kvApp_getWidth(plain), 1600u);
	EXPECT_EQ(kvApp_getHeight(plain), 900u);
	EXPECT_EQ(static_cast<Kalvoren::App *>(kvChecks_getObject(plain, "App"))->getNumArguments(), 1u);
	kvApp_delete(plain);
}

TEST(Flow, OnlyThisInterfaceVersionCreatesTheApplication) {
	Watch watch;
	kvApp app = kvApp_new(0, nullptr);
	// Version - 88 is 20240427, App::Version_36. The engine's own App::create is declared for a
	// range of versions, but the C interface takes this exact one.
	EXPECT_EQ(kvApp_create(app, 0, Version - 88), 0);
	EXPECT_EQ(kvApp_create(app, 0, Version + 1), 0);
	EXPECT_EQ(kvApp_create(app, 0, Version), 1);
	EXPECT_EQ(watch[kvCheckBadArguments], 2);
	// rfind from position 0 can match only at the start, so a result of 0 means the text begins
	// with this prefix.
	EXPECT_EQ(take(kvApp_getBuildInfo()).rfind("Kalvoren 20240515 (Linux", 0), 0u);
	kvApp_delete(app);
}

TEST(Flow, TheDeviceReportsItsFixedFeatureRecord) {
	Program program;
	kvDeviceFeatures features = kvDevice_getFeatures(program.device);
	EXPECT_EQ(features.threadAccess, 1);
	EXPECT_EQ(features.rayTracing, 0);
	EXPECT_EQ(features.conservativeRaster, 1);
	// the engine's record byte for byte: its truth values are 0 or 1 here too
	const Kalvoren::Device::Features engine = static_cast<Kalvoren::Device *>(kvChecks_getObject(program.device, "Device"))->getFeatures();
	// Compares layout and content at once: a field of another order or width in the C structure
	// would show up as differing bytes.
	EXPECT_EQ(std::memcmp(&features, &engine, sizeof(features)), 0);
	EXPECT_EQ(features.videoMemory, 8589934592u);
	EXPECT_EQ(features.vendorID, 0x1af4u);
	EXPECT_EQ(features.uniformAlignment, 256u);
	EXPECT_EQ(take(kvDevice_getName(program.device)), "Kalvoren host device");
	EXPECT_STREQ(kvWindow_getPlatformName(program.window), "Vulkan");
}

TEST(Flow, PipelinesTargetsCommandsAndTexturesOfTheDevice) {
	Program program;
	// Watch starts after Program, so its counters cover only the handles this test makes, and they
	// can balance while the window and device are still alive.
	Watch watch;
	kvTarget target = kvDevice_createTarget_cW(program.device, program.window);
	ASSERT_EQ(kvTarget_isValidPtr(target), 1);
	EXPECT_EQ(kvTarget_isOwnerPtr(target), 1);
	kvPipeline pipeline = kvDevice_createPipeline_c(program.device);
	// The setter returns a further handle on the same pipeline, which must be deleted too, or the
	// created and deleted counts at the end would differ by one.
	kvPipeline_delete(kvPipeline_setUniformMask(pipeline, 0, 2, 0));
	kvPipeline_setColorFormat_uF(pipeline, 0, kvWindow_getColorFormat(program.window));
	kvPipeline_setDepthFormat(pipeline, kvWindow_getDepthFormat(program.window));
	kvPipeline_setDepthFunc(pipeline, 7);
	EXPECT_EQ(kvPipeline_addAttribute(pipeline, 0, 46, 0, 0, 8, 0), 0u);
	EXPECT_EQ(kvPipeline_createShaderGLSL_STss(pipeline, 1,
				  "layout(location = 0) in vec2 in_position;\n"
				  "void main() { gl_Position = vec4(in_position, 0.0, 1.0); }\n",
				  ""),
		1);
	EXPECT_EQ(kvPipeline_createShaderGLSL_STss(pipeline, 5, "layout(location = 0) out vec4 out_color;\nvoid main() { out_color = vec4(COLOR); }\n", "COLOR=1.0"), 1);
	EXPECT_EQ(kvPipeline_create(pipeline), 1);

	kvImage image = kvImage_new();
	EXPECT_EQ(kvImage_create2D_FuIF(image, 17, 16, 0), 1);
	kvTexture texture = kvDevice_createTexture_ccITFA(program.device, image, 0, nullptr);
	EXPECT_EQ(kvTexture_isValidPtr(texture), 1);
	EXPECT_EQ(kvDevice_setTexture_cTcI(program.device, texture, image), 1);
	kvSampler sampler = kvDevice_createSampler_cSFSWMu(program.device, 1, 1, 16);
	EXPECT_EQ(kvSampler_isValidPtr(sampler), 1);

	EXPECT_EQ(kvTarget_begin(target), 1);
	kvCommand command = kvDevice_createCommand_cT(program.device, target);
	EXPECT_EQ(kvCommand_isOwnerPtr(command), 1);
	// One triangle covering the whole clip square: its long edge from (3, -1) to (-1, 3) is the
	// line x + y = 2, which passes through the corner (1, 1).
	const float vertices[] = {3.0f, -1.0f, -1.0f, -1.0f, -1.0f, 3.0f};
	const uint16_t indices[] = {0, 1, 2};
	const float uniforms[24] = {};
	kvCommand_setPipeline(command, pipeline);
	kvCommand_setUniformData(command, 0, uniforms, sizeof(uniforms));
	kvCommand_setVertexData(command, 0, vertices, sizeof(vertices));
	kvCommand_setIndexData(command, 22, indices, sizeof(indices));
	kvCommand_setSampler(command, 0, sampler);
	kvCommand_setTexture_uT(command, 0, texture);
	kvCommand_drawElements(command, 3, 0, 0);
	kvCommand_delete(command);
	kvTarget_end(target);
	EXPECT_EQ(kvWindow_present(program.window), 1);
	EXPECT_EQ(kvDevice_check(program.device), 1);

	kvSampler_delete(sampler);
	kvTexture_delete(texture);
	kvImage_delete(image);
	kvPipeline_delete(pipeline);
	kvTarget_delete(target);
	EXPECT_EQ(watch.lines, std::vector<std::string>());
	EXPECT_EQ(watch[kvCheckCreated], watch[kvCheckDeleted]);
}

TEST(Flow, ThePrintGoesByteForByteToTheStandardOutput) {
	// The byte 0xff never occurs in valid UTF-8, so the comparison would show a re-encoding or
	// filtering on the way.
	const char text[] = "Features:\nthread_access: 1\n\xe2\x9c\x93 \xff\n";
	testing::internal::CaptureStdout();
	kvLog_print_LLs(3, text);
	kvLog_print_LLs(3, "");
	kvLog_print_LLs(4, "verbose, below the engine's level\n");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(text));
}

TEST(Flow, AMemoryStreamGivesBackItsText) {
	kvBlob blob = kvBlob_new_s(nullptr);
	const char *title = "Vulkan Kalvoren::Test \xc3\xa9";
	EXPECT_EQ(kvStream_writeString_s(blob, title), 1);
	EXPECT_EQ(kvStream_seek(blob, 0), 1);
	// Starts at a value no read here is expected to give, so the 1 and 0 below must come from the
	// calls.
	int32_t status = -1;
	EXPECT_EQ(take(kvStream_readString_br(blob, &status)), title);
	EXPECT_EQ(status, 1);
	// Nothing is left to read. The text looks like a stored empty string, and it is the status of
	// 0 that tells the two apart.
	EXPECT_EQ(take(kvStream_readString_br(blob, &status)), "");
	EXPECT_EQ(status, 0);
	EXPECT_EQ(take(kvStream_readString_br(blob, nullptr)), "");
	EXPECT_EQ(kvStream_seek(blob, 1000), 0);
	kvBlob_delete(blob);
}

namespace {

// State shared with the callbacks through their void pointer, because plain function pointers
// cannot capture. It must outlive the runs and events that use it.
struct Loop {
	kvWindow window;
	uint32_t frames = 0;
	uint32_t stop_at = 0;
	std::vector<std::string> events;
};

} // namespace

TEST(Flow, TheLoopRunsUntilItsFunctionSaysNoOrTheWindowStops) {
	Program program;
	Loop loop{program.window};
	loop.stop_at = 3;
	auto frame = [](void *data) -> int32_t {
		Loop *state = static_cast<Loop *>(data);
		kvWindow_update(0);
		// With stop_at 3 the calls count 1, 2 and 3 and return 1, 1 and 0, so the loop ends after
		// exactly three frames.
		return ++state->frames < state->stop_at ? 1 : 0;
	};
	EXPECT_EQ(kvWindow_run(program.window, frame, &loop), 1);
	EXPECT_EQ(loop.frames, 3u);

	// a close click and the key callbacks reach the program with its data; Esc stops
	kvWindow_setCloseClickedCallback(program.window, [](void *data) { static_cast<Loop *>(data)->events.push_back("close"); }, &loop);
	kvWindow_setKeyboardPressedCallback(
		program.window,
		[](uint32_t key, uint32_t code, void *data) {
			Loop *state = static_cast<Loop *>(data);
			state->events.push_back("key " + std::to_string(key) + " " + std::to_string(code));
			// The key arrives before the second run starts, so the stop is requested while no loop
			// is running.
			if(key == 129) kvWindow_stop(state->window);
		},
		&loop);
	EXPECT_EQ(feed(program.window, Kalvoren::Window::EventCloseClicked), 1);
	EXPECT_EQ(feed(program.window, Kalvoren::Window::EventKeyboardPressed, 164, 7), 1);
	EXPECT_EQ(feed(program.window, Kalvoren::Window::EventKeyboardPressed, 129, 1), 1);
	loop.frames = 0;
	// A bound in case the stop is lost: the run would then end after 1000 frames and fail the
	// checks instead of hanging.
	loop.stop_at = 1000;
	EXPECT_EQ(kvWindow_run(program.window, frame, &loop), 1);
	EXPECT_EQ(loop.events, (std::vector<std::string>{"close", "key 164 7", "key 129 1"}));
	// The earlier stop still holds, so run returns 1 without calling frame once.
	EXPECT_EQ(loop.frames, 0u);
	EXPECT_EQ(kvWindow_finish(program.window), 1);
}

TEST(Flow, AGrabbedWindowSavesAsAnImage) {
	Program program;
	// The process id keeps test processes running at the same time from writing the same file.
	const std::filesystem::path path = std::filesystem::temp_directory_path() / ("kalvorenc-grab-" + std::to_string(::getpid()) + ".png");
	kvImage image = kvImage_new();
	EXPECT_EQ(kvWindow_grab(program.window, image), 1);
	EXPECT_EQ(kvImage_save_csIFu(image, path.c_str(), 0, 95), 1);
	EXPECT_GT(std::filesystem::file_size(path), 0u);
	std::filesystem::remove(path);
	kvImage_delete(image);
}
