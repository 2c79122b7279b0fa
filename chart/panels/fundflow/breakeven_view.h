#pragma once
// The breakeven figure of a goods: how much of the day's trading was done at
// a profit (group 1) and at a loss (group 2), by order size, from the order
// service's answer. One group at a time: a table (swatch, name, amount in
// ten thousands, average price, share in percent) with a pie beside it.
//
// Threads: UI thread only.

#include <map>
#include <string>
#include <vector>

#include "financial_view.h"

// Reads an order-service answer into its groups (2 loss, 1 profit): 0 when
// read whole, 1 for an empty answer ("网络异常！"), 2 for an unreadable one
// or a missing list or key ("数据获取异常！"), 3 for an empty loss list.
// A group is stored only once it was read whole.
int parse_BreakevenText(const std::string& text, std::map<int, std::vector<ViewRow>>& groups);

class CBreakeven_View : public CFinancial_View {
public:
    CBreakeven_View(plat::Window* host, CBreakeven_Data* data);
    ~CBreakeven_View() override;

    void Paint(plat::Canvas& dc) override;
    void set_Rect(const plat::Rect& area) override;
    void update_Data() override;
    void init_Columns() override;

    bool parse_Data();
    void build_Colors();
    void build_Rows();
    void build_Slices();

    int group = 2;  // 1 profitable trades, 2 loss-making trades
    const std::vector<stPieSlice>& slices() const { return slices_; }
    const std::map<int, std::vector<ViewRow>>& groups() const { return groups_; }

private:
    std::vector<stPieSlice> slices_;
    std::map<int, std::vector<ViewRow>> groups_;
};
