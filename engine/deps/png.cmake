find_package(PNG REQUIRED)
target_link_libraries(Kalvoren PRIVATE PNG::PNG)
