// Shaders: one programmable stage, compiled from GLSL to SPIR-V.
//
// create() and load() take the engine's shader text: GLSL (version 460 when it names none) run
// through the engine's preprocessor, which defines the macros of the process-wide macro table,
// then those of the macro text ("NAME=VALUE NAME ..." separated by blanks, commas or
// semicolons), then <STAGE>_SHADER (VERTEX_SHADER for a vertex shader ...), and resolves
// #include "name" from the named includes, then the include directories given to the call,
// then the directory of the file being read. createGLSL() and loadGLSL() take plain GLSL with
// only the given macros and includes. createSPIRV() takes SPIR-V words, validated for the
// Vulkan 1.2 environment and for an entry point of the stage.
//
// Failures give false and leave the shader as it was, with the reason in the engine log.
// With a cache set, compiled stages are kept in memory by their text and looked up first.
#pragma once

#include <Kalvoren/Array.h>
#include <Kalvoren/HandleClass.h>
#include <Kalvoren/Platform.h>
#include <Kalvoren/Stream.h>
#include <Kalvoren/String.h>

namespace Kalvoren {

class KALVOREN_API Shader : public HandleBase {
	KALVOREN_HANDLE_CLASS(Shader)

	enum Type : uint32_t {
		TypeUnknown = 0,
		TypeVertex,
		TypeControl,
		TypeEvaluate,
		TypeGeometry,
		TypeFragment,
		TypeCompute,
		TypeTask,
		TypeMesh,
		TypeRayGen,
		TypeRayMiss,
		TypeClosest,
		TypeFirstHit,
		TypeIntersection,
		TypeCallable,
		NumTypes,
	};

	enum Mask : uint32_t {
		MaskNone = 0,
		MaskVertex = 1u << TypeVertex,
		MaskControl = 1u << TypeControl,
		MaskEvaluate = 1u << TypeEvaluate,
		MaskGeometry = 1u << TypeGeometry,
		MaskFragment = 1u << TypeFragment,
		MaskCompute = 1u << TypeCompute,
		MaskTask = 1u << TypeTask,
		MaskMesh = 1u << TypeMesh,
		MaskRayGen = 1u << TypeRayGen,
		MaskRayMiss = 1u << TypeRayMiss,
		MaskClosest = 1u << TypeClosest,
		MaskFirstHit = 1u << TypeFirstHit,
		MaskIntersection = 1u << TypeIntersection,
		MaskCallable = 1u << TypeCallable,
		MaskVertexFragment = MaskVertex | MaskFragment,
		MaskGraphics = MaskVertex | MaskControl | MaskEvaluate | MaskGeometry | MaskFragment,
		MaskTracing = MaskRayGen | MaskRayMiss | MaskClosest | MaskFirstHit | MaskIntersection | MaskCallable,
		MaskAll = MaskGraphics | MaskCompute | MaskTask | MaskMesh | MaskTracing,
	};

	Platform getPlatform() const;
	uint32_t getIndex() const;

	// Forgets the compiled stage: the shader is no longer created.
	void clear();
	bool isCreated() const;
	// A stable image of the stage, its name, macros, offsets, sizes and SPIR-V words.
	bool saveState(Stream &stream) const;

	Type getType() const;
	const char *getTypeName() const;
	// Null past the enumeration.
	static const char *getTypeName(Type type);

	// The file name of a loaded shader and the macro text it was built with.
	String getName() const;
	String getMacros() const;

	// Binding offsets of the stage, by resource kind.
	void setSamplerOffset(int32_t offset);
	int32_t getSamplerOffset() const;
	void setTextureOffset(int32_t offset);
	int32_t getTextureOffset() const;
	void setSurfaceOffset(int32_t offset);
	int32_t getSurfaceOffset() const;
	void setUniformOffset(int32_t offset);
	int32_t getUniformOffset() const;
	void setStorageOffset(int32_t offset);
	int32_t getStorageOffset() const;
	void setTracingOffset(int32_t offset);
	int32_t getTracingOffset() const;
	void setTexelOffset(int32_t offset);
	int32_t getTexelOffset() const;
	void setTableOffset(int32_t offset);
	int32_t getTableOffset() const;

	void setPatchSize(uint32_t size);
	uint32_t getPatchSize() const;
	void setInputSize(uint32_t size);
	uint32_t getInputSize() const;
	void setOutputSize(uint32_t size);
	uint32_t getOutputSize() const;

	bool load(Type type, const char *name, const String &macros = String::null, const char **includes = nullptr, uint32_t size = 0);
	bool create(Type type, const char *src, const String &macros = String::null, const char **includes = nullptr, uint32_t size = 0);
	bool loadGLSL(Type type, const char *name, const String &macros = String::null, const char **includes = nullptr, uint32_t size = 0);
	bool createGLSL(Type type, const char *src, const String &macros = String::null, const char **includes = nullptr, uint32_t size = 0);
	// A file of little-endian SPIR-V words.
	bool loadSPIRV(Type type, const char *name);
	bool createSPIRV(Type type, const Array<uint32_t> &data);

	// The process-wide shader cache. setCache names it and turns it on; saveCache writes every
	// kept stage under a hash text; loadCache takes the stages of a stream saved under the same
	// hash (a cache saved under another hash is refused); clearCache empties it and turns it off.
	static bool hasCache();
	static bool setCache(const char *name);
	static bool loadCache(const String &hash, Stream &stream);
	static bool saveCache(const String &hash, Stream &stream);
	static void clearCache();

	// The process-wide macro table. A macro without value is defined empty; setMacros takes a
	// macro text. Names are identifiers; anything else is refused.
	static bool isMacro(const char *name);
	static bool setMacro(const char *name, int32_t value);
	static bool setMacro(const char *name, uint32_t value);
	static bool setMacro(const char *name, const char *value = nullptr);
	static bool setMacros(const char *macros);
	static bool removeMacro(const char *name);
	static void clearMacros();

	// Named include sources, found by #include "name" before any file.
	static bool isInclude(const char *name);
	static bool setInclude(const char *name, const String &src);
	static bool removeInclude(const char *name);
	static void clearIncludes();

	// The text a shader of the engine's text receives: macros defined, includes resolved and
	// conditionals applied. Empty when preprocessing fails (the reason is in the log).
	static String preprocessor(const char *src, const String &macros = String::null, const char **includes = nullptr, uint32_t size = 0);
};

// A shader that gives out what it compiled: its SPIR-V words and its source for a platform.
class KALVOREN_API ShaderCompiler : public Shader {
public:
	enum Flags : uint32_t {
		FlagNone = 0,
		FlagMSLIndirect = 1u << 0,
	};

	// A compiler over a new shader, or over the given shader's stage (the two share it).
	ShaderCompiler();
	explicit ShaderCompiler(Shader &shader);
	ShaderCompiler(const ShaderCompiler &other) noexcept = default;
	ShaderCompiler(ShaderCompiler &&other) noexcept = default;
	ShaderCompiler &operator=(const ShaderCompiler &other) noexcept = default;
	ShaderCompiler &operator=(ShaderCompiler &&other) noexcept = default;
	~ShaderCompiler() override;
	const char *getClassName() const override;
	ShaderCompiler clonePtr() const;
	ShaderCompiler &acquirePtr() {
		HandleBase::acquirePtr();
		return *this;
	}
	ShaderCompiler &unacquirePtr() {
		HandleBase::unacquirePtr();
		return *this;
	}

	// A Shader handle on the same stage.
	Shader getShader();

	void setFlags(Flags flags);
	Flags getFlags() const;

	// The SPIR-V words, little-endian and starting with the magic word, for PlatformUnknown,
	// PlatformVK, PlatformGL and PlatformGLES; false for other platforms or no compiled stage.
	bool getBinary(Stream &stream, Platform platform = PlatformUnknown) const;
	// GLSL for PlatformUnknown, PlatformVK and PlatformGL, GLSL ES for PlatformGLES, HLSL for
	// the Direct3D platforms, MSL for PlatformMTL; empty for other platforms.
	String getSource(Platform platform = PlatformUnknown) const;

protected:
	friend struct ::Kalvoren::GraphicsAccess;
	explicit ShaderCompiler(SharedObject *object) noexcept : Shader(object) {}
};

} // namespace Kalvoren
