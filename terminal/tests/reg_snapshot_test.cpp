// Snapshots of the settings store's key tree and their comparison.
#include "terminal/helpers/reg_snapshot.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/ini_file.h"
#include "testkit/support/test_environment.h"

namespace {

namespace fs = std::filesystem;

// Each test starts from a fresh store with two branches below "Uninstall": "Old" with two values,
// and "Keep\Inner" with one. Tests edit the store through set(), read it with take() before and
// after, and compare the two trees.
class RegSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store gets a subfolder of its own because SetUp and TearDown delete the whole parent
        // folder, which would otherwise be the shared temp folder.
        store_ = testkit::testFolders().temp / "reg_snapshot" / "store.ini";
        // Sections left by an aborted run would show up as extra keys in the snapshots.
        fs::remove_all(store_.parent_path());
        set(L"Uninstall\\Old", L"DisplayName", L"旧客户端");
        set(L"Uninstall\\Old", L"Version", L"1");
        set(L"Uninstall\\Keep\\Inner", L"Path", L"/opt/keep");
    }
    void TearDown() override { fs::remove_all(store_.parent_path()); }

    void set(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
        // A failed assertion returns from this helper only, so a test body calling set() is marked
        // failed but runs on.
        ASSERT_TRUE(plat::sys::writePrivateProfileString(section, key, value, store_));
    }
    // The caller names the root and Take fills in what lies below "Uninstall", so that word is not
    // part of any path: section "Uninstall\Old" becomes "HKLM\Old".
    RegKeyNode take() {
        RegKeyNode root;
        root.name = "HKLM";
        RegSnapshot::Take({store_, "Uninstall"}, root);
        return root;
    }
    // Flattens entries to "path|name|text" so that one comparison checks content and order. Key
    // entries have no name or text and end in "||".
    static std::vector<std::string> texts(const std::vector<RegResultEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.keyPath + "|" + e.valueName + "|" + e.valueText);
        return out;
    }

    fs::path store_;
};

TEST_F(RegSnapshotTest, TakesTheTreeBelowTheKey) {
    const RegKeyNode root = take();
    // Stops the test before the indexing below could run past the end. Keys come in the order they
    // were written, not by name, so "Old" precedes "Keep".
    ASSERT_EQ(root.subKeys.size(), 2u);
    EXPECT_EQ(root.subKeys[0]->name, "Old");
    ASSERT_EQ(root.subKeys[0]->values.size(), 2u);
    EXPECT_EQ(root.subKeys[0]->values[0].name, "DisplayName");
    EXPECT_EQ(root.subKeys[0]->values[0].type, 1u);
    // The key "Keep" exists only as the parent of "Inner".
    EXPECT_EQ(root.subKeys[1]->name, "Keep");
    EXPECT_TRUE(root.subKeys[1]->values.empty());
    ASSERT_EQ(root.subKeys[1]->subKeys.size(), 1u);
    EXPECT_EQ(RegSnapshot::KeyPath(*root.subKeys[1]->subKeys[0]), "HKLM\\Keep\\Inner");
}

TEST_F(RegSnapshotTest, InstallerAddingOneKeyWithThreeValues) {
    RegKeyNode before = take();
    set(L"Uninstall\\NewClient", L"DisplayName", L"Client");
    set(L"Uninstall\\NewClient", L"UninstallString", L"/opt/client/uninstall");
    set(L"Uninstall\\NewClient", L"EstimatedSize", L"dword:000000ff");
    RegKeyNode after = take();
    RegCompareResult result;
    RegSnapshot::Compare(before, after, result);
    EXPECT_EQ(texts(result.keysAdded), (std::vector<std::string>{"HKLM\\NewClient||"}));
    // Values follow the order of writing. The stored "dword:000000ff" is read as a number, hence
    // 0x000000FF without quotes.
    EXPECT_EQ(texts(result.valuesAdded), (std::vector<std::string>{
                                             "HKLM\\NewClient|DisplayName|: \"Client\"",
                                             "HKLM\\NewClient|UninstallString|: \"/opt/client/uninstall\"",
                                             "HKLM\\NewClient|EstimatedSize|: 0x000000FF",
                                         }));
    EXPECT_TRUE(result.keysDeleted.empty());
    EXPECT_TRUE(result.valuesDeleted.empty());
    EXPECT_TRUE(result.valuesChanged.empty());
}

TEST_F(RegSnapshotTest, ChangedRenamedAndRemovedValuesAndKeys) {
    RegKeyNode before = take();
    set(L"Uninstall\\Old", L"Version", L"2");
    // There is no notion of a rename: the same data under a new name is expected as one deleted
    // and one added value.
    ASSERT_TRUE(plat::sys::deletePrivateProfileKey(L"Uninstall\\Old", L"DisplayName", store_));
    set(L"Uninstall\\Old", L"Name", L"旧客户端");
    ASSERT_TRUE(plat::sys::deletePrivateProfileKey(L"Uninstall\\Keep\\Inner", L"Path", store_));
    set(L"Uninstall\\Keep\\Added", L"X", L"1");
    RegKeyNode after = take();
    RegCompareResult result;
    RegSnapshot::Compare(before, after, result);
    // One change counts once but puts two entries in valuesChanged, the old text followed by the
    // new.
    EXPECT_EQ(result.changedCount, 1);
    EXPECT_EQ(texts(result.valuesChanged), (std::vector<std::string>{"HKLM\\Old|Version|: \"1\"",
                                                                        "HKLM\\Old|Version|: \"2\""}));
    // The four characters are expected as eight bytes, two each, so snapshot text is not UTF-8,
    // which would need three for each.
    EXPECT_EQ(texts(result.valuesDeleted),
              (std::vector<std::string>{"HKLM\\Old|DisplayName|: \"\xBE\xC9\xBF\xCD\xBB\xA7\xB6\xCB\"",
                                        "HKLM\\Keep\\Inner|Path|: \"/opt/keep\""}));
    EXPECT_EQ(texts(result.valuesAdded), (std::vector<std::string>{"HKLM\\Old|Name|: \"\xBE\xC9\xBF\xCD\xBB\xA7\xB6\xCB\"",
                                                                      "HKLM\\Keep\\Added|X|: \"1\""}));
    // "Inner" lost its only value but the empty section still names the key.
    EXPECT_EQ(texts(result.keysAdded), (std::vector<std::string>{"HKLM\\Keep\\Added||"}));
    EXPECT_TRUE(result.keysDeleted.empty());
}

TEST_F(RegSnapshotTest, RemovedKeyListsItsWholeTree) {
    set(L"Uninstall\\Gone", L"A", L"1");
    set(L"Uninstall\\Gone\\Sub", L"B", L"2");
    RegKeyNode before = take();
    // Rebuilding the file without "Gone" makes its sections vanish entirely; deleting only their
    // values would leave the keys in place.
    fs::remove(store_);
    set(L"Uninstall\\Old", L"DisplayName", L"旧客户端");
    set(L"Uninstall\\Old", L"Version", L"1");
    set(L"Uninstall\\Keep\\Inner", L"Path", L"/opt/keep");
    RegKeyNode after = take();
    RegCompareResult result;
    RegSnapshot::Compare(before, after, result);
    EXPECT_EQ(texts(result.keysDeleted), (std::vector<std::string>{"HKLM\\Gone||", "HKLM\\Gone\\Sub||"}));
    // Values of a subkey come before those of its parent, while keysDeleted above lists the parent
    // first.
    EXPECT_EQ(texts(result.valuesDeleted),
              (std::vector<std::string>{"HKLM\\Gone\\Sub|B|: \"2\"", "HKLM\\Gone|A|: \"1\""}));
    EXPECT_TRUE(result.keysAdded.empty());
    EXPECT_TRUE(result.valuesAdded.empty());
    // "Old" and "Keep" were rewritten with equal data, which must not count as a change.
    EXPECT_EQ(result.changedCount, 0);
}

TEST(RegValueText, FormsByTypeAndLength) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        std::uint32_t type;
        Bytes data;
        const char* text;
    };
    // Data that does not fit its type falls back to plain hex bytes. Type 4 reads four bytes
    // lowest first, so 255,0,0,0 is 0x000000FF; type 5 reads highest first, so 0,0,1,2 is
    // 0x00000102. Type 7 joins zero-terminated strings with spaces up to an empty one.
    const Case cases[] = {
        {1, {'a', 'b', 0}, ": \"ab\""},
        {2, {}, ": \"\""},
        {1, {'a', 'b'}, ": 61 62"},              // no terminating zero
        {1, {'a', 0, 'b', 0}, ": 61 00 62 00"},  // zero inside
        {4, {255, 0, 0, 0}, ": 0x000000FF"},
        {5, {0, 0, 1, 2}, ": 0x00000102"},
        {4, {1, 2}, ": 01 02"},
        {7, {'a', 0, 'b', 'c', 0, 0}, ": 'a bc'"},
        {7, {'a', 0, 0, 'b', 0, 0}, ": 61 00 00 62 00 00"},  // data after the end mark
        {3, {1, 171}, ": 01 AB"},
        {3, {}, ":"},
    };
    for (const Case& c : cases) EXPECT_EQ(RegSnapshot::ValueText(c.type, c.data), c.text) << c.text;
}

// A prefix sets the type only if the rest is well formed. "hex:1g" has a bad digit and "dword:ff"
// has two digits instead of the eight used above, so both stay type 1 text.
TEST_F(RegSnapshotTest, StoredFormsGiveTheirTypes) {
    set(L"Uninstall\\Typed", L"Bytes", L"hex:01,ab");
    set(L"Uninstall\\Typed", L"NotHex", L"hex:1g");
    set(L"Uninstall\\Typed", L"Short", L"dword:ff");
    const RegKeyNode root = take();
    // "Typed" was written last, so it is the last subkey.
    const RegKeyNode& typed = *root.subKeys.back();
    ASSERT_EQ(typed.values.size(), 3u);
    EXPECT_EQ(typed.values[0].type, 3u);
    EXPECT_EQ(RegSnapshot::ValueText(typed.values[0].type, typed.values[0].data), ": 01 AB");
    EXPECT_EQ(typed.values[1].type, 1u);
    EXPECT_EQ(typed.values[2].type, 1u);
}

}  // namespace
