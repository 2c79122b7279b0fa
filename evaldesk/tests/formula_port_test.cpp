/*
 * Tests importing formulas from an export file into a store, and exporting them, with real files
 * on disk. The fixture writes the file with exportFormulas and reads it back into a collection
 * tree. The import tests then pass the store, the collection and formulas picked from it to
 * importFormulas, with ImportQuestions callbacks giving the user's answers. An imported formula
 * moves from the collection to the store, so table tests call prepare() before each row and look
 * their formulas up again. Outcomes are checked in the result, in the store and in files read into
 * a separate tree.
 */
#include "evaldesk/formula_port.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "evaldesk/callback_mgr.h"
#include "evaldesk/fml_params.h"
#include "quantcore/store/formula_tree.h"
#include "testkit/support/test_environment.h"

namespace fs = std::filesystem;
using evaldesk::ConflictAnswer;

namespace {

// Sets the group on the formula only; callers register the group name with the tree themselves.
// The raw pointer is handed to a tree's AddFormula by every caller here.
CFormula* makePortFormula(int kind, const std::wstring& name, const std::wstring& group, const std::wstring& source) {
    CFormula* f = new_formula_of_kind(kind);
    f->set_name(name);
    f->SetGroup(group);
    f->m_strSource = source;
    return f;
}

// A store with its files in a private folder, and an export file of
// formulas to import: "MA" (conflicts), "NEWONE" and "THIRD" (new).
class FormulaPort : public ::testing::Test {
protected:
    void SetUp() override {
        prepare();
        // Connected after the first prepare(), so raised_ holds nothing from building the fixture.
        conn_ = CCallBackMgr::instance()->attention_update(
            [this](int kinds, std::wstring, std::wstring) { raised_.push_back(kinds); });
    }
    void TearDown() override {
        // The slot captures this, while the callback manager is a singleton that outlives the
        // fixture. Without the disconnect a later test's notification would run on a destroyed
        // object.
        conn_.disconnect();
        fs::remove_all(dir_);
        // The parameter overrides are shared by the whole process, so one left here would change
        // the item count that another test reads.
        CFmlParams::instance()->DeleteAllItems();
    }
    // A fresh store, collection and folder (also between the rows of a table).
    void prepare() {
        // Files of an earlier row must go first: NothingCheckedImportsNothing, for one, takes a
        // missing user file as proof that nothing was saved.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The assignments destroy the trees of the previous row, so formula pointers taken from
        // them must not be kept across a call of prepare().
        storePtr_ = std::make_unique<CFormulaTree>();
        collectionPtr_ = std::make_unique<CFormulaTree>();
        store().SetFmlFileName((dir_ / "SysFml.fal").wstring(), L"", (dir_ / "UserFml.fal").wstring());
        store().AddGroupName(L"均线", 0);
        store().AddFormula(makePortFormula(0, L"MA", L"均线", L"OLD:C;"));

        // A local tree used only to fill the file. The collection gets its formulas by reading
        // that file, so the fixture exercises export and import together.
        CFormulaTree source;
        source.AddGroupName(L"均线", 0);
        source.AddGroupName(L"新组", 0);
        source.AddGroupName(L"交易", 2);
        std::vector<CFormula*> chosen = {makePortFormula(0, L"MA", L"均线", L"NEW:C;"),
                                         makePortFormula(0, L"NEWONE", L"新组", L"A:C;"),
                                         makePortFormula(2, L"THIRD", L"交易", L"ENTERLONG:C>O;")};
        for (CFormula* f : chosen) source.AddFormula(f);
        file_ = (dir_ / "out.ALG").wstring();
        ASSERT_EQ(evaldesk::exportFormulas(chosen, file_), 3);
        // The file holds three formulas and Import still returns 1, so its result is not a count,
        // unlike that of exportFormulas above.
        ASSERT_EQ(collection().Import(file_), 1);
    }
    std::vector<CFormula*> checkedAll() {
        std::vector<CFormula*> all;
        // The order matters: MA is the first conflict met, so a cancel there comes before anything
        // is imported, and YesToAll given for MA covers THIRD. A name no longer in the collection
        // is skipped.
        for (const wchar_t* name : {L"MA", L"NEWONE", L"THIRD"})
            if (CFormula* f = collection().GetFoumulaByName(name)) all.push_back(f);
        return all;
    }
    // The store as it is on disk.
    std::unique_ptr<CFormulaTree> reloaded() {
        // Read into a separate tree, so a formula that is only in the store's memory cannot pass
        // for a saved one.
        auto tree = std::make_unique<CFormulaTree>();
        tree->Import((dir_ / "UserFml.fal").wstring());
        return tree;
    }

    fs::path dir_ = testkit::testFolders().temp / "port";
    std::wstring file_;
    std::unique_ptr<CFormulaTree> storePtr_, collectionPtr_;
    CFormulaTree& store() { return *storePtr_; }
    CFormulaTree& collection() { return *collectionPtr_; }
    boost::signals2::connection conn_;
    std::vector<int> raised_;
};

TEST_F(FormulaPort, ConflictsAreMarked) {
    EXPECT_EQ(evaldesk::conflictingNames(store(), collection()), std::vector<std::wstring>{L"MA"});
    EXPECT_EQ(evaldesk::importStatusText(3, 1), L"存在同名公式,点击名称改名");
    EXPECT_EQ(evaldesk::importStatusText(0, 0), L"指标文件中不存在有效的指标");
    EXPECT_EQ(evaldesk::importStatusText(2, 0), L"");
}

TEST_F(FormulaPort, AnswersToConflicts) {
    struct Case {
        const char* what;
        std::vector<ConflictAnswer> answers;  // in order of asking
        // Three formulas are checked and only MA conflicts: Yes takes all 3, No leaves out MA and
        // gives 2, Cancel stops at MA, the first, and gives 0.
        int imported;
        const wchar_t* maSource;  // in the store afterwards
        int asked;
    } cases[] = {
        {"yes overwrites", {ConflictAnswer::Yes}, 3, L"NEW:C;", 1},
        {"no skips", {ConflictAnswer::No}, 2, L"OLD:C;", 1},
        {"cancel ends at once", {ConflictAnswer::Cancel}, 0, L"OLD:C;", 1},
    };
    for (const Case& c : cases) {
        prepare();
        int asked = 0;
        evaldesk::ImportQuestions q;
        q.conflict = [&](const std::wstring& text) {
            // Searching backwards from position 0 can match only at the start, so this compares
            // the beginning of the question and leaves the rest of its text open.
            EXPECT_EQ(text.rfind(L"MA:系统中存在同名指标,是否将它们覆盖?", 0), 0u);
            // The index is not checked: a row needs as many answers as it has conflicts, which is
            // one here.
            return c.answers[asked++];
        };
        q.createGroup = [](const std::wstring&) { return true; };
        const auto result = evaldesk::importFormulas(store(), collection(), checkedAll(), {}, q);
        EXPECT_EQ(result.imported, c.imported) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(result.message, L"共导入 " + std::to_wstring(c.imported) + L" 个公式") << c.what;
        EXPECT_EQ(store().GetFoumulaByName(L"MA")->m_strSource, c.maSource) << c.what;
    }
}

TEST_F(FormulaPort, YesToAllOverwritesLaterConflictsSilently) {
    // A second conflict: the store also has THIRD.
    store().AddGroupName(L"交易", 2);
    store().AddFormula(makePortFormula(2, L"THIRD", L"交易", L"OLD;"));
    // Gives the store's THIRD an override before it is replaced, so that the count of 0 below
    // means a removal.
    CFmlParams::instance()->AddItem(new CFmlParamsItem(store().GetFoumulaByName(L"THIRD"), 1, -1));
    int asked = 0;
    evaldesk::ImportQuestions q;
    q.conflict = [&](const std::wstring&) {
        ++asked;
        return ConflictAnswer::YesToAll;
    };
    // createGroup is left unset although NEWONE's group is not in the store; all three formulas
    // are still imported.
    const auto result = evaldesk::importFormulas(store(), collection(), checkedAll(), {}, q);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(result.imported, 3);
    EXPECT_EQ(store().GetFoumulaByName(L"THIRD")->m_strSource, L"ENTERLONG:C>O;");
    // The replaced record's overrides went with it.
    EXPECT_EQ(CFmlParams::instance()->GetItemCount(), 0);
    // The collection no longer owns what the store took.
    EXPECT_EQ(collection().GetFoumulaByName(L"NEWONE"), nullptr);
    // One notification for the whole import, not one for each of the three formulas.
    EXPECT_EQ(raised_, std::vector<int>{0x81});
    // Written to the user file.
    auto disk = reloaded();
    ASSERT_NE(disk->GetFoumulaByName(L"NEWONE"), nullptr);
    EXPECT_EQ(disk->GetFoumulaByName(L"MA")->m_strSource, L"NEW:C;");
}

TEST_F(FormulaPort, SuggestedGroups) {
    struct Case {
        const char* what;
        bool create;
        // The fixture adds neither of these groups to the store, so is_exist_group below shows
        // that the import left the chosen one there.
        const wchar_t* group;
    } cases[] = {{"created on yes", true, L"新组"}, {"other on no", false, L"其它"}};
    for (const Case& c : cases) {
        prepare();
        std::vector<std::wstring> questions;
        evaldesk::ImportQuestions q;
        q.createGroup = [&](const std::wstring& text) {
            questions.push_back(text);
            return c.create;
        };
        CFormula* one = collection().GetFoumulaByName(L"NEWONE");
        evaldesk::importFormulas(store(), collection(), {one}, {}, q);
        ASSERT_EQ(questions.size(), 1u) << c.what;
        EXPECT_EQ(questions[0],
                  L"NEWONE公式建议加入到[新组]公式组中,但系统中不存在该公式组,是否创建此公式组?\r\n若选择否则将公式加入[其它]组中.")
            << c.what;
        EXPECT_EQ(store().GetFoumulaByName(L"NEWONE")->group_name(), c.group) << c.what;
        EXPECT_TRUE(store().is_exist_group(0, c.group)) << c.what;
    }
}

TEST_F(FormulaPort, OneGroupNameRules) {
    struct Case {
        // The name as typed. Blanks at both ends are dropped, a name of blanks alone falls back to
        // 其它, and the limit is 20 characters: 20 pass, 21 are refused.
        std::wstring name;
        bool refused;
        std::wstring group;
    } cases[] = {
        {std::wstring(20, L'组'), false, std::wstring(20, L'组')},
        {std::wstring(21, L'组'), true, L""},
        {L"   ", false, L"其它"},
        {L"  我的组 ", false, L"我的组"},
    };
    for (const Case& c : cases) {
        prepare();
        evaldesk::ImportOptions options;
        options.oneGroup = true;
        options.groupName = c.name;
        CFormula* one = collection().GetFoumulaByName(L"NEWONE");
        const auto result = evaldesk::importFormulas(store(), collection(), {one}, options, {});
        EXPECT_EQ(result.refused, c.refused);
        if (c.refused) {
            EXPECT_EQ(result.message, L"公式组名不能超过20个字符!");
            // A refusal comes before any formula is moved, so the store stays without NEWONE.
            EXPECT_EQ(store().GetFoumulaByName(L"NEWONE"), nullptr);
        } else {
            EXPECT_EQ(store().GetFoumulaByName(L"NEWONE")->group_name(), c.group);
            EXPECT_TRUE(store().is_exist_group(0, c.group));
        }
    }
}

TEST_F(FormulaPort, NothingCheckedImportsNothing) {
    const auto result = evaldesk::importFormulas(store(), collection(), {}, {}, {});
    EXPECT_EQ(result.imported, 0);
    EXPECT_EQ(result.message, L"共导入 0 个公式");
    EXPECT_FALSE(fs::exists(dir_ / "UserFml.fal"));
}

TEST_F(FormulaPort, AsSystemGoesToTheSystemFile) {
    evaldesk::ImportOptions options;
    options.asSystem = true;
    evaldesk::ImportQuestions q;
    q.createGroup = [](const std::wstring&) { return true; };
    evaldesk::importFormulas(store(), collection(), {collection().GetFoumulaByName(L"NEWONE")}, options, q);
    CFormulaTree system;
    system.Import((dir_ / "SysFml.fal").wstring());
    EXPECT_NE(system.GetFoumulaByName(L"NEWONE"), nullptr);
    EXPECT_EQ(store().GetFoumulaByName(L"NEWONE")->m_bSystem, 1);
}

// Imported formulas carry the run-time marks the formula trees colour them
// by; the formula files stay as they were (the marks are never written).
TEST_F(FormulaPort, ImportMarksTheFormulasForThisSessionOnly) {
    struct Case {
        bool asSystem;
        const wchar_t* file;
    } cases[] = {{false, L"UserFml.fal"}, {true, L"SysFml.fal"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asSystem);
        prepare();
        EXPECT_EQ(store().GetFoumulaByName(L"MA")->m_nMark, 0);
        evaldesk::ImportOptions options;
        options.asSystem = c.asSystem;
        evaldesk::ImportQuestions q;
        q.createGroup = [](const std::wstring&) { return true; };
        evaldesk::importFormulas(store(), collection(), {collection().GetFoumulaByName(L"NEWONE")}, options, q);
        const CFormula* imported = store().GetFoumulaByName(L"NEWONE");
        ASSERT_NE(imported, nullptr);
        EXPECT_EQ(imported->m_nMark, 1);
        EXPECT_EQ(imported->m_nLoadFlag, c.asSystem ? 1 : 0);
        EXPECT_EQ(store().GetFoumulaByName(L"MA")->m_nMark, 0) << "not imported";
        CFormulaTree disk;
        disk.Import((dir_ / c.file).wstring());
        const CFormula* read = disk.GetFoumulaByName(L"NEWONE");
        ASSERT_NE(read, nullptr);
        // Reading a file sets no marks. Both fields are 0 here, while the formula that went
        // through importFormulas has m_nMark 1, and m_nLoadFlag 1 as well if it was imported as a
        // system formula.
        EXPECT_EQ(read->m_nMark, 0);
        EXPECT_EQ(read->m_nLoadFlag, 0);
    }
}

TEST_F(FormulaPort, RenameClearsTheConflict) {
    CFormula* ma = collection().GetFoumulaByName(L"MA");
    EXPECT_FALSE(evaldesk::renameImported(collection(), ma, L"MA", store()));
    EXPECT_FALSE(evaldesk::renameImported(collection(), ma, L"NEWONE", store()));  // taken in the file
    EXPECT_EQ(ma->GetName(), L"MA");
    EXPECT_TRUE(evaldesk::renameImported(collection(), ma, L"均线新", store()));
    EXPECT_EQ(ma->GetName(), L"均线新");
    // The pinyin initials follow the new name: jun, xian, xin give JXX.
    EXPECT_EQ(ma->get_py(), L"JXX");
    EXPECT_EQ(collection().GetFoumulaByName(L"均线新"), ma);
    EXPECT_TRUE(evaldesk::conflictingNames(store(), collection()).empty());
}

TEST_F(FormulaPort, ExportOfNothingWritesNothing) {
    const std::wstring path = (dir_ / "none.ALG").wstring();
    EXPECT_LT(evaldesk::exportFormulas({}, path), 1);
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
