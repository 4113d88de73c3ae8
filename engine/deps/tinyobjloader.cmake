# OBJ files: the mesh loader reads them through tinyobjloader.
find_package(tinyobjloader REQUIRED)
kalvoren_link_on_first_use(tinyobjloader::tinyobjloader)
