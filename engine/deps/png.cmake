find_package(PNG REQUIRED)
kalvoren_library(PNG PNG::PNG)
