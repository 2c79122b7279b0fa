// The fund-flow data of the "机构筹码" indicator panes: installed into the
// time-share sub-charts and the K-line indicator panes when the library loads.
#include <memory>

#include "breakeven_data.h"
#include "fund_flow_source.h"

namespace {

class CFundFlowIndicatorSource : public CFundFlowSource {
public:
    CFundFlowIndicatorSource(plat::Window* host, std::uint32_t goods, int kind, int value) : data_(host) {
        data_.set_StockId(goods);
        data_.fetch_Data(kind, value);
    }
    std::uint32_t goods_Id() const override { return data_.goods_Id(); }
    // The held answer of the latest request is parsed (fund flow) and announced.
    void on_DataComing() override { data_.accept_Answer(data_.get_RequestNumber()); }
    CBreakeven_Data& data() { return data_; }

private:
    CBreakeven_Data data_;
};

const bool kFundFlowIndicatorInstalled = [] {
    set_FundFlowFactory([](plat::Window* host, std::uint32_t goods, int kind, int value) -> std::unique_ptr<CFundFlowSource> {
        return std::make_unique<CFundFlowIndicatorSource>(host, goods, kind, value);
    });
    return true;
}();

}  // namespace
