#pragma once
// A window of the host shown over a window of another program (its holder)
// stays over it as a child window stays in its parent: it moves with the
// holder, is cut to the holder's size, hides and shows with it and comes to
// the front when the holder's top-level window does. The holder's program
// tells where the holder is (plat::ipc::watchWindow); the holder's program
// places the window with QV_3WMOVEWINDOW as before, and shows it only then.
// Where the window system ties windows of two programs, the window is owned
// by the holder's top-level window: the window manager keeps it in front of
// the holder, under the holder's own message boxes, and brings, minimises
// and cycles them as one window. The holder's program hides and shows it
// as a child window's program would (plat::ipc::hideWindow, raiseWindow):
// hidden so, it stays hidden whatever the holder does.
//
// Threads: the UI thread.

#include <optional>

#include "ui/ipc.h"
#include "ui/window.h"

namespace browserhost {

// Where a window placed at `placed` while its holder was at `holderThen`
// goes now that the holder is at `holderNow`: the same offset from the
// holder's top-left corner, cut to the holder's rectangle. Nothing when no
// part of it is left inside the holder.
std::optional<plat::Rect> followHolder(const plat::Rect& placed, const plat::Rect& holderThen,
                                       const plat::Rect& holderNow);

class HolderFollower {
public:
    // Starts following `holder` (a window of another program) with
    // `window`, which is not shown yet.
    bool start(plat::Window& window, plat::Handle holder);
    // The holder's program placed the window at `screen`.
    void placed(const plat::Rect& screen);
    // WM_SHOWWINDOW for the window: unless the following itself shows or
    // hides it, the holder's program asked for it.
    void shownOrHidden(bool shown);
    // WM_WATCHEDWINDOW for the window.
    void changed(const plat::ipc::WatchedWindowState& state);
    // While held, the window stays hidden whatever the holder does (a
    // close request in progress, the hidden page mode).
    void hold(bool on) { held_ = on; }

private:
    void apply();

    plat::Window* window_ = nullptr;
    std::optional<plat::Rect> placed_;      // as the holder's program placed it
    std::optional<plat::Rect> holderThen_;  // the holder when it was placed
    std::optional<plat::ipc::WatchedWindowState> holder_;
    bool held_ = false;
    bool hiddenByHolder_ = false;
    bool applying_ = false;
    bool owned_ = false;  // the window manager keeps it over the holder
};

}  // namespace browserhost
