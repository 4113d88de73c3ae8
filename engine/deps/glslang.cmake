# glslang compiles the engine's GLSL shaders to SPIR-V in a process of its own, kalvoren-glslang,
# which the engine starts from beside its library: a source that crashes glslang ends only that
# process.
find_package(glslang REQUIRED CONFIG)
add_executable(kalvoren-glslang ${CMAKE_CURRENT_SOURCE_DIR}/tools/GlslangProcess.cpp)
target_include_directories(kalvoren-glslang PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kalvoren-glslang PRIVATE glslang::glslang glslang::SPIRV glslang::glslang-default-resource-limits)
set_target_properties(kalvoren-glslang PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
add_dependencies(Kalvoren kalvoren-glslang)
if(KALVOREN_SANITIZE)
  # glslang is built without type information, which the sanitizer's check of virtual calls needs
  target_compile_options(kalvoren-glslang PRIVATE -fno-sanitize=vptr)
endif()
