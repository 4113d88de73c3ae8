find_package(JPEG REQUIRED)
kalvoren_library(JPEG JPEG::JPEG)
# The engine tests write CMYK and YCCK files through the library itself.
function(kalvoren_link_jpeg_tests)
  if(TARGET kalvoren_engine_tests)
    target_link_libraries(kalvoren_engine_tests PRIVATE JPEG::JPEG)
  endif()
endfunction()
cmake_language(DEFER CALL kalvoren_link_jpeg_tests)
