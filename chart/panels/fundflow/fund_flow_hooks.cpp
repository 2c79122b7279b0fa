// The fund-flow data of the "机构筹码" indicator panes: installed into the
// time-share sub-charts and the K-line indicator panes by the library's
// registrations.
#include "fund_flow_hooks.h"

#include <memory>

namespace {

// The hhmm a minute starting at hhmm ends at.
std::int64_t minuteEndLabel(std::int64_t start) {
    const std::int64_t end = (start / 100 * 60 + start % 100 + 1) % 1440;
    return end / 60 * 100 + end % 60;
}

}  // namespace

CFundFlowIndicatorSource::CFundFlowIndicatorSource(plat::Window* host, std::uint32_t goods, int kind, int value)
    : data_(host) {
    data_.set_StockId(goods);
    data_.fetch_Data(kind, value);
}

std::vector<stInstitutionFlow> CFundFlowIndicatorSource::institution_Flow() const {
    std::vector<stInstitutionFlow> out;
    const bool minutes = data_.get_Kind() == 2;
    out.reserve(data_.records().size());
    for (const stFundFlowItem& r : data_.records()) {
        stInstitutionFlow f;
        // Day keys are yyyymmdd. A minute's key is the hhmm it starts at
        // (09:30 for the first), the time-share labels it by its end (09:31):
        // the record takes the time-share's label, of today (date 0).
        f.time = minutes ? minuteEndLabel(r.key) * 100000 : r.key * 1000000000;
        f.buy = static_cast<double>(r.main_in);
        f.sell = static_cast<double>(r.main_out);
        f.minute = minutes;
        out.push_back(f);
    }
    return out;
}

void register_FundFlowIndicatorSource() {
    set_FundFlowFactory([](plat::Window* host, std::uint32_t goods, int kind, int value) -> std::unique_ptr<CFundFlowSource> {
        return std::make_unique<CFundFlowIndicatorSource>(host, goods, kind, value);
    });
}

