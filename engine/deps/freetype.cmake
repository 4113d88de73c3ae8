# font faces of the interface stand-in
find_package(Freetype REQUIRED)
kalvoren_library(FreeType Freetype::Freetype)
