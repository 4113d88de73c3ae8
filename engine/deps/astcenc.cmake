find_package(astcenc REQUIRED)
kalvoren_link_on_first_use(astcenc::astcenc)
