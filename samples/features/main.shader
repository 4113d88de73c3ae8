// The sample's background: one triangle over the whole viewport, shaded in rings that turn with
// the block's matrix and pulse with its time, tinted by its colour (the interface's sliders).
// Compiled once with VERTEX_SHADER=1 and once with FRAGMENT_SHADER=1.

#if VERTEX_SHADER

layout(location = 0) in vec2 in_position;

layout(location = 0) out vec2 s_position;

void main() {
	gl_Position = vec4(in_position, 0.0, 1.0);
	s_position = in_position;
}

#elif FRAGMENT_SHADER

// 96 bytes: the matrix, the colour, the time and 12 bytes of padding
layout(row_major, binding = 0) uniform BackgroundParameters {
	mat4 matrix;
	vec4 color;
	float time;
};

layout(location = 0) in vec2 s_position;

layout(location = 0) out vec4 out_color;

void main() {
	vec2 position = (matrix * vec4(s_position, 0.0, 1.0)).xy;
	float rings = 0.5 + 0.5 * cos(length(position) * 24.0 - time * 2.0);
	float sweep = 0.5 + 0.5 * sin(atan(position.y, position.x) * 6.0);
	out_color = vec4(mix(vec3(0.1, 0.15, 0.2), vec3(0.4, 0.5, 0.6), rings * sweep), 1.0) * color;
}

#endif
