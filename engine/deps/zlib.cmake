# zip blocks and the zip stream codec
find_package(ZLIB REQUIRED)
target_link_libraries(Kalvoren PRIVATE ZLIB::ZLIB)
