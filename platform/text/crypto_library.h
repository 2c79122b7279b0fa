// OpenSSL's libcrypto, opened on the first digest or cipher a program makes.
//
// libcrypto is a large library whose thousands of symbols are all bound when
// it is loaded; a program that links it pays for that at its start, though
// most make their first digest long after their window is up.
#pragma once

#include <openssl/evp.h>

namespace plat::text::detail {

// libcrypto's functions that the digests and ciphers call.
struct CryptoLibrary {
    decltype(&::EVP_md5) md5;
    decltype(&::EVP_Digest) digest;
    decltype(&::EVP_aes_128_cbc) aes128Cbc;
    decltype(&::EVP_CIPHER_CTX_new) cipherNew;
    decltype(&::EVP_CIPHER_CTX_free) cipherFree;
    decltype(&::EVP_CipherInit_ex) cipherInit;
    decltype(&::EVP_CIPHER_CTX_set_padding) cipherSetPadding;
    decltype(&::EVP_CipherUpdate) cipherUpdate;
    decltype(&::EVP_CipherFinal_ex) cipherFinal;
};

// The functions, libcrypto opened on the first call (from any thread); null
// when it cannot be opened or lacks one of them (said once on stderr).
const CryptoLibrary* cryptoLibrary();

}  // namespace plat::text::detail
