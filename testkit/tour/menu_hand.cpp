#include "menu_hand.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include "input_play/system_input_qt.h"
#include "modal_hand.h"
#include "tour_context.h"

namespace testkit::tour {

namespace {

// A submenu opens after the menu's short delay; when it has not stood
// after this many looks, the right arrow key opens it.
constexpr int kLooksBeforeKey = 20;
// A menu takes a button's release as a choice only once the mouse has moved
// over it a few times.
constexpr int kMovesBeforeClick = 8;

// The entry's text as shown, its shortcut after a tab aside.
std::wstring entryText(const QAction& entry) {
    const std::wstring text = entry.text().toStdWString();
    return text.substr(0, text.find(L'\t'));
}

QMenu* standingMenu() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr && menu->isVisible() ? menu : nullptr;
}

// The mouse moves onto the entry, then presses and lets go on its middle.
void clickEntry(QMenu& menu, QAction& entry) {
    const QRectF line(menu.actionGeometry(&entry));
    const QPointF at = line.center();
    for (int move = 0; move < kMovesBeforeClick; ++move) {
        const QPointF on(line.left() + 2 + (at.x() - line.left() - 2) * move / (kMovesBeforeClick - 1),
                         at.y());
        plat::systemInput::mouseAt(menu, on, QEvent::MouseMove, Qt::NoButton, Qt::NoModifier, false);
    }
    clickQtWidget(menu, at);
}

}  // namespace

MenuHand::MenuHand(std::vector<std::wstring> path)
    : path_(std::move(path)), timer_(lookingTimer([this] { look(); })) {}

MenuHand::~MenuHand() = default;

void MenuHand::look() {
    if (picked_ || left_ || level_ >= path_.size()) return;
    QMenu* menu = standingMenu();
    if (menu == nullptr) return;
    if (awaiting_ != nullptr && menu != awaiting_) {
        if (++waited_ == kLooksBeforeKey) pressQtKey(*menu, Qt::Key_Right);
        return;
    }
    awaiting_ = nullptr;
    const bool last = level_ + 1 == path_.size();
    QAction* found = nullptr;
    for (QAction* entry : menu->actions())
        if (!entry->isSeparator() && entry->isVisible() && entry->isEnabled() &&
            entryText(*entry) == path_[level_])
            found = entry;
    if (found == nullptr || last == (found->menu() != nullptr)) return leave(*menu);
    clickEntry(*menu, *found);
    if (last) {
        picked_ = true;
        timer_->stop();
        return;
    }
    awaiting_ = found->menu();
    waited_ = 0;
    ++level_;
}

void MenuHand::leave(QMenu& menu) {
    for (QAction* entry : menu.actions())
        if (!entry->isSeparator() && entry->isVisible())
            offered_.push_back(entryText(*entry) + (entry->isEnabled() ? L"" : L" (greyed)"));
    left_ = true;
    timer_->stop();
    // Escape closes the innermost menu; once per menu open.
    for (int menus = 0; menus < 16; ++menus) {
        QMenu* open = standingMenu();
        if (open == nullptr) break;
        pressQtKey(*open, Qt::Key_Escape);
    }
}

std::string MenuHand::offered() const {
    if (!left_) return {};
    std::string texts;
    for (const std::wstring& text : offered_) texts += (texts.empty() ? "" : ", ") + narrow(text);
    return " (it offers: " + texts + ")";
}

}  // namespace testkit::tour
