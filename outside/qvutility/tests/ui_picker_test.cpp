/*
 * Drives the goods and formula picker from typed keys to the reported choice. Each database build
 * combines a commodity source with formula keys and names; Match looks up typed text in it, and
 * the dialog shows the matches in a separate list window and reports the chosen row through a
 * callback. The commodity source runs on a thread other than the UI thread, so two tests hold it
 * back with a mutex to fix the order of typing, build completion and notification. The last test
 * saves a picture for the eye and compares it with nothing.
 */
#include <chrono>
#include <mutex>
#include <thread>

#include "picker_fixture.h"
#include "ui/image.h"

namespace qvui::test {
namespace {

// Keys and names pair by position. MACD stands before MA on purpose: typing MA must return MACD
// first, which shows that list order counts and an exact formula key gets no precedence.
const std::vector<std::wstring> kKeys = {L"MACD", L"MA", L"KDJ"};
const std::vector<std::wstring> kNames = {L"平滑异同平均", L"均线", L"随机指标"};

TEST_F(PickerTest, MatchesRankCodesBeforePinyinAndCommoditiesBeforeFormulas) {
    ASSERT_TRUE(build(gbk(kKeys), gbk(kNames)));
    EXPECT_EQ(CInputSpirit::CommodityCount(), 5u);
    EXPECT_EQ(CInputSpirit::FormulaCount(), 3u);
    // Typed text is compared with the start of a code or of the pinyin initials, in either case:
    // ZSYX and ndsd both find their goods, and JX finds MA through 均线. Empty text matches nothing
    // rather than everything.
    struct Case {
        const wchar_t* typed;
        std::vector<std::wstring> codes;
    } cases[] = {
        {L"600", {L"600000", L"600036"}},
        {L"0000", {L"000001", L"000002"}},
        {L"p", {L"000001", L"600000", L"MACD"}},  // 平安, 浦发, then 平滑异同平均 by its initials
        {L"ZSYX", {L"600036"}},
        {L"ndsd", {L"300750"}},
        {L"MA", {L"MACD", L"MA"}},
        {L"JX", {L"MA"}},
        {L"9", {}},
        {L"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(codes(CInputSpirit::Match(c.typed)), c.codes) << c.typed;
    const auto formula = CInputSpirit::Match(L"KDJ");
    ASSERT_EQ(formula.size(), 1u);
    EXPECT_EQ(formula[0].kind, 1);
    // Formulas and commands are both kind 1, and the id tells them apart: a formula carries
    // kFormulaEntry, a command its own number.
    EXPECT_EQ(formula[0].id, CInputSpirit::kFormulaEntry);
    EXPECT_EQ(formula[0].name, L"随机指标");
    // The second argument caps the list. Without it, 6 would match at least 600000 and 600036.
    EXPECT_EQ(CInputSpirit::Match(L"6", 1).size(), 1u);
}

TEST_F(PickerTest, ACommandNumberTypedExactlyLeadsTheList) {
    ASSERT_TRUE(build(gbk(kKeys), gbk(kNames)));
    // Only the whole number counts as a command: 60 is one, while 600 merely begins with it and
    // lists goods alone.
    struct Case {
        const wchar_t* typed;
        std::uint32_t number;  // 0: no command entry
        const wchar_t* name;
    } cases[] = {
        {L"60", 60, L"沪深A股涨幅排名"}, {L"81", 81, L"上证A股综合排名"}, {L"910", 910, L"年K线"},
        {L"96", 96, L"日K线"},          {L"6", 6, L"自选股"},              {L"600", 0, nullptr},
        {L"70", 0, nullptr},
    };
    for (const auto& c : cases) {
        const auto list = CInputSpirit::Match(c.typed);
        // Looks at the first entry only, because a command has to lead the list. The empty check
        // comes first to protect list[0].
        const bool command = !list.empty() && list[0].kind == 1 && list[0].id != CInputSpirit::kFormulaEntry;
        if (!c.number) {
            EXPECT_FALSE(command) << c.typed;
            // Leaves before the checks below, which would read the null name and perhaps an empty
            // list.
            continue;
        }
        ASSERT_TRUE(command) << c.typed;
        EXPECT_EQ(list[0].id, c.number) << c.typed;
        EXPECT_EQ(list[0].code, c.typed);
        EXPECT_EQ(list[0].name, c.name);
    }
    // The commodities whose codes start with the number follow it.
    EXPECT_EQ(codes(CInputSpirit::Match(L"60")), (std::vector<std::wstring>{L"60", L"600000", L"600036"}));
}

TEST_F(PickerTest, UpdateFormulaReplacesTheFormulasAndKeepsTheCommodities) {
    ASSERT_TRUE(build(gbk(kKeys), gbk(kNames)));
    // The final false rebuilds the formulas alone, so the count of five commodities has to
    // survive.
    ASSERT_TRUE(build(gbk({L"BOLL"}), gbk({L"布林线"}), false));
    EXPECT_EQ(CInputSpirit::FormulaCount(), 1u);
    EXPECT_EQ(CInputSpirit::CommodityCount(), 5u);
    EXPECT_TRUE(CInputSpirit::Match(L"MACD").empty());
    // BOLL does not start with BL, so this hit can only come from the initials of 布林线.
    EXPECT_EQ(codes(CInputSpirit::Match(L"BL")), std::vector<std::wstring>{L"BOLL"});
    // Lists of different lengths pair what they can.
    ASSERT_TRUE(build({"A1", "A2"}, {"x"}, false));
    EXPECT_EQ(CInputSpirit::FormulaCount(), 1u);
}

TEST_F(PickerTest, KeysBeforeCreateDoNothing) {
    CSelectGoodsDlg picker(nullptr, true, true);
    // Keys sent before the window exists are dropped, not saved up: the input is still empty
    // afterwards.
    picker.key_down(L'6', 0);
    picker.key_down(std::wstring(L"600"));
    EXPECT_FALSE(picker.exists());
    EXPECT_TRUE(picker.input().empty());
}

TEST_F(PickerTest, TypingListsMatchesAndEnterReportsTheChosenEntry) {
    ASSERT_TRUE(build(gbk(kKeys), gbk(kNames)));
    CSelectGoodsDlg picker(nullptr, true, true);
    std::vector<Chosen> chosen;
    picker.subscribeKeyInputCallback([&](int id, std::string code, std::string name, int kind, int extra) {
        chosen.push_back({id, code, name, kind, extra});
    });
    ASSERT_TRUE(picker.create(0));
    EXPECT_FALSE(picker.isVisible());
    // Keys arrive one at a time through key_down, and the hidden window shows itself in response.
    for (wchar_t c : std::wstring(L"600")) picker.key_down(c, 0);
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(picker.input(), L"600");
    EXPECT_EQ(codes(picker.matches()), (std::vector<std::wstring>{L"600000", L"600036"}));
    plat::send(picker.handle(), plat::WM_KEYDOWN, plat::VK_DOWN, 0);
    // A single Down reaches row 1, so typing had already selected row 0.
    EXPECT_EQ(picker.selectedRow(), 1);
    plat::send(picker.handle(), plat::WM_KEYDOWN, plat::VK_RETURN, 0);
    ASSERT_EQ(chosen.size(), 1u);
    // A commodity's id is its code read as a number, while code and name arrive as narrow strings.
    EXPECT_EQ(chosen[0].id, 600036);
    EXPECT_EQ(chosen[0].code, "600036");
    EXPECT_EQ(chosen[0].name, wstring2string(L"招商银行"));
    EXPECT_EQ(chosen[0].kind, 0);
    EXPECT_FALSE(picker.isVisible());

    // Characters typed into the picker itself continue the input; a
    // formula comes back as kind 1 with its name.
    picker.key_down(L'k', 0);
    plat::send(picker.handle(), plat::WM_CHAR, L'd', 0);
    // The input starts afresh after a choice: kd, not 600kd.
    EXPECT_EQ(picker.input(), L"kd");
    // Enter without an arrow key takes the first row.
    plat::send(picker.handle(), plat::WM_KEYDOWN, plat::VK_RETURN, 0);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[1].id, 10002);
    EXPECT_EQ(chosen[1].code, "KDJ");
    EXPECT_EQ(chosen[1].name, wstring2string(L"随机指标"));
    EXPECT_EQ(chosen[1].kind, 1);
}

// A code typed while the list of goods is still being read (the first
// second after the board appears) lists its matches once the list is in.
TEST_F(PickerTest, ACodeTypedBeforeTheGoodsAreReadListsThemOnceRead) {
    std::mutex gate;
    // Locked before InitDB so that the source blocks on the gate and the goods stay unread while
    // the test types.
    std::unique_lock held(gate);
    CInputSpirit::SetCommoditySource([&gate] {
        std::lock_guard wait(gate);
        return sampleCommodities();
    });
    // Read before the build starts, so that its completion shows as a higher count however quickly
    // it comes.
    const auto before = CInputSpirit::BuildCount();
    // Has to return while the source is still blocked. If the source ran on this thread, it would
    // wait for a mutex that this same thread holds.
    CInputSpirit::InitDB({}, {});
    CSelectGoodsDlg picker(nullptr, true, true);
    ASSERT_TRUE(picker.create(0));
    for (wchar_t c : std::wstring(L"600")) picker.key_down(c, 0);
    // The typed text is kept although nothing can match yet; the later matches come from it
    // without another key.
    EXPECT_TRUE(picker.matches().empty());
    held.unlock();
    // Two separate waits, because the count may rise before the picker has handled the news.
    // Pumping lets the UI thread deliver it.
    ASSERT_TRUE(testkit::pumpUntil([&] { return CInputSpirit::BuildCount() > before; }));
    EXPECT_TRUE(testkit::pumpUntil([&] { return !picker.matches().empty(); }));
    EXPECT_EQ(codes(picker.matches()), (std::vector<std::wstring>{L"600000", L"600036"}));
    EXPECT_EQ(picker.input(), L"600");
}

// Enter pressed once the list of goods is complete, before the picker has
// heard of it, acts on the matches of the complete list.
TEST_F(PickerTest, EnterRightAfterTheGoodsAreReadChoosesFromThem) {
    std::mutex gate;
    std::unique_lock held(gate);
    CInputSpirit::SetCommoditySource([&gate] {
        std::lock_guard wait(gate);
        return sampleCommodities();
    });
    CInputSpirit::InitDB({}, {});
    CSelectGoodsDlg picker(nullptr, true, true);
    std::vector<int> chosen;
    picker.subscribeKeyInputCallback([&](int id, std::string, std::string, int, int) { chosen.push_back(id); });
    ASSERT_TRUE(picker.create(0));
    for (wchar_t c : std::wstring(L"600036")) picker.key_down(c, 0);
    ASSERT_TRUE(picker.matches().empty());
    held.unlock();
    // Without the UI thread turning: the news of the build waits in its queue.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls with a plain sleep instead of pumpUntil. Pumping would let the picker refresh its list
    // by itself, and the case under test, Enter with a stale empty list, would not arise.
    while (!CInputSpirit::Current() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Tells a finished build from a loop that ran into its ten-second limit.
    ASSERT_TRUE(CInputSpirit::Current());
    // The message is sent directly, ahead of the queued news, so the Enter handling itself has to
    // match 600036 again against the new database.
    plat::send(picker.handle(), plat::WM_KEYDOWN, plat::VK_RETURN, 0);
    EXPECT_EQ(chosen, std::vector<int>{600036});
}

TEST_F(PickerTest, EscapeAndBackspaceCloseTheInput) {
    ASSERT_TRUE(build(gbk(kKeys), gbk(kNames)));
    CSelectGoodsDlg picker(nullptr, true, true);
    ASSERT_TRUE(picker.create(0));
    picker.key_down(std::wstring(L"60"));
    plat::send(picker.handle(), plat::WM_KEYDOWN, plat::VK_BACK, 0);
    EXPECT_EQ(picker.input(), L"6");
    EXPECT_TRUE(picker.isVisible());
    // Removing the last character closes the picker: 60 becomes 6 and stays open, then 6 becomes
    // empty and hides.
    plat::send(picker.handle(), plat::WM_KEYDOWN, plat::VK_BACK, 0);
    EXPECT_FALSE(picker.isVisible());
    picker.key_down(std::wstring(L"6"));
    plat::send(picker.handle(), plat::WM_KEYDOWN, plat::VK_ESCAPE, 0);
    EXPECT_FALSE(picker.isVisible());
    // The list is a window of its own, so hiding the input does not prove that the list went too.
    EXPECT_FALSE(picker.listWindow()->isVisible());
    // Enter without a match just closes.
    int raised = 0;
    picker.subscribeKeyInputCallback([&](int, std::string, std::string, int, int) { ++raised; });
    // None of the five sample codes starts with 999 and no formula or command fits, so Enter has
    // nothing to report.
    picker.key_down(std::wstring(L"999"));
    plat::send(picker.handle(), plat::WM_KEYDOWN, plat::VK_RETURN, 0);
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(picker.isVisible());
}

// The picker styled as the main window's status bar styles it, open over a
// dark frame with its list.
TEST_F(PickerTest, ScreenshotOfTheOpenPicker) {
    std::vector<std::wstring> keys, names;
    // Forty formulas against eight visible rows make the list long enough to need its scroll bar.
    for (int i = 0; i < 40; ++i) {
        keys.push_back(L"MA" + std::to_wstring(i));
        names.push_back(L"均线" + std::to_wstring(i));
    }
    ASSERT_TRUE(build(gbk(keys), gbk(names)));
    plat::Window frame;
    ASSERT_TRUE(frame.create(nullptr, plat::Rect{100, 100, 620, 460}, plat::ws::Frameless));
    frame.show();
    CSelectGoodsDlg picker(&frame, true, true);
    // Colours are written with blue in the high byte and red in the low one: 0x00E6D2C8 is red
    // 200, green 210, blue 230.
    picker.set_edit_text_color(0x00E6D2C8);
    picker.set_edit_bk_color(0x00291A13);
    picker.set_edit_border_color(0x0056453B);
    LOGFONTW font = qvtheme::toLogFont(plat::Font{L"宋体", 14});
    picker.set_edit_font(font);
    picker.set_list_bk_color(0x005F4B40);
    picker.set_list_border_color(0x005F4B40);
    picker.set_list_item_height(25);
    picker.set_list_item_color(0x00E6D2C8, 0x00FFFFFF, 0x005F4B40, IGetColor(L"UI-XuanZhongBeiJingSe"));
    picker.set_list_font(font);
    picker.set_max_visible_rows(8);
    picker.set_border_width(5);
    picker.set_show_list_vertbar(true);
    ASSERT_TRUE(picker.create(0));
    picker.move(plat::Rect::fromSize(115, 130, 207, 22));
    picker.key_down(std::wstring(L"m"));
    // Two Downs move the selection from row 0 to row 2, so the picture shows selected and plain
    // rows together.
    plat::send(picker.handle(), plat::WM_KEYDOWN, plat::VK_DOWN, 0);
    plat::send(picker.handle(), plat::WM_KEYDOWN, plat::VK_DOWN, 0);
    ASSERT_TRUE(picker.listWindow()->isVisible());

    // The pop-ups are windows of their own: compose them as on the screen.
    plat::Image scene(520, 360);
    scene.fill(IGetColor(L"BeiJingYanSe"));
    {
        // The inner block ends the canvas before the image is saved.
        plat::Canvas c(scene);
        c.setFont(plat::Font{L"宋体", 12});
        c.setTextColor(IGetColor(L"ZuoBiaoYanSe"));
        c.setBkMode(plat::BkMode::Transparent);
        c.textOut(16, 8, L"键盘精灵");
        const plat::Rect frameAt = frame.windowRect();
        // The cast gives both elements one type, which a braced list in a range-for needs. The
        // list comes second and so is painted over the picker where they overlap.
        for (plat::Window* w : {static_cast<plat::Window*>(&picker), picker.listWindow()}) {
            const plat::Rect r = w->windowRect();
            // Screen positions become positions in the picture by subtracting the frame's corner:
            // with the frame at 100, 100, a window at 115, 130 is drawn at 15, 30.
            c.drawImage(w->grab(), r.left - frameAt.left, r.top - frameAt.top);
        }
    }
    ASSERT_TRUE(scene.save(shotPath("qvutility_picker.png")));
}

}  // namespace
}  // namespace qvui::test
