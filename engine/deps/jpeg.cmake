find_package(JPEG REQUIRED)
target_link_libraries(Kalvoren PRIVATE JPEG::JPEG)
