#pragma once
// Free-standing push buttons drawn by their content: CButtonUnitDraw (a tab
// of the tick-list panel) and CCmdButtonUnitDraw (a command of the command
// bar, with hover, press and a tool tip for long captions).
//
// Threads: UI thread only.

#include <memory>
#include <string>

#include "ui/canvas.h"
#include "ui/cursor.h"
#include "ui/font.h"

namespace plat {
class Window;
}
class QvWindowTip;

class CButtonUnitDraw {
public:
    CButtonUnitDraw(int id, std::wstring caption, plat::Window* host);
    virtual ~CButtonUnitDraw();
    CButtonUnitDraw(const CButtonUnitDraw&) = delete;
    CButtonUnitDraw& operator=(const CButtonUnitDraw&) = delete;

    virtual void Draw(plat::Canvas& dc) const;
    virtual bool on_MouseMove(int x, int y);
    virtual void set_Font(const plat::Font& font) { font_ = font; }
    // A bottom of -1 becomes top + height, then a top of -1 bottom - height.
    plat::Rect set_Rect(plat::Rect r);
    int get_Height() const;

    plat::Rect rect;
    bool active = false;
    bool frame = true;
    int id;
    std::wstring caption;

protected:
    plat::Color active_background_;
    plat::Color background_;
    plat::Color active_text_;
    plat::Color text_;
    plat::Font font_;
    plat::Window* host_;
    plat::Cursor hand_;
};

class CCmdButtonUnitDraw : public CButtonUnitDraw {
public:
    CCmdButtonUnitDraw(int id, std::wstring caption, plat::Window* host);
    ~CCmdButtonUnitDraw() override;

    void Draw(plat::Canvas& dc) const override;
    bool on_MouseMove(int x, int y) override;
    bool on_LButtonDown(int x, int y);
    // True once per press released inside: the command fires.
    bool on_LButtonUp(int x, int y);
    bool hovered() const { return hover_; }
    bool has_Tip() const { return tip_ != nullptr; }

private:
    bool hover_ = false;
    bool pressed_ = false;
    std::unique_ptr<QvWindowTip> tip_;
};
