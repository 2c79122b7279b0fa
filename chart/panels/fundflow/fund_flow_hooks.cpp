// The fund-flow data of the "机构筹码" indicator panes: installed into the
// time-share sub-charts and the K-line indicator panes when the library loads.
#include "fund_flow_hooks.h"

#include <memory>

CFundFlowIndicatorSource::CFundFlowIndicatorSource(plat::Window* host, std::uint32_t goods, int kind, int value)
    : data_(host) {
    data_.set_StockId(goods);
    data_.fetch_Data(kind, value);
}

namespace {

const bool kFundFlowIndicatorInstalled = [] {
    set_FundFlowFactory([](plat::Window* host, std::uint32_t goods, int kind, int value) -> std::unique_ptr<CFundFlowSource> {
        return std::make_unique<CFundFlowIndicatorSource>(host, goods, kind, value);
    });
    return true;
}();

}  // namespace

