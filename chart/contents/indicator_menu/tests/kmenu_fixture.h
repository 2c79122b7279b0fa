/*
 * Gives each test a menu component wired to fakes on every side. Commands the menu sends end up in
 * the host's list, notices posted to the page are counted and passed back to the menu, and
 * user-indicator lists come from a map the test fills. The menu tree, the automatic switching
 * flag, the data API and the current source are process-wide, so set-up and tear-down put them in
 * a known state around each test.
 */
#pragma once
// The indicator menu's tests stand on: an installation folder holding the
// authored menu file and pictures, a page window, a recording host content
// and a data API whose user-indicator lists the test sets.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <gtest/gtest.h>

#include "chart_data_api.h"
#include "graph_setting.h"
#include "menu_component.h"
#include "menu_host.h"
#include "menu_node.h"
#include "panel_codes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "ui/application.h"
#include "ui/message.h"
#include "ui/window.h"

namespace kmenutest {

// A K-line host that records every command a node sends.
class RecordingHost : public CKMenuHost {
public:
    // One recorded command. The texts are copied during the call, so a test can read them later
    // without relying on the sender's pointers. wi and li keep the raw parameters and carry
    // meaning as numbers only when texts is false.
    struct Sent {
        int code;
        bool texts;  // false: two integers
        std::wstring w, l;
        long long wi, li;
        bool wnull, lnull;
    };
    int DealCustomizedMessage(int code, MSG_PARAM p) override {
        Sent s{code, true, {}, {}, static_cast<long long>(p.wParam), static_cast<long long>(p.lParam), p.wParam == 0,
               p.lParam == 0};
        // The overlay and drawing anchors carry numbers, everything else texts.
        if (code == 45477 || code == 45478) s.texts = false;
        else {
            // A null pointer leaves the text empty; wnull and lnull tell it apart from a pointer
            // to an empty string.
            if (p.wParam != 0) s.w = reinterpret_cast<const wchar_t*>(p.wParam);
            if (p.lParam != 0) s.l = reinterpret_cast<const wchar_t*>(p.lParam);
        }
        sent.push_back(s);
        return 0;
    }
    int menu_ContentType() const override { return type; }
    std::uint32_t menu_Commodity() const override { return commodity; }
    int menu_PaneCount() const override { return panes; }
    std::wstring get_idIndex(bool main) const override { return main ? main_index : pane_index; }
    std::wstring menu_IndexGroupName() const override { return group; }
    int menu_Period() const override { return period; }
    int menu_ExRights() const override { return rights; }
    void menu_GroupsLoaded() override { ++groups_loaded; }

    // The answers given to the menu. A test changes these fields directly, and the next query sees
    // the new value.
    int type = 5;
    std::uint32_t commodity = 600000;
    int panes = 2;
    int period = 1;
    int rights = 0;
    std::wstring main_index = L"MA";
    std::wstring pane_index = L"MACD";
    std::wstring group;
    int groups_loaded = 0;
    std::vector<Sent> sent;
};

// The page window; it answers 45435 as a K-line content does.
class MenuPage : public plat::Window {
public:
    CQvMenu_Component* menu = nullptr;
    int next_notices = 0;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == static_cast<std::uint32_t>(UM_CLOSENOTICE)) {
            // Counted even when no menu is attached, so a test can check that the message arrived
            // by itself.
            ++next_notices;
            if (menu != nullptr) menu->show_NextNotice();
            return 0;
        }
        return plat::Window::handleMessage(m);
    }
    // Destroys the window while this class is still whole; in the base destructor, messages would
    // no longer reach the override above.
    ~MenuPage() override { destroy(); }
};

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        const auto bin = testkit::testFolders().testBin;
        std::error_code ec;
        std::filesystem::copy(bin / "sys" / "pic", home_.root() / "sys" / "pic",
                              std::filesystem::copy_options::recursive, ec);
        std::filesystem::copy_file(bin / "sys" / "kmenu_component.xml", home_.root() / "sys" / "kmenu_component.xml", ec);
        // The menu tree is read once per process: each test reads its own.
        CGraphSetting::instance().set_MenuTree({});
        CGraphSetting::instance().auto_change_group = true;
        saved_api_ = chartDataApi();
        ChartDataApi api;
        // The map is searched at each call, so a test may fill user_lists after set-up. A kind
        // that was never set answers null, whereas a kind set to an empty list answers an object
        // with count 0.
        api.getUserIndex = [this](int kind) -> std::shared_ptr<stUserIndex> {
            const auto found = user_lists.find(kind);
            if (found == user_lists.end()) return nullptr;
            auto answer = std::make_shared<stUserIndex>();
            answer->type = kind;
            answer->items = found->second;
            answer->count = static_cast<int>(answer->items.size());
            return answer;
        };
        // Handing back the connection lets the subscriber disconnect; a test fires the notice by
        // calling the signal.
        api.userIndexNoticeRegister = [this](const UserIndexNoticeSlot& slot) { return notice.connect(slot); };
        setChartDataApi(std::move(api));
        ASSERT_TRUE(page.create(nullptr, plat::Rect::fromSize(0, 0, 1000, 300), plat::ws::Frameless));
    }
    void TearDown() override {
        // The page holds a plain pointer to a menu the test owns, which may already be gone. It is
        // cleared before the window is destroyed so that a late message cannot reach it.
        page.menu = nullptr;
        page.destroy();
        CGraphSetting::instance().set_MenuTree({});
        CGraphSetting::instance().auto_change_group = true;
        // Also releases the two lambdas above, which hold a pointer to this fixture.
        setChartDataApi(saved_api_);
        CQvMenu_Component::set_NowSource(nullptr);
    }
    // A component over the page, laid out in 1000 x 300.
    std::unique_ptr<CQvMenu_Component> makeMenu(int type = 1, int period = 1) {
        // The caller owns the component and must keep it alive while the page can receive
        // messages, since page.menu does not own it.
        auto menu = std::make_unique<CQvMenu_Component>();
        EXPECT_TRUE(menu->create(&page));
        menu->set_Content(&host);
        menu->set_Rect({0, 0, 1000, 300});
        menu->set_TimeUnit(period);
        host.commodity = 0;  // no group fetch unless a test asks for one
        menu->set_StockType(type);
        // Set again after the type is chosen, so a commodity a test gave the host before this call
        // is lost; set another one afterwards.
        host.commodity = 600000;
        page.menu = menu.get();
        return menu;
    }
    // Waits up to 20 seconds by default for the condition and returns the result of the wait, so a
    // test should assert on it.
    static bool pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return testkit::pumpUntil(done, timeout);
    }
    // A point to click on: left 10 and right 30 give x 20.
    static plat::Point centre(const plat::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    // Declared first and therefore destroyed last, after the page and the host.
    testkit::UiHome home_;
    MenuPage page;
    RecordingHost host;
    std::map<int, std::vector<stUserIndexItem>> user_lists;
    boost::signals2::signal<UserIndexNoticeSignature> notice;
    ChartDataApi saved_api_;
};

}  // namespace kmenutest
