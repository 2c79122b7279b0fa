// A trader's typing on a desktop, each key sent through the X server to the
// window that has the keyboard: text typed into a field of a window under
// the view stays in that field, a code typed on the board as soon as its
// rows show opens that code and never another, and the chart the keyboard
// or a double-click opened takes the chart's keys at once.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "chart/contents/indicator_menu/menu_component.h"
#include "chart/contents/indicator_menu/menu_node.h"
#include "chart/core/chart_messages.h"
#include "content/trade_content.h"
#include "facade/spot_trade_mgr.h"
#include "grid_ctrl_ex.h"
#include "input_play/system_input.h"
#include "input_play/system_input_qt.h"
#include "k_content.h"
#include "maintab/main_tab_shell_controller.h"
#include "maintab/main_tab_strip.h"
#include "qvcontent.h"
#include "select_goods_dlg.h"
#include "store/query_result.h"
#include "tabstrip/main_tab_ctrl.h"
#include "terminal/tests/keys/composed_board.h"
#include "testkit/demo/demo_world.h"
#include "testkit/httpd/http_server.h"
#include "testkit/spotx/demo_settings.h"
#include "testkit/spotx/spot_exchange.h"
#include "testkit/support/ui_home.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "time_chart_content.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/message_ids.h"
#include "ui/spot_login_dialog.h"
#include "ui/spot_windows.h"

namespace {

using keys_test::findContent;
using testkit::world::Commodity;

class DesktopTypingTest : public keys_test::ComposedBoardTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ComposedBoardTest::SetUp());
        // The K-line's indicator menu, with its 叠加 node.
        ASSERT_TRUE(testkit::copyFromTestBin("sys/kmenu_component.xml", home_));
    }

    CK_Content* kline() { return findContent<CK_Content>(page()); }
    CTimeChartContent* timeShare() { return findContent<CTimeChartContent>(page()); }

    static const testkit::world::World& world() {
        static const testkit::world::World w(testkit::world::WorldConfig::small());
        return w;
    }
    // Shares of the world with six-digit codes.
    static std::vector<const Commodity*> shares() {
        std::vector<const Commodity*> out;
        for (const auto& c : world().commodities())
            if (c.kind == testkit::world::Kind::AShare && c.code.size() == 6) out.push_back(&c);
        return out;
    }
    static const Commodity& shareOtherThan(std::uint32_t notThis) {
        for (const Commodity* c : shares())
            if (c->id != notThis) return *c;
        return *shares().front();
    }

    // Digits and letters typed by their keys, capitals with Shift.
    static void type(const std::string& text) {
        for (char c : text) {
            const bool capital = c >= 'A' && c <= 'Z';
            const int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : int(c);
            plat::systemInput::keyClick(key, capital ? Qt::ShiftModifier : Qt::NoModifier);
        }
    }
    static void press(int qtKey) { plat::systemInput::keyClick(qtKey); }

    // The first row of the board's first list clicked: the list has the keys.
    void clickBoard() {
        CGridCtrlEx* grid = board()->GetGridCtrl(0);
        plat::Rect cell;
        ASSERT_TRUE(grid->GetCellRect(grid->GetFixedRowCount(), 1, cell));
        plat::systemInput::click(*grid, plat::Point{cell.left + 4, cell.top + 4});
        ASSERT_TRUE(testkit::pumpUntil([&] { return page()->GetActiveContent() == board(); }));
    }

    // A click at a point of the view, as the user picks what is there.
    void clickView(plat::Point at) { plat::systemInput::click(*frame_->GetView(), at); }

    // What the picker of the keyboard spirit holds and where the keyboard
    // is, for failures.
    std::string spiritText() {
        const QWidget* focus = QApplication::focusWidget();
        const std::string keyboard =
            !focus ? "no widget has the keyboard"
            : frame_ && frame_->GetView() && focus == frame_->GetView()->nativeWidget()
                ? "the view has the keyboard"
                : "the keyboard is in a " + std::string(focus->metaObject()->className()) + " of \"" +
                      focus->window()->windowTitle().toStdString() + "\"";
        if (!picker()) return "no spirit; " + keyboard;
        return "the spirit " + std::string(picker()->isVisible() ? "shows \"" : "is hidden, \"") +
               QString::fromStdWString(picker()->input()).toStdString() + "\"; " + keyboard;
    }

    // The terminal started anew up to the board's first rows, as a user
    // sees it come up. The formula store loads once the board is painted,
    // and the spirit's list of goods is made after it.
    void startUntilTheFirstRows(bool again) {
        if (again) {
            TearDown();
            ASSERT_NO_FATAL_FAILURE(SetUp());
        }
        ASSERT_NO_FATAL_FAILURE(terminal_.openFrame(services_, frame_));
        ASSERT_TRUE(plat::systemInput::waitUntilActive(*frame_)) << "the frame never became the active window";
        frame_->GetView()->OnInitialUpdate();
        ASSERT_TRUE(testkit::pumpUntil(
            [&] {
                if (!board() || !board()->GetGridCtrl(0)) return false;
                const CRange r = board()->GetDataSource()->GetRange(board()->GetGridCtrl(0));
                return r.first >= 0 && r.last >= r.first;
            },
            std::chrono::seconds(60)))
            << "the board showed no row";
    }

    // Where the desktop shows a top-level window: the X server's own answer
    // on a desktop, else the window's geometry.
    static plat::Rect shown(plat::Window& w) {
        if (!plat::systemInput::throughDesktop()) return w.geometryInParent();
        static xcb_connection_t* const c = xcb_connect(nullptr, nullptr);
        const auto id = static_cast<xcb_window_t>(w.nativeWidget()->winId());
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr), &std::free);
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> size(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
        if (!at || !size) return {};
        return plat::Rect::fromSize(at->dst_x, at->dst_y, size->width, size->height);
    }

    // The spirit's list shows on the screen, right above its box at the
    // bottom of the window.
    void spiritListIsOnScreen() {
        CSelectGoodsDlg* box = picker();
        plat::Window* list = box->listWindow();
        ASSERT_TRUE(testkit::pumpUntil([&] { return list->isVisible(); })) << spiritText();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const auto onScreen = [&](const plat::Rect& r) {
            return r.width() > 0 && r.left >= screen.left() && r.top >= screen.top() && r.right <= screen.right() + 1 &&
                   r.bottom <= screen.bottom() + 1;
        };
        const auto placed = [&] {
            const plat::Rect b = shown(*box), l = shown(*list);
            return onScreen(b) && onScreen(l) && l.bottom == b.top && l.left <= b.left && l.right >= b.right;
        };
        // The desktop places a window it maps a while after.
        EXPECT_TRUE(testkit::pumpUntil(placed)) << "the list at " << shown(*list).left << "," << shown(*list).top
                                                << ", the box at " << shown(*box).left << "," << shown(*box).top;
    }

    // F8, `]` and `[` step the K-line's period, each at once.
    void periodKeysStepTheKLine() {
        const struct {
            int key;
            bool same;  // the period is the one before F8 again
        } steps[] = {{Qt::Key_F8, false}, {Qt::Key_BracketRight, true}, {Qt::Key_BracketLeft, false}};
        ASSERT_NE(kline(), nullptr);
        const int before = kline()->get_timeUnit();
        for (const auto& s : steps) {
            SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
            press(s.key);
            EXPECT_TRUE(testkit::pumpUntil([&] { return kline() && (kline()->get_timeUnit() == before) == s.same; }))
                << "the K-line's period is " << (kline() ? kline()->get_timeUnit() : -1) << ", " << before
                << " before F8";
        }
    }
};

// A code typed into a chart's 叠加 box, and Enter, overlays that code on the
// chart: every key stays in the box, the keyboard spirit opens for none of
// them, and the chart keeps its goods.
TEST_F(DesktopTypingTest, ACodeTypedIntoAChartsOverlayBoxIsOverlaid) {
    openTerminal();
    ASSERT_NO_FATAL_FAILURE(clickBoard());
    const struct Chart {
        const char* what;
        std::function<bool()> shown;
        std::function<void()> openBox;
        std::function<CSelectGoodsDlg*()> box;
        std::function<bool(std::uint32_t)> overlaid;
    } charts[] = {
        {"the K-line", [&] { return kline() != nullptr; },
         [&] {
             // The indicator menu's node that opens the box.
             for (const auto& node : kline()->index_Menu()->top_Row())
                 if (node->command_Id() == UM_OVERLAYPICKER) clickView(node->hit_Rect().center());
         },
         [&] { return kline()->overlay_Picker(); },
         [&](std::uint32_t id) {
             const auto ids = kline()->main_Block()->get_ModalDataList();
             return std::find(ids.begin(), ids.end(), static_cast<int>(id)) != ids.end();
         }},
        {"the time-share", [&] { return timeShare() != nullptr; },
         [&] { clickView(timeShare()->overlay_Button().rect().center()); },
         [&] { return timeShare()->overlay_Picker(); },
         [&](std::uint32_t id) {
             for (const auto& b : timeShare()->overlay_Row()->buttons())
                 if (b->button.id == static_cast<int>(id)) return true;
             return false;
         }},
    };
    for (const Chart& chart : charts) {
        SCOPED_TRACE(chart.what);
        press(Qt::Key_F5);
        ASSERT_TRUE(testkit::pumpUntil(chart.shown, std::chrono::seconds(20)));
        ASSERT_TRUE(testkit::pumpUntil([&] { return chartGoods() != 0; }, std::chrono::seconds(20)));
        const std::uint32_t shown = chartGoods();
        const Commodity& overlay = shareOtherThan(shown);
        chart.openBox();
        ASSERT_TRUE(testkit::pumpUntil([&] { return chart.box() && chart.box()->isVisible(); }))
            << "the 叠加 box did not open";
        ASSERT_TRUE(plat::systemInput::waitUntilActive(*chart.box())) << "the 叠加 box has not the keyboard";
        type(overlay.code);
        ASSERT_TRUE(testkit::pumpUntil([&] { return chart.box()->input() == plat::text::fromUtf8(overlay.code); }))
            << "the box holds \"" << QString::fromStdWString(chart.box()->input()).toStdString() << "\"; "
            << spiritText();
        EXPECT_FALSE(picker()->isVisible()) << spiritText();
        press(Qt::Key_Return);
        EXPECT_TRUE(testkit::pumpUntil([&] { return chart.overlaid(overlay.id); })) << overlay.code << " is not overlaid";
        ASSERT_TRUE(testkit::pumpPosted());
        EXPECT_EQ(chartGoods(), shown) << "Enter in the box opened another share";
        EXPECT_FALSE(picker()->isVisible()) << spiritText();
    }
}

// F8, `[` and `]` step the K-line's period right after the K-line opened:
// from the spirit's Enter on the board, and from a double-click on a row
// of the board.
TEST_F(DesktopTypingTest, PeriodKeysStepTheKLineRightAfterItOpens) {
    openTerminal();
    const struct Way {
        const char* what;
        std::function<void()> open;
    } ways[] = {
        {"the spirit's Enter",
         [&] {
             ASSERT_NO_FATAL_FAILURE(clickBoard());
             const Commodity& typed = shareOtherThan(QvContent::GetShare().goods_id);
             type(typed.code);
             ASSERT_TRUE(testkit::pumpUntil([&] { return picker()->input() == plat::text::fromUtf8(typed.code); }))
                 << spiritText();
             press(Qt::Key_Return);
         }},
        {"a double-click on a row of the board",
         [&] {
             CGridCtrlEx* grid = board()->GetGridCtrl(0);
             plat::Rect cell;
             ASSERT_TRUE(grid->GetCellRect(grid->GetFixedRowCount() + 1, 1, cell));
             plat::systemInput::doubleClick(*grid, plat::Point{cell.left + 4, cell.top + 4});
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        // Back to the board, as Esc takes the user there.
        if (!board()) {
            press(Qt::Key_Escape);
            ASSERT_TRUE(testkit::pumpUntil([&] { return board() != nullptr; }, std::chrono::seconds(20)));
            ASSERT_TRUE(testkit::pumpPosted());
        }
        ASSERT_NO_FATAL_FAILURE(way.open());
        ASSERT_TRUE(testkit::pumpUntil([&] { return kline() != nullptr && chartGoods() != 0; }, std::chrono::seconds(20)))
            << "no K-line opened; " << spiritText();
        ASSERT_NO_FATAL_FAILURE(periodKeysStepTheKLine());
    }
}

// A code typed on the board as soon as its first rows show, and Enter, open
// that code and never another share, however far the spirit's list of
// goods has come: the terminal started fifty times, the code typed each
// time as the rows appear, before the formula store loads or while the
// spirit's list is made. The spirit's list then shows on the screen.
TEST_F(DesktopTypingTest, ACodeTypedAsTheBoardComesUpOpensThatCode) {
    constexpr int kStarts = 50;
    const std::vector<const Commodity*> codes = shares();
    for (int start = 0; start < kStarts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        ASSERT_NO_FATAL_FAILURE(startUntilTheFirstRows(start > 0));
        const Commodity* typed = codes[static_cast<std::size_t>(start) % codes.size()];
        if (typed->id == QvContent::GetShare().goods_id) typed = &shareOtherThan(typed->id);
        const bool beforeTheStore = start % 2 == 0;
        if (!beforeTheStore) plat::Application::postTask(services_.loadFormulas);
        type(typed->code);
        press(Qt::Key_Return);
        if (beforeTheStore) plat::Application::postTask(services_.loadFormulas);
        ASSERT_TRUE(testkit::pumpUntil([&] { return chartGoods() != 0; }, std::chrono::seconds(30)))
            << "nothing opened; " << spiritText() << " with " << (picker() ? picker()->matches().size() : 0)
            << " matches";
        ASSERT_TRUE(testkit::pumpPosted());
        ASSERT_EQ(chartGoods(), typed->id) << typed->code << " typed";
        ASSERT_EQ(QvContent::GetShare().goods_id, typed->id) << typed->code << " typed";
        // A letter on the chart shows the spirit's list over its box.
        type("p");
        ASSERT_NO_FATAL_FAILURE(spiritListIsOnScreen());
        press(Qt::Key_Escape);
        ASSERT_TRUE(testkit::pumpUntil([&] { return !picker()->isVisible(); }));
    }
}

// The exchange's 登录 dialog, opened from the trading page under the view:
// the account, the password and the picture's code typed into their fields
// stay there, the keyboard spirit takes none of them, and 登录 signs in.
TEST_F(DesktopTypingTest, WhatIsTypedIntoTheSpotLoginStaysInItsFieldsAndSignsIn) {
    // The exchange's session lives as long as its process: one signed in by
    // an earlier run of this test in the same process is a session of an
    // exchange gone since, and would leave no prompt to click.
    QueryResult::instance()->reset_for_test();
    testkit::HttpServer http;
    testkit::spotx::SpotExchange exchange;
    exchange.install(http);
    ASSERT_TRUE(http.start());
    ASSERT_TRUE(testkit::spotx::writeDemoSettings(home_, http.port()));
    openTerminal();
    // The tab strip's 现货 opens the trading page.
    auto* tab = dynamic_cast<maintab::MainTabShellController*>(frame_->GetTab());
    ASSERT_NE(tab, nullptr);
    ui::CTalvorMainTabCtrl& strip = tab->Strip().Window();
    const ui::CTabCategory* spot = nullptr;
    for (const auto& c : strip.Categories())
        if (c->text == L"现货") spot = c.get();
    ASSERT_NE(spot, nullptr);
    plat::systemInput::click(strip, spot->rect.center());
    Trade_Content* pane = nullptr;
    ASSERT_TRUE(testkit::pumpUntil([&] { return (pane = findContent<Trade_Content>(page())) && pane->strip(); },
                                   std::chrono::seconds(20)))
        << "no trading page";
    auto* windows = dynamic_cast<spot::SpotWindows*>(pane->strip()->windows());
    ASSERT_NE(windows, nullptr);
    ASSERT_TRUE(testkit::pumpUntil([&] { return pane->strip()->prompt_rect().width() > 0; }));
    clickView(pane->strip()->prompt_rect().center());
    ASSERT_TRUE(testkit::pumpUntil([&] { return windows->loginDialog() && windows->loginDialog()->isVisible(); }))
        << "the prompt opened no login";
    CQvSpotLogin& login = *windows->loginDialog();
    ASSERT_TRUE(plat::systemInput::waitUntilActive(login)) << "the login has not the keyboard";
    const struct {
        const char* what;
        plat::Edit* field;
        std::string text;
    } fields[] = {{"the account", &login.accountEdit(), testkit::demo::kSpotUser},
                  {"the password", &login.passwordEdit(), testkit::demo::kSpotPassword},
                  {"the code", &login.codeEdit(), login.expectedCode()}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.what);
        plat::systemInput::click(*f.field, f.field->clientRect().center());
        // Over what the field remembered.
        plat::systemInput::keyClick(Qt::Key_A, Qt::ControlModifier);
        type(f.text);
        EXPECT_EQ(f.field->text(), plat::text::fromUtf8(f.text)) << spiritText();
    }
    EXPECT_FALSE(picker()->isVisible()) << spiritText();
    // A refusal is read and answered, as the user does.
    std::wstring refusal;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& box) {
        refusal = box.text;
        return plat::IDOK;
    });
    plat::systemInput::click(login.loginButton(), login.loginButton().clientRect().center());
    EXPECT_TRUE(testkit::pumpUntil([&] { return windows->panelVisible() || !refusal.empty(); },
                                   std::chrono::seconds(30)));
    plat::setMessageBoxAnswerer(nullptr);
    EXPECT_TRUE(windows->panelVisible()) << "the account did not sign in: " << plat::text::toUtf8(refusal);
}

}  // namespace
