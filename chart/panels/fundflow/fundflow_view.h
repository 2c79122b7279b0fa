#pragma once
// The fund flow of a goods for its latest trading day, from the newest day
// record of the data object: in a narrow left column the inflow and outflow
// bars with the net-inflow summary under them; on the right a pie of the
// five money streams (retail and main inflow, retail and main outflow,
// other) over two legend lists with each stream's share and, under a
// separator, the main and retail share of the turnover.
//
// Threads: UI thread only.

#include <map>
#include <string>
#include <vector>

#include "financial_view.h"
#include "ui/image.h"

struct stFlowItem {
    double amount = 0;
    float ratio = 0;  // bar height as a fraction of the highest bar
    std::wstring label;
};

class CFundFlow_View : public CFinancial_View {
public:
    CFundFlow_View(plat::Window* host, CBreakeven_Data* data);
    ~CFundFlow_View() override;

    void Paint(plat::Canvas& dc) override;
    void set_Rect(const plat::Rect& area) override;
    void update_Data() override;
    void init_Columns() override;

    bool build_Rows();
    void build_Slices();
    void build_Percents();
    void build_Bars();
    int draw_Bars(plat::Canvas& dc, const plat::Rect& rect);
    void draw_Summary(plat::Canvas& dc, const plat::Rect& rect);
    int draw_List(plat::Canvas& dc, const plat::Rect& rect, plat::Color colour, std::vector<ViewRow> rows);
    static std::wstring format_Amount(bool scaled, double x);

    const std::vector<stFlowItem>& bars() const { return bars_; }
    const std::vector<stFlowItem>& summary() const { return summary_; }
    const std::vector<stPieSlice>& slices() const { return slices_; }
    const std::vector<ViewRow>& flow_Rows() const { return flow_rows_; }
    const std::vector<ViewRow>& inflow_Rows() const { return inflow_rows_; }
    const std::vector<ViewRow>& outflow_Rows() const { return outflow_rows_; }
    // An answer that could not be read: while the view has shown nothing
    // yet, its status says why ("网络异常！" for a failed transfer,
    // "数据获取异常！" for an unreadable answer).
    void show_Failure(bool transfer_failed);
    // The summary value as shown ("净流入:" amount, "占成交比:" percentage).
    std::wstring summary_Text(const stFlowItem& item) const;

private:
    std::vector<stFlowItem> bars_;
    std::vector<stFlowItem> summary_;
    std::vector<stPieSlice> slices_;
    std::map<std::wstring, std::wstring> stream_names_;
    std::vector<ViewRow> flow_rows_;
    std::vector<ViewRow> inflow_rows_;
    std::vector<ViewRow> outflow_rows_;
    plat::Image inflow_picture_;
    plat::Image outflow_picture_;
};
