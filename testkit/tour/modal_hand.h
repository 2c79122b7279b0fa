#pragma once
// The user's hand on modal windows. A click that opens a modal window
// returns only when the window closes (the click runs the window's own
// loop), so what the user does in the window is done from that loop, once
// the window stands: the hand looks for it while the loop runs, acts on it
// (clicks, keys) and ends with the click that closes it.
//
// Message boxes are Qt's own modal boxes: the box hand reads each one that
// stands and clicks its answer button, found by its text.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/desktop.h"
#include "ui/window.h"

class QPointF;
class QTimer;
class QWidget;

namespace plat {
class ListView;
class TreeView;
using TreeItem = std::uint64_t;
}  // namespace plat
namespace ui {
class CTalvorControlBase;
class CTalvorDialog;
}  // namespace ui

namespace testkit::tour {

// The newest shown top-level window of type T that runs its modal loop, or
// null.
template <class T>
T* standingModal() {
    const std::vector<plat::Window*> windows = plat::screen::topLevelWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (auto* w = dynamic_cast<T*>(*it); w && w->isVisible() && w->inModalLoop()) return w;
    return nullptr;
}

class ModalHand {
public:
    // `name` names the window in a failure; `find` answers it once it
    // stands (null before); `act` acts on it as the user does. A failure of
    // `act` closes the window by its close box, so the click that opened it
    // returns, and is thrown by expectDone.
    ModalHand(std::string name, std::function<plat::Window*()> find, std::function<void(plat::Window&)> act);
    ~ModalHand();
    ModalHand(const ModalHand&) = delete;
    ModalHand& operator=(const ModalHand&) = delete;

    bool done() const { return done_; }
    // Waits up to `limit` for the hand to have acted; throws its failure, or
    // that the window never stood.
    void expectDone(std::chrono::milliseconds limit);

private:
    void look();

    std::string name_;
    std::function<plat::Window*()> find_;
    std::function<void(plat::Window&)> act_;
    std::unique_ptr<QTimer> timer_;
    bool acting_ = false;
    bool done_ = false;
    std::string failure_;
};

// A hand for the next modal window of type T.
template <class T>
std::unique_ptr<ModalHand> whenModal(std::string name, std::function<void(T&)> act) {
    return std::make_unique<ModalHand>(
        std::move(name), [] { return static_cast<plat::Window*>(standingModal<T>()); },
        [act = std::move(act)](plat::Window& w) { act(dynamic_cast<T&>(w)); });
}

// Answers every message box that stands while it lives by its first button
// reading one of `answers` (by its last button when none does), and keeps
// what the boxes said.
class MessageBoxHand {
public:
    explicit MessageBoxHand(std::vector<std::wstring> answers = {L"确定", L"是"});
    ~MessageBoxHand();
    MessageBoxHand(const MessageBoxHand&) = delete;
    MessageBoxHand& operator=(const MessageBoxHand&) = delete;

    // " (the window said: ...)" when a box stood, else empty.
    std::string said() const;
    // What each box that stood said, in order.
    const std::vector<std::wstring>& boxes() const { return boxes_; }

private:
    void look();

    std::vector<std::wstring> answers_;
    std::unique_ptr<QTimer> timer_;
    std::vector<std::wstring> boxes_;
};

// A timer that calls `look` often while it lives, in whatever loop runs:
// the hands look for what they act on with it.
std::unique_ptr<QTimer> lookingTimer(const std::function<void()>& look);

// A left click at a point of a Qt widget, as the mouse gives it.
void clickQtWidget(QWidget& widget, const QPointF& local);
// A key pressed and let go on a Qt widget; `text` is what it types.
void pressQtKey(QWidget& widget, int key, int modifiers = 0, const std::wstring& text = {});

// The button or box of a dialog's own controls whose caption reads `text`,
// shown and enabled; null when none.
ui::CTalvorControlBase* controlReading(ui::CTalvorDialog& dialog, const std::wstring& text);
// A click on the control of `dialog` that reads `text`; fails the step when
// there is none.
void clickControlReading(ui::CTalvorDialog& dialog, const std::wstring& text);

// A click on a row of a list, as the mouse gives it; false when the row is
// not shown.
bool clickListRow(plat::ListView& list, int row);
// A click on a tree's line, scrolled into view first, as the mouse gives
// it; false when the line cannot be shown.
bool clickTreeLine(plat::TreeView& tree, plat::TreeItem item);

}  // namespace testkit::tour
