// The shader tools behind Shader: include expansion, glslang preprocessing and compilation (in
// the compiler process, kalvoren-glslang), SPIR-V validation with SPIRV-Tools and translation
// with SPIRV-Cross. Internal.
#pragma once

#include <Kalvoren/Shader.h>

#include <string>
#include <vector>

namespace Kalvoren {

struct ShaderSource {
	std::string text;
	// directories searched for #include "name" after the named includes
	std::vector<std::string> directories;
	// "#define" lines given to the preprocessor before the text
	std::string preamble;
};

// A job of the compiler process (ShaderProcess.h) on the text after the preamble: the answer's
// payload, or false with the reason in error.
bool runCompilerJob(uint32_t job, uint32_t stage, const std::string &preamble, const std::string &text, std::string &payload, std::string &error);
// Expands #include lines; false on a missing include or a cycle (the reason in error).
bool expandIncludes(const ShaderSource &source, std::string &result, std::string &error);
// The text after includes, macros and conditionals; false with the reason in error.
bool preprocessShader(const ShaderSource &source, std::string &result, std::string &error);
bool compileShader(Shader::Type type, const ShaderSource &source, std::vector<uint32_t> &words, std::string &error);
// SPIR-V that validates and has an entry point of the stage (any stage for TypeUnknown).
bool validateShader(Shader::Type type, const std::vector<uint32_t> &words, std::string &error);
// GLSL, GLSL ES, HLSL or MSL text of the words; empty for a platform without a text.
std::string translateShader(const std::vector<uint32_t> &words, Platform platform, bool msl_indirect);

} // namespace Kalvoren
