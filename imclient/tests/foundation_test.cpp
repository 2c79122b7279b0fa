// The client's small file, folder and text helpers.
#include "core/foundation.h"

#include <regex>

#include <gtest/gtest.h>

#include "temp_folder.h"
#include "text/text.h"

namespace imtest {
namespace {

// Both slashes end a folder name, so the dot in "dir.v2/noext" does not count. The dot belongs to
// the result: "trailing." gives "." while a name without a dot gives an empty text.
TEST(Foundation, FileExtensionIsTheTextFromTheLastDotOfTheName) {
    const struct {
        const wchar_t* path;
        const wchar_t* extension;
    } cases[] = {
        {L"a/b/photo.JPG", L".JPG"}, {L"archive.tar.gz", L".gz"}, {L"noext", L""},
        {L"dir.v2/noext", L""},      {L"dir.v2\\file.png", L".png"}, {L"trailing.", L"."},
    };
    for (const auto& c : cases) EXPECT_EQ(GetFileExtension(c.path), c.extension) << plat::text::toUtf8(c.path);
}

TEST(Foundation, SplitKeepsNonEmptyPiecesInOrder) {
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> pieces;
    } cases[] = {
        {L"a;b;c", {L"a", L"b", L"c"}}, {L";;a;;b;", {L"a", L"b"}}, {L"", {}}, {L";", {}}, {L"only", {L"only"}},
    };
    // One list serves all rows and starts with a stale entry, so each call has to replace the
    // content and not append to it. The rows with no pieces must leave it empty.
    std::vector<std::wstring> pieces{L"stale"};
    for (const auto& c : cases) {
        SplitString(c.text, L';', pieces);
        EXPECT_EQ(pieces, c.pieces) << plat::text::toUtf8(c.text);
    }
}

// Letters, digits and "-_.~" stay as they are; other characters become the upper-case hex of their
// UTF-8 bytes, so one Chinese character turns into three escapes, and a blank into %20, not "+".
TEST(Foundation, QueryValuesArePercentEncodedAsUtf8) {
    const struct {
        const wchar_t* text;
        const char* encoded;
    } cases[] = {
        {L"abc-_.~09", "abc-_.~09"},
        {L"a b&c=d", "a%20b%26c%3Dd"},
        {L"中", "%E4%B8%AD"},
        {L"/?#", "%2F%3F%23"},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.text), c.encoded);
}

TEST(Foundation, OnlyPlainFileNamesAreAccepted) {
    // Dots are harmless inside a longer name; only "." and ".." as the whole name stand for
    // folders.
    for (const wchar_t* good : {L"a.png", L"头像.jpg", L"..a", L"a..b"}) EXPECT_TRUE(IsPlainFileName(good));
    for (const wchar_t* bad : {L"", L".", L"..", L"../x", L"a/b", L"a\\b", L"/etc"}) EXPECT_FALSE(IsPlainFileName(bad));
    // The length is given because a plain literal would end at the zero character; the name has to
    // be refused although its visible part "a" is fine.
    EXPECT_FALSE(IsPlainFileName(std::wstring_view(L"a\0b", 3)));
}

TEST(Foundation, UuidsAreLowerCaseAndNew) {
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    const std::string first = plat::text::toUtf8(NewUuidString());
    EXPECT_TRUE(std::regex_match(first, form)) << first;
    EXPECT_NE(NewUuidString(), NewUuidString());
}

TEST(Foundation, FoldersAndSizes) {
    TempFolder folder;
    const auto deep = folder.path() / "a" / "b" / "c";
    EXPECT_TRUE(CreateDirectoryTree(deep));
    EXPECT_TRUE(CreateDirectoryTree(deep));  // already there
    // The parent is a regular file here, so no folder can be made below it.
    EXPECT_FALSE(CreateDirectoryTree(folder.write("file", "x") / "below"));
    std::uint64_t size = 99;
    EXPECT_TRUE(GetPathFileSize(folder.write("five", "12345"), size));
    EXPECT_EQ(size, 5u);
    // size still holds 5 from the call before, so the 0 afterwards shows that a failure resets it.
    EXPECT_FALSE(GetPathFileSize(folder.path() / "missing", size));
    EXPECT_EQ(size, 0u);
    // The two folders differ in form: the temporary folder has no slash at its end, the user data
    // folder has one. Code that joins names by plain text depends on this.
    EXPECT_NE(GetSystemTempFolder().string().back(), '/');
    const std::string data = GetUserDataFolder().string();
    EXPECT_EQ(data.back(), '/');
    EXPECT_NE(data.find("talvor/QirvoIM"), std::string::npos);
}

TEST(Foundation, CopyAndDeleteFilesAndFoldersSilently) {
    TempFolder folder;
    folder.write("tree/a.txt", "A");
    folder.write("tree/sub/b.txt", "B");
    const auto copy = folder.path() / "copy";
    // The target does not exist yet, so it becomes the copy itself: the file lands in copy/sub and
    // not in copy/tree/sub.
    EXPECT_TRUE(CopyPathSilently(folder.path() / "tree", copy));
    EXPECT_TRUE(PathExists(copy / "sub" / "b.txt"));
    folder.write("tree/a.txt", "A2");
    EXPECT_TRUE(CopyPathSilently(folder.path() / "tree" / "a.txt", copy / "a.txt"));  // replaced
    std::uint64_t size = 0;
    ASSERT_TRUE(GetPathFileSize(copy / "a.txt", size));
    // Two bytes are the new "A2"; the old "A" would give 1.
    EXPECT_EQ(size, 2u);
    EXPECT_FALSE(CopyPathSilently(folder.path() / "missing", copy / "x"));
    EXPECT_TRUE(DeletePathSilently(copy));
    EXPECT_FALSE(PathExists(copy));
    // Deleting what is already gone counts as a failure, not as done.
    EXPECT_FALSE(DeletePathSilently(copy));
    EXPECT_FALSE(PathExists({}));
}

}  // namespace
}  // namespace imtest
