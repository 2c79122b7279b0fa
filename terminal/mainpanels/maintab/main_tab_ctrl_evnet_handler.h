#pragma once
// MainTabCtrlEvnetHandler: the controller of the main window's category
// tab. The edition's tab script builds the strip through the Lua object
// "MainTabCtrlEvnetHandler"; the controller asks the script's globals which
// page and commodity belong to a tab, opens pages in the main view,
// remembers each tab's commodity and block (the tab table), follows
// commodity changes, runs function keys and keyboard-spirit commands, the
// window buttons, the broker channels and the tool box's pages, and fills
// the custom-stock and cloud-indicator categories from the data service.
//
// Threads: the main window's thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main_tab_services.h"
#include "tab_strip_ops.h"
#include "tabstrip/main_tab_ctrl_event_handler.h"
#include "terminal/helpers/page_utils.h"

namespace plat {
class Window;
}

// One page opening, kept until the history takes it.
struct TabRequest {
    int kind = 0;  // 0 a tab page, 1 a tool-box page
    int commodity = -1;
    int block = -1;
    std::wstring label, caption, address;  // tool-box pages
};

class MainTabCtrlEvnetHandler : public ui::CTalvorMainTabCtrlEventHandler {
public:
    static constexpr int kNone = 65535;
    static constexpr std::uint32_t kPlateBase = 0xFFFC0000u;
    static constexpr int kCloudGroupItem = 3004;

    MainTabCtrlEvnetHandler(std::unique_ptr<maintab::TabStripOps> strip, maintab::MainTabServices services);
    ~MainTabCtrlEvnetHandler() override;
    MainTabCtrlEvnetHandler(const MainTabCtrlEvnetHandler&) = delete;
    MainTabCtrlEvnetHandler& operator=(const MainTabCtrlEvnetHandler&) = delete;

    // The main window: window buttons act on it, messages are posted to it
    // and to its view; its view loads the pages the tab opens (`pages`).
    void SetMainWindow(plat::Window* frame, ShellPageHooks pages) {
        frame_ = frame;
        pages_ = std::move(pages);
    }
    maintab::TabStripOps& Strip() { return *strip_; }

    // ---- Operations of the main program ------------------------------------------
    void Load(const std::string& script, int product);
    void SetBrokerageFile(const std::string& name);
    void ReloadTradeChannels();
    int LoadFirstPage();
    int ChangeStock(int commodity, int block, int item, int alternate);
    bool OnStockIdChanged(int commodity, int block, bool keep);
    void ResetAndSelectTab(int category, int item);
    void SelectTabWithText(int item, int category, const std::wstring& text);
    int OpenToolBoxItem(const std::wstring& label, const std::wstring& caption, const std::wstring& address);
    void OnKeyBordCommand(int code, const std::wstring& text);
    void OnFunctionKey(int key, int flag);
    int LaunchTradeClient();
    void SetTabData(int category, int item, int subItem, int commodity, int block);

    // ---- Custom-stock and cloud-indicator categories ---------------------------
    void ReloadSelfBlockItems(int block);
    void ReloadCloudGroups();
    void ShowExplorationResult(const std::string& name);
    void SelectSelfBlock(int block);

    // ---- Events of the strip ------------------------------------------------------
    void OnClose() override;
    void OnMaximize() override;
    void OnMinimize() override;
    void OnLogo() override {}
    void OnHelp() override;
    void OnTradeSetup() override;
    void OnTradeOptions() override;
    void OnTradeHelp() override;
    void OnTradeChannel(int id, const std::wstring& name) override;
    void OnSuggest() override;
    int OnSelect(int category, int item, int subItem) override;
    void OnToolButton(int category, int button, int x, int y) override;
    int OnMenuOpening() override { return 1; }
    // The records are TabRequest objects.
    void* TakePendingRequest(int category, int item, int subItem, int uncategorised) override;
    void ReplayRequest(int category, int item, int subItem, int uncategorised, void* request) override;
    void FreeRequest(int category, int item, int subItem, int uncategorised, void* request) override;
    // The trade menu's spot trading: its tab afresh, then the view's trade pane.
    void OnSpotTradePage() override;
    void OnCloudGroupItem(int subItem, const std::wstring& text) override;

    // ---- For the Lua methods ------------------------------------------------------
    // Own-data flag, then the strip's SetCurrent.
    void SetCurrentFromScript(int category, int item, int subItem, bool notify, bool ownData);
    // The Lua object "MainTabCtrlEvnetHandler" becomes this controller.
    void PublishToLua();

    // ---- State ---------------------------------------------------------------------
    int CurrentCategory() const { return category_; }
    int CurrentItem() const { return item_; }
    int CurrentSubItem() const { return subItem_; }
    int CustomCategory() const { return customCategory_; }
    int CloudCategory() const { return cloudCategory_; }
    int CustomViewMode() const { return customMode_; }
    int CloudViewMode() const { return cloudMode_; }
    const std::string& Script() const { return script_; }
    const std::string& BrokerageFile() const { return brokerageFile_; }
    const TabRequest* PendingRequest() const { return pending_.get(); }

    // The tab table's values; -1 when missing.
    static int TabCommodity(int category, int item, int subItem);
    static int TabBlock(int category, int item, int subItem);

private:
    int CallInt(const std::string& global, const std::vector<int>& args = {});
    std::optional<std::string> CallText(const std::string& global, const std::vector<int>& args);
    int CommodityType(int commodity) const;
    // The script's default goods of a tab as the market has it today.
    int DefaultGoods(int goods) const;
    // The page text of "getpage" as a safe page name; empty when none.
    std::wstring PageOf(int category, int item, int subItem, int type);
    std::wstring SafePage(const std::optional<std::string>& text) const;
    void OpenPage(const std::wstring& page, int commodity, int block);
    void PostToMainWindow(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
    void PostToMainView(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
    void OnViewButton(int category, int button, int& mode);

    std::unique_ptr<maintab::TabStripOps> strip_;
    maintab::MainTabServices services_;
    plat::Window* frame_ = nullptr;
    ShellPageHooks pages_;
    std::string script_;
    std::string brokerageFile_;
    int category_ = kNone;
    int item_ = kNone;
    int subItem_ = kNone;
    bool commodityChanged_ = false;
    bool ownData_ = false;
    // The tool-box tab shows an application's page, not its own: selecting
    // that tab opens its own page again.
    bool toolBoxPageShown_ = false;
    int customCategory_ = kNone;
    int cloudCategory_ = kNone;
    int customMode_ = 1;
    int cloudMode_ = 1;
    std::unique_ptr<TabRequest> pending_;
    std::function<void()> noticeDisconnect_;
    std::shared_ptr<bool> alive_;
};
