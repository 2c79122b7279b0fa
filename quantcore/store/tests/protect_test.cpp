// Protection: block sizes and keys, the password hash and full protection.

#include <gtest/gtest.h>

#include "quantcore/store/ansi_text.h"
#include "quantcore/store/archive_io.h"
#include "quantcore/store/formula_protect.h"
#include "store_fixture.h"

using namespace store_test;
using quantcore::archive_exception;
using quantcore::BinaryInArchive;
using quantcore::BinaryOutArchive;

namespace {
// Writes one block and returns the count at its front. The payload's contents do not matter, just
// its length.
int32_t blockCount(size_t payload) {
    BinaryOutArchive out(false);
    std::vector<uint8_t> p(payload, 0x41);
    quantcore::write_block(out, "0123456789ABCDEF", p.data(), p.size());
    int32_t n;
    std::memcpy(&n, out.data().data(), 4);
    // Exactly as many bytes as the count says must follow it. The max covers an empty block, which
    // has a count and no data.
    EXPECT_EQ(out.data().size(), 4u + static_cast<size_t>(std::max(n, 0)));
    return n;
}

// The bytes of the five blocks of a record (everything after the four words).
std::vector<uint8_t> sourceBlockOf(const CFormula& f) {
    BinaryOutArchive out(false);
    auto p = quantcore::text_payload(f.m_strSource);
    // The key comes from the record itself. Records with the same source text therefore give
    // different bytes just when their keys differ.
    quantcore::write_block(out, quantcore::block_key(f), p.data(), p.size());
    return out.data();
}
}  // namespace

TEST(Protection, BlockSizesArePaddedToSixteen) {
    EXPECT_EQ(blockCount(0), 0);
    // The payload gets a four-byte length in front and is then padded to a multiple of 16: 12 + 4
    // fills one cipher block, 13 + 4 = 17 needs two, and 28 + 4 fills two exactly.
    EXPECT_EQ(blockCount(12), 16);
    EXPECT_EQ(blockCount(13), 32);
    EXPECT_EQ(blockCount(28), 32);
}

TEST(Protection, KeyDependsOnIdentityOnly) {
    auto a = filledRecord(0, L"A");
    auto b = filledRecord(0, L"B");
    // Both records have the same source, so the difference comes from the name alone.
    EXPECT_NE(sourceBlockOf(*a), sourceBlockOf(*b));
    auto c = filledRecord(0, L"A");
    // Description, pinyin and group may be edited without changing the key, so blocks stay
    // readable after such an edit. The user id below does take part.
    c->m_strDescription = L"其他";
    c->m_strPY = L"QT";
    c->m_strGroup = L"别组";
    EXPECT_EQ(sourceBlockOf(*a), sourceBlockOf(*c));
    auto d = filledRecord(0, L"A");
    d->m_dwUserID = 1;
    EXPECT_NE(sourceBlockOf(*a), sourceBlockOf(*d));
    EXPECT_EQ(quantcore::block_key(*a).size(), 16u);
}

TEST(Protection, ReaderBoundsEveryCount) {
    const std::string key = "0123456789ABCDEF";
    struct Row {
        // Each row breaks one rule alone. 512016 is a multiple of 16 with enough bytes behind it,
        // so its size must be the reason for refusal; 20 is small and has its bytes, but is not a
        // multiple of 16.
        int32_t count;
        size_t bytes;
    } rows[] = {{512016, 600000}, {20, 32}};  // beyond the work area; not whole cipher blocks
    for (const auto& row : rows) {
        BinaryOutArchive out(false);
        out.i32(row.count);
        std::vector<uint8_t> filler(row.bytes, 1);
        out.bytes(filler.data(), filler.size());
        // The reader works on the writer's buffer, so out must stay alive and unchanged while in
        // is used.
        BinaryInArchive in(out.data().data(), out.data().size(), false);
        std::vector<uint8_t> payload;
        EXPECT_THROW(quantcore::read_block(in, key, payload), archive_exception) << row.count;
    }
    // A decrypted length beyond the block is refused: encrypt a block, then
    // read it with another key so that its length word is garbage.
    BinaryOutArchive out(false);
    std::vector<uint8_t> p(100, 7);
    // Key and payload are fixed, so the garbage length seen under the other key is the same on
    // each run.
    quantcore::write_block(out, key, p.data(), p.size());
    BinaryInArchive in(out.data().data(), out.data().size(), false);
    std::vector<uint8_t> payload;
    EXPECT_THROW(quantcore::read_block(in, "FEDCBA9876543210", payload), archive_exception);
    // A count of 0 or less leaves the member as it is.
    BinaryOutArchive empty(false);
    empty.i32(-5);
    BinaryInArchive e(empty.data().data(), empty.data().size(), false);
    // False tells the caller that no payload was read.
    EXPECT_FALSE(quantcore::read_block(e, key, payload));
}

TEST(Protection, PasswordHash) {
    std::string base(45, 'x');
    // The texts agree in their first 45 bytes and differ in the 46th, which no longer enters the
    // hash.
    EXPECT_EQ(quantcore::password_hash(base + "a"), quantcore::password_hash(base + "b"));
    EXPECT_NE(quantcore::password_hash("abc"), quantcore::password_hash("abd"));
    CIndicator f;
    // A new record has no password hash, so it asks for no password.
    EXPECT_FALSE(f.is_need_password());
    f.m_dwKey = quantcore::password_hash(quantcore::wstring2string(L"密码"));
    EXPECT_TRUE(f.is_need_password());
    EXPECT_FALSE(f.verify_password(L"密"));
    EXPECT_TRUE(f.verify_password(L"密码"));  // converted to GBK before hashing
}

TEST(Protection, FullProtection) {
    CIndicator f;
    f.set_full_crypt();
    // Full protection means stored code without source text. Here the source is empty but no code
    // has been stored yet, so setting it has no visible effect until EncodeCode runs.
    EXPECT_FALSE(f.is_full_crypt());  // no stored code
    tagCODE code{1, 2};
    f.EncodeCode(&code, 1);
    EXPECT_TRUE(f.is_full_crypt());
    CIndicator g;
    g.EncodeCode(&code, 1);
    g.m_strSource = L"X:C;";
    // The source is still present, so this record does not count as protected. Marking it as cloud
    // is enough by itself, even with the source in place.
    EXPECT_FALSE(g.is_full_crypt());
    g.set_cloud(true);
    EXPECT_TRUE(g.is_full_crypt());
}

TEST(Protection, XorDescrambler) {
    quantcore::CEncryptXOR x;
    x.set_key(0x04030201);
    const uint8_t in[] = {0x10, 0x20, 0x30, 0x40, 0x50};
    auto out = x.decrypt(in, sizeof in);
    // The key is used from its lowest byte up, 01 02 03 04, and starts over after four: 0x10 ^
    // 0x01 = 0x11, 0x40 ^ 0x04 = 0x44, and the fifth byte meets 0x01 again, giving 0x51.
    EXPECT_EQ(out, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x51}));
    EXPECT_EQ(quantcore::CEncryptXOR::instance().key(), quantcore::password_hash(""));
}
