#include "graphics/ShaderCompiler.h"

#include "system/Stream.h"

namespace Kalvoren {

namespace {

constexpr auto flagsOf = [](ShaderCompiler &compiler) { return compiler.getFlags(); };

constexpr MethodDef ShaderCompiler_methods[] = {
	method<"ShaderCompiler::getShader">(overload<"(void) -> Shader">([](ShaderCompiler &compiler) { return compiler.getShader(); })),
	method<"ShaderCompiler::setFlags">(overload<"(ShaderCompiler.Flags flags) -> void", "I">(
		[](ShaderCompiler &compiler, ShaderCompiler::Flags flags) { compiler.setFlags(flags); })),
	method<"ShaderCompiler::getFlags">(overload<"(void) -> ShaderCompiler::Flags">(flagsOf)),
	method<"ShaderCompiler::getBinary">(overload<"(Stream stream, Platform platform) -> bool", "O|I", PlatformUnknown>(
		withoutLock([](ShaderCompiler &compiler, Stream &stream, Platform platform) { return compiler.getBinary(stream, platform); }))),
	method<"ShaderCompiler::getSource">(overload<"(Platform platform) -> String", "|I", PlatformUnknown>(
		[](ShaderCompiler &compiler, Platform platform) { return compiler.getSource(platform); })),
};

constexpr PyGetSetDef ShaderCompiler_getsets[] = {
	property<"flags">(flagsOf),
	property<"source">([](ShaderCompiler &compiler) { return compiler.getSource(PlatformUnknown); }),
};

const Constant ShaderCompiler_constants[] = {
	{"FlagNone", ShaderCompiler::FlagNone},
	{"FlagMSLIndirect", ShaderCompiler::FlagMSLIndirect},
};

} // namespace

} // namespace Kalvoren

KALVOREN_HANDLE_DEFINE(ShaderCompiler, {.init = fromBaseConstructor<ShaderCompiler, Shader>, .methods = ShaderCompiler_methods,
										   .getsets = ShaderCompiler_getsets, .constants = ShaderCompiler_constants})
