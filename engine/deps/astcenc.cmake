find_package(astcenc REQUIRED)
kalvoren_library(ASTC astcenc::astcenc)
