// The verification-code picture: glyph store streams, the bitmap file and
// the code it stands for.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "captcha/captcha_maker.h"
#include "captcha/font_file.h"

namespace {

std::string readAll(const std::filesystem::path& file) {
    std::ostringstream text;
    // Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty text, so
    // a missing picture shows up as a wrong size.
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

std::uint32_t le(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    // Works from the highest byte down: 76 14 00 00 gives 0x1476, which is 5238. The cast to an
    // unsigned byte stops values from 0x80 up from being sign-extended over the higher bits.
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

class Captcha : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name in the file name keeps tests that run side by side from overwriting each
        // other's picture.
        file_ = std::filesystem::temp_directory_path() /
                ("capt-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".bmp");
        CaptchaMaker::set_clock([this] { return now_; });
    }
    void TearDown() override {
        // The clock is shared by all makers and the one set in SetUp points into this fixture, so
        // it must be replaced before the fixture is destroyed.
        CaptchaMaker::set_clock([] { return std::time(nullptr); });
        std::filesystem::remove(file_);
    }
    std::string make(const CaptchaSettings& settings) {
        // A new maker for each call, so nothing carried inside a maker can explain equal or
        // different results; the clock and the settings are the inputs.
        CaptchaMaker maker;
        maker.configure(settings);
        std::string code;
        maker.generate(file_, code);
        return code;
    }

    std::filesystem::path file_;
    std::time_t now_ = 1765418400;
};

TEST(FontFile, CellsBecomeRunLengthStreams) {
    libCapt::FontFile store;
    store.create(2);
    // 4 x 4: row 0 empty, row 1 "..#.", row 2 "#...", row 3 empty; ink 255 is darkness 0, 15 is darkness 15.
    const std::vector<std::uint8_t> cell = {0, 0, 0, 0, 0, 0, 255, 0, 15, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(store.addGlyph('7', cell, 4));
    // The length is given because the stream contains a zero byte, at which a string built from
    // the bare literal would end.
    EXPECT_EQ(store.stream(0), std::string("\x80\xFE\x00\x80\x0F\x81", 6));
    ASSERT_TRUE(store.addGlyph('7', std::vector<std::uint8_t>(16, 0), 4));
    // Adding a character again uses no new entry: the newest glyph becomes variant 0 and the
    // former one moves to variant 1. That is why two entries hold three glyphs below.
    EXPECT_EQ(store.variants(0), 2);
    EXPECT_EQ(store.stream(0), std::string("\x81", 1)) << "an empty cell is only its end";
    EXPECT_EQ(store.stream(0, 1), std::string("\x80\xFE\x00\x80\x0F\x81", 6)) << "older variants stay linked";
    ASSERT_TRUE(store.addGlyph('8', cell, 4));
    EXPECT_FALSE(store.addGlyph('9', cell, 4)) << "no free entry";
    EXPECT_EQ(store.entries(), 2u);
    EXPECT_EQ(store.glyphs(), 3u);

    // Many glyphs grow the buffer past its first kilobyte; streams survive.
    libCapt::FontFile big;
    big.create(300);
    std::vector<std::uint8_t> full(44 * 44, 1);
    for (std::uint16_t c = 0; c < 300; ++c) ASSERT_TRUE(big.addGlyph(c, full, 44)) << c;
    // Each of the 44 rows takes its 44 inked cells and one byte more, 1980 bytes in all.
    EXPECT_EQ(big.stream(299).size(), 44u * 45u);
    EXPECT_EQ(big.stream(0).front(), 15);

    // Both capacities leave a store that takes no glyph, so the refusal shows at the first
    // addGlyph.
    for (std::size_t capacity : {0u, 65535u}) {
        libCapt::FontFile none;
        none.create(capacity);
        EXPECT_FALSE(none.addGlyph('1', cell, 4)) << capacity;
    }
}

TEST_F(Captcha, LoginPictureIsAGreyBitmapOfFourDigits) {
    const std::string code = make(loginCaptchaSettings());
    ASSERT_EQ(code.size(), 4u);
    for (char c : code) EXPECT_TRUE(c >= '0' && c <= '9') << code;

    const std::string file = readAll(file_);
    // 54 header bytes and 72 x 24 pixels of 3 bytes: 54 + 5184 = 5238. A row is 216 bytes, a
    // multiple of four, so the format adds no padding.
    ASSERT_EQ(file.size(), 5238u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(le(file, 2, 4), 5238u);
    EXPECT_EQ(le(file, 10, 4), 54u);
    EXPECT_EQ(le(file, 14, 4), 40u);
    EXPECT_EQ(le(file, 18, 4), 72u);
    EXPECT_EQ(le(file, 22, 4), 24u);
    EXPECT_EQ(le(file, 26, 2), 1u);
    EXPECT_EQ(le(file, 28, 2), 24u);
    int dark = 0;
    // Steps pixel by pixel, which works because the rows have no padding. Equal blue, green and
    // red make a grey, and multiples of 16 leave sixteen possible levels.
    for (std::size_t i = 54; i < file.size(); i += 3) {
        const auto grey = static_cast<std::uint8_t>(file[i]);
        EXPECT_EQ(grey % 16, 0) << i;
        EXPECT_EQ(file[i + 1], file[i]);
        EXPECT_EQ(file[i + 2], file[i]);
        dark += grey < 128;
    }
    EXPECT_GT(dark, 40) << "the digits are drawn";
}

TEST_F(Captcha, TheSameSecondGivesTheSamePicture) {
    const std::string first = make(loginCaptchaSettings());
    const std::string picture = readAll(file_);
    EXPECT_EQ(make(loginCaptchaSettings()), first);
    EXPECT_EQ(readAll(file_), picture);
    bool differs = false;
    // One later second might happen to give an equal picture, so up to five are tried and one
    // difference is enough.
    for (int s = 1; s <= 5 && !differs; ++s) {
        now_ += 1;
        make(loginCaptchaSettings());
        differs = readAll(file_) != picture;
    }
    EXPECT_TRUE(differs);
}

TEST_F(Captcha, OneCharacterSetRepeatsItAndAnUnwritableFileStillGivesTheCode) {
    CaptchaSettings settings = loginCaptchaSettings();
    settings.character_set = "7";
    EXPECT_EQ(make(settings), "7777");

    // Built by hand because make writes to the fixture's own file, and this path must fail.
    CaptchaMaker maker;
    maker.configure(loginCaptchaSettings());
    std::string code;
    maker.generate(std::filesystem::temp_directory_path() / "no-such-folder" / "capt.bmp", code);
    EXPECT_EQ(code.size(), 4u);

    // With nothing to choose from the code is empty, yet the picture file has its full size.
    settings.character_set.clear();
    EXPECT_EQ(make(settings), "") << "no character to choose";
    EXPECT_EQ(readAll(file_).size(), 5238u);
}

// The login dialog's picture comes from memory: the same bytes as the file,
// for the same code.
TEST_F(Captcha, ThePictureInMemoryIsTheFilesPicture) {
    const std::string fromFile = make(loginCaptchaSettings());
    CaptchaMaker maker;
    maker.configure(loginCaptchaSettings());
    std::string code;
    // The clock has not moved since the file was made, so this second maker must arrive at the
    // same code and the same bytes.
    const std::string picture = maker.generate(code);
    EXPECT_EQ(code, fromFile);
    EXPECT_EQ(picture, readAll(file_));
}

}  // namespace
