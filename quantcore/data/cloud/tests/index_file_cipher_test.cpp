// Stored index files: layout, round trip, other versions, corrupt files.
#include "quantcore/data/cloud/index_file_cipher.h"

#include <fstream>
#include <iterator>

#include <openssl/evp.h>

#include "cloud_fixture.h"
#include "testkit/support/file_size_limit.h"

namespace cloud_test {
namespace {

// Reads and writes whole files as raw bytes in the test folder, so tests can compare stored files
// and damage them byte by byte.
class IndexFiles : public LocalService {
protected:
    std::string write(const std::string& name, const std::string& bytes) {
        const auto p = folder_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(IndexFiles, SizesAndRoundTrip) {
    // A stored file is an 8-byte header plus cipher blocks of 16 bytes, which hold a 4-byte length
    // word and the data. For 12 bytes, 4 + 12 = 16 fills one block, giving 8 + 16 = 24; for 13
    // bytes, 17 needs two blocks, giving 40. Empty data still takes one block.
    const std::pair<size_t, size_t> cases[] = {{12, 24}, {28, 40}, {0, 24}, {13, 40}};
    for (auto [plain, stored] : cases) {
        std::string bytes;
        for (size_t i = 0; i < plain; ++i) bytes += static_cast<char>(i * 37 + 1);
        const std::string src = write("src", bytes), dst = (folder_ / "dst").string();
        quantcore::encrypt_index_file(dst, src);
        EXPECT_EQ(read(dst).size(), stored) << plain;
        // An empty string is found in any text and a very short one could turn up by chance, so
        // only longer data is searched for.
        if (plain > 4) { EXPECT_EQ(read(dst).find(bytes), std::string::npos) << "stored in the clear"; }
        // Starting at -1 shows that the call sets the size, also for empty data, where the result
        // is a non-null pointer with size 0.
        int size = -1;
        auto out = quantcore::decrypt_index_file(size, dst);
        ASSERT_TRUE(out) << plain;
        EXPECT_EQ(std::string(out.get(), static_cast<size_t>(size)), bytes);
    }
}

TEST_F(IndexFiles, KeyOfVersion) {
    std::string current, other, untouched = "same";
    quantcore::make_index_file_key(quantcore::kIndexFileVersion, current);
    quantcore::make_index_file_key(7, other);
    EXPECT_EQ(current.size(), 32u);
    EXPECT_EQ(current.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(current, other);
    // A file of another version is deciphered with that version's key.
    const std::string src = write("src", "formula bytes"), dst = (folder_ / "dst").string();
    quantcore::encrypt_index_file(dst, src);
    int size = 0;
    auto plain = quantcore::decrypt_index_file(size, dst);
    ASSERT_TRUE(plain);
    std::string stored = read(dst);
    // The first four bytes hold the version, low byte first, so this turns the file into version 7
    // without touching its cipher text.
    stored[0] = 7, stored[1] = stored[2] = stored[3] = 0;
    write("v7", stored);
    auto garbled = quantcore::decrypt_index_file(size, (folder_ / "v7").string());
    // With the wrong key the length word is garbled too. Decryption may then refuse the file or
    // return other bytes, and both outcomes are accepted.
    if (garbled) { EXPECT_NE(std::string(garbled.get(), size), "formula bytes"); }
}

TEST_F(IndexFiles, CorruptFilesGiveNothing) {
    const std::string src = write("src", std::string(40, 'x')), dst = (folder_ / "dst").string();
    quantcore::encrypt_index_file(dst, src);
    const std::string good = read(dst);
    // Overwrites the cipher length n, stored low byte first at offset 4; 20 becomes the bytes 20,
    // 0, 0, 0.
    auto withN = [&](uint32_t n) {
        std::string s = good;
        for (int i = 0; i < 4; ++i) s[4 + i] = static_cast<char>(n >> (8 * i));
        return s;
    };
    // The 40 data bytes make 44 with the length word, so n is 48 and the file has 56 bytes.
    // Cutting 16 leaves fewer bytes than n claims. 0x7FFFFFF0 is a multiple of 16, so only a
    // comparison with the file's size can reject it.
    const std::pair<const char*, std::string> cases[] = {
        {"short header", good.substr(0, 6)},     {"cut cipher", good.substr(0, good.size() - 16)},
        {"n not whole blocks", withN(20)},       {"n zero", withN(0)},
        {"n beyond file", withN(0x7FFFFFF0)},    {"empty", ""}};
    for (const auto& [what, bytes] : cases) {
        // A nonzero start shows that a refused file resets the size to 0.
        int size = 5;
        EXPECT_FALSE(quantcore::decrypt_index_file(size, write("bad", bytes))) << what;
        EXPECT_EQ(size, 0) << what;
    }
    // A well-enciphered block whose length word claims more than it holds.
    std::string key;
    quantcore::make_index_file_key(quantcore::kIndexFileVersion, key);
    // The first byte makes the length word 100, while only 12 bytes follow it in the block.
    unsigned char plain[16] = {100}, cipher[32];
    const unsigned char iv[16] = {};
    int len = 0, tail = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // AES-128 takes 16 bytes of key, so the first half of the 32-character key text is what counts
    // here.
    EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), iv);
    // Without padding one block enciphers to exactly 16 bytes, matching the n of 16 put in the
    // header; padding would add a second block.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, cipher, &len, plain, 16);
    EVP_EncryptFinal_ex(ctx, cipher + len, &tail);
    EVP_CIPHER_CTX_free(ctx);
    std::string long_length = withN(16).substr(0, 8) + std::string(reinterpret_cast<char*>(cipher), 16);
    int size = 5;
    EXPECT_FALSE(quantcore::decrypt_index_file(size, write("long", long_length)));
    EXPECT_FALSE(quantcore::decrypt_index_file(size, (folder_ / "absent").string()));
    EXPECT_FALSE(quantcore::encrypt_index_file((folder_ / "never").string(), (folder_ / "absent").string()));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "never"));

    // A full disk leaves the stored file as it was and no temporary.
    const std::string big = write("plain", std::string(4096, 'f'));
    const std::string stored = (folder_ / "kept.dat").string();
    ASSERT_TRUE(quantcore::encrypt_index_file(stored, write("small", "MA")));
    const auto kept = std::filesystem::file_size(stored);
    {
        // The limit is the size of the stored small file, 24 bytes, while the big one needs 8 +
        // 4112 = 4120. The inner scope ends the limit before the folder is checked.
        testkit::FileSizeLimit full(kept);
        EXPECT_FALSE(quantcore::encrypt_index_file(stored, big));
    }
    EXPECT_EQ(std::filesystem::file_size(stored), kept);
    for (const auto& e : std::filesystem::directory_iterator(folder_))
        EXPECT_NE(e.path().filename().string().rfind(".kept.dat.", 0), 0u) << e.path();
}

}  // namespace
}  // namespace cloud_test
