/*
 * Loads libcrypto at run time and fills a single table of function pointers for the digest and
 * cipher code. cryptoLibrary() runs open() once; open() loads the library and has find() resolve
 * each name into its field. The outcome, table or null, is kept for later calls, so a failed load
 * is not tried again.
 */
#include "crypto_library.h"

#include <cstdio>
#include <dlfcn.h>

#include <openssl/opensslv.h>

namespace plat::text::detail {
namespace {

// Two levels are needed: the outer macro expands its argument before the inner one quotes it, so a
// version of 3 gives "3" and not the macro's name.
#define TALVOR_STRINGIFY_(x) #x
#define TALVOR_STRINGIFY(x) TALVOR_STRINGIFY_(x)
// The library the headers compiled against belong to.
constexpr const char* kLibrary = "libcrypto.so." TALVOR_STRINGIFY(OPENSSL_SHLIB_VERSION);

template <typename Function>
bool find(void* handle, const char* name, Function& into) {
    into = reinterpret_cast<Function>(::dlsym(handle, name));
    return into != nullptr;
}

const CryptoLibrary* open() {
    // Kept open for the process's life: contexts made from it may outlive
    // any one caller.
    void* handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        std::fprintf(stderr, "cannot load %s: %s\n", kLibrary, why != nullptr ? why : "unknown error");
        return nullptr;
    }
    static CryptoLibrary library{};
    // The chain stops at the first missing name and leaves later fields null, so the table is
    // handed out only when complete.
    const bool complete = find(handle, "EVP_md5", library.md5) && find(handle, "EVP_Digest", library.digest) &&
                          find(handle, "EVP_aes_128_cbc", library.aes128Cbc) &&
                          find(handle, "EVP_CIPHER_CTX_new", library.cipherNew) &&
                          find(handle, "EVP_CIPHER_CTX_free", library.cipherFree) &&
                          find(handle, "EVP_CipherInit_ex", library.cipherInit) &&
                          find(handle, "EVP_CIPHER_CTX_set_padding", library.cipherSetPadding) &&
                          find(handle, "EVP_CipherUpdate", library.cipherUpdate) &&
                          find(handle, "EVP_CipherFinal_ex", library.cipherFinal);
    if (!complete) {
        std::fprintf(stderr, "%s lacks a digest or cipher function\n", kLibrary);
        return nullptr;
    }
    return &library;
}

}  // namespace

const CryptoLibrary* cryptoLibrary() {
    static const CryptoLibrary* const library = open();
    return library;
}

}  // namespace plat::text::detail
