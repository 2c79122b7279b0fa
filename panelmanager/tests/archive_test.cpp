/*
 * Drives the archive through real files in a temporary folder: values are stored through a wrapper
 * scope, then the file is compared as raw text or opened again by a load archive. The fixture's
 * store helper relies on the end of the root scope to write the file before it returns. The cases
 * pin the text forms of values, what a read leaves behind for missing or empty elements, nesting,
 * updates in place, and how failed loads and saves are reported.
 */
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "page_bounds.h"
#include "qvserialize.h"
#include "temp_folder.h"

namespace {

class ArchiveTest : public ::testing::Test {
protected:
    // Writes one root element "R" whose body is filled by `fill`.
    void store(const std::function<void(QvSerializeWrapper&)>& fill) {
        // Declared before the root scope, so it is destroyed after it: the scope's destructor
        // still needs the archive to write the file.
        QvSerialize archive(path, 1);
        QvSerializeWrapper root(archive, "R", 0);
        fill(root);
    }
    std::string text() const { return TempFolder::read(path); }

    // Must stay ahead of path, whose initializer calls it; members are initialized in the order of
    // declaration.
    TempFolder folder;
    std::string path = folder.file("a.xml");
};

// The value element text that a store writes for one value.
struct WrittenCase {
    // Label shown by SCOPED_TRACE when the case fails.
    const char* name;
    std::function<void(QvSerializeWrapper&)> set;
    const char* text;
};

// Floating values carry six decimals, so 0.0000001 is written as 0.000000 and its value is lost.
// 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through double would show.
TEST_F(ArchiveTest, ValuesAreWrittenInTheirTextForms) {
    const WrittenCase cases[] = {
        {"true", [](QvSerializeWrapper& w) { w.Set("k", true); }, "1"},
        {"false", [](QvSerializeWrapper& w) { w.Set("k", false); }, "0"},
        {"int", [](QvSerializeWrapper& w) { w.Set("k", -42); }, "-42"},
        {"unsigned max", [](QvSerializeWrapper& w) { w.Set("k", 4294967295u); }, "4294967295"},
        {"long", [](QvSerializeWrapper& w) { w.Set("k", -7L); }, "-7"},
        {"int64", [](QvSerializeWrapper& w) { w.Set("k", 9007199254740993LL); }, "9007199254740993"},
        {"double", [](QvSerializeWrapper& w) { w.Set("k", 0.1); }, "0.100000"},
        {"tiny double", [](QvSerializeWrapper& w) { w.Set("k", 0.0000001); }, "0.000000"},
        {"float", [](QvSerializeWrapper& w) { w.Set("k", 2.5f); }, "2.500000"},
        {"string", [](QvSerializeWrapper& w) { w.Set("k", std::string("a<b&c")); }, "a&lt;b&amp;c"},
        {"c text", [](QvSerializeWrapper& w) { w.Set("k", "abc"); }, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round replaces the file, so the search below sees this case alone.
        store(c.set);
        // Both tags are part of the search, so a longer or shorter number does not pass as a
        // match.
        EXPECT_NE(text().find(std::string("<k>") + c.text + "</k>"), std::string::npos) << text();
    }
}

// The value a load reads from one element text.
struct ReadCase {
    const char* text;
    // True when the whole-number reading is not 0, hence false for both "true" and "0.100000".
    bool asBool;
    int asInt;
    unsigned asUnsigned;
    double asDouble;
};

// Reading skips leading blanks and stops at the first character that does not fit: "  12abc" gives
// 12, and "0.100000" as an int gives 0. Values out of range keep their low 32 bits, so 4294967295
// reads as -1 into an int and -1 as 4294967295 into an unsigned.
TEST_F(ArchiveTest, ValuesAreReadAsTheCDecimalConversionsDo) {
    const ReadCase cases[] = {
        {"1", true, 1, 1u, 1.0},
        {"0", false, 0, 0u, 0.0},
        {"7", true, 7, 7u, 7.0},
        {"-1", true, -1, 4294967295u, -1.0},
        {"true", false, 0, 0u, 0.0},
        {"  12abc", true, 12, 12u, 12.0},
        {"4294967295", true, -1, 4294967295u, 4294967295.0},
        {"0.100000", false, 0, 0u, 0.1},
        {"+3", true, 3, 3u, 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Stored as a string so that the text reaches the file exactly as the table has it.
        store([&](QvSerializeWrapper& w) { w.Set("k", std::string(c.text)); });
        QvSerialize archive(path, 0);
        QvSerializeWrapper root(archive, "R", 0);
        ASSERT_TRUE(root.IsOK());
        // Starts as the opposite of the expected value, and the numbers below start at 99, which
        // no case expects, so a Get that answers true without writing is caught.
        bool b = !c.asBool;
        int i = 99;
        unsigned u = 99;
        double d = 99;
        float f = 99;
        long long ll = 99;
        EXPECT_TRUE(root.Get("k", b));
        EXPECT_TRUE(root.Get("k", i));
        EXPECT_TRUE(root.Get("k", u));
        EXPECT_TRUE(root.Get("k", d));
        EXPECT_TRUE(root.Get("k", f));
        EXPECT_TRUE(root.Get("k", ll));
        EXPECT_EQ(b, c.asBool);
        EXPECT_EQ(i, c.asInt);
        EXPECT_EQ(u, c.asUnsigned);
        EXPECT_DOUBLE_EQ(d, c.asDouble);
        EXPECT_FLOAT_EQ(f, static_cast<float>(c.asDouble));
    }
}

TEST_F(ArchiveTest, MissingKeysReportFalseAndKeepDefaultsForEveryType) {
    // One other key is stored so that the root has a child and the look-up misses by name.
    store([](QvSerializeWrapper& w) { w.Set("present", 5); });
    QvSerialize archive(path, 0);
    QvSerializeWrapper root(archive, "R", 0);
    bool b = true;
    int i = 3;
    unsigned u = 4;
    long l = 5;
    long long ll = 6;
    double d = 7.5;
    float f = 8.5f;
    std::string s = "keep";
    EXPECT_FALSE(root.Get("missing", b));
    EXPECT_FALSE(root.Get("missing", i));
    EXPECT_FALSE(root.Get("missing", u));
    EXPECT_FALSE(root.Get("missing", l));
    EXPECT_FALSE(root.Get("missing", ll));
    EXPECT_FALSE(root.Get("missing", d));
    EXPECT_FALSE(root.Get("missing", f));
    EXPECT_FALSE(root.Get("missing", s));
    // The variables began with different values, so one tuple comparison shows that none of them
    // was touched.
    EXPECT_EQ(std::make_tuple(b, i, u, l, ll, d, f, s),
              std::make_tuple(true, 3, 4u, 5L, 6LL, 7.5, 8.5f, std::string("keep")));
}

// After a reload the element has no text child, so Get has nothing to copy. A caller that wants an
// empty result must clear its string beforehand.
TEST_F(ArchiveTest, EmptyStringReadsAsFoundAndKeepsTheDestination) {
    store([](QvSerializeWrapper& w) { w.Set("s", std::string()); });
    QvSerialize archive(path, 0);
    QvSerializeWrapper root(archive, "R", 0);
    std::string s = "keep";
    EXPECT_TRUE(root.Get("s", s));
    EXPECT_EQ(s, "keep");
}

TEST_F(ArchiveTest, StoredFileStartsWithTheGb2312DeclarationAndKeepsGbkBytes) {
    // Written as escapes so that the bytes do not depend on the encoding of this source.
    const std::string gbk = "\xB7\xD6\xCA\xB1\xCD\xBC";  // 分时图 in GBK
    store([&](QvSerializeWrapper& w) { w.Set("name", gbk); });
    const std::string file = text();
    // rfind with position 0 can match only at the very start, which makes this a starts-with test.
    EXPECT_EQ(file.rfind("<?xml version=\"1.0\" encoding=\"gb2312\" ?>", 0), 0u) << file;
    EXPECT_NE(file.find("<name>" + gbk + "</name>"), std::string::npos);

    QvSerialize archive(path, 0);
    QvSerializeWrapper root(archive, "R", 0);
    std::string back;
    EXPECT_TRUE(root.Get("name", back));
    EXPECT_EQ(back, gbk);
}

TEST_F(ArchiveTest, EmptyRootScopeWritesDeclarationAndOneEmptyElement) {
    store([](QvSerializeWrapper&) {});
    // The whole file is compared, so a second declaration or a stray element would fail here.
    EXPECT_EQ(text(), "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<R />\n");
}

TEST_F(ArchiveTest, MissingFileGivesUnusableArchiveAndRoot) {
    QvSerialize archive(folder.file("none.xml"), 0);
    EXPECT_FALSE(archive.IsOK());
    // Opening a scope on a failed archive is allowed: the root is not found and the scope reports
    // it.
    QvSerializeWrapper root(archive, "R", 0);
    EXPECT_FALSE(root.IsOK());
}

TEST_F(ArchiveTest, MalformedFileGivesUnusableArchive) {
    // The end tag of R arrives while a is still open.
    TempFolder::write(path, "<?xml version=\"1.0\"?><R><a>1</R>");
    QvSerialize archive(path, 0);
    EXPECT_FALSE(archive.IsOK());
}

// A file larger than any layout is refused before it is read, naming its size.
TEST_F(ArchiveTest, AFileLargerThanALayoutMayHoldIsNotRead) {
    // The text is well-formed, so size is the one ground for refusal. The loop adds 8 bytes at a
    // time and the end tag 4, which puts the file 5 to 12 bytes over the limit.
    std::string big = "<?xml version=\"1.0\"?><R>";
    while (big.size() <= qvpanel::kMaxPageFileBytes) big += "<a>1</a>";
    big += "</R>";
    TempFolder::write(path, big);
    QvSerialize archive(path, 0);
    EXPECT_FALSE(archive.IsOK());
    // The limit is spelled out as 4194304, so a change of kMaxPageFileBytes has to be made here
    // too.
    EXPECT_EQ(archive.ErrorText(), path + ": " + std::to_string(big.size()) +
                                       " bytes, more than a layout may hold (4194304); not read");
    QvSerializeWrapper root(archive, "R", 0);
    EXPECT_FALSE(root.IsOK());
}

// Values appended to a loaded archive are found by later look-ups of the
// same element; the first of a name stays the one read.
TEST_F(ArchiveTest, LookUpsFindWhatWasAppendedInPlace) {
    store([](QvSerializeWrapper& w) {
        w.Set("k", 1);
        for (int i = 0; i < 1000; ++i) w.Set("pad" + std::to_string(i), i);
    });
    QvSerialize archive(path, 0);
    QvSerializeWrapper root(archive, "R", 0);
    int v = 0;
    // This miss has to come before the appends: it builds the index of R, and the later look-ups
    // then succeed only if appending updates that index.
    EXPECT_FALSE(root.Get("added", v));
    root.MemSet("added", 7);
    // Adds a second "k" behind the first; the read below must still give 1.
    root.MemInsert("k", "2");
    EXPECT_TRUE(root.Get("added", v));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(root.Get("k", v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(root.Get("pad999", v));
    EXPECT_EQ(v, 999);
}

TEST_F(ArchiveTest, FirstOfTwoEqualKeysIsRead) {
    // Set does not replace, so the file holds both elements.
    store([](QvSerializeWrapper& w) {
        w.Set("k", 1);
        w.Set("k", 2);
    });
    QvSerialize archive(path, 0);
    QvSerializeWrapper root(archive, "R", 0);
    int v = 0;
    root.Get("k", v);
    EXPECT_EQ(v, 1);
}

TEST_F(ArchiveTest, MissingNestedScopeRestoresTheEnclosingElement) {
    store([](QvSerializeWrapper& w) {
        {
            QvSerializeWrapper inner(w.Archive(), "In", 1);
            inner.Set("x", 1);
        }
        w.Set("after", 9);
    });
    QvSerialize archive(path, 0);
    QvSerializeWrapper root(archive, "R", 0);
    {
        // While this scope is open the archive has no current element; finding "In" afterwards
        // proves that its end brought R back.
        QvSerializeWrapper missing(archive, "Nope", 1);
        EXPECT_FALSE(missing.IsOK());
    }
    {
        QvSerializeWrapper inner(archive, "In", 1);
        ASSERT_TRUE(inner.IsOK());
        int x = 0;
        EXPECT_TRUE(inner.Get("x", x));
        EXPECT_EQ(x, 1);
    }
    // Found only if both nested scopes have restored R.
    int after = 0;
    EXPECT_TRUE(root.Get("after", after));
    EXPECT_EQ(after, 9);
}

// MemSet on a missing key appends only for int.
TEST_F(ArchiveTest, MemSetReplacesTextAndAppendsOnlyMissingInts) {
    store([](QvSerializeWrapper& w) {
        w.Set("i", 1);
        w.Set("s", std::string("old"));
        // Comes back from the file without a text child, so the MemSet below has nothing to
        // replace and the element is saved as <empty />.
        w.Set("empty", std::string());
    });
    {
        QvSerialize archive(path, 0);
        {
            QvSerializeWrapper root(archive, "R", 0);
            root.MemSet("i", 2);
            root.MemSet("s", std::string("new"));
            root.MemSet("empty", std::string("x"));
            root.MemSet("newInt", 5);
            root.MemSet("newBool", true);
            root.MemSet("newString", std::string("x"));
            root.MemSet("newUnsigned", 1u);
            root.MemSet("newLong", 1L);
            root.MemSet("newInt64", 1LL);
            root.MemSet("newDouble", 1.0);
            root.MemSet("newFloat", 1.0f);
            // Lands after the existing "i", so the file has 2 and then 3, and the final read gives
            // 2.
            root.MemInsert("i", "3");
        }
        // Explicit because a loaded archive does not write when its root scope ends. The scope is
        // closed first, as Save() drops the current element.
        EXPECT_TRUE(archive.Save());
    }
    const std::string file = text();
    EXPECT_NE(file.find("<i>2</i>"), std::string::npos);
    EXPECT_NE(file.find("<i>3</i>"), std::string::npos);
    EXPECT_NE(file.find("<s>new</s>"), std::string::npos);
    EXPECT_NE(file.find("<empty />"), std::string::npos);
    EXPECT_NE(file.find("<newInt>5</newInt>"), std::string::npos);
    // Searched by bare name, so even an element without text would be noticed.
    for (const char* absent : {"newBool", "newString", "newUnsigned", "newLong", "newInt64",
                               "newDouble", "newFloat"})
        EXPECT_EQ(file.find(absent), std::string::npos) << absent;

    QvSerialize archive(path, 0);
    QvSerializeWrapper root(archive, "R", 0);
    int i = 0;
    root.Get("i", i);
    EXPECT_EQ(i, 2);
}

TEST_F(ArchiveTest, UpdatesWithoutSaveLeaveTheFileUnchanged) {
    store([](QvSerializeWrapper& w) { w.Set("i", 1); });
    const std::string before = text();
    {
        // The block ends both the scope and the archive before the file is compared, which covers
        // their destructors as well.
        QvSerialize archive(path, 0);
        QvSerializeWrapper root(archive, "R", 0);
        root.MemSet("i", 2);
    }
    EXPECT_EQ(text(), before);
}

TEST_F(ArchiveTest, FailedSaveIsReportedAndLeavesNoTemporaryFile) {
    // The parent folder is never created, so the save fails with ENOENT.
    const std::string blocked = folder.file("missing-folder/a.xml");
    {
        QvSerialize archive(blocked, 1);
        {
            // Its end makes the first failing save; a destructor returns nothing, so the outcome
            // is asked of the archive.
            QvSerializeWrapper root(archive, "R", 0);
        }
        EXPECT_FALSE(archive.LastSaveOK());
        EXPECT_EQ(archive.LastSaveError(), ENOENT) << "the reason is kept for the user";
        EXPECT_FALSE(archive.Save());
    }
    EXPECT_FALSE(std::filesystem::exists(blocked));

    // Saving over an existing file replaces it whole and leaves only it.
    store([](QvSerializeWrapper& w) { w.Set("v", 1); });
    store([](QvSerializeWrapper& w) { w.Set("v", 2); });
    EXPECT_NE(text().find("<v>2</v>"), std::string::npos);
    int files = 0;
    // A temporary file left by either the failed or the good saves would raise the count above 1.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path())) ++files;
    EXPECT_EQ(files, 1);
}

}  // namespace
