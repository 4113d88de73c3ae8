# font faces of the interface stand-in
find_package(Freetype REQUIRED)
target_link_libraries(Kalvoren PRIVATE Freetype::Freetype)
