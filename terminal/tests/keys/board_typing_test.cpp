// A trader's keys on the live board of the terminal as the program puts it
// together: the frame, the main tab and the chart libraries from the
// composition root, the shipped first page over the data service and the
// market simulator on a seeded installation. Six digits typed fast into the
// focused board and Enter open the typed goods; F5 then shows its chart,
// never the board's row that had the focus before, also when F5 is already
// queued behind Enter. A browser page's indicator requests (an indicator
// group, a cloud indicator) reach the chart through the program's own hooks.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include "data_api.h"
#include "grid_ctrl_ex.h"
#include "host_window.h"
#include "html_dialog.h"
#include "input_play/system_input_qt.h"
#include "input_spirit.h"
#include "k_content.h"
#include "owned_messages.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/store_loading.h"
#include "quotation.h"
#include "quotation_board.h"
#include "quote_status_mgr.h"
#include "qvnodepanel.h"
#include "qvutility.h"
#include "select_goods_dlg.h"
#include "terminal/app/composition_root.h"
#include "terminal/lua/lua_scripts.h"
#include "terminal/mainpanels/spirit/keyboard_spirit.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/shell_ids.h"
#include "terminal/shell/talvor_app.h"
#include "terminal/shell/web_dialogs.h"
#include "terminal/tests/composed_terminal_home.h"
#include "terminal/tests/keys/composed_board.h"
#include "testkit/support/feedhost_session.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "theme.h"
#include "time_chart_content.h"
#include "title_group_mgr.h"

namespace {

using keys_test::findContent;

class BoardTypingTest : public keys_test::ComposedBoardTest {
protected:
    // Keys as the keyboard gives them to a user who types fast: all queued
    // for the widget that has the focus when the typing starts, before the
    // first is handled.
    static void typeFast(const std::vector<std::pair<int, QString>>& keys) {
        // Without a focused widget the keys go to the active window.
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr) target = QApplication::activeWindow();
        ASSERT_NE(target, nullptr) << "no window of the terminal is active";
        for (const auto& [code, text] : keys) {
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier, text));
            QCoreApplication::postEvent(target,
                                        new QKeyEvent(QEvent::KeyRelease, code, Qt::NoModifier, text));
        }
    }

    void typeCodeEnterAndF5(bool oneBurst);
};

// Clicks the board's first list, types a code of the world that is not
// that list's row fast with Enter, and F5: after the picker closed, or
// queued behind Enter in the same burst. The chart then shown must be the
// typed goods'.
void BoardTypingTest::typeCodeEnterAndF5(bool oneBurst) {
    openTerminal();
    // A click on the board's first list gives it the focus and its first
    // row becomes the board's goods.
    CGridCtrlEx* grid = board()->GetGridCtrl(0);
    plat::Rect cell;
    ASSERT_TRUE(grid->GetCellRect(grid->GetFixedRowCount(), 1, cell));
    QWidget* gridWidget = grid->nativeWidget();
    const QPointF at(cell.left + 4, cell.top + 4);
    const QPointF global = gridWidget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(gridWidget, &press);
    QApplication::sendEvent(gridWidget, &release);
    ASSERT_TRUE(testkit::pumpUntil([&] { return page()->GetActiveContent() == board(); }));
    const std::uint32_t firstRow = board()->get_goods_info().goods_id;
    ASSERT_NE(firstRow, 0u);
    testkit::pumpUntil([] { return false; }, std::chrono::milliseconds(300));

    const testkit::world::World world(testkit::world::WorldConfig::small());
    const testkit::world::Commodity* typed = nullptr;
    for (const auto& c : world.commodities())
        if (c.kind == testkit::world::Kind::AShare && c.code.size() == 6 && c.id != firstRow) typed = &c;
    ASSERT_NE(typed, nullptr);

    std::vector<std::pair<int, QString>> keys;
    for (char c : typed->code) keys.emplace_back(Qt::Key_0 + (c - '0'), QString(QChar(c)));
    keys.emplace_back(Qt::Key_Return, QStringLiteral("\r"));
    if (oneBurst) keys.emplace_back(Qt::Key_F5, QString());
    typeFast(keys);
    if (!oneBurst) {
        ASSERT_TRUE(testkit::pumpUntil([&] { return QvContent::GetShare().goods_id == typed->id; },
                                       std::chrono::seconds(10)))
            << "Enter did not make the typed goods the current one";
        ASSERT_TRUE(testkit::pumpUntil([] { return picker() && !picker()->isVisible(); }));
        ASSERT_TRUE(testkit::pumpPosted());
        typeFast({{Qt::Key_F5, QString()}});
    }
    ASSERT_TRUE(testkit::pumpUntil([&] { return chartGoods() != 0; }, std::chrono::seconds(20)))
        << "F5 showed no chart";
    // Every queued key, and what its handling posted, has landed.
    ASSERT_TRUE(testkit::pumpPosted());
    EXPECT_EQ(chartGoods(), typed->id) << "the board's row was " << firstRow;
    EXPECT_EQ(QvContent::GetShare().goods_id, typed->id);
    EXPECT_FALSE(picker()->isVisible());
}

// Keys through Qt's platform input path, as a keyboard gives them: each
// key to the window that has the focus when it is pressed, found anew for
// every key (the spirit's box takes the focus as it opens), with Qt's
// shortcut and input-method handling on the way. Typed on the board and on
// the chart, every digit reaches the spirit and Enter opens the typed goods.
TEST_F(BoardTypingTest, KeysFromThePlatformReachTheSpiritOnTheBoardAndTheChart) {
    openTerminal();
    const testkit::world::World world(testkit::world::WorldConfig::small());
    std::vector<const testkit::world::Commodity*> codes;
    for (const auto& c : world.commodities())
        if (c.kind == testkit::world::Kind::AShare && c.code.size() == 6) codes.push_back(&c);
    ASSERT_GE(codes.size(), 2u);
    const auto typeAndEnter = [&](const testkit::world::Commodity& goods, const char* where) {
        SCOPED_TRACE(std::string(where) + ": " + goods.code);
        for (char c : goods.code) {
            ASSERT_NE(QGuiApplication::focusWindow(), nullptr) << "no window has the focus";
            plat::systemInput::keyClick(c);
        }
        ASSERT_TRUE(testkit::pumpUntil([&] {
            return picker() && picker()->isVisible() && picker()->input() == QString::fromStdString(goods.code).toStdWString();
        })) << "the spirit holds \"" << (picker() ? QString::fromStdWString(picker()->input()).toStdString() : "")
            << "\"" << (picker() && picker()->isVisible() ? ", shown" : ", hidden");
        ASSERT_TRUE(testkit::pumpUntil([&] { return !picker()->matches().empty(); }));
        plat::systemInput::keyClick(Qt::Key_Return);
        ASSERT_TRUE(testkit::pumpUntil([&] { return QvContent::GetShare().goods_id == goods.id; }))
            << "Enter did not open the typed goods";
        EXPECT_TRUE(testkit::pumpUntil([] { return !picker()->isVisible(); }));
    };
    // The board: its first list clicked, as a user gives it the focus.
    CGridCtrlEx* grid = board()->GetGridCtrl(0);
    plat::Rect cell;
    ASSERT_TRUE(grid->GetCellRect(grid->GetFixedRowCount(), 1, cell));
    QWidget* gridWidget = grid->nativeWidget();
    const QPoint at(cell.left + 4, cell.top + 4);
    plat::systemInput::clickAt(*gridWidget, at);
    ASSERT_TRUE(testkit::pumpUntil([&] { return page()->GetActiveContent() == board(); }));
    typeAndEnter(*codes.front(), "on the board");
    // The chart: F5 shows the typed goods' chart, which then takes the keys.
    plat::systemInput::keyClick(Qt::Key_F5);
    ASSERT_TRUE(testkit::pumpUntil([&] { return chartGoods() == codes.front()->id; }, std::chrono::seconds(20)));
    typeAndEnter(*codes.back(), "on the chart");
    EXPECT_TRUE(testkit::pumpUntil([&] { return chartGoods() == codes.back()->id; }, std::chrono::seconds(20)))
        << "the chart did not turn to the goods typed on it";
}

// Making the frame and filling the first page's board read nothing of the
// formula store; the keyboard spirit lists the formulas once it has loaded.
TEST_F(BoardTypingTest, TheBoardComesUpBeforeTheFormulaStoreLoads) {
    openTerminal();
    EXPECT_FALSE(storeLoadedBeforeBoard_) << "something on the way to the board loaded the store";
    EXPECT_TRUE(quantcore::storeLoaded());
    ASSERT_TRUE(testkit::pumpUntil([] { return !CInputSpirit::Match(L"MACD").empty(); }, std::chrono::seconds(10)))
        << "the spirit does not list the formulas loaded after the board";
    EXPECT_EQ(CInputSpirit::Match(L"MACD").front().kind, 1);
}

// A formula asked for before the store's turn to load (the frame's check
// of a formula name) loads it first and is found.
TEST_F(BoardTypingTest, AFormulaAskedForBeforeTheStoreLoadedIsFound) {
    const shell::CMainFrame::Hooks hooks = shell::CTalvorApp::FrameHooks(services_);
    ASSERT_FALSE(quantcore::storeLoaded());
    EXPECT_TRUE(hooks.view.formulaExists(L"MACD"));
    EXPECT_TRUE(quantcore::storeLoaded());
    EXPECT_FALSE(hooks.view.formulaExists(L"无此公式"));
}

// The "今日行情" page's links, as the browser pane posts them to the view:
// the group text goes to the formula engine's group manager (the hook the
// composition root fills), which names the group to the active chart; the
// cloud indicator link switches the chart's goods and shows the user's
// cloud formula "MACD(云)" in a pane.
TEST_F(BoardTypingTest, APagesIndicatorGroupAndCloudIndicatorReachTheChart) {
    openTerminal();
    typeFast({{Qt::Key_F5, QString()}});
    ASSERT_TRUE(testkit::pumpUntil([&] { return chartGoods() != 0; }, std::chrono::seconds(20))) << "F5 showed no chart";
    CK_Content* chart = findContent<CK_Content>(page());
    ASSERT_NE(chart, nullptr);
    // A click on the chart makes it the page's active content, as the user
    // picks the pane the page's links are for.
    const plat::Rect area = chart->get_Rect();
    QWidget* viewWidget = frame_->GetView()->nativeWidget();
    const QPointF at((area.left + area.right) / 2.0, area.top + (area.bottom - area.top) / 3.0);
    const QPointF global = viewWidget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewWidget, &press);
    QApplication::sendEvent(viewWidget, &release);
    ASSERT_TRUE(testkit::pumpUntil([&] { return page()->GetActiveContent() == chart; }));
    const plat::Handle view = frame_->GetView()->handle();

    const std::wstring group =
        L"{\"index_group_id\":\"G-TREND\",\"index_group_name\":\"趋势指标\",\"index_group_type\":1,\"fld_userid\":0,"
        L"\"fld_username\":\"\",\"stockid\":" + std::to_wstring(chartGoods()) +
        L",\"index_base\":{\"indexid\":5001,\"indexname\":\"MACD\",\"indexclass\":1},"
        L"\"index_attach\":{\"indexid\":5002,\"indexname\":\"KDJ\",\"indexclass\":1}}";
    ASSERT_TRUE(qvpanel::PostOwnedText(view, UM_QV3WMSGCOMING, group, 21));
    EXPECT_TRUE(testkit::pumpUntil([&] { return chart->get_groupName() == L"趋势指标"; }))
        << "the group did not reach the chart";

    // The user's cloud formula, as the data service's list puts it into
    // the formula tree.
    const CFormula* macd = CFormulaTree::instance()->GetFoumulaByName(L"MACD");
    ASSERT_NE(macd, nullptr);
    CFormula* cloud = macd->clone();
    cloud->set_name(L"MACD(云)");
    cloud->set_cloud(true);
    CFormulaTree::instance()->AddFormula(cloud);
    const auto paneNames = [&] {
        std::vector<std::wstring> names;
        for (const auto& pane : chart->panes()) names.push_back(pane->get_BlockName());
        return names;
    };
    const testkit::world::World world(testkit::world::WorldConfig::small());
    const testkit::world::Commodity* other = nullptr;
    for (const auto& c : world.commodities())
        if (c.kind == testkit::world::Kind::AShare && c.id != chartGoods()) other = &c;
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(qvpanel::PostOwnedText(view, UM_QV3WMSGCOMING, L"2#" + std::to_wstring(other->id) + L"#0#MACD", 22));
    EXPECT_TRUE(testkit::pumpUntil([&] {
        const auto names = paneNames();
        return chartGoods() == other->id && std::find(names.begin(), names.end(), L"MACD(云)") != names.end();
    })) << "the chart shows goods " << chartGoods();
    CFormulaTree::instance()->RemoveFormula(cloud);
    delete cloud;
}

// The page's other requests, as the browser pane posts them, each change
// what the user sees in the terminal as the program puts it together: a
// headline opens the news dialog (3), a name opens its goods' chart (5), a
// category link selects the main tab's page (8), with a text for it (15).
TEST_F(BoardTypingTest, APagesRequestsChangeWhatTheUserSees) {
    openTerminal();
    const plat::Handle view = frame_->GetView()->handle();
    const testkit::world::World world(testkit::world::WorldConfig::small());
    const testkit::world::Commodity* share = nullptr;
    for (const auto& c : world.commodities())
        if (c.kind == testkit::world::Kind::AShare && c.code.size() == 6 && share == nullptr) share = &c;
    ASSERT_NE(share, nullptr);
    const struct Request {
        int kind;
        std::wstring text;
        std::function<bool()> seen;
        const char* what;
    } requests[] = {
        {3, L"http://127.0.0.1:9/news/1",
         [&] {
             const QvHtmlDialog* news = webDialogs_.Dialog(shell::ViewWebDialogs::kNews);
             return news != nullptr && news->isVisible();
         },
         "the news dialog"},
        {5, L"1#" + plat::text::fromUtf8(share->code) + L"#" + std::to_wstring(share->market),
         [&] { return chartGoods() == share->id; }, "the goods' chart"},
        {8, L"1#1#0#0", [&] { return board() != nullptr && chartGoods() == 0; }, "the board page"},
        {15, L"1#2#资金流向",
         [&] { return board() == nullptr && list() != nullptr && QvContent::GetShare().text1 == L"资金流向"; },
         "the list page with the text"},
    };
    for (const Request& r : requests) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(qvpanel::PostOwnedText(view, UM_QV3WMSGCOMING, r.text, static_cast<std::uintptr_t>(r.kind)));
        EXPECT_TRUE(testkit::pumpUntil(r.seen, std::chrono::seconds(20)));
    }
    if (QvHtmlDialog* news = webDialogs_.Dialog(shell::ViewWebDialogs::kNews)) news->hide();
}

TEST_F(BoardTypingTest, EnterThenF5ShowsTheTypedCode) {
    typeCodeEnterAndF5(false);
}

TEST_F(BoardTypingTest, F5QueuedBehindEnterShowsTheTypedCode) {
    typeCodeEnterAndF5(true);
}

}  // namespace
