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

#include "main_tab_controller.h"
#include "news_pop.h"
#include "status_bar.h"
#include "system_tray.h"
#include "talvor_view.h"
#include "ui/window.h"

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
        // Every close attempt saves the favourite formulas and closes the
        // usage statistics.
        std::function<void()> beforeClose;
        // The news download (address, file; 0 on success), run off the UI
        // thread.
        std::function<int(const std::string&, const std::filesystem::path&)> newsDownload;
    };

    // The exit dialog, modal; nothing when it was cancelled.
    static std::optional<ExitAnswer> RunExitDialog(int exitChoice, int notShow, plat::Window* owner);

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
    bool PreTranslateOtherWindowKey(plat::Window* target, int vk, bool down);
    // The close of the window's close box and the tab's close button.
    void OnClose();
    void ShowFromTray();
    void HideToTray();
    bool ExitToHide() const { return exitToHide_; }
    bool NewsOption() const { return news_; }

    plat::LResult handleMessage(plat::Message& m) override;

private:
    void LayOut();
    void RemoveKeyFilter();
    bool OnCommand(int id);
    void CloseNow();
    void EnsureNewsPop();

    Hooks hooks_;
    std::unique_ptr<MainTabController> tab_;
    std::unique_ptr<QvRibbonStatusBar> statusBar_;
    std::unique_ptr<QvSystemTray> tray_;
    std::unique_ptr<QvNewsPop> newsPop_;
    std::unique_ptr<CTalvorView> view_;
    std::filesystem::path settingsFile_;
    int keyFilter_ = 0;
    bool exitToHide_ = false;
    bool news_ = false;
    int resizeZone_ = 0;
};

}  // namespace shell
