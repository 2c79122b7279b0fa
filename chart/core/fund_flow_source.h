#pragma once
// The fund-flow data behind the "机构筹码" indicator panes (time-share
// sub-charts and K-line indicator panes), which the fundamentals library
// supplies: made for the host window and the goods, asked to fetch
// (request kind 2 over minute data, 1 otherwise; value 12); told when its
// arrival message (45432) comes so it notifies its listeners. Without a
// factory the pane has none and its message only reloads.
//
// Threads: UI thread only.

#include <cstdint>
#include <functional>
#include <memory>

namespace plat {
class Window;
}

class CFundFlowSource {
public:
    virtual ~CFundFlowSource() = default;
    virtual std::uint32_t goods_Id() const = 0;
    virtual void on_DataComing() = 0;
};
using FundFlowFactory =
    std::function<std::unique_ptr<CFundFlowSource>(plat::Window* host, std::uint32_t goods, int request_kind, int value)>;
// Installed by the fundamentals library; null takes it away.
void set_FundFlowFactory(FundFlowFactory factory);
// The installed factory's source, or null without one.
std::unique_ptr<CFundFlowSource> make_FundFlowSource(plat::Window* host, std::uint32_t goods, int request_kind,
                                                     int value);
