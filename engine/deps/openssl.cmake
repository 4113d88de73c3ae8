# digests (EVP), Base64 and the secure socket
find_package(OpenSSL REQUIRED)
kalvoren_library(Crypto OpenSSL::Crypto)
kalvoren_library(TLS OpenSSL::SSL OpenSSL::Crypto)
