# digests (EVP), Base64 and the secure socket
find_package(OpenSSL REQUIRED)
target_link_libraries(Kalvoren PRIVATE OpenSSL::SSL OpenSSL::Crypto)
