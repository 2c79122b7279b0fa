// The main category tab alone on an offscreen window: a recording event
// handler, the strip with scripted menu answers, and clicks through the
// platform's messages. Shared by the strip's and the history's tests.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/menu.h"
#include "platform/text/text.h"
#include "qvutility.h"
#include "tabstrip/main_tab_ctrl.h"
#include "tabstrip/tab_strip_layout.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "ui/message.h"

namespace tabstrip_test {

using Lines = std::vector<std::string>;

// One request record of the recorder: a serial number.
struct TabstripRecord {
    int serial;
};

class TabstripRecorder : public ui::CTalvorMainTabCtrlEventHandler {
public:
    void OnClose() override { events.push_back("close"); }
    void OnMaximize() override { events.push_back("maximize"); }
    void OnMinimize() override { events.push_back("minimize"); }
    void OnLogo() override { events.push_back("logo"); }
    void OnHelp() override { events.push_back("help"); }
    void OnTradeSetup() override { events.push_back("trade-setup"); }
    void OnTradeOptions() override { events.push_back("trade-options"); }
    void OnTradeHelp() override { events.push_back("trade-help"); }
    void OnTradeChannel(int id, const std::wstring& name) override {
        events.push_back("trade-channel " + std::to_string(id) + " " + plat::text::toUtf8(name));
    }
    void OnSuggest() override { events.push_back("suggest"); }
    void OnSpotTradePage() override { events.push_back("spot-trade"); }
    int OnSelect(int category, int item, int subItem) override {
        events.push_back("select " + std::to_string(category) + " " + std::to_string(item) + " " +
                         std::to_string(subItem));
        return accept;
    }
    void OnToolButton(int category, int button, int x, int y) override {
        events.push_back("tool " + std::to_string(category) + " " + std::to_string(button) + " " + std::to_string(x) +
                         " " + std::to_string(y));
    }
    int OnMenuOpening() override {
        events.push_back("menu-opening");
        return allowMenus;
    }
    void* TakePendingRequest(int, int, int, int) override {
        if (!giveRequests) return nullptr;
        records.push_back(std::make_unique<TabstripRecord>(TabstripRecord{++lastSerial}));
        return records.back().get();
    }
    void ReplayRequest(int category, int item, int subItem, int uncategorised, void* request) override {
        events.push_back("replay " + std::to_string(category) + " " + std::to_string(item) + " " +
                         std::to_string(subItem) + " " + std::to_string(uncategorised) + " #" +
                         std::to_string(SerialOf(request)));
        if (onReplay) onReplay(category, item, subItem);
    }
    void FreeRequest(int, int, int, int, void* request) override { freed.push_back(SerialOf(request)); }
    void OnCloudGroupItem(int subItemId, const std::wstring& text) override {
        events.push_back("cloud " + std::to_string(subItemId) + " " + plat::text::toUtf8(text));
    }

    static int SerialOf(void* request) { return request ? static_cast<TabstripRecord*>(request)->serial : 0; }
    // The events since the last call, and forgets them.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }

    std::vector<std::string> events;
    std::vector<std::unique_ptr<TabstripRecord>> records;
    std::vector<int> freed;
    int lastSerial = 0;
    int accept = 1;
    int allowMenus = 1;
    bool giveRequests = true;
    std::function<void(int, int, int)> onReplay;
};

// The strip with its menus answered by the test: each shown menu is
// written down as lines ("text=command", "*" before a checked entry, "-"
// for a separator, sub-menu entries indented) and the answer's command is
// returned. Without an answer the real menu runs.
class TabstripTestStrip : public ui::CTalvorMainTabCtrl {
public:
    int TrackMenu(menu::CTalvorMenu& m) override {
        if (menuAt) return m.TrackPopupMenu(menuAt->x, menuAt->y);
        if (!menuAnswer) return ui::CTalvorMainTabCtrl::TrackMenu(m);
        shownMenus.push_back(Lines(m));
        return menuAnswer(m);
    }
    static std::vector<std::string> Lines(menu::CTalvorMenu& m) {
        std::vector<std::string> out;
        std::function<void(const menu::CTalvorMenuPanel&, const std::string&)> walk =
            [&](const menu::CTalvorMenuPanel& p, const std::string& indent) {
                for (const auto& i : p.items) {
                    if (i->separator) {
                        out.push_back(indent + "-");
                        continue;
                    }
                    out.push_back(indent + (i->checked ? "*" : "") + plat::text::toUtf8(i->text) + "=" +
                                  std::to_string(i->command));
                    if (i->subMenu) walk(*i->subMenu, indent + "  ");
                }
            };
        walk(*m.RootPanel(), "");
        return out;
    }
    using ui::CTalvorMainTabCtrl::SetCategoryCurrentItem;

    std::function<int(menu::CTalvorMenu&)> menuAnswer;
    std::optional<plat::Point> menuAt;  // the real menu at this screen point
    std::vector<std::vector<std::string>> shownMenus;
};

// Runs steps one by one from the event loop, one posted message each, so
// they also run inside a menu's own loop.
class TabstripStepper : public plat::Window {
public:
    static constexpr std::uint32_t kStep = plat::WM_APP + 31;
    void Create() { create(nullptr, plat::Rect::fromSize(0, 0, 10, 10), plat::ws::Frameless); }
    ~TabstripStepper() override { destroy(); }
    void Add(std::function<void()> step) { steps.push_back(std::move(step)); }
    void Start() { plat::post(handle(), kStep); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == kStep && !steps.empty()) {
            auto step = std::move(steps.front());
            steps.erase(steps.begin());
            step();
            if (!steps.empty()) plat::post(handle(), kStep);
            return 0;
        }
        return plat::Window::handleMessage(m);
    }
    std::vector<std::function<void()>> steps;
};

class TabstripFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 1200;

    void SetUp() override {
        testkit::uiApp(true);
        // The strip reads the skin list of the program's pixmaps folder.
        const std::filesystem::path root = CQvPathMgr::Instance().GetRootPath();
        std::error_code ec;
        if (!std::filesystem::exists(root / "pixmaps" / "images.xml", ec)) {
            ASSERT_TRUE(testkit::copyFromTestBin("pixmaps", root));
        }
        stepper.Create();
        frame.create(nullptr, plat::Rect::fromSize(0, 0, kWidth, 400), plat::ws::Frameless);
        strip.menuAnswer = [](menu::CTalvorMenu&) { return -1; };
        strip.SetEventHandler(&handler);
        ASSERT_TRUE(strip.Create(&frame, plat::Rect::fromSize(0, 0, kWidth, ui::kTabStripHeight)));
        // Shown, so that resizing reaches the strip as WM_SIZE.
        frame.show();
    }
    void TearDown() override {
        strip.destroy();
        frame.destroy();
    }

    // A left click (press and release) at a point of the strip.
    void Click(plat::Point p) {
        Press(p);
        Release(p);
    }
    void Press(plat::Point p) {
        plat::send(strip.handle(), plat::WM_MOUSEMOVE, 0, plat::pointToLParam(p));
        plat::send(strip.handle(), plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam(p));
    }
    void Release(plat::Point p) { plat::send(strip.handle(), plat::WM_LBUTTONUP, 0, plat::pointToLParam(p)); }
    void Click(const ui::CTalvorControlBase* c) {
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(c->IsVisible()) << plat::text::toUtf8(c->typeName);
        Click(c->rect.center());
    }

    // Categories 1 "自选股" (items 1..3), 2 "沪深" (items 0..2 with a
    // separator; item 1 carries sub-items 10, 11), 3 "期货" (no items).
    void BuildSample() {
        ASSERT_TRUE(strip.AddCategory(1, L"自选股", 0));
        ASSERT_TRUE(strip.AddCategory(2, L"沪深", 0));
        ASSERT_TRUE(strip.AddCategory(3, L"期货", 0));
        for (int i = 1; i <= 3; ++i) strip.AddItem(i, 1, L"自选" + std::to_wstring(i));
        strip.AddItem(0, 2, L"综合排名");
        strip.AddItemSeparater(2);
        strip.AddItem(1, 2, L"分类报价");
        strip.AddSubItem(2, 1, 10, L"上证A股");
        strip.AddSubItem(2, 1, 11, L"深证A股");
        strip.AddItem(2, 2, L"板块指数");
    }

    plat::Window frame;
    TabstripStepper stepper;
    TabstripRecorder handler;
    TabstripTestStrip strip;
};

}  // namespace tabstrip_test
