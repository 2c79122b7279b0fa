/*
 * Checks how a character format is packed into a 92-byte record and read back. One test compares
 * chosen offsets with their expected bytes and then makes the round trip. The others cover a face
 * name that is too long and records of the wrong length.
 */
#include "core/char_format.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(CharFormat, PacksTheWindowsLayoutByteForByte) {
    ui::CharFormat f;
    f.mask = ui::CFM_BOLD | ui::CFM_COLOR | ui::CFM_FACE | ui::CFM_SIZE;
    f.effects = ui::CFE_BOLD;
    f.height = 180;
    // Negative to show the two's complement form: -20 is 0xFFFFFFEC, stored low byte first as EC
    // FF FF FF.
    f.offset = -20;
    f.textColor = 0x00FF0000;  // blue
    f.charSet = ui::GB2312_CHARSET;
    f.pitchAndFamily = 0x31;
    f.faceName = L"宋体";
    const ui::CharFormatBytes b = ui::PackCharFormat(f);

    const struct {
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    } fields[] = {
        {0, {92, 0, 0, 0}},
        {4, {0x01, 0x00, 0x00, 0xE0}},
        {8, {1, 0, 0, 0}},
        {12, {180, 0, 0, 0}},
        {16, {0xEC, 0xFF, 0xFF, 0xFF}},
        {20, {0x00, 0x00, 0xFF, 0x00}},
        {24, {134, 0x31}},
        {26, {0x8B, 0x5B, 0x53, 0x4F, 0, 0}},  // U+5B8B U+4F53 NUL
        {90, {0, 0}},
    };
    for (const auto& field : fields)
        for (std::size_t i = 0; i < field.bytes.size(); ++i)
            EXPECT_EQ(field.bytes[i], b[field.offset + i]) << "offset " << field.offset + i;

    EXPECT_EQ(f, ui::UnpackCharFormat(b));
}

TEST(CharFormat, FaceNameKeepsThirtyOneUnits) {
    ui::CharFormat f = ui::DefaultCharFormat();
    // The name field holds 32 units, bytes 26 to 89, and the last is kept for the NUL, so 31 of
    // the 40 remain.
    f.faceName = std::wstring(40, L'字');
    const auto back = ui::UnpackCharFormat(ui::PackCharFormat(f));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::wstring(31, L'字'), back->faceName);
}

TEST(CharFormat, ShortRecordsGiveTheDefaultFormat) {
    ui::CharFormat italic;
    italic.effects = ui::CFE_ITALIC;
    const ui::CharFormatBytes full = ui::PackCharFormat(italic);
    // 91 is one byte short of a full record.
    for (std::size_t size : {std::size_t{0}, std::size_t{4}, std::size_t{91}}) {
        std::vector<std::uint8_t> bytes(full.begin(), full.begin() + static_cast<long>(size));
        EXPECT_FALSE(ui::UnpackCharFormat(bytes)) << size;
        EXPECT_EQ(ui::DefaultCharFormat(), ui::UnpackCharFormatOrDefault(bytes)) << size;
    }
    // An extra byte at the end is ignored, so the italic effect still comes through.
    std::vector<std::uint8_t> longer(full.begin(), full.end());
    longer.push_back(0x7F);
    EXPECT_EQ(ui::CFE_ITALIC, ui::UnpackCharFormatOrDefault(longer).effects);

    const ui::CharFormat d = ui::DefaultCharFormat();
    EXPECT_EQ(L"宋体", d.faceName);
    EXPECT_EQ(240, d.height);
    EXPECT_EQ(0u, d.effects);
}

}  // namespace
