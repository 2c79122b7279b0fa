#pragma once
// The K-line block: the top block of the K-line content, showing the
// candlesticks of one goods over one period with the indicators drawn over
// them, the shared legend line, the price axis with its grid, and the frame.
// The content lays it out, tells it the goods and period, hands it the data
// arrivals (UM_KDATACOMING) and paints it.
//
// Threads: UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "basic_block.h"
#include "graphs.h"
#include "y_coordinate.h"

class CK_Block : public CBasic_Block {
public:
    CK_Block();
    ~CK_Block() override;

    // Builds the main graph, the legend, the main-graph indicators named in
    // `index_m` (each followed by ","; unknown names are dropped) and the
    // price axis on the host.
    void create_Graphs(plat::Window* host, const std::wstring& index_m);
    void Paint(plat::Canvas& dc, const plat::Rect& update) override;
    void set_Rect(const plat::Rect& rect) override;
    void update_Graphs() override;
    int DealCustomizedMessage(int message, std::intptr_t wparam, std::intptr_t lparam) override;
    std::wstring get_BlockName() const override { return L"k_graph"; }

    void change_Stock(int id);
    void set_Period(eTimePeriod_T period);
    // Merges the main graph's range with the indicators' (unless they follow
    // the K-line) and hands it to the axis and every graph.
    void update_Ranges();
    // The main-graph indicator names, each followed by ",".
    std::wstring get_IndexM() const;

    CK_GraphCore* main_graph() const { return main_.get(); }
    CY_Coordinate<CK_Data>* value_axis() const { return axis_.get(); }
    const std::vector<std::unique_ptr<CSelf_GraphCore>>& indicators() const { return indicators_; }
    CGraphLegendControlBase* legend() const { return legend_.get(); }

    int internd_count = 130;
    bool follow_k = false;
    bool grid = true;
    plat::Rect inner_rect;

private:
    void add_Indicator(const std::wstring& name);

    eTimePeriod_T period_ = PERIOD_DAY;
    std::unique_ptr<CK_GraphCore> main_;
    std::vector<std::unique_ptr<CSelf_GraphCore>> indicators_;
    std::unique_ptr<CY_Coordinate<CK_Data>> axis_;
    std::unique_ptr<CGraphLegendControlBase> legend_;
};
