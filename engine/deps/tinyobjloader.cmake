# OBJ files: the mesh loader reads them through tinyobjloader.
find_package(tinyobjloader REQUIRED)
kalvoren_part(Obj tinyobjloader::tinyobjloader)
