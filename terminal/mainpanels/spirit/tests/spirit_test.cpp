// The keyboard spirit in the real frame: characters typed into the main view
// open the picker over the status bar's last pane, and a choice reaches the
// main tab; the picker follows the window; formula changes reach its
// database. The linkage dialog over the view's snapshot and page.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content_factory.h"
#include "evaldesk/callback_mgr.h"
#include "input_spirit.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "qvnode.h"
#include "qvnodepanel.h"
#include "select_goods_dlg.h"
#include "service_fillers.h"
#include "terminal/mainpanels/spirit/dialog_form.h"
#include "terminal/mainpanels/spirit/keyboard_spirit.h"
#include "terminal/mainpanels/spirit/linkage_dialog.h"
#include "terminal/mainpanels/spirit/linkage_rules.h"
#include "terminal/mainpanels/spirit/spirit_hooks.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/shell_ids.h"
#include "terminal/tests/standin/main_tab_standin.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_box.h"
#include "ui/input_method.h"
#include "ui/message_ids.h"

namespace {

namespace fs = std::filesystem;

// ---- Headless rules ------------------------------------------------------------

TEST(SpiritRules, PickerSitsCentredInItsPane) {
    struct Row {
        plat::Rect host;
        plat::Rect picker;
    };
    // Each host is 225 wide, and the picker starts 15 in from its left and ends 3 short of its
    // right, which leaves 207. Its height is fixed at 22. In the last row the host is 25 high, so
    // (25 - 22) / 2 gives 1 and the top moves from 3 to 4.
    const Row rows[] = {
        {{100, 10, 325, 40}, {115, 14, 322, 36}},  // 30 high at 10: 4 above
        {{0, 0, 225, 21}, {15, 0, 222, 22}},       // (21 - 22) / 2 truncates to 0
        {{500, 3, 725, 28}, {515, 4, 722, 26}},
    };
    for (const Row& r : rows) EXPECT_EQ(spirit::pickerRectInHost(r.host), r.picker) << r.host.left;
}

TEST(SpiritRules, InputMethodTextLosesBlanksAndPunctuationButTheAsterisk) {
    // Characters that stay keep their order, and letters, digits, Chinese text and the asterisk
    // stay. Text made of punctuation alone comes out empty, just like empty input.
    const std::pair<std::wstring, std::wstring> rows[] = {
        {L"600 036", L"600036"}, {L"60-00.36", L"600036"}, {L"*61", L"*61"},  {L"平安 银行", L"平安银行"},
        {L"K,D;J!", L"KDJ"},     {L"(S)[Z]{B}", L"SZB"},   {L"~`@#$", L""}, {L"", L""},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(spirit::cleanInputMethodText(in), out) << plat::text::toUtf8(in);
}

TEST(SpiritRules, OnlySavedAddedOrRemovedFormulasRefreshTheDatabase) {
    // The kinds are bits in a mask, and one of 0x4, 0x80 or 0x100 is enough. The last row mixes
    // 0x80 with two bits that do not count by themselves and still asks for a refresh.
    const std::pair<int, bool> rows[] = {{0x2, false}, {0x1, false}, {0x10, false}, {0x200, false},
                                         {0x4, true},  {0x80, true},  {0x100, true}, {0x3 | 0x80, true}};
    for (const auto& [kinds, changed] : rows) EXPECT_EQ(spirit::formulaListChanged(kinds), changed) << kinds;
}

TEST(SpiritRules, LinkTextsPairUpAndSortAsText) {
    EXPECT_EQ(spirit::linkEntriesOfList({"0", "1", "2"}), std::vector<std::wstring>{L"0-1"})
        << "a number without partner is not shown";
    // Pairs are formed by position in the flat list and keep its order; 3-0 stays ahead of 1-2
    // because this conversion does not sort.
    EXPECT_EQ(spirit::linkEntriesOfList({"3", "0", "1", "2"}), (std::vector<std::wstring>{L"3-0", L"1-2"}));
    EXPECT_EQ(spirit::linkListOfEntries({L"1-2", L"10-0"}), (std::vector<std::string>{"1", "2", "10", "0"}));
    // The first argument is the number of panes, the second the source. A single pane has no
    // partner, and with three panes source 1 can reach 0 and 2 but not itself.
    EXPECT_TRUE(spirit::linkTargets(1, L"0").empty());
    EXPECT_EQ(spirit::linkTargets(3, L"1"), (std::vector<std::wstring>{L"0", L"2"}));
    // The order is that of text, not of numbers: 10-2 comes before 2-0. For 1-0 the second
    // character decides, as '-' sorts before '0', so it lands between 0-1 and 10-2 at position 1.
    const std::vector<std::wstring> sorted{L"0-1", L"10-2", L"2-0"};
    EXPECT_EQ(spirit::sortedInsertPosition(sorted, L"1-0"), 1u);
    EXPECT_EQ(spirit::sortedInsertPosition(sorted, L"3-0"), 3u);
    EXPECT_EQ(spirit::sortedInsertPosition({}, L"0-1"), 0u);
}

TEST(SpiritRules, LinkageFormNamesEveryControlInDialogUnits) {
    const spirit::DialogForm& form = CDialogLinkage::Form();
    EXPECT_EQ(form.id, 314);
    EXPECT_EQ(form.size, (plat::Size{606, 412}));
    const std::pair<int, std::wstring> texts[] = {{1002, L"建立联动"}, {1004, L"删除联动"}, {1, L"确定"}, {2, L"取消"}};
    for (const auto& [id, text] : texts) {
        // A missing control must end the test here, because the next line dereferences what find
        // returns.
        ASSERT_TRUE(form.find(id)) << id;
        EXPECT_EQ(form.find(id)->text, text);
    }
    ASSERT_TRUE(form.find(1005));
    EXPECT_EQ(form.find(1005)->place, plat::Rect::fromSize(77, 14, 512, 367));
    EXPECT_TRUE(form.find(1)->isDefault);
    // Well-formed XML with a foreign root is refused in the same way as text that is no XML.
    EXPECT_FALSE(spirit::parseDialogForm("<Other/>"));
    EXPECT_FALSE(spirit::parseDialogForm("not xml"));
}

TEST(SpiritProgramWiring, TheLibrarysFillersConnectTheViewHooks) {
    shell::CTalvorApp::Services services;
    mainpanels::fillServices(services);
    // The source is set through a static call and so outlasts the local services object; it is
    // cleared to keep later tests from reading commodities through it.
    CInputSpirit::SetCommoditySource(nullptr);  // the data service's, installed by the filler
    const shell::CTalvorView::Hooks& view = services.frame.view;
    EXPECT_TRUE(view.spiritKeyDown && view.spiritInputText && view.spiritUpdatePosition && view.linkageDialog);
}

// ---- The frame ------------------------------------------------------------------

// The main tab as the frame holds it, keeping every choice the spirit
// hands it as text.
class SpiritTabDouble : public standin::MainTabStandin {
public:
    // The base is called as well because it fills record.changedStocks, which the typing test
    // compares after its second choice.
    void ChangeStock(int goods, int block, int pageHint, int mode) override {
        MainTabStandin::ChangeStock(goods, block, pageHint, mode);
        calls.push_back("stock " + std::to_string(goods) + " " + std::to_string(block) + " " +
                        std::to_string(pageHint) + " " + std::to_string(mode));
    }
    // The text arrives in GBK and is kept as UTF-8, so that the expected strings can be written as
    // plain literals in this source.
    void OnKeyBordCommand(int code, const std::string& text) override {
        calls.push_back("command " + std::to_string(code) + " " + plat::text::gbkToUtf8(text));
    }
    // Entries stand in the order of arrival and pile up over a test; a test that checks one step
    // at a time has to clear them in between.
    std::vector<std::string> calls;
};

// Fixture for the tests with a real frame. SetUp fills the process-wide state (application mode,
// commodity source, formula tree) before a window exists, each test then calls open() itself, and
// TearDown puts that state back so that the tests do not depend on their order.
class SpiritFrameTest : public ::testing::Test {
protected:
    static constexpr const wchar_t* kFormulaName = L"随机指标";

    void SetUp() override {
        testkit::uiApp(true);
        home_ = std::make_unique<testkit::UiHome>();
        testkit::copyFromTestBin("pixmaps", home_->root());
        testkit::copyFromTestBin("sys/pic/KeyBordFairyBG.png", home_->root());
        QvNodePanel::SetAppMode(APPMODE_VIEW);
        // Two commodities with the ids 40 and 41. open() waits for a count of exactly two, so a
        // commodity added here needs that number changed too.
        CInputSpirit::SetCommoditySource([] {
            return std::vector<SpiritCommodity>{{40, L"600040", L"浦发银行", 1}, {41, L"000001", L"平安银行", 2}};
        });
        auto* f = new CIndicator;
        f->set_name(kFormulaName);
        // This is the key the input method test enters, while the name is what the tab must
        // receive after the choice.
        f->set_py(L"SJZB");
        CFormulaTree::instance()->AddFormula(f);
    }
    void TearDown() override {
        // The frame goes first, while the database, the formula tree and the home folder are still
        // there for its windows. tab_ dangles from here on.
        frame_.reset();
        QvNodePanel::SetAppMode(APPMODE_VIEW);
        CInputSpirit::UninitDB();
        CInputSpirit::SetCommoditySource(nullptr);
        // Both names are taken out after each test, although the second is added by a single one,
        // because the tree is an instance shared by all tests.
        for (const wchar_t* name : {kFormulaName, L"新公式"}) CFormulaTree::instance()->remove_formula(name);
        home_.reset();
    }

    // The frame with the spirit's view hooks; waits until the status bar
    // made the picker and the database holds the commodities.
    void open() {
        shell::CMainFrame::Hooks hooks;
        spirit::fillSpiritViewHooks(hooks.view);
        auto tab = std::make_unique<SpiritTabDouble>();
        // The plain pointer is taken before the move below hands the tab to the frame; it stays
        // usable as long as the frame keeps the tab.
        tab_ = tab.get();
        frame_ = std::make_unique<shell::CMainFrame>();
        // A failing ASSERT returns from the function it stands in, which is why open() is void and
        // gives its results through the members.
        ASSERT_TRUE(frame_->Create(plat::Rect::fromSize(40, 30, 1280, 800), std::move(tab), std::move(hooks)));
        frame_->show();
        // The order of the conditions matters: placed() dereferences the picker, which can still
        // be null while the status bar is being built.
        ASSERT_TRUE(testkit::pumpUntil([&] { return picker() && picker()->exists() && placed(); }));
        ASSERT_TRUE(testkit::pumpUntil([] { return CInputSpirit::CommodityCount() == 2; }));
    }
    static CSelectGoodsDlg* picker() { return QvKeyBordSpirit::Instance().Picker(); }
    shell::CTalvorView* view() const { return frame_->GetView(); }
    shell::QvRibbonStatusBar* bar() const { return frame_->GetStatusBar(); }
    // Where the picker's edit belongs: over the status bar's last pane.
    plat::Rect expectedPickerRect() const {
        const std::vector<QvNode*> leaves = bar()->GetPage()->GetLeafNodes();
        // Before the bar's page has its five panes there is no last pane to measure. The empty
        // rectangle does not match a picker that has its size, so a wait on placed() goes on.
        if (leaves.size() != 5) return {};
        // Pane rectangles are relative to the bar, whereas windowRect() is in screen coordinates,
        // so the result is converted before the two are compared.
        return bar()->clientToScreen(spirit::pickerRectInHost(leaves.back()->GetRect()));
    }
    bool placed() const { return picker()->windowRect() == expectedPickerRect(); }
    void type(const std::wstring& text) {
        // Every character goes straight to the view, also after the picker has opened, so the
        // tests rely on the view to pass the later ones on. The 1 is the repeat count of WM_CHAR.
        for (wchar_t c : text) view()->dispatch(plat::WM_CHAR, c, 1);
    }
    // The key is sent and not posted, so the choice has been handled when this returns and the
    // tests can check the tab's calls without pumping.
    void choose() { plat::send(picker()->handle(), plat::WM_KEYDOWN, plat::VK_RETURN, 0); }

    std::unique_ptr<testkit::UiHome> home_;
    std::unique_ptr<shell::CMainFrame> frame_;
    SpiritTabDouble* tab_ = nullptr;
};

TEST_F(SpiritFrameTest, TypedCodeOpensThePickerAndItsChoiceChangesTheTabsCommodity) {
    open();
    const plat::Rect edit = picker()->windowRect();
    EXPECT_EQ(edit.width(), 207);
    EXPECT_EQ(edit.height(), 22);
    const plat::Rect frameRect = frame_->windowRect();
    // Right and bottom lie just outside a rectangle, hence the last pixel inside the edit is at
    // right - 1 and bottom - 1.
    EXPECT_TRUE(frameRect.contains(edit.topLeft()) && frameRect.contains({edit.right - 1, edit.bottom - 1}))
        << "the edit box lies inside the window";
    EXPECT_FALSE(picker()->isVisible());

    type(L"600040");
    // The search result may come after the typed text, so the test waits for matches as well as
    // for the window to show.
    ASSERT_TRUE(testkit::pumpUntil([&] { return picker()->isVisible() && !picker()->matches().empty(); }));
    EXPECT_EQ(picker()->input(), L"600040");
    EXPECT_EQ(picker()->matches().front().id, 40u);
    ASSERT_TRUE(testkit::pumpUntil([&] { return picker()->listWindow()->isVisible(); }));
    const plat::Rect list = picker()->listWindow()->windowRect();
    EXPECT_EQ(list.bottom, edit.top) << "the list opens above the status bar";
    EXPECT_LE(list.right, frameRect.right) << "and inside the window";
    choose();
    // The numbers are goods, block, page hint and mode: a commodity picked by its code leaves
    // block and page hint at -1 and the mode at 0.
    EXPECT_EQ(tab_->calls, std::vector<std::string>{"stock 40 -1 -1 0"});
    EXPECT_FALSE(picker()->isVisible()) << "a choice closes the picker";

    // A pinyin key of a commodity's name.
    type(L"pay");
    ASSERT_TRUE(testkit::pumpUntil([&] { return !picker()->matches().empty(); }));
    // The letters are the initials of ping, an and yin, typed in lower case, and they lead to
    // commodity 41.
    EXPECT_EQ(picker()->matches().front().id, 41u);
    choose();
    EXPECT_EQ(tab_->record.changedStocks, (std::vector<int>{40, 41}));
}

TEST_F(SpiritFrameTest, FormulaKeyFromTheInputMethodOpensTheFormulaByName) {
    open();
    // The input method puts blanks between the letters; they are dropped.
    plat::playInputMethodCommit(*view(), L"SJ ZB");
    ASSERT_TRUE(testkit::pumpUntil([&] { return picker()->isVisible() && !picker()->matches().empty(); }));
    EXPECT_EQ(picker()->input(), L"SJZB");
    // Kind 1 marks an entry that reaches the tab as a command; commodities have kind 0, as the
    // table in the next test shows.
    EXPECT_EQ(picker()->matches().front().kind, 1);
    choose();
    EXPECT_EQ(tab_->calls, std::vector<std::string>{"command 10002 随机指标"})
        << "a formula entry hands its name on, not its key";
}

TEST_F(SpiritFrameTest, ChosenEntriesReachTheTabByKind) {
    open();
    struct Row {
        int number;
        std::string first, second;
        int kind, extra;
        std::vector<std::string> calls;
    };
    // OnKeyInput is called directly, without picker or search. Kind 0 passes the number and, as
    // mode, the extra value. Kind 1 becomes a command with the first text, except that 10002 takes
    // the second, the GBK formula name. Kind 2 reaches the tab in no way.
    const Row rows[] = {
        {40, "600040", "", 0, 3, {"stock 40 -1 -1 3"}},
        {60, "60", "ignored", 1, 0, {"command 60 60"}},
        {910, "910", "", 1, 0, {"command 910 910"}},
        {10002, "SJZB", plat::text::toGbk(kFormulaName), 1, 0, {"command 10002 随机指标"}},
        {40, "600040", "", 2, 0, {}},
    };
    for (const Row& r : rows) {
        tab_->calls.clear();
        QvKeyBordSpirit::Instance().OnKeyInput(r.number, r.first, r.second, r.kind, r.extra);
        EXPECT_EQ(tab_->calls, r.calls) << r.number << " kind " << r.kind;
    }
}

TEST_F(SpiritFrameTest, PickerFollowsTheWindowWhenItMovesOrResizes) {
    open();
    // From the opening size of 1280 by 800 the first step moves without resizing, the second
    // shrinks and moves, and the third grows and moves.
    const plat::Rect moves[] = {plat::Rect::fromSize(200, 120, 1280, 800), plat::Rect::fromSize(10, 10, 900, 640),
                                plat::Rect::fromSize(60, 40, 1400, 860)};
    for (const plat::Rect& r : moves) {
        frame_->move(r);
        // The frame's own rectangle is checked too, because before the move takes effect the
        // picker still matches its old place and the wait would end at once.
        ASSERT_TRUE(testkit::pumpUntil([&] { return frame_->windowRect() == r && placed(); }))
            << r.left << "," << r.top << " " << r.width() << "x" << r.height();
        const plat::Rect edit = picker()->windowRect();
        EXPECT_TRUE(r.contains(edit.topLeft()) && r.contains({edit.right - 1, edit.bottom - 1}));
    }
}

TEST_F(SpiritFrameTest, SavedFormulasReachThePickerButParameterChangesDoNot) {
    open();
    auto* f = new CIndicator;
    f->set_name(L"新公式");
    f->set_py(L"XGS");
    CFormulaTree::instance()->AddFormula(f);
    // The count is read after the tree has the formula but before the callbacks go out, so the one
    // extra entry awaited below can be put down to the notice.
    const auto formulas = CInputSpirit::FormulaCount();
    CCallBackMgr::instance()->insert_CallBack(eCallBack_Params, L"新公式", L"");
    CCallBackMgr::instance()->insert_CallBack(eCallBack_Added, L"新公式", L"");
    CCallBackMgr::instance()->send(L"新公式", L"");
    ASSERT_TRUE(testkit::pumpUntil([&] { return CInputSpirit::FormulaCount() == formulas + 1; }));
    type(L"XGS");
    ASSERT_TRUE(testkit::pumpUntil([&] { return !picker()->matches().empty(); }));
    EXPECT_EQ(picker()->matches().front().name, L"新公式");
    // No entry is chosen in this test, so the picker is closed by hand.
    picker()->close();
}

// ---- The linkage dialog ---------------------------------------------------------

class SpiritLinkageTest : public SpiritFrameTest {
protected:
    // The view's page cut into `panes` columns.
    void cutPage(int panes) {
        // SetUp leaves the application in view mode; cutting panes is done in operate mode, and
        // TearDown switches back.
        QvNodePanel::SetAppMode(APPMODE_OPERATE);
        QvNodePanel* page = view()->GetPage();
        if (panes == 2) page->CutActiveNode(UM_CUT2COLS);
        if (panes == 3) page->CutActiveNode(UM_CUT3COLS);
        // Laying the page out again gives the new panes their rectangles, which the snapshot check
        // later uses to find the numbers.
        page->SetRect(view()->clientRect());
        ASSERT_EQ(page->GetLeafNodes().size(), static_cast<std::size_t>(panes));
    }
    static std::vector<std::wstring> comboTexts(const plat::ComboBox& box) {
        std::vector<std::wstring> texts;
        for (int i = 0; i < box.count(); ++i) texts.push_back(box.text(i));
        return texts;
    }
    static void select(plat::ListBox& list, const std::wstring& text) {
        // A text that is not in the list leaves the selection as it was.
        for (int i = 0; i < list.count(); ++i)
            if (list.text(i) == text) list.setCurSel(i);
    }
    // Counts pure white and pure black pixels near a pane's bottom-right
    // corner of the snapshot, where its number is written.
    static std::pair<int, int> numberInk(const plat::Image& shot, const plat::Rect& pane) {
        // The window searched is 40 wide and 48 high and ends at the pane's corner. Colours must
        // match exactly, so blended pixels at the edge of a digit count as neither.
        int white = 0, black = 0;
        for (int y = pane.bottom - 48; y < pane.bottom; ++y)
            for (int x = pane.right - 40; x < pane.right; ++x) {
                const plat::Color c = shot.pixelColor(x, y);
                white += c == plat::rgb(255, 255, 255);
                black += c == plat::rgb(0, 0, 0);
            }
        return {white, black};
    }
};

TEST_F(SpiritLinkageTest, ShowsPaneNumbersAndOkReplacesThePagesLinks) {
    open();
    cutPage(3);
    QvNodePanel* page = view()->GetPage();
    page->linkTexts = {"0", "1", "2"};
    bool ran = false;
    // The command dispatched further down does not return until the dialog has closed, so the work
    // on the dialog is queued beforehand and runs inside that call. This also keeps the locals
    // captured by reference alive, and ran proves that the task was executed.
    plat::Application::postTask([&] {
        CDialogLinkage* dlg = CDialogLinkage::Current();
        ASSERT_TRUE(dlg);
        ran = true;
        EXPECT_EQ(comboTexts(*dlg->SourceBox()), (std::vector<std::wstring>{L"0", L"1", L"2"}));
        EXPECT_EQ(CDialogLinkage::Texts(*dlg->LinkList()), std::vector<std::wstring>{L"0-1"});
        const std::vector<QvNode*> leaves = page->GetLeafNodes();
        for (QvNode* leaf : leaves) {
            const auto [white, black] = numberInk(dlg->Snapshot(), leaf->GetRect());
            EXPECT_GT(white, 0) << "the number's white ground";
            EXPECT_GT(black, 0) << "the number";
        }
        EXPECT_EQ(dlg->Preview().size(), (plat::Size{768, 550}));

        // Source 2: every other pane is a target.
        dlg->SourceBox()->choose(2);
        EXPECT_EQ(CDialogLinkage::Texts(*dlg->TargetList()), (std::vector<std::wstring>{L"0", L"1"}));
        select(*dlg->TargetList(), L"0");
        dlg->OnAddLink();
        dlg->OnAddLink();  // the same pair once
        dlg->SourceBox()->choose(1);
        select(*dlg->TargetList(), L"2");
        dlg->OnAddLink();
        // The pairs were added as 2-0 and then 1-2, yet they stand in text order, each inserted at
        // its sorted place.
        EXPECT_EQ(CDialogLinkage::Texts(*dlg->LinkList()), (std::vector<std::wstring>{L"0-1", L"1-2", L"2-0"}));
        select(*dlg->LinkList(), L"0-1");
        dlg->OnRemoveLink();
        dlg->LinkList()->setCurSel(-1);
        dlg->OnRemoveLink();  // nothing selected: nothing removed
        EXPECT_EQ(CDialogLinkage::Texts(*dlg->LinkList()), (std::vector<std::wstring>{L"1-2", L"2-0"}));
        EXPECT_EQ(page->linkTexts, (std::vector<std::string>{"0", "1", "2"})) << "unchanged until OK";
        ui::CTalvorArgs args;
        dlg->OnOkClicked(nullptr, args);
    });
    view()->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(shell::ID_LINKAGE, 0), 0);
    EXPECT_TRUE(ran);
    // OK writes the list back flat, two numbers for each pair, and replaces everything the page
    // had, including the old trailing 2 that had no partner.
    EXPECT_EQ(page->linkTexts, (std::vector<std::string>{"1", "2", "2", "0"}));
    EXPECT_EQ(CDialogLinkage::Current(), nullptr);
}

TEST_F(SpiritLinkageTest, CancelOrASinglePaneLeavesTheLinksAsTheyWere) {
    struct Row {
        int panes;
        std::vector<std::string> links;
        bool ok;
        std::vector<std::string> after;
    };
    const Row rows[] = {
        {1, {}, true, {}},                       // no target, no link
        {2, {"1", "0"}, false, {"1", "0"}},      // cancel after adding and removing
        {2, {"0", "1", "1"}, true, {"0", "1"}},  // the pair again; OK drops the odd number
    };
    open();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.panes);
        view()->GetPage()->linkTexts = r.links;
        // The cut comes after the links are set, so the expected results also require that cutting
        // leaves them alone. A single pane needs no cut.
        if (r.panes > 1) cutPage(r.panes);
        plat::Application::postTask([&] {
            CDialogLinkage* dlg = CDialogLinkage::Current();
            ASSERT_TRUE(dlg);
            EXPECT_EQ(dlg->PaneCount(), r.panes);
            dlg->SourceBox()->choose(0);
            EXPECT_EQ(dlg->TargetList()->count(), r.panes - 1);
            // With one pane the target list is empty, so nothing becomes selected and the add that
            // follows has no pair to insert.
            dlg->TargetList()->setCurSel(0);
            dlg->OnAddLink();
            ui::CTalvorArgs args;
            if (r.ok) {
                dlg->OnOkClicked(nullptr, args);
                return;
            }
            // In the cancel row the add has put 0-1 in front of 1-0, so index 0 is the pair just
            // added.
            dlg->LinkList()->setCurSel(0);
            dlg->OnRemoveLink();
            dlg->OnCancelClicked(nullptr, args);
        });
        // cutPage has already done this for two panes, but the single-pane row skips it and still
        // needs operate mode for the dialog.
        QvNodePanel::SetAppMode(APPMODE_OPERATE);
        view()->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(shell::ID_LINKAGE, 0), 0);
        EXPECT_EQ(view()->GetPage()->linkTexts, r.after);
        // A fresh single-pane page for the next row.
        view()->dispatch(plat::WM_COMMAND, plat::makeCommandWParam(shell::ID_NEWPAGE, 0), 0);
    }
}

}  // namespace
