find_package(PNG REQUIRED)
kalvoren_part(PNG PNG::PNG)
