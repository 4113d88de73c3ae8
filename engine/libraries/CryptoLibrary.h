// OpenSSL's libcrypto, under the blobs' digests and Base64.
#pragma once

#include "libraries/Library.h"

#include <openssl/evp.h>

namespace Kalvoren {

// Each member takes its type from the OpenSSL declaration and its value from its initialiser, so
// the table needs no list of values in the source. The :: picks the C function over the member of
// the same name.
struct CryptoLibrary {
	// The first text must match the name given to KALVOREN_LIBRARY: "Crypto" leads to
	// libKalvorenCrypto.so and its entry kalvorenCryptoLibrary.
	static constexpr LibraryName Name = {"Crypto", "libcrypto"};
	static const CryptoLibrary table;

	decltype(&::EVP_DecodeFinal) EVP_DecodeFinal = &::EVP_DecodeFinal;
	decltype(&::EVP_DecodeInit) EVP_DecodeInit = &::EVP_DecodeInit;
	decltype(&::EVP_DecodeUpdate) EVP_DecodeUpdate = &::EVP_DecodeUpdate;
	decltype(&::EVP_DigestFinal_ex) EVP_DigestFinal_ex = &::EVP_DigestFinal_ex;
	decltype(&::EVP_DigestInit_ex) EVP_DigestInit_ex = &::EVP_DigestInit_ex;
	decltype(&::EVP_DigestUpdate) EVP_DigestUpdate = &::EVP_DigestUpdate;
	decltype(&::EVP_ENCODE_CTX_free) EVP_ENCODE_CTX_free = &::EVP_ENCODE_CTX_free;
	decltype(&::EVP_ENCODE_CTX_new) EVP_ENCODE_CTX_new = &::EVP_ENCODE_CTX_new;
	// Writes 4 characters for every 3 bytes begun, then a zero byte: 4 bytes need room for 8 + 1.
	decltype(&::EVP_EncodeBlock) EVP_EncodeBlock = &::EVP_EncodeBlock;
	decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free = &::EVP_MD_CTX_free;
	decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new = &::EVP_MD_CTX_new;
	decltype(&::EVP_md5) EVP_md5 = &::EVP_md5;
	decltype(&::EVP_sha1) EVP_sha1 = &::EVP_sha1;
};

} // namespace Kalvoren
