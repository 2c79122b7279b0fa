#pragma once
// What the main tab controller reaches outside the strip: the data
// service's commodities and blocks, its user-indicator notice, and the
// broker channels of the trade button (their list file, wizard and options
// dialog). The defaults go to the data service and to the channel dialogs;
// tests replace single calls.
//
// Threads: the main window's thread; the notice callback may come from the
// data service's thread (the controller carries it over).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plat {
class Window;
}

namespace maintab {

struct TabBlock {
    std::uint32_t id = 0;
    std::wstring name;
    int count = 0;    // member count
    int section = 0;  // cloud groups: 1, 2 or 3, the part of the drop-down list
};

// A commodity as the tab's default goods needs it: futures contracts are
// told apart by their product's code and their month.
struct TabCommodity {
    std::uint32_t id = 0;
    std::wstring code;
    int type = 0;
    std::uint16_t market = 0;
    bool listed = false;
};

// Futures contracts' commodity types.
bool IsFuturesType(int type);

// The listed contract of the earliest month of the futures product that
// `contract` belongs to (its code's letters; the month is the digits after
// them), among the market's commodities; `contract` itself when it is no
// futures contract or none of its product is listed.
std::uint32_t NearestMonth(const TabCommodity& contract, const std::vector<TabCommodity>& market);

struct TradeChannelList {
    std::vector<std::string> names;  // GBK, in file order
    std::string selected;
};

struct MainTabServices {
    // The commodity type of a commodity id; 0 when no commodity has it.
    std::function<int(std::uint32_t)> commodityType;
    // The commodity with that id; none when no commodity has it.
    std::function<std::optional<TabCommodity>(std::uint32_t)> commodity;
    // Every commodity of a market.
    std::function<std::vector<TabCommodity>(std::uint16_t)> marketCommodities;
    // The first block that holds the commodity.
    std::function<std::optional<std::uint32_t>(std::uint32_t)> firstBlockOf;
    // The sub-blocks of a block group ("00", "YJY"), in the data service's order.
    std::function<std::vector<TabBlock>(const std::wstring&)> subBlocks;
    // Connects to the user-indicator update notice; gives back the
    // disconnection.
    std::function<std::function<void()>(std::function<void()>)> connectUserIndexNotice;

    // The broker channel list file.
    std::function<TradeChannelList(const std::string&)> loadChannels;
    // Stores the selected name in the list file; a file that holds that
    // name already is left as it is.
    std::function<void(const std::string&, const std::string&)> saveSelectedChannel;
    // Starts the selected channel's program: 0 when it started, -1 when
    // there is none or it cannot run (the user was told).
    std::function<int(const std::string&)> launchTradeClient;
    // The channel wizard and the options dialog, modal over the main
    // window: true when they end with Finish or OK.
    std::function<bool(plat::Window*)> runChannelWizard;
    std::function<bool(plat::Window*)> runChannelOptions;
};

// Over the data service and the channel dialogs.
MainTabServices defaultMainTabServices();

}  // namespace maintab
