#pragma once
// The cross-hair and the data window of a K-line block: the vertical and
// horizontal lines through the cursor point drawn in XOR on the host, and
// the rows of the data window filled for the bar under them.
//
// Threads: UI thread only. The host window and the data are not owned; the
// data window is owned.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inspect_wnd_draw.h"
#include "ui/types.h"

class CK_Data;
struct stCommodity;
namespace plat {
class Canvas;
class Window;
}

// A volume or amount text with at most one decimal before its unit:
// "1234.5678万" -> "1234.5万"; texts without such a tail stay.
std::wstring cut_UnitDecimals(std::wstring text);
// Fills every row of the data window for absolute bar `a` of `data`.
void build_InspectRows(std::vector<stInspectRow>& rows, const CK_Data& data, int a, double share_count,
                       const stCommodity* goods);

class CInspectControlCore {
public:
    CInspectControlCore(plat::Window* host, CK_Data* data, const InspectConfig& rows);
    virtual ~CInspectControlCore();
    CInspectControlCore(const CInspectControlCore&) = delete;
    CInspectControlCore& operator=(const CInspectControlCore&) = delete;

    void show_Data(std::uint32_t goods_id);
    void show_At(const plat::Rect& block, int x, int y);
    plat::Point get_WindowPos() const;
    void update_Values();
    bool on_MouseMove(int key_flags, int x, int y);
    bool set_Point(int x, int y);
    bool store_Point(int x, int y);
    void track_Cursor();
    void Paint(plat::Canvas& dc);
    void draw_CrossHair(int mode_value);
    void build_Rows(int a);
    // Hides a shown window and forgets where it stood; whether it was shown.
    bool hide_Window();
    // The floating window next to the point (host client coordinates),
    // when it is shown.
    void move_Window(int x, int y);

    CInspectWndDraw* window() const { return window_.get(); }
    const plat::Point& cursor_point() const { return cursor_point_; }
    bool drawn() const { return drawn_; }
    int drawn_x() const { return drawn_x_; }
    int drawn_y() const { return drawn_y_; }

    int kind = 5;
    int mode = 2;  // 2: both lines; other values: the vertical line only
    double share_count;
    bool shown = false;  // the window is meant to be on the screen

protected:
    void move_CrossHair(plat::Canvas& dc, int mode_value, int x, int y);
    bool shows_Bars() const;

    plat::Rect block_rect_;
    plat::Point cursor_point_{-1, -1};
    int drawn_x_ = 0;
    int drawn_y_ = 0;
    plat::Color xor_colour_;
    std::shared_ptr<stCommodity> goods_;
    std::unique_ptr<CInspectWndDraw> window_;
    CK_Data* data_;
    plat::Window* host_;
    std::int64_t last_time_ = 0;
    std::uint32_t goods_id_ = 0;
    bool drawn_ = false;
    bool just_shown_ = false;
    plat::Point window_point_{0, 0};
};

template <class W, class T>
class CInspectControl : public CInspectControlCore {
public:
    CInspectControl(plat::Window* host, T* data, const InspectConfig& rows) : CInspectControlCore(host, data, rows) {}
};

// The hover window of a K-line graph: without the cross-hair, the values of
// the bar under the resting pointer in a floating window beside it.
class CBuoy_InspectCore : public CInspectControlCore {
public:
    CBuoy_InspectCore(plat::Window* host, CK_Data* data, const InspectConfig& rows);
    // Shows the window again where it stood, when it is hidden.
    void show();
    // Fills the rows for shown bar `position` of the goods; nothing for a
    // position outside the shown bars.
    virtual void show_Bar(std::uint32_t goods_id, int position);
    // Fills the rows again for shown bar `position` from the data as it is
    // now (today's bar changes with every push) and repaints the window.
    void update_Bar(int position);
};

template <class W, class T>
class CBuoy_Inspect : public CBuoy_InspectCore {
public:
    CBuoy_Inspect(plat::Window* host, T* data, const InspectConfig& rows) : CBuoy_InspectCore(host, data, rows) {}
};
