#pragma once
// The K-line block: the top block of the K-line content, showing the
// candlesticks of one goods over one period with the indicators drawn over
// them, the shared legend line, the price axis with its grid, and the frame.
// The content lays it out, tells it the goods and period, hands it the data
// arrivals (UM_KDATACOMING) and paints it.
//
// The class is spread over several sources, one job each:
//   kline_block.cpp             construction, graphs, drawn-line anchors,
//                               goods and period, the registered hooks
//   kline_block_layout.cpp      rectangles, value ranges, painting, the
//                               shown range, axis kind and zoom
//   kline_block_input.cpp       mouse, keys, cross-hair and data window
//   kline_block_commands.cpp    private messages, menu and tool-bar commands
//   kline_block_indicators.cpp  the formulas drawn over the main graph
//   kline_block_overlays.cpp    overlaid goods, signal area, pro-sticks,
//                               rating and kinko-hyo graphs
//
// Threads: UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "basic_block.h"
#include "chart/drawtools/draw_line_manager.h"
#include "graphs.h"
#include "inspect_config.h"
#include "inspect_control.h"
#include "kline_block_hooks.h"
#include "signal_area.h"
#include "y_coordinate.h"

class CDrawLineUi;
class CK_SerializeData;
class CInfo_Mine;

class CK_Block : public CBasic_Block {
public:
    CK_Block();
    // With the content's properties (not owned): is_ShowMineInfo,
    // large_Graph, Internd_Count; Index_M is written back on every change
    // of the main-graph indicators.
    explicit CK_Block(CK_SerializeData* properties);
    ~CK_Block() override;

    // Builds the main graph, the legend, the main-graph indicators named in
    // `index_m` (each followed by ","; unknown names are dropped) and the
    // price axis on the host.
    void create_Graphs(plat::Window* host, const std::wstring& index_m);
    // The same with the main-graph indicators of the properties' Index_M.
    void create_Graphs(plat::Window* host);
    void Paint(plat::Canvas& dc, const plat::Rect& update) override;
    void set_Rect(const plat::Rect& rect) override;
    void update_Graphs() override;
    // After the bars changed: the indicators that have not run on the
    // change run again, then the ranges are taken.
    void follow_Bars();
    // Destroys the visible hover tips of the main-graph indicators.
    void hide_Tips() override;
    // The drawing tool bar's commands (answering 0 when they deleted lines),
    // then axis kinds, follow K-line, the export and deleting the current
    // indicator.
    int DealCommandMessage(int id) override;
    // Answers -1 for every message, handled or not, so the content goes on.
    int DealCustomizedMessage(int message, std::intptr_t wparam, std::intptr_t lparam) override;
    // The drawn lines first (a picked tool, grabbing, the line menu, Delete
    // and Escape on key up), then left press (selection), key down (Tab,
    // zoom) and key up (Delete).
    int DealStandardMessage(int id, const WINDOWS_MSG& msg) override;
    std::wstring get_BlockName() const override { return L"k_graph"; }

    void change_Stock(int id);
    void set_Period(eTimePeriod_T period);
    // Merges the main graph's range with the indicators' (unless they follow
    // the K-line) and hands it to the axis and every graph.
    void update_Ranges();
    // A formula was applied: the main-graph indicator of that name runs again.
    void apply_Formula(const std::wstring& name);
    // The main-graph indicator `old_name` switches to the formula `new_name`.
    void update_Formula(const std::wstring& old_name, const std::wstring& new_name);
    // A new ex-rights adjustment: the bars are fetched again with it; the
    // pro-sticks graph, made for unadjusted prices, goes unless none is asked.
    void refresh(const stDividedInfo_T& adjustment);
    // The main-graph indicator names, each followed by ",".
    std::wstring get_IndexM() const;
    // Adds a main-graph indicator (one per formula kind: an indicator of the
    // same kind is replaced); false for a name the formula tree lacks (the
    // cloud store, when a cloud group is named).
    bool add_MainIndex(const std::wstring& name, const std::wstring& group = L"");
    // Removes the main-graph indicator of that name.
    bool delete_Indicator(const std::wstring& name);
    bool delete_Formula(const std::wstring& name);
    // After a formula was applied: the main-graph indicator showing it runs
    // again and the block is laid out and repainted; nothing when none does.
    void update_Formula(const std::wstring& name);
    // With both names given, the indicator showing `name` shows `other`.
    void rename_Formula(const std::wstring& name, const std::wstring& other);
    // The first main-graph indicator whose formula is of that kind; null when none.
    CSelf_GraphCore* find_FormulaGraph(int kind) const;
    // The main-graph indicator of the same formula kind as the formula
    // `name` (of the cloud store when `group` is not empty); null for an
    // empty name, an unknown formula or when none is shown.
    CSelf_GraphCore* find_SameTypeIndex(const std::wstring& name, const std::wstring& group) const;
    // A shown formula comes from a cloud-indicator group.
    bool has_CloudFormula() const;
    // A shown formula is a cloud formula.
    bool has_CloudIndicator() const;
    // A main-graph indicator whose formula is in neither the cloud store
    // nor the formula tree (the content then offers to delete them).
    bool has_MissingFormula() const;
    // A main-graph indicator whose formula may be shared with a screenshot.
    bool has_MarkedFormula() const;
    void get_MainFormulaNames(std::vector<std::wstring>& names) const;
    // A main-graph indicator reads the bars of goods `id` over `period`.
    bool has_RefCommodity(std::uint32_t id, int period) const;
    // Shows the bars of a signal between two times (packed): at least
    // twenty, from five bars before the start; an end not held means the
    // newest bar. The main-graph indicator of the formula's kind takes the
    // signal's first and last bar as its own signal range (its mark bars).
    void show_Range(const std::wstring& name, std::int64_t start, std::int64_t end);
    // The main-graph indicator of a formula kind; empty when none.
    std::wstring get_IndexName(int kind) const;
    // Scrolls by a page (step != 0) or zooms to the next zoom step (step 0,
    // direction -1 in, +1 out); false when refused at an end.
    bool change_ShowBars(int step, int direction);
    // Sets the value-axis kind (1 numeric, 2 percentage, 3 logarithmic) on
    // the axis and every view; false when it is already in force.
    bool set_AxisKind(int kind);
    const std::vector<int>& zoom_steps() const { return zoom_steps_; }
    // Turns the cross-hair and data window on (at the arrow key's end bar or
    // the mouse) or off.
    void switch_GraphInspect();
    // Moves the cross-hair by `step` bars (scrolling at the window's edges).
    bool move_Cursor(int step, int repeat);
    // Zooms with the cross-hair on (direction -1 in, +1 out) and puts the
    // cross-hair, data window and price label on the cursor bar.
    bool zoom_AtCursor(int direction);
    // Double click: cross-hair off, the minute dialog of a day bar, or
    // cross-hair on; true when the click was used.
    bool LButtonDblClk(int x, int y);
    // Right release: cross-hair off and, with a selected indicator, its menu.
    bool RButtonUp(int x, int y);
    // The pop-up menu of the selected indicator at a screen point; the chosen
    // command goes to DealCommandMessage.
    void show_IndexMenu(plat::Point screen);
    // The main-graph indicator whose view carries the selection mark; empty
    // when none.
    std::wstring selected_Indicator() const;
    // A click on an indicator's title in the legend selects that indicator,
    // as a click on its line does; false when the point is on no title.
    bool select_LegendIndicator(plat::Point client);
    // The cross-hair point of a shown bar: its column and close row.
    plat::Point bar_Point(int position) const;
    CInspectControlCore* inspect() const { return inspect_.get(); }
    // Overlays another goods (at most three) on a shared percentage axis;
    // false for 0, a goods already overlaid or a fourth one.
    bool add_ModalStock(int id);
    bool delete_ModalStock(int id);
    bool delete_ModalStocks();
    std::vector<int> get_ModalDataList() const;
    // Removes the overlay whose view is selected; its id, 0 when none is.
    std::uint32_t delete_SelectedModalStock();
    // Marks that overlay selected and every other graph not; nothing for an
    // id not overlaid.
    void select_ModalStock(std::uint32_t id);
    int get_ModalIndex(std::uint32_t id) const;
    // The overlay's goods name; `name` stays as it was for an id not overlaid.
    void get_ModalName(std::uint32_t id, std::wstring& name) const;
    const std::vector<std::unique_ptr<CK_GraphCore>>& overlays() const { return overlays_; }
    // Creates the signal strip, or removes it when it exists.
    void toggle_SignalArea();
    // The legend's commands: "command_signal" toggles the signal strip,
    // "signal_open" answers whether it exists, "乾坤烛" removes the
    // pro-sticks, any other text removes that main-graph indicator.
    bool on_LegendCommand(const std::wstring& text);
    // The pro-sticks graph "乾坤烛" (day charts only; the content is asked
    // to show unadjusted prices): created, or removed; false when there was
    // nothing to do.
    bool create_ProSticks();
    bool delete_ProSticks();
    CProSticks_Graph* pro_sticks() const { return pro_.get(); }
    // The Ichimoku chart over the pro-sticks series, in place of the
    // technical indicator; nothing without the pro-sticks graph or when it is
    // shown already. It goes with the pro-sticks graph.
    bool create_KinkoHyo();
    CSelf_GraphCore* find_KinkoHyo() const;
    // The institution-rating graph (day charts, through the registered
    // hook); toggled by 45452.
    bool toggle_RatingGraph();
    CKlineRatingGraph* rating_graph() const { return rating_.get(); }
    // The candles are drawn unless the pro-sticks graph or a main-graph
    // indicator hides them.
    void set_KLineVisible();
    // The cross-hair's point; without it the newest or oldest shown bar's
    // when an arrow key opened it, else the mouse (host client coordinates).
    plat::Point get_CursorPoint() const override;
    CSignal_Area* signal_area() const { return signal_area_.get(); }
    // The information marks; null unless the properties ask for them.
    CInfo_Mine* info_mine() const { return mine_.get(); }
    CDrawLineManager& line_manager() { return lines_; }
    // large_Graph of the properties: 0 disables lines, cross-hair and data
    // window; 1 (the default without properties) enables selection and tips.
    int large_Graph() const;
    int drawing_state = 0;
    bool key_held = false;
    bool update_pending = false;
    std::wstring remembered_indicator = L"MA";

    CK_GraphCore* main_graph() const { return main_.get(); }
    CY_Coordinate<CK_Data>* value_axis() const { return axis_.get(); }
    const std::vector<std::unique_ptr<CSelf_GraphCore>>& indicators() const { return indicators_; }
    CGraphLegendControlBase* legend() const { return legend_.get(); }

    int internd_count = 130;
    bool follow_k = false;
    bool grid = true;
    plat::Rect inner_rect;

private:
    // Draws the legend now and queues its repaint.
    void repaint_Legend();
    bool add_Indicator(const std::wstring& name, const std::wstring& group);
    bool key_Down(int key, int repeat);
    bool mouse_Move(int flags, int x, int y);
    // Without the cross-hair: range drag, hover data window, tips, legend.
    bool hover_Move(int flags, int x, int y);
    void cursor_Moved();
    void colour_Overlays();
    // Answers the requests of the drawn lines from the main graph and axis.
    void connect_LineHooks();
    bool left_ButtonDown(int x, int y);
    // Arrivals for another goods: the main-graph indicators whose formulas
    // read that goods (ids on their low 16 bits) over that period recompute.
    bool refresh_ReferringIndicators(std::uint32_t low16, int period);
    bool key_Up(int key);
    void toggle_Favorite();
    void show_MinuteDay(int index);
    bool minute_Visible() const;
    bool tool_Blocks() const;
    void refresh_After_Change();
    // Index_M of the properties follows the main-graph indicators.
    void store_IndexM();

    std::vector<int> zoom_steps_{10, 20, 30, 50, 80, 130, 210, 340, 550, 890, 1440, 2330, 3320, 4320, 5320, 6320};

    eTimePeriod_T period_ = PERIOD_DAY;
    std::unique_ptr<CK_GraphCore> main_;
    std::vector<std::unique_ptr<CK_GraphCore>> overlays_;
    std::vector<std::unique_ptr<CSelf_GraphCore>> indicators_;
    std::unique_ptr<CY_Coordinate<CK_Data>> axis_;
    std::unique_ptr<CGraphLegendControlBase> legend_;
    InspectConfig inspect_rows_;
    std::unique_ptr<CInspectControlCore> inspect_;
    std::unique_ptr<CSignal_Area> signal_area_;
    std::unique_ptr<CInfo_Mine> mine_;
    std::unique_ptr<CProSticks_Graph> pro_;
    std::unique_ptr<CKlineRatingGraph> rating_;
    CDrawLineManager lines_;
    std::vector<boost::signals2::scoped_connection> line_hooks_;
    // Ties the block and its lines to the drawing tool bar.
    std::unique_ptr<CDrawLineUi> line_ui_;
    CK_SerializeData* properties_ = nullptr;
    plat::Point inspect_pos_{0, 0};
    int arrow_key_ = 0;
};
