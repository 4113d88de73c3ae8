// The sample's frame loop: the state a frame needs, the uniform blocks it uploads, the run
// operation over the window's loop, and the callbacks of the window and the interface.
#pragma once

#include "Layer.h"

#include <cstdint>

namespace sample {

struct Color {
	float r, g, b, a;
};

// Uniform block 0 of the background pipeline ("main.shader").
struct BackgroundParameters {
	Matrix4x4f matrix;
	Color color = {1.0f, 1.0f, 1.0f, 1.0f};
	float time = 0.0f;
	float padding[3] = {};
};
static_assert(sizeof(BackgroundParameters) == 96);

// Uniform block 0 of the mesh pipeline, row-major matrices.
struct CommonParameters {
	Matrix4x4f projection;
	Matrix4x4f modelview;
	Matrix4x4f transform;
	Vector3f camera;
	float padding = 0.0f;
};
static_assert(sizeof(CommonParameters) == 208);

// The interface's view of the window in one frame: the root's viewport and the mouse in it.
struct InterfaceInput {
	float width, height;
	float mouse_x, mouse_y;
	ControlButtons buttons;
};
// The interface is app_height high, whatever the window's height, and as wide as keeps the
// window's proportions; the mouse is scaled into it and either left button is the control's
// left button. False for a window without an area (minimised): nothing is computed.
bool interfaceInput(uint32_t window_width, uint32_t window_height, uint32_t app_height, int32_t mouse_x, int32_t mouse_y, WindowButtons buttons,
	InterfaceInput &input);

struct FrameState {
	FrameState(Window window, double start, Device device, Texture texture, App app, ControlRoot root, Canvas canvas, Target target,
		BackgroundParameters *background, Pipeline background_pipeline, Pipeline mesh_pipeline, Sampler sampler, MeshModel model);
	FrameState(const FrameState &) = delete;
	FrameState &operator=(const FrameState &) = delete;
	// The wrappers go in their field order, the window first.
	~FrameState();

	Window window;
	double start;
	double period = 1.0 / 30.0;
	Device device;
	Texture texture;
	App app;
	ControlRoot root;
	Canvas canvas;
	Target target;
	BackgroundParameters *background;
	Pipeline background_pipeline;
	Pipeline mesh_pipeline;
	Sampler sampler;
	MeshModel model;
	uint32_t counter = 0;
	float vertices[6] = {3.0f, -1.0f, -1.0f, -1.0f, -1.0f, 3.0f};
	uint16_t indices[3] = {0, 1, 2};
	// The projection's aspect of the last frame whose window had an area.
	float aspect = 1.0f;
};

// Runs the window's loop over the state, which it releases when the loop has ended; whether
// the loop ran.
bool run(Window &window, FrameState *state);
// One frame; false ends the loop.
bool mainLoop(FrameState &state);

// The callbacks, with the user data that main gives them.
void closeClicked(void *window);
void keyboardPressed(uint32_t key, uint32_t code, void *window);
void dialogUpdated(kvControlDialog dialog, void *data);
void buttonClicked(kvControlButton button, void *data);
// One for each colour component the sliders set: user data is the address of the parameters.
template <float Color::*Component> void sliderChanged(kvControlSlider slider, void *parameters);
extern template void sliderChanged<&Color::r>(kvControlSlider, void *);
extern template void sliderChanged<&Color::g>(kvControlSlider, void *);
extern template void sliderChanged<&Color::b>(kvControlSlider, void *);

} // namespace sample
