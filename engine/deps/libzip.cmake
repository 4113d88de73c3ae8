# zip archives: libzip, found through pkg-config (its CMake package file also asks for the
# libzip command-line tools, which the engine does not need)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
kalvoren_library(Zip PkgConfig::LIBZIP)
