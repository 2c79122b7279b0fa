// The parameter panel: its layout from a guide text without a window,
// then "调整指标参数" offscreen, typed into as a user types.
#include "evaldesk/param_dlg.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "button_ex.h"
#include "evaldesk/callback_mgr.h"
#include "evaldesk/modify_params_dlg.h"
#include "evaldesk/param_layout.h"
#include "quantcore/store/formula.h"
#include "test_app.h"
#include "testkit/support/test_environment.h"
#include "ui/application.h"
#include "ui/controls/edit.h"
#include "ui/dialogs.h"

namespace fs = std::filesystem;

namespace {

using Item = evaldesk::ParamLayoutItem;

// Every character 10 pixels wide; fields 60 + 16.
evaldesk::ParamLayoutMetrics metrics(int width = 400) {
    evaldesk::ParamLayoutMetrics m;
    m.hanWidth = 10;
    m.clientWidth = width;
    // Width is ten times the character count, so the wrapping can be worked out by hand without a
    // font: 19 characters take 190 of a 200 pixel client width.
    m.textWidth = [](const std::wstring& t) { return static_cast<int>(t.size()) * 10; };
    return m;
}

// Names are P1, P2 and so on, each with the range 1 to 100.5. The fractional maximum lets the
// plain rows show that a limit is written as "(1 - 100.5)" and not cut to a whole number.
evaldesk::ParamLayoutInput input(int count, const std::wstring& guide) {
    evaldesk::ParamLayoutInput in;
    in.count = count;
    in.guide = guide;
    for (int i = 0; i < count; ++i) {
        in.names.push_back(L"P" + std::to_wstring(i + 1));
        in.mins.push_back(1);
        in.maxs.push_back(100.5f);
    }
    return in;
}

// The items as "T:text@line" and "E:param@line".
std::vector<std::wstring> shape(const evaldesk::ParamLayout& l) {
    // Positions and visibility are left out, so the expected lists fix order, kind and line alone.
    // The parameter index counts from 0 while the guide's markers count from 1: Param#1 comes out
    // as E:0.
    std::vector<std::wstring> out;
    for (const Item& i : l.items)
        out.push_back((i.kind == Item::Text ? L"T:" + i.text : L"E:" + std::to_wstring(i.param)) + L"@" +
                      std::to_wstring(i.line));
    return out;
}

TEST(ParamLayout, GuideMarkersPlainRowsAndWrapping) {
    using V = std::vector<std::wstring>;
    // The second case clamps to the 16 parameters: Param#0 becomes index 0 and Param#99 index 15.
    // The blank line between the markers takes no line of its own. Parameters that lie between the
    // named ones get no field there, whereas in the third case those after the last marker follow
    // as plain rows.
    struct Case {
        const char* what;
        evaldesk::ParamLayoutInput in;
        V expected;
    } cases[] = {
        {"two markers on one line", input(2, L"短线Param#1日,长线Param#2日"),
         V{L"T:短线@0", L"E:0@0", L"T:日,长线@0", L"E:1@0", L"T:日@0"}},
        {"two-digit marker, clamped markers", input(16, L"Param#12\r\n\r\nParam#0 Param#99"),
         V{L"E:11@0", L"E:0@1", L"T: @1", L"E:15@1"}},
        {"the rest in the plain layout", input(3, L"周期Param#1"),
         V{L"T:周期@0", L"E:0@0", L"T:P2: @1", L"E:1@1", L"T: (1 - 100.5)@1", L"T:P3: @2", L"E:2@2",
           L"T: (1 - 100.5)@2"}},
        {"no guide", input(1, L""), V{L"T:请设置本指标计算参数:@0", L"T:P1: @1", L"E:0@1", L"T: (1 - 100.5)@1"}},
        {"no parameters", input(0, L""), V{L"T:本指标无参数需要设置.@0"}},
    };
    for (const Case& c : cases) EXPECT_EQ(shape(evaldesk::layoutParams(c.in, metrics())), c.expected) << c.what;
    auto chooser = input(0, L"");
    // Panel mode 2 changes the sentence shown when there is nothing to set, compared with the last
    // case of the table.
    chooser.panelMode = 2;
    EXPECT_EQ(shape(evaldesk::layoutParams(chooser, metrics())), V{L"T:本指标无参数.@0"});

    // A long text goes in chunks of whole characters; a field that does not fit wraps.
    const auto wrapped = evaldesk::layoutParams(input(1, std::wstring(25, L'字') + L"Param#1"), metrics(200));
    EXPECT_EQ(shape(wrapped), (V{L"T:" + std::wstring(19, L'字') + L"@1", L"T:" + std::wstring(6, L'字') + L"@2",
                                 L"E:0@2"}));
    const auto tooNarrow = evaldesk::layoutParams(input(1, std::wstring(14, L'字') + L"Param#1"), metrics(200));
    // The text alone fits in 200 pixels with its 140, but 140 + 76 = 216 does not, so just the
    // field moves down.
    EXPECT_EQ(shape(tooNarrow), (V{L"T:" + std::wstring(14, L'字') + L"@0", L"E:0@1"}));
    // Lines above the first visible one are not shown; the next sits at the top.
    auto scrolled = input(3, L"");
    scrolled.firstVisible = 2;
    const auto l = evaldesk::layoutParams(scrolled, metrics());
    for (const Item& i : l.items) {
        EXPECT_EQ(i.visible, i.line >= 2);
        if (i.line == 2 && i.kind == Item::Entry) { EXPECT_EQ(i.y, 0); }
    }
    // The total still counts the two lines scrolled away: one heading and three rows.
    EXPECT_EQ(l.totalLines, 4);
}

// The whole text has to be a number. A lone minus is refused although a negative number begins
// with it; the window test below types one and expects the formula to keep its value.
TEST(ParamLayout, NumberRule) {
    const struct {
        const wchar_t* text;
        bool ok;
    } cases[] = {{L"12", true}, {L"-3.5", true}, {L"-", false}, {L"", false}, {L"1.2.3", false}, {L"3-", false},
                 {L"1e5", false}, {L".5", true}};
    for (const auto& c : cases) EXPECT_EQ(evaldesk::isParamNumber(c.text), c.ok) << c.text;
}

// Holds a formula with three parameters of 9, 6 and 3, and collects the message box texts and the
// kinds of the update notifications, so that a test can check both what changed and who was told.
class ModifyParams : public ::testing::Test {
protected:
    void SetUp() override {
        evaldesk::test::app();
        testkit::copyFromTestBin("pixmaps");
        f_.reset(new_formula_of_kind(0));
        f_->set_name(L"KDJ");
        f_->m_wParamCount = 3;
        const wchar_t* names[] = {L"N", L"M1", L"M2"};
        for (int i = 0; i < 3; ++i) {
            f_->m_strParamName[i] = names[i];
            // The first number is the default and equals the current value, followed by the range
            // 1 to 100. Restoring the defaults therefore changes nothing unless a test alters one
            // of the two.
            f_->m_param[i] = {static_cast<float>(9 - i * 3), 1, 100, 1};
            f_->m_fParamValue[i] = static_cast<float>(9 - i * 3);
        }
        // The guide names parameters 1 and 2 only, which leaves M2 to a plain row below the text.
        f_->m_strExtraText = L"计算Param#1日RSV,\r\nK值平滑Param#2日";
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            boxes_.push_back(info.text);
            return plat::IDOK;
        });
        conn_ = CCallBackMgr::instance()->attention_update([this](int kinds, std::wstring, std::wstring) {
            raised_.push_back(kinds);
        });
    }
    void TearDown() override {
        // Both callbacks capture the fixture, so they are taken off before it goes; a later
        // notification would otherwise write into a destroyed vector.
        conn_.disconnect();
        plat::setMessageBoxAnswerer(nullptr);
    }
    static void click(plat::Window& dlg, const ui::CTalvorControlBase* c) {
        // A failed ASSERT leaves this helper only, not the calling test, but it keeps the null
        // control from being read below.
        ASSERT_NE(c, nullptr);
        const plat::LParam at = plat::pointToLParam(c->rect.center());
        dlg.dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
        dlg.dispatch(plat::WM_LBUTTONUP, 0, at);
    }
    static void type(plat::Edit* e, const std::wstring& text) {
        // Selecting everything first makes the typed text replace the old value instead of joining
        // it.
        e->setSel(0, -1);
        e->typeText(text);
    }
    std::unique_ptr<CFormula> f_;
    std::vector<std::wstring> boxes_;
    std::vector<int> raised_;
    boost::signals2::connection conn_;
};

// Edits go into the formula while the window is open, so cancelling has to put the old values back
// rather than merely drop the input.
TEST_F(ModifyParams, TypingReachesTheFormulaAndCancelRestores) {
    CModifyParamsDlg dlg;
    dlg.SetFormula(f_.get());
    ASSERT_TRUE(dlg.Create());
    CParamDlg* panel = dlg.Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(dlg.title, L"调整指标参数: -- KDJ");
    EXPECT_EQ(panel->Entry(0)->text(), L"9");
    EXPECT_TRUE(panel->Entry(2)->isVisible()) << "the parameter the guide leaves out follows below it";
    plat::Application::processEvents();
    ASSERT_TRUE(dlg.grab().save(fs::path(EVALDESK_SHOT_DIR) / "evaldesk_parameters.png"));

    // A text that is not yet a number leaves the formula at 9 and tells nobody.
    type(panel->Entry(0), L"-");
    EXPECT_EQ(f_->m_fParamValue[0], 9);
    EXPECT_TRUE(raised_.empty());
    panel->Entry(0)->setText(L"500");  // one change, as a paste gives it
    EXPECT_EQ(f_->m_fParamValue[0], 100) << "a value above the maximum sets the maximum";
    EXPECT_TRUE(raised_.empty());
    type(panel->Entry(0), L"12");
    type(panel->Entry(1), L"4");
    EXPECT_EQ(f_->m_fParamValue[0], 12);
    EXPECT_EQ(f_->m_fParamValue[1], 4);
    EXPECT_FALSE(raised_.empty());
    // Emptied so that the list checked after the cancel holds nothing from the typing.
    raised_.clear();

    // Two parameters go back, 12 to 9 and 4 to 6, yet listeners hear of it once, with kind 2.
    click(dlg, dlg.FindControl(plat::IDCANCEL));
    EXPECT_EQ(dlg.Result(), plat::IDCANCEL);
    EXPECT_EQ(f_->m_fParamValue[0], 9);
    EXPECT_EQ(f_->m_fParamValue[1], 6);
    EXPECT_EQ(raised_, std::vector<int>{2}) << "one notification for the restored values";
}

TEST_F(ModifyParams, OkChecksRangesAndRestoreTakesDefaults) {
    CModifyParamsDlg dlg;
    dlg.SetFormula(f_.get());
    ASSERT_TRUE(dlg.Create());
    CParamDlg* panel = dlg.Panel();
    // 0 lies below the minimum of 1. OK reports the range and keeps the window open, so the user
    // can correct the entry.
    type(panel->Entry(2), L"0");
    click(dlg, dlg.FindControl(plat::IDOK));
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back(), L"参数数值超出有效范围! 请重新输入。");
    EXPECT_TRUE(dlg.exists());
    type(panel->Entry(2), L"abc");
    click(dlg, dlg.FindControl(plat::IDOK));
    EXPECT_EQ(boxes_.back(), L"请输入一个数字。");

    // The default changes after the window was created, so the restore button has to read it from
    // the formula at the click.
    f_->m_param[0].fDefault = 20;
    click(dlg, dlg.FindControl(1035));
    EXPECT_EQ(panel->Entry(0)->text(), L"20");
    EXPECT_EQ(f_->m_fParamValue[0], 20);
    // The third field still held "abc" before the restore. OK passes now because the restore put
    // its default of 3 back as well.
    click(dlg, dlg.FindControl(plat::IDOK));
    EXPECT_EQ(dlg.Result(), plat::IDOK);
    EXPECT_EQ(f_->m_fParamValue[2], 3);
}

}  // namespace
