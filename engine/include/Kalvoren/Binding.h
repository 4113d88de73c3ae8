// The resource binding layout of the programs (Pipeline, Kernel, Traversal) and their shader
// stage members, declared once for the three.
//
// Resources come in eight kinds: samplers, textures, surfaces, uniform buffers, storage buffers,
// tracings, texel buffers and tables. Each kind is a list of bindings with a base offset; a
// binding keeps a shader-stage mask, an array switch (samplers, textures, surfaces), binding
// flags (uniforms, storages, tables) and, for tables, a table type and size. An index past a
// kind's list, a mask naming no stage of Shader::MaskAll, flags or a table type outside their
// enumeration are refused with a log line; the getters answer 0 for them.
#pragma once

#include <Kalvoren/Shader.h>

namespace Kalvoren {

enum BindFlags : uint32_t {
	BindFlagNone = 0,
	BindFlagFixed = 1u << 0,
	BindFlagRead = 1u << 1,
};

enum TableType : uint32_t {
	TableTypeTexture = 0,
	TableTypeStorage,
	NumTableTypes,
};

} // namespace Kalvoren

// Members of the three programs.
#define KALVOREN_BINDING_COMMON_KIND(CLASS, KIND) \
	uint32_t getNum##KIND##s() const; \
	CLASS &set##KIND##Offset(uint32_t offset); \
	uint32_t get##KIND##Offset() const;

#define KALVOREN_BINDING_COMMON(CLASS) \
	KALVOREN_BINDING_COMMON_KIND(CLASS, Sampler) \
	KALVOREN_BINDING_COMMON_KIND(CLASS, Texture) \
	KALVOREN_BINDING_COMMON_KIND(CLASS, Surface) \
	KALVOREN_BINDING_COMMON_KIND(CLASS, Uniform) \
	KALVOREN_BINDING_COMMON_KIND(CLASS, Storage) \
	KALVOREN_BINDING_COMMON_KIND(CLASS, Tracing) \
	KALVOREN_BINDING_COMMON_KIND(CLASS, Texel) \
	KALVOREN_BINDING_COMMON_KIND(CLASS, Table) \
	CLASS &setSamplerArray(uint32_t index, uint32_t num, bool array); \
	uint32_t getSamplerArray(uint32_t index) const; \
	CLASS &setTextureArray(uint32_t index, uint32_t num, bool array); \
	uint32_t getTextureArray(uint32_t index) const; \
	CLASS &setSurfaceArray(uint32_t index, uint32_t num, bool array); \
	uint32_t getSurfaceArray(uint32_t index) const; \
	CLASS &setUniformFlags(uint32_t index, BindFlags flags); \
	BindFlags getUniformFlags(uint32_t index) const; \
	CLASS &setStorageFlags(uint32_t index, BindFlags flags); \
	BindFlags getStorageFlags(uint32_t index) const; \
	CLASS &setTableFlags(uint32_t index, BindFlags flags); \
	BindFlags getTableFlags(uint32_t index) const; \
	TableType getTableType(uint32_t index) const; \
	uint32_t getTableSize(uint32_t index) const;

// Members of Pipeline and Traversal, whose bindings carry shader-stage masks.
#define KALVOREN_BINDING_MASKED(CLASS) \
	KALVOREN_BINDING_COMMON(CLASS) \
	uint32_t addSampler(Shader::Mask mask); \
	uint32_t addTexture(Shader::Mask mask); \
	uint32_t addSurface(Shader::Mask mask); \
	uint32_t addUniform(Shader::Mask mask, BindFlags flags = BindFlagNone); \
	uint32_t addStorage(Shader::Mask mask, BindFlags flags = BindFlagNone); \
	uint32_t addTracing(Shader::Mask mask); \
	uint32_t addTexel(Shader::Mask mask); \
	uint32_t addTable(TableType type, uint32_t size, Shader::Mask mask, BindFlags flags = BindFlagNone); \
	CLASS &setSamplerMask(uint32_t index, Shader::Mask mask); \
	CLASS &setTextureMask(uint32_t index, Shader::Mask mask); \
	CLASS &setSurfaceMask(uint32_t index, Shader::Mask mask); \
	CLASS &setUniformMask(uint32_t index, Shader::Mask mask, BindFlags flags = BindFlagNone); \
	CLASS &setStorageMask(uint32_t index, Shader::Mask mask, BindFlags flags = BindFlagNone); \
	CLASS &setTracingMask(uint32_t index, Shader::Mask mask); \
	CLASS &setTexelMask(uint32_t index, Shader::Mask mask); \
	CLASS &setTableMask(uint32_t index, Shader::Mask mask, BindFlags flags = BindFlagNone); \
	Shader::Mask getSamplerMask(uint32_t index) const; \
	Shader::Mask getTextureMask(uint32_t index) const; \
	Shader::Mask getSurfaceMask(uint32_t index) const; \
	Shader::Mask getUniformMask(uint32_t index) const; \
	Shader::Mask getStorageMask(uint32_t index) const; \
	Shader::Mask getTracingMask(uint32_t index) const; \
	Shader::Mask getTexelMask(uint32_t index) const; \
	Shader::Mask getTableMask(uint32_t index) const; \
	CLASS &setSamplerMasks(uint32_t index, uint32_t num, Shader::Mask mask, bool array = false); \
	CLASS &setTextureMasks(uint32_t index, uint32_t num, Shader::Mask mask, bool array = false); \
	CLASS &setSurfaceMasks(uint32_t index, uint32_t num, Shader::Mask mask, bool array = false); \
	CLASS &setUniformMasks(uint32_t index, uint32_t num, Shader::Mask mask, BindFlags flags = BindFlagNone); \
	CLASS &setStorageMasks(uint32_t index, uint32_t num, Shader::Mask mask, BindFlags flags = BindFlagNone); \
	CLASS &setTracingMasks(uint32_t index, uint32_t num, Shader::Mask mask); \
	CLASS &setTexelMasks(uint32_t index, uint32_t num, Shader::Mask mask); \
	/* the union of the masks of bindings index .. index + num - 1 */ \
	Shader::Mask getSamplerMasks(uint32_t index, uint32_t num) const; \
	Shader::Mask getTextureMasks(uint32_t index, uint32_t num) const; \
	Shader::Mask getSurfaceMasks(uint32_t index, uint32_t num) const; \
	Shader::Mask getUniformMasks(uint32_t index, uint32_t num) const; \
	Shader::Mask getStorageMasks(uint32_t index, uint32_t num) const; \
	Shader::Mask getTracingMasks(uint32_t index, uint32_t num) const; \
	Shader::Mask getTexelMasks(uint32_t index, uint32_t num) const; \
	CLASS &setTableType(uint32_t index, TableType type, uint32_t size, Shader::Mask mask, BindFlags flags = BindFlagNone);

// Members of Kernel: one stage, so no masks; counts can be set at once.
#define KALVOREN_BINDING_KERNEL(CLASS) \
	KALVOREN_BINDING_COMMON(CLASS) \
	uint32_t addSampler(); \
	uint32_t addTexture(); \
	uint32_t addSurface(); \
	uint32_t addUniform(BindFlags flags = BindFlagNone); \
	uint32_t addStorage(BindFlags flags = BindFlagNone); \
	uint32_t addTracing(); \
	uint32_t addTexel(); \
	uint32_t addTable(TableType type, uint32_t size); \
	CLASS &setSamplers(uint32_t num); \
	CLASS &setTextures(uint32_t num); \
	CLASS &setSurfaces(uint32_t num); \
	CLASS &setUniforms(uint32_t num, BindFlags flags = BindFlagNone); \
	CLASS &setStorages(uint32_t num, BindFlags flags = BindFlagNone); \
	CLASS &setTracings(uint32_t num); \
	CLASS &setTexels(uint32_t num); \
	CLASS &setTableType(uint32_t index, TableType type, uint32_t size, BindFlags flags = BindFlagNone);

// The shader stage members: attach a shader, or load and create one into the program. STAGE is
// the stage parameter with its comma ("Shader::Type type,") or nothing for Kernel.
#define KALVOREN_PROGRAM_SOURCES(...) \
	bool loadShader(__VA_ARGS__ const char *name, const String &macros = String::null, const char **includes = nullptr, uint32_t size = 0); \
	bool loadShaderGLSL(__VA_ARGS__ const char *name, const String &macros = String::null, const char **includes = nullptr, uint32_t size = 0); \
	bool loadShaderSPIRV(__VA_ARGS__ const char *name); \
	bool createShader(__VA_ARGS__ const char *src, const String &macros = String::null, const char **includes = nullptr, uint32_t size = 0); \
	bool createShaderGLSL(__VA_ARGS__ const char *src, const String &macros = String::null, const char **includes = nullptr, uint32_t size = 0); \
	bool createShaderSPIRV(__VA_ARGS__ const Array<uint32_t> &data);

// The head every program has.
#define KALVOREN_PROGRAM_HEAD(CLASS) \
	Platform getPlatform() const; \
	uint32_t getIndex() const; \
	/* forgets every piece of state and the creation */ \
	void clear(); \
	bool isCreated() const; \
	void setName(const char *name); \
	String getName() const; \
	/* checks the description and marks the program created; false with a log line otherwise */ \
	bool create(); \
	/* takes every piece of state of the other program but its creation */ \
	void setParameters(const CLASS &other); \
	/* a stable byte image of the state */ \
	bool saveState(Stream &stream) const;
