#pragma once
// CMainFrame: the one top-level window of the main terminal, without a
// system frame: the main tab's 79-pixel band on top serves as its caption,
// the frame sizes itself from its one-pixel border, the view fills the
// middle and the status bar the bottom. It keeps the Tray and Exit
// settings of talvor.ini and asks the exit question on close.
//
// UI thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_tab_controller.h"
#include "news_pop.h"
#include "status_bar.h"
#include "system_tray.h"
#include "talvor_view.h"
#include "ui/key_filter.h"
#include "ui/mouse_filter.h"
#include "ui/window.h"

class CSelectGoodsDlg;

namespace shell {

class CMainFrame : public plat::Window {
public:
    struct ExitAnswer {
        bool quit = false;
        bool notShowAgain = false;
    };
    struct Hooks {
        CTalvorView::Hooks view;
        // Asks the exit question with the stored bExit and bNotShow;
        // nothing when it was cancelled. Without it the exit dialog asks.
        std::function<std::optional<ExitAnswer>(int, int)> exitQuestion;
        // Whether the desktop has a notification area to hide the main
        // window in; without one the exit question offers no hiding and a
        // close quits. The desktop's own answer when empty.
        std::function<bool()> trayAvailable;
        // Every close attempt saves the favourite formulas and closes the
        // usage statistics.
        std::function<void()> beforeClose;
        // The news download (address, file; 0 on success), run off the UI
        // thread.
        std::function<int(const std::string&, const std::filesystem::path&)> newsDownload;

        // The cloud-indicator catalogue: started with its save folder at
        // creation, updated (and its memory freed) every ten minutes, shut
        // down with the frame.
        std::function<void(const std::filesystem::path&)> cloudIndexStart;
        std::function<void()> cloudIndexUpdate;
        std::function<void()> cloudIndexStop;
        // The formula engine rereads the user blocks.
        std::function<void()> updateSelfBlocks;
        // Modal dialogs of the panels and formula libraries.
        std::function<void(plat::WParam)> stockGroupDialog;
        std::function<void()> indexManagerDialog;
        // The condition-selection dialog: nothing when not confirmed, else
        // whether a cloud selection was chosen and its name.
        std::function<std::optional<std::pair<bool, std::wstring>>()> explorationDialog;
        // The history-data download window: whether it shows, showing it
        // centred on the screen, and its results (block, goods, append)
        // connected; the connection gives back its disconnection.
        std::function<bool()> historyDownloadVisible;
        std::function<void()> showHistoryDownload;
        using ExplorationSlot = std::function<void(std::uint32_t, const std::vector<std::uint32_t>&, bool)>;
        std::function<std::function<void()>(ExplorationSlot)> connectExploration;
        // The data service's user blocks: whether a block has a record, and
        // a change of its goods (operation: 0 add, 2 reset).
        std::function<bool(std::uint32_t)> blockExists;
        std::function<void(std::uint32_t, const std::vector<std::uint32_t>&, int)> modifyBlock;
        // The blocks whose index is a goods, and the parent blocks of a block
        // (a main-tab page that asks for its top band is expanded by them).
        std::function<std::vector<std::uint32_t>(std::uint32_t)> indexBlocks;
        std::function<std::vector<std::uint32_t>(std::uint32_t)> parentBlocks;
        // The maker's web host of the help and feedback pages.
        std::wstring webHost = L"http://www.talvor.cn";

        // Who fills each member: the composition root, or the application
        // object from its services as it makes the frame.
        template <class Visit>
        static constexpr void forEachMember(Visit&& visit) {
            using enum plat::hooks::Filler;
            visit("view", &Hooks::view, root);
            visit("exitQuestion", &Hooks::exitQuestion, inside);
            visit("trayAvailable", &Hooks::trayAvailable, inside);
            visit("beforeClose", &Hooks::beforeClose, inside);
            visit("newsDownload", &Hooks::newsDownload, inside);
            visit("cloudIndexStart", &Hooks::cloudIndexStart, root);
            visit("cloudIndexUpdate", &Hooks::cloudIndexUpdate, root);
            visit("cloudIndexStop", &Hooks::cloudIndexStop, root);
            visit("updateSelfBlocks", &Hooks::updateSelfBlocks, root);
            visit("stockGroupDialog", &Hooks::stockGroupDialog, root);
            visit("indexManagerDialog", &Hooks::indexManagerDialog, root);
            visit("explorationDialog", &Hooks::explorationDialog, root);
            visit("historyDownloadVisible", &Hooks::historyDownloadVisible, root);
            visit("showHistoryDownload", &Hooks::showHistoryDownload, root);
            visit("connectExploration", &Hooks::connectExploration, root);
            visit("blockExists", &Hooks::blockExists, root);
            visit("modifyBlock", &Hooks::modifyBlock, root);
            visit("indexBlocks", &Hooks::indexBlocks, root);
            visit("parentBlocks", &Hooks::parentBlocks, root);
            visit("webHost", &Hooks::webHost, setting);
        }
    };

    // The exit dialog, modal; nothing when it was cancelled. Hiding in the
    // tray is offered only when `offerTray`.
    static std::optional<ExitAnswer> RunExitDialog(int exitChoice, int notShow, bool offerTray, plat::Window* owner);

    CMainFrame();
    ~CMainFrame() override;

    // Creates the frame (hidden) with its status bar, view and tab band.
    // `tab` may be null: the band then stays empty.
    bool Create(const plat::Rect& rect, std::unique_ptr<MainTabController> tab, Hooks hooks);

    CTalvorView* GetView() const { return view_.get(); }
    QvRibbonStatusBar* GetStatusBar() const { return statusBar_.get(); }
    QvSystemTray* GetTray() const { return tray_.get(); }
    QvNewsPop* GetNewsPop() const { return newsPop_.get(); }
    MainTabController* GetTab() const { return tab_.get(); }
    const std::filesystem::path& SettingsFile() const { return settingsFile_; }

    // The frame's part of key input that reached the view or the frame:
    // F-keys on release, Ctrl+F1, Alt+Z. True when consumed.
    bool PreTranslateKey(const plat::Message& m);
    // A key typed in any other window of the program (a pane's child
    // window, a dialog) passes here before that window: the frame's part,
    // then the view's for windows inside it. True when consumed.
    bool PreTranslateOtherWindowKey(const plat::KeyStroke& k);
    // Mouse moves and left presses of the frame's windows, before they get
    // them: the sizing zones along the frame's edges (cursor, sizing) and
    // a click hides the tool-box pane. True when consumed.
    bool PreTranslateMouse(const plat::MouseStroke& stroke);
    // The sizing zone under the mouse (hit-test code 10..17), 0 for none.
    int ResizeZone() const { return resizeZone_; }
    // The close of the window's close box and the tab's close button.
    void OnClose();
    void ShowFromTray();
    void HideToTray();
    // Alt+Z: hides the shown frame and shows the hidden one.
    void ToggleShown();
    bool ExitToHide() const { return exitToHide_; }
    // Whether the frame is maximised, or was when it was last shown (hidden
    // in the tray, minimised or closed): the next start opens it so again.
    bool WasMaximized() const { return exists() && isVisible() && !isMinimized() ? isMaximized() : wasMaximized_; }
    // The add bar picked a commodity: the custom-stock script adds it.
    void OnSelfBlockInput(int goods);
    // The condition selection's result for a block.
    void OnExplorationResult(std::uint32_t block, const std::vector<std::uint32_t>& goods, bool append);
    // The add bar, once it was asked for.
    plat::Window* AddBar() const;
    bool NewsOption() const { return news_; }

    plat::LResult handleMessage(plat::Message& m) override;
    // Closes the program without a question: the exit command once it is
    // confirmed.
    void CloseNow();
    // The close after a stop signal (a log-out, Ctrl-C): as a confirmed
    // close of the window, favourites saved and the pending usage reports
    // sent (beforeClose), without a question.
    void CloseOnStopSignal();

private:
    void LayOut();
    void RemoveKeyFilter();
    void SetResizeZone(int zone);
    void HideToolBoxPane();
    bool OnCommand(int id);
    void EnsureNewsPop();
    void ApplyEdition(bool rebuilt);
    bool OnEditionCommand(int id);
    void ToggleToolBox();
    void OpenToolBoxPage(const std::wstring& caption, const std::wstring& address);
    void ShowAddBar(plat::Point client);
    void OnShowExploration(plat::WParam kind, plat::LParam text);
    void PostBlockChanged(int block);

    Hooks hooks_;
    std::unique_ptr<MainTabController> tab_;
    std::unique_ptr<QvRibbonStatusBar> statusBar_;
    std::unique_ptr<QvSystemTray> tray_;
    std::unique_ptr<QvNewsPop> newsPop_;
    std::unique_ptr<CTalvorView> view_;
    std::unique_ptr<CSelectGoodsDlg> addBar_;
    std::function<void()> explorationDisconnect_;
    std::filesystem::path settingsFile_;
    int keyFilter_ = 0;
    int mouseFilter_ = 0;
    bool exitToHide_ = false;
    bool news_ = false;
    int resizeZone_ = 0;
    bool wasMaximized_ = false;
    bool showHideKey_ = false;  // Alt+Z is a key of the desktop
};
static_assert(plat::hooks::namesEveryMember<CMainFrame::Hooks>());

}  // namespace shell
