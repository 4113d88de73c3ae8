# digests (EVP), Base64 and the secure socket
find_package(OpenSSL REQUIRED)
kalvoren_link_on_first_use(OpenSSL::SSL OpenSSL::Crypto)
