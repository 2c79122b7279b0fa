// The trading windows offscreen against the exchange double: the prompt
// strip, the login dialog with its picture, the order-entry panel placing
// orders through message boxes, log-off, and the demanded password change.
// The request thread lives as long as its process, so these scenarios run
// in child processes (SpotExchange.ScenariosPassInTheirOwnProcess).
#include "ui/spot_windows.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "conditions/condition_mgr.h"
#include "content/trade_content.h"
#include "facade/spot_trade_mgr.h"
#include "hostile_replies.h"
#include "http_server.h"
#include "live_scenario.h"
#include "pages/query_copies.h"
#include "panel/order_entry_rules.h"
#include "panel/price_input_rules.h"
#include "panel/spin_steps.h"
#include "panelmanager/content_factory.h"
#include "panelmanager/panel_content_data.h"
#include "panelmanager/qvnode.h"
#include "panelmanager/qvnodepanel.h"
#include "panelmanager/qvserialize.h"
#include "platform/system/ini_file.h"
#include "platform/system/system.h"
#include "platform/text/text.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message.h"
#include "protocol/operation_table.h"
#include "protocol/operations.h"
#include "spot_exchange.h"
#include "store/query_result.h"
#include "testkit/support/pump_events.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world_spot.h"
#include "transport/http_transport.h"
#include "transport/request_queue.h"
#include "ui/condition_dialog.h"
#include "ui/condition_pages.h"
#include "ui/holding_page.h"
#include "ui/input_spirit.h"
#include "ui/message_dialog.h"
#include "ui/modify_password_dialog.h"
#include "ui/order_log_dialog.h"
#include "ui/order_pages.h"
#include "ui/query_block.h"
#include "ui/qv_list_ctrl.h"
#include "ui/set_net_dialog.h"
#include "ui/settings_dialog.h"
#include "ui/sheet_pages.h"
#include "ui/spot_login_dialog.h"
#include "ui/trade_block.h"
#include "ui/ui_messages.h"
#include "ui/web_dialog.h"
#include "ui/window_tip.h"

namespace {

using spot::test::inScenarioChild;

// Never destroyed by the exit itself: the application ends after the tests.
plat::Application*& applicationSlot() {
    // A plain pointer has no destructor to run at exit. The function returns it by reference, so
    // that app() can fill it and the test environment can clear it.
    static plat::Application* application = nullptr;
    return application;
}

// Creates the application on the first call and returns the same one afterwards. The count, the
// name and the argument array are static because the application is given references to them and
// lives longer than this call.
plat::Application& app() {
    static int argc = 1;
    static char name[] = "spotcommodity_tests";
    static char* argv[] = {name, nullptr};
    // The announcement's web engine refuses its sandbox as root.
    static const bool flags = ::geteuid() != 0 || ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0) == 0;
    (void)flags;
    // The environment variable must be set before this line, as the web engine reads its flags
    // when it starts. The setenv above passes 0 for overwrite, so a value the user has set is
    // kept, and for a user other than root the variable is not touched.
    if (!applicationSlot()) applicationSlot() = new plat::Application(argc, argv);
    return *applicationSlot();
}

// The application ends after the last test, before the process exits: the
// announcement's web engine stops its threads only when the application
// ends, and left running they use the process's heap while exit tears it
// down (a passed scenario then died at exit now and then).
class EndApplicationAfterTheTests : public ::testing::Environment {
public:
    // Google Test runs this once after the last test. If no test needed an application the pointer
    // is null, and deleting null does nothing.
    void TearDown() override {
        delete applicationSlot();
        applicationSlot() = nullptr;
    }
};
// Registers the environment while the program's statics are initialised, ahead of the first test.
// Google Test owns the object and deletes it, so the pointer is kept only to give the registration
// a place to run.
[[maybe_unused]] ::testing::Environment* const kEndApplication =
    ::testing::AddGlobalTestEnvironment(new EndApplicationAfterTheTests);

// Lets the event loop run until the condition holds or the time is up. The condition is tried
// first, so one that is already met costs no wait. Tests here pump instead of sleeping, because
// replies reach the windows through this loop.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return done() || testkit::pumpEventsUntil(done, timeout);
}

// A successful login opens the announcement, and its browser's first start
// holds the event loop: the session's replies waiting behind it are shown
// only then. With a dozen of these processes at once on a loaded machine
// that start alone took 7 to 13 s, so the waits for the session's data give
// it room.
constexpr std::chrono::seconds kSessionShown{30};

// Runs a function from the event loop: inside a modal dialog's loop, once
// the dialog is shown.
class Later : public plat::Window {
public:
    // A one-pixel window whose sole purpose is to have a handle that messages can be posted to.
    Later() { create(nullptr, {0, 0, 1, 1}, plat::ws::Popup | plat::ws::Frameless); }
    ~Later() override { destroy(); }
    // Holds one function at a time: a second run() before the message is handled replaces the
    // first function. The message left over then finds nothing to call and goes to the base class.
    void run(std::function<void()> fn) {
        fn_ = std::move(fn);
        plat::post(handle(), plat::WM_USER + 1);
    }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_USER + 1 && fn_) {
            // The function is moved out and the member cleared before the call, so that the
            // function may itself call run() without its new entry being wiped afterwards.
            auto fn = std::move(fn_);
            fn_ = nullptr;
            fn();
            return 0;
        }
        return Window::handleMessage(m);
    }

private:
    std::function<void()> fn_;
};

// Uses localtime_r, which fills the caller's own structure, instead of localtime with its shared
// buffer.
std::tm toLocal(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

// Builds the path of a picture the tests save; the folder is fixed at compile time.
std::filesystem::path shot(const char* name) { return std::filesystem::path(SPOT_SHOT_DIR) / name; }

// The chart pane's part a trade content plays: it paints the facade into
// its window and passes clicks on.
class PaneHost : public plat::Window {
public:
    // Not owned. It is null until the fixture has a pane and again during teardown, so both
    // handlers check it.
    CSpotTrade_Mgr* facade = nullptr;
    plat::LResult handleMessage(plat::Message& m) override {
        switch (m.id) {
        case plat::WM_PAINT: {
            plat::Canvas& c = *paintCanvas();
            c.fillRect(clientRect(), plat::rgb(16, 19, 25));
            if (facade) facade->Paint(&c, clientRect());
            return 0;
        }
        case plat::WM_LBUTTONUP:
            if (facade) facade->OnLButtonUp(0, plat::pointFromLParam(m.lparam));
            return 0;
        default: return Window::handleMessage(m);
        }
    }
    // Destroys the window while the object is still a PaneHost; in the base destructor the
    // override of handleMessage would no longer be reached.
    ~PaneHost() override { destroy(); }
};

// Runs the real windows against the exchange double. A test opens the login with openLogin(),
// fills it with logIn(), and then pumps events until the panel is shown. The host plays the chart
// pane, the facade does the trading, and windows points at what the factory made. Message boxes
// never wait for a person: the installed answerer records the text and returns what answer
// decides.
class SpotWindowsLive : public ::testing::Test {
protected:
    void SetUp() override {
        if (!spot::test::runsHere()) GTEST_SKIP() << "runs in its own process (SpotExchange.ScenariosPassInTheirOwnProcess)";
        app();
        QueryResult::instance()->reset_for_test();
        // Prices move each second of the exchange clock: hold it inside one
        // second (each reading a millisecond later), so a price read from
        // the market data still crosses when the order arrives.
        exchange.setClock([ticks = std::make_shared<std::atomic<int>>(0)] {
            // The base is a whole second in milliseconds. Adding the tick modulo 1000 gives .000,
            // .001 and so on up to .999 and then starts again at .000, so the second itself never
            // changes.
            return std::int64_t{1765600000000} + ticks->fetch_add(1) % 1000;
        });
        exchange.install(server);
        ASSERT_TRUE(server.start());
        ini = plat::sys::programFolder() / "trade" / "spot.ini";
        std::filesystem::create_directories(ini.parent_path());
        // Written before the pane is created further down, since the pane takes its server from
        // this file.
        plat::sys::writePrivateProfileString(L"network", L"1", L"127.0.0.1:" + std::to_wstring(server.port()), ini);
        // The icon pictures come from the installed program; without the variable they are simply
        // not copied, while a picture missing from that folder makes copy_file throw.
        if (const char* bin = std::getenv("TALVOR_TEST_BIN"))
            for (const char* picture : {"spot.png", "spot_h.png"})
                std::filesystem::copy_file(std::filesystem::path(bin) / "trade" / picture, ini.parent_path() / picture,
                                           std::filesystem::copy_options::overwrite_existing);
        plat::sys::writePrivateProfileString(L"system", L"server_type", L"1", ini);
        // The plain pointer is taken before the ownership moves to the facade, so the tests can
        // reach the windows. It is valid as long as the facade keeps them.
        CSpotTrade_Mgr::set_windows_factory([this](CSpotTrade_Mgr& f, plat::Handle h) {
            auto w = std::make_unique<spot::SpotWindows>(f, h);
            windows = w.get();
            return std::unique_ptr<SpotTradeWindows>(std::move(w));
        });
        // The text is stored first and the answer asked second, both under the lock. An answer
        // function must therefore not call boxTexts(): the mutex is not recursive, and the thread
        // would wait for itself.
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            std::lock_guard guard(lock);
            boxes.push_back(info.text);
            return answer(info);
        });
        ASSERT_TRUE(host.create(nullptr, {0, 0, 1280, 260}, plat::ws::Frameless | plat::ws::Visible));
        // The host paints and clicks through the facade, so it gets the pointer before the first
        // paint or click a test triggers.
        host.facade = &facade;
        facade.create_SpotTrade(host.handle());
        facade.set_Rect(host.clientRect());
    }
    // The answerer and the hook may capture this fixture or locals of a test, so they are taken
    // back before those are gone. Waiting for the request thread keeps a late request from using
    // the folder while it is removed.
    void TearDown() override {
        if (!inScenarioChild()) return;
        plat::setMessageBoxAnswerer(nullptr);
        spot::setModalShownHook(nullptr);
        // Members are destroyed in reverse order, so the facade goes before the host. The host
        // must have let go of it by then, or a late paint would call into a destroyed object.
        host.facade = nullptr;
        testkit::waitFor([] { return spot::request_thread_idle(); });
        std::filesystem::remove_all(ini.parent_path());
    }

    // Returns a copy made under the lock, so callers can compare sizes and texts while further
    // boxes are added.
    std::vector<std::wstring> boxTexts() {
        std::lock_guard guard(lock);
        return boxes;
    }
    int seen(const std::string& operation) {
        const auto ops = exchange.operations();
        return static_cast<int>(std::count(ops.begin(), ops.end(), operation));
    }
    // Clicks the middle of the prompt strip as a user would and waits until the dialog is visible.
    // The login is not modal here, which is why the test can go on and operate its fields.
    CQvSpotLogin& openLogin() {
        host.invalidate(true);
        plat::send(host.handle(), plat::WM_LBUTTONUP, 0, plat::pointToLParam(facade.prompt_rect().center()));
        EXPECT_TRUE(windows && windows->loginDialog());
        CQvSpotLogin& login = *windows->loginDialog();
        EXPECT_TRUE(pumpUntil([&] { return login.isVisible(); }));
        return login;
    }
    // Fills the form and clicks. The code comes from the dialog's own expected value, which is GBK
    // text and has to be converted for the field. The click only starts the login: callers must
    // pump until the panel shows up.
    void logIn(CQvSpotLogin& login, const wchar_t* user) {
        login.accountEdit().setText(user);
        login.passwordEdit().setText(L"8888");
        login.codeEdit().setText(plat::text::fromGbk(login.expectedCode()));
        login.loginButton().click();
    }

    // The default confirms everything. Tests replace it to decline, or to answer Yes/No questions.
    std::function<int(const plat::MessageBoxInfo&)> answer = [](const plat::MessageBoxInfo&) { return plat::IDOK; };
    testkit::HttpServer server;
    testkit::spotx::SpotExchange exchange;
    std::filesystem::path ini;
    spot::SpotWindows* windows = nullptr;
    PaneHost host;
    CSpotTrade_Mgr facade;
    std::mutex lock;
    std::vector<std::wstring> boxes;
};

// The login opens in front of the terminal with the keyboard: the user
// types the account into it next, not into the window behind.
TEST_F(SpotWindowsLive, TheLoginTakesTheKeyboard) {
    ASSERT_TRUE(windows);
    CQvSpotLogin& login = openLogin();
    const auto inLogin = [&] {
        // The focus normally sits in a field inside the dialog, not on the dialog itself, so the
        // search climbs the parents until it meets the login or runs out of windows.
        plat::Window* focused = plat::Window::fromHandle(plat::Window::focus());
        while (focused && focused != &login) focused = focused->parent();
        return focused != nullptr;
    };
    EXPECT_TRUE(pumpUntil(inLogin)) << "the keyboard stayed with the window behind";
}

// Walks through one whole session: prompt, login, price choice, a refused and an accepted order,
// the closing view, the query window, a declined order and the log-off. The steps build on each
// other; the counts of boxes and of operations at the exchange show that each click did just what
// it should.
TEST_F(SpotWindowsLive, PromptLoginPanelOrdersAndLogOff) {
    ASSERT_TRUE(windows);
    ASSERT_TRUE(windows->panel());
    host.invalidate(true);
    plat::Application::processEvents();
    ASSERT_TRUE(host.grab().save(shot("spot_prompt_strip.png")));
    EXPECT_FALSE(windows->panelVisible());

    CQvSpotLogin& login = openLogin();
    EXPECT_FALSE(login.expectedCode().empty());
    EXPECT_FALSE(login.codeImage().isNull());
    EXPECT_EQ(login.codeImage().width(), 72);
    // The picture is kept in memory: no file of it is left to outlive the
    // dialog, in the private folder or where the program runs.
    for (const std::filesystem::path& folder :
         {plat::sys::runtimeFolder(), std::filesystem::current_path(), ini.parent_path().parent_path()})
        EXPECT_FALSE(std::filesystem::exists(folder / "capt.bmp")) << folder;
    login.accountEdit().setText(L"801");
    login.passwordEdit().setText(L"8888");
    ASSERT_TRUE(login.grab().save(shot("spot_login.png")));

    // A wrong code (a blank added) is refused here and sends nothing.
    const std::string firstCode = login.expectedCode();
    // The blank shows that the comparison is exact: no trimming takes place before the code is
    // compared.
    login.codeEdit().setText(plat::text::fromGbk(firstCode) + L" ");
    login.loginButton().click();
    EXPECT_EQ(boxTexts(), std::vector<std::wstring>{L"验证码不正确！"});
    EXPECT_EQ(seen("userlogin"), 0);

    logIn(login, L"801");
    ASSERT_TRUE(pumpUntil([&] { return windows->panelVisible() && !login.isVisible(); }));
    // The password must not stay in the hidden dialog after a successful login.
    EXPECT_TRUE(login.passwordEdit().text().empty());
    // Commodities and funds arrive as separate replies, so the wait asks for both; the info line
    // needs them.
    ASSERT_TRUE(pumpUntil([&] { return windows->panel()->commodityBox().count() > 0 && facade.get_FundInfo(); },
                          kSessionShown));
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"server_type", L"?", ini), L"1");
    // The announcement opens with the login and loads the exchange's page once.
    ASSERT_TRUE(windows->announcement());
    EXPECT_TRUE(pumpUntil([&] { return exchange.noticeRequests() == 1; }, kSessionShown));
    EXPECT_EQ(CShowWebDialog::noticeAddress("127.0.0.1:8080"), L"http://127.0.0.1:8080/notice.jsp");

    // The first commodity at the counter price; the info line tells how many
    // lots the funds open.
    CTrade_Block& panel = *windows->panel();
    panel.commodityBox().choose(0);
    const std::wstring code = spot::codeOfLine(panel.commodityBox().windowText());
    ASSERT_FALSE(code.empty());
    // Which price is meant is given by number: 3 is the offer and 2 the bid. The buttons below
    // need a price above 0, so the test waits for market data first.
    ASSERT_TRUE(pumpUntil([&] { return facade.get_priceBycode(code, 3) > 0; }));
    panel.resetButton().click();
    // The counter price is the other side's price: a buy takes the offer and a sell takes the bid.
    EXPECT_EQ(panel.buyPrice(), facade.get_priceBycode(code, 3));
    EXPECT_EQ(panel.sellPrice(), facade.get_priceBycode(code, 2));
    EXPECT_EQ(panel.infoLine().rfind(L"参考可订立量:", 0), 0u) << panel.infoLine();

    // The upper limit as price kind, then a price off the tick.
    // A click in the price box opens the kinds; a click on "涨停价" takes it.
    plat::send(panel.pricePicker().edit().handle(), plat::WM_LBUTTONDOWN, 0, plat::pointToLParam({5, 5}));
    CQvListCtrlDlg& drop = *panel.pricePicker().dropList;
    ASSERT_TRUE(drop.isVisible());
    ASSERT_TRUE(drop.grab().save(shot("spot_price_kinds.png")));
    // The list opens directly under the box, one pixel below its lower edge.
    EXPECT_EQ(drop.windowRect().top, panel.pricePicker().edit().windowRect().bottom + 1);
    // Rows are 20 high and start 5 below the top. Row 3 therefore covers 65 to 84, and the click
    // at 5 + 3 * 20 + 10 = 75 hits its middle.
    plat::send(drop.handle(), plat::WM_LBUTTONDOWN, 0, plat::pointToLParam({20, 5 + 3 * 20 + 10}));
    EXPECT_FALSE(drop.isVisible());
    EXPECT_EQ(panel.pricePicker().edit().text(), L"涨停价");
    EXPECT_EQ(panel.priceKind(), 3);
    EXPECT_EQ(panel.buyPrice(), facade.get_CommodityInfo(code)->SP_U);
    // A copy, so that the limits used in the checks stay the same when new commodity data arrives.
    const GoodsInfoRecord goods = *facade.get_CommodityInfo(code);
    // A price 1000 above the upper limit has to be refused. It may also miss the tick, so either
    // of the two refusal texts is accepted.
    panel.pricePicker().edit().setText(std::to_wstring(goods.SP_U + 1000));
    EXPECT_EQ(panel.buyPrice(), goods.SP_U + 1000);
    panel.volumeEdit().setText(L"2");
    panel.buyButton().click();
    ASSERT_FALSE(boxTexts().empty());
    const std::wstring refusal = boxTexts().back();
    EXPECT_TRUE(refusal.find(L"不能大于") != std::wstring::npos || refusal.find(L"不合法") != std::wstring::npos)
        << refusal;
    EXPECT_EQ(panel.focusedField(), 3005);

    // A buy at the counter price with the confirmation answered.
    panel.pricePicker().set_curSel(0);
    EXPECT_EQ(panel.pricePicker().edit().text(), L"对手价");
    panel.volumeEdit().setText(L"2");
    const std::size_t before = boxTexts().size();
    panel.buyButton().click();
    // Exactly one box more: the confirmation question, and no complaint before it or after it.
    ASSERT_EQ(boxTexts().size(), before + 1);
    EXPECT_NE(boxTexts().back().find(L"确定下委托单吗？"), std::wstring::npos);
    EXPECT_NE(boxTexts().back().find(L"买入"), std::wstring::npos);
    // A placed order clears the volume, so a second click cannot repeat it by accident. The
    // declined order further down keeps its volume.
    EXPECT_EQ(panel.volumeEdit().text(), L"0");
    ASSERT_TRUE(pumpUntil([&] { return seen("ordersubmit") == 1; }));

    // Closing type: the info line lists what can be transferred.
    panel.typeBox().choose(1);
    ASSERT_TRUE(pumpUntil([&] { return panel.infoLine().rfind(L"可转让", 0) == 0; }));
    panel.typeBox().choose(0);
    ASSERT_TRUE(pumpUntil([&] { return panel.infoLine().rfind(L"参考可订立量:", 0) == 0; }));
    // The query window left of the panel: eight tabs and the command icons.
    CQuery_Block& query = *windows->queryWindow();
    EXPECT_TRUE(query.isVisible());
    ASSERT_EQ(query.tabs().count(), 8);
    EXPECT_EQ(query.tabs().text(7), L"已触发的条件");
    EXPECT_EQ(query.stripWidth(), 80);
    EXPECT_EQ(query.geometryInParent().right, windows->panel()->geometryInParent().left);
    const plat::Rect icons = query.iconRect();
    // The 80 pixels of icons end 5 pixels before the right edge of the area and hold four icons of
    // 20 each. An offset of 25 lies in 20..39, which is icon 1.
    plat::send(query.handle(), plat::WM_MOUSEMOVE, 0, plat::pointToLParam({icons.right - 5 - 80 + 25, icons.top + 5}));
    EXPECT_EQ(query.hoveredIcon(), 1);
    ASSERT_TRUE(query.tip());
    EXPECT_TRUE(query.tip()->window()->isVisible());
    ASSERT_TRUE(host.grab().save(shot("spot_panel.png")));

    // A declined confirmation sends nothing.
    answer = [](const plat::MessageBoxInfo&) { return plat::IDCANCEL; };
    panel.volumeEdit().setText(L"1");
    panel.sellButton().click();
    EXPECT_EQ(panel.volumeEdit().text(), L"1");

    // "注销登录", the third icon, logs off.
    plat::send(query.handle(), plat::WM_LBUTTONUP, 0, plat::pointToLParam({icons.right - 5 - 80 + 45, icons.top + 5}));
    ASSERT_TRUE(pumpUntil([&] { return !windows->panelVisible() && !query.isVisible(); }));
    EXPECT_FALSE(QueryResult::instance()->get_logged_in());
    // Still the single buy from above: neither the refused price nor the declined sell has reached
    // the exchange.
    EXPECT_EQ(seen("ordersubmit"), 1);
}

// Buys three lots, closes them through the quick-order run, and follows the run in the order log
// until the fill is reported. The exchange must have seen two orders at the end, the buy and the
// closing sell.
TEST_F(SpotWindowsLive, QuickCloseSellsTheLineAndEndsOnItsFill) {
    CQvSpotLogin& login = openLogin();
    logIn(login, L"801");
    ASSERT_TRUE(pumpUntil([&] { return windows->panelVisible() && windows->panel()->commodityBox().count() > 0; },
                          kSessionShown));
    CTrade_Block& panel = *windows->panel();
    panel.commodityBox().choose(0);
    const std::wstring code = spot::codeOfLine(panel.commodityBox().windowText());
    ASSERT_TRUE(pumpUntil([&] { return facade.get_priceBycode(code, 3) > 0; }));
    panel.resetButton().click();
    panel.volumeEdit().setText(L"3");
    panel.buyButton().click();  // at the offer: filled at once
    ASSERT_TRUE(pumpUntil([&] { return seen("ordersubmit") == 1 && seen("my_weekorder_query") >= 2; }));

    // The line describes a holding as the holdings tab would pass it on: the code with 99 in front
    // and 3 bought lots. The run turns this into a sell of 3 that closes.
    spot::stTradeOrder line;
    line.CO_I = L"99" + code;
    line.BU_H = 3;
    // Without any line there is nothing to run, and the call reports false.
    EXPECT_FALSE(windows->startQuickOrders({}, facade.strip_rect(), 2));
    ASSERT_TRUE(windows->startQuickOrders({line}, facade.strip_rect(), 2));
    CShowOrderLog_Dlg& log = *windows->orderLog();
    EXPECT_TRUE(log.isVisible());
    EXPECT_EQ(log.button().text(), L"终止");
    // Seeing the order at the exchange is not enough: the run needs the order number from the
    // reply, because it finds its fill by that number.
    ASSERT_TRUE(pumpUntil([&] { return seen("ordersubmit") == 2 && log.run().watchedOrder() > 0; }));
    EXPECT_NE(log.logEdit().text().find(L"自动下单：" + code + L" 卖出 平仓 3手"), std::wstring::npos);
    EXPECT_NE(log.logEdit().text().find(L"下单完毕，委托号："), std::wstring::npos);

    // The heartbeat's fill notices finish the run.
    userloginOutput session;
    QueryResult::instance()->get_session(session);
    // Sends the heartbeat request by hand, with the name and the id of the current session, so the
    // test need not wait for the next regular one.
    send_sys_time_query(sysTimeRequestRec{session.NAME, 0, 0, session.RETCODE, false});
    ASSERT_TRUE(pumpUntil([&] { return log.run().finished(); }));
    EXPECT_EQ(log.button().text(), L"确定");
    EXPECT_NE(log.logEdit().text().find(L"已全部成交"), std::wstring::npos);
    ASSERT_TRUE(log.grab().save(shot("spot_order_log.png")));
    log.button().click();
    EXPECT_FALSE(log.isVisible());
    // The finished run and the click on its button have placed no further order.
    EXPECT_EQ(seen("ordersubmit"), 2);
}

// A list's notification as the list sends it when the user clicks a row.
void notifyRow(plat::Window& page, int list_id, std::int32_t code, int row, int column = 0) {
    // Only the fields a page needs are filled: the list's id, the notification code, the row and
    // the column.
    plat::NotifyItemActivate n;
    n.hdr.idFrom = static_cast<std::uintptr_t>(list_id);
    n.hdr.code = code;
    n.iItem = row;
    n.iSubItem = column;
    // The structure lives on this stack, so it has to be sent and not posted: the page must have
    // read it before this function returns.
    plat::send(page.handle(), plat::WM_NOTIFY, static_cast<plat::WParam>(list_id), reinterpret_cast<plat::LParam>(&n));
}

// Clears the selection of each row first, so that exactly the given rows are selected afterwards;
// an empty list clears the selection.
void selectRows(plat::ListView& list, std::initializer_list<int> rows) {
    for (int i = 0; i < list.itemCount(); ++i) list.setItemState(i, 0, plat::LVIS_SELECTED);
    for (int row : rows) list.setItemState(row, plat::LVIS_SELECTED, plat::LVIS_SELECTED);
}

// Places one order that fills and two that rest, then goes through the query tabs and checks that
// each shows them its own way. The order of the steps matters: the cancels reduce the resting
// orders from two to one, and the fill becomes the holding that the later tabs and the quick
// reverse work on.
TEST_F(SpotWindowsLive, QueryPagesFollowOrdersFillsAndHoldings) {
    // Cancels are asked with Yes/No; everything else with OK.
    answer = [](const plat::MessageBoxInfo& info) { return info.type & plat::MB_YESNO ? plat::IDYES : plat::IDOK; };
    // A pending condition (a time of day hours away) is listed for checking
    // right after the login.
    CCondition_Mgr& conditions = CCondition_Mgr::instance();
    ConditionRec later;
    later.t_code = L"AG01";
    // Kind 2 is a time condition, whose text is the time in seconds since 1970. Six hours ahead,
    // or 21600 seconds, it cannot fire during the test.
    later.cnd_idx = 2;
    later.idx_text = std::to_wstring(std::time(nullptr) + 6 * 3600);
    later.volume = 1;
    later.valid_idx = 1;
    conditions.add_Condition(later);
    // A value no list can have, so the check fails as well if the prompt was never shown.
    int promptRows = -1;
    // The prompt is modal and opens during the login. The hook has to close it, as otherwise the
    // test would stay in its loop.
    spot::setModalShownHook([&](plat::Dialog& dialog) {
        if (auto* prompt = dynamic_cast<CConditionPrompt_WarDlg*>(&dialog)) {
            promptRows = prompt->list().itemCount();
            prompt->endDialog(plat::IDOK);
        }
    });
    CQvSpotLogin& login = openLogin();
    logIn(login, L"801");
    ASSERT_TRUE(pumpUntil([&] { return windows->panelVisible() && windows->panel()->commodityBox().count() > 0; },
                          kSessionShown));
    EXPECT_EQ(promptRows, 1);
    conditions.delete_Condition(later.id);
    CTrade_Block& panel = *windows->panel();
    CQuery_Block& query = *windows->queryWindow();
    EXPECT_EQ(query.currentPage(), 0);
    EXPECT_TRUE(query.entrustPage().isVisible());
    EXPECT_FALSE(query.orderPage().isVisible());

    panel.commodityBox().choose(0);
    const std::wstring code = spot::codeOfLine(panel.commodityBox().windowText());
    ASSERT_TRUE(pumpUntil([&] { return facade.get_priceBycode(code, 3) > 0; }));
    const GoodsInfoRecord goods = *facade.get_CommodityInfo(code);
    // A buy of 3 at the offer fills at once; two buys at the lower limit rest.
    // The spins step the price by the commodity's tick and the volume by one.
    panel.resetButton().click();
    const double offer = panel.buyPrice();
    panel.priceSpin().button().step(1);
    // Prices are doubles, so the sum is compared with a small tolerance and not for equality.
    EXPECT_NEAR(panel.buyPrice(), offer + goods.SPREAD, 1e-9);
    EXPECT_EQ(panel.pricePicker().edit().text(), spot::spinText(offer + goods.SPREAD, panel.priceSpin().range()));
    panel.priceSpin().button().step(-1);
    EXPECT_NEAR(panel.buyPrice(), offer, 1e-9);
    panel.volumeEdit().setText(L"2");
    panel.volumeSpin().button().step(1);
    EXPECT_EQ(panel.volumeEdit().text(), L"3");
    panel.buyButton().click();
    // A tick of 0 would divide by zero in the next line, so 1 takes its place.
    const double step = goods.SPREAD > 0 ? goods.SPREAD : 1;
    // Rounds the lower limit up to the next multiple of the tick. With a tick of 5, a limit of 101
    // gives 20.2, then 21, then 105. The small subtraction keeps a limit that is already a
    // multiple in place: for 100 the quotient 20 stays 20 even if the division comes out slightly
    // above.
    const double low = std::ceil(goods.SP_D / step - 1e-9) * step;
    // The click clears the volume after each order, so the fields are filled again in each round.
    for (int i = 0; i < 2; ++i) {
        panel.pricePicker().edit().setText(std::to_wstring(low));
        panel.volumeEdit().setText(L"1");
        panel.buyButton().click();
    }
    ASSERT_TRUE(pumpUntil([&] { return seen("ordersubmit") == 3; }));
    // The heartbeat's fill notices bring the trades and the orders.
    userloginOutput session;
    QueryResult::instance()->get_session(session);
    send_sys_time_query(sysTimeRequestRec{session.NAME, 0, 0, session.RETCODE, false});

    // "委托": the two resting orders above, the fill below.
    CSpot_Entrust& entrust = query.entrustPage();
    ASSERT_TRUE(pumpUntil([&] {
        // Entering the page again in each round makes it take up what has arrived since; the wait
        // ends when both lists are as expected.
        query.change_currentPage(0);
        return entrust.workingList().itemCount() == 2 && entrust.fillList().itemCount() >= 1;
    }, std::chrono::seconds(20)));
    EXPECT_EQ(entrust.workingList().itemText(0, 3), code);
    EXPECT_EQ(entrust.workingList().itemText(0, 4), L"买入");
    EXPECT_EQ(entrust.workingList().itemText(0, 9), L"已委托");
    EXPECT_EQ(entrust.fillList().itemText(0, 4), code);
    EXPECT_EQ(entrust.fillList().itemText(0, 8), L"3");
    EXPECT_EQ(entrust.workingList().columnHeading(5), L"订立/转让");
    host.invalidate(true);
    plat::Application::processEvents();
    ASSERT_TRUE(host.grab().save(shot("spot_query_orders.png")));

    // "查委托": three orders; "可撤" keeps the two resting ones; ticking the
    // first and "撤单" cancels it after the question.
    query.change_currentPage(1);
    CQuery_Entrust& orders = query.orderPage();
    EXPECT_TRUE(orders.isVisible());
    EXPECT_EQ(query.tabs().curSel(), 1);
    // This tab lists orders whatever their state: the filled one and both resting ones.
    ASSERT_EQ(orders.list().itemCount(), 3);
    EXPECT_EQ(orders.list().itemText(0, 10).empty(), false);
    orders.cancellableRadio().click();
    ASSERT_EQ(orders.list().itemCount(), 2);
    EXPECT_EQ(orders.list().itemText(0, 10), L"已委托");
    // The button switches between ticking all rows and none, and its text names what the next
    // click will do.
    orders.tickAllButton().click();
    EXPECT_EQ(orders.tickAllButton().text(), L"全不选");
    EXPECT_TRUE(orders.list().check(0) && orders.list().check(1));
    orders.tickAllButton().click();
    EXPECT_EQ(orders.tickAllButton().text(), L"全选");
    EXPECT_FALSE(orders.list().check(0) || orders.list().check(1));
    // One tick gives one question and one cancel; the other resting order is left for the
    // double-click below.
    orders.list().setCheck(0, true);
    const std::size_t boxesBefore = boxTexts().size();
    orders.cancelButton().click();
    ASSERT_EQ(boxTexts().size(), boxesBefore + 1);
    ASSERT_TRUE(pumpUntil([&] { return seen("ordercancel") == 1; }));

    // A double-click on the other working order of "委托" cancels it too.
    query.change_currentPage(0);
    // The cancelled order has to be gone from the list first, so that row 0 is certain to be the
    // one still working.
    ASSERT_TRUE(pumpUntil([&] {
        query.change_currentPage(0);
        return entrust.workingList().itemCount() == 1;
    }, std::chrono::seconds(20)));
    selectRows(entrust.workingList(), {0});
    // 3034 is the control id of the list of working orders and 3035 that of the fills; the page
    // tells its two lists apart by them.
    notifyRow(entrust, 3034, plat::NM_DBLCLK, 0);
    ASSERT_TRUE(pumpUntil([&] { return seen("ordercancel") == 2; }));
    // A double-click on the opening fill pre-fills the closing sell.
    selectRows(entrust.fillList(), {0});
    notifyRow(entrust, 3035, plat::NM_DBLCLK, 0);
    // The double-click only prepares the order: it sets the volume of the fill and the closing
    // type, and leaves the sending to the user.
    EXPECT_EQ(panel.volumeEdit().text(), L"3");
    EXPECT_EQ(panel.typeIndex(), 1);

    // "查成交": the fill, and nothing with the closing filter.
    query.change_currentPage(2);
    CQuery_Trade& trades = query.tradePage();
    ASSERT_GE(trades.list().itemCount(), 1);
    EXPECT_EQ(trades.list().itemText(0, 3), code);
    // The third radio keeps the closing trades. So far there has been an opening buy and nothing
    // else, so the list is empty.
    trades.radio(2).click();
    EXPECT_EQ(trades.list().itemCount(), 0);

    // "查订货": the detail lots, then the summary of the one holding.
    const int holdingQueries = seen("holding_query");
    query.change_currentPage(3);
    EXPECT_TRUE(pumpUntil([&] { return seen("holding_query") > holdingQueries; }));
    CQuery_TradeOrder& holdings = query.holdingPage();
    ASSERT_TRUE(pumpUntil([&] { return !holdings.lines().empty(); }));
    // Mode 1 is the list of single lots and mode 0 the summary. The quick reverse button is shown
    // in the first and hidden in the second.
    EXPECT_EQ(holdings.mode(), 1);
    EXPECT_EQ(holdings.list().itemText(0, 0), code);
    EXPECT_EQ(holdings.list().itemText(0, 2), L"3");
    EXPECT_EQ(holdings.list().itemText(0, 3), L"买入");
    EXPECT_TRUE(holdings.quickReverseButton().isVisible());
    holdings.summaryRadio().click();
    EXPECT_EQ(holdings.mode(), 0);
    EXPECT_EQ(holdings.list().columnCount(), spot::kSummaryColumns);
    EXPECT_FALSE(holdings.quickReverseButton().isVisible());
    ASSERT_EQ(holdings.list().itemCount(), 1);  // one holding: no total line
    EXPECT_EQ(holdings.list().itemText(0, 2), L"3");
    // Quick reverse without a line asks for one; with the line the order log starts.
    const int boxesNow = static_cast<int>(boxTexts().size());
    // Command 3 is the quick reverse. With no line selected it must ask for one and start nothing.
    query.do_command(3);
    ASSERT_EQ(static_cast<int>(boxTexts().size()), boxesNow + 1);
    EXPECT_EQ(boxTexts().back(), L"请选中一行持仓单！！");
    selectRows(holdings.list(), {0});
    // Selected lines are read back from the list as the quick orders use them; BU_H holds the
    // three bought lots.
    std::vector<spot::stTradeOrder> selected;
    query.get_selectedHolding(selected);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].BU_H, 3);
    host.invalidate(true);
    plat::Application::processEvents();
    ASSERT_TRUE(host.grab().save(shot("spot_query_holdings.png")));

    // "资金信息" and "商品信息".
    query.change_currentPage(4);
    CQuery_Fund& fund = query.fundPage();
    EXPECT_EQ(fund.list().itemCount(), spot::kFundRows);
    EXPECT_EQ(fund.list().itemText(9, 3), L"99.99999%");
    EXPECT_EQ(fund.list().itemText(0, 1), facade.get_FundInfo()->FI);
    query.change_currentPage(5);
    CQuery_Commodity& sheet = query.commodityPage();
    ASSERT_FALSE(sheet.current().empty());
    EXPECT_EQ(sheet.list().itemText(0, 1), facade.get_CommodityInfo(sheet.current())->CO_I);
    EXPECT_EQ(sheet.list().itemText(1, 0), L"商品名称");
    host.invalidate(true);
    plat::Application::processEvents();
    ASSERT_TRUE(host.grab().save(shot("spot_query_commodity.png")));

    // The quick reverse runs from the holdings tab with its selected line.
    query.change_currentPage(3);
    // The selection is made again after the tab has been changed, since opening the tab may
    // rebuild the list.
    selectRows(holdings.list(), {0});
    EXPECT_TRUE(query.reverse_Order());
    ASSERT_TRUE(windows->orderLog());
    EXPECT_TRUE(windows->orderLog()->isVisible());
    // Three orders came before, so a fourth shows that the run has started. It is then ended by
    // its button, so that it sends nothing more.
    ASSERT_TRUE(pumpUntil([&] { return seen("ordersubmit") >= 4; }));
    windows->orderLog()->button().click();  // "终止"
}

// A page window holding one content: paints it and counts the requests to
// show the trade pane.
class PageHost : public plat::Window {
public:
    // Not owned. The test sets it to null before it deletes the content, so that a late paint
    // finds nothing to call.
    QvContent* content = nullptr;
    // Counts the messages and does not act on them, so the test can see how often the pane asked
    // to be shown.
    int showTradePanel = 0;
    plat::LResult handleMessage(plat::Message& m) override {
        switch (m.id) {
        case plat::WM_PAINT: {
            plat::Canvas& c = *paintCanvas();
            c.fillRect(clientRect(), plat::rgb(16, 19, 25));
            if (content) content->Paint(&c, clientRect());
            return 0;
        }
        case UM_SHOWTRADEPANEL: ++showTradePanel; return 0;
        default: return Window::handleMessage(m);
        }
    }
    ~PageHost() override { destroy(); }
};

// Drives the trading pane the way a page does: made by name, created on a window, given goods by
// sharing and by link, and sent quick orders and mouse messages. The installed page is then loaded
// to show that the pane can also be restored from a file.
TEST_F(SpotWindowsLive, TradeContentHostsTheStripFollowsTheGoodsAndPlacesQuickOrders) {
    CQvSpotLogin& login = openLogin();
    logIn(login, L"801");
    // Two commodities are needed, so that a change from one to the other can be seen.
    ASSERT_TRUE(pumpUntil([&] { return windows->panelVisible() && windows->panel()->commodityBox().count() > 1; },
                          kSessionShown));
    const std::wstring first = spot::codeOfLine(windows->panel()->commodityBox().text(0));
    const std::wstring second = spot::codeOfLine(windows->panel()->commodityBox().text(1));
    // Translates the page's goods ids into commodity codes: 7 and 8 are known, and another id
    // gives an empty code. The lookup captures locals of this test, so it is removed again at the
    // end.
    Trade_Content::set_goods_lookup([&](std::uint32_t id) {
        return id == 7 ? first : id == 8 ? second : std::wstring();
    });

    PageHost page;
    ASSERT_TRUE(page.create(nullptr, {0, 0, 1280, 260}, plat::ws::Frameless | plat::ws::Visible));
    std::unique_ptr<QvContent> made(qvpanel::createContent("Trade_Content"));
    auto* content = dynamic_cast<Trade_Content*>(made.get());
    ASSERT_TRUE(content);
    EXPECT_EQ(content->get_ContentType(), 7);
    // A failed creation without a parent must leave the object usable, as the next line creates it
    // properly.
    EXPECT_FALSE(content->Create(nullptr));
    ASSERT_TRUE(content->Create(&page));
    page.content = content;
    // The pane is as high as the order panel.
    EXPECT_EQ(content->GetFixedHeight(), CTrade_Block::kSize.cy);
    content->SetRect({0, 0, 1280, 260});

    // The page's goods reach the strip unless the pane is passive; a link
    // message reaches it either way.
    QvContent::SetShare(QvShare{7, 0});
    content->fetchgoodsdata({});
    EXPECT_EQ(content->strip()->get_CommodityCode(), first);
    // A passive pane ignores the shared goods: id 8 is shared, but the strip keeps the first code.
    content->properties().Passive = true;
    QvContent::SetShare(QvShare{8, 0});
    content->fetchgoodsdata({});
    EXPECT_EQ(content->strip()->get_CommodityCode(), first);
    // Id 0 is unknown to the lookup and gives an empty code, which must not replace the one in the
    // strip.
    content->RecvLinkInfo({0, 0});
    EXPECT_EQ(content->strip()->get_CommodityCode(), first);
    content->RecvLinkInfo({8, 0});
    EXPECT_EQ(content->strip()->get_CommodityCode(), second);

    // Quick orders from the single-stock panel: price in hundredths, title
    // 44 sells, 54 buys, another title orders nothing; each shows the pane.
    answer = [](const plat::MessageBoxInfo&) { return plat::IDCANCEL; };
    struct Case {
        plat::WParam title;
        const wchar_t* side;
    } cases[] = {{44, L"卖出"}, {54, L"买入"}, {7, nullptr}};
    for (const Case& c : cases) {
        const std::size_t before = boxTexts().size();
        // The second value is the price in hundredths: 1234 is shown as 12.34. The result is -1
        // for each title, whether it leads to an order or not.
        EXPECT_EQ(content->DealCustomizedMessage(UM_QUICKORDER, {c.title, 1234}), -1);
        if (!c.side) {
            EXPECT_EQ(boxTexts().size(), before);
            continue;
        }
        ASSERT_EQ(boxTexts().size(), before + 1);
        EXPECT_NE(boxTexts().back().find(L"商品价格： 12.34"), std::wstring::npos) << boxTexts().back();
        EXPECT_NE(boxTexts().back().find(c.side), std::wstring::npos) << boxTexts().back();
        EXPECT_NE(boxTexts().back().find(second), std::wstring::npos) << boxTexts().back();
    }
    // Three requests for three messages: even title 7, which orders nothing, brings the pane up.
    // They arrive through the event loop, so the test pumps for them.
    EXPECT_TRUE(pumpUntil([&] { return page.showTradePanel == 3; }));
    // Another message number is not handled, although its values would make a valid sell.
    EXPECT_EQ(content->DealCustomizedMessage(UM_QUICKORDER + 1, {44, 1234}), -1);
    EXPECT_EQ(seen("ordersubmit"), 0);

    // Clicks inside the pane are its own; outside they are left to others.
    WINDOWS_MSG inside, outside;
    inside.x = 20;
    inside.y = 20;
    outside.x = 20;
    outside.y = 400;
    // For these three codes 0 means the pane has taken the click and -1 that others may have it. y
    // = 400 is outside, as the pane ends at 260. Code 45003 below is not taken even inside.
    for (int code : {45001, 45002, 45007}) {
        EXPECT_EQ(content->DealStandardMessage(code, inside), 0) << code;
        EXPECT_EQ(content->DealStandardMessage(code, outside), -1) << code;
    }
    EXPECT_EQ(content->DealStandardMessage(45003, inside), -1);

    page.invalidate(true);
    plat::Application::processEvents();
    ASSERT_TRUE(page.grab().save(shot("spot_trade_content.png")));
    // Detached before it is deleted, because the page paints whatever this pointer names.
    page.content = nullptr;
    made.reset();

    // The installed page: a K-line pane above the trading pane, both framed.
    const char* bin = std::getenv("TALVOR_TEST_BIN");
    ASSERT_TRUE(bin);
    PageHost pageHost;
    ASSERT_TRUE(pageHost.create(nullptr, {0, 0, 1280, 720}, plat::ws::Frameless | plat::ws::Visible));
    {
        // The block ends the layout, with the panes it has loaded, while its window and the goods
        // lookup are still there.
        QvNodePanel layout(&pageHost, false);
        QvSerialize archive((std::filesystem::path(bin) / "trade" / "spot_trade.pag").string(), 0);
        ASSERT_TRUE(archive.IsOK());
        ASSERT_TRUE(layout.Serialize(archive));
        const std::vector<QvNode*> leaves = layout.GetLeafNodes();
        // The order of the leaves matters for what follows: the chart is first and the trading
        // pane second.
        ASSERT_EQ(leaves.size(), 2u);
        ASSERT_TRUE(leaves[0]->GetContent());
        auto* pane = dynamic_cast<Trade_Content*>(leaves[1]->GetContent());
        ASSERT_TRUE(pane);
        EXPECT_TRUE(pane->get_border());
        EXPECT_FALSE(pane->properties().Passive);
        EXPECT_TRUE(pane->strip());
    }
    // The lookup refers to locals of this test and must not be called once they are gone.
    Trade_Content::set_goods_lookup(nullptr);
}

// Thousands of rows of one commodity: 2,000 holdings, 2,000 of today's
// trades and 2,000 filled orders all numbered alike once paired every row
// with every row on this thread. Each page now shows at once, every trade
// split off once and every fill listed once; past the bound a page shows
// the first lines and its caption says how many there are.
TEST_F(SpotWindowsLive, ThousandsOfRowsOfOneCommodityShowAtOnceAndBounded) {
    CQvSpotLogin& login = openLogin();
    logIn(login, L"801");
    ASSERT_TRUE(pumpUntil([&] { return windows->panelVisible() && windows->panel()->commodityBox().count() > 0; },
                          kSessionShown));
    CQuery_Block& query = *windows->queryWindow();
    const std::string code = "99" + testkit::world::spotContracts().front().code;
    const std::wstring shown = plat::text::fromUtf8(testkit::world::spotContracts().front().code);
    constexpr int kRows = 2000;
    // The prepared replies must be in place before the requests are sent, because each answers the
    // next request of its name. Both get the same 77, so that orders and trades refer to each
    // other.
    exchange.answerNextWithBody("querytrade", testkit::spotx::manyTrades(code, kRows, 77));
    exchange.answerNextWithBody("my_weekorder_query", testkit::spotx::manyOrders(code, kRows, 77));
    userloginOutput session;
    QueryResult::instance()->get_session(session);
    send_querytrade(idRequestRec{session.NAME, 0, session.RETCODE});
    orderQueryRec week;
    week.user_id = session.NAME;
    week.session_id = session.RETCODE;
    send_order_query(week, "my_weekorder_query");
    // Waits for the data in the store and not yet for a page, so that the timing below measures
    // the page alone.
    ASSERT_TRUE(pumpUntil([&] { return facade.get_AllTradeOrder()->list.size() == kRows; }, std::chrono::seconds(30)));

    // "委托": each fill once, however many orders carry its number.
    CSpot_Entrust& entrust = query.entrustPage();
    ASSERT_TRUE(pumpUntil([&] { return facade.get_All_Entrust()->list.size() == kRows; }, std::chrono::seconds(30)));
    auto start = std::chrono::steady_clock::now();
    query.change_currentPage(0);
    // Five seconds is far more than a page needs, yet little for pairing 2,000 rows with 2,000;
    // the bound catches the kind of work, not small changes in speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(entrust.fillList().itemCount(), kRows);
    EXPECT_EQ(entrust.paintedText(1), L"已成交委托");

    // "查订货", detail: the trades split off the first holding once; the
    // other holdings show as they are.
    // The holding query the tab sends gets the hostile reply.
    ASSERT_TRUE(pumpUntil([] { return spot::request_thread_idle(); }));
    exchange.answerNextWithBody("holding_query", testkit::spotx::manyHoldings(code, kRows));
    CQuery_TradeOrder& holdings = query.holdingPage();
    query.change_currentPage(3);
    // One line more than there are holdings, because the list ends with a line of totals.
    ASSERT_TRUE(pumpUntil([&] { return holdings.lines().size() == kRows + 1; }, std::chrono::seconds(30)));
    start = std::chrono::steady_clock::now();
    // Rebuilt once more by hand, so that the time counts neither the transfer nor the parsing of
    // the reply.
    holdings.rebuild();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(holdings.mode(), 1);
    EXPECT_EQ(holdings.list().itemCount(), kRows + 1);
    // The rows are numbered from 0, so index 2000 is the line after the last holding: the total.
    EXPECT_EQ(holdings.list().itemText(kRows, 1), L"共" + std::to_wstring(kRows) + L"条");
    EXPECT_EQ(holdings.list().itemText(kRows, 2), std::to_wstring(kRows)) << "one lot each";
    EXPECT_EQ(holdings.list().itemText(0, 0), shown);
    EXPECT_EQ(holdings.paintedText(0), L"订货查询");

    // Past the bound: the summary of 12,000 holdings shows the first lines
    // and the total of all, and the caption tells.
    constexpr int kMany = 12000;
    exchange.answerNextWithBody("holding_query", testkit::spotx::manyHoldings(code, kMany));
    holdings.summaryRadio().click();
    holdings.refreshButton().click();
    // The bound is 10,000, so 10,001 lines appear for 12,000 holdings: the first 10,000 and the
    // total. The total still counts all 12,000, so the cut changes the display and not the sum.
    ASSERT_TRUE(pumpUntil([&] { return holdings.lines().size() == spot::kMaxShownLines + 1; }, std::chrono::seconds(30)));
    const int total = static_cast<int>(spot::kMaxShownLines);
    EXPECT_EQ(holdings.list().itemCount(), total + 1);
    EXPECT_EQ(holdings.list().itemText(total, 1), L"共12000条");
    EXPECT_EQ(holdings.list().itemText(total, 2), L"12000");
    EXPECT_EQ(holdings.paintedText(0), L"订货查询（共12000条，仅显示10000条）");
    // Scrolls down to the line of totals, so that it is in the picture.
    holdings.list().ensureVisible(total);
    host.invalidate(true);
    plat::Application::processEvents();
    ASSERT_TRUE(host.grab().save(shot("spot_query_holdings_bounded.png")));
}

// An exchange that does not answer: the buy click returns at once, the
// order's unknown state is told; with a transfer held, the refresh button
// still returns at once however often it is clicked, and the user is told
// the exchange does not answer.
TEST_F(SpotWindowsLive, SilentExchangeLeavesTheWindowsFreeAndTellsEveryFailure) {
    CQvSpotLogin& login = openLogin();
    logIn(login, L"801");
    ASSERT_TRUE(pumpUntil([&] { return windows->panelVisible() && windows->panel()->commodityBox().count() > 0; },
                          kSessionShown));
    // Requests left over from the login have to be finished, or the short timeout set below would
    // hit them instead of the order.
    ASSERT_TRUE(pumpUntil([] { return spot::request_thread_idle(); }));
    CTrade_Block& panel = *windows->panel();
    panel.commodityBox().choose(0);
    const std::wstring code = spot::codeOfLine(panel.commodityBox().windowText());
    ASSERT_TRUE(pumpUntil([&] { return facade.get_priceBycode(code, 3) > 0; }));

    // The order's transfer times out: its state is unknown.
    spot::set_transfer_timeout_ms(300);
    // Raises the limit again as soon as the order's outcome is announced, so that the requests
    // after it have time enough. The scoped connection removes the slot when the test ends.
    boost::signals2::scoped_connection relax = QueryResult::instance()->connect([](int kind) {
        if (kind == kOrderSubmit) spot::set_transfer_timeout_ms(20000);
    });
    exchange.delayNext("ordersubmit", std::chrono::milliseconds(900));
    panel.resetButton().click();
    panel.volumeEdit().setText(L"1");
    auto start = std::chrono::steady_clock::now();
    panel.buyButton().click();
    // The wait must happen on the request thread: the click just queues the order and comes back.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Searches the recorded boxes for a part of a text, wherever it comes in the order of the
    // boxes.
    const auto told = [&](const wchar_t* words) {
        for (const auto& text : boxTexts())
            if (text.find(words) != std::wstring::npos) return true;
        return false;
    };
    ASSERT_TRUE(pumpUntil([&] { return told(L"委托状态未知"); }, std::chrono::seconds(20)));
    ASSERT_TRUE(pumpUntil([] { return spot::request_thread_idle(); }, std::chrono::seconds(20)));

    // A held transfer: the clicks queue and return; the full queue is told.
    const auto hold = std::chrono::seconds(6);
    exchange.delayNext("", hold);
    facade.request_Holding();
    // Busy with an empty queue means the request has been taken out and is in its transfer. Clicks
    // made from now on have to queue behind it.
    ASSERT_TRUE(pumpUntil([] { return !spot::request_thread_idle() && spot::pending_requests().empty(); }));
    CQuery_TradeOrder& holdings = windows->queryWindow()->holdingPage();
    start = std::chrono::steady_clock::now();
    // Far more clicks than the queue takes: the surplus is refused at once, and the refusal is
    // what the user is told.
    for (int i = 0; i < 200; ++i) holdings.refreshButton().click();
    // Half of the six seconds: had a single click waited for the held transfer, the loop would
    // have taken longer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, hold / 2) << "no click waited for the held transfer";
    ASSERT_TRUE(pumpUntil([&] { return told(L"长时间没有应答"); }));
    // The queued queries are still sent after the held one, so the thread gets up to a minute to
    // finish them before the teardown.
    EXPECT_TRUE(pumpUntil([] { return spot::request_thread_idle(); }, std::chrono::seconds(60)));
}

// Changes the password from the settings dialog. Unlike the dialog demanded at login, this page is
// part of a larger one and stays open after the change.
TEST_F(SpotWindowsLive, SettingsPasswordPageChangesThePasswordAndStays) {
    CQvSpotLogin& login = openLogin();
    logIn(login, L"801");
    ASSERT_TRUE(pumpUntil([&] { return windows->panelVisible(); }));
    bool changed = false;
    spot::setModalShownHook([&](plat::Dialog& dialog) {
        auto* settings = dynamic_cast<CTrade_SettingDlg*>(&dialog);
        if (!settings) return;
        settings->tabs().choose(1);
        CModifyPassword& page = *settings->passwordPage();
        EXPECT_EQ(settings->tabs().curSel(), 1);
        page.oldEdit().setText(L"8888");
        page.newEdit().setText(L"1357");
        page.confirmEdit().setText(L"1357");
        page.okButton().click();
        // Pumps inside the modal dialog's own loop until the exchange has seen the request and the
        // page has emptied its old-password field, its sign of success. The result is kept, as the
        // check is made after the dialog has closed.
        changed = pumpUntil([&] { return seen("change_password") == 1 && page.oldEdit().text().empty(); });
        settings->endDialog(plat::IDOK);
    });
    CTrade_SettingDlg settings(&facade);
    EXPECT_EQ(settings.runModal(&host), plat::IDOK);
    EXPECT_TRUE(changed);
    const auto texts = boxTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"密码修改成功！！"), texts.end());
}

// The account 802 is one for which the exchange demands a new password. The form opens during the
// login, and after the change the program logs in again by itself without the user typing
// anything.
TEST_F(SpotWindowsLive, DemandedPasswordChangeLogsInAgainWithTheNewPassword) {
    int asked = 0;
    spot::setModalShownHook([&](plat::Dialog& dialog) {
        auto* form = dynamic_cast<CModifyPassword*>(&dialog);
        if (!form) return;
        ++asked;
        form->oldEdit().setText(L"8888");
        form->newEdit().setText(L"4321");
        form->confirmEdit().setText(L"4321");
        // The click is posted and not made directly, so it is handled by the form's modal loop
        // after this hook has returned.
        plat::post(form->handle(), plat::WM_COMMAND, plat::makeCommandWParam(plat::IDOK, plat::BN_CLICKED),
                   static_cast<plat::LParam>(form->okButton().handle()));
    });
    CQvSpotLogin& login = openLogin();
    logIn(login, L"802");
    ASSERT_TRUE(pumpUntil([&] { return windows->panelVisible() && !login.isVisible(); }));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QueryResult::instance()->get_logged_in());
    EXPECT_EQ(seen("change_password"), 1);
    // One login with the old password, which brought up the demand, and a second one with the new
    // password.
    EXPECT_EQ(seen("userlogin"), 2);
    userloginInput credentials;
    QueryResult::instance()->get_credentials(credentials);
    // The stored credentials must hold the new password, as requests that use them later would
    // otherwise fail.
    EXPECT_EQ(credentials.PASSWORD, L"4321");
}

// Cancelling the demanded change is not a way in: the user is told, the session is logged off, and
// the panel stays hidden.
TEST_F(SpotWindowsLive, RefusedPasswordChangeLogsOff) {
    spot::setModalShownHook([&](plat::Dialog& dialog) {
        if (auto* form = dynamic_cast<CModifyPassword*>(&dialog)) form->endDialog(plat::IDCANCEL);
    });
    CQvSpotLogin& login = openLogin();
    logIn(login, L"802");
    ASSERT_TRUE(pumpUntil([&] { return seen("userlogoff") == 1; }));
    const auto texts = boxTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"您没有修改密码！系统将注销！"), texts.end());
    EXPECT_FALSE(windows->panelVisible());
}

// ---- Dialogs without the exchange ---------------------------------------------

class SpotDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            boxes.push_back(info.text);
            return plat::IDOK;
        });
    }
    // Both functions outlive a test unless they are taken back, and they capture this fixture or
    // locals of the test.
    void TearDown() override {
        plat::setMessageBoxAnswerer(nullptr);
        spot::setModalShownHook(nullptr);
    }
    std::vector<std::wstring> boxes;
};

// Operates the settings page from the hook while runModal is waiting, and checks the facade
// afterwards. The facade has no windows, so the values are seen to arrive in its fields directly.
TEST_F(SpotDialogs, TradingSettingsChangeTheFacadeAtOnce) {
    CSpotTrade_Mgr facade;
    facade.name_ordertype = 1;
    facade.makesure_open = 1;
    facade.default_ordernum = 1;
    std::wstring captionAfterSwitch;
    spot::setModalShownHook([&](plat::Dialog& dialog) {
        auto* settings = dynamic_cast<CTrade_SettingDlg*>(&dialog);
        if (!settings) return;
        CTradeSetting& page = *settings->tradePage();
        EXPECT_EQ(page.closeModeCaption(), L"转让方式");
        EXPECT_EQ(page.closeModeRadio(0).text(), L"不指定转让");
        EXPECT_TRUE(page.wordingRadio(1).isChecked());
        EXPECT_EQ(page.quantityEdit().text(), L"1");
        // Choosing the other wording renames the caption and the radio texts at once, from 转让 to
        // 平仓.
        page.wordingRadio(0).click();
        captionAfterSwitch = page.closeModeCaption();
        EXPECT_EQ(page.closeModeRadio(1).text(), L"指定时间平仓");
        page.confirmBox().click();  // untick
        page.quantityEdit().typeText(L"5");
        page.quickBox().click();  // a tick that changes no setting
        page.closeModeRadio(0).click();
        EXPECT_TRUE(page.wordingRadio(0).isChecked()) << "the two radio groups stay apart";
        EXPECT_TRUE(boxes.empty());
        // An empty quantity is refused as soon as the text changes, not when the dialog closes.
        page.quantityEdit().setText(L"");
        EXPECT_EQ(boxes, std::vector<std::wstring>{L"请输入一个整数。"});
        page.quantityEdit().setText(L"15");
        EXPECT_TRUE(settings->grab().save(shot("spot_settings.png")));
        settings->endDialog(plat::IDOK);
    });
    CTrade_SettingDlg settings(&facade);
    EXPECT_EQ(settings.runModal(nullptr), plat::IDOK);
    EXPECT_EQ(captionAfterSwitch, L"平仓方式");
    EXPECT_EQ(facade.name_ordertype, 0);
    EXPECT_EQ(facade.makesure_open, 0);
    // Nothing on the page has touched this setting, so it still has its default.
    EXPECT_EQ(facade.makesure_openfail, 1);
    EXPECT_EQ(facade.close_mode, 0);
    EXPECT_EQ(facade.default_ordernum, 15);
}

// The checks run in a fixed order: old password, new password, then the comparison. The second
// case has an empty new password and a different confirmation and is told about the missing one;
// the third shows that upper and lower case count as different.
TEST_F(SpotDialogs, PasswordFormRefusesIncompleteInputWithoutSending) {
    userloginOutput session;
    session.NAME = L"801";
    session.RETCODE = 7;
    struct Case {
        const wchar_t *old, *fresh, *confirm, *message;
    } cases[] = {{L"", L"1", L"1", L"没有填写旧密码！！"},
                 {L"8888", L"", L"x", L"没有填写新密码！！"},
                 {L"8888", L"abc", L"ABC", L"两次输入的新密码不一致！！"}};
    for (const Case& c : cases) {
        boxes.clear();
        // Set at the end of the hook, so a form that never appeared cannot pass as a success.
        bool checked = false;
        spot::setModalShownHook([&](plat::Dialog& dialog) {
            auto* form = dynamic_cast<CModifyPassword*>(&dialog);
            if (!form) return;
            form->oldEdit().setText(c.old);
            form->newEdit().setText(c.fresh);
            form->confirmEdit().setText(c.confirm);
            form->okButton().click();
            EXPECT_EQ(boxes, std::vector<std::wstring>{c.message});
            // After a refusal the old password stays and the two new ones are cleared, so the user
            // repeats only the part that may be mistyped.
            EXPECT_EQ(form->oldEdit().text(), c.old);
            EXPECT_TRUE(form->newEdit().text().empty());
            EXPECT_TRUE(form->confirmEdit().text().empty());
            checked = true;
            form->endDialog(plat::IDCANCEL);
        });
        CModifyPassword form(&session);
        EXPECT_EQ(form.runModal(nullptr), plat::IDCANCEL);
        EXPECT_TRUE(checked) << c.message;
        EXPECT_TRUE(spot::pending_requests().empty());
    }
}

// Builds a row with a single cell; rows made without a font share the default one.
ListRow textRow(const char* text, plat::Font font = {}) {
    ListRow row;
    row.backColor = plat::rgb(255, 255, 255);
    row.selBackColor = plat::rgb(209, 232, 255);
    ListCell cell;
    cell.text = text;
    cell.width = 200;
    cell.font = font;
    row.cells.push_back(cell);
    return row;
}

// Uses the list first empty, then with eight rows of which five fit, so that moving, paging and
// scrolling at both ends can be seen.
TEST_F(SpotDialogs, OwnerDrawnListSelectsPagesAndClicks) {
    CQvListCtrlDlg drop;
    ASSERT_TRUE(drop.create_Dialog(nullptr));
    CQvListCtrl& list = drop.list;
    EXPECT_EQ(list.get_cellText(0), "");
    list.select_Next();  // nothing to move in an empty list
    drop.place({0, 0, 240, 110});
    // The height of 110 leaves 5 at the top and 5 at the bottom, and the 100 between them hold
    // five rows of 20.
    EXPECT_EQ(list.get_pageRows(), 5);
    int clicks = 0;
    drop.selected.connect([&] { ++clicks; });

    for (const char* text : {"a", "b", "c", "d", "e", "f", "g"}) list.add_Row(textRow(text));
    list.add_Row(textRow("h", plat::Font{L"宋体", 14}));
    // Seven rows share the default font and the eighth brings its own, so two fonts are kept, not
    // eight.
    EXPECT_EQ(list.fontCount(), 2u);
    // The first row added is selected without being asked for.
    EXPECT_EQ(list.row(0).selected, 1);
    EXPECT_EQ(list.get_cellText(0), "a");

    // Each step goes on from the one before. With rows 0 to 7 and five shown, page down goes from
    // 0 to 4, the last one visible; next goes to 5 and scrolls by one; page down would reach 9 and
    // stops at 7 with row 3 on top; page up returns four rows to 3.
    struct Step {
        std::function<void()> act;
        int curSel, top;
    } steps[] = {
        {[&] { list.select_Prev(); }, 0, 0},
        {[&] { list.page_Down(); }, 4, 0},
        {[&] { list.select_Next(); }, 5, 1},
        {[&] { list.page_Down(); }, 7, 3},
        {[&] { list.page_Down(); }, 7, 3},
        {[&] { list.page_Up(); }, 3, 3},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i].act();
        EXPECT_EQ(list.curSel, steps[i].curSel) << i;
        EXPECT_EQ(list.get_topIndex(), steps[i].top) << i;
        EXPECT_EQ(list.row(list.curSel).selected, 1) << i;
    }
    // Rows 3..7 are shown; a click on the second band takes row 4, again raises again.
    plat::send(drop.handle(), plat::WM_LBUTTONDOWN, 0, plat::pointToLParam({20, 5 + 20 + 10}));
    EXPECT_EQ(list.curSel, 4);
    EXPECT_EQ(list.row(3).selected, 0);
    plat::send(drop.handle(), plat::WM_LBUTTONDOWN, 0, plat::pointToLParam({20, 5 + 20 + 10}));
    EXPECT_EQ(clicks, 2);
    // The last row ends at 105, so y = 108 is in the lower margin and selects nothing.
    plat::send(drop.handle(), plat::WM_LBUTTONDOWN, 0, plat::pointToLParam({20, 108}));
    EXPECT_EQ(clicks, 2);
    // A wheel turn of 120 away from the user moves one row up, and the key after it moves back
    // down.
    plat::send(drop.handle(), plat::WM_MOUSEWHEEL, plat::makeWheelWParam(0, 120), 0);
    EXPECT_EQ(list.curSel, 3);
    plat::send(drop.handle(), plat::WM_KEYDOWN, static_cast<plat::WParam>(plat::VK_DOWN), 0);
    EXPECT_EQ(list.curSel, 4);
}

TEST_F(SpotDialogs, PriceInputTakesNumbersAndPriceKinds) {
    plat::Window host;
    ASSERT_TRUE(host.create(nullptr, {0, 0, 300, 300}, plat::ws::Frameless | plat::ws::Visible));
    CInputSpirit spirit;
    spirit.set_Rect({20, 20, 120, 40});
    ASSERT_TRUE(spirit.create_Spirit(&host));
    EXPECT_EQ(spirit.edit().text(), L"输入代码、拼音、简称");
    for (const wchar_t* kind : {L"对手价", L"挂单价", L"最新价", L"涨停价", L"跌停价"})
        spirit.add_Item(plat::text::toGbk(kind));
    int taken = 0;
    spirit.connect_Selected([&] { ++taken; });

    spirit.edit().setText(L"");
    // Letters and the comma are dropped as they are typed, and the digits and the point are kept:
    // 1a2.,5 becomes 12.5.
    spirit.edit().typeText(L"1a2.,5");
    EXPECT_EQ(spirit.edit().text(), L"12.5");

    spirit.set_curSel(2);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(spirit.edit().text(), L"最新价");
    EXPECT_EQ(spirit.dropList->list.row(2).selected, 1);
    // An index of -1 is ignored: the text stays and no selection is reported.
    spirit.set_curSel(-1);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(spirit.edit().text(), L"最新价");

    spirit.dropAbove = true;
    spirit.show_List();
    EXPECT_TRUE(spirit.dropped());
    EXPECT_EQ(spirit.dropList->windowRect().bottom, spirit.edit().windowRect().top - 1);
    spirit.hide_List();
    EXPECT_FALSE(spirit.dropList->isVisible());

    // Below the box: the pointer moving over the box's lower neighbour rows
    // and the wheel turned in the box move the list's highlight.
    spirit.dropAbove = false;
    spirit.show_List();
    const int boxHeight = spirit.edit().windowRect().height();
    // The y value counts from the top of the box: its height, 1 pixel of gap, 5 of margin, 20 for
    // row 0, and 10 to the middle of row 1. The message goes to the box, which has to pass the
    // movement on to the list.
    plat::send(spirit.edit().handle(), plat::WM_MOUSEMOVE, 0, plat::pointToLParam({20, boxHeight + 1 + 5 + 20 + 10}));
    EXPECT_TRUE(pumpUntil([&] { return spirit.dropList->list.curSel == 1; }));
    // The turn is the high half of the value and has to be unsigned there: -120 becomes 65416, the
    // same bits, and is read back as one step down.
    plat::send(spirit.edit().handle(), plat::WM_MOUSEWHEEL, plat::makeWParam(0, static_cast<std::uint16_t>(-120)), 0);
    EXPECT_TRUE(pumpUntil([&] { return spirit.dropList->list.curSel == 2; }));
    // Leaving the box closes the list unless the pointer is over it.
    const bool staysOpen =
        spot::dropKeepsOpen(spirit.dropList->windowRect(), boxHeight, plat::Window::cursorPos());
    plat::send(spirit.edit().handle(), plat::WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(spirit.dropList->isVisible(), staysOpen);
}

// Sends the timer message by hand instead of waiting the 3000 ms, so each mode of the tip can be
// checked at once.
TEST_F(SpotDialogs, TipMeasuresOnceMovesAndHidesOnItsTimer) {
    plat::Window owner;
    ASSERT_TRUE(owner.create(nullptr, {100, 100, 400, 300}, plat::ws::Frameless | plat::ws::Visible));
    spot::QvWindowTip tip;
    tip.delay = 3000;
    tip.autoHide = true;
    ASSERT_TRUE(tip.Create(&owner));
    // Before a text is set the tip has a width of 1, so it has no real size to show.
    EXPECT_EQ(tip.width(), 1);
    tip.set_Text(L"刷新");
    EXPECT_EQ(tip.height(), 18);
    const int width = tip.width();
    EXPECT_GT(width, 15);
    tip.set_Text(L"刷新");  // same text: same size
    EXPECT_EQ(tip.width(), width);
    tip.set_Text(L"系统设置与修改密码");
    EXPECT_GT(tip.width(), width);
    EXPECT_EQ(tip.height(), 18);

    tip.show_At({10, 20});
    ASSERT_TRUE(tip.window()->isVisible());
    EXPECT_TRUE(tip.shown());
    EXPECT_EQ(tip.window()->windowRect().width(), tip.width());
    tip.show_At({40, 20});  // moves, still shown
    EXPECT_TRUE(tip.window()->isVisible());
    // Positions are relative to the owner, which starts at 100, so the tip's left edge is at 140
    // on the screen.
    EXPECT_EQ(tip.window()->windowRect().left, owner.windowRect().left + 40);
    plat::send(tip.window()->handle(), plat::WM_TIMER, spot::QvWindowTip::kTimer, 0);
    EXPECT_FALSE(tip.window()->isVisible());
    EXPECT_FALSE(tip.shown());

    // Without auto-hide the timer shows it; in follow mode the timer hides it.
    tip.autoHide = false;
    // The same timer message has the opposite effect here: without auto-hide it ends the delay
    // before the tip appears. In follow mode the tip is shown at once and the timer hides it.
    plat::send(tip.window()->handle(), plat::WM_TIMER, spot::QvWindowTip::kTimer, 0);
    EXPECT_TRUE(tip.window()->isVisible());
    tip.follow = true;
    tip.show_At({40, 20});
    EXPECT_TRUE(tip.window()->isVisible());
    plat::send(tip.window()->handle(), plat::WM_TIMER, spot::QvWindowTip::kTimer, 0);
    EXPECT_FALSE(tip.window()->isVisible());
    tip.destroy();
    EXPECT_EQ(tip.window(), nullptr);
}

// Follows the login dialog's own settings from the file into its fields and back. The inner block
// closes the dialog, and the file is read after that.
TEST_F(SpotDialogs, LoginKeepsAccountOptionsAndTheServerChoice) {
    const auto ini = plat::sys::programFolder() / "trade" / "spot.ini";
    std::filesystem::create_directories(ini.parent_path());
    plat::sys::writePrivateProfileString(L"system", L"remember_acc", L"0", ini);
    plat::sys::writePrivateProfileString(L"system", L"account", L"old", ini);
    plat::sys::writePrivateProfileString(L"system", L"server_type", L"5", ini);
    plat::sys::writePrivateProfileString(L"network", L"0", L"127.0.0.1:1", ini);
    plat::sys::writePrivateProfileString(L"network", L"1", L"127.0.0.1:2", ini);
    // The store belongs to the whole process, so it is cleared before this test and after it; the
    // address set next differs from both entries, so a change by the network dialog can be seen.
    QueryResult::instance()->reset_for_test();
    QueryResult::instance()->set_server_address("127.0.0.1:9");
    {
        CQvSpotLogin login;
        ASSERT_TRUE(login.createHidden(nullptr));
        EXPECT_TRUE(login.accountEdit().text().empty()) << "not remembered: not shown";
        // Seventeen characters are typed and the field takes sixteen.
        login.passwordEdit().typeText(L"12345678901234567");
        EXPECT_EQ(login.passwordEdit().text().size(), 16u);

        // Masking the account keeps its text.
        login.accountEdit().setText(L"801");
        login.protectBox().click();
        // The mask is a style of the edit field, switched on and off in place, so the text has to
        // be read back unchanged.
        EXPECT_NE(login.accountEdit().controlStyle() & plat::ES_PASSWORD, 0u);
        EXPECT_EQ(login.accountEdit().text(), L"801");
        login.protectBox().click();
        EXPECT_EQ(login.accountEdit().controlStyle() & plat::ES_PASSWORD, 0u);

        // The network dialog's choice picks an entry of [network].
        int pick = 0;
        spot::setModalShownHook([&](plat::Dialog& dialog) {
            if (auto* net = dynamic_cast<CSetNetDlg*>(&dialog)) {
                net->radio(pick).click();
                net->endDialog(plat::IDOK);
            }
        });
        login.networkButton().click();
        EXPECT_EQ(QueryResult::instance()->get_server_address(), "127.0.0.1:1");
        pick = 1;
        login.networkButton().click();
        EXPECT_EQ(QueryResult::instance()->get_server_address(), "127.0.0.1:2");

        // An empty account sends nothing and says nothing.
        login.accountEdit().setText(L"");
        login.codeEdit().setText(plat::text::fromGbk(login.expectedCode()));
        const std::string before = login.expectedCode();
        login.loginButton().click();
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(spot::pending_requests().empty());

        login.rememberBox().click();
        login.accountEdit().setText(L"801");
        // Leaving without a login still saves the options: the account now ticked to be
        // remembered, and the server chosen last.
        login.exitButton().click();
        EXPECT_FALSE(login.isVisible());
    }
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"account", L"?", ini), L"801");
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"remember_acc", L"?", ini), L"1");
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"server_type", L"?", ini), L"1");
    std::filesystem::remove_all(ini.parent_path());
    QueryResult::instance()->reset_for_test();
}

// A refused login is told with the exchange's reason, and with a sentence
// of ours when the exchange gave none: never an empty box.
TEST_F(SpotDialogs, ARefusedLoginIsToldWithAReason) {
    QueryResult::instance()->reset_for_test();
    CQvSpotLogin login;
    ASSERT_TRUE(login.createHidden(nullptr));
    const struct {
        std::int64_t retcode;
        std::wstring message;
        std::wstring told;
    } cases[] = {
        {-1, L"密码错误", L"密码错误"},
        {0, L"", L"登录失败，交易服务器没有说明原因，请稍后再试。"},
    };
    for (const auto& c : cases) {
        userloginOutput session;
        session.RETCODE = c.retcode;
        session.MESSAGE = c.message;
        QueryResult::instance()->set_session(session);
        const std::size_t before = boxes.size();
        plat::send(login.handle(), UM_LOGIN_RESULT, kUserLogin, 0);
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back(), c.told);
    }
    QueryResult::instance()->reset_for_test();
}

// Fills the condition editor as a user would, from inside its modal loop, and checks the record
// that reaches the store. The store has a file of its own, so the conditions of the program's
// shared store are not touched.
TEST_F(SpotDialogs, ConditionEditorSavesAPriceConditionWithATypedPrice) {
    const auto file = plat::sys::programFolder() / "trade" / "editor_conditions.xml";
    std::filesystem::create_directories(file.parent_path());
    {
        CCondition_Mgr store(file);
        CSpotTrade_Mgr facade;
        facade.default_ordernum = 4;
        std::function<void(CSet_ConditionDlg&)> fillEditor;
        std::wstring headerTyped;
        Later later;
        spot::setModalShownHook([&](plat::Dialog& dialog) {
            auto* editor = dynamic_cast<CSet_ConditionDlg*>(&dialog);
            if (!editor) return;
            // The hook runs when the dialog is shown, and the work is put off until its loop is
            // running. The pointer is captured by value because it is a local of the hook, which
            // has returned by then.
            later.run([&, editor] { fillEditor(*editor); });
        });
        // Assigned after the hook has been installed but before runModal; the hook refers to the
        // variable, so it calls this body.
        fillEditor = [&](CSet_ConditionDlg& e) {
            CSet_ConditionDlg* editor = &e;
            EXPECT_TRUE(editor->kindRadio(0).isChecked());
            EXPECT_EQ(editor->timePicker().value().year, toLocal(std::time(nullptr)).tm_year + 1900) << "now";
            EXPECT_EQ(editor->header(), L"AG01， 价格 对手价， 数量 1");
            // N 0 is refused and the editor stays.
            editor->countEdit().setText(L"0");
            editor->thresholdEdit().setText(L"3456.5");
            editor->okButton().click();
            EXPECT_EQ(boxes, std::vector<std::wstring>{L"条件的行情笔数不能 <= 0,请重新设置！"});
            editor->countEdit().setText(L"2");
            // The spins step their boxes within their ranges.
            editor->countSpin().button().step(1);
            EXPECT_EQ(editor->countEdit().text(), L"3");
            // The steps back restore a count of 2 and a quantity of 1, the values the later checks
            // build on.
            editor->countSpin().button().step(-1);
            editor->quantitySpin().button().step(1);
            EXPECT_EQ(editor->quantityEdit().text(), L"2");
            editor->quantitySpin().button().step(-1);
            // Choosing a price kind may fill in the threshold from the market, so the threshold is
            // typed after it and not before.
            editor->priceKindBox().choose(2);  // "卖价": the threshold from the market (none here)
            editor->thresholdEdit().setText(L"3456.5");
            editor->comparisonBox().choose(1);
            editor->directionRadio(1).click();
            editor->typeRadio(1).click();
            editor->priceBox().edit().setText(L"3400.49");
            // One step of 0.01 from 3400.49 gives 3400.50; the second decimal is kept in the text.
            editor->priceSpin().button().step(1);
            EXPECT_EQ(editor->priceBox().edit().text(), L"3400.50");
            headerTyped = editor->header();
            // A quantity of 0 is accepted and stored as the facade's default, the 4 set above. The
            // header was read before this change and still says 1.
            editor->quantityEdit().setText(L"0");
            EXPECT_TRUE(editor->grab().save(shot("spot_condition_editor.png")));
            editor->okButton().click();
        };
        CSet_ConditionDlg editor(&facade, store);
        editor.setCode(L"AG01");
        EXPECT_EQ(editor.runModal(nullptr), plat::IDOK);
        EXPECT_EQ(headerTyped, L"AG01， 价格 3400.50， 数量 1");
        std::vector<ConditionRec> pending;
        store.get_Conditions(1, pending);
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0].t_code, L"AG01");
        // The parts are the price kind, the number of quotes, the comparison and the threshold.
        // The kind counts from 1, so the third entry of the box (index 2) is stored as 3, while
        // the comparison keeps its index 1.
        EXPECT_EQ(pending[0].idx_text, L"3 2 1 3456.50");
        EXPECT_EQ(pending[0].t_direction, 2);
        EXPECT_EQ(pending[0].t_type, 2);
        // A typed price is stored in price with a mode of -1; an index of 0 or more would stand
        // for one of the price kinds.
        EXPECT_EQ(pending[0].price_mode, -1);
        EXPECT_EQ(pending[0].price, 3400.5);
        EXPECT_EQ(pending[0].volume, 4);
        // The store is shut down before its folder is removed, so that it cannot write its file
        // again afterwards.
        store.shutdown();
    }
    std::filesystem::remove_all(file.parent_path());
}

// Takes two conditions through their life: listed, paused, resumed, opened for editing, deleted
// and triggered, and then checks the prompt that follows a login. The pages are never refreshed by
// hand after a change of the store, apart from the triggered page when it is opened.
TEST_F(SpotDialogs, ConditionPagesPauseEditDeleteAndThePromptDeletesByRow) {
    const auto file = plat::sys::programFolder() / "trade" / "page_conditions.xml";
    std::filesystem::create_directories(file.parent_path());
    {
        CCondition_Mgr store(file);
        spot::QueryCopies copies;
        PaneHost host;
        ASSERT_TRUE(host.create(nullptr, {0, 0, 900, 240}, plat::ws::Frameless | plat::ws::Visible));
        CConditionsDlg pending(copies, store);
        ASSERT_TRUE(pending.createPage(host, {0, 0, 900, 240}));
        pending.show(plat::ShowCommand::ShowNoActivate);
        CTriggered_Condition triggered(copies, store);
        ASSERT_TRUE(triggered.createPage(host, {0, 0, 900, 240}));

        ConditionRec price;
        price.t_code = L"AG01";
        price.cnd_idx = 0;
        price.idx_text = L"3 2 1 3456.50";
        price.price_mode = 0;
        price.volume = 2;
        store.add_Condition(price);
        // A second record with another kind, side and price mode, so that each column has two
        // different texts to show.
        ConditionRec opening = price;
        opening.cnd_idx = 1;
        opening.idx_text.clear();
        opening.t_direction = 2;
        opening.t_type = 2;
        opening.price_mode = -1;
        opening.price = 3400.5;
        opening.valid_idx = 1;
        store.add_Condition(opening);
        // The store's change reaches the visible page.
        ASSERT_EQ(pending.list().itemCount(), 2);
        EXPECT_EQ(pending.list().itemText(0, 0), L"运行中");
        EXPECT_EQ(pending.list().itemText(0, 2), L"对手价");
        EXPECT_EQ(pending.list().itemText(0, 3), L"买入开仓  2手");
        EXPECT_EQ(pending.list().itemText(1, 2), L"￥3400.50");
        EXPECT_EQ(pending.list().itemText(1, 7), L"永久有效");
        EXPECT_FALSE(pending.list().itemText(0, 1).empty());
        // There is no third row; reading past the end gives an empty text.
        EXPECT_EQ(pending.list().itemText(2, 0), L"");

        // Pause both, then a click with the first (paused) row selected
        // offers "启用", which runs both again.
        selectRows(pending.list(), {0, 1});
        pending.pauseButton().click();
        EXPECT_EQ(pending.pauseButton().text(), L"启用");
        std::vector<ConditionRec> list;
        store.get_Conditions(1, list);
        ASSERT_EQ(list.size(), 2u);
        // A running condition has state 1 and a paused one 0, so the sum is 0 when both are paused
        // and 2 when both run.
        EXPECT_EQ(list[0].state + list[1].state, 0);
        EXPECT_EQ(pending.list().itemText(0, 0), L"暂停");
        selectRows(pending.list(), {0, 1});
        // The click notification is what makes the page look at the selection again and choose the
        // text of its button.
        notifyRow(pending, 3034, plat::NM_CLICK, 0);
        EXPECT_EQ(pending.pauseButton().text(), L"启用");
        pending.pauseButton().click();
        EXPECT_EQ(pending.pauseButton().text(), L"暂停");
        store.get_Conditions(1, list);
        EXPECT_EQ(list[0].state + list[1].state, 2);

        // Commands without a selection say what to select.
        selectRows(pending.list(), {});
        pending.pauseButton().click();
        pending.editButton().click();
        pending.deleteButton().click();
        EXPECT_EQ(boxes, (std::vector<std::wstring>{L"请选中要暂停/启用的条件项！", L"请选中要修改的条件项！",
                                                    L"请选中要删除的条件项！"}));

        // "修改" opens the editor on the stored price condition.
        int kind = -1, comparison = -1;
        std::wstring count, threshold;
        spot::setModalShownHook([&](plat::Dialog& dialog) {
            auto* editor = dynamic_cast<CSet_ConditionDlg*>(&dialog);
            if (!editor) return;
            kind = editor->priceKindBox().curSel();
            comparison = editor->comparisonBox().curSel();
            count = editor->countEdit().text();
            threshold = editor->thresholdEdit().text();
            editor->endDialog(plat::IDCANCEL);
        });
        selectRows(pending.list(), {0});
        pending.editButton().click();
        // The stored text 3 2 1 3456.50 is taken apart again: kind 3 is index 2 of the box,
        // followed by the count 2 and the comparison 1. The editor is cancelled, so the record
        // stays as it was.
        EXPECT_EQ(kind, 2);
        EXPECT_EQ(comparison, 1);
        EXPECT_EQ(count, L"2");
        EXPECT_NE(threshold.find(L"3456.5"), std::wstring::npos) << threshold;
        ASSERT_TRUE(pending.grab().save(shot("spot_conditions_page.png")));

        // "删除" removes the selected row; a fired one moves to the triggered list.
        selectRows(pending.list(), {1});
        pending.deleteButton().click();
        ASSERT_EQ(pending.list().itemCount(), 1);
        store.get_Conditions(1, list);
        list[0].state = kConditionTriggered;
        list[0].tri_time = 1765600000;
        // Marks the remaining condition as triggered. The update alone has to take it off the
        // pending page; the triggered page reads the store when it is shown.
        store.update_Conditions(list);
        EXPECT_EQ(pending.list().itemCount(), 0);
        pending.hide();
        triggered.show(plat::ShowCommand::ShowNoActivate);
        triggered.pageShown();
        ASSERT_EQ(triggered.list().itemCount(), 1);
        EXPECT_EQ(triggered.list().itemText(0, 7), L"");
        triggered.deleteAllButton().click();
        EXPECT_EQ(triggered.list().itemCount(), 0);

        // The prompt after a login: "删除" in a row removes it, "全部删除" the rest.
        store.add_Condition(price);
        store.add_Condition(opening);
        store.add_Condition(price);
        int afterRowDelete = -1, afterDeleteAll = -1;
        std::wstring rowType;
        spot::setModalShownHook([&](plat::Dialog& dialog) {
            auto* prompt = dynamic_cast<CConditionPrompt_WarDlg*>(&dialog);
            if (!prompt) return;
            rowType = prompt->list().itemText(1, 0);
            EXPECT_TRUE(prompt->grab().save(shot("spot_condition_prompt.png")));
            // Column 4 is the one with the delete command, so a click there removes row 0 and
            // leaves two of the three.
            notifyRow(*prompt, 3034, plat::NM_CLICK, 0, 4);
            afterRowDelete = prompt->list().itemCount();
            notifyRow(*prompt, 3034, plat::NM_CLICK, 0, 2);  // not the "删除" column
            prompt->deleteAllButton().click();
            afterDeleteAll = prompt->list().itemCount();
            prompt->endDialog(plat::IDOK);
        });
        CConditionPrompt_WarDlg prompt(store);
        EXPECT_EQ(prompt.runModal(nullptr), plat::IDOK);
        EXPECT_EQ(rowType, L"开盘触发");
        EXPECT_EQ(afterRowDelete, 2);
        EXPECT_EQ(afterDeleteAll, 0);
        store.get_Conditions(1, list);
        EXPECT_TRUE(list.empty());
        store.shutdown();
    }
    std::filesystem::remove_all(file.parent_path());
}

// The exit button ends the dialog with IDCANCEL and reports 2 through login_result. The click
// comes from the dialog's own loop, as runModal does not return before it.
TEST_F(SpotDialogs, ModalLoginEndsWithItsExitButton) {
    Later later;
    int shown = 0;
    spot::setModalShownHook([&](plat::Dialog& dialog) {
        if (auto* login = dynamic_cast<CQvSpotLogin*>(&dialog)) {
            ++shown;
            later.run([login] { login->exitButton().click(); });
        }
    });
    CQvSpotLogin login;
    std::vector<int> results;
    login.login_result.connect([&](int r) { results.push_back(r); });
    EXPECT_EQ(login.runModal(nullptr), plat::IDCANCEL);
    EXPECT_EQ(results, std::vector<int>{2});
    // The hook is called for this dialog too, which is how it ends; the second count in shown
    // proves it was opened.
    showLoginDialog(nullptr);  // a dialog of its own, ended the same way
    EXPECT_EQ(shown, 2);
    std::filesystem::remove_all(plat::sys::programFolder() / "trade");
}

TEST_F(SpotDialogs, IconStripHitTestAndLayout) {
    const plat::Rect area = spot::iconArea({0, 0, 600, 240}, 600);
    // The area is the right 200 pixels of the 600, and 20 high.
    EXPECT_EQ(area, (plat::Rect{400, 0, 600, 20}));
    struct Case {
        plat::Point p;
        int width, icon;
    } cases[] = {{{515, 5}, 80, 0}, {{534, 5}, 80, 0}, {{535, 5}, 80, 1}, {{594, 5}, 80, 3}, {{595, 5}, 80, -1},
                 {{514, 5}, 80, -1}, {{520, 25}, 80, -1}, {{594, 5}, 82, -1}, {{590, 5}, 3, -1}, {{590, 5}, 0, -1}};
    // With a width of 80 the icons cover 515 to 594, as they end 5 before the right edge: 534 is
    // 19 pixels in and gives icon 0, 535 is 20 in and gives icon 1, and 594 gives icon 3. With 82
    // they start at 513, so 594 is 81 in, behind four icons of 20, and hits none. Widths of 3 and
    // 0 have no icon either.
    for (const Case& c : cases) EXPECT_EQ(spot::iconAt(c.p, area, c.width), c.icon) << c.p.x << " " << c.width;
}

TEST_F(SpotDialogs, BroadcastMessagesOneALine) {
    EXPECT_EQ(CShowMessageDlg::joined({}), L"");
    std::wstring shown;
    spot::setModalShownHook([&](plat::Dialog& dialog) {
        if (auto* box = dynamic_cast<CShowMessageDlg*>(&dialog)) {
            shown = box->textBox().text();
            box->endDialog(plat::IDOK);
        }
    });
    CShowMessageDlg box;
    // The messages are set before the dialog is run, as the text box is filled from them when it
    // opens; each message ends with a line break, the last one included.
    box.messages = {L"系统公告", L"今日休市"};
    box.runModal(nullptr);
    EXPECT_EQ(shown, L"系统公告\n今日休市\n");
}

}  // namespace
