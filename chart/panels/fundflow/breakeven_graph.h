#pragma once
// The graph a breakeven/fund-flow content holds: it owns the fund-flow data
// object, the view drawing it, the label strip (breakeven graph only) and a
// refresh timer that asks for the figures again every 240 seconds while the
// graph shows a goods. CBreakeven_Graph (type 11) shows the breakeven view
// under a two-tab strip ("获利性成交" / "亏损性成交"); CFundFlow_Graph
// (type 12) the fund-flow view.
//
// Threads: UI thread only.

#include <cstdint>
#include <memory>

#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/image.h"
#include "ui/types.h"

namespace plat {
class Window;
}
class CBreakeven_Data;
class CFinancial_View;
class QvTimer;
class CBreakeven_Graph;

// The refresh period of the graphs, in milliseconds.
inline constexpr unsigned kFundFlowRefreshMs = 240000;

class CBreakeven_Lable {
public:
    explicit CBreakeven_Lable(CBreakeven_Graph* owner);
    virtual ~CBreakeven_Lable();
    void Paint(plat::Canvas& dc);

    plat::Rect area;
    CBreakeven_Graph* owner = nullptr;
    plat::Font font;
    plat::Image earn, earn_selected, loss, loss_selected;
};

class CBreakeven_Graph {
public:
    CBreakeven_Graph();
    virtual ~CBreakeven_Graph();
    CBreakeven_Graph(const CBreakeven_Graph&) = delete;
    CBreakeven_Graph& operator=(const CBreakeven_Graph&) = delete;

    virtual void Create(plat::Window* host);
    virtual void Paint(plat::Canvas& dc, const plat::Rect& clip);
    virtual void set_StockId(const unsigned& id);
    virtual int get_GraphType() const { return 11; }

    void set_Rect(const plat::Rect& r);
    int on_LButtonDown(int x, int y);
    // The owner's handling of 45432 with its wParam.
    void on_DataComing(std::intptr_t wparam);
    void select_Group(int group);
    int get_Group() const;
    void on_Timer();

    CBreakeven_Data* data() const { return data_.get(); }
    CFinancial_View* view() const { return view_.get(); }
    CBreakeven_Lable* label() const { return label_.get(); }
    QvTimer* timer() const { return timer_.get(); }
    const plat::Rect& area() const { return area_; }

    // The refresh period new graphs use; tests shorten it. 0 restores 240 s.
    static void set_RefreshPeriod(unsigned ms);

protected:
    void make_Parts(plat::Window* host, bool with_label);

    plat::Rect area_;
    plat::Window* host_ = nullptr;
    std::unique_ptr<CFinancial_View> view_;
    std::unique_ptr<CBreakeven_Data> data_;
    std::unique_ptr<CBreakeven_Lable> label_;
    std::unique_ptr<QvTimer> timer_;
};

class CFundFlow_Graph : public CBreakeven_Graph {
public:
    void Create(plat::Window* host) override;
    void Paint(plat::Canvas& dc, const plat::Rect& clip) override;
    void set_StockId(const unsigned& id) override;
    int get_GraphType() const override { return 12; }
};
