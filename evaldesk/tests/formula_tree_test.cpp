// The formula tree window over the process-wide store, in a plain host
// window, and the common formulas dialog that embeds it.
#include "quantcore/store/formula_tree.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "button_ex.h"
#include "evaldesk/callback_mgr.h"
#include "evaldesk/common_formula_dlg.h"
#include "evaldesk/formula_tree_commands.h"
#include "evaldesk/formula_tree_wnd.h"
#include "formula_store_reset.h"
#include "quantcore/store/favorite_formula.h"
#include "test_app.h"
#include "testkit/support/test_environment.h"
#include "ui/application.h"
#include "ui/controls/list_view.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"
#include "ui/menu.h"
#include "ui/native_theme.h"

namespace fs = std::filesystem;

namespace {


// A host window holding one tree view, counting selection messages and
// handing the tree's notifications to the formula tree window.
class Host : public plat::Window {
public:
    // Null until the fixture has created the tree and attached the window to it; until then
    // notifications get the default handling.
    CFmlTreeWnd* fml = nullptr;
    int selections = 0;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == UM_FMLTREESELCHANGED) ++selections;
        if (m.id == plat::WM_NOTIFY && fml) {
            std::intptr_t result = 0;
            // Only a notification that OnNotify accepts ends here, with the result it filled in as
            // the reply. Others, and the counted selection messages, go on to the base class.
            if (fml->OnNotify(reinterpret_cast<plat::NotifyHeader*>(m.lparam), result)) return result;
        }
        return plat::Window::handleMessage(m);
    }
    // Destroys the window while the object is still a Host. In the base destructor the override of
    // handleMessage would no longer be called.
    ~Host() override { destroy(); }
};

// Adds to the process-wide store and returns the pointer, so a test can set further fields before
// it fills a tree. The group need not be registered first: 导入组 below appears in the tree without
// AddGroupName.
CFormula* addToTree(int kind, const std::wstring& name, const std::wstring& group, bool system = true,
              const std::wstring& note = L"") {
    CFormula* f = new_formula_of_kind(kind);
    f->set_name(name);
    f->SetGroup(group);
    f->m_bSystem = system ? 1 : 0;
    f->m_strDescription = note;
    CFormulaTree::instance()->AddFormula(f);
    return f;
}

class FormulaTree : public ::testing::Test {
protected:
    void SetUp() override {
        evaldesk::test::app();
        testkit::copyFromTestBin("pixmaps");
        evaldesk::test::emptyFormulaStore();
        CFormulaTree* s = CFormulaTree::instance();
        s->AddGroupName(L"趋势", 0);
        // Has no formulas, to show that a group is listed for its own sake.
        s->AddGroupName(L"空组", 0);
        addToTree(0, L"MACD", L"趋势", true, L"平滑异同平均");
        addToTree(0, L"DMI", L"趋势", true, L"趋向指标");
        // The only user formula of the fixture, and the only one without a group. The tree shows
        // it under 其它, while its own group name stays empty.
        addToTree(0, L"OWN", L"", false, L"自编");
        addToTree(1, L"XG1", L"选股", true);
        addToTree(2, L"SYS1", L"系统", true);
        addToTree(3, L"KX1", L"形态", true);
        // The favourites belong to the process, so the list found here is kept and put back in
        // TearDown.
        favorites_ = CFavoriteFormulaMgr::instance().get_favorite_list();
        CFavoriteFormulaMgr::instance().replace_favorite_list({L"DMI"});
        ASSERT_TRUE(host_.create(nullptr, plat::Rect::fromSize(0, 0, 320, 600), plat::ws::Frameless | plat::ws::Visible));
        // The id 383 comes back in the header of the tree's notifications; the tip test builds
        // such a header by hand.
        ASSERT_TRUE(tree_.create(host_, 383, plat::Rect::fromSize(0, 0, 320, 600)));
        fml_.Attach(&tree_);
        fml_.m_pOwner = &host_;
        host_.fml = &fml_;
    }
    void TearDown() override {
        CFavoriteFormulaMgr::instance().replace_favorite_list(favorites_);
        evaldesk::test::emptyFormulaStore();
    }
    // Direct children only, in the order shown, so comparing the whole vector also checks the
    // order.
    std::vector<std::wstring> childTexts(plat::TreeItem item) {
        std::vector<std::wstring> out;
        for (plat::TreeItem c = tree_.childItem(item); c; c = tree_.nextSibling(c)) out.push_back(tree_.text(c));
        return out;
    }
    // Looks the name up on each call, so after a deletion it gives null and not a stale pointer.
    CFormula* formula(const wchar_t* name) { return CFormulaTree::instance()->GetFoumulaByName(name); }

    std::list<std::wstring> favorites_;
    // Members are destroyed in reverse order: the formula tree window goes before the tree view it
    // is attached to, and the view before its host.
    Host host_;
    plat::TreeView tree_;
    CFmlTreeWnd fml_;
};

TEST_F(FormulaTree, FillsKindsGroupsAndFormulas) {
    // Fills the tree at once. m_hKinds is indexed by formula kind: 0 for 技术指标, 2 for 交易系统.
    fml_.InitTree(2, eTree_Chart_All);
    EXPECT_EQ(tree_.text(fml_.m_hRoot), L"指标系统");
    EXPECT_EQ(childTexts(fml_.m_hRoot), (std::vector<std::wstring>{L"本地指标", L"云端指标"}));
    // Candlestick patterns are not among the default kinds.
    EXPECT_EQ(childTexts(fml_.m_hLocal), (std::vector<std::wstring>{L"技术指标", L"条件选股", L"交易系统", L"组合条件"}));
    // Groups sorted, the formula without a group under "其它", the empty group still shown.
    const std::vector<std::wstring> groups = childTexts(fml_.m_hKinds[0]);
    EXPECT_NE(std::find(groups.begin(), groups.end(), L"其它"), groups.end());
    EXPECT_NE(std::find(groups.begin(), groups.end(), L"空组"), groups.end());
    const plat::TreeItem macd = fml_.FindFormulaItem(formula(L"MACD"));
    ASSERT_NE(macd, 0u);
    // The text of a formula item is its name, two blanks and the description.
    EXPECT_EQ(tree_.text(macd), L"MACD  平滑异同平均");
    EXPECT_EQ(tree_.text(tree_.parentItem(macd)), L"趋势");
    EXPECT_TRUE(tree_.isBold(tree_.parentItem(macd)));
    EXPECT_EQ(tree_.itemImage(macd), 2);
    // The cloud section: four categories with three kinds each.
    EXPECT_EQ(childTexts(fml_.m_hCloud).size(), 4u);
    EXPECT_EQ(childTexts(fml_.m_hCloudGroups[0]).size(), 3u);

    // One item for each node kind. The group is reached as the parent of a formula in it.
    struct Case {
        plat::TreeItem item;
        int kind;
    } kinds[] = {{fml_.m_hRoot, CFmlTreeWnd::kRoot},       {fml_.m_hLocal, CFmlTreeWnd::kLocalSection},
                 {fml_.m_hKinds[0], CFmlTreeWnd::kKindItem}, {tree_.parentItem(macd), CFmlTreeWnd::kGroup},
                 {macd, CFmlTreeWnd::kFormula},             {fml_.m_hCombined, CFmlTreeWnd::kCombinedFolder},
                 {fml_.m_hCloud, CFmlTreeWnd::kCloudSection}, {fml_.m_hCloudGroups[1], CFmlTreeWnd::kCloudGroup},
                 {fml_.m_hCloudKinds[1][2], CFmlTreeWnd::kCloudKind}};
    for (const Case& c : kinds) EXPECT_EQ(fml_.GetNodeKind(c.item), c.kind) << tree_.text(c.item);
}

TEST_F(FormulaTree, ModesViewsAndChartFilter) {
    struct Case {
        const char* what;
        unsigned short mode;
        int chart;
        int view;
        bool groupMode;
        std::vector<std::wstring> localChildren;
        bool cloud;
    } cases[] = {
        {"condition chooser: no combined conditions, no cloud", 8, eTree_Chart_All, 0, true,
         {L"技术指标", L"条件选股", L"交易系统"}, false},
        {"indicator chooser", 32, eTree_Chart_All, 0, true, {L"技术指标", L"条件选股", L"交易系统"}, true},
        {"indicators only", 2048, eTree_Chart_All, 0, true, {L"技术指标"}, true},
    };
    for (const Case& c : cases) {
        // Each row attaches a new window to the same tree view, so its handles are read right
        // after its own FillTree.
        CFmlTreeWnd wnd;
        wnd.Attach(&tree_);
        wnd.m_nViewMode = c.view;
        wnd.m_bGroupMode = c.groupMode;
        // Unlike InitTree this does not fill the tree, which leaves room to adjust the view, the
        // grouping or the kind mask before FillTree.
        wnd.SetTreeMode(c.mode, c.chart);
        wnd.FillTree();
        EXPECT_EQ(childTexts(wnd.m_hLocal), c.localChildren) << c.what;
        EXPECT_EQ(wnd.m_hCloud != 0, c.cloud) << c.what;
    }
    // Mode 2048 lists only indicators with attribute bit 0x80.
    formula(L"MACD")->m_wUseFlags = 0x80;
    CFmlTreeWnd only;
    only.Attach(&tree_);
    only.SetTreeMode(2048, eTree_Chart_All);
    only.FillTree();
    EXPECT_NE(only.FindFormulaItem(formula(L"MACD")), 0u);
    EXPECT_EQ(only.FindFormulaItem(formula(L"DMI")), 0u);

    // Own formulas only, favourites only, by modification time.
    CFmlTreeWnd views;
    views.Attach(&tree_);
    views.SetTreeMode(2, eTree_Chart_All);
    views.m_nViewMode = 2;
    views.FillTree();
    EXPECT_NE(views.FindFormulaItem(formula(L"OWN")), 0u);
    EXPECT_EQ(views.FindFormulaItem(formula(L"MACD")), 0u);
    views.m_nViewMode = 3;
    views.FillTree();
    // DMI is the favourite that SetUp chose.
    EXPECT_NE(views.FindFormulaItem(formula(L"DMI")), 0u);
    EXPECT_EQ(views.FindFormulaItem(formula(L"OWN")), 0u);
    views.m_nViewMode = 4;
    views.m_bGroupMode = 0;
    // One day after the epoch, old enough for the heading of earlier imports, which comes first.
    // MACD's later time gets a heading of its own.
    formula(L"DMI")->m_tModified = 86400;
    formula(L"MACD")->m_tModified = 1700000000;
    views.FillTree();
    const std::vector<std::wstring> dates = childTexts(views.m_hKinds[0]);
    // front() on an empty vector is undefined, so the test has to stop here if there are no
    // headings.
    ASSERT_FALSE(dates.empty());
    EXPECT_EQ(dates.front(), L" 以前导入");
    // The expected heading comes from the formatting function itself, so the test does not depend
    // on how a time is spelt.
    EXPECT_NE(std::find(dates.begin(), dates.end(), FormatModifyTime(1700000000)), dates.end());

    // The chart filter 1: sub-chart indicators and candlestick patterns only.
    static_cast<CIndicator*>(formula(L"DMI"))->m_nMainChart = 1;
    CFmlTreeWnd sub;
    sub.Attach(&tree_);
    sub.SetTreeMode(2, eTree_Chart_Sub);
    // Bit 3 stands for kind 3 (1 << 3 = 8). It is added after SetTreeMode to the kinds that the
    // mode selected, and before FillTree, which uses the mask.
    sub.m_nKindMask |= 8;  // with candlestick patterns
    sub.FillTree();
    EXPECT_NE(sub.FindFormulaItem(formula(L"MACD")), 0u);
    EXPECT_EQ(sub.FindFormulaItem(formula(L"DMI")), 0u);
    // Mode 2 lists this kind when all charts are allowed, so it is the chart filter that removes
    // XG1.
    EXPECT_EQ(sub.FindFormulaItem(formula(L"XG1")), 0u);
    EXPECT_NE(sub.FindFormulaItem(formula(L"KX1")), 0u);
}

// Favourites, formulas imported with the system option, user and system
// formulas each have their text colour; formulas imported in this session
// and their groups have the imported background (group item data 1).
TEST_F(FormulaTree, ColoursByAttributesAndImportMarks) {
    CFormula* imported = addToTree(0, L"NEWIMP", L"导入组", false);
    imported->m_nMark = 1;
    CFormula* asSystem = addToTree(0, L"SYSIMP", L"趋势", true);
    // The two marks act apart: m_nMark gives the background, m_nLoadFlag the text colour. SYSIMP
    // has both, NEWIMP only the first, and MACD only the second, so MACD keeps the plain
    // background.
    asSystem->m_nMark = 1;
    asSystem->m_nLoadFlag = 1;
    formula(L"MACD")->m_nLoadFlag = 1;  // a favourite's colour comes first
    // MACD takes DMI's place as the favourite, which leaves DMI a plain system formula for the
    // check of the tree's own colours.
    CFavoriteFormulaMgr::instance().replace_favorite_list({L"MACD"});
    fml_.InitTree(2, eTree_Chart_All);

    const plat::NativeTheme& theme = plat::currentNativeTheme();
    // The text colours are compared with one another and not with fixed values; only the plain
    // background is taken from the theme.
    plat::Color favourite = 0, user = 0, importedOption = 0, newlyImported = 0, back = 0;
    ASSERT_TRUE(tree_.itemColors(fml_.FindFormulaItem(formula(L"MACD")), favourite, back));
    EXPECT_EQ(back, theme.base);
    ASSERT_TRUE(tree_.itemColors(fml_.FindFormulaItem(formula(L"OWN")), user, back));
    EXPECT_EQ(back, theme.base);
    // Supplies the two reference values: the text colour of the system import option and the
    // background of a new import.
    ASSERT_TRUE(tree_.itemColors(fml_.FindFormulaItem(asSystem), importedOption, newlyImported));
    plat::Color text = 0;
    ASSERT_TRUE(tree_.itemColors(fml_.FindFormulaItem(imported), text, back));
    EXPECT_EQ(text, user);
    EXPECT_EQ(back, newlyImported);
    EXPECT_NE(newlyImported, theme.base);
    EXPECT_NE(importedOption, user);
    EXPECT_NE(importedOption, favourite);
    EXPECT_NE(user, favourite);
    // A system formula keeps the tree's own colours.
    EXPECT_FALSE(tree_.itemColors(fml_.FindFormulaItem(formula(L"DMI")), text, back));

    // Groups holding a newly imported formula.
    struct Case {
        const wchar_t* group;
        // 1 if the group holds a newly imported formula: NEWIMP marks 导入组 and SYSIMP marks 趋势. 其它
        // has only the unmarked OWN, and 空组 has nothing.
        std::uintptr_t data;
    } groups[] = {{L"导入组", 1}, {L"趋势", 1}, {L"其它", 0}, {L"空组", 0}};
    for (const Case& c : groups) {
        SCOPED_TRACE(c.group);
        plat::TreeItem group = 0;
        for (plat::TreeItem g = tree_.childItem(fml_.m_hKinds[0]); g; g = tree_.nextSibling(g))
            if (tree_.text(g) == c.group) group = g;
        ASSERT_NE(group, 0u);
        EXPECT_EQ(tree_.itemData(group), c.data);
        ASSERT_TRUE(tree_.itemColors(group, text, back));
        EXPECT_EQ(back, c.data ? newlyImported : theme.base);
        EXPECT_EQ(fml_.GetNodeKind(group), CFmlTreeWnd::kGroup);
    }
}

// A formula whose text the tree cuts off shows it whole as a tip, which the
// formula tree window puts over the host's windows as it shows.
TEST_F(FormulaTree, CutOffFormulaTextShowsAsATipOnTop) {
    addToTree(0, L"LONGNOTE", L"趋势", false, L"一个很长很长的公式说明文字,树的宽度放不下它");
    fml_.InitTree(2, eTree_Chart_All);
    const plat::TreeItem item = fml_.FindFormulaItem(formula(L"LONGNOTE"));
    ASSERT_NE(item, 0u);
    // The item has to be unfolded and scrolled into view first, as the test needs a rectangle on
    // the screen to point at.
    tree_.expand(tree_.parentItem(item), true);
    tree_.ensureVisible(item);
    const plat::Rect r = tree_.itemRect(item);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_TRUE(tree_.showItemTip({r.left + 10, r.center().y}));
    EXPECT_TRUE(tree_.isTipShown());
    plat::NotifyHeader shown{tree_.handle(), 383, plat::TTN_SHOW};
    // Starts at -1, so the 0 checked below must have been written by OnNotify.
    std::intptr_t result = -1;
    EXPECT_TRUE(fml_.OnNotify(&shown, result));
    EXPECT_EQ(result, 0);
    // Another control's tip is not this window's business.
    shown.from = host_.handle();
    EXPECT_FALSE(fml_.OnNotify(&shown, result));
    // The short text of the root fits the width, so no tip appears for it.
    const plat::Rect fits = tree_.itemRect(fml_.m_hRoot);
    EXPECT_FALSE(tree_.showItemTip({fits.left + 10, fits.center().y}));
}

TEST_F(FormulaTree, ItemTextShowsProtectionOfUserFormulasOnly) {
    // Both formulas get a key, but only OWN is a user formula, so only its text ends in the
    // protection note.
    formula(L"OWN")->m_dwKey = 1234;
    formula(L"MACD")->m_dwKey = 1234;
    fml_.InitTree(2, eTree_Chart_All);
    EXPECT_EQ(tree_.text(fml_.FindFormulaItem(formula(L"OWN"))), L"OWN  自编(加密)");
    EXPECT_EQ(tree_.text(fml_.FindFormulaItem(formula(L"MACD"))), L"MACD  平滑异同平均");
}

TEST_F(FormulaTree, SelectionTellsTheOwnerAndFindWalksFormulas) {
    fml_.InitTree(2, eTree_Chart_All);
    ASSERT_TRUE(fml_.SelectFormula(formula(L"MACD")));
    // Exactly one message: filling the tree has sent none.
    EXPECT_EQ(host_.selections, 1);
    EXPECT_EQ(fml_.m_nSelNodeKind, CFmlTreeWnd::kFormula);
    EXPECT_EQ(fml_.m_pSelFormula, formula(L"MACD"));
    EXPECT_EQ(fml_.m_nSelKindValue, 0);
    tree_.choose(fml_.m_hKinds[2]);
    EXPECT_EQ(fml_.m_nSelKindValue, 2);
    // Choosing a node that is no formula clears the selected formula, while m_nPrevNodeKind keeps
    // the kind of the node left behind.
    EXPECT_EQ(fml_.m_pSelFormula, nullptr);
    EXPECT_EQ(fml_.m_nPrevNodeKind, CFmlTreeWnd::kFormula);

    std::vector<std::wstring> boxes;
    // Answers the message boxes in place of a user and records their texts. It captures a local
    // vector by reference, so it is taken off again before the test ends.
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& info) {
        boxes.push_back(info.text);
        return plat::IDOK;
    });
    ASSERT_TRUE(fml_.FindNext(L"SYS", 1));
    EXPECT_EQ(fml_.m_pSelFormula, formula(L"SYS1"));
    ASSERT_TRUE(fml_.FindNext(L"M", 1));  // wraps round to the first match
    // The search looks inside names: M is the second letter of DMI, which stands before MACD in
    // the tree.
    EXPECT_EQ(fml_.m_pSelFormula, formula(L"DMI"));
    EXPECT_FALSE(fml_.FindNext(L"无此公式", 2));
    plat::setMessageBoxAnswerer(nullptr);
    // Only the search without a match shows a box; the two successful ones are silent.
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"未找到"});
}

TEST_F(FormulaTree, AnnouncedChangeRefreshesTheOtherTrees) {
    plat::TreeView second;
    ASSERT_TRUE(second.create(host_, 384, plat::Rect::fromSize(0, 0, 100, 100)));
    CFmlTreeWnd other;
    other.Attach(&second);
    other.InitTree(2, eTree_Chart_All);
    fml_.InitTree(2, eTree_Chart_All);
    // Put into the store after both trees were filled, so neither shows it until it is rebuilt.
    CFormula* added = addToTree(0, L"NEWFML", L"趋势", false);
    const int before = tree_.count();
    // The announcing window leaves itself out, so code that calls this has to update its own
    // items.
    fml_.AnnounceChange();
    EXPECT_NE(other.FindFormulaItem(added), 0u) << "the other tree rebuilt";
    EXPECT_EQ(fml_.FindFormulaItem(added), 0u) << "the announcing tree updates its own items";
    EXPECT_EQ(tree_.count(), before);
}

TEST_F(FormulaTree, CommonFormulasDialog) {
    std::vector<int> raised;
    auto conn = CCallBackMgr::instance()->attention_update(
        [&](int kinds, std::wstring, std::wstring) { raised.push_back(kinds); });
    std::vector<std::wstring> boxes;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& info) {
        boxes.push_back(info.text);
        return plat::IDOK;
    });
    {
        // The second argument names the formula that the embedded tree selects at the start.
        CCommonFormulaDlg dlg(nullptr, L"MACD");
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(dlg.m_wndTree.m_pSelFormula, formula(L"MACD"));
        // The dialog edits a working list, which starts with the one favourite, DMI; the list view
        // shows the same names.
        ASSERT_EQ(dlg.Working().names().size(), 1u);
        EXPECT_EQ(dlg.List()->itemCount(), 1);
        EXPECT_EQ(dlg.List()->itemText(0, 0), L"DMI");
        auto* add = dlg.Control<ui::CTalvorButtonEx>(1030);
        const plat::LParam at = plat::pointToLParam(add->rect.center());
        // Sends a full click to the dialog: move, press and release at the centre of the control.
        // The dialog finds the control by the position.
        auto clickAt = [&](ui::CTalvorControlBase* c) {
            const plat::LParam p = plat::pointToLParam(c->rect.center());
            dlg.dispatch(plat::WM_MOUSEMOVE, 0, p);
            dlg.dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, p);
            dlg.dispatch(plat::WM_LBUTTONUP, 0, p);
        };
        (void)at;
        clickAt(add);  // MACD before the selected DMI
        EXPECT_EQ(dlg.Working().names(), (std::vector<std::wstring>{L"MACD", L"DMI"}));
        ASSERT_TRUE(dlg.m_wndTree.SelectFormula(formula(L"XG1")));
        // Index -1 addresses all items, so this clears the selection. The next formula is then
        // added at the end and not before a selected one.
        dlg.List()->setItemState(-1, 0, plat::LVIS_SELECTED);
        clickAt(add);
        EXPECT_EQ(dlg.Working().names().back(), L"XG1");
        dlg.m_wndTree.SelectFormula(formula(L"SYS1"));
        clickAt(add);
        // Lets pending events run before the picture is taken. The test checks only that the
        // picture can be saved.
        plat::Application::processEvents();
        const plat::Image shot = dlg.grab();
        ASSERT_TRUE(shot.save(fs::path(EVALDESK_SHOT_DIR) / "evaldesk_common_formulas.png"));
        // Close: the list of the start comes back.
        dlg.dispatch(plat::WM_CLOSE);
        // Closing the window counts as cancelling.
        EXPECT_EQ(dlg.Result(), plat::IDCANCEL);
    }
    EXPECT_EQ(std::vector<std::wstring>(CFavoriteFormulaMgr::instance().get_favorite_list().begin(),
                                        CFavoriteFormulaMgr::instance().get_favorite_list().end()),
              std::vector<std::wstring>{L"DMI"});
    {
        CCommonFormulaDlg dlg(nullptr, L"");
        ASSERT_TRUE(dlg.Create());
        auto* ok = dlg.FindControl(plat::IDOK);
        const plat::LParam p = plat::pointToLParam(ok->rect.center());
        dlg.dispatch(plat::WM_MOUSEMOVE, 0, p);
        dlg.dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, p);
        dlg.dispatch(plat::WM_LBUTTONUP, 0, p);
        EXPECT_EQ(dlg.Result(), plat::IDOK);
    }
    conn.disconnect();
    plat::setMessageBoxAnswerer(nullptr);
    // One notification for both dialogs together, although formulas were added in the first, so
    // adding does not raise one each time.
    EXPECT_EQ(raised, std::vector<int>{0x801});
}

class FormulaTreeCommands : public FormulaTree {
protected:
    void SetUp() override {
        FormulaTree::SetUp();
        dir_ = testkit::testFolders().temp / "tree_commands";
        fs::create_directories(dir_);
        // The store is one per process, so its files are pointed at this test's folder before any
        // command saves.
        CFormulaTree::instance()->SetFmlFileName((dir_ / "SysFml.fal").wstring(), L"", (dir_ / "UserFml.fal").wstring());
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            boxes_.push_back(info.text);
            // The low four bits of the type hold the button set. Yes/no questions get yes_, read
            // at the time of the question so that a test can change its mind midway; other boxes
            // get OK.
            return (info.type & 0xF) == plat::MB_YESNO ? yes_ : plat::IDOK;
        });
        conn_ = CCallBackMgr::instance()->attention_update(
            [this](int kinds, std::wstring a, std::wstring) { raised_.emplace_back(kinds, a); });
        fml_.InitTree(2, eTree_Chart_All);
    }
    void TearDown() override {
        // The slot and the answerer both capture this, so they go before the base class empties
        // the store.
        conn_.disconnect();
        plat::setMessageBoxAnswerer(nullptr);
        FormulaTree::TearDown();
        fs::remove_all(dir_);
    }
    std::unique_ptr<CFormulaTree> disk() {
        auto tree = std::make_unique<CFormulaTree>();
        // The system file is loaded first and the user file added to it. Either may be missing:
        // after OWN is deleted only the user file exists.
        tree->Load((dir_ / "SysFml.fal").wstring());
        tree->Import((dir_ / "UserFml.fal").wstring());
        return tree;
    }
    fs::path dir_;
    int yes_ = plat::IDYES;
    std::vector<std::wstring> boxes_;
    std::vector<std::pair<int, std::wstring>> raised_;
    boost::signals2::connection conn_;
};

TEST_F(FormulaTreeCommands, NewGroupNames) {
    struct Case {
        // The text as entered. Blanks at both ends are dropped before the checks, so blanks alone
        // count as an empty name; 20 characters pass and 21 do not. 趋势 is refused because SetUp
        // has already added it.
        std::wstring typed;
        const wchar_t* refusal;  // null: made
    } cases[] = {
        {L"  我的组  ", nullptr},
        {std::wstring(20, L'组'), nullptr},
        {std::wstring(21, L'组'), L"公式组名不能超过20个字符!"},
        {L"导出组", L"公式组命名中不能包含“修改或导入”文字!"},
        {L"   ", L"公式组名不能为空!"},
        {L"趋势", L"公式组: 趋势已经存在"},
    };
    for (const Case& c : cases) {
        // Takes the place of the input dialog: it gets the caption, the label and the suggested
        // name, and returns what was typed.
        fml_.m_askText = [&](const std::wstring& caption, const std::wstring& label, const std::wstring& text) {
            EXPECT_EQ(caption, L"新建公式组");
            EXPECT_EQ(label, L"在 [技术指标] 下新建公式组:");
            EXPECT_EQ(text, L"新组");
            return c.typed;
        };
        // The command works on the selected node; the kind chosen here is the one named in the
        // label.
        tree_.choose(fml_.m_hKinds[0]);
        boxes_.clear();
        fml_.OnCommand(1060);
        const std::wstring name = evaldesk::trimBlanks(c.typed);
        if (c.refusal) {
            EXPECT_EQ(boxes_, std::vector<std::wstring>{c.refusal}) << std::string(name.begin(), name.end());
        } else {
            EXPECT_TRUE(boxes_.empty());
            EXPECT_TRUE(CFormulaTree::instance()->is_exist_group(0, name));
            // The tree shows the new group without a call of FillTree from the test.
            const std::vector<std::wstring> groups = childTexts(fml_.m_hKinds[0]);
            EXPECT_NE(std::find(groups.begin(), groups.end(), name), groups.end());
        }
    }
    // The groups reached the files.
    EXPECT_TRUE(disk()->is_exist_group(0, L"我的组"));
}

TEST_F(FormulaTreeCommands, DeleteKeyRemovesAFormulaAndTellsEveryone) {
    const plat::TreeItem own = fml_.FindFormulaItem(formula(L"OWN"));
    tree_.choose(own);
    yes_ = plat::IDNO;
    // The key goes to the tree view and not to the command, so the way from the control to the
    // deletion is tested too.
    tree_.dispatch(plat::WM_KEYDOWN, plat::VK_DELETE, 0);
    EXPECT_NE(formula(L"OWN"), nullptr) << "no: nothing removed";
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back(), L"是否确认删除公式[OWN]自编?");
    yes_ = plat::IDYES;
    // The refused deletion left the item selected, so the key can be sent again without choosing
    // it anew.
    tree_.dispatch(plat::WM_KEYDOWN, plat::VK_DELETE, 0);
    EXPECT_EQ(formula(L"OWN"), nullptr);
    // One notification, carrying the name of the formula; the refused attempt raised none.
    EXPECT_EQ(raised_, (std::vector<std::pair<int, std::wstring>>{{0x101, L"OWN"}}));
    // Only the user file changed (the removed formula was the user's).
    EXPECT_TRUE(fs::exists(dir_ / "UserFml.fal"));
    EXPECT_FALSE(fs::exists(dir_ / "SysFml.fal"));
    EXPECT_EQ(disk()->GetFoumulaByName(L"OWN"), nullptr);

    // A whole group.
    tree_.choose(tree_.parentItem(fml_.FindFormulaItem(formula(L"MACD"))));
    // The same yes_ answers this question, and the group goes together with both of its formulas.
    fml_.OnCommand(1062);
    EXPECT_EQ(boxes_.back(), L"是否确认删除公式组[趋势]及其下的所有公式?");
    EXPECT_EQ(formula(L"MACD"), nullptr);
    EXPECT_EQ(formula(L"DMI"), nullptr);
    EXPECT_FALSE(CFormulaTree::instance()->is_exist_group(0, L"趋势"));
}

TEST_F(FormulaTreeCommands, FavouritesUpToEight) {
    CFavoriteFormulaMgr::instance().replace_favorite_list({});
    std::vector<std::wstring> full;
    fml_.m_onFavoritesFull = [&](const std::wstring& name) { full.push_back(name); };
    for (int i = 0; i < 9; ++i) addToTree(0, L"F" + std::to_wstring(i), L"趋势");
    // The nine formulas were added to the store only; the tree must be filled again before they
    // can be selected.
    fml_.FillTree();
    for (int i = 0; i < 9; ++i) {
        fml_.SelectFormula(formula((L"F" + std::to_wstring(i)).c_str()));
        // The command switches the selected formula. F0 to F7 fill the eight places, so F8 is
        // turned away and reported through m_onFavoritesFull, without a notification.
        fml_.OnCommand(1063);
    }
    EXPECT_EQ(CFavoriteFormulaMgr::instance().get_favorite_list().size(), 8u);
    EXPECT_EQ(full, std::vector<std::wstring>{L"F8"});
    EXPECT_EQ(std::count_if(raised_.begin(), raised_.end(), [](const auto& r) { return r.first == 0x801; }), 8);
    // Again on a favourite takes it off.
    fml_.SelectFormula(formula(L"F0"));
    fml_.OnCommand(1063);
    EXPECT_FALSE(CFavoriteFormulaMgr::instance().is_favorite(L"F0"));
}

TEST_F(FormulaTreeCommands, DropOnAnotherGroupMovesAndSaves) {
    const plat::TreeItem own = fml_.FindFormulaItem(formula(L"OWN"));
    const plat::TreeItem trend = tree_.parentItem(fml_.FindFormulaItem(formula(L"MACD")));
    const plat::TreeItem other = tree_.parentItem(own);
    const plat::TreeItem systems = fml_.m_hKinds[2];
    const plat::TreeItem systemGroup = tree_.childItem(systems);
    EXPECT_FALSE(fml_.DropFormula(own, other)) << "its own group";
    EXPECT_FALSE(fml_.DropFormula(own, fml_.FindFormulaItem(formula(L"MACD")))) << "a formula";
    EXPECT_FALSE(fml_.DropFormula(own, systemGroup)) << "a group of another kind";
    // The three refused drops changed nothing in the store.
    EXPECT_EQ(formula(L"OWN")->group_name(), L"");
    ASSERT_TRUE(fml_.DropFormula(own, trend));
    EXPECT_EQ(formula(L"OWN")->group_name(), L"趋势");
    // The item is looked up again after the move, as the old handle need not be valid, while the
    // group's handle still serves.
    EXPECT_EQ(tree_.parentItem(fml_.FindFormulaItem(formula(L"OWN"))), trend);
    EXPECT_EQ(disk()->GetFoumulaByName(L"OWN")->group_name(), L"趋势");

    // Dragging starts only on formulas.
    tree_.choose(trend);
    fml_.m_askText = [](const std::wstring&, const std::wstring&, const std::wstring&) { return std::wstring(L"主图指标"); };
    // Renames the selected group: the same item gets the new text, and the formulas in the group
    // take over the new name.
    fml_.OnCommand(1075);
    EXPECT_EQ(tree_.text(trend), L"主图指标");
    EXPECT_EQ(formula(L"MACD")->group_name(), L"主图指标");
    EXPECT_TRUE(CFormulaTree::instance()->is_exist_group(0, L"主图指标"));
}

TEST_F(FormulaTreeCommands, ContextMenusByNodeKind) {
    const plat::TreeItem macd = fml_.FindFormulaItem(formula(L"MACD"));
    plat::Menu fmlMenu = fml_.ContextMenu(macd);
    EXPECT_EQ(fmlMenu.find(1064), nullptr);
    EXPECT_EQ(fmlMenu.find(1067), nullptr);
    ASSERT_NE(fmlMenu.find(1063), nullptr);
    // The text depends on the state: MACD is not a favourite yet, and once the command has run the
    // same entry offers to remove it.
    EXPECT_EQ(fmlMenu.find(1063)->text, L"设为常用");
    EXPECT_TRUE(fmlMenu.find(1070)->flags & plat::MF_GRAYED) << "no usage note";
    plat::Menu groupMenu = fml_.ContextMenu(tree_.parentItem(macd));
    EXPECT_NE(groupMenu.find(1075), nullptr);
    EXPECT_TRUE(groupMenu.find(1089)->flags & plat::MF_CHECKED);
    EXPECT_EQ(groupMenu.find(1092), nullptr);
    EXPECT_TRUE(fml_.ContextMenu(fml_.m_hRoot).empty());
    EXPECT_TRUE(fml_.ContextMenu(fml_.m_hCloudKinds[0][0]).empty()) << "cloud nodes other than formulas";

    // The menu's choice runs as a command: the favourite.
    tree_.choose(macd);
    fml_.OnCommand(1063);
    EXPECT_TRUE(CFavoriteFormulaMgr::instance().is_favorite(L"MACD"));
    EXPECT_EQ(fml_.ContextMenu(macd).find(1063)->text, L"取消常用");

    // Without the full menu only the search is offered.
    fml_.m_bFullMenu = 0;
    const plat::Menu small = fml_.ContextMenu(macd);
    ASSERT_EQ(small.items().size(), 1u);
    EXPECT_EQ(small.items()[0].id, 1073);

    // View modes from the menu rebuild the tree.
    fml_.m_bFullMenu = 1;
    // Sets the view and the grouping together and fills the tree again. MACD became a favourite
    // above and stays, while OWN is not one and disappears.
    fml_.OnCommand(1092);
    EXPECT_EQ(fml_.m_nViewMode, 3);
    EXPECT_EQ(fml_.m_bGroupMode, 0);
    EXPECT_NE(fml_.FindFormulaItem(formula(L"MACD")), 0u);
    EXPECT_EQ(fml_.FindFormulaItem(formula(L"OWN")), 0u);
}

}  // namespace
