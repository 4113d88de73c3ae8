find_package(astcenc REQUIRED)
kalvoren_part(ASTC astcenc::astcenc)
