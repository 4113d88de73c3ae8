# Debian's libsquish.pc names an include directory that does not exist, so the library is found directly.
find_path(SQUISH_INCLUDE_DIR squish.h REQUIRED)
find_library(SQUISH_LIBRARY squish REQUIRED)
target_include_directories(Kalvoren PRIVATE ${SQUISH_INCLUDE_DIR})
kalvoren_link_on_first_use(${SQUISH_LIBRARY})
