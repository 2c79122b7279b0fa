#pragma once
// ui::CCatchScreenDlg: the screen capture window. It covers the desktop
// with a still picture of it; the user drags a rectangle and takes it
// with Enter or a double click inside it, or leaves with Esc or a right
// click. A taken rectangle is saved as a PNG file in the client's
// temporary folder and reported with the send flag 1; leaving reports an
// empty path and 0. One window serves the whole client.
//
// Threads: UI thread only.
#include <filesystem>
#include <optional>
#include <string>

#include "signals.h"
#include "ui/image.h"
#include "ui/window.h"

namespace ui {

class CCatchScreenDlg : public plat::Window, public has_slots {
public:
    CCatchScreenDlg() = default;
    ~CCatchScreenDlg() override;

    // Grabs the desktop, creates the window over it when needed, restores
    // it and keeps it topmost. `owner` is kept for the caller's sake only:
    // the window always lies on the desktop.
    void ShowCapture(plat::Window* owner);
    // The chosen rectangle in window coordinates; empty before a drag.
    plat::Rect Selection() const { return selection_; }
    void SetSelection(const plat::Rect& r);
    // Saves the selection and reports it; false (nothing reported) without
    // a selection or when the file cannot be written.
    bool TakeSelection();
    // Closes without a picture (path empty, send flag 0).
    void Cancel();
    // Where pictures go; the client's temporary folder unless set.
    void SetFolder(const std::filesystem::path& folder) { folder_ = folder; }
    std::filesystem::path Folder() const;

    // (picture file path, send flag).
    signal2<const std::wstring&, int> captureFinished;

    plat::LResult handleMessage(plat::Message& m) override;

private:
    void Paint(plat::Canvas& canvas);
    void Finish(const std::wstring& path, int send);

    plat::Image desktop_;
    plat::Rect origin_;  // the grabbed area in screen coordinates
    plat::Rect selection_;
    std::optional<plat::Point> dragFrom_;
    std::filesystem::path folder_;
};

// The client's one capture window object (its window is made on use).
CCatchScreenDlg& GetCatchScreenDlg();

// Before a capture: every shown, not minimised top-level window of the
// client paints what is due now, and the capture opens kCaptureSettleMs
// later (a timer of the caller), so the picture shows current contents.
constexpr unsigned kCaptureSettleMs = 300;
void RepaintShownWindows();

}  // namespace ui
