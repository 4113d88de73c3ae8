/*
 * Builds the Python types of six kinds for OpenGL and the same six for OpenGL ES. Each kind has a
 * template that takes the view class and the qualified method names as text and yields a table of
 * methods and properties. The rows then instantiate it once for each API, and the definitions at
 * the end join each table with a constructor. The calls forward straight to the view and keep no
 * state here. Only the contexts get their accessors from outside the template, and only the
 * surfaces add a constructor form of their own.
 */
#include "backends/GL.h"

namespace Kalvoren {

namespace {

// The OpenGL and OpenGL ES twins: a template a kind, and a row a class with the heads of its
// methods that take arguments. The contexts differ beyond their names too: each API names its
// accessors after itself, and GLES has no visual and no surface.

template <class View, FixedString CreateHead> constexpr auto buffer_members = classMembers(familyUpcast<View>(),
	method<CreateHead>(overload<"(Buffer.Flags flags, uint32_t target, uint32_t buffer_id) -> bool", "III">(
		[](View &view, Buffer::Flags flags, uint32_t target, uint32_t buffer_id) { return view.create(flags, target, buffer_id); })),
	accessor<"getTarget", "(void) -> uint32_t", "target">(memberCall<&View::getTarget>),
	accessor<"getBufferID", "(void) -> uint32_t", "buffer_id">(memberCall<&View::getBufferID>));

// A function and not a variable template like the other kinds, because the accessors that differ
// between the APIs come in as an argument. The four heads must be given in the order create,
// getProcAddress, error, check.
template <class View, FixedString CreateHead, FixedString ProcAddressHead, FixedString ErrorHead, FixedString CheckHead>
constexpr auto contextMembers(const auto &accessors) {
	// The context handle is native and has no Python class, so "n" takes it as a pointer-sized
	// integer and the lambda receives it as void*. The accessors arrive as one tuple, placed
	// between create and the static methods. check has no view parameter, since it is called on
	// the class.
	return classMembers(familyUpcast<View>(),
		method<CreateHead>(overload<"(void* context) -> bool", "n">([](View &view, void *context) { return view.create(context); })), accessors,
		contextStatics<View, ProcAddressHead, ErrorHead>(), staticMethod<CheckHead>(overload<"(void) -> bool">([] { return View::check(); })));
}

// The head is a parameter because its text contains the class name, which differs between the
// twins. The accessors use bare names and so need nothing from the row.
template <class View, FixedString AttachShaderHead> constexpr auto shader_members = classMembers(familyUpcast<View>(),
	method<AttachShaderHead>(overload<"(uint32_t program_id) -> bool", "I">([](View &view, uint32_t program_id) { return view.attachShader(program_id); })),
	accessor<"getShaderType", "(void) -> uint32_t", "shader_type">(memberCall<&View::getShaderType>),
	accessor<"getShaderID", "(void) -> uint32_t", "shader_id">(memberCall<&View::getShaderID>));

// The texture and framebuffer ids each have a setter method and a getter that is also a property.
// The two internal formats have a getter alone. The setters return void, so a caller gets no
// success flag from them, unlike from create on a buffer or texture.
template <class View, FixedString SetColorHead, FixedString SetDepthHead, FixedString SetFramebufferHead>
constexpr auto surface_members = classMembers(familyUpcast<View>(), accessor<"getContext", "(void) -> void*", "context">(memberCall<&View::getContext>),
	method<SetColorHead>(overload<"(uint32_t texture_id) -> void", "I">([](View &view, uint32_t texture_id) { view.setColorTextureID(texture_id); })),
	method<SetDepthHead>(overload<"(uint32_t texture_id) -> void", "I">([](View &view, uint32_t texture_id) { view.setDepthTextureID(texture_id); })),
	accessor<"getColorTextureID", "(void) -> uint32_t", "color_texture_id">(memberCall<&View::getColorTextureID>),
	accessor<"getDepthTextureID", "(void) -> uint32_t", "depth_texture_id">(memberCall<&View::getDepthTextureID>),
	method<SetFramebufferHead>(
		overload<"(uint32_t framebuffer_id) -> void", "I">([](View &view, uint32_t framebuffer_id) { view.setFramebufferID(framebuffer_id); })),
	accessor<"getFramebufferID", "(void) -> uint32_t", "framebuffer_id">(memberCall<&View::getFramebufferID>),
	accessor<"getColorInternalFormat", "(void) -> uint32_t", "color_internal_format">(memberCall<&View::getColorInternalFormat>),
	accessor<"getDepthInternalFormat", "(void) -> uint32_t", "depth_internal_format">(memberCall<&View::getDepthInternalFormat>));

// Nothing here takes an argument, so the template needs no head and a row passes just the class.
template <class View>
constexpr auto target_members =
	classMembers(familyUpcast<View>(), accessor<"getFramebufferID", "(void) -> uint32_t", "framebuffer_id">(memberCall<&View::getFramebufferID>));

// In "II|II" the target and the texture id are required, and the two values after the string fill
// the optional flags and format in that order. So create(target, id) runs with
// Texture::DefaultFlags and FormatUnknown, and a third argument replaces the flags alone. The
// flags come third here, but first in the create of a buffer.
template <class View, FixedString CreateHead> constexpr auto texture_members = classMembers(familyUpcast<View>(),
	method<CreateHead>(overload<"(uint32_t target, uint32_t texture_id, Texture.Flags flags, Format format) -> bool", "II|II", Texture::DefaultFlags,
		FormatUnknown>([](View &view, uint32_t target, uint32_t texture_id, Texture::Flags flags, Format format) {
		// All four arguments are always passed on, so the defaults that apply to a Python call are
		// those listed above, whatever the C++ method declares.
		return view.create(target, texture_id, flags, format);
	})),
	accessor<"getTarget", "(void) -> uint32_t", "target">(memberCall<&View::getTarget>),
	accessor<"getInternalFormat", "(void) -> uint32_t", "internal_format">(memberCall<&View::getInternalFormat>),
	accessor<"getTextureID", "(void) -> uint32_t", "texture_id">(memberCall<&View::getTextureID>));

// the rows
constexpr auto &GLBuffer_members = buffer_members<GLBuffer, "GLBuffer::create">;
// These rows are references to the instantiated variable templates, so the table exists once and
// is not copied.
constexpr auto &GLESBuffer_members = buffer_members<GLESBuffer, "GLESBuffer::create">;
// A value and not a reference, since contextMembers returns its table by value; constexpr at
// namespace scope gives it static lifetime all the same. Five accessors are passed in for this
// API.
constexpr auto GLContext_members = contextMembers<GLContext, "GLContext::create", "GLContext::getProcAddress", "GLContext::error", "GLContext::check">(
	std::tuple{accessor<"getGLDisplay", "(void) -> void*", "gl_display">(memberCall<&GLContext::getGLDisplay>),
		accessor<"getGLVisual", "(void) -> void*", "gl_visual">(memberCall<&GLContext::getGLVisual>),
		accessor<"getGLConfig", "(void) -> void*", "gl_config">(memberCall<&GLContext::getGLConfig>),
		accessor<"getGLSurface", "(void) -> void*", "gl_surface">(memberCall<&GLContext::getGLSurface>),
		accessor<"getGLContext", "(void) -> void*", "gl_context">(memberCall<&GLContext::getGLContext>)});
// Three accessors in place of five, with gles_ in the property names where the twin has gl_.
constexpr auto GLESContext_members = contextMembers<GLESContext, "GLESContext::create", "GLESContext::getProcAddress", "GLESContext::error",
	"GLESContext::check">(std::tuple{accessor<"getGLESDisplay", "(void) -> void*", "gles_display">(memberCall<&GLESContext::getGLESDisplay>),
	accessor<"getGLESConfig", "(void) -> void*", "gles_config">(memberCall<&GLESContext::getGLESConfig>),
	accessor<"getGLESContext", "(void) -> void*", "gles_context">(memberCall<&GLESContext::getGLESContext>)});
constexpr auto &GLShader_members = shader_members<GLShader, "GLShader::attachShader">;
constexpr auto &GLESShader_members = shader_members<GLESShader, "GLESShader::attachShader">;
// The heads go in the order color, depth, framebuffer. All three are plain text to the compiler,
// so swapping two would still build but would put one setter's name on another setter's call.
constexpr auto &GLSurface_members = surface_members<GLSurface, "GLSurface::setColorTextureID", "GLSurface::setDepthTextureID", "GLSurface::setFramebufferID">;
constexpr auto &GLESSurface_members =
	surface_members<GLESSurface, "GLESSurface::setColorTextureID", "GLESSurface::setDepthTextureID", "GLESSurface::setFramebufferID">;
constexpr auto &GLTarget_members = target_members<GLTarget>;
constexpr auto &GLESTarget_members = target_members<GLESTarget>;
constexpr auto &GLTexture_members = texture_members<GLTexture, "GLTexture::create">;
constexpr auto &GLESTexture_members = texture_members<GLESTexture, "GLESTexture::create">;

// A surface is made from a context of its own API. The lambda's parameter type is what asks for a
// GLContext here, while the text in front only describes the signature, so the two have to be
// changed together.
constexpr initproc GLSurface_init = viewConstructor<GLSurface>(overload<"(GLContext context)", "O">([](GLContext &context) { return GLSurface(context); }));
// The same form for the twin, which asks for a GLESContext.
constexpr initproc GLESSurface_init =
	viewConstructor<GLESSurface>(overload<"(GLESContext context)", "O">([](GLESContext &context) { return GLESSurface(context); }));

} // namespace

} // namespace Kalvoren

// Types without a form of their own call viewConstructor with no argument, and the two surfaces
// pass the constants above. Each line names its class four times or more, and mixing up the twins
// in .methods or .getsets would attach functions that expect the other view class.
KALVOREN_HANDLE_DEFINE(GLBuffer, {.init = viewConstructor<GLBuffer>(), .methods = GLBuffer_members.methods, .getsets = GLBuffer_members.getsets})
KALVOREN_HANDLE_DEFINE(GLESBuffer, {.init = viewConstructor<GLESBuffer>(), .methods = GLESBuffer_members.methods, .getsets = GLESBuffer_members.getsets})
KALVOREN_HANDLE_DEFINE(GLContext, {.init = viewConstructor<GLContext>(), .methods = GLContext_members.methods, .getsets = GLContext_members.getsets})
KALVOREN_HANDLE_DEFINE(GLESContext, {.init = viewConstructor<GLESContext>(), .methods = GLESContext_members.methods, .getsets = GLESContext_members.getsets})
KALVOREN_HANDLE_DEFINE(GLShader, {.init = viewConstructor<GLShader>(), .methods = GLShader_members.methods, .getsets = GLShader_members.getsets})
KALVOREN_HANDLE_DEFINE(GLESShader, {.init = viewConstructor<GLESShader>(), .methods = GLESShader_members.methods, .getsets = GLESShader_members.getsets})
KALVOREN_HANDLE_DEFINE(GLSurface, {.init = GLSurface_init, .methods = GLSurface_members.methods, .getsets = GLSurface_members.getsets})
KALVOREN_HANDLE_DEFINE(GLESSurface, {.init = GLESSurface_init, .methods = GLESSurface_members.methods, .getsets = GLESSurface_members.getsets})
KALVOREN_HANDLE_DEFINE(GLTarget, {.init = viewConstructor<GLTarget>(), .methods = GLTarget_members.methods, .getsets = GLTarget_members.getsets})
KALVOREN_HANDLE_DEFINE(GLESTarget, {.init = viewConstructor<GLESTarget>(), .methods = GLESTarget_members.methods, .getsets = GLESTarget_members.getsets})
KALVOREN_HANDLE_DEFINE(GLTexture, {.init = viewConstructor<GLTexture>(), .methods = GLTexture_members.methods, .getsets = GLTexture_members.getsets})
KALVOREN_HANDLE_DEFINE(GLESTexture, {.init = viewConstructor<GLESTexture>(), .methods = GLESTexture_members.methods, .getsets = GLESTexture_members.getsets})
