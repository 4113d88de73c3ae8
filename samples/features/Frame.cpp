/*
 * Runs the sample's frames and answers its window and interface events. run gives mainLoop to the
 * window's loop and deletes the state afterwards. Each frame advances the texture, passes the
 * window's size and mouse to the interface, then records background, mesh and interface into one
 * command. The slider callbacks write into the background parameters that a later frame uploads,
 * while the window callbacks can stop the loop.
 */
#include "Frame.h"
#include "Content.h"
#include "Print.h"

#include <cmath>

namespace sample {

namespace {

// Shared by the view matrix and the camera uniform, which must agree.
const Vector3f Camera(12.0f, 12.0f, 6.0f);

} // namespace

bool interfaceInput(uint32_t window_width, uint32_t window_height, uint32_t app_height, int32_t mouse_x, int32_t mouse_y, WindowButtons buttons,
	InterfaceInput &input) {
	// a minimised window has no area: its proportions would be inf or NaN
	if(window_width == 0 || window_height == 0) return false;
	const float width = static_cast<float>(window_width), height = static_cast<float>(window_height);
	input.height = static_cast<float>(app_height);
	// A 1600x900 window with app_height 1080 gives a width of 1920, and a mouse x of 800 becomes
	// 960. The mouse is scaled by the floored width, so the window's right edge meets the
	// viewport's.
	input.width = std::floor(width * input.height / height);
	input.mouse_x = static_cast<float>(mouse_x) * input.width / width;
	input.mouse_y = static_cast<float>(mouse_y) * input.height / height;
	input.buttons = test(buttons, WindowButton::Left | WindowButton::Left2) ? ControlMouseButton::Left : ControlMouseButton::None;
	return true;
}

FrameState::FrameState(Window window, double start, Device device, Texture texture, App app, ControlRoot root, Canvas canvas, Target target,
	BackgroundParameters *background, Pipeline background_pipeline, Pipeline mesh_pipeline, Sampler sampler, MeshModel model)
	: window(std::move(window)), start(start), device(std::move(device)), texture(std::move(texture)), app(std::move(app)), root(std::move(root)),
	  canvas(std::move(canvas)), target(std::move(target)), background(background), background_pipeline(std::move(background_pipeline)),
	  mesh_pipeline(std::move(mesh_pipeline)), sampler(std::move(sampler)), model(std::move(model)) {}

FrameState::~FrameState() {
	// Left to themselves, members would be destroyed in reverse order, the model first. A new
	// wrapper field must also be listed here in its place. The background pointer is not freed
	// here.
	releaseInOrder(window, device, texture, app, root, canvas, target, background_pipeline, mesh_pipeline, sampler, model);
}

// Takes ownership of state, which must come from new and must not be used after the call.
bool run(Window &window, FrameState *state) {
	bool ret = kvWindow_run(
				   window.handle, [](void *data) -> int32_t { return mainLoop(*static_cast<FrameState *>(data)) ? 1 : 0; }, state) != 0;
	// Comes before the delete, while the state and its wrappers still exist.
	kvWindow_finish(window.handle);
	delete state;
	return ret;
}

bool mainLoop(FrameState &state) {
	Window::update();
	if(!state.window.render()) return false;

	// one texture per period at most, however far behind the clock is: a stall is caught up a
	// frame at a time
	if(Time::seconds() - state.start > state.period) {
		// Advances by one period rather than to the current time, so the remainder is kept and the
		// average rate holds at 30 images a second.
		state.start += state.period;
		Image image = createImage(256, state.counter);
		state.device.setTexture(state.texture, image);
		// The texel pattern uses the low 8 bits of the counter, so the animation repeats after 256
		// images, about 8.5 seconds, and wrapping does no harm.
		state.counter++;
	}

	const uint32_t width = state.window.getWidth(), height = state.window.getHeight();
	InterfaceInput input;
	if(interfaceInput(width, height, state.app.getHeight(), state.window.getMouseX(), state.window.getMouseY(), state.window.getMouseButtons(), input)) {
		state.root.setViewport(input.width, input.height);
		state.root.setMouse(input.mouse_x, input.mouse_y, input.buttons);
		// Left alone when the window has no area: input is then unset, and the projection below
		// keeps the last usable aspect.
		state.aspect = static_cast<float>(width) / static_cast<float>(height);
	}
	// The work is in the condition: update is called until it returns false, before the canvas is
	// built from the result.
	while(state.root.update(state.canvas.getScale(state.target))) {
	}

	state.canvas.create(state.device, state.target);
	state.target.begin();
	{
		// The inner block destroys the command before the target is ended below.
		Command command = state.device.createCommand(state.target);
		const float t = static_cast<float>(Time::seconds());

		// The block the sliders write to: only the matrix and time are replaced here, so the
		// chosen colour survives.
		BackgroundParameters &background = *state.background;
		background.matrix = Matrix4x4f::rotateZ(16.0f * t);
		background.time = t;
		command.setPipeline(state.background_pipeline);
		command.setUniformData(0, &background, sizeof(background));
		// One triangle, (3, -1), (-1, -1), (-1, 3), covers the whole square from -1 to 1; its long
		// edge passes through (1, 1).
		command.setVertexData(0, state.vertices, sizeof(state.vertices));
		command.setIndexData(FormatRu16, state.indices, sizeof(state.indices));
		command.drawElements(3);

		CommonParameters common;
		common.projection = Matrix4x4f::perspective(60.0f, state.aspect, 0.1f, 1000.0f);
		common.modelview = Matrix4x4f::lookAt(Camera, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
		common.transform = Matrix4x4f::rotateZ(24.0f * t) * Matrix4x4f::rotateX(16.0f * t);
		common.camera = Camera;
		command.setPipeline(state.mesh_pipeline);
		command.setUniformData(0, &common, sizeof(common));
		command.setSampler(0, state.sampler);
		command.setTexture(0, state.texture);
		state.model.setBuffers(command);
		state.model.draw(command);

		// Recorded last, after the background and the mesh.
		state.canvas.draw(command, state.target);
	}
	state.target.end();

	// A failed present ends the loop without calling the device check.
	return state.window.present() && state.device.check();
}

void closeClicked(void *window) { static_cast<Window *>(window)->stop(); }

void keyboardPressed(uint32_t key, uint32_t code, void *window) {
	Window &self = *static_cast<Window *>(window);
	if(key == KeyF12) {
		Image image;
		// The message is logged only when both the grab and the save succeed.
		if(self.grab(image) && image.save("screenshot.png")) logPrint(LogMessage, "Screenshot\n");
	} else if(key == KeyEsc) {
		self.stop();
	}
}

void dialogUpdated(kvControlDialog handle, void *data) {
	ControlDialog dialog(Passed{}, handle);
	// read in this order: x, y, width, height
	const float x = dialog.getPositionX(), y = dialog.getPositionY();
	const float width = dialog.getWidth(), height = dialog.getHeight();
	// The values were read into locals because calls inside one + expression may run in any order.
	logPrint(LogMessage, "Dialog Updated " + toText(x) + " " + toText(y) + " " + toText(width) + "x" + toText(height) + "\n");
}

void buttonClicked(kvControlButton handle, void *data) {
	ControlButton button(Passed{}, handle);
	logPrint(LogMessage, button.getText() + " Clicked\n");
}

// The user data is the address of a pointer to the parameters, not of the parameters themselves.
// The pointer is read at each call, so it must be set before a slider first changes.
template <float Color::*Component> void sliderChanged(kvControlSlider handle, void *parameters) {
	ControlSlider slider(Passed{}, handle);
	(*static_cast<BackgroundParameters **>(parameters))->color.*Component = slider.getValuef32();
}
// The template's body is visible only in this file, so another component needs an instantiation
// here and its extern declaration in the header.
template void sliderChanged<&Color::r>(kvControlSlider, void *);
template void sliderChanged<&Color::g>(kvControlSlider, void *);
template void sliderChanged<&Color::b>(kvControlSlider, void *);

} // namespace sample
