# The material libraries (.mtl files) of OBJ files: the mesh loader parses the OBJ text itself and
# reads only the materials through tinyobjloader.
find_package(tinyobjloader REQUIRED)
kalvoren_library(Obj tinyobjloader::tinyobjloader)
