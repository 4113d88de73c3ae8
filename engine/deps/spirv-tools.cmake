# SPIRV-Tools validates the SPIR-V words a shader is given.
find_package(SPIRV-Tools REQUIRED CONFIG)
if(TARGET SPIRV-Tools-shared)
  target_link_libraries(Kalvoren PRIVATE SPIRV-Tools-shared)
else()
  target_link_libraries(Kalvoren PRIVATE SPIRV-Tools-static)
endif()
