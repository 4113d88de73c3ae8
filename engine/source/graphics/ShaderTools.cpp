#include "libraries/SPIRVCrossLibrary.h"
#include "source/SmallFile.h"
#include "source/graphics/ShaderCompiler.h"
#include "source/graphics/ShaderProcess.h"

#include <spirv-tools/libspirv.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Kalvoren {

// The named include table lives with the other process-wide shader tables.
bool findNamedInclude(const std::string &name, std::string &src);

namespace {

constexpr uint32_t MaxIncludeDepth = 32;
// Includes repeated at every level multiply; the text they make stops here.
constexpr size_t MaxExpandedSize = 16 << 20;

// An include file larger than a whole expanded source (or an endless device) is not read to its end.
bool readFile(const std::string &name, std::string &text) { return readSmallFile(name.c_str(), MaxExpandedSize, text); }

// Where the argument of a directive "#word" begins in a line, or npos when the line is none.
size_t directiveArgument(const std::string &line, const char *word) {
	size_t pos = line.find_first_not_of(" \t");
	if(pos == std::string::npos || line[pos] != '#') return std::string::npos;
	pos = line.find_first_not_of(" \t", pos + 1);
	size_t length = std::strlen(word);
	if(pos == std::string::npos || line.compare(pos, length, word) != 0) return std::string::npos;
	return line.find_first_not_of(" \t", pos + length);
}

// The name of an #include line ("name" or <name>), or empty when the line is none.
bool includeName(const std::string &line, std::string &name) {
	size_t pos = directiveArgument(line, "include");
	if(pos == std::string::npos || (line[pos] != '"' && line[pos] != '<')) return false;
	char close = line[pos] == '"' ? '"' : '>';
	size_t end = line.find(close, pos + 1);
	if(end == std::string::npos) return false;
	name = line.substr(pos + 1, end - pos - 1);
	return true;
}

// Whether "#line N" numbers the line after it N, as from GLSL 3.30 and GLSL ES 3.00 on (the versions
// before number the directive's own line N); a source without a version is compiled as 4.60.
bool lineNumbersNext(const std::string &text) {
	for(size_t begin = 0; begin < text.size();) {
		size_t end = std::min(text.find('\n', begin), text.size());
		std::string line(text, begin, end - begin);
		begin = end + 1;
		size_t pos = directiveArgument(line, "version");
		if(pos == std::string::npos) continue;
		char *rest = nullptr;
		long version = std::strtol(line.c_str() + pos, &rest, 10);
		bool es = std::strncmp(rest + std::strspn(rest, " \t"), "es", 2) == 0;
		return version >= (es ? 300 : 330);
	}
	return true;
}

// The text with its includes in place. Each include is marked with "#line" lines, its name at its
// first line and then the next line of the text around it (0 for the source itself), so that the
// compiler's messages name the file and line where they are.
struct Expansion {
	const std::vector<std::string> &directories;
	bool numbers_next;
	std::vector<std::string> stack;
	std::string result;

	// Appends to the text up to its bound, which the markers count in too: includes of empty files
	// repeated at every level add nothing else.
	bool add(const std::string &text, std::string &error) {
		if(result.size() + text.size() >= MaxExpandedSize) {
			error = "the source with its includes is larger than " + std::to_string(MaxExpandedSize) + " bytes";
			return false;
		}
		result += text;
		return true;
	}

	std::string marker(size_t line, const std::string &name) const {
		std::string ret = "#line " + std::to_string(numbers_next ? line : line - 1) + " ";
		if(name.empty()) return ret + "0\n";
		// a name in "#line" is a string of the extension's, which has no escapes
		ret += '"';
		for(char c : name) ret += c == '"' || c == '\\' ? '?' : c;
		return ret + "\"\n";
	}

	bool expand(const std::string &text, const std::string &file, std::string &error) {
		std::string line;
		size_t number = 0;
		for(size_t begin = 0; begin < text.size();) {
			size_t end = text.find('\n', begin);
			if(end == std::string::npos) end = text.size();
			line.assign(text, begin, end - begin);
			begin = end + 1;
			number++;
			std::string name;
			if(!includeName(line, name)) {
				line += '\n';
				if(!add(line, error)) return false;
				continue;
			}
			for(const std::string &open : stack) {
				if(open == name) {
					error = "include \"" + name + "\" includes itself";
					return false;
				}
			}
			if(stack.size() >= MaxIncludeDepth) {
				error = "includes nested too deeply at \"" + name + "\"";
				return false;
			}
			std::string src;
			bool found = findNamedInclude(name, src);
			for(size_t i = 0; !found && i < directories.size(); i++) found = readFile(directories[i] + "/" + name, src);
			if(!found) {
				error = "can't find include \"" + name + "\"";
				return false;
			}
			// enabled at each include, as an include may stand where the preprocessor skips the text
			if(!add("#extension GL_GOOGLE_cpp_style_line_directive : enable\n" + marker(1, name), error)) return false;
			stack.push_back(name);
			if(!expand(src, name, error)) return false;
			stack.pop_back();
			if(!add(marker(number + 1, file), error)) return false;
		}
		return true;
	}
};

} // namespace

bool expandIncludes(const ShaderSource &source, std::string &result, std::string &error) {
	Expansion expansion = {source.directories, lineNumbersNext(source.text), {}, {}};
	if(!expansion.expand(source.text, std::string(), error)) return false;
	result = std::move(expansion.result);
	return true;
}

bool preprocessShader(const ShaderSource &source, std::string &result, std::string &error) {
	std::string text;
	if(!expandIncludes(source, text, error)) return false;
	return runCompilerJob(ShaderProcess::JobPreprocess, 0, source.preamble, text, result, error);
}

bool compileShader(Shader::Type type, const ShaderSource &source, std::vector<uint32_t> &words, std::string &error) {
	if(type == Shader::TypeUnknown || type >= Shader::NumTypes) {
		error = "unknown shader type " + std::to_string(uint32_t(type));
		return false;
	}
	std::string text, bytes;
	if(!expandIncludes(source, text, error)) return false;
	if(!runCompilerJob(ShaderProcess::JobCompile, uint32_t(type), source.preamble, text, bytes, error)) return false;
	words.resize(bytes.size() / sizeof(uint32_t));
	std::memcpy(words.data(), bytes.data(), words.size() * sizeof(uint32_t));
	return !words.empty();
}

bool validateShader(Shader::Type type, const std::vector<uint32_t> &words, std::string &error) {
	if(words.size() < 5 || words[0] != 0x07230203u) {
		error = words.empty() ? "no SPIR-V words" : (words[0] != 0x07230203u ? "wrong SPIR-V magic word" : "too few SPIR-V words");
		return false;
	}
	spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_2);
	spv_diagnostic diagnostic = nullptr;
	spv_const_binary_t binary = {words.data(), words.size()};
	spv_result_t result = spvValidate(context, &binary, &diagnostic);
	if(result != SPV_SUCCESS) error = diagnostic != nullptr && diagnostic->error != nullptr ? diagnostic->error : "invalid SPIR-V";
	spvDiagnosticDestroy(diagnostic);
	spvContextDestroy(context);
	if(result != SPV_SUCCESS) return false;
	if(type == Shader::TypeUnknown) return true;
	static const SpvExecutionModel models[Shader::NumTypes] = {SpvExecutionModelMax, SpvExecutionModelVertex,
		SpvExecutionModelTessellationControl, SpvExecutionModelTessellationEvaluation, SpvExecutionModelGeometry,
		SpvExecutionModelFragment, SpvExecutionModelGLCompute, SpvExecutionModelTaskEXT, SpvExecutionModelMeshEXT,
		SpvExecutionModelRayGenerationKHR, SpvExecutionModelMissKHR, SpvExecutionModelClosestHitKHR, SpvExecutionModelAnyHitKHR,
		SpvExecutionModelIntersectionKHR, SpvExecutionModelCallableKHR};
	if(type >= Shader::NumTypes) {
		error = "unknown shader type " + std::to_string(uint32_t(type));
		return false;
	}
	// the entry points, read with SPIRV-Cross's parser
	const SPIRVCrossLibrary *spvc = library<SPIRVCrossLibrary>(error);
	if(spvc == nullptr) return false;
	bool found = false;
	spvc_context cross = nullptr;
	if(spvc->spvc_context_create(&cross) != SPVC_SUCCESS) return false;
	spvc_parsed_ir ir = nullptr;
	spvc_compiler compiler = nullptr;
	const spvc_entry_point *points = nullptr;
	size_t num_points = 0;
	if(spvc->spvc_context_parse_spirv(cross, words.data(), words.size(), &ir) == SPVC_SUCCESS &&
		spvc->spvc_context_create_compiler(cross, SPVC_BACKEND_NONE, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) == SPVC_SUCCESS &&
		spvc->spvc_compiler_get_entry_points(compiler, &points, &num_points) == SPVC_SUCCESS) {
		for(size_t i = 0; i < num_points; i++) found |= points[i].execution_model == models[type] ||
			(type == Shader::TypeTask && points[i].execution_model == SpvExecutionModelTaskNV) ||
			(type == Shader::TypeMesh && points[i].execution_model == SpvExecutionModelMeshNV);
	}
	spvc->spvc_context_destroy(cross);
	if(!found) error = std::string("no entry point of a ") + Shader::getTypeName(type) + " shader";
	return found;
}

std::string translateShader(const std::vector<uint32_t> &words, Platform platform, bool msl_indirect) {
	spvc_backend backend;
	switch(platform) {
		case PlatformUnknown:
		case PlatformVK:
		case PlatformGL:
		case PlatformGLES: backend = SPVC_BACKEND_GLSL; break;
		case PlatformD3D11:
		case PlatformD3D12: backend = SPVC_BACKEND_HLSL; break;
		case PlatformMTL: backend = SPVC_BACKEND_MSL; break;
		default: return std::string();
	}
	if(words.empty()) return std::string();
	const SPIRVCrossLibrary *spvc = library<SPIRVCrossLibrary>("ShaderCompiler::getSource()");
	if(spvc == nullptr) return std::string();
	std::string ret;
	spvc_context context = nullptr;
	if(spvc->spvc_context_create(&context) != SPVC_SUCCESS) return ret;
	spvc_parsed_ir ir = nullptr;
	spvc_compiler compiler = nullptr;
	spvc_compiler_options options = nullptr;
	const char *source = nullptr;
	if(spvc->spvc_context_parse_spirv(context, words.data(), words.size(), &ir) == SPVC_SUCCESS &&
		spvc->spvc_context_create_compiler(context, backend, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) == SPVC_SUCCESS &&
		spvc->spvc_compiler_create_compiler_options(compiler, &options) == SPVC_SUCCESS) {
		if(backend == SPVC_BACKEND_GLSL) {
			bool es = platform == PlatformGLES;
			spvc->spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, es);
			spvc->spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, es ? 320 : 460);
			spvc->spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, platform == PlatformVK);
		} else if(backend == SPVC_BACKEND_HLSL) {
			spvc->spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_HLSL_SHADER_MODEL, platform == PlatformD3D12 ? 60 : 50);
		} else {
			// argument buffers need Metal 2: with the default 1.2 the translation fails
			if(msl_indirect) spvc->spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_MSL_VERSION, SPVC_MAKE_MSL_VERSION(2, 0, 0));
			spvc->spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_MSL_ARGUMENT_BUFFERS, msl_indirect);
		}
		if(spvc->spvc_compiler_install_compiler_options(compiler, options) == SPVC_SUCCESS && spvc->spvc_compiler_compile(compiler, &source) == SPVC_SUCCESS &&
			source != nullptr) {
			ret = source;
		}
	}
	spvc->spvc_context_destroy(context);
	return ret;
}

} // namespace Kalvoren
