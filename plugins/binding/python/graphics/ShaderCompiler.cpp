/*
 * Extends the Python Shader type with access to compiled output: the resulting shader, the binary
 * written to a stream, and the source text, with flags to steer the compiler.
 */
#include "graphics/ShaderCompiler.h"

#include "system/Stream.h"

namespace Kalvoren {

namespace {

// Without a platform, getBinary and getSource use PlatformUnknown. The source property passes the
// same value by hand, so it matches getSource() only while both stay equal.
constexpr auto ShaderCompiler_members = classMembers(
	method<"ShaderCompiler::getShader">(overload<"(void) -> Shader">([](ShaderCompiler &compiler) { return compiler.getShader(); })),
	method<"ShaderCompiler::setFlags">(overload<"(ShaderCompiler.Flags flags) -> void", "I">(
		[](ShaderCompiler &compiler, ShaderCompiler::Flags flags) { compiler.setFlags(flags); })),
	accessor<"getFlags", "(void) -> ShaderCompiler::Flags", "flags">(memberCall<&ShaderCompiler::getFlags>),
	method<"ShaderCompiler::getBinary">(overload<"(Stream stream, Platform platform) -> bool", "O|I", PlatformUnknown>(
		withoutLock([](ShaderCompiler &compiler, Stream &stream, Platform platform) { return compiler.getBinary(stream, platform); }))),
	method<"ShaderCompiler::getSource">(overload<"(Platform platform) -> String", "|I", PlatformUnknown>(
		[](ShaderCompiler &compiler, Platform platform) { return compiler.getSource(platform); })),
	property<"source">([](ShaderCompiler &compiler) { return compiler.getSource(PlatformUnknown); }));

// Flags cross into Python as plain unsigned integers.
const Constant ShaderCompiler_constants[] = {
	{"FlagNone", ShaderCompiler::FlagNone},
	{"FlagMSLIndirect", ShaderCompiler::FlagMSLIndirect},
};

} // namespace

} // namespace Kalvoren

// Shader is named as the base, so only the additions are listed.
KALVOREN_HANDLE_DEFINE(ShaderCompiler, {.init = fromBaseConstructor<ShaderCompiler, Shader>, .methods = ShaderCompiler_members.methods,
										   .getsets = ShaderCompiler_members.getsets, .constants = ShaderCompiler_constants})
