// The formula manager over the process-wide store: its buttons by node
// kind, and whole flows through the tree's commands with the editor and
// the import dialog run as the user runs them.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "button_ex.h"
#include "dialog_clicks.h"
#include "evaldesk/callback_mgr.h"
#include "evaldesk/drag_image_wnd.h"
#include "evaldesk/fnc_port_dlg.h"
#include "evaldesk/formula_edit_dlg.h"
#include "evaldesk/formula_port.h"
#include "evaldesk/index_manage_dlg.h"
#include "evaldesk/path_text.h"
#include "formula_store_reset.h"
#include "quantcore/store/favorite_formula.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/select_condition.h"
#include "system/atomic_file.h"
#include "test_app.h"
#include "testkit/support/file_size_limit.h"
#include "testkit/support/test_environment.h"
#include "ui/application.h"
#include "ui/controls/edit.h"
#include "ui/controls/rich_edit.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"

namespace fs = std::filesystem;

namespace {

// Fills a new formula and hands it to the process-wide store, then returns the pointer so that a
// caller can still set more on it, as SetUp does with the cloud flags. Every formula gets the same
// source, X:C;, which the import test relies on to tell a restored formula from a changed one.
CFormula* addManaged(int kind, const std::wstring& name, const std::wstring& group, bool system, const std::wstring& note = L"") {
    CFormula* f = new_formula_of_kind(kind);
    f->set_name(name);
    f->SetGroup(group);
    f->m_bSystem = system;
    f->m_strDescription = note;
    f->m_strSource = L"X:C;";
    CFormulaTree::instance()->AddFormula(f);
    return f;
}

// A host holding a second formula tree, as another open dialog would.
class ManagerHost : public plat::Window {
public:
    CFmlTreeWnd fml;
    plat::TreeView tree;
    // Destroys the window in the destructor's body, while fml and tree still exist; members are
    // destroyed after that body has run.
    ~ManagerHost() override { destroy(); }
};

// Gives each test a freshly filled store, files in a temporary folder, and a manager dialog opened
// over both. Message boxes are answered without a user and their texts kept, so tests can check
// what was asked.
class FormulaManager : public ::testing::Test {
protected:
    // The order matters: the store is emptied and pointed at the temporary folder before anything
    // is added, and the dialog is created last so that its tree is built from the finished store
    // and favourites.
    void SetUp() override {
        evaldesk::test::app();
        testkit::copyFromTestBin("pixmaps");
        evaldesk::test::emptyFormulaStore();
        dir_ = testkit::testFolders().temp / "manager";
        fs::create_directories(dir_);
        CFormulaTree* s = store();
        s->SetFmlFileName((dir_ / "SysFml.fal").wstring(), L"", (dir_ / "UserFml.fal").wstring());
        s->AddGroupName(L"趋势", 0);
        s->AddGroupName(L"均线", 0);
        addManaged(0, L"MACD", L"趋势", true, L"平滑异同平均");
        addManaged(0, L"DMI", L"趋势", true, L"趋向指标");
        addManaged(0, L"BOLL", L"均线", true, L"布林线");
        addManaged(0, L"OWN", L"均线", false, L"自编指标");
        addManaged(1, L"XG1", L"选股", true, L"放量突破");
        addManaged(2, L"SYS1", L"系统", true, L"均线交易");
        // The cloud flags are set after the formula is in the store but before the dialog exists,
        // so the tree already sees them when it is first built.
        CFormula* cloud = addManaged(0, L"趋势云(云)", L"", true);
        cloud->set_cloud(true);
        cloud->set_cloud_index_type(1);
        // The favourites belong to a process-wide manager, so the list found here is kept and
        // TearDown puts it back. DMI is then the sole favourite.
        favorites_ = CFavoriteFormulaMgr::instance().get_favorite_list();
        CFavoriteFormulaMgr::instance().replace_favorite_list({L"DMI"});
        // The low four bits of the type hold the button set, so icon flags above them don't affect
        // the match. Yes/No boxes get Yes, which lets confirmations go ahead; other boxes get OK.
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            boxes_.push_back(info.text);
            return (info.type & 0xF) == plat::MB_YESNO ? plat::IDYES : plat::IDOK;
        });
        // Records the kind bits and the first string of each notification and drops the second
        // string. The lambda holds this, so the connection must be cut before the fixture goes.
        conn_ = CCallBackMgr::instance()->attention_update(
            [this](int kinds, std::wstring a, std::wstring) { raised_.push_back({kinds, a}); });
        dlg_ = std::make_unique<CIndexManageDlg>();
        ASSERT_TRUE(dlg_->Create());
    }
    // The dialog goes first, while the store its tree was built from is still filled. The
    // answerers are cleared because they hold the fixture or a test's locals, and the folder is
    // removed last.
    void TearDown() override {
        dlg_.reset();
        conn_.disconnect();
        plat::setMessageBoxAnswerer(nullptr);
        plat::setFileChooserAnswerer(nullptr);
        CFavoriteFormulaMgr::instance().replace_favorite_list(favorites_);
        evaldesk::test::emptyFormulaStore();
        fs::remove_all(dir_);
    }
    static CFormulaTree* store() { return CFormulaTree::instance(); }
    CFmlTreeWnd& fml() { return dlg_->TreeWnd(); }
    plat::TreeView& tree() { return *dlg_->Tree(); }
    bool enabled(CIndexManageDlg::Button b) { return dlg_->GetButton(b)->IsEnabled(); }
    std::wstring hotCaption() { return dlg_->GetButton(CIndexManageDlg::kHot)->caption; }
    // Looks the item up afresh by name at each call, so it still works after the tree has been
    // rebuilt and old item handles no longer count.
    plat::TreeItem item(const wchar_t* name) { return fml().FindFormulaItem(store()->GetFoumulaByName(name)); }
    // Searches direct children only and needs the whole text to match; returns 0 when there is
    // none. A formula with a description shows as name, two spaces, description, so item() is the
    // one to use for formulas.
    plat::TreeItem child(plat::TreeItem parent, const std::wstring& text) {
        for (plat::TreeItem c = tree().childItem(parent); c; c = tree().nextSibling(c))
            if (tree().text(c) == text) return c;
        return 0;
    }

    fs::path dir_;
    std::unique_ptr<CIndexManageDlg> dlg_;
    std::list<std::wstring> favorites_;
    std::vector<std::wstring> boxes_;
    std::vector<std::pair<int, std::wstring>> raised_;
    boost::signals2::connection conn_;
};

// Chooses one node of each sort in turn and compares all six buttons, and the caption of the
// favourite button, with a table.
TEST_F(FormulaManager, ButtonsFollowTheSelectedNode) {
    using B = CIndexManageDlg;
    // Opened on the root: only import and export.
    EXPECT_FALSE(enabled(B::kCreate));
    EXPECT_FALSE(enabled(B::kModify));
    EXPECT_FALSE(enabled(B::kDelete));
    EXPECT_FALSE(enabled(B::kHot));
    EXPECT_TRUE(enabled(B::kImport));
    EXPECT_TRUE(enabled(B::kExport));

    // One row per node: the expected state of each button after choosing it. The caption says 取消常用
    // only for DMI, the one favourite set up by the fixture; nodes that aren't formulas show 设为常用
    // with the button disabled.
    struct Case {
        const char* what;
        plat::TreeItem node;
        bool create, modify, remove, import, exportOn, hot;
        const wchar_t* hotCaption;
    } cases[] = {
        {"kind item", fml().m_hKinds[0], true, false, false, true, true, false, L"设为常用"},
        {"group", child(fml().m_hKinds[0], L"趋势"), true, false, true, true, true, false, L"设为常用"},
        {"favourite formula", item(L"DMI"), true, true, true, true, true, true, L"取消常用"},
        {"own formula", item(L"OWN"), true, true, true, true, true, true, L"设为常用"},
        {"cloud formula", item(L"趋势云(云)"), false, false, false, false, false, true, L"设为常用"},
        {"cloud section", fml().m_hCloud, false, false, false, false, false, false, L"设为常用"},
        {"local section", fml().m_hLocal, false, false, false, true, true, false, L"设为常用"},
    };
    for (const Case& c : cases) {
        // A lookup that found nothing gives 0, and choosing that would test the wrong thing, so
        // the test stops here and names the row.
        ASSERT_NE(c.node, 0u) << c.what;
        tree().choose(c.node);
        EXPECT_EQ(enabled(B::kCreate), c.create) << c.what;
        EXPECT_EQ(enabled(B::kModify), c.modify) << c.what;
        EXPECT_EQ(enabled(B::kDelete), c.remove) << c.what;
        EXPECT_EQ(enabled(B::kImport), c.import) << c.what;
        EXPECT_EQ(enabled(B::kExport), c.exportOn) << c.what;
        EXPECT_EQ(enabled(B::kHot), c.hot) << c.what;
        EXPECT_EQ(hotCaption(), c.hotCaption) << c.what;
    }
    tree().choose(item(L"MACD"));
    // Pending events run before the grab, so the saved picture is taken after the choice has been
    // processed.
    plat::Application::processEvents();
    ASSERT_TRUE(dlg_->grab().save(fs::path(EVALDESK_SHOT_DIR) / "evaldesk_formula_manager.png"));
}

// Two clicks on the same button must add and then remove the favourite, with the caption
// following. Escape must close the dialog on key up, not on key down.
TEST_F(FormulaManager, FavouriteTwiceAndEscapeOnRelease) {
    tree().choose(item(L"BOLL"));
    click(*dlg_, dlg_->GetButton(CIndexManageDlg::kHot));
    EXPECT_EQ(hotCaption(), L"取消常用");
    EXPECT_TRUE(CFavoriteFormulaMgr::instance().is_favorite(L"BOLL"));
    click(*dlg_, dlg_->GetButton(CIndexManageDlg::kHot));
    EXPECT_EQ(hotCaption(), L"设为常用");
    EXPECT_FALSE(CFavoriteFormulaMgr::instance().is_favorite(L"BOLL"));
    ASSERT_GE(raised_.size(), 2u);
    // Tests just the 0x800 bit, so the notification may carry other bits as well.
    EXPECT_EQ(raised_.back().first & 0x800, 0x800);

    dlg_->dispatch(plat::WM_KEYDOWN, plat::VK_ESCAPE, 0);
    EXPECT_TRUE(dlg_->isVisible());
    dlg_->dispatch(plat::WM_KEYUP, plat::VK_ESCAPE, 0);
    EXPECT_EQ(dlg_->Result(), plat::IDCANCEL);
    EXPECT_FALSE(dlg_->isVisible());
}

TEST_F(FormulaManager, NewGroupNewFormulaAndEditThroughTheEditor) {
    // This second tree is built before anything is created, so a formula found in it later can
    // only have come from a refresh.
    ManagerHost other;
    ASSERT_TRUE(other.create(nullptr, plat::Rect::fromSize(0, 0, 300, 500), plat::ws::Frameless));
    ASSERT_TRUE(other.tree.create(other, 383, plat::Rect::fromSize(0, 0, 300, 500)));
    other.fml.Attach(&other.tree);
    other.fml.InitTree(2, eTree_Chart_All);

    // A new group under the indicators.
    fml().m_askText = [](const std::wstring&, const std::wstring&, const std::wstring&) { return std::wstring(L"波段"); };
    // The Create button depends on the node: on a kind item it makes a group, named by the askText
    // hook above, while further down, on a group, it makes a formula.
    tree().choose(fml().m_hKinds[0]);
    click(*dlg_, dlg_->GetButton(CIndexManageDlg::kCreate));
    const plat::TreeItem group = child(fml().m_hKinds[0], L"波段");
    ASSERT_NE(group, 0u);
    EXPECT_TRUE(store()->is_exist_group(0, L"波段"));

    // A new formula in it: the editor runs as the user fills it in.
    fml().m_runDialog = [](CFormulaDialogBase& d) {
        // The hook gets the base class. Another dialog, or an editor that can't be created, is
        // reported as cancelled, so the test fails at a later check instead of using a null
        // pointer.
        auto* editor = dynamic_cast<CFormulaEditDlg*>(&d);
        if (!editor || !editor->Create()) return static_cast<int>(plat::IDCANCEL);
        // Control 392 takes the name and 394 the description, as the checks on the finished
        // formula and its tree text show.
        editor->Item<plat::Edit>(392)->setText(L"波段王");
        editor->Item<plat::Edit>(394)->setText(L"波段指标");
        editor->SourceBox().SetText(L"BD:MA(C,5)-MA(C,10);");
        click(*editor, editor->FindControl(plat::IDOK));
        return editor->Result();
    };
    tree().choose(group);
    click(*dlg_, dlg_->GetButton(CIndexManageDlg::kCreate));
    CFormula* made = store()->GetFoumulaByName(L"波段王");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->group_name(), L"波段");
    const plat::TreeItem madeItem = fml().FindFormulaItem(made);
    ASSERT_NE(madeItem, 0u);
    EXPECT_EQ(tree().text(madeItem), L"波段王  波段指标");
    ASSERT_FALSE(raised_.empty());
    // Compares the whole kind value, not one bit, together with the name of the new formula.
    EXPECT_EQ(raised_.back(), (std::pair<int, std::wstring>{0x81, L"波段王"}));
    // The other open tree was rebuilt with it; the files on disk hold it.
    EXPECT_NE(other.fml.FindFormulaItem(made), 0u);
    // A separate tree object reads the user file back, so these checks prove what was written and
    // not what the process-wide store holds in memory.
    CFormulaTree disk;
    disk.Import((dir_ / "UserFml.fal").wstring());
    ASSERT_NE(disk.GetFoumulaByName(L"波段王"), nullptr);
    EXPECT_EQ(disk.GetFoumulaByName(L"波段王")->m_strSource, L"BD:MA(C,5)-MA(C,10);");

    // Editing a system formula asks first; the edited text shows in the tree.
    fml().m_runDialog = [](CFormulaDialogBase& d) {
        auto* editor = dynamic_cast<CFormulaEditDlg*>(&d);
        if (!editor || !editor->Create()) return static_cast<int>(plat::IDCANCEL);
        editor->Item<plat::Edit>(394)->setText(L"布林带");
        click(*editor, editor->FindControl(plat::IDOK));
        return editor->Result();
    };
    tree().choose(item(L"BOLL"));
    // The fixture answers the warning with Yes, so the editor opens; with No the description would
    // have stayed 布林线.
    click(*dlg_, dlg_->GetButton(CIndexManageDlg::kModify));
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back(), L"系统指标, 建议不要随便改动算法!\n是否继续?");
    EXPECT_EQ(tree().text(item(L"BOLL")), L"BOLL  布林带");
}

TEST_F(FormulaManager, AnEditorWhoseSaveFailsStaysOpenWithTheEditUnsaved) {
    // As the terminal shows the store's failures: a message box.
    CFormulaTree::set_error_presenter([](const std::wstring& text) { plat::messageBox(0, text, L"保存失败"); });
    // Marking the groups as modified makes the flush write, so a complete user file with a known
    // size exists before any save is made to fail.
    store()->m_bGroupModified = 1;
    ASSERT_TRUE(store()->Flash2File());
    const fs::path userFile = dir_ / "UserFml.fal";
    const auto saved = fs::file_size(userFile);
    // EFBIG is the error for a write beyond the file size limit, so this is the text the failed
    // save should show.
    const std::wstring told = plat::sys::saveFailureText(userFile, EFBIG);

    // Editing OWN on a full disk: told, still open, the edit kept unsaved;
    // OK again once there is room closes it with the edit on disk.
    CFormulaEditDlg* open = nullptr;
    fml().m_runDialog = [&](CFormulaDialogBase& d) {
        auto* editor = dynamic_cast<CFormulaEditDlg*>(&d);
        if (!editor || !editor->Create()) return static_cast<int>(plat::IDCANCEL);
        editor->Item<plat::Edit>(394)->setText(std::wstring(50, L'长'));
        {
            // The limit leaves 16 bytes of room, while the new description is 46 characters longer
            // than the old 自编指标, so the save can't fit. The inner block ends the limit before the
            // second OK.
            testkit::FileSizeLimit full(saved + 16);
            click(*editor, editor->FindControl(plat::IDOK));
        }
        // Noted between the two OK clicks, because the second one closes the editor. The pointer
        // is later compared with null and not followed.
        open = editor->isVisible() ? editor : nullptr;
        EXPECT_EQ(boxes_.back(), told);
        // The flag stays 1 while memory holds an edit the disk lacks, and must be 0 again after
        // the second OK has saved it.
        EXPECT_EQ(store()->m_bUserModified, 1);
        EXPECT_EQ(store()->GetFoumulaByName(L"OWN")->m_strDescription, std::wstring(50, L'长'));
        EXPECT_EQ(fs::file_size(userFile), saved) << "the old file stays whole";
        click(*editor, editor->FindControl(plat::IDOK));
        return editor->Result();
    };
    tree().choose(item(L"OWN"));
    click(*dlg_, dlg_->GetButton(CIndexManageDlg::kModify));
    EXPECT_NE(open, nullptr) << "the editor stayed open after the failed save";
    EXPECT_EQ(store()->m_bUserModified, 0);
    CFormulaTree disk;
    disk.Import(userFile.wstring());
    ASSERT_NE(disk.GetFoumulaByName(L"OWN"), nullptr);
    EXPECT_EQ(disk.GetFoumulaByName(L"OWN")->m_strDescription, std::wstring(50, L'长'));

    // A new formula whose save fails, then cancelled without saving: it
    // leaves the store.
    const auto boxes = boxes_.size();
    // From here Yes/No boxes get No, so cancelling the editor declines to save instead of trying
    // again.
    plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
        boxes_.push_back(info.text);
        return (info.type & 0xF) == plat::MB_YESNO ? plat::IDNO : plat::IDOK;
    });
    fml().m_runDialog = [&](CFormulaDialogBase& d) {
        auto* editor = dynamic_cast<CFormulaEditDlg*>(&d);
        if (!editor || !editor->Create()) return static_cast<int>(plat::IDCANCEL);
        editor->Item<plat::Edit>(392)->setText(L"满盘");
        editor->SourceBox().SetText(L"X:C;");
        {
            // With a limit of 0 not even one byte can be written, so this save fails whatever the
            // formula's size.
            testkit::FileSizeLimit full(0);
            click(*editor, editor->FindControl(plat::IDOK));
        }
        EXPECT_TRUE(editor->isVisible());
        EXPECT_NE(store()->GetFoumulaByName(L"满盘"), nullptr) << "kept in memory while the editor is open";
        click(*editor, editor->FindControl(plat::IDCANCEL));
        return editor->Result();
    };
    tree().choose(item(L"OWN"));
    click(*dlg_, dlg_->GetButton(CIndexManageDlg::kCreate));
    EXPECT_GT(boxes_.size(), boxes);
    EXPECT_EQ(store()->GetFoumulaByName(L"满盘"), nullptr);
    // The presenter is set on the class and not on this fixture's objects, so it would otherwise
    // carry over into later tests.
    CFormulaTree::set_error_presenter(nullptr);
}

TEST_F(FormulaManager, ProtectedFormulasAndCancelledEditor) {
    CFormula* own = store()->GetFoumulaByName(L"OWN");
    // Protects OWN by the same load and store functions that work on the editor's fields; a result
    // of 0 means the fields were accepted.
    evaldesk::EditorFields f = evaldesk::loadEditorFields(*own);
    f.protect = true;
    f.password = L"abc";
    ASSERT_EQ(evaldesk::storeEditorFields(f, *own, own, 0), 0);
    int opened = 0;
    // No editor is created here. The hook counts how often one would open and reports a cancel, so
    // a wrong password must leave the count at 0 and the right one bring it to 1.
    fml().m_runDialog = [&](CFormulaDialogBase&) {
        ++opened;
        return static_cast<int>(plat::IDCANCEL);
    };
    tree().choose(item(L"OWN"));
    fml().m_askPassword = [] { return std::wstring(L"wrong"); };
    click(*dlg_, dlg_->GetButton(CIndexManageDlg::kModify));
    EXPECT_EQ(boxes_.back(), L"输入密码不正确!");
    EXPECT_EQ(opened, 0);
    fml().m_askPassword = [] { return std::wstring(L"abc"); };
    click(*dlg_, dlg_->GetButton(CIndexManageDlg::kModify));
    EXPECT_EQ(opened, 1);

    // A cancelled new formula leaves nothing behind.
    const auto count = [] {
        std::vector<CFormula*> all;
        store()->get_formula(all);
        return all.size();
    };
    const size_t before = count();
    tree().choose(item(L"OWN"));
    click(*dlg_, dlg_->GetButton(CIndexManageDlg::kCreate));
    EXPECT_EQ(count(), before);
}

TEST_F(FormulaManager, ExportAGroupThenImportWithYesToAll) {
    // A Chinese file name, as the chooser gives it (UTF-8).
    const fs::path file = dir_ / evaldesk::pathOf(L"趋势.ALG");
    std::wstring proposed;
    // Answers both choosers, for export and for import, with the same file, and keeps the name the
    // dialog proposed: the group's name plus .ALG.
    plat::setFileChooserAnswerer([&](const plat::FileChooserInfo& info) {
        proposed = evaldesk::wideOf(info.initial);
        return std::vector<fs::path>{file};
    });
    // Export: the group's formulas are offered under the group's name.
    fml().m_runDialog = [](CFormulaDialogBase& d) {
        auto* port = dynamic_cast<CFncPortDlg*>(&d);
        if (!port || !port->Create()) return static_cast<int>(plat::IDCANCEL);
        // One click on the first top-level item makes the whole selection.
        port->Tree()->clickCheckBox(port->Tree()->childItem(plat::kTreeRoot));
        click(*port, port->FindControl(plat::IDOK));
        return port->Result();
    };
    tree().choose(child(fml().m_hKinds[0], L"趋势"));
    click(*dlg_, dlg_->GetButton(CIndexManageDlg::kExport));
    EXPECT_EQ(proposed, L"趋势.ALG");
    ASSERT_TRUE(fs::exists(file));

    // Changed here, then imported back: "全都是" overwrites both.
    store()->GetFoumulaByName(L"MACD")->m_strSource = L"CHANGED:C;";
    // MACD and DMI both exist already, so two conflicts arise. Yes to all at the first must settle
    // the second too, leaving the count at 1 and not 2.
    int asked = 0;
    fml().m_runDialog = [&](CFormulaDialogBase& d) {
        auto* port = dynamic_cast<CFncPortDlg*>(&d);
        if (!port || !port->Create()) return static_cast<int>(plat::IDCANCEL);
        port->askConflict = [&](const std::wstring&) {
            ++asked;
            return evaldesk::ConflictAnswer::YesToAll;
        };
        port->Tree()->clickCheckBox(port->Tree()->childItem(plat::kTreeRoot));
        click(*port, port->FindControl(plat::IDOK));
        return port->Result();
    };
    click(*dlg_, dlg_->GetButton(CIndexManageDlg::kImport));
    EXPECT_EQ(asked, 1);
    // Fetched again by name, since the import puts new records in the store and a pointer taken
    // earlier might not be valid.
    EXPECT_EQ(store()->GetFoumulaByName(L"MACD")->m_strSource, L"X:C;");
    // The tree was rebuilt over the new records.
    EXPECT_NE(item(L"MACD"), 0u);
    EXPECT_NE(item(L"DMI"), 0u);
}

TEST_F(FormulaManager, CombinedConditionsNewEditAndDelete) {
    auto& conditions = select_stock_combine_condition_mgr::instance();
    const fs::path folder = dir_ / "conditions";
    fs::create_directories(folder);
    // Sends the condition files to the temporary folder before any condition is made.
    conditions.set_path(folder.wstring());
    std::wstring nextName = L"放量突破组合";
    // Stands in for the editor on both create and modify. It reads nextName by reference, so
    // changing that variable between clicks is what renames the condition. The group is added only
    // to an empty condition, so the edit changes just the name.
    CFmlTreeWnd::CombinationEditorHook() = [&](select_stock_combine_condition& c) {
        c.set_name(nextName);
        select_stock_condition_group group;
        group.add(select_stock_condition());
        if (c.get_count() == 0) c.add(group);
        return true;
    };
    tree().choose(fml().m_hCombined);
    EXPECT_TRUE(enabled(CIndexManageDlg::kCreate));
    click(*dlg_, dlg_->GetButton(CIndexManageDlg::kCreate));
    const plat::TreeItem made = child(fml().m_hCombined, L"放量突破组合");
    ASSERT_NE(made, 0u);
    ASSERT_NE(conditions.get(L"放量突破组合"), nullptr);

    // Renamed in the editor: the item follows, the old name is gone.
    tree().choose(made);
    EXPECT_TRUE(enabled(CIndexManageDlg::kModify));
    nextName = L"缩量回调组合";
    click(*dlg_, dlg_->GetButton(CIndexManageDlg::kModify));
    // Uses the handle taken before the edit: the item must be renamed in place, not removed and
    // added again.
    EXPECT_EQ(tree().text(made), L"缩量回调组合");
    EXPECT_EQ(conditions.get(L"放量突破组合"), nullptr);
    ASSERT_NE(conditions.get(L"缩量回调组合"), nullptr);

    click(*dlg_, dlg_->GetButton(CIndexManageDlg::kDelete));
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back(), L"是否确认删除组合条件[缩量回调组合]?");
    EXPECT_EQ(conditions.get(L"缩量回调组合"), nullptr);
    EXPECT_EQ(child(fml().m_hCombined, L"缩量回调组合"), 0u);
    // The hook is shared by all trees and refers to locals of this test, so it must not outlive
    // it.
    CFmlTreeWnd::CombinationEditorHook() = nullptr;
}

// Plays a drag step by step: the start notification goes to the dialog, then mouse move and button
// release go to the tree. OWN must end up moved from 均线 to 趋势.
TEST_F(FormulaManager, DragAFormulaOntoAnotherGroup) {
    const plat::TreeItem own = item(L"OWN");
    const plat::TreeItem trend = child(fml().m_hKinds[0], L"趋势");
    ASSERT_TRUE(own && trend);
    // The tree reports the start of the drag; the mouse carries it on.
    plat::NotifyTreeView begin;
    // Built by hand as the tree view would send it: the sender's handle and id, the code, and the
    // dragged item in itemNew.
    begin.hdr.from = tree().handle();
    begin.hdr.idFrom = 383;
    begin.hdr.code = plat::TVN_BEGINDRAG;
    begin.itemNew = own;
    dlg_->dispatch(plat::WM_NOTIFY, 383, reinterpret_cast<plat::LParam>(&begin));
    ASSERT_EQ(fml().m_hDragged, own);
    // The item's picture follows the pointer, its centre under it.
    ASSERT_NE(fml().m_pDragImage, nullptr);
    EXPECT_TRUE(fml().m_pDragImage->Dragging());
    EXPECT_TRUE(fml().m_pDragImage->isVisible());
    // The target has to be scrolled into view and laid out before its rectangle can be used as a
    // mouse position; the hit test below confirms that the point really lies on the group.
    tree().ensureVisible(trend);
    plat::Application::processEvents();  // the view lays its rows out
    const plat::Point over = tree().itemRect(trend).center();
    ASSERT_EQ(tree().hitTest(over), trend);
    tree().dispatch(plat::WM_MOUSEMOVE, plat::MK_LBUTTON, plat::pointToLParam(over));
    EXPECT_EQ(tree().dropHighlight(), trend);
    // The picture is a window of its own, placed in screen coordinates, so the tree's client point
    // is converted before comparing.
    EXPECT_EQ(fml().m_pDragImage->windowRect().center(), tree().clientToScreen(over));
    // Releasing over the group performs the drop. It must also end the drag fully: picture hidden,
    // dragged item back to 0 and highlight removed.
    tree().dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam(over));
    EXPECT_FALSE(fml().m_pDragImage->isVisible());
    EXPECT_EQ(fml().m_hDragged, 0u);
    EXPECT_EQ(store()->GetFoumulaByName(L"OWN")->group_name(), L"趋势");
    // The item is looked up again, because the move may give the formula a new handle under its
    // new group.
    EXPECT_EQ(tree().parentItem(item(L"OWN")), trend);
    EXPECT_EQ(tree().dropHighlight(), 0u);
}

}  // namespace
