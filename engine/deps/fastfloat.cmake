# Decimal numbers of text files (OBJ vertices) read exactly and fast, in place.
find_package(FastFloat REQUIRED)
target_link_libraries(Kalvoren PRIVATE FastFloat::fast_float)
