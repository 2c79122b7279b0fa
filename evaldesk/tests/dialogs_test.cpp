// The formula dialogs offscreen, driven through platform messages: the
// import and export dialog and the dialog base's replacements.
#include "ui/dialogs.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "button_ex.h"
#include "dialog_clicks.h"
#include "dialog_template.h"
#include "evaldesk/callback_mgr.h"
#include "evaldesk/fnc_port_dlg.h"
#include "evaldesk/formula_port.h"
#include "evaldesk/input_dialogs.h"
#include "evaldesk/select_share_dlg.h"
#include "evaldesk/share_http.h"
#include "evaldesk/small_dialogs.h"
#include "formula_store_reset.h"
#include "platform/system/ini_file.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/select_condition.h"
#include "share_routes.h"
#include "test_app.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/wait_for.h"
#include "text_label.h"
#include "ui/application.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit.h"
#include "ui/controls/tree_view.h"
#include "ui_messages.h"

namespace fs = std::filesystem;

namespace {


// Builds a formula of the given kind and derives the description from the name, so NEWONE gets
// "NEWONE的说明", which a later test looks for in the dialog.
CFormula* makeFormula(int kind, const std::wstring& name, const std::wstring& group, const std::wstring& source) {
    CFormula* f = new_formula_of_kind(kind);
    f->set_name(name);
    f->SetGroup(group);
    f->m_strSource = source;
    f->m_strDescription = name + L"的说明";
    return f;
}

// The process-wide store with its files in a private folder, holding "MA"
// (the same name as a formula of the import file); an import file of
// three formulas; message boxes and the save chooser answered.
class FormulaDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        evaldesk::test::app();
        testkit::copyFromTestBin("pixmaps");
        evaldesk::test::emptyFormulaStore();
        dir_ = testkit::testFolders().temp / "dialogs";
        fs::create_directories(dir_);
        // The paths are set before groups and formulas are added, so that saving during a test
        // writes to the private folder. The import test reads UserFml.fal back from there.
        store()->SetFmlFileName((dir_ / "SysFml.fal").wstring(), L"", (dir_ / "UserFml.fal").wstring());
        store()->AddGroupName(L"均线", 0);
        store()->AddFormula(makeFormula(0, L"MA", L"均线", L"OLD:C;"));
        // The import file is made by a real export from a temporary tree. The tree stays in scope
        // until the export is done, as chosen only holds pointers.
        CFormulaTree source;
        std::vector<CFormula*> chosen = {makeFormula(0, L"MA", L"均线", L"MA1:MA(C,5);"),
                                         makeFormula(0, L"NEWONE", L"均线", L"A:C;"),
                                         makeFormula(2, L"THIRD", L"交易", L"ENTERLONG:C>O;")};
        for (CFormula* f : chosen) source.AddFormula(f);
        importFile_ = (dir_ / "in.ALG").wstring();
        ASSERT_EQ(evaldesk::exportFormulas(chosen, importFile_), 3);
        // Read back from the file, so the dialogs work on formula objects separate from both the
        // store's and the temporary tree's.
        collection_ = std::make_unique<CFormulaTree>();
        collection_->Import(importFile_);
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            boxes_.push_back(info.text);
            // The low four bits of the type hold the button set. Yes/no questions are answered
            // yes, such as the one about creating a missing group; other boxes get OK.
            return (info.type & 0xF) == plat::MB_YESNO ? plat::IDYES : plat::IDOK;
        });
        conn_ = CCallBackMgr::instance()->attention_update(
            [this](int kinds, std::wstring, std::wstring) { raised_.push_back(kinds); });
    }
    void TearDown() override {
        conn_.disconnect();
        // The answerers are process-wide and this one holds the fixture; left in place, a later
        // message box would call into a destroyed object.
        plat::setMessageBoxAnswerer(nullptr);
        plat::setFileChooserAnswerer(nullptr);
        evaldesk::test::emptyFormulaStore();
        fs::remove_all(dir_);
    }
    static CFormulaTree* store() { return CFormulaTree::instance(); }
    static void shot(plat::Window& w, const char* name) {
        // Pending events are handled first so the picture shows the current state. A failed ASSERT
        // in this helper leaves only the helper, and the calling test goes on.
        plat::Application::processEvents();
        const plat::Image image = w.grab();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(fs::path(EVALDESK_SHOT_DIR) / name));
    }

    fs::path dir_;
    std::wstring importFile_;
    std::unique_ptr<CFormulaTree> collection_;
    std::vector<std::wstring> boxes_;
    std::vector<int> raised_;
    boost::signals2::connection conn_;
};

TEST_F(FormulaDialogs, ImportMarksConflictsAndOverwritesWithYesToAll) {
    // Mode 1 imports from the given collection, mode 0 exports from it.
    CFncPortDlg dlg(1, collection_.get());
    ASSERT_TRUE(dlg.Create());
    plat::TreeView* tree = dlg.Tree();
    ASSERT_NE(tree, nullptr);
    const plat::TreeItem ma = dlg.ItemOf(collection_->GetFoumulaByName(L"MA"));
    const plat::TreeItem newone = dlg.ItemOf(collection_->GetFoumulaByName(L"NEWONE"));
    ASSERT_NE(ma, 0u);
    // Bold marks a name the store already has: MA is there, NEWONE is not.
    EXPECT_TRUE(tree->isBold(ma));
    EXPECT_FALSE(tree->isBold(newone));
    EXPECT_EQ(dlg.StatusText(), L"存在同名公式,点击名称改名");
    // Checking a kind checks everything under it.
    const plat::TreeItem indicators = tree->parentItem(tree->parentItem(ma));
    tree->clickCheckBox(indicators);
    EXPECT_TRUE(tree->check(ma));
    EXPECT_TRUE(tree->check(newone));
    const plat::TreeItem third = dlg.ItemOf(collection_->GetFoumulaByName(L"THIRD"));
    // THIRD belongs to another kind, so the check must not spread to it.
    EXPECT_FALSE(tree->check(third));
    // Two selections in a row: the source box has to follow the later one.
    tree->choose(ma);
    tree->choose(newone);
    EXPECT_EQ(dlg.Item<plat::Edit>(394)->text(), L"A:C;");
    shot(dlg, "evaldesk_import.png");
    // Checks the remaining kind, so all three formulas are chosen for the import.
    tree->clickCheckBox(tree->parentItem(tree->parentItem(third)));

    int asked = 0;
    // Stands in for the conflict question. Only MA exists on both sides, so it is asked once.
    dlg.askConflict = [&](const std::wstring&) {
        ++asked;
        return evaldesk::ConflictAnswer::YesToAll;
    };
    click(dlg, dlg.FindControl(plat::IDOK));
    EXPECT_EQ(asked, 1);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back(), L"共导入 3 个公式");
    EXPECT_EQ(dlg.Result(), plat::IDOK);
    // One notice for the whole import and not one per formula: 0x80 with the idle bit 1 gives
    // 0x81.
    EXPECT_EQ(raised_, std::vector<int>{0x81});

    // The store on disk holds them after a reload; the missing group was made on "yes".
    CFormulaTree disk;
    // A fresh tree reads the file, which proves that the import was saved and not only held in
    // memory. MA's source must have changed from "OLD:C;" to the imported text.
    disk.Import((dir_ / "UserFml.fal").wstring());
    ASSERT_NE(disk.GetFoumulaByName(L"MA"), nullptr);
    EXPECT_EQ(disk.GetFoumulaByName(L"MA")->m_strSource, L"MA1:MA(C,5);");
    EXPECT_NE(disk.GetFoumulaByName(L"THIRD"), nullptr);
    EXPECT_TRUE(store()->is_exist_group(2, L"交易"));
}

TEST_F(FormulaDialogs, RenamingAConflictInPlaceClearsTheMark) {
    CFncPortDlg dlg(1, collection_.get());
    ASSERT_TRUE(dlg.Create());
    plat::TreeView* tree = dlg.Tree();
    CFormula* ma = collection_->GetFoumulaByName(L"MA");
    const plat::TreeItem item = dlg.ItemOf(ma);
    ASSERT_TRUE(tree->editLabel(item));
    tree->endEditLabel(L"均线甲", false);
    EXPECT_EQ(tree->text(item), L"均线甲");
    // The new name is not in the store, so the conflict mark goes.
    EXPECT_FALSE(tree->isBold(item));
    // The phonetic initials are worked out again on renaming: 均线甲 gives J, X, J.
    EXPECT_EQ(ma->get_py(), L"JXJ");
    // Group items are not renamed.
    EXPECT_FALSE(tree->editLabel(tree->parentItem(item)));

    // Selecting shows the description and source; the same-name button shows the store's.
    tree->choose(dlg.ItemOf(collection_->GetFoumulaByName(L"NEWONE")));
    EXPECT_EQ(dlg.Item<plat::Edit>(394)->text(), L"A:C;");
    EXPECT_EQ(dlg.Item<plat::Edit>(393)->text(), L"NEWONE的说明");
}

TEST_F(FormulaDialogs, ImportIntoOneGroupRefusesLongNames) {
    CFncPortDlg dlg(1, collection_.get());
    ASSERT_TRUE(dlg.Create());
    dlg.Tree()->clickCheckBox(dlg.ItemOf(collection_->GetFoumulaByName(L"NEWONE")));
    // This check box sends every chosen formula to the single group named in edit 395, in place of
    // its own group.
    dlg.Item<plat::Button>(406)->setChecked(true);
    // One character over the limit of 20.
    dlg.Item<plat::Edit>(395)->setText(std::wstring(21, L'组'));
    click(dlg, dlg.FindControl(plat::IDOK));
    EXPECT_EQ(boxes_.back(), L"公式组名不能超过20个字符!");
    EXPECT_TRUE(dlg.exists()) << "the dialog stays open";
    dlg.Item<plat::Edit>(395)->setText(L"我的公式");
    // The refusal imported nothing, so the same dialog can be corrected and confirmed; the count
    // is 1.
    click(dlg, dlg.FindControl(plat::IDOK));
    EXPECT_EQ(boxes_.back(), L"共导入 1 个公式");
    EXPECT_EQ(store()->GetFoumulaByName(L"NEWONE")->group_name(), L"我的公式");
}

TEST_F(FormulaDialogs, ExportWritesTheCheckedFormulas) {
    CFncPortDlg dlg(0, store());
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.StatusText(), L"请在选中的公式前打勾");
    // When exporting, the dialog shows the store itself, so equal names are no conflict and
    // nothing is bold.
    EXPECT_FALSE(dlg.Tree()->isBold(dlg.ItemOf(store()->GetFoumulaByName(L"MA"))));
    // With nothing checked, OK stops at the message, before a file is asked for.
    click(dlg, dlg.FindControl(plat::IDOK));
    EXPECT_EQ(boxes_.back(), L"请选择要输出的公式");

    const fs::path out = dir_ / "chosen.ALG";
    std::wstring proposed;
    // Answers the save chooser with a path in the private folder and keeps the proposed name for
    // the check below.
    plat::setFileChooserAnswerer([&](const plat::FileChooserInfo& info) {
        proposed = info.initial.wstring();
        return std::vector<fs::path>{out};
    });
    dlg.Tree()->clickCheckBox(dlg.ItemOf(store()->GetFoumulaByName(L"MA")));
    click(dlg, dlg.FindControl(plat::IDOK));
    EXPECT_EQ(proposed, L"out.ALG");
    EXPECT_EQ(boxes_.back(), L"已导出为公式文件:" + out.wstring());
    // Reads the written file into an empty tree, so MA can only come from the export.
    CFormulaTree back;
    back.Import(out.wstring());
    EXPECT_NE(back.GetFoumulaByName(L"MA"), nullptr);
}

TEST_F(FormulaDialogs, HiddenButtonsSwitchTheModes) {
    CFncPortDlg dlg(1, collection_.get());
    ASSERT_TRUE(dlg.Create());
    auto* system = dlg.FindControl(440);
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(system->visible);
    // Hidden buttons answer their keys only; the handler is what matters.
    static_cast<ui::CTalvorButtonEx*>(system)->clickSignal(nullptr, *std::make_unique<ui::CTalvorArgs>());
    // The mode switch shows in the status line as well as in the flag.
    EXPECT_EQ(dlg.StatusText(), L"导入为系统公式");
    EXPECT_TRUE(dlg.m_bImportAsSystem);
    // The labels keep their template ids; a check box stays native.
    EXPECT_NE(dlg.FindControl(453), nullptr);
    // FindControl looks among the windowless controls and Item among the native ones, so a native
    // check box is absent from the first and present in the second.
    EXPECT_EQ(dlg.FindControl(406), nullptr);
    EXPECT_NE(dlg.Item<plat::Button>(406), nullptr);
}

TEST_F(FormulaDialogs, MoveToTheSameGroupIsRefused) {
    // A second group of the same kind, so the list offers somewhere else to move MA.
    store()->AddGroupName(L"趋势", 0);
    CFmlModifyDlg dlg;
    dlg.m_pFormula = store()->GetFoumulaByName(L"MA");
    ASSERT_TRUE(dlg.Create());
    auto* combo = dlg.Item<plat::ComboBox>(384);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->text(combo->curSel()), L"均线");

    // The bottom bar: OK and Cancel 73 pixels apart at the bottom right, the window 37 pixels taller.
    const plat::Rect client = dlg.clientRect();
    // The template's height is 52 dialog units, converted to pixels; the caption and the 37-pixel
    // button bar are added to it.
    EXPECT_EQ(client.height(), ui::DluToPixelY(52) + ui::kCaptionHeight + 37);
    const plat::Rect ok = dlg.FindControl(plat::IDOK)->rect, cancel = dlg.FindControl(plat::IDCANCEL)->rect;
    // 146 is twice the 73-pixel step. OK is 69 wide, which leaves 4 pixels before Cancel, and 24
    // high from 30 above the bottom, which leaves 6 below.
    EXPECT_EQ(ok, plat::Rect::fromSize(client.width() - 146, client.height() - 30, 69, 24));
    EXPECT_EQ(cancel.left - ok.left, 73);

    // The formula's present group is preselected, so confirming without a choice is refused and
    // the dialog stays open.
    click(dlg, dlg.FindControl(plat::IDOK));
    EXPECT_EQ(boxes_.back(), L"与原来同公式组");
    EXPECT_TRUE(dlg.exists());
    combo->choose(combo->findStringExact(L"趋势"));
    click(dlg, dlg.FindControl(plat::IDOK));
    EXPECT_EQ(dlg.Result(), plat::IDOK);
    EXPECT_EQ(dlg.m_strGroup, L"趋势");
}

TEST_F(FormulaDialogs, SearchHandsTheTextToTheTree) {
    std::vector<std::pair<std::wstring, int>> searches;
    CFmlSearchDlg dlg;
    // The dialog does no searching itself; it calls m_find with the text and a direction, 1 for
    // down and 2 for up.
    dlg.m_find = [&](const std::wstring& text, int direction) { searches.emplace_back(text, direction); };
    ASSERT_TRUE(dlg.Create());
    auto* find = dlg.Control<ui::CTalvorButtonEx>(1030);
    // An empty text is refused with a message and m_find is not called, which is why only two
    // searches are counted below.
    click(dlg, find);
    EXPECT_EQ(boxes_.back(), L"输入内容为空");
    EXPECT_EQ(find->caption, L"下一个");
    dlg.Item<plat::Edit>(392)->setText(L"ma");
    click(dlg, find);
    click(dlg, dlg.FindControl(409));  // 向上
    // The two direction buttons exclude each other: choosing 409 clears 410.
    EXPECT_EQ(dlg.Control<ui::CTalvorRadioBox>(409)->GetCheck(), 1);
    EXPECT_EQ(dlg.Control<ui::CTalvorRadioBox>(410)->GetCheck(), 0);
    click(dlg, find);
    ASSERT_EQ(searches.size(), 2u);
    // The typed "ma" is handed over in capitals, and the direction is down until the user changes
    // it.
    EXPECT_EQ(searches[0], (std::pair<std::wstring, int>{L"MA", 1}));
    EXPECT_EQ(searches[1], (std::pair<std::wstring, int>{L"MA", 2}));
    EXPECT_EQ(dlg.m_strText, L"MA");
}

TEST_F(FormulaDialogs, EscapeCancelsWhenReleased) {
    CFmlSearchDlg dlg;
    ASSERT_TRUE(dlg.Create());
    // Cancelling waits for the key release, so pressing Escape changes nothing yet, and releasing
    // Return does not close this dialog either.
    dlg.dispatch(plat::WM_KEYDOWN, plat::VK_ESCAPE, 0);
    EXPECT_TRUE(dlg.exists()) << "a pressed Escape alone keeps the dialog";
    dlg.dispatch(plat::WM_KEYUP, plat::VK_RETURN, 0);
    EXPECT_TRUE(dlg.exists());
    dlg.dispatch(plat::WM_KEYUP, plat::VK_ESCAPE, 0);
    EXPECT_EQ(dlg.Result(), plat::IDCANCEL);
    // Closing may destroy the window or only hide it; either satisfies the check.
    EXPECT_FALSE(dlg.exists() && dlg.isVisible());
}

TEST_F(FormulaDialogs, BuySignalChoices) {
    CIndicator formula;
    formula.set_name(L"MACD");
    for (const wchar_t* line : {L"DIF", L"DEA"}) {
        // Each output line becomes one entry of the operand list, hence the count of 2 below.
        formula.m_vecOutput.push_back(std::make_unique<CFormulaResultItem>());
        formula.m_vecOutput.back()->m_strName = line;
    }
    CIndexEnterDlg dlg;
    dlg.m_pFormula = &formula;
    ASSERT_TRUE(dlg.Create());
    auto* relation = dlg.Item<plat::ComboBox>(385);
    auto* first = dlg.Item<plat::ComboBox>(386);
    ASSERT_EQ(relation->count(), 8);
    ASSERT_EQ(first->count(), 2);
    // The relation selected at the start needs one operand, so the second box is hidden.
    EXPECT_FALSE(dlg.GetDlgItem(387)->isVisible());

    relation->choose(3);  // 介于: the second operand and both labels show
    EXPECT_TRUE(dlg.GetDlgItem(387)->isVisible());
    EXPECT_EQ(dlg.Control<ui::CTalvorText>(373)->text, L"与");
    EXPECT_EQ(dlg.Control<ui::CTalvorText>(374)->text, L"之间");
    // The label between the operands depends on the relation: "与" for 3 becomes "周期后上穿" for 6.
    relation->choose(6);
    EXPECT_EQ(dlg.Control<ui::CTalvorText>(373)->text, L"周期后上穿");

    // Makes the first operand an indicator line instead of a number.
    dlg.Item<plat::Button>(402)->setChecked(true);
    relation->choose(4);  // 上穿 the indicator line itself
    first->choose(0);
    click(dlg, dlg.FindControl(plat::IDOK));
    EXPECT_EQ(boxes_.back(), L"条件设置有误！");
    // The refused condition must leave the formula untouched.
    EXPECT_EQ(formula.m_bHasCondition, 0);
    first->choose(1);
    shot(dlg, "evaldesk_buy_signal.png");
    click(dlg, dlg.FindControl(plat::IDOK));
    EXPECT_EQ(dlg.Result(), plat::IDOK);
    ASSERT_NE(formula.m_pCondition, nullptr);
    EXPECT_EQ(formula.m_pCondition->compare_type, 4);
    EXPECT_TRUE(formula.m_pCondition->value1_is_line);
    // With value1_is_line set, value1 holds the index of the chosen line as a float: DEA is entry
    // 1, so 1.0.
    EXPECT_EQ(formula.m_pCondition->value1, 1.0f);
}

TEST_F(FormulaDialogs, SharingAPictureUploadsItAtOnce) {
    testkit::HttpServer server;
    testkit::ShareRoutes routes;
    routes.addRoutes(server);
    // Port 0 lets the system pick a free port, so the address can be read from the server only
    // after the start.
    ASSERT_TRUE(server.start(0));
    const fs::path ini = testkit::testFolders().home / "sys" / "talvor.ini";
    const std::string base = server.baseUrl();
    // The dialog finds the share service through this setting, so it is written before the first
    // dialog is made.
    plat::sys::writePrivateProfileString(L"share", L"host", std::wstring(base.begin(), base.end()), ini);
    const fs::path picture = dir_ / "k.png";
    // The temporary stream is closed at the end of this statement, so the picture is complete
    // before a dialog uses it.
    std::ofstream(picture, std::ios::binary) << "PNG";

    struct Case {
        const char* what;
        int allowed;
        testkit::ShareRoutes::Answer answer;
        bool clickShare;
        bool local;
        bool uploaded;
    } cases[] = {
        {"sharing not allowed", 0, testkit::ShareRoutes::Answer::Address, true, true, false},
        {"shared", 1, testkit::ShareRoutes::Answer::Address, true, false, true},
        {"answer without an address", 1, testkit::ShareRoutes::Answer::Ok, true, false, false},
        {"kept local", 1, testkit::ShareRoutes::Answer::Address, false, true, false},
    };
    for (const Case& c : cases) {
        routes.setAnswer(c.answer);
        CSelectShareDlg dlg(picture.string(), c.allowed);
        ASSERT_TRUE(dlg.Create()) << c.what;
        auto* share = dlg.Control<ui::CTalvorRadioBox>(1028);
        ASSERT_NE(share, nullptr);
        EXPECT_EQ(share->caption, L"分  享");
        EXPECT_EQ(share->enabled != 0, c.allowed != 0) << c.what;
        // In the first case the button is disabled, so the click has no effect and the choice
        // stays local.
        if (c.clickShare) click(dlg, share);
        if (std::string(c.what) == "shared") shot(dlg, "evaldesk_share.png");
        EXPECT_EQ(dlg.is_Local(), c.local) << c.what;
        // Checked before OK is clicked, because choosing to share uploads the picture right away.
        // An answer without an address leaves the path empty although the choice is no longer
        // local.
        EXPECT_EQ(!dlg.get_uploadFilePath().empty(), c.uploaded) << c.what;
        click(dlg, dlg.FindControl(plat::IDOK));
        EXPECT_EQ(dlg.Result(), plat::IDOK) << c.what;
    }
    // Removes the setting so that later tests are not pointed at a server that has stopped.
    fs::remove(ini);
}

TEST_F(FormulaDialogs, QueryAnswers) {
    struct Case {
        int button;
        int result;
        // "No" also closes with IDOK, so callers must read m_nAnswer. Only Cancel gives IDCANCEL,
        // and the answer is then 0.
        int answer;
    } cases[] = {{1035, plat::IDOK, CQueryDlg::kYes}, {440, plat::IDOK, CQueryDlg::kNo},
                 {1030, plat::IDOK, CQueryDlg::kYesToAll}, {plat::IDCANCEL, plat::IDCANCEL, 0}};
    for (const Case& c : cases) {
        CQueryDlg dlg;
        dlg.m_strQuestion = L"MA:系统中存在同名指标,是否将它们覆盖?";
        ASSERT_TRUE(dlg.Create());
        if (c.button == 1030) shot(dlg, "evaldesk_query.png");
        click(dlg, dlg.FindControl(c.button));
        EXPECT_EQ(dlg.Result(), c.result) << c.button;
        EXPECT_EQ(dlg.m_nAnswer, c.answer) << c.button;
    }
}

TEST_F(FormulaDialogs, InputRefusesEmptyTextsAndBadNames) {
    struct Case {
        const wchar_t* text;
        bool checkName;
        // The name rules apply only when checkName is set: "a/b" is refused with it and accepted
        // without it.
        const wchar_t* refusal;  // null: accepted
    } cases[] = {
        {L"", false, L"请输入一个字符串"},
        {L".hidden", true, L"名称不合法"},
        {L"a/b", true, L"名称不合法"},
        {L"a/b", false, nullptr},
        {L"我的组", true, nullptr},
    };
    for (const Case& c : cases) {
        CInputDlg dlg(0);
        dlg.SetLabel(L"请输入公式组名称:");
        dlg.m_bCheckName = c.checkName;
        ASSERT_TRUE(dlg.Create());
        dlg.Item<plat::Edit>(392)->setText(c.text);
        // Comparing the number of boxes keeps a message from an earlier case from passing as this
        // one's.
        const size_t before = boxes_.size();
        click(dlg, dlg.FindControl(plat::IDOK));
        if (c.refusal) {
            ASSERT_EQ(boxes_.size(), before + 1);
            EXPECT_EQ(boxes_.back(), c.refusal);
            EXPECT_TRUE(dlg.exists());
        } else {
            EXPECT_EQ(dlg.Result(), plat::IDOK);
            EXPECT_EQ(dlg.GetText(), c.text);
        }
    }
    // The password edit takes 16 characters at most.
    CInputDlg password(1);
    ASSERT_TRUE(password.Create());
    // Twenty characters are typed as a user would enter them; the first 16 are kept and the rest
    // dropped.
    password.Item<plat::Edit>(393)->typeText(L"12345678901234567890");
    click(password, password.FindControl(plat::IDOK));
    EXPECT_EQ(password.GetPassword(), L"1234567890123456");
}

TEST_F(FormulaDialogs, UsageNoteReadOnly) {
    CFormula* f = store()->GetFoumulaByName(L"MA");
    f->m_strUsage = L"用法说明";
    CInputTextsDlg dlg;
    // The formula and the read-only flag are set before Create, where the caption, the text and
    // the buttons are prepared from them.
    dlg.SetNoteFormula(f);
    dlg.m_bReadOnly = true;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.caption(), L"MA技术指标用法");
    // A read-only note has nothing to confirm: OK is hidden and the Cancel button is labelled as a
    // close button.
    EXPECT_FALSE(dlg.FindControl(plat::IDOK)->visible);
    EXPECT_EQ(dlg.Control<ui::CTalvorButtonEx>(plat::IDCANCEL)->caption, L"关闭");
    EXPECT_EQ(dlg.Item<plat::Edit>(392)->text(), L"用法说明");
    EXPECT_TRUE(dlg.Item<plat::Edit>(392)->isReadOnly());
}

}  // namespace
