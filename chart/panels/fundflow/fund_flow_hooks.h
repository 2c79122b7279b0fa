#pragma once
// The fund-flow data of the "机构筹码" indicator panes, as the factory the
// library installs makes it: a CBreakeven_Data for the pane's host window and
// goods that fetches at once and takes the answer to its latest request.
#include <cstdint>

#include "breakeven_data.h"
#include "fund_flow_source.h"

class CFundFlowIndicatorSource : public CFundFlowSource {
public:
    CFundFlowIndicatorSource(plat::Window* host, std::uint32_t goods, int kind, int value);
    std::uint32_t goods_Id() const override { return data_.goods_Id(); }
    // Only the answer to the latest request is parsed (fund flow) and
    // announced; an earlier request's, or a number that is no request of
    // this object, changes nothing.
    bool on_DataComing(std::intptr_t request_number) override { return data_.accept_Answer(request_number); }
    // The main-force figures of the parsed records: buying is main_in,
    // selling main_out (the fund-flow answer splits money by order size and
    // main force is its large-order share); minute records for kind 2.
    std::vector<stInstitutionFlow> institution_Flow() const override;
    CBreakeven_Data& data() { return data_; }

private:
    CBreakeven_Data data_;
};

// Installs the factory of CFundFlowIndicatorSource into the sub-charts.
void register_FundFlowIndicatorSource();
