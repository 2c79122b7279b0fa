#pragma once
// CQuery_TradeOrder ("查订货"): the account's holdings as a summary with a
// total line or as the lots today's opening trades split off; its selected
// lines feed the quick reverse and close, a double-click pre-fills the
// closing order. Lines and cells come from pages/holding_lines.h.

#include <vector>

#include "pages/holding_lines.h"
#include "ui/query_page.h"

class CQuery_TradeOrder : public spot::QueryPage {
public:
    using QueryPage::QueryPage;
    void refresh(int kind) override;
    // The lines with a quantity the user selected; none while hidden.
    void get_selectedHolding(std::vector<spot::stTradeOrder>& out) const;
    // 0 summary, 1 detail.
    int mode() const { return mode_; }
    void rebuild();

    plat::ListView& list() { return list_; }
    plat::ComboBox& commodityBox() { return commodity_; }
    plat::ComboBox& buySellBox() { return buySell_; }
    plat::Button& summaryRadio() { return summary_; }
    plat::Button& detailRadio() { return detail_; }
    plat::Button& refreshButton() { return refresh_; }
    plat::Button& quickCloseButton() { return quickClose_; }
    plat::Button& quickReverseButton() { return quickReverse_; }
    const std::vector<spot::stTradeOrder>& lines() const { return lines_; }

protected:
    void build(plat::Size size) override;
    void layout(plat::Size size) override;
    void command(int id, int code) override;
    plat::LResult notify(int id, plat::NotifyHeader& header) override;

private:
    void buildColumns();
    void quickOrder(bool reverse);
    plat::ListView list_;
    plat::ComboBox commodity_, buySell_;
    plat::Button summary_, detail_, refresh_, quickClose_, quickReverse_;
    int mode_ = 1;
    std::vector<spot::stTradeOrder> lines_;
};
