#pragma once
// One owner-drawn button with an optional picture: a caption, a picture, or
// a caption with a close mark at its right end (the overlay buttons).
//
// Threads: UI thread only.

#include <string>

#include "ui/canvas.h"
#include "ui/cursor.h"
#include "ui/font.h"
#include "ui/image.h"

namespace plat {
class Window;
}

// kind 0 caption, 1 picture, 2 caption with close mark; state 0 normal,
// 1 hot; align 1 centred, 0 left, other no caption; shape 0 rectangle, 1 rounded.
struct GroupButton {
    int kind = 0;
    int id = 0;
    std::wstring caption;
    plat::Rect rect;
    int state = 0;
    int align = 1;
    int shape = 0;
};
GroupButton make_GroupButton(const std::wstring& caption, int kind, int state, int align, int shape, int id);

// Parts of a button hit_TestPart reports.
enum eButtonPart : int { PART_WHOLE = 0, PART_CAPTION = 1, PART_CLOSE = 2 };

class CQvButton {
public:
    CQvButton();
    virtual ~CQvButton();
    CQvButton(const CQvButton&) = delete;
    CQvButton& operator=(const CQvButton&) = delete;

    void init(const GroupButton& description, plat::Window* host);
    void Paint(plat::Canvas& dc) const;
    int get_Width() const;
    plat::Size get_ImageSize() const;
    int hit_Test(const plat::Point& p) const;
    int hit_TestPart(const plat::Point& p, int& part) const;
    int on_MouseMove(const plat::Point& p);
    int on_MouseLeave();
    // The two pictures (normal, hot) under pic/; loaded by the first init.
    void set_Pictures(const std::string& normal, const std::string& hot);

    GroupButton button;
    plat::Color fill[3];
    plat::Color frame[3];
    plat::Color text[3];
    bool visible = false;
    bool capture = false;
    void set_Rect(const plat::Rect& r) { button.rect = r; }
    plat::Rect rect() const { return button.rect; }

private:
    plat::Font font_;
    plat::Cursor hand_;
    plat::Window* host_ = nullptr;
    std::string first_path_ = "s-close-h.png";
    std::string second_path_ = "s-close-n.png";
    plat::Image first_;
    plat::Image second_;
    bool loaded_ = false;
};
