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

} // namespace sample
