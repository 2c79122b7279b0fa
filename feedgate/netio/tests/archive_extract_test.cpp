// Unpacking of downloaded archives with the real 7za: nested archives
// unpack, and archives whose entries would leave the target folder or are
// links are refused without writing anything there, and so are archives
// that expand beyond their bound.

#include "feedgate/netio/archive_extract.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "feedgate/common/run_command.h"

namespace fs = std::filesystem;

namespace {

// The stream is closed when the function returns, so the bytes are on file before 7za is started
// on it. An existing file is overwritten.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A file that cannot be opened reads as an empty string, so a missing file fails a comparison with
// its expected content.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A tar holding one regular file under the given name, written by hand so
// that the name can be anything a hostile server might send.
std::string tarWith(const std::string& name, const std::string& content, char type = '0',
                    const std::string& link = "") {
    // One tar header block, zero filled. Each replace below must put in as many characters as it
    // takes out, or the later fields would shift. The name has to fit the 100 bytes before the
    // mode field.
    std::string header(512, '\0');
    header.replace(0, name.size(), name);
    // Writes width - 1 zero-padded octal digits and leaves the last byte of the field as the NUL
    // already there: octal(100, 8, 0644) writes "0000644".
    auto octal = [&](std::size_t at, std::size_t width, unsigned long value) {
        char field[32];
        std::snprintf(field, sizeof field, "%0*lo", static_cast<int>(width - 1), value);
        header.replace(at, width - 1, field);
    };
    // Mode, owner, group, size and modification time, at the offsets the tar format gives them.
    octal(100, 8, 0644);
    octal(108, 8, 0);
    octal(116, 8, 0);
    octal(124, 12, content.size());
    octal(136, 12, 0);
    header[156] = type;
    header.replace(157, link.size(), link);
    // The length 6 is given explicitly so that the NUL after "ustar" is copied too; as a plain C
    // string it would end after five characters and shorten the header by one.
    header.replace(257, 6, std::string("ustar\0", 6));
    header.replace(263, 2, "00");
    // The tar checksum counts its own field as eight spaces, so they are put in before summing,
    // and only after the other fields are final.
    header.replace(148, 8, "        ");
    unsigned long sum = 0;
    for (unsigned char c : header) sum += c;
    char field[8];
    std::snprintf(field, sizeof field, "%06lo", sum);
    // Six digits and a NUL replace seven of the eight spaces; the last space stays, as the format
    // expects.
    header.replace(148, 7, std::string(field, 6) + '\0');
    std::string out = header + content;
    // Pads the content to whole blocks of 512: with 7 bytes of content, 519 becomes 1024.
    out.resize((out.size() + 511) / 512 * 512, '\0');
    // Two zero blocks mark the end of a tar.
    out.append(1024, '\0');
    return out;
}

class ArchiveExtract : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so it needs a writable buffer; afterwards pattern
        // holds the name of the new folder.
        std::string pattern = (std::filesystem::temp_directory_path() / "talvor-unpack-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        target_ = dir_ / "target";
        fs::create_directories(target_);
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failed clean-up there and does not throw out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // bzip2 of a file named as the archive less ".bz2".
    fs::path bzip(const fs::path& file) {
        const fs::path bz2 = file.string() + ".bz2";
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this method
        // has to return a path.
        EXPECT_EQ(RunCommandAndWait({"7za", "a", "-tbzip2", "-y", "-bso0", bz2.string(), file.string()}), 0);
        return bz2;
    }
    std::string target() const { return target_.string() + "/"; }
    // The bounds as the cases show them: a fifth entry is refused, so is one entry of 5000 bytes,
    // while two entries of 3000 bytes pass.
    static constexpr ExpansionBound kSmall{4, 4096, 8192};
    std::vector<std::string> targetNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(target_)) names.push_back(e.path().filename().string());
        // directory_iterator gives no fixed order; sorting lets tests compare with a literal list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_, target_;
};

TEST_F(ArchiveExtract, UnpacksTheTwoNestedArchives) {
    writeFile(dir_ / "kld202402", tarWith("600000kld202402.dat", "records"));
    const fs::path outer = bzip(dir_ / "kld202402");
    // The first pass undoes the bzip2 layer and leaves the inner tar in the target folder; the
    // second unpacks that tar into the same folder.
    ASSERT_TRUE(ExtractArchive(outer.string(), target(), kSmall));
    EXPECT_EQ(targetNames(), std::vector<std::string>{"kld202402"});
    ASSERT_TRUE(ExtractArchive((target_ / "kld202402").string(), target(), kSmall));
    EXPECT_EQ(readFile(target_ / "600000kld202402.dat"), "records");
}

TEST_F(ArchiveExtract, RefusesEntriesThatLeaveTheFolderAndLinks) {
    struct Case {
        const char* name;
        std::string tar;
    };
    const Case cases[] = {
        {"parent folder", tarWith("../escaped.dat", "x")},
        {"absolute path", tarWith((dir_ / "absolute.dat").string(), "x")},
        {"sub-folder", tarWith("sub/inner.dat", "x")},
        {"symbolic link", tarWith("link.dat", "", '2', "/etc/passwd")},
        {"hard link", tarWith("hard.dat", "", '1', "other.dat")},
    };
    // All cases share one target folder and one archive name; writeFile replaces the archive each
    // round, and the target must still be empty after every refusal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir_ / "evil", c.tar);
        EXPECT_FALSE(ExtractArchive((dir_ / "evil").string(), target(), kSmall));
        EXPECT_TRUE(targetNames().empty());
        EXPECT_FALSE(fs::exists(dir_ / "escaped.dat"));
        EXPECT_FALSE(fs::exists(dir_ / "absolute.dat") && readFile(dir_ / "absolute.dat") == "x");
    }
}

TEST_F(ArchiveExtract, ADamagedArchiveOrAMissingArchiverFails) {
    writeFile(dir_ / "broken.bz2", "this is not an archive");
    EXPECT_FALSE(ExtractArchive((dir_ / "broken.bz2").string(), target(), kSmall));
    // This archive is sound, so the failure comes from the archiver program, which does not exist
    // under the given path.
    writeFile(dir_ / "ok", tarWith("a.dat", "x"));
    ArchiverSettings missing;
    missing.program = "/nonexistent/7za";
    EXPECT_FALSE(ExtractArchive((dir_ / "ok").string(), target(), kSmall, missing));
    EXPECT_TRUE(targetNames().empty());
}

// 785 bytes of bzip2 that expand to 1 GiB of zeros, and archives of more
// entries or bytes than their bound: each is stopped at its bound, with the
// reason, and nothing reaches the target folder.
TEST_F(ArchiveExtract, RefusesAnArchiveThatExpandsBeyondItsBound) {
    fs::copy_file(fs::path(NETIO_TEST_DATA) / "expands-to-1gib.bz2", dir_ / "600000kld.bz2");
    std::string many;
    // Each small tar is a header block, a content block and the 1024 byte trailer. Keeping the
    // first 1024 bytes drops the trailer, so five entries can follow each other; one trailer is
    // added after the loop.
    for (int i = 0; i < 5; ++i) many += tarWith(std::to_string(i) + ".dat", "x").substr(0, 1024);
    many.append(1024, '\0');
    writeFile(dir_ / "many", many);
    writeFile(dir_ / "large", tarWith("a.dat", std::string(5000, 'r')));
    // 512 bytes of header and 3000 of content round up to 3584, so the cut removes just the
    // trailer of the first tar and the second tar supplies it for both.
    writeFile(dir_ / "shares", tarWith("a.dat", std::string(3000, 'r')).substr(0, 3584) +
                                   tarWith("b.dat", std::string(3000, 'r')));
    struct Case {
        const char* archive;
        const char* reason;
    };
    // The reason is a part of the expected refusal text; an empty one marks the archive that must
    // be accepted. That case has to stay last, since its files remain in the target folder and the
    // refused cases expect it empty.
    const Case cases[] = {
        {"600000kld.bz2", "it expands beyond"},
        {"many", "5 entries, more than the 4"},
        {"large", "it expands beyond 4096 bytes"},
        // Two entries share the whole: 4,096 bytes each.
        {"shares", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        std::string refusal;
        const bool ok = ExtractArchive((dir_ / c.archive).string(), target(), kSmall, {}, &refusal);
        if (!*c.reason) {
            EXPECT_TRUE(ok) << refusal;
            EXPECT_EQ(targetNames(), (std::vector<std::string>{"a.dat", "b.dat"}));
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(refusal.find(c.reason), std::string::npos) << refusal;
        EXPECT_TRUE(targetNames().empty());
    }
}

TEST(PlainEntryName, AcceptsOnlyNamesWithoutAFolderPart) {
    EXPECT_TRUE(IsPlainEntryName("600000kld.dat"));
    EXPECT_TRUE(IsPlainEntryName("kld20140110"));
    // Besides folder parts, this covers the empty name, a leading dot, a backslash and a colon,
    // the separators of other systems.
    for (const char* bad : {"", ".", "..", "../a.dat", "a/b.dat", "/etc/passwd", "a\\b.dat", ".hidden", "c:x.dat"})
        EXPECT_FALSE(IsPlainEntryName(bad)) << bad;
}

}  // namespace
