#pragma once
// The two painters of the K-line block that are not indicator views.
//
// The pro-sticks view ("乾坤烛"): per bar a stick whose body spans the
// series' two band values, with wicks to the bar's high and low, ticks for
// open and close and a round marker at the modal point.
//
// The signal strip under the main K-line graph: a badge under every bar
// where the block's condition formula selects ("选") or its trading system
// buys ("买") or sells ("卖"), with a dotted line up to the mark.
//
// Threads: UI thread only. Data and graphs are the block's, not owned.

#include <array>
#include <memory>
#include <vector>

#include "basic_view.h"
#include "ui/canvas.h"
#include "ui/image.h"

class CProSticks_Data;
class CSelf_GraphCore;

// One shown bar of the pro-sticks view: rows of open, high, low, close,
// Val_Plus, Val_Minus and ModalPoint, in this order.
struct stStickRecord {
    double open = 0;
    double close = 0;
    double previous_close = 0;
    plat::Point points[7]{};
    bool skip = false;
};

// The stick's pen: -1 when it opened above its close, 1 below; an
// unchanged bar is 0 when it opened under the previous close, else 1.
int stick_Direction(const stStickRecord& s);
// Draws one stick at column x (half a bar to each side) inside r.
void paint_Stick(plat::Canvas& dc, const plat::Rect& r, const stStickRecord& s, double x, double half, float width,
                 int direction, const std::array<plat::Color, 3>& colours);

class CProSticks_ViewCore : public CBasic_ViewBase {
public:
    explicit CProSticks_ViewCore(CProSticks_Data* data);
    void draw(plat::Canvas& dc, const plat::Rect& update) override;
    // Rebuilds the stick cache when dirty; false without records.
    bool prepare_Sticks();
    const std::vector<stStickRecord>& sticks() const { return sticks_; }
    // [0] rising, [1] falling, [2] unchanged.
    std::array<plat::Color, 3> colours{};

protected:
    CProSticks_Data* sdata_;
    std::vector<stStickRecord> sticks_;
};

template <class T>
class CProSticks_View : public CProSticks_ViewCore {
public:
    explicit CProSticks_View(T* data) : CProSticks_ViewCore(data) {}
};

class CSignal_Area {
public:
    CSignal_Area();
    virtual ~CSignal_Area() = default;

    // Takes the block's last condition-formula and trading-system graphs.
    void assign_Graphs(const std::vector<std::unique_ptr<CSelf_GraphCore>>& graphs);
    // Forgets a graph the block is about to delete.
    void forget(const CSelf_GraphCore* graph);
    void paint(plat::Canvas& dc);
    void draw_Marks(plat::Canvas& dc, const CSelf_GraphCore* graph, int kind);

    plat::Rect rect;
    const CSelf_GraphCore* selection_graph = nullptr;
    const CSelf_GraphCore* trading_graph = nullptr;

private:
    // Sell, buy and select badges, read once per process.
    static const std::array<plat::Image, 3>& pictures();
};
