#pragma once
// An indicator sub-graph block below the K-line block: one indicator over
// the main K-line data with its legend and its own value axis.
//
// Threads: UI thread only. The source data (the K-line block's bars, or
// the minute data of a time-share chart) must outlive this block.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "basic_block.h"
#include "chart/drawtools/draw_line_manager.h"
#include "fund_flow_source.h"
#include "graphs.h"
#include "self_coordinate.h"

class CDrawLineUi;
class CGraphBasicData;

class CIndex_Block : public CBasic_Block {
public:
    CIndex_Block();
    ~CIndex_Block() override;

    // The block's indicator over `source`; a non-empty `group` names the
    // cloud-indicator group the formula comes from. Over minute data,
    // `minutes` are its answers (minute_SourceHooks); added indicators get
    // them too.
    void create_Graph(plat::Window* host, CGraphBasicData* source, const std::wstring& name,
                      const std::wstring& group = L"", TimeShareSourceHooks minutes = {});
    // A small graph (false) takes no drawn lines; set before or after
    // create_Graph. True at construction.
    void set_LargeGraph(bool large);
    bool large_Graph() const { return large_graph_; }
    // The period the source now shows: the drawn lines of the period left
    // are stored and those of `period` for the goods and the indicator
    // come back; the indicator recomputes.
    void set_Period(eTimePeriod_T period);
    // A further indicator drawn over the block's own; its legend item joins
    // the block legend and can be closed. False for an empty name or
    // before create_Graph.
    bool add_Graph(const std::wstring& name, const std::wstring& group = L"");
    // Removes the first added indicator whose view is selected, with its
    // legend item; the block's own indicator stays. False when none is.
    bool delete_SelectedGraph();
    void Paint(plat::Canvas& dc, const plat::Rect& update) override;
    void set_Rect(const plat::Rect& rect) override;
    void update_Graphs() override;
    // Destroys the indicator's visible hover tip.
    void hide_Tips() override;
    std::wstring get_BlockName() const override;
    // chart::kCmdGraphInspect toggles the cross-hair; kCmdIndicatorNote,
    // kCmdIndicatorParams and kCmdIndicatorEdit open the indicator's dialogs;
    // kCmdFavoriteIndicator toggles it in the favourites. Answers -1: the content
    // goes on with its own handling.
    int DealCommandMessage(int id) override;
    // 45302 changes the indicator (lParam the name, wParam the cloud group,
    // both wide texts), 45422 recomputes every indicator; they answer 0.
    // 45432 (fund-flow data arrived, wParam the request number) reaches the
    // "机构筹码" data, which takes only the answer to its own latest request;
    // then the pane reloads; it answers -1.
    int DealCustomizedMessage(int message, std::intptr_t wparam, std::intptr_t lparam) override;
    int DealStandardMessage(int id, const WINDOWS_MSG& msg) override;
    // Drawn lines: the goods left keep theirs in the store, the new goods'
    // come back for this indicator and the source's period.
    void set_StockId(int id) override;
    // A new indicator in the block: formula, range, axis name, legend.
    void change_Indicator(const std::wstring& name, const std::wstring& group = L"");
    // After a formula was applied: recomputes when the block shows `name`.
    void update_Formula(const std::wstring& name);
    // After a formula was renamed: the block showing `old_name` shows `new_name`.
    void rename_Formula(const std::wstring& old_name, const std::wstring& new_name);
    // Takes the indicator's range, repaints the legend and maps the drawn
    // lines on it; follows every data notification of the indicator. Code 5
    // while a key moves the cross-hair changes nothing; while a line is
    // being drawn the code waits until the line is complete.
    void refresh_Block(int code);
    // Whether the indicator's formula reads the bars of goods `id` over `period`.
    bool has_RefCommodity(std::uint32_t id, int period) const;
    // The legend texts of the indicator for the current bar.
    void update_Legend();
    // Recomputes after the data changed.
    void refresh_Data();
    // Recomputes, except in the financial analysis pane (its data does not
    // follow the bars); after an ex-rights change too.
    void refresh_Unless_Financial();
    void refresh_Divided() { refresh_Unless_Financial(); }
    // Drawn-line anchors: bar position (from the first shown bar) to the
    // bar's time, and back. ok false when there is no such bar. Over minute
    // data (period PERIOD_TIMESHARE) the time is the minute's packed time.
    void anchor_to_Time(const CFeedport& in, CFeedport& out, bool& ok) const;
    void time_to_Anchor(const CFeedport& in, CFeedport& out, bool& ok) const;
    bool key_held = false;
    CDrawLineManager& line_manager() { return lines_; }
    bool is_Drawing() const { return drawing_; }
    int pending_Update() const { return pending_update_; }

    CSelf_GraphCore* graph() const { return graph_.get(); }
    const std::vector<std::unique_ptr<CSelf_GraphCore>>& added_graphs() const { return added_; }
    CSelfGraph_Data* get_Data() const { return graph_ ? graph_->data() : nullptr; }
    CGraphLegendControlBase* legend() const { return legend_.get(); }
    // The fund-flow data of the "机构筹码" indicator; null for other indicators.
    CFundFlowSource* fund_Flow() const { return fund_flow_.get(); }
    CY_SelfCoordinate<CSelfGraph_Data>* value_axis() const { return axis_.get(); }
    bool grid = true;

private:
    // The graph's range becomes its shown scale.
    static void take_Scale(CSelf_GraphCore& g);
    // With the cross-hair on the indicator follows the cursor bar; without
    // it the legend's hover, then the hover tip of the line value.
    bool on_MouseMove(int x, int y);
    bool on_KeyDown(int key);

    void on_DrawState(e_draw_state state);
    // The block's indicator first, then the added ones.
    std::vector<CSelf_GraphCore*> all_Graphs() const;
    void repaint_Legend();
    eTimePeriod_T source_Period() const;
    // Gives the "机构筹码" indicator its fund-flow data for the pane's goods
    // (minute request over time-share sources), drops it for other indicators.
    void attach_FundFlowData();

    std::unique_ptr<CSelf_GraphCore> graph_;
    std::vector<std::unique_ptr<CSelf_GraphCore>> added_;
    std::unique_ptr<CGraphLegendControlBase> legend_;
    std::unique_ptr<CY_SelfCoordinate<CSelfGraph_Data>> axis_;
    CGraphBasicData* source_ = nullptr;
    TimeShareSourceHooks minutes_;
    bool large_graph_ = true;
    CDrawLineManager lines_;
    std::unique_ptr<CDrawLineUi> line_ui_;
    std::vector<boost::signals2::scoped_connection> line_hooks_;
    boost::signals2::scoped_connection data_connection_;
    bool drawing_ = false;
    bool refreshing_ = false;
    int pending_update_ = -1;
    std::unique_ptr<CFundFlowSource> fund_flow_;
};
