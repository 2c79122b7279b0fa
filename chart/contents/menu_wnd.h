#pragma once
// The pop-up list of the buttons a button row could not fit: a topmost,
// borderless window that paints one column of buttons and reports a click
// on one of them (its id and the part hit) through signalItemClick.
//
// Threads: UI thread only.

#include <memory>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "qv_button.h"
#include "ui/window.h"

class CQvMenuGroup {
public:
    CQvMenuGroup() = default;
    virtual ~CQvMenuGroup();
    CQvMenuGroup(const CQvMenuGroup&) = delete;
    CQvMenuGroup& operator=(const CQvMenuGroup&) = delete;

    void on_Create(plat::Window* window);
    void add_Item(const GroupButton& description);
    void clear_Items();
    int get_Width() const;
    int get_Height() const;
    void set_Rect(const plat::Rect& r);
    void Paint(plat::Canvas& dc) const;
    int on_LButtonDown(const plat::Point& p, int& part) const;
    int on_MouseMove(const plat::Point& p);
    const std::vector<std::unique_ptr<CQvButton>>& items() const { return items_; }

    bool shown = false;
    bool orientation = true;  // false: one column

private:
    std::vector<std::unique_ptr<CQvButton>> items_;
    plat::Rect rect_;
    plat::Window* host_ = nullptr;
    plat::Font font_;
};

class CQvMenuWnd : public plat::Window {
public:
    CQvMenuWnd();
    ~CQvMenuWnd() override;

    bool Create(plat::Window* owner);
    CQvMenuGroup& group() { return *group_; }
    boost::signals2::signal<void(int id, int part)> signalItemClick;

protected:
    plat::LResult handleMessage(plat::Message& m) override;

private:
    std::unique_ptr<CQvMenuGroup> group_;
    plat::Window* owner_ = nullptr;
};
