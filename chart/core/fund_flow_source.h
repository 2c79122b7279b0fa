#pragma once
// The fund-flow data behind the "机构筹码" indicator panes (time-share
// sub-charts and K-line indicator panes), which the fundamentals library
// supplies: made for the host window and the goods, asked to fetch
// (request kind 2 over minute data, 1 otherwise; value 12); handed every
// arrival message (45432, wParam the number of the request it answers), of
// which it takes only the answer to its own latest request and then notifies
// its listeners. A pane makes a new source when its goods changes, so an
// answer for a goods it no longer shows is never taken. Without a factory the
// pane has none and its message only reloads.
//
// Threads: UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace plat {
class Window;
}

// One institutional-flow record of the "机构筹码" lines: a packed time
// (yyyymmddhhmmssmmm) and the amounts bought and sold by institutions. Day
// records carry a date only; today's minute records carry a date of 0, which
// stands for the newest trading day of the bars they are laid over.
struct stInstitutionFlow {
    std::int64_t time = 0;
    double buy = 0;
    double sell = 0;
    bool minute = false;  // a minute record (time-share), else a day record
};

class CFundFlowSource {
public:
    virtual ~CFundFlowSource() = default;
    virtual std::uint32_t goods_Id() const = 0;
    // The arrival with its wParam; true when it answered this source's
    // latest request and was taken.
    virtual bool on_DataComing(std::intptr_t request_number) = 0;
    // The taken answer as institutional-flow records, ascending time; empty
    // before an answer was taken.
    virtual std::vector<stInstitutionFlow> institution_Flow() const { return {}; }
};
using FundFlowFactory =
    std::function<std::unique_ptr<CFundFlowSource>(plat::Window* host, std::uint32_t goods, int request_kind, int value)>;
// Installed by the fundamentals library; null takes it away.
void set_FundFlowFactory(FundFlowFactory factory);
// The installed factory's source, or null without one.
std::unique_ptr<CFundFlowSource> make_FundFlowSource(plat::Window* host, std::uint32_t goods, int request_kind,
                                                     int value);
