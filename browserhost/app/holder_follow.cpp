#include "app/holder_follow.h"

#include <algorithm>

namespace browserhost {

std::optional<plat::Rect> followHolder(const plat::Rect& placed, const plat::Rect& holderThen,
                                       const plat::Rect& holderNow) {
    const int left = holderNow.left + (placed.left - holderThen.left);
    const int top = holderNow.top + (placed.top - holderThen.top);
    const plat::Rect moved{left, top, left + placed.width(), top + placed.height()};
    const plat::Rect cut{std::max(moved.left, holderNow.left), std::max(moved.top, holderNow.top),
                         std::min(moved.right, holderNow.right), std::min(moved.bottom, holderNow.bottom)};
    if (cut.width() <= 0 || cut.height() <= 0) return std::nullopt;
    return cut;
}

bool HolderFollower::start(plat::Window& window, plat::Handle holder) {
    window_ = &window;
    owned_ = window.setOwnerWindow(holder);
    return plat::ipc::watchWindow(holder, window.handle());
}

void HolderFollower::placed(const plat::Rect& screen) {
    placed_ = screen;
    holderThen_.reset();
    if (holder_ && !holder_->gone) holderThen_ = holder_->rect;
    apply();
}

void HolderFollower::shownOrHidden(bool shown) {
    if (!applying_) hiddenByHolder_ = !shown;
}

void HolderFollower::changed(const plat::ipc::WatchedWindowState& state) {
    if (state.gone) return;  // the holder's program ends the window itself
    holder_ = state;
    if (placed_ && !holderThen_) holderThen_ = state.rect;
    apply();
}

void HolderFollower::apply() {
    if (!window_ || !window_->exists() || !holder_ || !placed_ || !holderThen_) return;
    applying_ = true;
    const std::optional<plat::Rect> where = followHolder(*placed_, *holderThen_, holder_->rect);
    if (where && window_->windowRect() != *where) window_->move(*where, false);
    const bool shown = holder_->visible && where && !held_ && !hiddenByHolder_;
    if (shown != window_->isVisible()) window_->show(shown ? plat::ShowCommand::ShowNoActivate : plat::ShowCommand::Hide);
    // Over the holder, as a child is; the holder keeps the focus. A window
    // the window manager keeps over the holder is left to it, so that it
    // never rises over the holder's message boxes.
    if (shown && holder_->raised && !owned_) window_->raise();
    applying_ = false;
}

}  // namespace browserhost
