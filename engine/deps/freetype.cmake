# font faces of the interface stand-in
find_package(Freetype REQUIRED)
kalvoren_link_on_first_use(Freetype::Freetype)
