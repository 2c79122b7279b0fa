#pragma once
// The base of every chart block (K-line, indicator sub-graph, time-share,
// financial): the goods it shows, its rectangle and graph rectangle, the
// close button in its top-right corner, the sub-block tops and the host
// window through which the owning content passes commands, messages and
// input. Blocks are made by their content and deleted through the base.
//
// Threads: UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/cursor.h"
#include "ui/image.h"
#include "ui/window.h"

struct WINDOWS_MSG;

class CBasic_Block {
public:
    CBasic_Block() = default;
    virtual ~CBasic_Block() = default;
    CBasic_Block(const CBasic_Block&) = delete;
    CBasic_Block& operator=(const CBasic_Block&) = delete;

    // Keeps the host and loads the close pictures and the close cursor.
    virtual void Create(plat::Window* host);
    virtual void Paint(plat::Canvas&, const plat::Rect&) {}
    // Stores the block rectangle and places the 13 x 13 close button left of
    // the price-axis width at the right (whatever side the axis stands on).
    virtual void set_Rect(const plat::Rect& rect);
    virtual void update_Graphs() {}
    virtual void hide_Tips() {}
    // 0 handled, -1 not handled.
    virtual int DealCommandMessage(int) { return -1; }
    virtual int DealCustomizedMessage(int, std::intptr_t, std::intptr_t) { return -1; }
    virtual int DealStandardMessage(int, const WINDOWS_MSG&) { return -1; }
    virtual void set_StockId(int id) { stock_id = id; }
    virtual std::wstring get_BlockName() const { return {}; }
    // The block's current cursor point in host client coordinates: here the
    // mouse position, (0, 0) without a host; blocks with a cross-hair answer
    // its point.
    virtual plat::Point get_CursorPoint() const;

    // The graph rectangle less the value-axis width on the axis side(s).
    void set_GraphRect(int left, int top, int right, int bottom);
    void set_SubBlockTops(const std::vector<int>& tops) { sub_block_tops = tops; }
    void draw_CloseButton(plat::Canvas& dc);
    // Hit test of the close button that also drives its hover state.
    bool track_CloseButton(int x, int y);

    std::int32_t stock_id = 0;
    bool cross_hair_on = false;
    plat::Rect block_rect;
    plat::Rect graph_rect;
    plat::Rect close_rect;
    std::vector<int> sub_block_tops;
    bool close_hover = false;
    bool closable = true;
    bool maximized = false;

protected:
    plat::Window* host_ = nullptr;
    plat::Cursor close_cursor_;
    bool has_cursor_ = false;
    plat::Image close_hover_picture_;
    plat::Image close_normal_picture_;
};
