# glslang compiles the engine's GLSL shaders to SPIR-V through its C interface.
find_package(glslang REQUIRED CONFIG)
target_link_libraries(Kalvoren PRIVATE glslang::glslang glslang::SPIRV glslang::glslang-default-resource-limits)
