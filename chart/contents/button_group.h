#pragma once
// A row of buttons (one per overlaid commodity) that moves the buttons it
// cannot fit into a pop-up list behind a more button.
//
// Threads: UI thread only.

#include <memory>
#include <vector>

#include "menu_wnd.h"
#include "qv_button.h"

class CQvButtonGroup {
public:
    CQvButtonGroup();
    virtual ~CQvButtonGroup();
    CQvButtonGroup(const CQvButtonGroup&) = delete;
    CQvButtonGroup& operator=(const CQvButtonGroup&) = delete;

    void Create(plat::Window* host);
    void add_Button(const GroupButton& description);
    void delete_Button(int id);
    void clear_Buttons();
    // The first button with the id takes the colour as its normal text colour.
    void set_ButtonData(int id, plat::Color colour);
    void show_Buttons(bool on);
    void set_Rect(const plat::Rect& r);
    int get_Width() const;
    void Paint(plat::Canvas& dc) const;
    // The id hit (0 for the more button) and its part; -1 for none.
    int on_LButtonDown(const plat::Point& p, int& part) const;
    int on_MouseMove(const plat::Point& p);
    int on_MouseLeave(const plat::Point& p);
    void show_MoreMenu();

    CQvMenuWnd* menu() const { return menu_.get(); }
    const std::vector<std::unique_ptr<CQvButton>>& buttons() const { return buttons_; }
    const CQvButton& more_Button() const { return more_; }
    bool overflow() const { return overflow_; }
    bool visible() const { return visible_; }
    plat::Rect rect() const { return rect_; }

private:
    void set_Colours(CQvButton& b) const;

    std::unique_ptr<CQvMenuWnd> menu_;
    std::vector<std::unique_ptr<CQvButton>> buttons_;
    plat::Rect rect_;
    bool visible_ = false;
    plat::Window* host_ = nullptr;
    bool overflow_ = false;
    CQvButton more_;
};
