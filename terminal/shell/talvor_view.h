#pragma once
// CTalvorView: the main window's work area, one page of panes. It lays the
// page out and paints it, turns window input into the page's input codes
// (moves and wheel turns coalesced per 50 ms), relays private messages to
// the contents, creates contents by class name on command, and loads page
// files by name, writing every page it showed at its destruction.
//
// One view per process (Instance()). UI thread only.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qvcontent.h"
#include "ui/window.h"

class QvNodePanel;
class QvSerialize;

namespace shell {

class MainTabController;

class CTalvorView : public plat::Window {
public:
    // What the view reaches of the rest of the program; a missing hook is
    // skipped.
    struct Hooks {
        std::function<MainTabController*()> mainTab;
        // Starts the IM client with its argument vector; false when it
        // could not start.
        std::function<bool(const std::vector<std::string>&)> startProcess;
        // How many IM clients of this installation run now.
        std::function<int()> imClientCount;
        // The class-library close of the frame, without the exit question.
        std::function<void()> closeFrame;
        // The user's answer to the kicked-out notice (a modal box).
        std::function<void()> kickedOutNotice;
        // The frame's look at key input first (function keys, Alt+Z); true
        // when it consumed the key.
        std::function<bool(const plat::Message&)> frameKeys;
    };

    CTalvorView();
    ~CTalvorView() override;

    static CTalvorView* Instance();

    bool Create(plat::Window* frame, const plat::Rect& rect, Hooks hooks);
    QvNodePanel* GetPage() const { return page_.get(); }

    // The folder page names are relative to (decided once, at first use).
    const std::filesystem::path& PageFolder();
    void SetPageFolder(std::filesystem::path folder) { pageFolder_ = std::move(folder); }
    // Loads a page by its file name in the page folder; nothing when no such
    // file exists.
    void LoadPageByName(const std::wstring& name);
    // The view's part of the frame's move (UM_MOVE to the page).
    void OnFrameMove(plat::Point p);
    // The view's creation after the frame is up: runs "loadfirstpage".
    void OnInitialUpdate();

    plat::LResult handleMessage(plat::Message& m) override;

    // The IM client's window, 0 until it reported.
    plat::Handle ImWindow() const { return imWindow_; }
    // Starts the IM client (handle of the view, the user name, an empty
    // second field: no secret travels on a command line).
    void StartImClient();

private:
    void OnCreate();
    void OnDestroy();
    int DealStandard(int code, WINDOWS_MSG msg);
    bool OnCommand(int id);
    void CreateContentByName(const char* className, int kind);
    void SwitchArchive(const std::filesystem::path& path);
    void WritePages();
    void DeliverPending();
    void OnReminderTimer();
    plat::LResult OnImMessage(plat::Message& m);
    plat::LResult OnCopyData(plat::Message& m);
    void ShowIm();
    void RaiseView();

    Hooks hooks_;
    std::unique_ptr<QvNodePanel> page_;
    std::map<std::filesystem::path, std::unique_ptr<QvSerialize>> archives_;
    QvSerialize* currentArchive_ = nullptr;
    std::filesystem::path pageFolder_;

    WINDOWS_MSG pendingMove_{-1};
    WINDOWS_MSG pendingWheel_{-1};
    plat::Point lastMouse_{-1, -1};
    bool leaveRequested_ = false;
    bool enterOnView_ = false;

    plat::Handle imWindow_ = 0;
    bool imAsked_ = false;
};

}  // namespace shell
