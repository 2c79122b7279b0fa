#pragma once
// The main pane of the time-share chart: the main price graph, up to three
// overlaid goods sharing one percentage scale, the price and percentage
// axes, and the data window with its cross-hair. The content creates one,
// lays it out, forwards input, commands and the minute-data messages, and
// calls its overlay operations.
//
// Threads: UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "basic_block.h"
#include "chart/chart_ids.h"
#include "chart/drawtools/draw_line_manager.h"
#include "inspect_config.h"
#include "time_chart_graph.h"
#include "time_share_axis.h"
#include "time_share_inspect.h"

// Command that opens or closes the data window.
inline constexpr int UM_GRAPHINSPECT = chart::kCmdGraphInspect;
inline constexpr int kMaxTimeOverlays = 3;

class CDrawLineUi;

class CTimeChartBlock : public CBasic_Block {
public:
    CTimeChartBlock();
    ~CTimeChartBlock() override;

    void Create(plat::Window* host) override;
    void Paint(plat::Canvas& dc, const plat::Rect& update) override;
    // Paints for a printer or a picture: the graphs and lines without the
    // data window's cross-hair and the axis cursor label.
    void Print(plat::Canvas& dc, const plat::Rect& update);
    void set_Rect(const plat::Rect& rect) override;
    int DealCommandMessage(int id) override;
    int DealCustomizedMessage(int message, std::intptr_t w, std::intptr_t l) override;
    int DealStandardMessage(int id, const WINDOWS_MSG& msg) override;
    void set_StockId(int id) override;

    bool add_ModalStock(std::uint32_t id);
    bool delete_ModalStock(std::uint32_t id);
    std::uint32_t delete_SelectedModalStock();
    bool delete_ModalStocks();
    int get_ModalIndex(std::uint32_t id) const;
    void get_ModalStockIds(std::vector<int>& ids) const;
    void select_ModalStock(std::uint32_t id);
    void set_ModalDays(int days);
    void get_ModalStockName(std::uint32_t id, std::wstring& name) const;
    // One percentage scale for the main goods and the overlays.
    void update_Range();
    void set_CursorArea(const plat::Rect& area);
    void toggle_Inspect();

    CTimeChartGraph* main_Graph() const { return main_.get(); }
    CTimeChartData* main_Data() const { return main_ ? main_->data() : nullptr; }
    CTimeChartGraph* modal_Graph(std::size_t i) const { return i < overlays_.size() ? overlays_[i].get() : nullptr; }
    std::size_t modal_Count() const { return overlays_.size(); }
    CTimeShareInspect* inspect() const { return inspect_.get(); }
    CTime_BlockYCtrl* left_Axis() const { return left_axis_.get(); }
    CTime_BlockYCtrl* right_Axis() const { return right_axis_.get(); }
    plat::Rect cursor_Area() const { return cursor_area_; }
    CDrawLineManager& line_Manager() { return lines_; }
    CDrawLineUi& line_Ui() { return *line_ui_; }

    // The content's "large graph" property: 0 for a small pane (no data
    // window, no drawn lines).
    int large_graph = 1;
    // Insets (left, top, right, bottom) of the host's client area that the
    // data window keeps clear of; empty for none.
    plat::Rect inspect_limit;
    // Set while the user draws a line: data messages wait for its end.
    void set_Drawing(bool drawing);
    bool is_Drawing() const { return drawing_; }

private:
    void paint_Block(plat::Canvas& dc, const plat::Rect& update, bool printing);
    void on_DataChanged(int code);
    bool on_LButtonDown(const plat::Point& p);
    bool on_MouseMove(int flags, const plat::Point& p);
    bool on_KeyDown(int key);
    void recolour_Overlays();
    void move_InspectTo(int bar);

    void update_LineMapping();

    // Declared first so that it outlives the hooks and the tie to the tool bar.
    CDrawLineManager lines_;
    std::unique_ptr<CDrawLineUi> line_ui_;
    std::vector<boost::signals2::scoped_connection> line_hooks_;
    bool lines_loaded_ = false;
    std::unique_ptr<CTimeChartGraph> main_;
    std::unique_ptr<CTime_BlockYCtrl> right_axis_;
    std::unique_ptr<CTime_BlockYCtrl> left_axis_;
    std::unique_ptr<CTimeShareInspect> inspect_;
    InspectConfig config_;
    std::vector<std::unique_ptr<CTimeChartGraph>> overlays_;
    plat::Point anchor_{0, 0};
    int opening_key_ = 0;
    plat::Rect cursor_area_;
    bool drawing_ = false;
    int deferred_ = -1;
    boost::signals2::connection data_connection_;
};
