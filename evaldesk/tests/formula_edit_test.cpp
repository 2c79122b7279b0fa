// The formula editor: the storing rules without a window, then the dialog
// offscreen, driven through its controls and platform messages.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "button_ex.h"
#include "dialog_clicks.h"
#include "evaldesk/callback_mgr.h"
#include "evaldesk/fml_params.h"
#include "evaldesk/formula_edit_dlg.h"
#include "evaldesk/formula_edit_rules.h"
#include "evaldesk/stop_set_dlg.h"
#include "evaldesk/tip_wnd.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "system/system.h"
#include "test_app.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/wait_for.h"
#include "text_label.h"
#include "ui/application.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit.h"
#include "ui/controls/rich_edit.h"
#include "ui/controls/tab_strip.h"
#include "ui/desktop.h"
#include "ui/dialogs.h"
#include "ui/menu.h"

namespace fs = std::filesystem;

namespace {

using evaldesk::EditorFields;

// Kind 0 is an indicator and kind 2 a trading system, as the casts and captions below show. The
// caller owns the result until it hands it to the store with release().
std::unique_ptr<CFormula> record(int kind, const std::wstring& name) {
    std::unique_ptr<CFormula> f(new_formula_of_kind(kind));
    f->set_name(name);
    return f;
}

// A row reads name, default, lower bound, upper bound, step. Rows fill the slots from the first on
// and the others keep their initial state; there must not be more rows than slots.
EditorFields fieldsWith(const std::wstring& name, const std::wstring& source,
                        std::vector<evaldesk::EditorParamRow> rows = {}) {
    EditorFields e;
    e.name = name;
    e.source = source;
    for (size_t i = 0; i < rows.size(); ++i) e.params[i] = rows[i];
    return e;
}

// Storing compares names with the process-wide tree, so one formula called TAKEN is put there for
// the clash. The tree receives the pointer, and clear() empties it for the next test.
class EditorRules : public ::testing::Test {
protected:
    void SetUp() override { CFormulaTree::instance()->AddFormula(record(0, L"TAKEN").release()); }
    void TearDown() override { CFormulaTree::instance()->clear(); }
};

TEST_F(EditorRules, StoringChecksAndConversions) {
    // A code of 0 means the fields were stored. In the case with swapped bounds, 9 and 1 become 1
    // to 9, so the default 5 lies inside and the store succeeds.
    struct Case {
        const char* what;
        int kind;
        EditorFields fields;
        int code;
    } cases[] = {
        {"empty source", 0, fieldsWith(L"A", L"  \r\n"), evaldesk::kStoreNoSource},
        {"empty name", 0, fieldsWith(L"  ", L"X:C;"), evaldesk::kStoreNameUnusable},
        {"name of another formula", 0, fieldsWith(L"TAKEN", L"X:C;"), evaldesk::kStoreNameUnusable},
        {"default outside its bounds", 0, fieldsWith(L"A", L"X:C;", {{L"N", L"5", L"1", L"3", L""}}),
         evaldesk::kStoreDefaultOutOfRange},
        {"bounds in the wrong order", 0, fieldsWith(L"A", L"X:C;", {{L"N", L"5", L"9", L"1", L""}}), 0},
        {"trading step too small", 2, fieldsWith(L"A", L"ENTERLONG:C>O;", {{L"N", L"5", L"1", L"9", L"0"}}),
         evaldesk::kStoreStepTooSmall},
    };
    // The loop variable is not const because storing may rewrite the fields, as it does with a
    // step that is too small.
    for (Case& c : cases) {
        auto w = record(c.kind, L"");
        EXPECT_EQ(evaldesk::storeEditorFields(c.fields, *w, nullptr, 0), c.code) << c.what;
    }
    // Swapped bounds are put in order; the current value is the default;
    // rows without a name are skipped; an indicator's odd step becomes 1.
    auto w = record(0, L"");
    // Three rows are given but the middle one has no name, so M moves up to index 1. The blanks
    // around the name and the source are cut off.
    EditorFields e = fieldsWith(L" NEW ", L" X:C; ", {{L"N", L"5", L"9", L"1", L"0"}, {L"", L"1", L"1", L"1", L"1"},
                                                        {L"M", L"2.5", L"0", L"10", L"20000"}});
    e.axisText = L"20;80;;50";
    ASSERT_EQ(evaldesk::storeEditorFields(e, *w, nullptr, 0), 0);
    EXPECT_EQ(w->GetName(), L"NEW");
    EXPECT_EQ(w->m_strSource, L"X:C;");
    ASSERT_EQ(w->m_wParamCount, 2);
    EXPECT_EQ(w->m_param[0].fMin, 1);
    EXPECT_EQ(w->m_param[0].fMax, 9);
    // Both steps count as odd for an indicator: 0 here and 20000 in the row of M, and each ends as
    // 1.
    EXPECT_EQ(w->m_param[0].fStep, 1);
    EXPECT_EQ(w->m_fParamValue[1], 2.5f);
    EXPECT_EQ(w->m_strParamName[1], L"M");
    EXPECT_EQ(w->m_param[1].fStep, 1);
    // The piece after the last ";" is dropped, empty pieces skipped.
    EXPECT_EQ(static_cast<CIndicator&>(*w).m_arrAxisLine, (std::vector<float>{20, 80}));

    // The trading system's step is raised and shown raised; the next store succeeds.
    auto ts = record(2, L"");
    EditorFields t = fieldsWith(L"T", L"ENTERLONG:C>O;", {{L"N", L"5", L"1", L"9", L"0"}});
    // The first attempt reports the step and also writes the raised value into the fields, so
    // storing the same fields again passes.
    EXPECT_EQ(evaldesk::storeEditorFields(t, *ts, nullptr, 0), evaldesk::kStoreStepTooSmall);
    EXPECT_EQ(t.params[0].step, L"0.0001");
    EXPECT_EQ(evaldesk::storeEditorFields(t, *ts, nullptr, 0), 0);
    EXPECT_FLOAT_EQ(ts->m_param[0].fStep, 0.0001f);
}

TEST_F(EditorRules, PasswordKeepsOrReplacesTheProtection) {
    auto w = record(0, L"");
    EditorFields e = fieldsWith(L"P", L"X:C;");
    // The last argument of storeEditorFields is the protection value the formula had when it was
    // loaded; 1234 stands for an existing one.
    e.protect = true;
    ASSERT_EQ(evaldesk::storeEditorFields(e, *w, nullptr, 1234), 0);
    EXPECT_EQ(w->key(), 1234u);  // empty password edit: the loaded value stays
    e.password = L"秘密";
    // A typed password takes the place of the loaded value, although 1234 is still passed in.
    ASSERT_EQ(evaldesk::storeEditorFields(e, *w, nullptr, 1234), 0);
    EXPECT_TRUE(w->verify_password(L"秘密"));
    e.protect = false;
    // With protection off the key becomes 0, whatever the password field and the loaded value say.
    ASSERT_EQ(evaldesk::storeEditorFields(e, *w, nullptr, 1234), 0);
    EXPECT_EQ(w->key(), 0u);
}

TEST_F(EditorRules, LoadingAndSmallRules) {
    auto ts = record(2, L"T");
    const EditorFields e = evaldesk::loadEditorFields(*ts);
    // A trading system without a source is opened with the template in place of an empty text.
    EXPECT_EQ(e.source, evaldesk::tradeSystemTemplate());
    auto ind = record(0, L"I");
    ind->m_wParamCount = 1;
    ind->m_strParamName[0] = L"N";
    // The order is default, lower bound, upper bound, step, which is why the default field reads
    // 12.
    ind->m_param[0] = {12, 2, 250, 1};
    static_cast<CIndicator&>(*ind).m_arrAxisLine = {20, 80.5f};
    const EditorFields i = evaldesk::loadEditorFields(*ind);
    EXPECT_EQ(i.params[0].def, L"12");
    // Each number is followed by a semicolon. Storing drops the piece after the last one, so this
    // text reads back as the same two lines.
    EXPECT_EQ(i.axisText, L"20;80.5;");
    EXPECT_EQ(evaldesk::loadEditorFields(*record(0, L"J")).axisText, L"自动");

    // A clone starts out equal, so each result below depends on the one field just changed.
    auto other = std::unique_ptr<CFormula>(ind->clone());
    EXPECT_FALSE(evaldesk::parametersDiffer(*ind, *other));
    other->m_param[0].fStep = 5;  // the step is not compared
    EXPECT_FALSE(evaldesk::parametersDiffer(*ind, *other));
    other->m_param[0].fDefault = 13;
    EXPECT_TRUE(evaldesk::parametersDiffer(*ind, *other));

    // GBK byte offsets: a Chinese character counts two bytes.
    EXPECT_EQ(evaldesk::gbkRangeToWide(L"A均线B", 1, 5), (std::pair<int, int>{1, 3}));
    // An end beyond the text is cut to its length: 99 becomes 2.
    EXPECT_EQ(evaldesk::gbkRangeToWide(L"AB", 1, 99), (std::pair<int, int>{1, 2}));
    // The code takes the first pinyin letter of each character and stops after seven, so the last
    // two of the nine characters do not appear.
    EXPECT_EQ(evaldesk::shortCodeOf(L"均线交叉系统测试版"), L"JXJCXTC");
    // The formula belongs to no group, so nothing follows the colon.
    EXPECT_EQ(evaldesk::editorCaption(*ts), L"交易系统算法编辑-(所属公式组:)");
}

// The process-wide store in a private folder with an indicator and a
// trading system; message boxes answered and recorded; the notifications
// recorded.
class FormulaEditor : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object has to exist before the first window is created.
        evaldesk::test::app();
        testkit::copyFromTestBin("pixmaps");
        dir_ = testkit::testFolders().temp / "editor";
        fs::create_directories(dir_);
        // The store's files are moved to the private folder before anything can be saved, so the
        // tests write nowhere else.
        store()->SetFmlFileName((dir_ / "SysFml.fal").wstring(), L"", (dir_ / "UserFml.fal").wstring());
        // The store receives this pointer and ma_ only borrows it. It must not be used after
        // clear() in TearDown.
        ma_ = record(0, L"MA2").release();
        ma_->m_strSource = L"MA1:MA(C,N);";
        ma_->m_wParamCount = 1;
        ma_->m_strParamName[0] = L"N";
        ma_->m_param[0] = {5, 1, 100, 1};
        ma_->SetGroup(L"均线");
        store()->AddFormula(ma_);
        // Answering in code keeps a modal box from stopping the run. The low four bits of the type
        // tell the set of buttons: a yes/no box gets answer_, any other gets OK.
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            boxes_.push_back(info.text);
            return (info.type & 0xF) == plat::MB_YESNO ? answer_ : plat::IDOK;
        });
        // The handler uses this fixture while the manager lives on, so the connection is kept and
        // cut in TearDown.
        conn_ = CCallBackMgr::instance()->attention_update([this](int kinds, std::wstring a, std::wstring b) {
            raised_.push_back({kinds, a, b});
        });
    }
    void TearDown() override {
        // The handlers go first because both write into members of the fixture, and nothing may
        // call them while the rest is taken down.
        conn_.disconnect();
        plat::setMessageBoxAnswerer(nullptr);
        // Mode 0 removes the formula's override records whatever their key. This happens while ma_
        // is still in the store, since the records point to it.
        CFmlParams::instance()->DeleteItemByFml(ma_, 0, -1);
        store()->clear();
        fs::remove_all(dir_);
    }
    static CFormulaTree* store() { return CFormulaTree::instance(); }
    // A failed ASSERT here ends only this helper; the calling test goes on. The same holds for
    // type().
    static void shot(plat::Window& w, const char* name) {
        plat::Application::processEvents();
        const plat::Image image = w.grab();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(fs::path(EVALDESK_SHOT_DIR) / name));
    }
    static void type(CFormulaDialogBase& dlg, int id, const std::wstring& text) {
        auto* edit = dlg.Item<plat::Edit>(id);
        ASSERT_NE(edit, nullptr) << id;
        // Selecting everything first makes the typed text replace the old content. Typing also
        // takes the path of a user's input, unlike setText.
        edit->setSel(0, -1);
        edit->typeText(text);
    }
    // One notification as received: its kinds, the name after the change and the name before it.
    // Without a rename both names are equal.
    struct Raised {
        int kinds;
        std::wstring first, second;
        bool operator==(const Raised&) const = default;
    };

    fs::path dir_;
    // Borrowed from the store, which holds the formula.
    CFormula* ma_ = nullptr;
    std::vector<std::wstring> boxes_;
    std::vector<Raised> raised_;
    // The reply to yes/no boxes; a test may change it before the click that asks.
    int answer_ = plat::IDNO;
    boost::signals2::connection conn_;
};

TEST_F(FormulaEditor, TradingSystemCompileErrorIsSelectedInTheColouredSource) {
    // The formula is not in the store and the test owns it. Being declared before the dialog, it
    // is destroyed after it, so the dialog's pointer stays good.
    auto ts = record(2, L"均线交叉");
    ts->SetGroup(L"系统");
    ts->m_strSource = L"ENTERLONG: CROSS(C, MA(C,5));\r\nEXITLONG: CROSS(MA(C,5), 均线Q);";
    ts->m_wParamCount = 1;
    ts->m_strParamName[0] = L"周期";
    ts->m_param[0] = {5, 2, 60, 1};
    CFormulaEditDlg dlg;
    dlg.set_Formula(ts.get());
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.title, L"交易系统算法编辑-(所属公式组:系统)");
    EXPECT_EQ(dlg.Item<plat::Edit>(398)->text(), L"5");
    EXPECT_TRUE(dlg.Item<plat::TabStrip>(435)->isVisible());
    EXPECT_EQ(dlg.Item<plat::ComboBox>(384)->curSel(), 5);

    // Control 441 compiles the text in the box without closing the dialog.
    click(dlg, dlg.FindControl(441));
    EXPECT_EQ(dlg.ResultText().rfind(L"行2: ", 0), 0u) << dlg.ResultText();
    plat::RichEdit* box = dlg.SourceBox().Edit();
    const auto [from, to] = box->getSel();
    const std::wstring text = box->text();
    // An empty selection would mean that the error was reported but not marked.
    ASSERT_LT(from, to);
    // The selection may be wider than the name, so the test asks only that the name lies within
    // it.
    EXPECT_NE(text.substr(from, to - from).find(L"均线Q"), std::wstring::npos) << text.substr(from, to - from);
    // Function names are coloured, plain text is not.
    EXPECT_NE(box->displayColorAt(static_cast<int>(text.find(L"CROSS"))), CFncScriptEdit::kPlainText);
    // The picture is taken while the faulty part is still selected and the error is shown.
    shot(dlg, "evaldesk_formula_editor.png");

    // Mending the source compiles; the real record changes only on OK.
    dlg.SourceBox().SetText(L"ENTERLONG: CROSS(C, MA(C,周期));\r\nEXITLONG: CROSS(MA(C,周期), C);");
    click(dlg, dlg.FindControl(441));
    EXPECT_EQ(dlg.ResultText(), L"调试通过");
    // The compile has passed, yet the record must still hold the faulty text.
    EXPECT_EQ(ts->m_strSource.find(L"均线Q") != std::wstring::npos, true);
    click(dlg, dlg.FindControl(plat::IDOK));
    EXPECT_EQ(dlg.Result(), plat::IDOK);
    EXPECT_EQ(ts->m_strSource.find(L"周期), C)") != std::wstring::npos, true);
    // Calling back() on an empty list is undefined, so the list is checked first.
    ASSERT_FALSE(raised_.empty());
    EXPECT_EQ(raised_.back(), (Raised{0x401, L"均线交叉", L"均线交叉"}));
}

TEST_F(FormulaEditor, ParameterChecksRenameAndOverrides) {
    // This record holds the chart's own values for the formula and is there to be dropped at the
    // end.
    CFmlParams::instance()->AddItem(new CFmlParamsItem(ma_, 1, -1));
    CFormulaEditDlg dlg;
    dlg.set_Formula(ma_);
    ASSERT_TRUE(dlg.Create());
    // Indicators have no test-step column and no trade positions.
    EXPECT_FALSE(dlg.Item<plat::Edit>(401)->isVisible());
    EXPECT_FALSE(dlg.Item<plat::TabStrip>(435)->isVisible());

    // 500 lies above the upper bound of 100. OK must then report it, leave the dialog open and
    // keep the record's default at 5.
    type(dlg, 398, L"500");
    click(dlg, dlg.FindControl(plat::IDOK));
    EXPECT_EQ(dlg.ResultText(), L"参数缺省值超出范围");
    EXPECT_EQ(dlg.Result(), plat::IDCANCEL);
    EXPECT_EQ(ma_->m_param[0].fDefault, 5);

    // The second page holds rows 5 to 8; a name there becomes parameter 2.
    dlg.Item<plat::TabStrip>(366)->choose(1);
    // The same edits serve both pages; the row label reading 5 proves that the page has changed
    // before anything is typed.
    EXPECT_EQ(dlg.Control<ui::CTalvorText>(379)->text, L"5");
    type(dlg, 397, L"M");
    type(dlg, 398, L"3");
    type(dlg, 399, L"10");  // bounds in the wrong order
    type(dlg, 400, L"1");
    dlg.Item<plat::TabStrip>(366)->choose(0);
    // Turning the page must keep what was typed, even the value 500 that OK has refused.
    EXPECT_EQ(dlg.Item<plat::Edit>(398)->text(), L"500");
    type(dlg, 398, L"7");
    type(dlg, 392, L"MA3");
    // The name also appears in a second edit, which follows while the first is typed in.
    EXPECT_EQ(dlg.Item<plat::Edit>(396)->text(), L"MA3");
    click(dlg, dlg.FindControl(plat::IDOK));
    ASSERT_EQ(dlg.Result(), plat::IDOK) << dlg.ResultText();
    EXPECT_EQ(ma_->GetName(), L"MA3");
    // The renamed formula is the same object, so pointers held elsewhere stay valid and only the
    // name leading to it changes.
    EXPECT_EQ(store()->GetFoumulaByName(L"MA3"), ma_);
    ASSERT_EQ(ma_->m_wParamCount, 2);
    // Typed as 10 and 1, the bounds are stored as 1 and 10, and the default 3 lies between them.
    EXPECT_EQ(ma_->m_param[1].fMin, 1);
    EXPECT_EQ(ma_->m_param[1].fMax, 10);
    // A changed default drops the chart's own values of the formula.
    EXPECT_EQ(CFmlParams::instance()->GetItem(ma_, 0, -1), nullptr);
    ASSERT_FALSE(raised_.empty());
    // The new name comes first and the old one second, so a listener can still find what it kept
    // under the old name.
    EXPECT_EQ(raised_.back(), (Raised{0x405, L"MA3", L"MA2"}));
}

TEST_F(FormulaEditor, SourceOnlyChangeKeepsOverridesAndCancelAfterApplyRestores) {
    CFmlParams::instance()->AddItem(new CFmlParamsItem(ma_, 1, -1));
    {
        // The braces destroy this dialog before a second one opens on the same formula.
        CFormulaEditDlg dlg;
        dlg.set_Formula(ma_);
        ASSERT_TRUE(dlg.Create());
        dlg.SourceBox().SetText(L"MA1:MA(C,N);\r\nMA9:MA(C,N*2);");
        click(dlg, dlg.FindControl(plat::IDOK));
        ASSERT_EQ(dlg.Result(), plat::IDOK) << dlg.ResultText();
        // Only the source has changed and the parameters are equal, so the chart's own values
        // still fit and must remain.
        EXPECT_NE(CFmlParams::instance()->GetItem(ma_, 0, -1), nullptr);
    }
    const std::wstring before = ma_->m_strSource;
    // Cleared so that the count below covers only the click on 436.
    raised_.clear();
    CFormulaEditDlg dlg;
    dlg.set_Formula(ma_);
    ASSERT_TRUE(dlg.Create());
    type(dlg, 394, L"新的说明");
    // Control 436 stores the fields and leaves the dialog open, so the record changes before OK or
    // Cancel is chosen.
    click(dlg, dlg.FindControl(436));
    EXPECT_EQ(ma_->description(), L"新的说明");
    ASSERT_EQ(raised_.size(), 1u);
    EXPECT_EQ(raised_[0], (Raised{0x201, L"MA2", L"MA2"}));
    // Cancel, unmodified source: the state on entry comes back.
    click(dlg, dlg.FindControl(plat::IDCANCEL));
    EXPECT_EQ(dlg.Result(), plat::IDCANCEL);
    // Cancel also takes back what was already applied: the description returns to the empty text
    // it had when the dialog opened.
    EXPECT_EQ(ma_->description(), L"");
    EXPECT_EQ(ma_->m_strSource, before);
    // The source was not edited in this dialog, so Cancel must not ask about saving.
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(FormulaEditor, NewFormulaAndInsertions) {
    // A formula without a name that is not in the store either, as when the user starts a new one.
    auto fresh = record(0, L"");
    CFormulaEditDlg dlg;
    dlg.set_Formula(fresh.get());
    ASSERT_TRUE(dlg.Create());
    EXPECT_FALSE(dlg.Control<ui::CTalvorButtonEx>(436)->IsEnabled());
    EXPECT_EQ(dlg.Control<ui::CTalvorButtonEx>(442)->caption, L"引入公式");

    // Inserting a function replaces the selection.
    dlg.m_pickFunction = [](bool chinese, std::wstring& text) {
        // The hook stands in for the function dialog, so no second window opens. The result below
        // shows that the editor asks for the plain names here.
        text = chinese ? L"均线(C,5)" : L"MA(C,5)";
        return true;
    };
    dlg.SourceBox().SetText(L"X:;");
    // An empty selection between the colon and the semicolon works as a caret, so the call lands
    // between them.
    dlg.SourceBox().Edit()->setSel(2, 2);
    click(dlg, dlg.FindControl(440));
    EXPECT_EQ(dlg.SourceBox().Edit()->text(), L"X:MA(C,5);");

    // Inserting a formula brings its parameters; seventeen in all are refused.
    dlg.m_pickIndicator = [] { return std::wstring(L"MA2"); };
    click(dlg, dlg.FindControl(442));
    EXPECT_EQ(dlg.Item<plat::Edit>(397)->text(), L"N");
    // One parameter, N, has already come in. Sixteen more would make seventeen, one above the
    // limit of sixteen.
    ma_->m_wParamCount = 16;
    click(dlg, dlg.FindControl(442));
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back(), L"所引用公式与当前公式的参数数量之和超过公式参数最大数量!");

    // The name is still empty, so OK is refused and the dialog stays open for the Cancel below.
    click(dlg, dlg.FindControl(plat::IDOK));
    EXPECT_EQ(dlg.ResultText(), L"名称为空或已存在");
    // Cancel with a changed source asks; "no" leaves without saving.
    answer_ = plat::IDNO;
    click(dlg, dlg.FindControl(plat::IDCANCEL));
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back(), L"公式已被修改，是否保存?\r\n(若需保存请按[是])");
    EXPECT_EQ(dlg.Result(), plat::IDCANCEL);
    // Neither the refused OK nor the Cancel answered with "no" may have written the source into
    // the record.
    EXPECT_TRUE(fresh->m_strSource.empty());
}

TEST_F(FormulaEditor, StopSettingsInPercent) {
    CStopSet stops;
    // The record holds fractions and the dialog shows percent: 0.1 appears as 10, and 12.5 typed
    // below is stored as 0.125.
    stops.m_fProfitTarget = 0.1f;
    stops.m_nTrailingBars = 4;
    {
        CStopSetDlg dlg;
        dlg.m_pStopSet = &stops;
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(dlg.Item<plat::Edit>(392)->text(), L"10");
        EXPECT_EQ(dlg.Item<plat::Edit>(394)->text(), L"4");
        plat::Application::processEvents();
        ASSERT_TRUE(dlg.grab().save(fs::path(EVALDESK_SHOT_DIR) / "evaldesk_stop_settings.png"));
        // 85 is above the limit of 80, so OK must show the message and leave the dialog open for
        // the corrected values.
        type(dlg, 393, L"85");
        click(dlg, dlg.FindControl(plat::IDOK));
        ASSERT_FALSE(boxes_.empty());
        EXPECT_EQ(boxes_.back(), L"请输入一个介于 0 和 80 之间的数。");
        EXPECT_EQ(stops.m_fMaxLoss, 0.081f);
        dlg.Item<plat::Edit>(393)->setText(L"8");
        dlg.Item<plat::Edit>(392)->setText(L"12.5");
        dlg.Item<plat::Button>(402)->setChecked(true);
        click(dlg, dlg.FindControl(plat::IDOK));
        EXPECT_EQ(dlg.Result(), plat::IDOK);
    }
    EXPECT_FLOAT_EQ(stops.m_fProfitTarget, 0.125f);
    EXPECT_FLOAT_EQ(stops.m_fMaxLoss, 0.08f);
    EXPECT_EQ(stops.m_bProfitTarget, 1);
    {
        // Cancel after edits leaves the record alone.
        CStopSetDlg dlg;
        // The dialog writes through this pointer on OK, so the record must outlive it.
        dlg.m_pStopSet = &stops;
        ASSERT_TRUE(dlg.Create());
        dlg.Item<plat::Edit>(392)->setText(L"50");
        click(dlg, dlg.FindControl(plat::IDCANCEL));
        EXPECT_EQ(dlg.Result(), plat::IDCANCEL);
    }
    // The 50 typed before Cancel would have become 0.5; the earlier 0.125 must still be there.
    EXPECT_FLOAT_EQ(stops.m_fProfitTarget, 0.125f);
    // Without a record: zeros, and OK closes nothing.
    CStopSetDlg empty;
    ASSERT_TRUE(empty.Create());
    EXPECT_EQ(empty.Item<plat::Edit>(392)->text(), L"0");
    empty.Item<plat::Edit>(394)->setText(L"5");
    empty.Item<plat::Edit>(396)->setText(L"5");
    click(empty, empty.FindControl(plat::IDOK));
    EXPECT_TRUE(empty.exists());
    EXPECT_NE(empty.Result(), plat::IDOK);
}

TEST_F(FormulaEditor, SourceBoxTipsMenuAndTab) {
    CFormulaEditDlg dlg;
    dlg.set_Formula(ma_);
    ASSERT_TRUE(dlg.Create());
    plat::RichEdit* box = dlg.SourceBox().Edit();
    ASSERT_NE(dynamic_cast<evaldesk::ScriptRichEdit*>(box), nullptr);

    // Resting on a function name shows its help in the tip.
    const unsigned short delay = CMyTipWnd::HoverDelay();
    CMyTipWnd::HoverDelay() = 50;
    // One character past the start of "MA(" is the A, and the few pixels added below move the
    // point into the letter.
    const plat::Point at = box->posFromChar(static_cast<int>(box->text().find(L"MA(")) + 1);
    const plat::Point spot{at.x + 2, at.y + 4};
    // The tip asks for the cursor position itself, and no real mouse moves in an offscreen run.
    // The function refers to local variables, so it must be replaced before they go.
    CMyTipWnd::CursorSource() = [&] { return box->clientToScreen(spot); };
    box->dispatch(plat::WM_MOUSEMOVE, 0, plat::pointToLParam(spot));
    const bool shown = testkit::waitFor([&] {
        // The tip comes up only while events are handled, so the wait has to keep them running.
        plat::Application::processEvents();
        return CMyTipWnd::Showing() == dlg.SourceBox().Tip();
    });
    // Both settings are restored before the result is checked, because a failed ASSERT leaves the
    // test at once and would pass them on to later tests.
    CMyTipWnd::HoverDelay() = delay;
    CMyTipWnd::CursorSource() = [] { return plat::Window::cursorPos(); };
    ASSERT_TRUE(shown);
    EXPECT_NE(dlg.SourceBox().Tip()->Text().find(L"简单移动平均"), std::wstring::npos) << dlg.SourceBox().Tip()->Text();
    box->dispatch(plat::WM_KEYDOWN, plat::VK_DOWN, 0);
    EXPECT_EQ(CMyTipWnd::Showing(), nullptr) << "a key hides the tip";

    // The edit menu: copy and delete the selection, the items follow the selection.
    std::vector<std::pair<int, std::uint32_t>> offered;
    // The answerer reads this variable by reference, so a new value decides what the next menu
    // returns.
    int answer = 1085;
    // Takes the place of the menu on screen: it notes the items offered with their flags and
    // returns the id to carry out. An id of 0 chooses nothing.
    plat::setMenuAnswerer([&](const plat::Menu& menu, plat::Point) {
        offered.clear();
        for (const plat::Menu::Item& i : menu.items()) offered.push_back({i.id, i.flags});
        return answer;
    });
    box->setSel(0, 3);
    // The click lies outside the selected "MA1". The selection must survive it, or there would be
    // nothing to copy.
    box->dispatch(plat::WM_RBUTTONDOWN, plat::MK_RBUTTON, plat::pointToLParam(spot));
    EXPECT_EQ(plat::clipboard::text(), L"MA1");
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.front(), (std::pair<int, std::uint32_t>{1084, plat::MF_STRING}));
    answer = 1087;
    box->dispatch(plat::WM_RBUTTONDOWN, plat::MK_RBUTTON, plat::pointToLParam(spot));
    // Removing the first three characters of "MA1:MA(C,N);" leaves the text starting with the
    // colon.
    EXPECT_EQ(box->text().rfind(L":MA(C,N);", 0), 0u) << "deleted";
    box->setSel(0, 0);
    answer = 0;
    box->dispatch(plat::WM_RBUTTONDOWN, plat::MK_RBUTTON, plat::pointToLParam(spot));
    // With nothing selected the first item is still offered, but greyed.
    EXPECT_EQ(offered.front(), (std::pair<int, std::uint32_t>{1084, plat::MF_GRAYED}));
    // The answerer refers to local variables, so it is taken out before they go.
    plat::setMenuAnswerer(nullptr);

    // Tab stays in the box as a tab character.
    box->dispatch(plat::WM_CHAR, L'\t', 0);
    // The caret was left at the start by setSel(0, 0), so the tab becomes the first character.
    EXPECT_EQ(box->text().front(), L'\t');
    EXPECT_TRUE(dlg.SourceBox().m_bModified);
}

// A stop signal while an edit is open and not confirmed: no question can be
// asked, and the edit, never compiled, is not kept; the log tells the user
// what was dropped.
TEST(FormulaEditorStop, AnUnconfirmedEditEndedByAStopSignalIsLogged) {
    const fs::path log = testkit::testFolders().temp / "stop-log";
    // The editor runs in a process of its own because the probe sends the stop signal to itself,
    // which would otherwise hit the test program. A run that hangs is given up after sixty
    // seconds.
    const auto run = plat::sys::runAndWait(
        {(testkit::testBinFolder() / "evaldesk_edit_stop_probe").string(), log.string()}, std::chrono::seconds(60));
    // The exit code means something only once the process has ended.
    ASSERT_TRUE(run.finished);
    // The probe returns 3 if the dialog ended with OK, so 0 shows that the edit was not confirmed.
    EXPECT_EQ(run.exitCode, 0);
    std::string text;
    std::error_code ec;
    // With an error code passed in, a missing folder gives an empty loop and no exception; the
    // text then stays empty and the last check reports it. The files are read together, so their
    // names do not matter.
    for (const auto& entry : fs::directory_iterator(log, ec)) {
        std::ifstream in(entry.path());
        text.append(std::istreambuf_iterator<char>(in), {});
    }
    // Only the period was typed anew, so the message names the parameters as the part that was
    // dropped.
    EXPECT_NE(text.find("formula editor: the edit of MA was neither confirmed nor cancelled when a stop signal came; "
                        "not kept (parameters)"),
              std::string::npos)
        << text;
}

}  // namespace
