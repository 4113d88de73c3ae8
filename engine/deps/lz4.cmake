# lz4 blocks and the lz4 frame codec; liblz4 ships a pkg-config file only
find_package(PkgConfig REQUIRED)
pkg_check_modules(LZ4 REQUIRED IMPORTED_TARGET liblz4)
kalvoren_library(LZ4 PkgConfig::LZ4)
