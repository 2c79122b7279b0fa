#pragma once
// The skinned scroll bar: a child control drawn from the skin's pictures
// (pixmaps/scroll: track, thumb and arrows; the horizontal bar uses them
// turned). It keeps a range, a page and a position as a Windows scroll bar
// does and reports the user's actions to its parent as WM_VSCROLL or
// WM_HSCROLL (code in the low word, the thumb position in the high word for
// SB_THUMBTRACK / SB_THUMBPOSITION, its own handle in lparam).
//
// Threads: UI thread only.

#include <filesystem>

#include "scroll_codes.h"
#include "ui/image.h"
#include "ui/window.h"

class CXeScrollBar : public plat::Window {
public:
    CXeScrollBar();
    ~CXeScrollBar() override;

    // `horizontal` picks the direction; `id` is the control id.
    bool Create(bool horizontal, bool visible, const plat::Rect& rect, plat::Window* parent, int id);
    bool IsHorizontal() const { return horizontal_; }
    int GetDlgCtrlID() const { return id_; }

    // As SetScrollInfo / GetScrollInfo: the fields named by fMask.
    int SetScrollInfo(const SCROLLINFO& info, bool redraw = true);
    bool GetScrollInfo(SCROLLINFO& info, std::uint32_t mask = SIF_ALL) const;
    int SetScrollPos(int pos, bool redraw = true);
    int GetScrollPos() const { return pos_; }
    void SetScrollRange(int minPos, int maxPos, bool redraw = true);
    void GetScrollRange(int& minPos, int& maxPos) const;
    // The highest position a thumb can take: max - page + 1 (min when the
    // page covers the range).
    int GetScrollLimit() const;

    // Where the pictures are read: <root>/pixmaps/scroll by default.
    static void SetSkinFolder(const std::filesystem::path& folder);

    // Geometry, in client coordinates (for tests and hit tests).
    plat::Rect ThumbRect() const;
    plat::Rect ArrowRect(bool first) const;

    plat::LResult handleMessage(plat::Message& msg) override;

private:
    enum class Part { None, ArrowFirst, ArrowLast, PageFirst, PageLast, Thumb };
    Part hitTest(plat::Point p) const;
    int trackLength() const;
    int thumbLength() const;
    void notify(int code, int pos = 0);
    void paint(plat::Canvas& c);
    void loadSkin();
    void clampPos();

    bool horizontal_ = false;
    int id_ = 0;
    int min_ = 0;
    int max_ = 0;
    int page_ = 0;
    int pos_ = 0;
    int trackPos_ = 0;
    Part pressed_ = Part::None;
    Part hover_ = Part::None;
    int dragOffset_ = 0;  // from the thumb's start to the press point
    bool tracking_ = false;

    struct Skin {
        plat::Image track, thumb, thumbHover, arrowFirst, arrowFirstHover, arrowLast, arrowLastHover;
    } skin_;
};
