# digests (EVP), Base64 and the secure socket
find_package(OpenSSL REQUIRED)
kalvoren_part(Crypto OpenSSL::Crypto)
kalvoren_part(TLS OpenSSL::SSL OpenSSL::Crypto)
