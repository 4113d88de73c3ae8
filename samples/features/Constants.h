// The engine's numbers that the sample passes through the C interface.
#pragma once

#include <cstdint>

namespace sample {

// The interface version the sample is written for (the engine's Version).
inline constexpr uint32_t InterfaceVersion = 20240515;

enum LogLevel : uint32_t { LogFatal = 0, LogError, LogWarning, LogMessage };

enum Format : uint32_t {
	FormatRGBAu8n = 17,
	FormatRu16 = 22,
	FormatRGBAf16 = 40,
	FormatRu32 = 42,
	FormatRGf32 = 46,
	FormatRGBf32 = 49,
	FormatRGBAu32 = 51,
	FormatRGBAf32 = 52,
};

enum AttributeType : uint32_t {
	AttributeTypePosition = 1,
	AttributeTypeBasis = 2,
	AttributeTypeNormal = 3,
	AttributeTypeTangent = 4,
	AttributeTypeTexCoord = 6,
};

enum IndicesType : uint32_t { IndicesTypeQuadrilateral = 4 };

// MeshModel's DefaultFlags.
inline constexpr uint32_t MeshModelDefaultFlags = 10;

enum ShaderType : uint32_t { ShaderTypeVertex = 1, ShaderTypeFragment = 5 };
// Each mask is one bit, shifted by the ShaderType value of the same stage: 1 << 1 gives 2 for
// vertex and 1 << 5 gives 32 for fragment.
enum ShaderMask : uint32_t { ShaderMaskVertex = 2, ShaderMaskFragment = 32 };

// Not interchangeable with AttributeType: each value here is one lower than its namesake there,
// such as normal 2 against 3.
enum PipelineAttribute : uint32_t { AttributePosition = 0, AttributeNormal = 2, AttributeTexCoord = 5 };
enum DepthFunc : uint32_t { DepthFuncLessEqual = 7 };
enum DepthMask : uint32_t { DepthMaskNone = 0 };

enum SamplerFilter : uint32_t { FilterLinear = 1 };
enum SamplerWrapMode : uint32_t { WrapModeRepeat = 1 };

// The forms without X are two-bit masks that contain the X bit: AlignCenter is 48, bits 16 and 32,
// and AlignCenterX is the 16.
enum ControlAlign : uint32_t { AlignCenterX = 1u << 4, AlignCenter = 3u << 4, AlignExpandX = 1u << 6, AlignExpand = 3u << 6 };

enum WindowKey : uint32_t { KeyEsc = 129, KeyF12 = 164 };

} // namespace sample
