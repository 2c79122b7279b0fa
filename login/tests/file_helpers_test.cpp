/*
 * Checks the small helpers the launcher leans on: percent-encoding into a growable buffer, system
 * error texts, the free-space rule, folder creation and picture loading. The encoder and number
 * checks run on plain values. The folder and picture checks work on real files under the fixture's
 * dir_, with paths turned from UTF-8 to wide strings on the way in.
 */
#include "file_helpers.h"

#include <cerrno>
#include <sys/stat.h>

#include "free_space.h"
#include "login_log.h"
#include "temp_folder.h"

namespace {

using login::test::TempFolderTest;

TEST(UrlEncodeComponent, EncodesEveryByteOutsideTheUnreservedSet) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"a b&c", "a%20b%26c"},
        {"\xC4\xE3", "%C4%E3"},
        {"AZaz09-_.!~*'()", "AZaz09-_.!~*'()"},
        {"p=1?x/y+z", "p%3D1%3Fx%2Fy%2Bz"},
        {std::string("\x00\x7F\xFF", 3), "%00%7F%FF"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlEncodeComponent(c.in), c.out) << c.in;
}

TEST(UrlEncodeComponent, BufferDoublesFromSixteen) {
    GrowableBuffer out;
    // One byte more than the first block of 16: the second growth gives 32, and the text must
    // survive it.
    const std::string text(17, 'a');
    UrlEncodeComponent(text.data(), text.size(), out);
    EXPECT_EQ(out.bytes(), text);
    EXPECT_EQ(out.capacity(), 32u);
}

// A buffer that cannot grow past its first block drops what finds no room.
class TinyBuffer : public GrowableBuffer {
    // The post-increment lets the first call through and refuses later ones, so capacity stays at
    // 16 and 4 of the 20 bytes below are lost.
    bool Grow() override { return grown_++ == 0 && GrowableBuffer::Grow(); }
    int grown_ = 0;
};

TEST(UrlEncodeComponent, BytesWithoutRoomAreDropped) {
    TinyBuffer out;
    const std::string text(20, 'b');
    UrlEncodeComponent(text.data(), text.size(), out);
    EXPECT_EQ(out.bytes(), std::string(16, 'b'));
}

TEST(SystemErrorText, KnownCodeHasTextUnknownCodeIsEmpty) {
    EXPECT_FALSE(SystemErrorText(ENOENT).empty());
    EXPECT_TRUE(SystemErrorText(987654).empty());
}

TEST(FreeSpace, NeedsOneHundredWholeMegabytes) {
    constexpr std::uint64_t mb = 1024 * 1024;
    // 99 MB plus 99 hundredths of another must fail: the megabytes are not rounded up.
    const std::pair<std::uint64_t, bool> cases[] = {
        {100 * mb, true}, {100 * mb - 1, false}, {99 * mb + mb * 99 / 100, false},
        {0, false}, {std::uint64_t{1} << 40, true}};
    for (const auto& [bytes, ok] : cases) EXPECT_EQ(HasEnoughFreeSpace(bytes), ok) << bytes;
}

using FolderHelpers = TempFolderTest;

TEST_F(FolderHelpers, CreateDirectoryTreeMakesMissingParents) {
    const std::wstring deep = Utf8ToWide((dir_ / "a" / "b" / "c").string());
    EXPECT_TRUE(CreateDirectoryTree(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_TRUE(CreateDirectoryTree(deep));  // already there
}

TEST_F(FolderHelpers, CreateDirectoryTreeFailsWithoutSeparatorOrOverAFile) {
    EXPECT_FALSE(CreateDirectoryTree(L"no-such-folder-here"));
    put("plain", "x");
    EXPECT_FALSE(CreateDirectoryTree(Utf8ToWide((dir_ / "plain" / "sub").string())));
    EXPECT_FALSE(DirectoryExists(Utf8ToWide((dir_ / "plain").string())));
}

TEST_F(FolderHelpers, PictureFileLoadsBytesOrNull) {
    CPicFile pic;
    EXPECT_EQ(pic.Load(Utf8ToWide((dir_ / "missing.gif").string())), nullptr);
    // The explicit length keeps the zero byte and the byte after it; a plain literal would stop at
    // 6.
    const auto path = put("bg.gif", std::string("GIF89a\0\1", 8));
    const auto bytes = pic.Load(Utf8ToWide(path.string()));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->size(), 8u);
    EXPECT_EQ((*bytes)[0], 'G');
}

}  // namespace
