find_package(astcenc REQUIRED)
target_link_libraries(Kalvoren PRIVATE astcenc::astcenc)
