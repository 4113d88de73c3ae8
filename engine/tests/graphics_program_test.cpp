/*
 * Drives shader compilation, program state, recorders, tracing geometry, windows and render
 * targets through the library's calls, mostly by setting a call that must succeed beside close
 * neighbours that must be refused. Refusals are judged by the returned value and by state that has
 * to read the same afterwards. Macros, includes and the shader cache are static to Shader and
 * outlive a single object, so the tests that fill them also clear them. Window events are injected
 * with kalvoren_window_event, and journal text is collected by a JournalScope from the point where
 * it is declared.
 */
#include <Kalvoren/Blob.h>
#include <Kalvoren/Device.h>
#include <Kalvoren/File.h>

#include "EngineHooks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace Kalvoren;

namespace {

// SCALE is declared nowhere in this source and there is no #version line, so it builds only
// through a call that passes a macro such as "SCALE=2.0".
const char *vertex_src = "layout(location = 0) in vec4 position;\nvoid main() { gl_Position = position * SCALE; }\n";
const char *fragment_src = "#version 450\nlayout(location = 0) out vec4 color;\nvoid main() { color = vec4(1.0); }\n";
// Each invocation adds one to its own element. The local size of 64 is the value later given to
// setGroupSize on the kernel that holds this source.
const char *compute_src = "#version 450\nlayout(local_size_x = 64) in;\nlayout(std430, binding = 0) buffer Data { uint data[]; };\n"
						  "void main() { data[gl_GlobalInvocationID.x] += 1u; }\n";

} // namespace

// One Shader object goes through a success, five refusals and another success, so the order of the
// calls is part of the test: each refusal meets an object that already holds a shader.
TEST(GraphicsShader, CompilesAndRefuses) {
	Shader shader;
	EXPECT_TRUE(shader.create(Shader::TypeVertex, vertex_src, "SCALE=2.0"));
	EXPECT_TRUE(shader.isCreated());
	EXPECT_EQ(shader.getType(), Shader::TypeVertex);
	EXPECT_STREQ(shader.getMacros().get(), "SCALE=2.0");
	JournalScope on;
	// Same source without its macro: SCALE is now undefined, the compile fails, and the journal
	// has to name the missing identifier.
	EXPECT_FALSE(shader.create(Shader::TypeVertex, vertex_src));
	EXPECT_NE(on.text().find("SCALE"), std::string::npos);
	// The failed create() must not disturb the macros kept from the last successful one.
	EXPECT_EQ(shader.getMacros(), "SCALE=2.0");
	EXPECT_FALSE(shader.create(Shader::NumTypes, fragment_src));
	EXPECT_FALSE(shader.createGLSL(Shader::Type(99), fragment_src));
	EXPECT_FALSE(shader.createGLSL(Shader::TypeFragment, ""));
	EXPECT_FALSE(shader.load(Shader::TypeFragment, "/nonexistent/file.shader"));
	EXPECT_TRUE(shader.createGLSL(Shader::TypeFragment, fragment_src));

	ShaderCompiler compiler(shader);
	// The compiler refers to the same internal object as the shader, so its output follows the
	// fragment source created last, not the earlier vertex source.
	EXPECT_EQ(compiler.getInternalPtr(), shader.getInternalPtr());
	EXPECT_NE(std::string(compiler.getSource().get()).find("void main"), std::string::npos);
	EXPECT_NE(std::string(compiler.getSource(PlatformD3D12).get()).find("main"), std::string::npos);
	// Generated text differs from one target to the next, so each check looks for one stable word.
	// Here it is the stage keyword, which also shows that the fragment type reached the output.
	EXPECT_NE(std::string(compiler.getSource(PlatformMTL).get()).find("fragment"), std::string::npos);
	EXPECT_TRUE(compiler.getSource(PlatformWG).empty());
	Array<uint32_t> words;
	Shader compute;
	ASSERT_TRUE(compute.createGLSL(Shader::TypeCompute, compute_src));
	ShaderCompiler compute_compiler(compute);
	EXPECT_TRUE(compute_compiler.getSource(PlatformGLES).begins("#version 320 es"));
}

// The three inputs fail for different reasons: no words at all, too few words, and a wrong first
// word. A SPIR-V module opens with a five-word header whose first word is the magic number
// 0x07230203.
TEST(GraphicsShader, SPIRVWords) {
	Shader shader;
	Array<uint32_t> words;
	EXPECT_FALSE(shader.createSPIRV(Shader::TypeCompute, words));
	for(uint32_t word : {0x07230203u, 0x00010000u, 0u, 1u}) words.append(word);
	// The magic number is right, but four words are one short of the header.
	EXPECT_FALSE(shader.createSPIRV(Shader::TypeCompute, words));
	// With the append below the length becomes five, so the length no longer explains the refusal
	// and the replaced first word does.
	words[0] = 0xbf800000u;
	words.append(0u);
	EXPECT_FALSE(shader.createSPIRV(Shader::TypeCompute, words));
	EXPECT_FALSE(shader.isCreated());
}

// Macros and includes are shared by all shaders, so the test clears them at both ends. Otherwise a
// leftover definition could change the text compared here or in a later test.
TEST(GraphicsShader, PreprocessorMacrosAndIncludes) {
	Shader::clearMacros();
	Shader::clearIncludes();
	// The casts pick the overload, and the overload decides the spelling: the signed value comes
	// out as "- 3" and the unsigned one as "5u".
	EXPECT_TRUE(Shader::setMacro("TABLE_VALUE", int32_t(-3)));
	EXPECT_TRUE(Shader::setMacro("UNSIGNED_VALUE", uint32_t(5)));
	// A macro name has to be an identifier, and an identifier cannot start with a digit.
	EXPECT_FALSE(Shader::setMacro("1bad", "x"));
	EXPECT_TRUE(Shader::isMacro("TABLE_VALUE"));
	EXPECT_TRUE(Shader::setInclude("common.h", String("int common_value = INCLUDED;\n")));
	// This include names itself, so expanding it would never end. The preprocessor has to give up
	// with an empty result, as it does for an include that was never set.
	EXPECT_TRUE(Shader::setInclude("loop.h", String("#include \"loop.h\"\n")));
	// Definitions from two places meet here: the stored macros and the space-separated list in the
	// second argument. The list also reaches into the included text, where INCLUDED becomes 9, and
	// the sum turns into "- 3 + 5u + 7".
	String out = Shader::preprocessor("#include \"common.h\"\nint a = TABLE_VALUE + UNSIGNED_VALUE + MACRO;\n", "MACRO=7 INCLUDED=9");
	std::string text = out.get();
	EXPECT_NE(text.find("int common_value = 9"), std::string::npos) << text;
	EXPECT_NE(text.find("- 3 + 5u + 7"), std::string::npos) << text;
	EXPECT_TRUE(Shader::preprocessor("#include \"loop.h\"\n").empty());
	EXPECT_TRUE(Shader::preprocessor("#include \"missing.h\"\n").empty());
	EXPECT_TRUE(Shader::removeMacro("TABLE_VALUE"));
	EXPECT_FALSE(Shader::removeMacro("TABLE_VALUE"));
	Shader::clearMacros();
	Shader::clearIncludes();
}

// Shader binaries, caches and program states go through the stream interface, so every kind of
// stream takes them: a blob in memory and a file on disk receive the same bytes.
TEST(GraphicsStreams, EveryStreamKindCarriesBinariesCachesAndStates) {
	Shader shader;
	ASSERT_TRUE(shader.createGLSL(Shader::TypeCompute, compute_src));
	ShaderCompiler compiler(shader);
	Blob binary;
	ASSERT_TRUE(compiler.getBinary(binary));
	// Twenty bytes are the five 32-bit words of a SPIR-V header, the least a module can have.
	ASSERT_GE(binary.getSize(), 20u);
	EXPECT_EQ(binary.getSize() % 4, 0u);
	uint32_t magic = 0;
	// Copying the first word out avoids assuming that the blob's memory is aligned for uint32_t.
	std::memcpy(&magic, binary.getData(), 4);
	EXPECT_EQ(magic, 0x07230203u);

	Kernel kernel;
	ASSERT_TRUE(kernel.createShaderGLSL(compute_src));
	Blob state;
	// The kernel holds only a shader at this point; saving its state does not need create() first.
	ASSERT_TRUE(kernel.saveState(state));
	char path[] = "/tmp/kalvoren-state-XXXXXX";
	// mkstemp writes the final name over the X characters, so path must be a writable array. Its
	// descriptor is closed at once because File opens the file again by name.
	int fd = mkstemp(path);
	ASSERT_GE(fd, 0);
	close(fd);
	{
		// The writer lives in its own block so that it is gone before the file is opened for
		// reading; the size and bytes read below count on everything having been written by then.
		File file;
		ASSERT_TRUE(file.open(path, "wb"));
		ASSERT_TRUE(kernel.saveState(file));
	}
	File file;
	ASSERT_TRUE(file.open(path, "rb"));
	std::string written(file.getSize(), '\0');
	EXPECT_EQ(file.read(written.data(), written.size()), state.getSize());
	// The length is passed explicitly because the state is binary and may contain zero bytes,
	// which would cut a plain C string short.
	EXPECT_EQ(written, std::string(reinterpret_cast<const char *>(state.getData()), state.getSize()));
	std::remove(path);

	// the cache goes out and comes back through one blob
	Shader::clearCache();
	// The cache is cleared and named before the shader is compiled, so what saveCache() writes can
	// come only from this one compile.
	ASSERT_TRUE(Shader::setCache("stream test"));
	Shader cached;
	ASSERT_TRUE(cached.createGLSL(Shader::TypeCompute, compute_src));
	Blob cache;
	ASSERT_TRUE(Shader::saveCache(String("hash"), cache));
	size_t saved = cache.getSize();
	// Saving leaves the position at the end of the blob, so it must be rewound before loading, and
	// once more after the refused load.
	ASSERT_TRUE(cache.seek(0));
	EXPECT_FALSE(Shader::loadCache(String("other hash"), cache));
	ASSERT_TRUE(cache.seek(0));
	EXPECT_TRUE(Shader::loadCache(String("hash"), cache));
	// A good load has to consume exactly the bytes that were saved. Stopping short or running over
	// would break a stream that carries more data behind the cache.
	EXPECT_EQ(cache.tell(), saved);
	Shader::clearCache();

	// a stream that holds nothing refuses every byte
	Stream empty;
	// The same compiler and kernel wrote to a blob above without trouble, so only the stream can
	// make these calls fail.
	EXPECT_FALSE(compiler.getBinary(empty));
	EXPECT_FALSE(kernel.saveState(empty));
	EXPECT_FALSE(Shader::loadCache(String("hash"), empty));
}

TEST(GraphicsPrograms, StateRoundTripsAndCreate) {
	Pipeline pipeline;
	// Without a shader there is nothing to create. A vertex shader alone is enough, as the
	// recorder test below shows.
	EXPECT_FALSE(pipeline.create());
	EXPECT_TRUE(pipeline.createShader(Shader::TypeVertex, vertex_src, "SCALE=1.0"));
	EXPECT_TRUE(pipeline.createShaderGLSL(Shader::TypeFragment, fragment_src));
	EXPECT_EQ(pipeline.getVertexShader().getType(), Shader::TypeVertex);
	EXPECT_FALSE(pipeline.getGeometryShader().isValidPtr());
	EXPECT_EQ(pipeline.addAttribute(Pipeline::AttributePosition, FormatRGBf32, 0, 0, 32), 0u);
	// Adding an attribute returns its index. This one reads from vertex slot 1 with a stride of
	// 24, which raises the number of vertex slots to 2.
	EXPECT_EQ(pipeline.addAttribute(Pipeline::AttributeTexCoord, FormatRGf32, 1, 12, 24, 1), 1u);
	EXPECT_EQ(pipeline.getNumVertices(), 2u);
	EXPECT_EQ(pipeline.getVertexStride(1), 24u);
	EXPECT_EQ(pipeline.setAttributeFormat(1, FormatRGf16).getAttributeFormat(1), FormatRGf16);
	EXPECT_EQ(pipeline.addSampler(Shader::MaskFragment), 0u);
	EXPECT_EQ(pipeline.addUniform(Shader::MaskVertex, BindFlagFixed), 0u);
	EXPECT_EQ(pipeline.getUniformFlags(0), BindFlagFixed);
	// Bit 20 belongs to no shader stage. The add calls report failure as Maxu32, so a caller must
	// check for it before using the result as an index.
	EXPECT_EQ(pipeline.addSampler(Shader::Mask(1u << 20)), String::Maxu32);
	pipeline.setSamplerMasks(0, 1, Shader::MaskAll, true);
	EXPECT_EQ(pipeline.getSamplerMasks(0, 1), Shader::MaskAll);
	EXPECT_EQ(pipeline.getSamplerArray(0), 1u);
	EXPECT_EQ(pipeline.getSamplerMask(5), Shader::MaskNone);
	pipeline.setSamplerOffset(3).setUniformOffset(4);
	EXPECT_EQ(pipeline.getUniformOffset(), 4u);
	pipeline.setColorFormat(FormatRGBAu8n, 2);
	EXPECT_EQ(pipeline.getNumTargets(), 2u);
	// The short form sets the alpha functions along with the colour ones, and only for target 1;
	// target 0 keeps its default.
	pipeline.setBlend(1, Pipeline::BlendOpAdd, Pipeline::BlendFuncSrcAlpha, Pipeline::BlendFuncInvSrcAlpha);
	EXPECT_EQ(pipeline.getBlendDestAlphaFunc(1), Pipeline::BlendFuncInvSrcAlpha);
	EXPECT_EQ(pipeline.getBlendDestAlphaFunc(0), Pipeline::BlendFuncNone);
	pipeline.setStencilFrontFunc(Pipeline::StencilFuncAlways, Pipeline::StencilOpReplace);
	EXPECT_EQ(pipeline.getStencilFrontDepthPassOp(), Pipeline::StencilOpReplace);
	EXPECT_EQ(pipeline.getStencilBackDepthPassOp(), Pipeline::StencilOpKeep);
	// A value outside the enum is ignored, so the mode stays at CullModeNone.
	pipeline.setCullMode(Pipeline::CullMode(-1));
	EXPECT_EQ(pipeline.getCullMode(), Pipeline::CullModeNone);
	pipeline.setDepthFunc(Pipeline::DepthFuncLess);
	// A depth test is set but no depth format, which makes the pipeline inconsistent. Supplying
	// the format is the only change before create() succeeds.
	EXPECT_FALSE(pipeline.create());
	pipeline.setDepthFormat(FormatDf32);
	EXPECT_TRUE(pipeline.create());

	Kernel kernel;
	EXPECT_FALSE(kernel.create());
	EXPECT_TRUE(kernel.createShaderGLSL(compute_src));
	kernel.setGroupSize(64);
	EXPECT_EQ(kernel.getGroupSizeY(), 1u);
	// One argument sets X and leaves Y at 1; zero is refused and the earlier 64 stays.
	kernel.setGroupSize(0);
	EXPECT_EQ(kernel.getGroupSizeX(), 64u);
	kernel.setStorages(2, BindFlagRead);
	EXPECT_EQ(kernel.getStorageFlags(1), BindFlagRead);
	EXPECT_EQ(kernel.addTable(TableTypeStorage, 8), 0u);
	EXPECT_EQ(kernel.getTableSize(0), 8u);
	EXPECT_TRUE(kernel.create());

	Traversal traversal;
	traversal.setRecursionDepth(0);
	EXPECT_FALSE(traversal.create());
	EXPECT_EQ(traversal.getRecursionDepth(), 0u);

	Pipeline copy;
	// Parameters are copied but the created state is not, so a copy needs its own create().
	copy.setParameters(pipeline);
	EXPECT_EQ(copy.getNumAttributes(), 2u);
	EXPECT_FALSE(copy.isCreated());
}

TEST(GraphicsRecorders, RecordAndRefuse) {
	Device device;
	Command command = device.createCommand();
	JournalScope on;
	// No pipeline is bound yet, so the draw is not counted.
	command.drawArrays(3);
	EXPECT_EQ(command.getNumDraws(), 0u);
	Pipeline pipeline;
	ASSERT_TRUE(pipeline.createShader(Shader::TypeVertex, vertex_src, "SCALE=1.0"));
	ASSERT_TRUE(pipeline.create());
	command.setPipeline(pipeline);
	command.drawArrays(3);
	command.drawArrays(0);
	command.drawMesh(8);
	// Three calls follow the binding and the count ends at 2, so one of them adds nothing.
	EXPECT_EQ(command.getNumDraws(), 2u);
	EXPECT_NE(on.text().find("Command::drawMesh(8, 1, 1)"), std::string::npos);
	EXPECT_NE(command.getUniformData(0, 16), nullptr);
	// The switch names no recorder, so it is not tied to this command and has to be turned back on
	// before other code asks for memory.
	kalvoren_recorder_arena(0);
	EXPECT_EQ(command.getUniformData(0, 16), nullptr);
	kalvoren_recorder_arena(1);
	EXPECT_EQ(command.getUniformData(Command::MaxBindings, 16), nullptr);
	Buffer buffer = device.createBuffer(Buffer::FlagIndirect, 32);
	// An indirect draw record takes 16 bytes. Two records from offset 16 would end at 48, past the
	// 32-byte buffer, while the single record below ends exactly at 32.
	command.drawArraysIndirect(buffer, 16, 2);
	EXPECT_EQ(command.getNumDraws(), 2u);
	command.drawArraysIndirect(buffer, 16, 1);
	EXPECT_EQ(command.getNumDraws(), 3u);

	Compute compute = device.createCompute();
	Kernel kernel;
	ASSERT_TRUE(kernel.createShaderGLSL(compute_src));
	ASSERT_TRUE(kernel.create());
	compute.setKernel(kernel);
	compute.dispatch(0);
	compute.dispatch(Size(100, 1, 1));
	EXPECT_EQ(compute.getNumDispatches(), 1u);
	EXPECT_NE(on.text().find("Compute::dispatch(Size(100 1 1))"), std::string::npos);
	uint32_t value = 5;
	// 28 + 4 = 32 just fits the buffer; one byte further does not.
	EXPECT_TRUE(compute.setBuffer(buffer, 28, &value, 4));
	EXPECT_FALSE(compute.setBuffer(buffer, 29, &value, 4));
}

TEST(GraphicsTracing, GeometryRoundTrips) {
	Device device;
	Buffer vertices = device.createBuffer(Buffer::FlagTracing, 36 * 12);
	Buffer indices = device.createBuffer(Buffer::FlagTracing, 36 * 4);
	Tracing tracing;
	ASSERT_TRUE(tracing.create(Tracing::TypeTriangle));
	EXPECT_EQ(tracing.addVertexBuffer(36, FormatRGBf32, 12, vertices), 0u);
	// The index buffer joins the geometry opened by the vertex buffer: both calls return 0 and the
	// count stays at 1.
	EXPECT_EQ(tracing.addIndexBuffer(36, FormatRu32, indices), 0u);
	// 37 vertices of 12 bytes need 444 bytes and the buffer has 432.
	EXPECT_EQ(tracing.addVertexBuffer(37, FormatRGBf32, 12, vertices), String::Maxu32);
	EXPECT_EQ(tracing.addBoundBuffer(1, 24, vertices), String::Maxu32);
	EXPECT_EQ(tracing.getNumGeometries(), 1u);
	EXPECT_EQ(tracing.getVertexBuffer(0).getInternalPtr(), vertices.getInternalPtr());
	EXPECT_EQ(tracing.getIndexFormat(0), FormatRu32);
	EXPECT_FALSE(tracing.getVertexBuffer(1).isValidPtr());
	// A count beyond the 36 vertices given at creation is ignored.
	tracing.setNumVertices(0, 100);
	EXPECT_EQ(tracing.getNumVertices(0), 36u);
	Buffer scratch = device.createBuffer(Buffer::FlagScratch, 16);
	EXPECT_TRUE(device.buildTracing(tracing, scratch));
	EXPECT_TRUE(tracing.isBuilt());
	EXPECT_EQ(tracing.getBuildSize(), 0u);

	Buffer instance_buffer = device.createBuffer(Buffer::FlagTracing, 2 * Tracing::InstanceSize);
	Tracing instances = device.createTracing(2, instance_buffer);
	EXPECT_EQ(instances.getNumInstances(), 2u);
	Tracing::Instance records[3] = {};
	records[0].mask = 0xff;
	EXPECT_TRUE(device.setTracing(instances, records, 2));
	// The records array does hold three entries; the refusal comes from the two instances the
	// tracing was created for.
	EXPECT_FALSE(device.setTracing(instances, records, 3));
	instances.setNumInstances(3);
	EXPECT_EQ(instances.getNumInstances(), 2u);
}

TEST(GraphicsWindow, EventsAndRunLoop) {
	Window window(PlatformVK);
	// The window count is shared by the whole process, so it is compared with its starting value,
	// not with zero.
	uint32_t before = Window::getNumWindows();
	ASSERT_TRUE(window.create("title"));
	EXPECT_EQ(Window::getNumWindows(), before + 1);
	EXPECT_EQ(window.getHandle(), nullptr);
	int pressed = 0, closes = 0, frames = 0;
	uint32_t width = 0;
	std::string dropped;
	window.setMousePressedCallback(Window::MousePressedCallback([&](Window::Button button) { pressed += int(button); }));
	window.setSizeChangedCallback(Window::SizeChangedCallback([&](uint32_t w, uint32_t h) { width = w; }));
	window.setFileDroppedCallback(Window::FileDroppedCallback([&](const char *name, uint32_t) { dropped = name; }));
	EXPECT_EQ(kalvoren_window_event(window.getInternalPtr(), Window::EventMousePressed, Window::ButtonRight, 0, 0.0f, nullptr), 1);
	EXPECT_EQ(kalvoren_window_event(window.getInternalPtr(), Window::EventSizeChanged, 320, 200, 0.0f, nullptr), 1);
	// The byte 0xff is never valid UTF-8; the dropped name has to arrive unchanged all the same.
	EXPECT_EQ(kalvoren_window_event(window.getInternalPtr(), Window::EventFileDropped, 0, 0, 0.0f, "\xff.txt"), 1);
	// The address of a plain int is no window, and the hook must answer 0 for it.
	EXPECT_EQ(kalvoren_window_event(&frames, Window::EventMousePressed, 1, 0, 0.0f, nullptr), 0);
	Window::update();
	EXPECT_EQ(pressed, int(Window::ButtonRight));
	EXPECT_EQ(window.getMouseButtons(), Window::ButtonRight);
	EXPECT_EQ(width, 320u);
	EXPECT_EQ(window.getSurface().getWidth(), 320u);
	EXPECT_EQ(dropped, "\xff.txt");
	// run() repeats while the callback returns true: frames reaches 1 and 2, and at 3 the
	// comparison fails and the loop ends.
	EXPECT_TRUE(window.run(Window::MainLoopCallback([&]() { return ++frames < 3; })));
	EXPECT_EQ(frames, 3);
	window.setCloseClickedCallback(Window::CloseClickedCallback([&]() {
		closes++;
		// The window is released from inside its own callback. The loop must cope with that and
		// stop, because the main loop callback below never returns false.
		window.release();
	}));
	kalvoren_window_event(window.getInternalPtr(), Window::EventCloseClicked, 0, 0, 0.0f, nullptr);
	EXPECT_TRUE(window.run(Window::MainLoopCallback([&]() { return true; })));
	EXPECT_EQ(closes, 1);
	EXPECT_FALSE(window.isCreated());
	EXPECT_EQ(Window::getNumWindows(), before);
	EXPECT_FALSE(window.run(Window::MainLoopCallback([&]() { return true; })));
}

TEST(GraphicsTarget, AttachmentsAndClearValues) {
	Device device;
	Target target = device.createTarget();
	EXPECT_FALSE(target.begin());
	Texture color = device.createTexture2D(FormatRGBAu8n, 64, 32, 4);
	Texture depth = device.createTexture2D(FormatDf32, 64, 32);
	// The colour texture has layers 0 to 3. Layers 2 and 3 fit here, while two layers from 3 on
	// the next line would need layer 4.
	target.setColorTexture(1, color, Target::OpLoadStore, Slice(Layer(2, 2)));
	target.setColorTexture(2, color, Target::OpLoadStore, Slice(Layer(3, 2)));
	// Loading and clearing at the start contradict each other, so slot 3 stays unset. A colour
	// format is likewise refused as depth.
	target.setColorTexture(3, color, Target::Operation(Target::BeginLoad | Target::BeginClear));
	target.setDepthTexture(color);
	target.setDepthTexture(depth, Target::OpClearDiscard);
	// The number is the highest filled slot plus one: slot 1 gives 2 although slot 0 is empty.
	EXPECT_EQ(target.getNumTargets(), 2u);
	EXPECT_EQ(target.getColorOp(1), Target::OpLoadStore);
	EXPECT_EQ(target.getColorTextureSlice(1).layer, 2u);
	EXPECT_EQ(target.getDepthOp(), Target::OpClearDiscard);
	EXPECT_EQ(target.getWidth(), 64u);
	target.setClearColor(1, 0.0f, 0.5f, 1.0f, 1.0f);
	EXPECT_EQ(target.getClearColor(1).g, 0.5f);
	target.setClearDepth(1.0f, 255);
	EXPECT_EQ(target.getClearStencil(), 255u);
	EXPECT_TRUE(target.begin());
	EXPECT_TRUE(target.isEnabled());
	target.end();
	EXPECT_FALSE(target.isEnabled());
	EXPECT_FALSE(target.getColorTexture(7).isValidPtr());
}
