# SPIRV-Cross translates compiled shaders to GLSL, HLSL and MSL through its C interface.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SPIRV_CROSS_C REQUIRED IMPORTED_TARGET spirv-cross-c-shared)
kalvoren_library(SPIRVCross PkgConfig::SPIRV_CROSS_C)
