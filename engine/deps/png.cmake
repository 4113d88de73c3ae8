find_package(PNG REQUIRED)
kalvoren_link_on_first_use(PNG::PNG)
