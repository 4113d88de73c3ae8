// The console sample: a window and a device, the device's features, a memory stream and bound
// tests, then a torus with an animated texture over a background under an interface panel,
// frame after frame until the window is closed or Esc is pressed; F12 saves a screenshot.
#include "Bounds.h"
#include "Content.h"
#include "Frame.h"
#include "Print.h"

#include <cstdlib>
#include <string>

using namespace sample;

namespace {

// A failed step ends the program at once: what was printed stays, nothing is released.
void check(bool result) {
	if(!result) std::exit(1);
}

void print(const std::string &text) { logPrint(LogMessage, text); }

// The mesh pipeline's stages.
const char *const VertexSource = R"(
layout(location = 0) in vec4 in_position;
layout(location = 1) in vec3 in_normal;
layout(location = 2) in vec2 in_texcoord;

layout(row_major, binding = 0) uniform CommonParameters {
	mat4 projection;
	mat4 modelview;
	mat4 transform;
	vec4 camera;
};

layout(location = 0) out vec3 s_direction;
layout(location = 1) out vec3 s_normal;
layout(location = 2) out vec2 s_texcoord;

void main() {
	vec4 position = transform * in_position;
	gl_Position = projection * (modelview * position);
	s_direction = camera.xyz - position.xyz;
	s_normal = (transform * vec4(in_normal, 0.0)).xyz;
	s_texcoord = in_texcoord;
}
)";

const char *const FragmentSource = R"(
layout(binding = 0, set = 1) uniform texture2D in_texture;
layout(binding = 0, set = 2) uniform sampler in_sampler;

layout(location = 0) in vec3 s_direction;
layout(location = 1) in vec3 s_normal;
layout(location = 2) in vec2 s_texcoord;

layout(location = 0) out vec4 out_color;

void main() {
	vec3 direction = normalize(s_direction);
	vec3 normal = normalize(s_normal);
	float diffuse = clamp(dot(direction, normal), 0.0, 1.0);
	float specular = pow(clamp(dot(reflect(-direction, normal), direction), 0.0, 1.0), 16.0);
	out_color = texture(sampler2D(in_texture, in_sampler), s_texcoord) * diffuse + specular;
}
)";

// " Kalvoren::" and a tag of four letters after the platform's name.
constexpr const char *TitleSuffix = " Kalvoren::Demo";

} // namespace

int main(int argc, char **argv) {
	// the application from the arguments
	App app(argc, argv);
	check(app.create());

	Window window(app.getPlatform(), app.getDevice());
	check(window.isValidPtr());
	window.setSize(app.getWidth(), app.getHeight());
	// Each callback gets a cell with a window wrapper of its own. copy() makes another handle on
	// the same window object, so neither cell refers to the local variable.
	kvWindow_setCloseClickedCallback(window.handle, closeClicked, newUserData(window.copy()));
	kvWindow_setKeyboardPressedCallback(window.handle, keyboardPressed, newUserData(window.copy()));

	// The suffix brings its own leading space, so a platform name of Vulkan gives "Vulkan
	// Kalvoren::Demo". The title also serves the stream check and the dialog's text below.
	std::string title = window.getPlatformName() + TitleSuffix;
	check(window.create(title, WindowFlag::Default | WindowFlag::VerticalSync));
	check(window.setHidden(false));

	Device device(window);
	check(device.isValidPtr());
	// featuresText ends its last line with a newline already, so the added one leaves a blank line
	// after the features.
	print("Features:\n" + featuresText(device.getFeatures()) + "\n");
	print("Device: " + device.getName() + "\n");
	print("Build: " + App::getBuildInfo() + "\n");

	Target target = device.createTarget(window);
	check(target.isValidPtr());

	Blob blob;
	blob.writeString(title);
	// After the write the position stands behind the text, so the read needs it set back to the
	// start.
	blob.seek(0);
	print("Stream: " + blob.readString() + "\n");

	for(const BoundLines &lines : {boundLinesSingle(), boundLinesDouble()}) {
		// The lines carry their own newline, so print adds none.
		for(const std::string &line : lines) print(line);
	}

	// the background: one triangle over the viewport, drawn by the shader file
	Pipeline background_pipeline = device.createPipeline();
	// The uniform slot is visible to the fragment stage alone, because the colour that the sliders
	// control is needed there and not in the vertex stage.
	background_pipeline.setUniformMask(0, ShaderMaskFragment);
	background_pipeline.setColorFormat(0, window.getColorFormat());
	background_pipeline.setDepthFormat(window.getDepthFormat());
	// Without depth writes the triangle cannot hide the torus, whatever depth it is drawn at.
	background_pipeline.setDepthMask(DepthMaskNone);
	background_pipeline.addAttribute(AttributePosition, FormatRGf32, 0, 0, 8);
	// Both stages come from the same file; the macro passed with each call selects its part.
	check(background_pipeline.loadShaderGLSL(ShaderTypeVertex, "main.shader", "VERTEX_SHADER=1"));
	check(background_pipeline.loadShaderGLSL(ShaderTypeFragment, "main.shader", "FRAGMENT_SHADER=1"));
	check(background_pipeline.create());

	// the interface: a dialog with the title, a button and a slider for each colour component
	Canvas canvas;
	ControlRoot root(canvas, true);
	root.setFontSize(24);
	// The parent wrapper from baseControlPtr is a temporary that lasts for this constructor call.
	ControlDialog dialog(root.baseControlPtr(), 1, 8.0f, 8.0f);
	kvControlDialog_setUpdatedCallback(dialog.handle, dialogUpdated, placeholderUserData);
	dialog.setAlign(AlignCenter);
	dialog.setSize(240.0f, 180.0f);
	ControlText text(dialog.baseControlPtr(), title);
	text.setAlign(AlignCenterX);
	ControlButton button(dialog.baseControlPtr(), "Button");
	kvControlButton_setClickedCallback(button.handle, buttonClicked, placeholderUserData);
	button.setAlign(AlignExpand);
	button.setMargin(0.0f, 0.0f, 0.0f, 16.0f);
	BackgroundParameters background;
	ControlSlider slider_r(dialog.baseControlPtr(), "R", 2, background.color.r, 0.0, 1.0);
	ControlSlider slider_g(dialog.baseControlPtr(), "G", 2, background.color.g, 0.0, 1.0);
	ControlSlider slider_b(dialog.baseControlPtr(), "B", 2, background.color.b, 0.0, 1.0);
	// The template argument selects the colour component. The cells hold the address of
	// background, and the frame state below gets the same address, so all of them work on one
	// object, which must stay alive as long as the callbacks can run.
	kvControlSlider_setChangedCallback(slider_r.handle, sliderChanged<&Color::r>, newUserData(&background));
	kvControlSlider_setChangedCallback(slider_g.handle, sliderChanged<&Color::g>, newUserData(&background));
	kvControlSlider_setChangedCallback(slider_b.handle, sliderChanged<&Color::b>, newUserData(&background));
	slider_r.setAlign(AlignExpandX);
	slider_g.setAlign(AlignExpandX);
	slider_b.setAlign(AlignExpandX);

	Pipeline mesh_pipeline = device.createPipeline();
	// The masks follow the shader sources: the uniform block is declared in the vertex stage, the
	// texture and the sampler in the fragment stage.
	mesh_pipeline.setUniformMask(0, ShaderMaskVertex);
	mesh_pipeline.setTextureMask(0, ShaderMaskFragment);
	mesh_pipeline.setSamplerMask(0, ShaderMaskFragment);
	mesh_pipeline.setColorFormat(0, window.getColorFormat());
	mesh_pipeline.setDepthFormat(window.getDepthFormat());
	mesh_pipeline.setDepthFunc(DepthFuncLessEqual);
	// One interleaved vertex takes 32 bytes: position in bytes 0 to 11, normal in 12 to 23,
	// texture coordinates in 24 to 31. The locations 0, 1 and 2 in the vertex source follow the
	// order of these calls.
	mesh_pipeline.addAttribute(AttributePosition, FormatRGBf32, 0, 0, 32);
	mesh_pipeline.addAttribute(AttributeNormal, FormatRGBf32, 0, 12, 32);
	mesh_pipeline.addAttribute(AttributeTexCoord, FormatRGf32, 0, 24, 32);
	check(mesh_pipeline.createShaderGLSL(ShaderTypeVertex, VertexSource, ""));
	check(mesh_pipeline.createShaderGLSL(ShaderTypeFragment, FragmentSource, ""));
	check(mesh_pipeline.create());

	Mesh mesh = createTorus();
	MeshModel model;
	check(model.create(device, mesh_pipeline, mesh));
	Sampler sampler = device.createSampler(FilterLinear, WrapModeRepeat);
	check(sampler.isValidPtr());
	// The pattern at counter 0 starts the animation; it repeats after 256 steps.
	Image image = createImage(256, 0);
	Texture texture = device.createTexture(image);
	check(texture.isValidPtr());

	const double start = Time::seconds();
	// Moving a wrapper hands its handle to the state and leaves the local one empty, so nothing is
	// freed twice. The window and device go in as copies because main still uses its own after run
	// returns.
	auto *state = new FrameState(window.copy(), start, device.copy(), std::move(texture), std::move(app), std::move(root), std::move(canvas),
		std::move(target), &background, std::move(background_pipeline), std::move(mesh_pipeline), std::move(sampler), std::move(model));
	run(window, state);

	kvWindow_finish(window.handle);
	print("Done\n");
	// These are the wrappers main still owns, dependents ahead of what they hang on: sliders,
	// button and text before the dialog, the device before the window. The moved ones are absent
	// since their handles left with the state.
	releaseInOrder(image, mesh, slider_b, slider_g, slider_r, button, text, dialog, blob, device, title, window);
	return 0;
}
