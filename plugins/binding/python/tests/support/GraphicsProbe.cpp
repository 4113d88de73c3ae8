// Test-only classes of the test build for the graphics protocol: ProbeShader has a closed family, as
// every graphics class has; ProbeCompiler, one of its members, is built from any member as
// ShaderCompiler is from any Shader; ProbeView is its other member.
#include <Python.h>

#include <Kalvoren/Handle.h>

#include "graphics/Graphics.h"
#include "runtime/ClassRecord.h"

namespace Kalvoren {

namespace {

// The shared part behind the handles below. clone makes a separate object, so a later change of
// value in the copy does not reach the source.
struct ProbeShaderState : SharedObject {
	int32_t value = 0;
	SharedObject *clone() const override {
		ProbeShaderState *copy = new ProbeShaderState();
		copy->value = value;
		return copy;
	}
};

} // namespace

class ProbeShader : public HandleBase {
public:
	ProbeShader() : HandleBase(new ProbeShaderState()) {}
	explicit ProbeShader(int32_t value) : ProbeShader() { setValue(value); }
	// Goes through getValue and a new state, so the copy shares nothing with this handle. A value
	// of 5 gives a second object that also holds 5.
	ProbeShader clonePtr() const { return ProbeShader(getValue()); }
	// The answer -1 stands for a handle without a state, but a stored -1 reads the same, so
	// callers can't tell the two apart by it.
	int32_t getValue() const {
		ProbeShaderState *state = get<ProbeShaderState>();
		return state != nullptr ? state->value : -1;
	}
	void setValue(int32_t value) {
		if(ProbeShaderState *state = get<ProbeShaderState>()) state->value = value;
	}
};

class ProbeCompiler : public ProbeShader {
public:
	ProbeCompiler() = default;
	// shares the shader's object, as ShaderCompiler(Shader&) does
	explicit ProbeCompiler(ProbeShader &shader) : ProbeShader(shader) {}
	// This class has no constructor from a number, so the copy is made with a fresh state first
	// and then given the value. Using the shader constructor here would share the object instead
	// of copying it.
	ProbeCompiler clonePtr() const {
		ProbeCompiler copy;
		copy.setValue(getValue());
		return copy;
	}
	// Copies the handle, not the state: a value set through the returned shader shows in this
	// compiler too.
	ProbeShader getShader() { return ProbeShader(*this); }
};

class ProbeView : public ProbeShader {
public:
	ProbeView() = default;
	explicit ProbeView(int32_t value) : ProbeShader(value) {}
	ProbeView clonePtr() const { return ProbeView(getValue()); }
};

// Has to stand before anything that uses HandleFamily<ProbeShader>, since C++ wants an explicit
// specialization declared before its first use. The names are plain text, so renaming a member
// class means changing them here as well.
template <> struct HandleFamily<ProbeShader> {
	static constexpr auto members = handleFamily("ProbeCompiler", "ProbeView");
};

} // namespace Kalvoren

KALVOREN_HANDLE_DECLARE(ProbeShader)
KALVOREN_HANDLE_DECLARE(ProbeCompiler, ProbeShader)
KALVOREN_HANDLE_DECLARE(ProbeView, ProbeShader)

namespace Kalvoren {

namespace {

constexpr initproc ProbeShader_init =
	graphicsConstructor<ProbeShader>(overload<"(int32_t value)", "i">([](int32_t value) { return ProbeShader(value); }));
// The first reference is the object the method is called on and is left unused. The answer comes
// from the argument: called on a shader of 1 with a shader of 5, take gives 5.
constexpr MethodDef ProbeShader_methods[] = {
	method<"ProbeShader::take">(
		overload<"(ProbeShader shader) -> int32_t", "O">([](ProbeShader &, ProbeShader &shader) { return shader.getValue(); })),
};
constexpr PyGetSetDef ProbeShader_getsets[] = {property<"value">([](ProbeShader &shader) { return shader.getValue(); })};

constexpr MethodDef ProbeCompiler_methods[] = {
	method<"ProbeCompiler::getShader">(overload<"(void) -> ProbeShader">([](ProbeCompiler &compiler) { return compiler.getShader(); })),
};

constexpr initproc ProbeView_init = graphicsConstructor<ProbeView>(overload<"(int32_t value)", "i">([](int32_t value) { return ProbeView(value); }));

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE_WITH(pyRegisterTestClass, ProbeShader,
	{.init = ProbeShader_init, .methods = ProbeShader_methods, .getsets = ProbeShader_getsets})
KALVOREN_HANDLE_DEFINE_WITH(pyRegisterTestClass, ProbeCompiler,
	{.init = &fromBaseConstructor<ProbeCompiler, ProbeShader>, .methods = ProbeCompiler_methods})
KALVOREN_HANDLE_DEFINE_WITH(pyRegisterTestClass, ProbeView, {.init = ProbeView_init})
