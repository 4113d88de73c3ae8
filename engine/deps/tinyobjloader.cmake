# OBJ files: the mesh loader reads them through tinyobjloader.
find_package(tinyobjloader REQUIRED)
target_link_libraries(Kalvoren PRIVATE tinyobjloader::tinyobjloader)
