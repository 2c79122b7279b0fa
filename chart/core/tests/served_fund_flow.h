#pragma once
// A test's fund-flow data: it takes only the answer to its own request
// number and then hands its institutional-flow records.

#include <cstdint>
#include <utility>
#include <vector>

#include "chart/core/fund_flow_source.h"

class ServedFundFlow : public CFundFlowSource {
public:
    ServedFundFlow(std::uint32_t goods, std::intptr_t request, std::vector<stInstitutionFlow> records)
        : goods_(goods), request_(request), records_(std::move(records)) {}
    std::uint32_t goods_Id() const override { return goods_; }
    bool on_DataComing(std::intptr_t request_number) override {
        if (request_number != request_) return false;
        taken_ = true;
        return true;
    }
    std::vector<stInstitutionFlow> institution_Flow() const override {
        return taken_ ? records_ : std::vector<stInstitutionFlow>{};
    }

private:
    std::uint32_t goods_;
    std::intptr_t request_;
    std::vector<stInstitutionFlow> records_;
    bool taken_ = false;
};
