// The picker's dialog in this process: its tree, OK with and without a
// formula, the upload's answers, Cancel, and its picture.
#include "formulapick/index_select_dlg.h"

#include <functional>

#include <gtest/gtest.h>

#include "evaldesk/tests/dialog_clicks.h"
#include "formulapick/pick_rules.h"
#include "formulapick/picker_tree.h"
#include "pick_fixture.h"
#include "quantcore/store/select_condition.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"
#include "ui/menu.h"

namespace fs = std::filesystem;

namespace {

using formulapick::test::addPickFormula;

// Runs the real dialog over six formulas in the process-wide store and a local upload server.
// Message boxes are answered with OK at once and their texts kept in boxes_, so no box can block a
// test. A test that must act while a box is up sets onBox_.
class IndexSelectDialog : public formulapick::test::PickServiceTest {
protected:
    void SetUp() override {
        PickServiceTest::SetUp();
        testkit::copyFromTestBin("pixmaps");
        // The names and groups matter below: MA is the one indicator with main chart 1, so its
        // flag differs from MACD's, and KDJ has no group, so the tree must find a place for it.
        addPickFormula(FORMULA_INDICATOR, L"MA", L"均线", 1);
        addPickFormula(FORMULA_INDICATOR, L"MACD", L"趋势", 0);
        addPickFormula(FORMULA_INDICATOR, L"KDJ", L"", 0);
        addPickFormula(FORMULA_EXPLORATION, L"XG1", L"选股", 0);
        addPickFormula(FORMULA_TRADE_SYSTEM, L"SYS1", L"系统", 0);
        addPickFormula(FORMULA_CANDLES_FORM, L"KX1", L"形态", 0);
        // A group the store knows but no formula uses: the picker leaves it out.
        CFormulaTree::instance()->AddGroupName(L"空组", 0);
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& box) {
            boxes_.push_back(box.text);
            if (onBox_) onBox_(box.text);
            return plat::IDOK;
        });
    }
    void TearDown() override {
        // The answerer captures this fixture, so it has to go before the fixture does.
        plat::setMessageBoxAnswerer(nullptr);
        PickServiceTest::TearDown();
    }

    // Runs the dialog modally; `drive` runs once it is up.
    int run(CIndexSelectDlg& dlg, std::function<void(CIndexSelectDlg&)> drive) {
        // Posted before DoModal, because DoModal returns only when the dialog has ended; its
        // message loop then runs the task. `drive` therefore has to end the dialog or set off
        // something that does, or the test hangs. It is copied into the task, while `dlg` is a
        // reference that the caller keeps alive.
        plat::Application::postTask([&dlg, drive] { drive(dlg); });
        return dlg.DoModal();
    }
    // Searches depth first and gives the first item whose text starts with `prefix`, or 0. An item
    // is tested before its children, so "趋势" finds the group rather than something inside it.
    static plat::TreeItem itemNamed(plat::TreeView& tree, plat::TreeItem first, const std::wstring& prefix) {
        for (plat::TreeItem i = first; i; i = tree.nextSibling(i)) {
            // rfind with position 0 can match only at the start, which makes it a prefix test.
            if (tree.text(i).rfind(prefix, 0) == 0) return i;
            if (plat::TreeItem found = itemNamed(tree, tree.childItem(i), prefix)) return found;
        }
        return 0;
    }
    static void choose(CIndexSelectDlg& dlg, const std::wstring& name) {
        plat::TreeView* tree = dlg.m_wndTree.Tree();
        // A formula's item text is its name, two blanks and more. With the blanks in the prefix,
        // "MA" cannot match "MACD  ".
        const plat::TreeItem item = itemNamed(*tree, tree->childItem(plat::kTreeRoot), name + L"  ");
        // A failed ASSERT_NE leaves this helper only; the lambda that called it carries on.
        ASSERT_NE(item, 0u) << plat::text::toUtf8(name);
        tree->expand(tree->parentItem(item), true);
        tree->choose(item);
    }

    std::vector<std::wstring> boxes_;
    std::function<void(const std::wstring&)> onBox_;
};

// The tree exists only while the dialog is up, so the lambda copies out texts and node kinds and
// the checks follow after the run.
TEST_F(IndexSelectDialog, TreeHasKindsUnderTheRootAndNoEmptyGroups) {
    CIndexSelectDlg dlg;
    std::vector<std::wstring> kinds, firstGroups;
    std::wstring rootText, rootAfterViewMode;
    int rootKind = -2, formulaKind = -2, groupKind = -2;
    run(dlg, [&](CIndexSelectDlg& d) {
        plat::TreeView& tree = *d.m_wndTree.Tree();
        const plat::TreeItem root = tree.childItem(plat::kTreeRoot);
        rootText = tree.text(root);
        for (plat::TreeItem k = tree.childItem(root); k; k = tree.nextSibling(k)) kinds.push_back(tree.text(k));
        const plat::TreeItem indicators = tree.childItem(root);
        for (plat::TreeItem g = tree.childItem(indicators); g; g = tree.nextSibling(g)) firstGroups.push_back(tree.text(g));
        rootKind = d.m_wndTree.GetNodeKind(root);
        groupKind = d.m_wndTree.GetNodeKind(tree.childItem(indicators));
        formulaKind = d.m_wndTree.GetNodeKind(itemNamed(tree, root, L"MACD  "));
        // The view mode "全部" arrives as a command to the tree view.
        tree.dispatch(plat::WM_COMMAND, plat::makeCommandWParam(1090, 0), 0);
        // The root is looked up again, so the check holds whether or not the command rebuilt the
        // tree.
        rootAfterViewMode = tree.text(tree.childItem(plat::kTreeRoot));
        d.EndDialog(plat::IDCANCEL);
    });
    EXPECT_EQ(rootText, L"指标系统(公式组)");
    EXPECT_EQ(rootAfterViewMode, L"指标系统(全部)");
    // Indicators, explorations and trading systems (no candlestick patterns
    // in the picker's kinds), then the combined conditions.
    ASSERT_EQ(kinds.size(), 4u);
    EXPECT_EQ(kinds.back(), L"组合条件");
    // One group for each of the three indicators: KDJ, which has none, lands under "其它", MA under
    // "均线" and MACD under "趋势".
    EXPECT_EQ(firstGroups, (std::vector<std::wstring>{L"其它", L"均线", L"趋势"}));
    EXPECT_EQ(rootKind, CFmlTreeWnd::kLocalSection);
    EXPECT_EQ(groupKind, CFmlTreeWnd::kGroup);
    EXPECT_EQ(formulaKind, CFmlTreeWnd::kFormula);
}

// Follows each formula from the choice in the tree to the finished upload. The flag is 1 for MA
// through its main chart setting and 0 for MACD; XG1 and SYS1 get 1 by their kind alone.
TEST_F(IndexSelectDialog, OkUploadsTheFormulaAndAnswersTheAddress) {
    struct Case {
        std::wstring formula;
        int kind;
        char flag;
    } cases[] = {{L"MA", FORMULA_INDICATOR, 1}, {L"MACD", FORMULA_INDICATOR, 0}, {L"XG1", FORMULA_EXPLORATION, 1},
                 {L"SYS1", FORMULA_TRADE_SYSTEM, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::text::toUtf8(c.formula));
        CIndexSelectDlg dlg;
        const int code = run(dlg, [&](CIndexSelectDlg& d) {
            choose(d, c.formula);
            if (c.formula == L"MA") {
                // Lets pending events run first, so that the picture shows the tree after the
                // choice.
                plat::Application::processEvents();
                const plat::Image image = d.grab();
                EXPECT_TRUE(image.save(fs::path(FORMULAPICK_SHOT_DIR) / "formulapick_picker.png"));
            }
            click(d, d.FindControl(plat::IDOK));
        });
        ASSERT_EQ(code, plat::IDOK);
        const std::string file = plat::text::toUtf8(c.formula) + ".ALG";
        // The service numbers its uploads and the cases share one server, so the number grows: MA
        // expects ".../file/1/MA.ALG" and SYS1, the fourth case, ".../file/4/SYS1.ALG".
        EXPECT_EQ(dlg.m_strResult, plat::text::fromUtf8(server_.baseUrl() + "/kmrindex/file/" +
                                                         std::to_string(route_.uploads().size()) + "/" + file));
        EXPECT_EQ(dlg.m_nResultKind, c.kind);
        EXPECT_EQ(dlg.m_cChartFlag, c.flag);
        EXPECT_EQ(boxes_.back(), L"上传文件成功！");
        ASSERT_FALSE(route_.uploads().empty());
        EXPECT_EQ(route_.uploads().back().filename, file);
        EXPECT_EQ(route_.uploads().back().username, "%D5%C5%20%C8%FD");
        // The exported file stays in the installation's "Data" after the upload.
        EXPECT_TRUE(fs::exists(home_ / "Data" / file));
    }
}

TEST_F(IndexSelectDialog, RefusedAnswersKeepTheDialogOpen) {
    struct Case {
        const char* what;
        testkit::indexsvc::UploadRoute::Answer answer;
        std::string body;
    } cases[] = {
        {"no address", testkit::indexsvc::UploadRoute::Answer::Ok, ""},
        {"server error", testkit::indexsvc::UploadRoute::Answer::Error, ""},
        {"longer than the host's buffer", testkit::indexsvc::UploadRoute::Answer::Body,
         "http://x/" + std::string(formulapick::kMaxAnswerChars, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        route_.setAnswer(c.answer, c.body);
        boxes_.clear();
        CIndexSelectDlg dlg;
        // The user gives up after the failure.
        onBox_ = [&dlg](const std::wstring& text) {
            // This runs while the failed OK is still being handled. Posting the close lets that
            // handling finish first; the dialog then ends with IDCANCEL, which shows that the
            // failure itself had not ended it.
            if (text == L"上传文件失败！") plat::post(dlg.handle(), plat::WM_CLOSE, 0, 0);
        };
        const int code = run(dlg, [&](CIndexSelectDlg& d) {
            choose(d, L"MACD");
            // Posted, so `drive` returns before the dialog begins the upload.
            plat::post(d.handle(), plat::WM_COMMAND, plat::makeCommandWParam(plat::IDOK, 0), 0);
        });
        // The callback refers to this round's `dlg`, which is about to go out of scope.
        onBox_ = nullptr;
        EXPECT_EQ(code, plat::IDCANCEL);
        EXPECT_EQ(boxes_, std::vector<std::wstring>{L"上传文件失败！"});
        EXPECT_EQ(dlg.m_strResult, L"");
    }
}

// OK without a formula is a valid ending, not an error: the code is IDOK and text, kind and flag
// stay empty or zero. A group as the caret counts the same as no choice.
TEST_F(IndexSelectDialog, OkWithoutAFormulaEndsEmpty) {
    struct Case {
        const char* what;
        std::wstring caret;  // empty: nothing chosen
    } cases[] = {{"nothing chosen", L""}, {"a group chosen", L"趋势"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CIndexSelectDlg dlg;
        const int code = run(dlg, [&](CIndexSelectDlg& d) {
            if (!c.caret.empty()) {
                plat::TreeView& tree = *d.m_wndTree.Tree();
                // No blanks follow the name here, because a group's item text is the bare name.
                tree.choose(itemNamed(tree, tree.childItem(plat::kTreeRoot), c.caret));
            }
            click(d, d.FindControl(plat::IDOK));
        });
        EXPECT_EQ(code, plat::IDOK);
        EXPECT_EQ(dlg.m_strResult, L"");
        EXPECT_EQ(dlg.m_nResultKind, 0);
        EXPECT_EQ(dlg.m_cChartFlag, 0);
    }
    // Checked once for both cases: nothing was sent and the user was told nothing.
    EXPECT_TRUE(route_.uploads().empty());
    EXPECT_TRUE(boxes_.empty());
}

// With the upload off, the result text is the path of the written file, while kind and flag are
// filled just as with an upload.
TEST_F(IndexSelectDialog, WithoutUploadTheFileIsTheResult) {
    CIndexSelectDlg dlg;
    dlg.m_bUpload = false;
    dlg.m_strExportFolder = plat::text::fromUtf8((home_ / "Data").string());
    const int code = run(dlg, [&](CIndexSelectDlg& d) {
        choose(d, L"XG1");
        click(d, d.FindControl(plat::IDOK));
    });
    ASSERT_EQ(code, plat::IDOK);
    EXPECT_EQ(dlg.m_strResult, plat::text::fromUtf8((home_ / "Data" / "XG1.ALG").string()));
    EXPECT_EQ(dlg.m_nResultKind, FORMULA_EXPLORATION);
    EXPECT_EQ(dlg.m_cChartFlag, 1);
    EXPECT_TRUE(route_.uploads().empty());
}

// Feeds the dialog the notifications a tree view would send and checks that clicks move the caret
// without ending the dialog, opening a menu or touching the store.
TEST_F(IndexSelectDialog, ClicksAndKeysOnlyMoveTheCaret) {
    int menus = 0;
    plat::setMenuAnswerer([&menus](const plat::Menu&, plat::Point) {
        ++menus;
        return 0;
    });
    CIndexSelectDlg dlg;
    bool stillOpen = false;
    std::wstring afterDoubleClick, afterRightClick;
    run(dlg, [&](CIndexSelectDlg& d) {
        plat::TreeView& tree = *d.m_wndTree.Tree();
        const plat::TreeItem root = tree.childItem(plat::kTreeRoot);
        auto notify = [&](std::int32_t code, plat::TreeItem item) {
            plat::NotifyTreeView n;
            // pickerNotify compares this handle with the tree's own and passes over notifications
            // from elsewhere, so it must be the real one.
            n.hdr.from = tree.handle();
            n.hdr.idFrom = IDC_INDEX_TREE;
            n.hdr.code = code;
            n.itemNew = item;
            d.dispatch(plat::WM_NOTIFY, IDC_INDEX_TREE, reinterpret_cast<plat::LParam>(&n));
        };
        notify(plat::NM_DBLCLK, itemNamed(tree, root, L"KDJ  "));
        afterDoubleClick = tree.text(tree.selected());
        // A right click opens no menu (an answerer would see one).
        notify(plat::NM_RCLICK, itemNamed(tree, root, L"MACD  "));
        afterRightClick = tree.text(tree.selected());
        // Delete on a formula leaves the store alone.
        plat::NotifyTreeKeyDown key;
        key.hdr.from = tree.handle();
        key.hdr.idFrom = IDC_INDEX_TREE;
        key.hdr.code = plat::TVN_KEYDOWN;
        key.wVKey = plat::VK_DELETE;
        d.dispatch(plat::WM_NOTIFY, IDC_INDEX_TREE, reinterpret_cast<plat::LParam>(&key));
        // Read before EndDialog, otherwise it would say nothing about the clicks.
        stillOpen = d.exists();
        d.EndDialog(plat::IDCANCEL);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(afterDoubleClick.rfind(L"KDJ  ", 0), 0u);
    EXPECT_EQ(afterRightClick.rfind(L"MACD  ", 0), 0u);
    // The answerer writes to the local `menus`, so it must not outlive this test.
    plat::setMenuAnswerer(nullptr);
    EXPECT_EQ(menus, 0);
    EXPECT_NE(CFormulaTree::instance()->GetFoumulaByName(L"MACD"), nullptr);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(IndexSelectDialog, CheckAndImportCommandsLeaveTheStore) {
    // A formula file to import: one formula the store does not hold.
    {
        // A separate tree writes the file and ends with this block, so "IMPORTED" lives on only on
        // disk.
        CFormulaTree file;
        CFormula* f = new_formula_of_kind(FORMULA_INDICATOR);
        f->set_name(L"IMPORTED");
        file.AddFormula(f);
        ASSERT_GE(file.Export(plat::text::fromUtf8((home_ / "Data" / "IMPORTED.ALG").string())), 1);
    }
    int asked = 0;
    plat::setFileChooserAnswerer([&](const plat::FileChooserInfo& info) {
        // Both import commands come through here, which is why two questions are expected below.
        ++asked;
        EXPECT_EQ(info.defaultExtension, L"ALG");
        return std::vector<fs::path>{home_ / "Data" / "IMPORTED.ALG"};
    });
    CIndexSelectDlg dlg;
    std::size_t itemsBefore = 0, itemsAfter = 0;
    run(dlg, [&](CIndexSelectDlg& d) {
        plat::TreeView& tree = *d.m_wndTree.Tree();
        // Counts the items at all depths: each sibling adds one after its children have been
        // walked. The std::function is there because a plain lambda cannot call itself by name.
        auto count = [&tree] {
            std::size_t n = 0;
            std::function<void(plat::TreeItem)> walk = [&](plat::TreeItem first) {
                for (plat::TreeItem i = first; i; i = tree.nextSibling(i), ++n) walk(tree.childItem(i));
            };
            walk(tree.childItem(plat::kTreeRoot));
            return n;
        };
        choose(d, L"MACD");
        itemsBefore = count();
        // 1071 shows the check text of the chosen formula in a box; 1066 and 1067 each ask for a
        // file and read it into a tree that is dropped.
        for (int id : {1071, 1066, 1067})
            tree.dispatch(plat::WM_COMMAND, plat::makeCommandWParam(id, 0), 0);
        itemsAfter = count();
        d.EndDialog(plat::IDCANCEL);
    });
    plat::setFileChooserAnswerer(nullptr);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(boxes_.size(), 1u);  // the check text of MACD
    EXPECT_EQ(boxes_[0], CFormulaTree::instance()->GetFoumulaByName(L"MACD")->GetCheckTip());
    EXPECT_EQ(CFormulaTree::instance()->GetFoumulaByName(L"IMPORTED"), nullptr);
    // The import must not show up in the tree either, even though the file was read.
    EXPECT_EQ(itemsAfter, itemsBefore);
}

}  // namespace
