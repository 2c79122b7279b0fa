#pragma once
// A tab strip drawn by its content: text tabs and separators, one tab
// selected. The time-share content stands it in the margin beside the chart.
//
// Threads: UI thread only.

#include <string>
#include <vector>

#include "ui/canvas.h"
#include "ui/cursor.h"
#include "ui/font.h"

namespace plat {
class Window;
}

// One entry: kind 0 separator, 1 tab; state 0 normal, 1 hot, 2 selected;
// shape 0 rectangle, 1 rounded.
struct ComponentButton {
    int kind = 1;
    int id = 0;
    std::wstring caption;
    plat::Rect rect;
    int state = 0;
    int shape = 0;
};
ComponentButton make_ComponentButton(int kind, const std::wstring& caption, int state, int shape, int id);

// Layout alignments of set_Rect.
enum eStripAlign : int { STRIP_LEFT = 0, STRIP_CENTRE = 1, STRIP_RIGHT = 2, STRIP_TOP = 4, STRIP_BOTTOM = 8 };

class CQvButton_Component {
public:
    CQvButton_Component();
    virtual ~CQvButton_Component();

    void init_Buttons(plat::Window* host, const std::vector<ComponentButton>& entries);
    void set_Rect(const plat::Rect& r, int align);
    int get_UnitWidth() const;
    int get_Height() const;
    void Paint(plat::Canvas& dc) const;
    // The id of the newly selected tab, or 0.
    int on_LButtonDown(const plat::Point& p);
    int on_MouseMove(const plat::Point& p);
    int on_MouseLeave();
    int hit_Test(const plat::Point& p) const;
    // Entries in `state` go back to normal; the index of the last one, -1 none.
    int reset_State(int state);
    void rename_Button(const std::wstring& from, const std::wstring& to);
    void set_Button(int id, const ComponentButton& entry);

    // Colours by state: fill, text, frame.
    plat::Color fill[3];
    plat::Color text[3];
    plat::Color frame[3];
    const std::vector<ComponentButton>& entries() const { return entries_; }
    plat::Rect rect() const { return rect_; }

private:
    bool capture_ = false;
    plat::Rect rect_;
    plat::Font title_font_;
    plat::Font text_font_;
    plat::Cursor hand_;
    std::vector<ComponentButton> entries_;
    plat::Window* host_ = nullptr;
};
