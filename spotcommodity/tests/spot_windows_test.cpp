// The trading windows offscreen against the exchange double: the prompt
// strip, the login dialog with its picture, the order-entry panel placing
// orders through message boxes, log-off, and the demanded password change.
// The request thread lives as long as its process, so these scenarios run
// in child processes (SpotExchange.ScenariosPassInTheirOwnProcess).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "facade/spot_trade_mgr.h"
#include "http_server.h"
#include "platform/system/ini_file.h"
#include "platform/system/system.h"
#include "platform/text/text.h"
#include "panel/order_entry_rules.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message.h"
#include "spot_exchange.h"
#include "store/query_result.h"
#include "testkit/support/wait_for.h"
#include "transport/request_queue.h"
#include "protocol/operations.h"
#include "conditions/condition_mgr.h"
#include "ui/condition_dialog.h"
#include "ui/input_spirit.h"
#include "ui/message_dialog.h"
#include "ui/qv_list_ctrl.h"
#include "ui/modify_password_dialog.h"
#include "ui/order_log_dialog.h"
#include "ui/query_block.h"
#include "ui/set_net_dialog.h"
#include "ui/settings_dialog.h"
#include "ui/spot_login_dialog.h"
#include "ui/spot_windows.h"
#include "ui/trade_block.h"
#include "ui/web_dialog.h"
#include "ui/window_tip.h"
#include "ui/ui_messages.h"

namespace {

bool inScenarioChild() { return std::getenv("SPOT_LIVE_SCENARIO") != nullptr; }

plat::Application& app() {
    static int argc = 1;
    static char name[] = "spotcommodity_tests";
    static char* argv[] = {name, nullptr};
    // The announcement's web engine refuses its sandbox as root.
    static const bool flags = ::geteuid() != 0 || ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0) == 0;
    (void)flags;
    static plat::Application* application = new plat::Application(argc, argv);
    return *application;
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        plat::Application::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs a function from the event loop: inside a modal dialog's loop, once
// the dialog is shown.
class Later : public plat::Window {
public:
    Later() { create(nullptr, {0, 0, 1, 1}, plat::ws::Popup | plat::ws::Frameless); }
    ~Later() override { destroy(); }
    void run(std::function<void()> fn) {
        fn_ = std::move(fn);
        plat::post(handle(), plat::WM_USER + 1);
    }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_USER + 1 && fn_) {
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

std::tm toLocal(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

std::filesystem::path shot(const char* name) { return std::filesystem::path(SPOT_SHOT_DIR) / name; }

// The chart pane's part a trade content plays: it paints the facade into
// its window and passes clicks on.
class PaneHost : public plat::Window {
public:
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
    ~PaneHost() override { destroy(); }
};

class SpotWindowsLive : public ::testing::Test {
protected:
    void SetUp() override {
        if (!inScenarioChild()) GTEST_SKIP() << "runs in its own process (SpotExchange.ScenariosPassInTheirOwnProcess)";
        app();
        QueryResult::instance()->reset_for_test();
        // Prices move each second of the exchange clock: hold it inside one
        // second (each reading a millisecond later), so a price read from
        // the market data still crosses when the order arrives.
        exchange.setClock([ticks = std::make_shared<std::atomic<int>>(0)] {
            return std::int64_t{1765600000000} + ticks->fetch_add(1) % 1000;
        });
        exchange.install(server);
        ASSERT_TRUE(server.start());
        ini = plat::sys::programFolder() / "trade" / "spot.ini";
        std::filesystem::create_directories(ini.parent_path());
        plat::sys::writePrivateProfileString(L"network", L"1", L"127.0.0.1:" + std::to_wstring(server.port()), ini);
        if (const char* bin = std::getenv("TALVOR_TEST_BIN"))
            for (const char* picture : {"spot.png", "spot_h.png"})
                std::filesystem::copy_file(std::filesystem::path(bin) / "trade" / picture, ini.parent_path() / picture,
                                           std::filesystem::copy_options::overwrite_existing);
        plat::sys::writePrivateProfileString(L"system", L"server_type", L"1", ini);
        CSpotTrade_Mgr::set_windows_factory([this](CSpotTrade_Mgr& f, plat::Handle h) {
            auto w = std::make_unique<spot::SpotWindows>(f, h);
            windows = w.get();
            return std::unique_ptr<SpotTradeWindows>(std::move(w));
        });
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            std::lock_guard guard(lock);
            boxes.push_back(info.text);
            return answer(info);
        });
        ASSERT_TRUE(host.create(nullptr, {0, 0, 1280, 260}, plat::ws::Frameless | plat::ws::Visible));
        host.facade = &facade;
        facade.create_SpotTrade(host.handle());
        facade.set_Rect(host.clientRect());
    }
    void TearDown() override {
        if (!inScenarioChild()) return;
        plat::setMessageBoxAnswerer(nullptr);
        spot::setModalShownHook(nullptr);
        host.facade = nullptr;
        testkit::waitFor([] { return spot::request_thread_idle(); });
        std::filesystem::remove_all(ini.parent_path());
    }

    std::vector<std::wstring> boxTexts() {
        std::lock_guard guard(lock);
        return boxes;
    }
    int seen(const std::string& operation) {
        const auto ops = exchange.operations();
        return static_cast<int>(std::count(ops.begin(), ops.end(), operation));
    }
    CQvSpotLogin& openLogin() {
        host.invalidate(true);
        plat::send(host.handle(), plat::WM_LBUTTONUP, 0, plat::pointToLParam(facade.prompt_rect().center()));
        EXPECT_TRUE(windows && windows->loginDialog());
        CQvSpotLogin& login = *windows->loginDialog();
        EXPECT_TRUE(pumpUntil([&] { return login.isVisible(); }));
        return login;
    }
    void logIn(CQvSpotLogin& login, const wchar_t* user) {
        login.accountEdit().setText(user);
        login.passwordEdit().setText(L"8888");
        login.codeEdit().setText(plat::text::fromGbk(login.expectedCode()));
        login.loginButton().click();
    }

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
    login.accountEdit().setText(L"801");
    login.passwordEdit().setText(L"8888");
    ASSERT_TRUE(login.grab().save(shot("spot_login.png")));

    // A wrong code (a blank added) is refused here and sends nothing.
    const std::string firstCode = login.expectedCode();
    login.codeEdit().setText(plat::text::fromGbk(firstCode) + L" ");
    login.loginButton().click();
    EXPECT_EQ(boxTexts(), std::vector<std::wstring>{L"验证码不正确！"});
    EXPECT_EQ(seen("userlogin"), 0);

    logIn(login, L"801");
    ASSERT_TRUE(pumpUntil([&] { return windows->panelVisible() && !login.isVisible(); }));
    EXPECT_TRUE(login.passwordEdit().text().empty());
    ASSERT_TRUE(pumpUntil([&] { return windows->panel()->commodityBox().count() > 0 && facade.get_FundInfo(); }));
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"server_type", L"?", ini), L"1");
    // The announcement opens with the login and loads the exchange's page once.
    ASSERT_TRUE(windows->announcement());
    EXPECT_TRUE(pumpUntil([&] { return exchange.noticeRequests() == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(CShowWebDialog::noticeAddress("127.0.0.1:8080"), L"http://127.0.0.1:8080/notice.jsp");

    // The first commodity at the counter price; the info line tells how many
    // lots the funds open.
    CTrade_Block& panel = *windows->panel();
    panel.commodityBox().choose(0);
    const std::wstring code = spot::codeOfLine(panel.commodityBox().windowText());
    ASSERT_FALSE(code.empty());
    ASSERT_TRUE(pumpUntil([&] { return facade.get_priceBycode(code, 3) > 0; }));
    panel.resetButton().click();
    EXPECT_EQ(panel.buyPrice(), facade.get_priceBycode(code, 3));
    EXPECT_EQ(panel.sellPrice(), facade.get_priceBycode(code, 2));
    EXPECT_EQ(panel.infoLine().rfind(L"参考可订立量:", 0), 0u) << panel.infoLine();

    // The upper limit as price kind, then a price off the tick.
    // A click in the price box opens the kinds; a click on "涨停价" takes it.
    plat::send(panel.pricePicker().edit().handle(), plat::WM_LBUTTONDOWN, 0, plat::pointToLParam({5, 5}));
    CQvListCtrlDlg& drop = *panel.pricePicker().dropList;
    ASSERT_TRUE(drop.isVisible());
    ASSERT_TRUE(drop.grab().save(shot("spot_price_kinds.png")));
    EXPECT_EQ(drop.windowRect().top, panel.pricePicker().edit().windowRect().bottom + 1);
    plat::send(drop.handle(), plat::WM_LBUTTONDOWN, 0, plat::pointToLParam({20, 5 + 3 * 20 + 10}));
    EXPECT_FALSE(drop.isVisible());
    EXPECT_EQ(panel.pricePicker().edit().text(), L"涨停价");
    EXPECT_EQ(panel.priceKind(), 3);
    EXPECT_EQ(panel.buyPrice(), facade.get_CommodityInfo(code)->SP_U);
    const GoodsInfoRecord goods = *facade.get_CommodityInfo(code);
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
    ASSERT_EQ(boxTexts().size(), before + 1);
    EXPECT_NE(boxTexts().back().find(L"确定下委托单吗？"), std::wstring::npos);
    EXPECT_NE(boxTexts().back().find(L"买入"), std::wstring::npos);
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
    EXPECT_EQ(seen("ordersubmit"), 1);
}

TEST_F(SpotWindowsLive, QuickCloseSellsTheLineAndEndsOnItsFill) {
    CQvSpotLogin& login = openLogin();
    logIn(login, L"801");
    ASSERT_TRUE(pumpUntil([&] { return windows->panelVisible() && windows->panel()->commodityBox().count() > 0; }));
    CTrade_Block& panel = *windows->panel();
    panel.commodityBox().choose(0);
    const std::wstring code = spot::codeOfLine(panel.commodityBox().windowText());
    ASSERT_TRUE(pumpUntil([&] { return facade.get_priceBycode(code, 3) > 0; }));
    panel.resetButton().click();
    panel.volumeEdit().setText(L"3");
    panel.buyButton().click();  // at the offer: filled at once
    ASSERT_TRUE(pumpUntil([&] { return seen("ordersubmit") == 1 && seen("my_weekorder_query") >= 2; }));

    spot::stTradeOrder line;
    line.CO_I = L"99" + code;
    line.BU_H = 3;
    EXPECT_FALSE(windows->startQuickOrders({}, facade.strip_rect(), 2));
    ASSERT_TRUE(windows->startQuickOrders({line}, facade.strip_rect(), 2));
    CShowOrderLog_Dlg& log = *windows->orderLog();
    EXPECT_TRUE(log.isVisible());
    EXPECT_EQ(log.button().text(), L"终止");
    ASSERT_TRUE(pumpUntil([&] { return seen("ordersubmit") == 2 && log.run().watchedOrder() > 0; }));
    EXPECT_NE(log.logEdit().text().find(L"自动下单：" + code + L" 卖出 平仓 3手"), std::wstring::npos);
    EXPECT_NE(log.logEdit().text().find(L"下单完毕，委托号："), std::wstring::npos);

    // The heartbeat's fill notices finish the run.
    userloginOutput session;
    QueryResult::instance()->get_session(session);
    send_sys_time_query(sysTimeRequestRec{session.NAME, 0, 0, session.RETCODE, false});
    ASSERT_TRUE(pumpUntil([&] { return log.run().finished(); }));
    EXPECT_EQ(log.button().text(), L"确定");
    EXPECT_NE(log.logEdit().text().find(L"已全部成交"), std::wstring::npos);
    ASSERT_TRUE(log.grab().save(shot("spot_order_log.png")));
    log.button().click();
    EXPECT_FALSE(log.isVisible());
    EXPECT_EQ(seen("ordersubmit"), 2);
}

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
        changed = pumpUntil([&] { return seen("change_password") == 1 && page.oldEdit().text().empty(); });
        settings->endDialog(plat::IDOK);
    });
    CTrade_SettingDlg settings(&facade);
    EXPECT_EQ(settings.runModal(&host), plat::IDOK);
    EXPECT_TRUE(changed);
    const auto texts = boxTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"密码修改成功！！"), texts.end());
}

TEST_F(SpotWindowsLive, DemandedPasswordChangeLogsInAgainWithTheNewPassword) {
    int asked = 0;
    spot::setModalShownHook([&](plat::Dialog& dialog) {
        auto* form = dynamic_cast<CModifyPassword*>(&dialog);
        if (!form) return;
        ++asked;
        form->oldEdit().setText(L"8888");
        form->newEdit().setText(L"4321");
        form->confirmEdit().setText(L"4321");
        plat::post(form->handle(), plat::WM_COMMAND, plat::makeCommandWParam(plat::IDOK, plat::BN_CLICKED),
                   static_cast<plat::LParam>(form->okButton().handle()));
    });
    CQvSpotLogin& login = openLogin();
    logIn(login, L"802");
    ASSERT_TRUE(pumpUntil([&] { return windows->panelVisible() && !login.isVisible(); }));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QueryResult::instance()->get_logged_in());
    EXPECT_EQ(seen("change_password"), 1);
    EXPECT_EQ(seen("userlogin"), 2);
    userloginInput credentials;
    QueryResult::instance()->get_credentials(credentials);
    EXPECT_EQ(credentials.PASSWORD, L"4321");
}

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
    void TearDown() override {
        plat::setMessageBoxAnswerer(nullptr);
        spot::setModalShownHook(nullptr);
    }
    std::vector<std::wstring> boxes;
};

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
        page.wordingRadio(0).click();
        captionAfterSwitch = page.closeModeCaption();
        EXPECT_EQ(page.closeModeRadio(1).text(), L"指定时间平仓");
        page.confirmBox().click();  // untick
        page.quantityEdit().typeText(L"5");
        page.quickBox().click();  // a tick that changes no setting
        page.closeModeRadio(0).click();
        EXPECT_TRUE(page.wordingRadio(0).isChecked()) << "the two radio groups stay apart";
        EXPECT_TRUE(boxes.empty());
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
    EXPECT_EQ(facade.makesure_openfail, 1);
    EXPECT_EQ(facade.close_mode, 0);
    EXPECT_EQ(facade.default_ordernum, 15);
}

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
        bool checked = false;
        spot::setModalShownHook([&](plat::Dialog& dialog) {
            auto* form = dynamic_cast<CModifyPassword*>(&dialog);
            if (!form) return;
            form->oldEdit().setText(c.old);
            form->newEdit().setText(c.fresh);
            form->confirmEdit().setText(c.confirm);
            form->okButton().click();
            EXPECT_EQ(boxes, std::vector<std::wstring>{c.message});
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

TEST_F(SpotDialogs, OwnerDrawnListSelectsPagesAndClicks) {
    CQvListCtrlDlg drop;
    ASSERT_TRUE(drop.create_Dialog(nullptr));
    CQvListCtrl& list = drop.list;
    EXPECT_EQ(list.get_cellText(0), "");
    list.select_Next();  // nothing to move in an empty list
    drop.place({0, 0, 240, 110});
    EXPECT_EQ(list.get_pageRows(), 5);
    int clicks = 0;
    drop.selected.connect([&] { ++clicks; });

    for (const char* text : {"a", "b", "c", "d", "e", "f", "g"}) list.add_Row(textRow(text));
    list.add_Row(textRow("h", plat::Font{L"宋体", 14}));
    EXPECT_EQ(list.fontCount(), 2u);
    EXPECT_EQ(list.row(0).selected, 1);
    EXPECT_EQ(list.get_cellText(0), "a");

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
    plat::send(drop.handle(), plat::WM_LBUTTONDOWN, 0, plat::pointToLParam({20, 108}));
    EXPECT_EQ(clicks, 2);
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
    spirit.edit().typeText(L"1a2.,5");
    EXPECT_EQ(spirit.edit().text(), L"12.5");

    spirit.set_curSel(2);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(spirit.edit().text(), L"最新价");
    EXPECT_EQ(spirit.dropList->list.row(2).selected, 1);
    spirit.set_curSel(-1);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(spirit.edit().text(), L"最新价");

    spirit.dropAbove = true;
    spirit.show_List();
    EXPECT_TRUE(spirit.dropped());
    EXPECT_EQ(spirit.dropList->windowRect().bottom, spirit.edit().windowRect().top - 1);
    spirit.hide_List();
    EXPECT_FALSE(spirit.dropList->isVisible());
}

TEST_F(SpotDialogs, TipMeasuresOnceMovesAndHidesOnItsTimer) {
    plat::Window owner;
    ASSERT_TRUE(owner.create(nullptr, {100, 100, 400, 300}, plat::ws::Frameless | plat::ws::Visible));
    spot::QvWindowTip tip;
    tip.delay = 3000;
    tip.autoHide = true;
    ASSERT_TRUE(tip.Create(&owner));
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
    EXPECT_EQ(tip.window()->windowRect().left, owner.windowRect().left + 40);
    plat::send(tip.window()->handle(), plat::WM_TIMER, spot::QvWindowTip::kTimer, 0);
    EXPECT_FALSE(tip.window()->isVisible());
    EXPECT_FALSE(tip.shown());

    // Without auto-hide the timer shows it; in follow mode the timer hides it.
    tip.autoHide = false;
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

TEST_F(SpotDialogs, LoginKeepsAccountOptionsAndTheServerChoice) {
    const auto ini = plat::sys::programFolder() / "trade" / "spot.ini";
    std::filesystem::create_directories(ini.parent_path());
    plat::sys::writePrivateProfileString(L"system", L"remember_acc", L"0", ini);
    plat::sys::writePrivateProfileString(L"system", L"account", L"old", ini);
    plat::sys::writePrivateProfileString(L"system", L"server_type", L"5", ini);
    plat::sys::writePrivateProfileString(L"network", L"0", L"127.0.0.1:1", ini);
    plat::sys::writePrivateProfileString(L"network", L"1", L"127.0.0.1:2", ini);
    QueryResult::instance()->reset_for_test();
    QueryResult::instance()->set_server_address("127.0.0.1:9");
    {
        CQvSpotLogin login;
        ASSERT_TRUE(login.createHidden(nullptr));
        EXPECT_TRUE(login.accountEdit().text().empty()) << "not remembered: not shown";
        login.passwordEdit().typeText(L"12345678901234567");
        EXPECT_EQ(login.passwordEdit().text().size(), 16u);

        // Masking the account keeps its text.
        login.accountEdit().setText(L"801");
        login.protectBox().click();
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
        login.exitButton().click();
        EXPECT_FALSE(login.isVisible());
    }
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"account", L"?", ini), L"801");
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"remember_acc", L"?", ini), L"1");
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"server_type", L"?", ini), L"1");
    std::filesystem::remove_all(ini.parent_path());
    QueryResult::instance()->reset_for_test();
}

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
            later.run([&, editor] { fillEditor(*editor); });
        });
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
            editor->priceKindBox().choose(2);  // "卖价": the threshold from the market (none here)
            editor->thresholdEdit().setText(L"3456.5");
            editor->comparisonBox().choose(1);
            editor->directionRadio(1).click();
            editor->typeRadio(1).click();
            editor->priceBox().edit().setText(L"3400.5");
            headerTyped = editor->header();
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
        EXPECT_EQ(pending[0].idx_text, L"3 2 1 3456.50");
        EXPECT_EQ(pending[0].t_direction, 2);
        EXPECT_EQ(pending[0].t_type, 2);
        EXPECT_EQ(pending[0].price_mode, -1);
        EXPECT_EQ(pending[0].price, 3400.5);
        EXPECT_EQ(pending[0].volume, 4);
        store.shutdown();
    }
    std::filesystem::remove_all(file.parent_path());
}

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
    showLoginDialog(nullptr);  // a dialog of its own, ended the same way
    EXPECT_EQ(shown, 2);
    std::filesystem::remove_all(plat::sys::programFolder() / "trade");
}

TEST_F(SpotDialogs, IconStripHitTestAndLayout) {
    const plat::Rect area = spot::iconArea({0, 0, 600, 240}, 600);
    EXPECT_EQ(area, (plat::Rect{400, 0, 600, 20}));
    struct Case {
        plat::Point p;
        int width, icon;
    } cases[] = {{{515, 5}, 80, 0}, {{534, 5}, 80, 0}, {{535, 5}, 80, 1}, {{594, 5}, 80, 3}, {{595, 5}, 80, -1},
                 {{514, 5}, 80, -1}, {{520, 25}, 80, -1}, {{594, 5}, 82, -1}, {{590, 5}, 3, -1}, {{590, 5}, 0, -1}};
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
    box.messages = {L"系统公告", L"今日休市"};
    box.runModal(nullptr);
    EXPECT_EQ(shown, L"系统公告\n今日休市\n");
}

}  // namespace
