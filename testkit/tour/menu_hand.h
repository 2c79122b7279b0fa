#pragma once
// The user's hand on pop-up menus. A right click that opens a menu returns
// only when the menu closes (the menu runs its own loop), so the entry is
// picked from that loop: the hand waits for the menu to stand, finds its
// entry by the entry's text, then the entry of the submenu that opens, and
// clicks each with the mouse. A menu that does not offer the entry is
// closed with Escape, as the user leaves it.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

class QMenu;
class QTimer;

namespace testkit::tour {

class MenuHand {
public:
    // `path`: the texts of the entries, of the menu and then of each
    // submenu; an entry's shortcut after a tab is not part of its text.
    explicit MenuHand(std::vector<std::wstring> path);
    ~MenuHand();
    MenuHand(const MenuHand&) = delete;
    MenuHand& operator=(const MenuHand&) = delete;

    // Whether the last entry of the path was clicked.
    bool picked() const { return picked_; }
    // " (it offers: ...)" naming the entries of the menu where the path was
    // lost, else empty.
    std::string offered() const;

private:
    void look();
    void leave(QMenu& menu);

    std::vector<std::wstring> path_;
    std::size_t level_ = 0;
    // The submenu clicked open, until it stands.
    QPointer<QMenu> awaiting_;
    int waited_ = 0;
    bool picked_ = false;
    bool left_ = false;
    std::vector<std::wstring> offered_;
    std::unique_ptr<QTimer> timer_;
};

}  // namespace testkit::tour
