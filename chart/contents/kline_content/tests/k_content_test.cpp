// The K-line content over the recording stand-in data service, on a real
// page window whose Qt input reaches the content as the page relays it:
// pane layout and Alt+digits, the period ring, ex-rights keys, commodity
// paging, border drags, the right-button menu, overlays, data arrivals and
// malformed private messages.
#include "k_content.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include "chart/drawtools/draw_line_serialize.h"
#include "chart/drawtools/draw_line_tools.h"
#include "chart/kline/tests/kline_fixture.h"
#include "chart_messages.h"
#include "chart_services.h"
#include "graph_setting.h"
#include "graphs.h"
#include "http_server.h"
#include "kline_block.h"
#include "owned_messages.h"
#include "panelmanager/panel_codes.h"
#include "panelmanager/qvnode.h"
#include "panelmanager/qvnodepanel.h"
#include "panelmanager/qvserialize.h"
#include "select_goods_dlg.h"
#include "testkit/support/feedhost_session.h"
#include "testkit/support/test_environment.h"
#include "text/text.h"
#include "theme.h"
#include "tick_data_api.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/window.h"

// Qt keeps its keyboard modifier state from spontaneous input only; this is
// how a test marks its synthetic key event as such (QEvent befriends it).
class QSpontaneKeyEvent {
public:
    static void mark(QEvent* e) { e->setSpontaneous(); }
};

namespace {

constexpr std::uint32_t kKcGoods = 600000;
constexpr std::uint32_t kKcBlock = 77;

// A test double of the analysis pane the fundamentals module supplies.
class KcAnalysisPane : public CBasic_Block {
public:
    explicit KcAnalysisPane(std::wstring view) : view_(std::move(view)) {}
    std::wstring get_BlockName() const override { return view_; }
    std::wstring view_;
};


// The page window: relays Qt input to the content as the panel does, paints
// it, and records what the content posts to it.
class KcPageHost : public plat::Window {
public:
    CK_Content* content = nullptr;
    std::vector<std::array<std::intptr_t, 3>> posted;  // message, wParam (or record's id), lParam
    int paints = 0;

    plat::LResult handleMessage(plat::Message& m) override {
        // The content's own key posts carry lParam 0; real key releases do not.
        if (m.id == plat::WM_KEYUP && m.lparam == 0) {
            posted.push_back({static_cast<std::intptr_t>(m.id), static_cast<std::intptr_t>(m.wparam), 0});
            return 0;
        }
        if (content != nullptr) {
            if (const int code = panelCode(m.id); code != 0) {
                WINDOWS_MSG msg;
                if (code == UM_KEYDOWN || code == UM_KEYUP) {
                    msg.nFlags = static_cast<std::int32_t>(plat::hiWord(static_cast<std::uintptr_t>(m.lparam)));
                    msg.nChar = static_cast<std::int32_t>(m.wparam);
                    msg.nRepCnt = 1;
                } else {
                    msg.nFlags = static_cast<std::int32_t>(m.wparam & 0xFFFF);
                    msg.x = plat::xFromLParam(m.lparam);
                    msg.y = plat::yFromLParam(m.lparam);
                }
                content->DealStandardMessage(code, msg);
                return 0;
            }
        }
        if (m.id == static_cast<std::uint32_t>(UM_CHANGESTOCKID)) {
            if (const auto request = qvpanel::OwnedRecords<qvpanel::StockChangeRecord>::Take(m.wparam))
                posted.push_back({static_cast<std::intptr_t>(m.id), request->goods, m.lparam});
            return 0;
        }
        if (m.id == plat::WM_PAINT && content != nullptr)
            if (plat::Canvas* dc = paintCanvas()) {
                content->Paint(dc, clientRect());
                ++paints;
                return 0;
            }
        return plat::Window::handleMessage(m);
    }
    static int panelCode(std::uint32_t id) {
        switch (id) {
        case plat::WM_LBUTTONDOWN: return UM_LBUTTONDOWN;
        case plat::WM_LBUTTONUP: return UM_LBUTTONUP;
        case plat::WM_LBUTTONDBLCLK: return UM_LBUTTONDBLCLK;
        case plat::WM_RBUTTONDOWN: return UM_RBUTTONDOWN;
        case plat::WM_RBUTTONUP: return UM_RBUTTONUP;
        case plat::WM_MOUSEMOVE: return UM_MOUSEMOVE;
        case plat::WM_KEYDOWN:
        case plat::WM_SYSKEYDOWN: return UM_KEYDOWN;
        case plat::WM_KEYUP:
        case plat::WM_SYSKEYUP: return UM_KEYUP;
        default: return 0;
        }
    }
    bool repaint() {
        const int before = paints;
        invalidate(true);
        return testkit::pumpUntil([&] { return paints > before; });
    }
    std::vector<std::intptr_t> postedOf(std::intptr_t id) const {
        std::vector<std::intptr_t> out;
        for (const auto& p : posted)
            if (p[0] == id) out.push_back(p[1]);
        return out;
    }
    ~KcPageHost() override { destroy(); }
};

class KContentTest : public klinetest::ChartFixture {
protected:
    void SetUp() override {
        ChartFixture::SetUp();
        // The installed indicator menu rows and their pictures.
        const std::filesystem::path bin = testkit::testFolders().testBin;
        std::error_code ec;
        std::filesystem::copy(bin / "sys" / "pic", home_.root() / "sys" / "pic",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing, ec);
        std::filesystem::copy_file(bin / "sys" / "kmenu_component.xml", home_.root() / "sys" / "kmenu_component.xml",
                                   std::filesystem::copy_options::overwrite_existing, ec);
        // The adjustment mode is a persisted setting: every test starts unadjusted.
        CGraphSetting::instance().divided_info = 0;
        ChartDataApi api = chartDataApi();
        // Other commodities walk their own way: the same bars, scaled by the id.
        api.fetchKchart = [recorded = api.fetchKchart](std::uint32_t id, eTimePeriod_T period, stDividedInfo_T divided,
                                                        std::int64_t time, int count, bool push) {
            auto answer = recorded(id, period, divided, time, count, push);
            if (id == kKcGoods || !answer) return answer;
            auto scaled = std::make_shared<stKchartFetchData>(*answer);
            const double f = 1.0 + static_cast<double>(id % 10) * 0.07;
            for (std::size_t i = 0; i < scaled->items.size(); ++i) {
                auto& bar = scaled->items[i];
                const double g = f * (1.0 + 0.12 * std::sin(static_cast<double>(i) / (7.0 + static_cast<double>(id % 10))));
                bar.open = static_cast<decltype(bar.open)>(static_cast<double>(bar.open) * g);
                bar.close = static_cast<decltype(bar.close)>(static_cast<double>(bar.close) * g);
                bar.high = static_cast<decltype(bar.high)>(static_cast<double>(bar.high) * g);
                bar.low = static_cast<decltype(bar.low)>(static_cast<double>(bar.low) * g);
            }
            return scaled;
        };
        api.fetchBlockCommodity = [this](std::vector<std::uint32_t> blocks) {
            auto list = std::make_shared<std::vector<std::uint32_t>>();
            if (!blocks.empty() && blocks.front() == kKcBlock) *list = block_members;
            return list;
        };
        setChartDataApi(api);
        ASSERT_TRUE(host.create(nullptr, plat::Rect::fromSize(0, 0, 1200, 760), plat::ws::Frameless | plat::ws::Visible));
    }
    void TearDown() override {
        plat::setMenuAnswerer(nullptr);
        setModifiers(Qt::NoModifier);
        host.content = nullptr;
        content.reset();
        host.destroy();
        CGraphSetting::instance().pending_layout = {};
        CGraphSetting::instance().divided_info = 0;
        ChartFixture::TearDown();
    }
    CK_Content& open(const std::vector<std::wstring>& panes = {L"VOL"}, int large = 1) {
        content = std::make_unique<CK_Content>(5);
        content->GetSerializaPtr()->Index_S = panes;
        content->GetSerializaPtr()->large_Graph = large;
        EXPECT_TRUE(content->Create(&host));
        host.content = content.get();
        content->SetRect(host.clientRect());
        content->RecvLinkInfo({kKcGoods, kKcBlock});
        return *content;
    }
    // A key pressed and released as the keyboard gives it to the page window.
    void press(int qt_key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent down(QEvent::KeyPress, qt_key, mods);
        QCoreApplication::sendEvent(host.nativeWidget(), &down);
        QKeyEvent up(QEvent::KeyRelease, qt_key, mods);
        QCoreApplication::sendEvent(host.nativeWidget(), &up);
    }
    // Holds (or releases) Ctrl as Qt's keyboard state reports it.
    void setModifiers(Qt::KeyboardModifiers mods) {
        if (host.nativeWidget() == nullptr) return;
        QKeyEvent e(mods ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Control, mods);
        QSpontaneKeyEvent::mark(&e);
        // sendEvent would clear the mark: straight to the application.
        QCoreApplication::instance()->notify(host.nativeWidget(), &e);
    }
    void mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget* widget = host.nativeWidget();
        QMouseEvent e(type, QPointF(p), QPointF(widget->mapToGlobal(p)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &e);
    }
    int standard(int code, int x, int y, int key = 0, int delta = 0) {
        WINDOWS_MSG msg;
        msg.x = x;
        msg.y = y;
        msg.nChar = key;
        msg.nDelta = delta;
        return content->DealStandardMessage(code, msg);
    }
    int customized(int code, const wchar_t* text) {
        return content->DealCustomizedMessage(code, {0, reinterpret_cast<plat::LParam>(text)});
    }
    std::vector<std::uint32_t> block_members{600000, 600001, 600002};
    KcPageHost host;
    std::unique_ptr<CK_Content> content;
};

// The heights of the main block and the panes follow the ratio row of the
// pane count; the main block takes the remainder; neighbours are a pixel apart.
TEST_F(KContentTest, AltDigitsGiveThePaneRatios) {
    struct Case {
        int qt_key;
        Qt::KeyboardModifiers mods;
        std::vector<int> ratios;  // main, then the panes
    };
    const Case cases[] = {
        {Qt::Key_1, Qt::AltModifier, {1}},
        {Qt::Key_2, Qt::AltModifier, {7, 3}},
        {Qt::Key_3, Qt::AltModifier, {3, 1, 1}},
        {Qt::Key_5, Qt::AltModifier, {8, 3, 3, 3, 3}},
        {Qt::Key_6, Qt::AltModifier, {10, 3, 3, 3, 3, 3}},
        {Qt::Key_9, Qt::AltModifier, {3, 1, 1, 1, 1, 1, 1, 1, 1}},
        {Qt::Key_4, Qt::AltModifier | Qt::KeypadModifier, {2, 1, 1, 1}},
        {Qt::Key_2, Qt::NoModifier, {2, 1, 1, 1}},  // a digit without Alt changes nothing
    };
    CK_Content& c = open();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ratios.size());
        press(k.qt_key, k.mods);
        const std::size_t n = k.ratios.size() - 1;
        ASSERT_EQ(c.get_sizeIndexBlock(), n);
        const plat::Rect kp = c.k_Part();
        const int axis = c.date_Axis()->get_AxisHeight();
        int sum = 0;
        for (int r : k.ratios) sum += r;
        const int u = ((kp.bottom - kp.top) - axis - 1) / sum;
        int bottom = kp.bottom - axis;
        for (std::size_t i = n; i >= 1; --i) {
            const plat::Rect& r = c.panes()[i - 1]->block_rect;
            EXPECT_EQ(r.bottom, bottom) << "pane " << i;
            EXPECT_EQ(r.height(), u * k.ratios[i]) << "pane " << i;
            bottom = r.top - 1;
        }
        // The main block takes the rest, the remainder of the division included.
        EXPECT_EQ(c.main_Block()->block_rect.bottom, bottom);
        EXPECT_EQ(c.main_Block()->block_rect.top, kp.top);
    }
    EXPECT_EQ(c.GetSerializaPtr()->Index_S.size(), 3u);
}

TEST_F(KContentTest, GrowingTakesTheFirstFreeDefaultNames) {
    CK_Content& c = open({L"MACD", L"VOL"});
    ASSERT_EQ(c.pane_Names(), (std::vector<std::wstring>{L"MACD", L"VOL"}));
    press(Qt::Key_4, Qt::AltModifier);  // 3 panes
    press(Qt::Key_5, Qt::AltModifier);  // 4 panes
    EXPECT_EQ(c.pane_Names(), (std::vector<std::wstring>{L"MACD", L"VOL", L"DMI", L"DMA"}));
    EXPECT_EQ(c.GetSerializaPtr()->Index_S, c.pane_Names());
    c.DealCommandMessage(45112);  // "二图组合": one pane
    EXPECT_EQ(c.pane_Names(), (std::vector<std::wstring>{L"MACD"}));
    EXPECT_EQ(c.GetSerializaPtr()->Index_S, (std::vector<std::wstring>{L"MACD"}));
}

// F8 and "[" step forward through periods 1..10, "]" back; outside the
// ring the period starts again at day.
TEST_F(KContentTest, PeriodKeysRingThroughTenPeriods) {
    struct Case {
        int from;
        int key;
        int to;
    };
    const Case cases[] = {{1, 119, 2}, {9, 219, 10}, {10, 119, 1}, {1, 221, 10}, {5, 221, 4}, {0, 221, 1}, {11, 219, 1}};
    CK_Content& c = open();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.from * 1000 + k.key);
        c.DealCustomizedMessage(UM_CHANGETIMEUNITRNG + k.from, {0, 0});
        ASSERT_EQ(c.get_timeUnit(), k.from);
        EXPECT_EQ(standard(UM_KEYDOWN, 0, 0, k.key), -1);
        EXPECT_EQ(c.get_timeUnit(), k.from) << "keys act when released";
        EXPECT_EQ(standard(UM_KEYUP, 0, 0, k.key), 0);
        EXPECT_EQ(c.get_timeUnit(), k.to);
    }
    press(Qt::Key_F8);  // through the page window as well
    EXPECT_EQ(c.get_timeUnit(), 2);
}

TEST_F(KContentTest, CtrlVAndCtrlBToggleTheAdjustment) {
    CK_Content& c = open();
    ASSERT_EQ(c.get_typeDivided(), DIVIDED_NONE);
    press(Qt::Key_V);  // without Ctrl nothing changes
    EXPECT_EQ(c.get_typeDivided(), DIVIDED_NONE);
    setModifiers(Qt::ControlModifier);
    ASSERT_TRUE(plat::isKeyDown(plat::VK_CONTROL));
    const std::pair<int, eDividedInfo_T> steps[] = {
        {Qt::Key_V, DIVIDED_FORWARD}, {Qt::Key_V, DIVIDED_NONE}, {Qt::Key_V, DIVIDED_FORWARD},
        {Qt::Key_B, DIVIDED_BACKWARD}, {Qt::Key_B, DIVIDED_NONE}};
    for (const auto& [key, mode] : steps) {
        const std::size_t before = history_->calls.size();
        press(key, Qt::ControlModifier);
        EXPECT_EQ(c.get_typeDivided(), mode);
        ASSERT_GT(history_->calls.size(), before) << "the bars are fetched again";
        EXPECT_EQ(history_->calls.back().mode, static_cast<int>(mode));
    }
    setModifiers(Qt::NoModifier);
}

// Page keys and the wheel ask the host for the neighbouring commodity of the
// block, wrapping at both ends.
TEST_F(KContentTest, PageKeysAndWheelPostTheNextCommodity) {
    struct Case {
        std::uint32_t shown;
        bool wheel;
        int input;  // the Qt key, or the wheel delta
        std::uint32_t posted;
    };
    const Case cases[] = {
        {600000, false, Qt::Key_PageDown, 600001}, {600002, false, Qt::Key_PageDown, 600000},
        {600000, false, Qt::Key_PageUp, 600002},   {600001, true, -120, 600002},
        {600001, true, 0, 600002},                 {600001, true, 120, 600000},
    };
    CK_Content& c = open();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.input);
        c.RecvLinkInfo({k.shown, kKcBlock});
        host.posted.clear();
        if (k.wheel)
            standard(UM_MOUSEWHEEL, 10, 10, 0, k.input & 0xFFFF);
        else
            press(k.input);
        ASSERT_TRUE(testkit::pumpUntil([&] { return !host.postedOf(UM_CHANGESTOCKID).empty(); }));
        EXPECT_EQ(host.postedOf(UM_CHANGESTOCKID), (std::vector<std::intptr_t>{k.posted}));
        EXPECT_EQ(host.posted.front()[2], static_cast<std::intptr_t>(kKcBlock));
    }
    // A commodity outside the block pages nowhere.
    c.RecvLinkInfo({600009, kKcBlock});
    host.posted.clear();
    press(Qt::Key_PageDown);
    press(Qt::Key_Return);  // Enter always posts F5: proves the queue got past the page key
    ASSERT_TRUE(testkit::pumpUntil([&] { return !host.postedOf(plat::WM_KEYUP).empty(); }));
    EXPECT_TRUE(host.postedOf(UM_CHANGESTOCKID).empty());
    EXPECT_EQ(host.postedOf(plat::WM_KEYUP), (std::vector<std::intptr_t>{116}));
}

// A border drag moves the border between two panes; neither may become lower
// than 21 pixels.
TEST_F(KContentTest, BorderDragKeepsEachPaneAtLeast21Pixels) {
    CK_Content& c = open({L"VOL", L"MACD"});
    const plat::Rect upper = c.panes()[0]->block_rect;
    const plat::Rect lower = c.panes()[1]->block_rect;
    const int border = lower.top;
    const int x = (lower.left + lower.right) / 2;
    mouse(QEvent::MouseButtonPress, {x, border}, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(c.border_Drag());
    EXPECT_EQ(c.border_Index(), 1);
    mouse(QEvent::MouseMove, {x, border + 30}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(c.panes()[0]->block_rect.bottom, border + 30);
    EXPECT_EQ(c.panes()[1]->block_rect.top, lower.top + (border + 30 - upper.bottom));
    EXPECT_EQ(c.panes()[1]->block_rect.bottom, lower.bottom);
    // Too far: the lower pane would keep fewer than 21 pixels.
    const plat::Rect before_upper = c.panes()[0]->block_rect;
    const plat::Rect before_lower = c.panes()[1]->block_rect;
    mouse(QEvent::MouseMove, {x, lower.bottom - 5}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(c.panes()[0]->block_rect, before_upper);
    EXPECT_EQ(c.panes()[1]->block_rect, before_lower);
    // Upwards beyond the upper pane's 21 pixels: unchanged too.
    mouse(QEvent::MouseMove, {x, before_upper.top + 10}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(c.panes()[0]->block_rect, before_upper);
    mouse(QEvent::MouseButtonRelease, {x, before_upper.top + 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(c.border_Drag());
    EXPECT_GE(c.panes()[1]->block_rect.height(), 21);
}

// The menu as shown, found by command id or caption.
const plat::Menu::Item* kcFind(const plat::Menu& menu, const std::wstring& text) {
    for (const auto& item : menu.items())
        if (item.text == text) return &item;
    return nullptr;
}

TEST_F(KContentTest, RightClickMenuShowsTheContentsState) {
    CK_Content& c = open({L"VOL", L"MACD"});
    c.DealCommandMessage(45137);  // forward adjustment
    plat::Menu shown;
    plat::setMenuAnswerer([&](const plat::Menu& m, plat::Point) {
        shown = m;
        return 0;
    });
    const plat::Point main_point{300, c.main_Block()->block_rect.top + 60};
    mouse(QEvent::MouseButtonPress, {main_point.x, main_point.y}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(c.selected_Pane(), -1);
    standard(UM_RBUTTONUP, main_point.x, main_point.y);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.items().front().id, 45122);
    EXPECT_EQ(shown.items().front().text, L"分时走势\tEnter/F5");
    ASSERT_NE(shown.find(45123), nullptr) << "a stock offers its company information";
    const auto* layouts = kcFind(shown, L"图形组合");
    ASSERT_TRUE(layouts && layouts->submenu);
    ASSERT_EQ(layouts->submenu->items().size(), 9u);
    EXPECT_EQ(layouts->submenu->find(45113)->flags & plat::MF_CHECKED, plat::MF_CHECKED);
    EXPECT_EQ(layouts->submenu->find(45112)->flags & plat::MF_CHECKED, 0u);
    const auto* periods = kcFind(shown, L"周期选择\tF8/[/]");
    ASSERT_TRUE(periods && periods->submenu);
    EXPECT_EQ(periods->submenu->items().size(), CGraphSetting::instance().get_PeriodTable().size());
    EXPECT_EQ(shown.find(45306)->flags & plat::MF_CHECKED, plat::MF_CHECKED);
    ASSERT_NE(shown.find(45252), nullptr);
    EXPECT_EQ(shown.find(45252)->flags & plat::MF_CHECKED, plat::MF_CHECKED);
    EXPECT_NE(shown.find(45259), nullptr);
    EXPECT_NE(kcFind(shown, L"主图指标"), nullptr);
    const auto* divided = kcFind(shown, L"除复权");
    ASSERT_TRUE(divided && divided->submenu);
    EXPECT_EQ(divided->submenu->items()[0].id, 45137);
    EXPECT_EQ(divided->submenu->find(45137)->flags & plat::MF_CHECKED, plat::MF_CHECKED);
    EXPECT_EQ(shown.find(45149), nullptr) << "no overlay to delete";
    EXPECT_EQ(kcFind(shown, L"副图指标"), nullptr);
    ASSERT_NE(shown.find(45261), nullptr) << "the shipped formulas hold 乾坤烛";
    EXPECT_EQ(shown.find(45261)->text, L"乾坤烛");

    // A pane selected: its indicator submenu; with eight panes no more can be added.
    c.DealCommandMessage(45119);
    const plat::Rect pane = c.panes()[2]->block_rect;
    standard(UM_RBUTTONDOWN, 300, pane.top + pane.height() / 2);
    EXPECT_EQ(c.selected_Pane(), 2);
    shown = {};
    standard(UM_RBUTTONUP, 300, pane.top + pane.height() / 2);
    const auto* sub = kcFind(shown, L"副图指标");
    ASSERT_TRUE(sub && sub->submenu);
    ASSERT_NE(sub->submenu->find(45371), nullptr);
    EXPECT_NE(sub->submenu->find(45371)->flags & plat::MF_GRAYED, 0u);
    EXPECT_EQ(kcFind(shown, L"主图指标"), nullptr);
    EXPECT_EQ(shown.find(45259), nullptr);
    EXPECT_EQ(kcFind(shown, L"除复权"), nullptr);
}

TEST_F(KContentTest, RightClickMenuDispatchesTheChosenCommand) {
    struct Case {
        int command;
        std::function<bool(const CK_Content&, const KcPageHost&)> check;
    };
    const Case cases[] = {
        {45114, [](const CK_Content& c, const KcPageHost&) { return c.get_sizeIndexBlock() == 3; }},
        {45305 + 2, [](const CK_Content& c, const KcPageHost&) { return c.get_timeUnit() == 2; }},
        {45138, [](const CK_Content& c, const KcPageHost&) { return c.get_typeDivided() == DIVIDED_BACKWARD; }},
        {45122, [](const CK_Content&, const KcPageHost& h) { return h.postedOf(plat::WM_KEYUP) == std::vector<std::intptr_t>{116}; }},
        {45123, [](const CK_Content&, const KcPageHost& h) { return h.postedOf(plat::WM_KEYUP) == std::vector<std::intptr_t>{121}; }},
        {45254, [](const CK_Content& c, const KcPageHost&) { return c.main_Block()->value_axis()->state.mode == 3; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        CK_Content& c = open();
        host.posted.clear();
        plat::setMenuAnswerer([&](const plat::Menu& m, plat::Point) { return m.find(k.command) ? k.command : -1; });
        standard(UM_RBUTTONUP, 300, c.main_Block()->block_rect.top + 60);
        EXPECT_TRUE(testkit::pumpUntil([&] { return k.check(c, host); }));
    }
}

TEST_F(KContentTest, TheCandleItemShowsTheProSticksWithTheIchimokuOnThemAndRemovesBoth) {
    // The sticks' series comes from a local service (nothing is served: the
    // graph stands without its series).
    testkit::HttpServer service;
    ASSERT_TRUE(service.start(0));
    std::ofstream(home_.root() / "sys" / "talvor.ini")
        << "[ChartServices]\npro_sticks_url=" << service.baseUrl() << "/rest/testmongo.aspx\n";
    reloadChartServices();
    CK_Content& c = open();
    CK_Block* block = c.main_Block();
    const plat::Point at{300, block->block_rect.top + 60};
    auto choose = [&](const std::wstring& entry) {
        int offered = 0;
        plat::setMenuAnswerer([&](const plat::Menu& m, plat::Point) {
            const plat::Menu::Item* item = kcFind(m, entry);
            offered = item ? item->id : 0;
            return offered;
        });
        standard(UM_RBUTTONDOWN, at.x, at.y);
        standard(UM_RBUTTONUP, at.x, at.y);
        plat::setMenuAnswerer(nullptr);
        return offered;
    };
    EXPECT_EQ(choose(L"乾坤烛"), 45261);
    ASSERT_TRUE(testkit::pumpUntil([&] { return block->pro_sticks() != nullptr; }));
    EXPECT_FALSE(block->main_graph()->view()->visible) << "the sticks stand in for the candles";
    // The indicator picker's choice: the Ichimoku chart rides on the sticks.
    customized(45302, kKinkoHyoName);
    ASSERT_NE(block->find_KinkoHyo(), nullptr);

    EXPECT_EQ(choose(L"删除乾坤烛"), 45261);
    ASSERT_TRUE(testkit::pumpUntil([&] { return block->pro_sticks() == nullptr; }));
    EXPECT_EQ(block->find_KinkoHyo(), nullptr) << "the Ichimoku chart goes with the sticks";
    EXPECT_TRUE(block->main_graph()->view()->visible);
    EXPECT_EQ(choose(L"乾坤烛"), 45261) << "offered again";
    std::filesystem::remove(home_.root() / "sys" / "talvor.ini");
    reloadChartServices();
}

TEST_F(KContentTest, InTheWeekThereIsNoCandleItemAndTheAxisFollows) {
    CK_Content& c = open();
    c.DealCustomizedMessage(UM_CHANGETIMEUNITRNG + 2, {0, 0});
    plat::Menu shown;
    plat::setMenuAnswerer([&](const plat::Menu& m, plat::Point) {
        shown = m;
        return 0;
    });
    standard(UM_RBUTTONUP, 300, c.main_Block()->block_rect.top + 60);
    EXPECT_EQ(shown.find(45261), nullptr);
    EXPECT_EQ(shown.find(45307)->flags & plat::MF_CHECKED, plat::MF_CHECKED);
    EXPECT_EQ(shown.find(45306)->flags & plat::MF_CHECKED, 0u);
}

// Up to three overlays with buttons coloured by position; a fourth shows the
// tip; removing one recolours the rest; removing all hides the row and gives
// its 20 pixels back to the main block.
TEST_F(KContentTest, OverlaysButtonsAndRemoval) {
    CK_Content& c = open();
    const int top_without_row = c.main_Block()->block_rect.top;
    c.pick_Overlay(static_cast<int>(kKcGoods), "600000", "shown");  // the commodity on show: refused
    c.pick_Overlay(0, "", "");
    EXPECT_FALSE(c.overlay_Row()->visible());
    const std::uint32_t ids[] = {600011, 600012, 600013};
    c.pick_Overlay(static_cast<int>(ids[0]), "code", "叠加1");
    c.pick_Overlay(static_cast<int>(ids[0]), "", "again");  // already overlaid
    c.pick_Overlay(static_cast<int>(ids[1]), "code", "叠加2");
    c.pick_Overlay(static_cast<int>(ids[2]), "code", "叠加3");
    ASSERT_EQ(c.overlay_Row()->buttons().size(), 3u);
    EXPECT_TRUE(c.last_Tip().empty());
    EXPECT_TRUE(c.overlay_Row()->visible());
    EXPECT_EQ(c.main_Block()->block_rect.top, top_without_row + 20);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(c.overlay_Row()->buttons()[i]->text[0], IGetColor(L"DieJiaShangPinYanSe" + std::to_wstring(i + 1)));
        EXPECT_EQ(c.overlay_Row()->buttons()[i]->button.id, static_cast<int>(ids[i]));
    }
    c.pick_Overlay(600014, "", "fourth");
    EXPECT_EQ(c.last_Tip(), L"为不影响浏览效果，只允许同时添加3只叠加商品。");
    EXPECT_EQ(c.last_TipKind(), 1);
    EXPECT_EQ(c.main_Block()->get_ModalDataList().size(), 3u);

    // Selected by a click on its caption, removed by Delete whatever the main block does.
    c.click_OverlayRow(static_cast<int>(ids[0]), 1);
    EXPECT_EQ(c.selected_Overlay(), ids[0]);
    EXPECT_EQ(standard(UM_KEYUP, 0, 0, 46), 0);
    ASSERT_EQ(c.overlay_Row()->buttons().size(), 2u);
    EXPECT_EQ(c.main_Block()->get_ModalDataList(), (std::vector<int>{600012, 600013}));
    EXPECT_EQ(c.overlay_Row()->buttons()[0]->text[0], IGetColor(L"DieJiaShangPinYanSe1"));
    EXPECT_EQ(c.overlay_Row()->buttons()[1]->text[0], IGetColor(L"DieJiaShangPinYanSe2"));
    // The close picture of a button removes that overlay.
    c.click_OverlayRow(static_cast<int>(ids[2]), 2);
    EXPECT_EQ(c.main_Block()->get_ModalDataList(), (std::vector<int>{600012}));

    // Saved with the layout.
    c.DealCustomizedMessage(UM_CHANGETIMEUNITRNG + 1, {0, 0});
    // Command 45149 removes all; the row hides and the main block moves up.
    c.DealCommandMessage(45149);
    EXPECT_TRUE(c.main_Block()->get_ModalDataList().empty());
    EXPECT_FALSE(c.overlay_Row()->visible());
    EXPECT_EQ(c.main_Block()->block_rect.top, top_without_row);
}

// The overlay node of the indicator menu opens the picker right of its
// anchor; a commodity chosen there is overlaid.
TEST_F(KContentTest, OverlayPickerOpensAtTheAnchor) {
    CK_Content& c = open();
    EXPECT_EQ(c.DealCustomizedMessage(45477, {40, 500}), -1);
    ASSERT_NE(c.overlay_Picker(), nullptr);
    EXPECT_TRUE(c.overlay_Picker()->isVisible());
    EXPECT_EQ(c.overlay_Picker()->windowRect().topLeft(), host.clientToScreen(plat::Point{501, 40}));
    CSelectGoodsDlg* first = c.overlay_Picker();
    c.DealCustomizedMessage(45477, {60, 300});
    EXPECT_EQ(c.overlay_Picker(), first) << "made once, then moved";
    EXPECT_EQ(c.overlay_Picker()->windowRect().topLeft(), host.clientToScreen(plat::Point{301, 60}));
}

// A page file holding one K-line content: written as 保存页面 writes it,
// and read back into a new content as opening the page reads it.
void kcWritePage(const std::string& file, CK_Content& c) {
    QvSerialize out(file, 1);
    {
        QvSerializeWrapper page(out, "Page", 0);
        c.Serialize(out);
    }
    ASSERT_TRUE(out.Save());
}

std::unique_ptr<CK_Content> kcReadPage(const std::string& file) {
    auto c = std::make_unique<CK_Content>(5);
    QvSerialize in(file, 0);
    QvSerializeWrapper page(in, "Page", 0);
    c->Serialize(in);
    return c;
}

// 保存页面 writes the chart as shown, not as loaded: the period typed in the
// keyboard assistant, the panes added with Alt+digits, the indicator picked
// for a pane and the overlaid goods; what was loaded stays only where
// nothing changed.
TEST_F(KContentTest, SavingThePageWritesTheChartAsShown) {
    const auto file = (home_.root() / "shown.pag").string();
    CK_Content& c = open({L"VOL"});
    ASSERT_EQ(c.get_timeUnit(), PERIOD_DAY);
    EXPECT_EQ(c.DealCustomizedMessage(45453, {97, 0}), 0);  // the keyboard assistant's week
    ASSERT_EQ(c.get_timeUnit(), PERIOD_WEEK);
    press(Qt::Key_3, Qt::AltModifier);  // two panes
    c.DealCustomizedMessage(UM_CHANGEIDXNAME, {0, reinterpret_cast<plat::LParam>(L"KDJ")});
    c.pick_Overlay(600011, "", "a");
    const std::vector<std::wstring> panes = c.pane_Names();
    ASSERT_EQ(panes.size(), 2u);
    ASSERT_NE(std::find(panes.begin(), panes.end(), L"KDJ"), panes.end());
    kcWritePage(file, c);
    const auto saved = kcReadPage(file);
    EXPECT_EQ(saved->GetSerializaPtr()->Time_Unit, PERIOD_WEEK);
    EXPECT_EQ(saved->GetSerializaPtr()->Index_S, panes);
    EXPECT_EQ(saved->GetSerializaPtr()->Index_M, c.main_Block()->get_IndexM());
    EXPECT_EQ(saved->GetSerializaPtr()->add_Commodity, (std::vector<std::uint32_t>{600011}));

    // An analysis pane is left out of the page, while the running chart
    // keeps it in its own pane list.
    register_KAnalysisPaneMaker(
        "CFinancial_Block",
        {[](plat::Window*, CK_Data*, const std::wstring& view) { return std::make_unique<KcAnalysisPane>(view); }, {}});
    c.DealCustomizedMessage(45453, {96, 0});  // the day
    c.DealCustomizedMessage(45450, {0, 0});
    ASSERT_EQ(c.pane_Names().front(), L"Control_Stock");
    kcWritePage(file, c);
    register_KAnalysisPaneMaker("CFinancial_Block", {});
    EXPECT_EQ(kcReadPage(file)->GetSerializaPtr()->Index_S, panes);
    EXPECT_EQ(c.GetSerializaPtr()->Index_S, c.pane_Names());
}

// Saving writes the period, the overlays and the panes less the analysis
// panes into the layout; before Create nothing is written.
TEST_F(KContentTest, SavingUpdatesTheLayout) {
    const auto file = (home_.root() / "kpage.xml").string();
    const auto update = [&](CK_Content& c) {
        QvSerialize doc(file, 0);
        {
            QvSerializeWrapper page(doc, "Page", 0);
            c.SaveToMemory(doc);
        }
        ASSERT_TRUE(doc.Save());
    };
    {
        CK_Content unmade(5);
        unmade.GetSerializaPtr()->Time_Unit = 3;
        kcWritePage(file, unmade);
        unmade.GetSerializaPtr()->Time_Unit = 4;
        update(unmade);
        EXPECT_EQ(kcReadPage(file)->GetSerializaPtr()->Time_Unit, 3) << "nothing saved before Create";
    }
    register_KAnalysisPaneMaker(
        "CFinancial_Block",
        {[](plat::Window*, CK_Data*, const std::wstring& view) { return std::make_unique<KcAnalysisPane>(view); }, {}});
    CK_Content& c = open({L"VOL", L"MACD"});
    kcWritePage(file, c);
    c.DealCustomizedMessage(45450, {0, 0});
    c.pick_Overlay(600011, "", "a");
    c.pick_Overlay(600012, "", "b");
    c.DealCustomizedMessage(UM_CHANGETIMEUNITRNG + 1, {0, 0});
    ASSERT_EQ(c.pane_Names(), (std::vector<std::wstring>{L"Control_Stock", L"VOL", L"MACD"}));
    update(c);
    register_KAnalysisPaneMaker("CFinancial_Block", {});
    const auto saved = kcReadPage(file);
    EXPECT_EQ(saved->GetSerializaPtr()->Time_Unit, 1);
    EXPECT_EQ(saved->GetSerializaPtr()->Index_S, (std::vector<std::wstring>{L"VOL", L"MACD"}));
    EXPECT_EQ(saved->GetSerializaPtr()->add_Commodity, (std::vector<std::uint32_t>{600011, 600012}));
}

TEST_F(KContentTest, CtrlGAndEscapeRemoveOverlays) {
    CK_Content& c = open();
    c.pick_Overlay(600011, "", "a");
    c.pick_Overlay(600012, "", "b");
    c.click_OverlayRow(600012, 1);
    EXPECT_EQ(standard(UM_KEYUP, 0, 0, 27), 0);
    EXPECT_EQ(c.main_Block()->get_ModalDataList(), (std::vector<int>{600011}));
    setModifiers(Qt::ControlModifier);
    press(Qt::Key_G, Qt::ControlModifier);
    setModifiers(Qt::NoModifier);
    EXPECT_TRUE(c.main_Block()->get_ModalDataList().empty());
    EXPECT_TRUE(c.overlay_Row()->buttons().empty());
    EXPECT_FALSE(c.overlay_Row()->visible());
}

TEST_F(KContentTest, PageTypeOneReopensWithTheOneOverlay) {
    content = std::make_unique<CK_Content>(5);
    content->GetSerializaPtr()->Page_Type = 1;
    content->GetSerializaPtr()->add_Commodity = {600011, 600012};
    ASSERT_TRUE(content->Create(&host));
    EXPECT_EQ(content->main_Block()->get_ModalDataList(), (std::vector<int>{2271}));
    ASSERT_EQ(content->overlay_Row()->buttons().size(), 1u);
    EXPECT_TRUE(content->overlay_Row()->visible());
}

// Arrivals carry the low 16 bits of the commodity id and the period: both
// sides are compared on those 16 bits, and another period is not ours.
TEST_F(KContentTest, DataArrivalComparesTheLow16Bits) {
    CK_Content& c = open();
    c.pick_Overlay(0x10000 + 5, "", "overlay");
    struct Case {
        std::uint32_t id;
        int period;
        bool fetched;
    };
    const Case cases[] = {
        {kKcGoods, 1, true},
        {kKcGoods & 0xFFFF, 1, true},
        {kKcGoods + 0x10000, 1, true},  // same low 16 bits
        {kKcGoods, 2, false},
        {kKcGoods + 1, 1, false},
        {5, 1, true},  // the overlay 0x10005
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        const std::size_t before = history_->calls.size();
        const auto l = static_cast<plat::LParam>((static_cast<std::uint32_t>(k.period) << 16) | (k.id & 0xFFFF));
        EXPECT_EQ(c.DealCustomizedMessage(UM_KDATACOMING, {0, l}), -1);
        EXPECT_EQ(history_->calls.size() > before, k.fetched);
    }
}

// Arriving bars move the date tag to where the cursor is: nowhere while
// nobody points at the chart (the axis labels stay free), on the cross-hair
// once the keys bring it up.
TEST_F(KContentTest, ArrivalsPutTheDateTagAtTheCursorNotAtTheNewestBar) {
    CK_Content& c = open();
    ASSERT_TRUE(host.repaint());
    const auto arrive = [&] {
        const auto l = static_cast<plat::LParam>((static_cast<std::uint32_t>(PERIOD_DAY) << 16) | (kKcGoods & 0xFFFF));
        c.DealCustomizedMessage(UM_KDATACOMING, {0, l});
    };
    CX_Coordinate<CK_Data>* axis = c.date_Axis();
    ASSERT_NE(axis, nullptr);
    const plat::Rect chart{axis->axis_rect.left, axis->axis_rect.top - axis->chart_height, axis->axis_rect.right,
                           axis->axis_rect.bottom};
    CK_Block* block = c.main_Block();
    ASSERT_FALSE(chart.contains(block->get_CursorPoint())) << "the pointer stands off the chart";
    arrive();
    EXPECT_FALSE(chart.contains(axis->cursor_point)) << "a tag at " << axis->cursor_point.x;

    for (int i = 0; i < 3; ++i) standard(UM_KEYDOWN, 0, 0, 37);
    ASSERT_TRUE(block->cross_hair_on);
    arrive();
    EXPECT_EQ(axis->cursor_point, block->get_CursorPoint());
    EXPECT_TRUE(chart.contains(axis->cursor_point));
}

// Numeric texts act; a text that is no number changes nothing.
TEST_F(KContentTest, NumericMessagesIgnoreTextThatIsNoNumber) {
    struct Case {
        int code;
        const wchar_t* text;
        int panes;
        int period;
        eDividedInfo_T divided;
    };
    const Case cases[] = {
        {UM_CHANGEBLOCKNUM, L"3", 3, 1, DIVIDED_NONE},
        {UM_CHANGEBLOCKNUM, L"abc", 1, 1, DIVIDED_NONE},
        {UM_CHANGEBLOCKNUM, L"", 1, 1, DIVIDED_NONE},
        {UM_CHANGEBLOCKNUM, nullptr, 1, 1, DIVIDED_NONE},
        {UM_CHANGEBLOCKNUM, L"2x", 1, 1, DIVIDED_NONE},
        {UM_CHANGETIMEUNIT, L"3", 1, 3, DIVIDED_NONE},
        {UM_CHANGETIMEUNIT, L"week", 1, 1, DIVIDED_NONE},
        {UM_CHANGEDIVIDTYPE, L"2", 1, 1, DIVIDED_BACKWARD},
        {UM_CHANGEDIVIDTYPE, L"forward", 1, 1, DIVIDED_NONE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.code) + (k.text ? "" : " null"));
        CGraphSetting::instance().divided_info = 0;
        CK_Content& c = open();
        EXPECT_EQ(customized(k.code, k.text), 0);
        EXPECT_EQ(c.get_sizeIndexBlock(), static_cast<unsigned>(k.panes));
        EXPECT_EQ(c.get_timeUnit(), k.period);
        EXPECT_EQ(c.get_typeDivided(), k.divided);
    }
}

TEST_F(KContentTest, KeyboardAssistantPeriodCodes) {
    const std::pair<int, int> cases[] = {{96, 1}, {100, 5}, {91, 6}, {95, 10}, {910, 5}};
    CK_Content& c = open();
    for (const auto& [code, period] : cases) {
        EXPECT_EQ(c.DealCustomizedMessage(45453, {static_cast<plat::WParam>(code), 0}), 0);
        EXPECT_EQ(c.get_timeUnit(), period);
    }
    EXPECT_EQ(c.DealCustomizedMessage(45453, {97 + 100, 0}), -1);
    EXPECT_EQ(c.get_timeUnit(), 5);
}

TEST_F(KContentTest, SmallGraphDoubleClickHandsOn) {
    struct Case {
        int type;
        std::intptr_t key;
        bool pending;
    };
    const Case cases[] = {{1, 116, false}, {0, 135, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        CGraphSetting::instance().pending_layout = {};
        content = std::make_unique<CK_Content>(5);
        content->GetSerializaPtr()->large_Graph = 0;
        content->GetSerializaPtr()->type_DblClk = k.type;
        content->GetSerializaPtr()->Index_S = {L"MACD", L"KDJ"};
        ASSERT_TRUE(content->Create(&host));
        host.content = content.get();
        content->SetRect(host.clientRect());
        content->RecvLinkInfo({kKcGoods, kKcBlock});
        host.posted.clear();
        const plat::Rect r = content->main_Block()->block_rect;
        standard(UM_LBUTTONDBLCLK, r.left + 100, r.top + 50);
        ASSERT_TRUE(testkit::pumpUntil([&] { return !host.postedOf(plat::WM_KEYUP).empty(); }));
        EXPECT_EQ(host.postedOf(plat::WM_KEYUP), (std::vector<std::intptr_t>{k.key}));
        EXPECT_EQ(CGraphSetting::instance().pending_layout.pending, k.pending);
    }
    // The next content takes the pending layout over.
    auto next = std::make_unique<CK_Content>(5);
    ASSERT_TRUE(next->Create(&host));
    EXPECT_EQ(next->pane_Names(), (std::vector<std::wstring>{L"MACD", L"KDJ"}));
    EXPECT_FALSE(CGraphSetting::instance().pending_layout.pending);
}

TEST_F(KContentTest, LargeGraphDoubleClickMaximisesTheSelectedPane) {
    CK_Content& c = open({L"VOL", L"MACD", L"KDJ"});
    const plat::Rect first = c.panes()[0]->block_rect;
    const plat::Rect last = c.panes()[2]->block_rect;
    const plat::Rect middle = c.panes()[1]->block_rect;
    standard(UM_LBUTTONDOWN, 300, middle.top + middle.height() / 2);
    ASSERT_EQ(c.selected_Pane(), 1);
    c.main_Block()->drawing_state = 0;
    EXPECT_EQ(standard(UM_LBUTTONDBLCLK, 300, middle.top + middle.height() / 2), 0);
    ASSERT_TRUE(c.panes()[1]->maximized);
    EXPECT_EQ(c.panes()[0]->block_rect.top, first.top);
    EXPECT_EQ(c.panes()[0]->block_rect.height(), 20);
    EXPECT_EQ(c.panes()[2]->block_rect.bottom, last.bottom);
    EXPECT_EQ(c.panes()[2]->block_rect.height(), 20);
    EXPECT_EQ(c.panes()[1]->block_rect.top, first.top + 20);
    EXPECT_EQ(c.panes()[1]->block_rect.bottom, last.bottom - 20);
    standard(UM_LBUTTONDBLCLK, 300, c.panes()[1]->block_rect.top + 30);
    EXPECT_FALSE(c.panes()[1]->maximized);
    EXPECT_EQ(c.panes()[1]->block_rect, middle);
}

TEST_F(KContentTest, CloseBoxDeletesThePane) {
    CK_Content& c = open({L"VOL", L"MACD"});
    ASSERT_TRUE(testkit::pumpUntil([&] { return host.repaint(); }));
    const plat::Rect box = c.panes()[0]->close_rect;
    ASSERT_FALSE(box.isEmpty());
    standard(UM_LBUTTONDOWN, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
    EXPECT_EQ(c.pane_Names(), (std::vector<std::wstring>{L"MACD"}));
    EXPECT_EQ(c.GetSerializaPtr()->Index_S, (std::vector<std::wstring>{L"MACD"}));
}

TEST_F(KContentTest, AnalysisPanesOnlyInTheDayPeriod) {
    register_KAnalysisPaneMaker(
        "CFinancial_Block",
        {[](plat::Window*, CK_Data*, const std::wstring& view) { return std::make_unique<KcAnalysisPane>(view); },
         [](CBasic_Block& pane, const std::wstring& view) { static_cast<KcAnalysisPane&>(pane).view_ = view; }});
    CK_Content& c = open();
    c.DealCustomizedMessage(45450, {0, 0});
    EXPECT_EQ(c.pane_Names(), (std::vector<std::wstring>{L"Control_Stock", L"VOL"}));
    EXPECT_EQ(c.is_AnalysisControlStock(), 0);
    EXPECT_EQ(c.date_Axis()->grid_flags, 4096);
    EXPECT_EQ(c.selected_Pane(), 0);
    c.DealCustomizedMessage(45451, {0, 0});  // switches the view of the open pane
    EXPECT_EQ(c.pane_Names(), (std::vector<std::wstring>{L"Financial_Analysis", L"VOL"}));
    c.DealCustomizedMessage(UM_CHANGETIMEUNITRNG + 2, {0, 0});
    EXPECT_EQ(c.pane_Names(), (std::vector<std::wstring>{L"VOL"}));
    EXPECT_EQ(c.date_Axis()->grid_flags, 0);
    c.DealCustomizedMessage(45450, {0, 0});  // refused outside the day period
    EXPECT_EQ(c.pane_Names(), (std::vector<std::wstring>{L"VOL"}));
    register_KAnalysisPaneMaker("CFinancial_Block", {});
}

// The drawn lines are shown or hidden per commodity and period; the tool bar
// comes for the K-line chart at the content's corner.
TEST_F(KContentTest, DrawnLinesToggleAndTheToolBar) {
    CK_Content& c = open();
    auto& store = CDrawLineSerialize::instance();
    auto& tools = CDrawLineTools::instance();
    ASSERT_TRUE(store.is_show(kKcGoods, PERIOD_DAY));
    c.DealCommandMessage(45242);
    EXPECT_FALSE(store.is_show(kKcGoods, PERIOD_DAY));
    EXPECT_TRUE(tools.lines_hidden);
    EXPECT_TRUE(store.is_show(kKcGoods, PERIOD_WEEK)) << "another period keeps its own state";
    c.RecvLinkInfo({kKcGoods, kKcBlock});
    EXPECT_FALSE(store.is_show(kKcGoods, PERIOD_DAY)) << "a commodity switch writes the state back unchanged";
    EXPECT_TRUE(tools.lines_hidden);
    c.DealCommandMessage(45242);
    EXPECT_TRUE(store.is_show(kKcGoods, PERIOD_DAY));
    EXPECT_FALSE(tools.lines_hidden);

    static const wchar_t kType[] = L"3";
    EXPECT_EQ(c.DealCustomizedMessage(45483, {0, reinterpret_cast<plat::LParam>(kType)}), 0);
    EXPECT_EQ(c.get_drawline_type(), 3);
    EXPECT_EQ(c.menu_DrawToolType(), 3);
    ASSERT_NE(tools.window(), nullptr);
    tools.destroy_Tools();
}

// A shipped page keeps what its K-line was left with while the program
// switches to another page and back (the view updates the page's archive in
// place and loads the page again from it): the sub-charts and the period.
TEST_F(KContentTest, ShippedPagesKeepTheKLineTheyWereLeftWith) {
    const TickDataApi savedTicks = tickDataApi();
    setTickDataApi(TickDataApi{});
    // The pages' other panes ask the real data service, which the test ends.
    struct EndService {
        ~EndService() { testkit::endFeedhostService(); }
    } endService;
    const auto find = [](QvNodePanel& panel) -> CK_Content* {
        for (QvNode* leaf : panel.GetLeafNodes())
            if (auto* k = dynamic_cast<CK_Content*>(leaf->GetContent())) return k;
        return nullptr;
    };
    for (const char* width : {"1024", "1280"})
        for (const char* name : {"kline.pag", "zxg-graph.pag", "cloud.pag", "cloudgroup-graph.pag"}) {
            const std::string where = std::string(width) + "/" + name;
            // In memory only: the archive is never saved, so the installed
            // page stays as it is.
            QvSerialize archive((testkit::testFolders().testBin / "QvPage" / width / name).string(), 0);
            {
                QvNodePanel shown(&host, false);
                shown.SetRect(plat::Rect{0, 0, 1200, 760});
                ASSERT_TRUE(shown.Serialize(archive)) << where;
                CK_Content* k = find(shown);
                ASSERT_NE(k, nullptr) << where;
                k->DealCustomizedMessage(UM_CHANGEBLOCKNUM, {0, reinterpret_cast<plat::LParam>(L"2")});
                k->DealCustomizedMessage(UM_CHANGETIMEUNIT, {0, reinterpret_cast<plat::LParam>(L"5")});
                ASSERT_EQ(k->pane_Names(), (std::vector<std::wstring>{L"VOL", L"MACD"})) << where;
                shown.SaveToMemory(archive);
            }
            QvNodePanel again(&host, false);
            again.SetRect(plat::Rect{0, 0, 1200, 760});
            ASSERT_TRUE(again.Serialize(archive)) << where;
            CK_Content* k = find(again);
            ASSERT_NE(k, nullptr) << where;
            EXPECT_EQ(k->pane_Names(), (std::vector<std::wstring>{L"VOL", L"MACD"})) << where;
            EXPECT_EQ(k->get_timeUnit(), 5) << where;
        }
    setTickDataApi(savedTicks);
}

TEST_F(KContentTest, LayoutsCreateItByClassName) {
    std::unique_ptr<QvContent> made(qvpanel::createContent("CK_Content"));
    auto* k = dynamic_cast<CK_Content*>(made.get());
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->QvContent::get_ContentType(), 5);
    EXPECT_EQ(k->get_ContentType(), -1) << "no main graph before Create";
}

TEST_F(KContentTest, ClearedContentIgnoresInputUntilLinked) {
    CK_Content& c = open();
    c.clearData();
    EXPECT_FALSE(c.data_Shown());
    EXPECT_EQ(customized(UM_CHANGEBLOCKNUM, L"4"), -1);
    EXPECT_EQ(c.get_sizeIndexBlock(), 1u);
    c.RecvLinkInfo({kKcGoods, kKcBlock});
    EXPECT_EQ(customized(UM_CHANGEBLOCKNUM, L"4"), 0);
    EXPECT_EQ(c.get_sizeIndexBlock(), 4u);
}

// Four panes and three overlays, as a trading screen shows them.
TEST_F(KContentTest, Screenshot) {
    CK_Content& c = open({L"VOL", L"MACD", L"KDJ", L"RSI"});
    // The picker hands over names in the Chinese code page.
    c.pick_Overlay(600011, "", plat::text::toGbk(L"沪深300"));
    c.pick_Overlay(600012, "", plat::text::toGbk(L"上证指数"));
    c.pick_Overlay(600013, "", plat::text::toGbk(L"创业板指"));
    ASSERT_TRUE(host.repaint());
    const auto file = testkit::testFolders().testBin.parent_path() / "kcontent_kline.png";
    EXPECT_TRUE(host.grab().save(file.string()));
}

}  // namespace
