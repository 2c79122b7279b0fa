#pragma once
// QvWorkBox: the "我的应用" pane, one per process. A plain tool window,
// 272 pixels wide, that unrolls downwards at the main window's right edge
// and hosts the browser program (Qv3W) on the report server's application
// list. The browser program is started on the first open with this pane as
// its parent; the pane opens when the program reports its first page
// loaded (not on its later pages), and places the program's window over
// itself. Hidden for 3 seconds, the pane
// closes its browser program; the next open starts a new one.
//
// When another application takes the focus the pane hides at once. Its
// browser program is another application to the window system, so the pane
// hides only when neither the terminal nor that program's window holds the
// focus (the program tells which, as the window it watches); the two
// programs' focus changes arrive apart, so the pane looks a moment later.
//
// The page's tool-box requests (a name and an address) open web
// applications as items of the main category tab under "我的应用中心→".
// Only the browser program this pane started is heard.
//
// UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "system/system.h"
#include "ui/window.h"

class QvTimer;

namespace toolbox {
// One step of the pane's slide, every 5 ms, in fifths of the target's
// height: the window's new bottom edge, and whether the slide ends here (an
// opening pane reached the target's bottom; a closing one rolled up past
// its top and hides).
struct WorkboxSlideStep {
    int bottom;
    bool done;
};
WorkboxSlideStep workboxSlideStep(const plat::Rect& target, const plat::Rect& window, bool visible, bool opening);
}  // namespace toolbox

class QvWorkBox : public plat::Window {
public:
    static constexpr int kWidth = 272;
    static constexpr unsigned kReadyMs = 200, kSlideMs = 5, kCloseMs = 3000, kFocusSettleMs = 150;
    static constexpr const char* kTitlePrefix = "我的应用中心→";

    // Built on first use.
    static QvWorkBox& GetInstance();
    static bool Exists();
    // Closes the pane and its browser program (the tool box's end).
    static void Release();

    ~QvWorkBox() override;

    // The target rectangle (screen coordinates) where the pane stands open.
    void SetRect(const plat::Rect& target);
    const plat::Rect& TargetRect() const { return target_; }
    // Opens (unrolls) or closes (rolls up) the pane.
    void Show(bool show);
    // The main view's tool-box toggle: hides a visible pane, else places it
    // at `target` and opens it.
    void Toggle(const plat::Rect& target);
    // Opens a web application as a main-tab item and closes the pane.
    void OpenToolBoxPage(const std::wstring& name, const std::wstring& url);
    // The same from places without a pane (the view, the frame): the pane
    // is closed when there is one, never made.
    static void OpenPage(const std::wstring& name, const std::wstring& url);
    // The main view's pending parameter while it selects a tab entry.
    static void SetParameter(const std::wstring& parameter);
    static const std::wstring& Parameter();

    bool IsShowing() const { return showing_; }
    bool IsReady() const { return ready_; }
    plat::Handle BrowserWindow() const { return browserWindow_; }
    int BrowserProcess() const { return browser_.pid(); }
    // The exit status of the pane's browser program once it has ended.
    int BrowserExitCode() const { return browser_.exitCode(); }
    // Asks every browser program this pane started to close, waits for each
    // to end and kills only one that hangs; the pane does it as it goes.
    void EndBrowsers();
    bool BrowserHasFocus() const { return browserFocused_; }
    // How many times the pane has looked at the focus after it moved.
    int FocusLooks() const { return focusLooks_; }

    plat::LResult handleMessage(plat::Message& m) override;

private:
    QvWorkBox();
    void StartBrowser();
    bool BrowserAlive() const;
    bool FromOurBrowser(plat::Handle sender) const;
    // Ties the pane to the main window, which it opens from and stays in front of.
    void TieToFrame();
    void PlaceBrowser();
    void CloseBrowser();
    void OnReadyTimer();
    void OnSlideTimer();
    void OnCloseTimer();
    void OnFocusTimer();
    // Another application took the focus: hide at once, no slide.
    void HideForOtherApplication();

    plat::Rect target_;
    std::unique_ptr<QvTimer> readyTimer_, slideTimer_, closeTimer_, focusTimer_;
    int focusLooks_ = 0;
    bool showing_ = false;
    bool ready_ = true;
    bool still_ = true;
    bool starting_ = false;
    bool browserFocused_ = false;
    plat::sys::Process browser_;
    std::vector<plat::sys::Process> closedBrowsers_;
    plat::Handle browserWindow_ = 0;
};
