// Formula files: save and load, export and import, the older layout, damaged
// files and the write-back of changed files.

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "quantcore/store/formula_tree.h"
#include "quantcore/store/old_archive.h"
#include "store_fixture.h"
#include "system/atomic_file.h"
#include "system/system.h"
#include "testkit/support/file_size_limit.h"

using namespace store_test;

namespace {

std::vector<uint8_t> fileBytes(const std::wstring& path) {
    std::vector<uint8_t> b;
    quantcore::readWholeFile(formula_file_path(path), b);
    return b;
}

void writeBytes(const std::wstring& path, const std::vector<uint8_t>& b) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the caller loads it. Opening it this way also empties an existing
    // file.
    std::ofstream(formula_file_path(path), std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), b.size());
}

// A tree of one system and one user record of every kind, one cloud record
// and a group on each kind.
void fill(CFormulaTree& tree) {
    // Yields four system records, four user records and one cloud record. The totals 4, 8 and 9 in
    // the tests come from this split. release hands each record to the tree.
    for (int kind = 0; kind < 4; ++kind) {
        auto sys = filledRecord(kind, L"SYS" + std::to_wstring(kind));
        auto user = filledRecord(kind, L"USER" + std::to_wstring(kind));
        user->m_bSystem = 0;
        tree.AddFormula(sys.release());
        tree.AddFormula(user.release());
        tree.AddGroupName(L"组" + std::to_wstring(kind), kind);
    }
    auto cloud = filledRecord(0, L"CLOUD(云)");
    cloud->set_cloud(true);
    tree.AddFormula(cloud.release());
}

}  // namespace

TEST(FormulaFiles, SaveAndLoadGiveEqualRecords) {
    TempDir dir;
    CFormulaTree tree;
    fill(tree);
    const std::wstring sys = dir.file("SysFml.fal"), user = dir.file("UserFml.fal");
    // The second argument chooses system records (1) or user records (0). The cloud record belongs
    // to neither file.
    EXPECT_EQ(tree.Save(sys, 1), 4);
    EXPECT_EQ(tree.Save(user, 0), 4);

    auto bytes = fileBytes(sys);
    // The last four bytes are the format version at offset 36, low byte first: 0x013329B2 is
    // 20130226. Changing this header would make the files unreadable for existing installations.
    const uint8_t head[] = {22,  0,   0,   0,   's', 'e', 'r', 'i', 'a',  'l',  'i',  'z', 'a', 't',
                            'i', 'o', 'n', ':', ':', 'a', 'r', 'c', 'h',  'i',  'v',  'e', 9,   0,
                            4,   4,   4,   8,   1,   0,   0,   0,   0xB2, 0x29, 0x33, 0x01};
    ASSERT_GT(bytes.size(), sizeof head);
    EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof head), 0);
    // Two FF bytes close the record list. Load relies on them to tell a complete file from a
    // shortened one.
    EXPECT_EQ(bytes[bytes.size() - 1], 0xFF);
    EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);

    CFormulaTree loaded;
    EXPECT_EQ(loaded.Load(sys), 4);
    // Loading adds to what the tree holds, so the two files together give eight records.
    EXPECT_EQ(loaded.Load(user), 4);
    std::vector<CFormula*> a, b;
    tree.get_formula(a);
    loaded.get_formula(b);
    ASSERT_EQ(b.size(), 8u);  // the cloud record stays out
    for (CFormula* f : b) {
        // Compared by name, so the test does not depend on the order in which the trees list their
        // records.
        CFormula* original = tree.GetFoumulaByName(f->m_strName);
        ASSERT_TRUE(original);
        EXPECT_EQ(recordBytes(*f), recordBytes(*original))
            << std::string(f->m_strName.begin(), f->m_strName.end());
        // The number is not restored from a file; a loaded record has -1.
        EXPECT_EQ(f->m_nID, -1);
    }
    for (int kind = 0; kind < 4; ++kind) {
        const auto& groups = loaded.get_formula_type(static_cast<enum_formula_type>(kind)).groups;
        ASSERT_EQ(groups.size(), 1u);  // listed once although both files carry it
        EXPECT_EQ(groups[0].name, L"组" + std::to_wstring(kind));
    }
}

TEST(FormulaFiles, UserRecordReplacesSystemRecordOfSameName) {
    TempDir dir;
    CFormulaTree tree;
    tree.AddFormula(filledRecord(0, L"MA").release());
    tree.Save(dir.file("s.fal"), 1);
    CFormulaTree userTree;
    auto mine = filledRecord(0, L"MA");
    mine->m_bSystem = 0;
    mine->m_strDescription = L"我的";
    userTree.AddFormula(mine.release());
    userTree.Save(dir.file("u.fal"), 0);
    CFormulaTree loaded;
    loaded.SetFmlFileName(dir.file("s.fal"), dir.file("s.fal"), dir.file("u.fal"));
    // Both files hold an MA. The system file is read first and the user record then takes its
    // place, so the result is 1 although two records were read.
    EXPECT_EQ(loaded.Load(), 1);
    EXPECT_EQ(loaded.GetFoumulaByName(L"MA")->m_strDescription, L"我的");
    // The replaced system record is gone from the tree. Saving system records at this point finds
    // none, and MA goes to the user file.
    EXPECT_EQ(loaded.Save(1), 0);
    EXPECT_EQ(loaded.Save(0), 1);
}

TEST(FormulaFiles, ExportWritesEveryRecordAndImportReadsIt) {
    TempDir dir;
    CFormulaTree tree;
    fill(tree);
    // Unlike Save, Export makes no choice between system, user and cloud records: 4 + 4 + 1 = 9.
    EXPECT_EQ(tree.Export(dir.file("x.alg")), 9);
    CFormulaTree imported;
    EXPECT_EQ(imported.Import(dir.file("x.alg")), 1);
    EXPECT_TRUE(imported.is_exist_formula(L"CLOUD(云)"));
    // Import answers 1 for a missing file as well, so its result says nothing about what was read;
    // Load gives the number of records.
    EXPECT_EQ(imported.Import(dir.file("missing.alg")), 1);
    EXPECT_EQ(imported.Load(dir.file("missing.alg")), 0);
}

TEST(FormulaFiles, DamagedAndForeignFiles) {
    TempDir dir;
    CFormulaTree tree;
    fill(tree);
    const std::wstring path = dir.file("a.fal");
    tree.Export(path);
    auto bytes = fileBytes(path);
    // Each file read to no end mark has its line in the process log (the
    // program folder's log/), naming the file; a whole one has none.
    const auto lines = [&] {
        int count = 0;
        std::error_code ec;
        // With the error code passed in, a log folder that does not exist yet gives an empty loop
        // and a count of 0 instead of an exception.
        for (const auto& entry : std::filesystem::directory_iterator(plat::sys::programFolder() / "log", ec)) {
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);)
                count += line.find("CFormulaTree::Load") != std::string::npos &&
                         line.find(formula_file_path(path)) != std::string::npos;
        }
        return count;
    };
    CFormulaTree whole;
    EXPECT_EQ(whole.Load(path), 9);
    EXPECT_EQ(lines(), 0);

    // Without the end mark: the complete records read so far.
    auto cut = bytes;
    // Takes off just the two FF bytes. The nine records are whole and are kept, but the file is
    // still logged.
    cut.resize(cut.size() - 2);
    writeBytes(path, cut);
    CFormulaTree t1;
    EXPECT_EQ(t1.Load(path), 9);
    EXPECT_EQ(lines(), 1);
    // Cut inside the last record.
    cut.resize(cut.size() - 10);
    writeBytes(path, cut);
    CFormulaTree t2;
    EXPECT_EQ(t2.Load(path), 8);
    EXPECT_EQ(lines(), 2);
    // Cut in half.
    cut.resize(bytes.size() / 2);
    writeBytes(path, cut);
    CFormulaTree half;
    // The number of records is not checked, because it depends on where the middle of the file
    // falls.
    half.Load(path);
    EXPECT_EQ(lines(), 3);

    // A newer format version loads nothing.
    auto newer = bytes;
    // Offset 36 is the low byte of the version, so raising B2 to B3 makes it one higher than the
    // version this code writes.
    newer[36] = 0xB3;  // 20130227
    writeBytes(path, newer);
    CFormulaTree t3;
    EXPECT_EQ(t3.Load(path), 0);
    EXPECT_FALSE(t3.is_exist_formula(L"SYS0"));
    EXPECT_EQ(lines(), 4);

    // Too many groups in one kind.
    CFormulaTree manyGroups;
    auto big = bytes;
    // First kind entry: kind (4), name (4 + 2*4 units), group count.
    size_t groupCount = 36 + 4 + 4 + 4 + 4 + 8;
    uint32_t huge = 10001;
    std::memcpy(big.data() + groupCount, &huge, 4);
    writeBytes(path, big);
    EXPECT_EQ(manyGroups.Load(path), 0);
    EXPECT_EQ(lines(), 5);
}

TEST(FormulaFiles, OlderLayoutFile) {
    TempDir dir;
    // ignored word, layout version 259, a string, ignored word, four kinds
    // with one group each, no records but the end.
    std::vector<uint8_t> b;
    auto i32 = [&](int32_t v) {
        b.insert(b.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
    };
    // In this layout a string has a one-byte length and one-byte characters, so the helper suits
    // texts of up to 255 bytes.
    auto str = [&](const std::string& s) {
        b.push_back(static_cast<uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    };
    i32(0);
    i32(259);
    str("ignored");
    i32(0);
    for (int kind = 0; kind < 4; ++kind) {
        i32(kind);
        i32(1);
        str("G" + std::to_string(kind));
    }
    // These two bytes end the record list here, where the present layout has FF FF.
    b.push_back(4);
    b.push_back(0);
    const std::wstring path = dir.file("old.fal");
    writeBytes(path, b);
    CFormulaTree tree;
    // The result counts records, so 0 is right for this file even though its groups were added to
    // the tree.
    EXPECT_EQ(tree.Load(path), 0);
    EXPECT_TRUE(tree.is_exist_group(2, L"G2"));
    // The file gives a kind just a number and its groups, so the kind's name has to come from the
    // tree itself.
    EXPECT_EQ(tree.get_formula_type(FORMULA_TRADE_SYSTEM).name, L"交易系统");
}

TEST(FormulaFiles, LoadFromArchiveNamesAndNumbersRecords) {
    CFormulaTree source;
    source.AddFormula(filledRecord(0, L"X").release());
    source.AddGroupName(L"组", 0);
    // The stream is put together by hand in the order the loader expects: version, number of
    // kinds, kind with name and groups, then the kind before the record, the record and the end
    // mark.
    quantcore::BinaryOutArchive out;
    out.i32(kFormulaFileVersion);
    out.i32(1);
    out.i32(0);
    out.wstr(L"技术指标");
    out.i32(1);
    out.wstr(L"组");
    out.u16(0);
    source.GetFoumulaByName(L"X")->save(out);
    out.u16(0xFFFF);

    CFormulaTree tree;
    tree.AddGroupName(L"组", 0);
    quantcore::BinaryInArchive in(out.data().data(), out.data().size());
    // The number, index class and name passed in replace those of the record in the stream, so X
    // is found under the new name.
    tree.LoadFromArchive(in, 501, 10, L"云指标(云)");
    CFormula* f = tree.GetFoumulaByName(L"云指标(云)");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->m_nID, 501);
    EXPECT_EQ(f->m_nIndexClass, 10);
    EXPECT_EQ(tree.get_formula_type(FORMULA_INDICATOR).groups.size(), 2u);  // listed again

    // A damaged stream keeps what was added and reports on standard output.
    std::vector<uint8_t> cut(out.data().begin(), out.data().end() - 20);
    CFormulaTree t2;
    quantcore::BinaryInArchive in2(cut.data(), cut.size());
    testing::internal::CaptureStdout();
    t2.LoadFromArchive(in2, 7, 0, L"N");
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("LoadFromArchive update_formula error:", 0), 0u);
    EXPECT_NE(printed.find(" id:7"), std::string::npos);
    EXPECT_FALSE(t2.is_exist_formula(L"N"));
}

TEST(FormulaFiles, Flash2FileBacksUpAndClearsFlagsOnSuccess) {
    TempDir dir;
    CFormulaTree tree;
    fill(tree);
    const std::wstring sys = dir.file("SysFml.fal"), user = dir.file("UserFml.fal");
    tree.SetFmlFileName(sys, sys, user);
    // The group flag alone makes Flash2File write both files, since groups are stored in each of
    // them.
    tree.m_bGroupModified = 1;
    tree.Flash2File();
    EXPECT_EQ(tree.m_bGroupModified, 0);
    EXPECT_TRUE(std::filesystem::exists(formula_file_path(sys)));
    EXPECT_FALSE(std::filesystem::exists(formula_file_path(user) + ".BAK"));  // nothing to back up yet

    // Kept to show that the backup is the file as it stood before the second write, and not a copy
    // of the new content.
    auto before = fileBytes(user);
    tree.GetFoumulaByName(L"USER1")->m_strDescription = L"改过";
    // Changing a field directly sets no flag, so the test marks the tree as changed itself.
    tree.m_bGroupModified = 1;
    tree.Flash2File();
    EXPECT_EQ(fileBytes(user + L".BAK"), before);
    EXPECT_EQ(fileBytes(sys + L".BAK").size(), fileBytes(sys).size());
    EXPECT_NE(fileBytes(user), before);

    tree.m_bUserModified = 1;
    tree.m_bSysModified = 1;
    // A user file that cannot be written keeps its flag for the next try.
    tree.SetFmlFileName(sys, sys, dir.file("missing/dir/UserFml.fal"));
    // The two files are handled one by one: the system file succeeds and its flag is cleared,
    // while the failure of the user file leaves its own flag set.
    tree.Flash2File();
    EXPECT_EQ(tree.m_bSysModified, 0);
    EXPECT_EQ(tree.m_bUserModified, 1);
    // No temporary file is left behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(FormulaFiles, AFullDiskIsToldWithTheFileAndKeepsTheEditUnsavedForTheNextTry) {
    TempDir dir;
    CFormulaTree tree;
    fill(tree);
    const std::wstring sys = dir.file("SysFml.fal"), user = dir.file("UserFml.fal");
    tree.SetFmlFileName(sys, sys, user);
    tree.m_bGroupModified = 1;
    ASSERT_TRUE(tree.Flash2File());
    const auto savedUser = fileBytes(user);
    const auto savedSys = fileBytes(sys);

    std::vector<std::wstring> shown;
    // The presenter is shared by all trees and this one refers to the local list, so it has to be
    // taken away again before the test ends.
    CFormulaTree::set_error_presenter([&](const std::wstring& text) { shown.push_back(text); });
    // At two bytes a character this adds about 8000 bytes, far more than the 16 spare bytes
    // allowed below.
    tree.GetFoumulaByName(L"USER1")->m_strDescription = std::wstring(4000, L'改');
    tree.m_bUserModified = 1;
    {
        // The limit leaves room for a backup the size of the old file but not for the grown one,
        // so it is the new user file that fails. The block ends the limit before the retry.
        testkit::FileSizeLimit full(savedUser.size() + 16);
        EXPECT_FALSE(tree.Flash2File());
    }
    ASSERT_EQ(shown.size(), 1u) << "one box tells every file that failed";
    // EFBIG is the error for a write beyond the size limit, and the message names the user file,
    // not the backup or a temporary one.
    EXPECT_EQ(shown[0], plat::sys::saveFailureText(formula_file_path(user), EFBIG));
    EXPECT_EQ(tree.GetLastError(), shown[0]);
    EXPECT_EQ(fileBytes(user), savedUser) << "the old file stays whole";
    EXPECT_EQ(fileBytes(user + L".BAK"), savedUser) << "and so does its backup";
    EXPECT_EQ(fileBytes(sys), savedSys);
    EXPECT_EQ(tree.m_bUserModified, 1) << "the edit stays marked unsaved";
    EXPECT_EQ(tree.GetFoumulaByName(L"USER1")->m_strDescription.size(), 4000u) << "and in memory";

    // With room again the next write-back keeps it.
    EXPECT_TRUE(tree.Flash2File());
    EXPECT_EQ(tree.m_bUserModified, 0);
    EXPECT_NE(fileBytes(user), savedUser);
    EXPECT_EQ(shown.size(), 1u);
    CFormulaTree::set_error_presenter(nullptr);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // There is no backup of the system file: its flag was not set again after the first save, so
    // it was written once and not touched later.
    EXPECT_EQ(names, (std::vector<std::string>{"SysFml.fal", "UserFml.fal", "UserFml.fal.BAK"})) << "no temporary left";
}
