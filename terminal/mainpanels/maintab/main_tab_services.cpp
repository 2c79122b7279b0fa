/*
 * Supplies the functions through which the tab controller reaches the data service and the broker
 * dialogs, and picks the nearest listed month of a futures product. defaultMainTabServices fills a
 * struct of lambdas that hold no state between calls: each fetches or loads afresh and converts
 * the result to the plain types of the header. Failed fetches become 0, an empty optional or an
 * empty list, so the controller needs no knowledge of the service's own pointers. NearestMonth
 * works only on the commodities handed to it, which allows it to run without the data service.
 */
#include "main_tab_services.h"

#include <iterator>
#include <memory>
#include <utility>

#include "brokers/broker_channels.h"
#include "brokers/brokerage_list.h"
#include "feedgate/api/feedgate_api.h"
#include "text/text.h"
#include "ui/dialogs.h"

namespace maintab {

namespace {

// A contract code's product letters and its month digits; an empty product
// when the code is not letters followed by digits.
std::pair<std::wstring, std::wstring> productAndMonth(const std::wstring& code) {
    // Walks back over the trailing digits: "IF2406" gives "IF" and "2406". An empty code, digits
    // alone or letters alone give an empty product, which NearestMonth takes as no match. What
    // stands before the digits isn't checked to be letters.
    std::size_t digits = code.size();
    while (digits > 0 && code[digits - 1] >= L'0' && code[digits - 1] <= L'9') --digits;
    if (digits == 0 || digits == code.size()) return {};
    return {code.substr(0, digits), code.substr(digits)};
}

// The code is a fixed-size array, so its size goes along as the limit for reading. Only status 1
// counts as listed.
TabCommodity tabCommodity(const stCommodity& c) {
    return TabCommodity{c.id, plat::text::readFieldWide(c.code, std::size(c.code)), static_cast<int>(c.type), c.market,
                        c.status == 1};
}

}  // namespace

bool IsFuturesType(int type) { return type == 10 || type == 14 || type == 22; }

// For "IF2406" with "IF2409", "IF2412" and "IH2407" listed, the result is the id of "IF2409": "IH"
// is another product. The given contract competes only if it is in the market list and listed
// itself.
std::uint32_t NearestMonth(const TabCommodity& contract, const std::vector<TabCommodity>& market) {
    if (!IsFuturesType(contract.type)) return contract.id;
    const auto [product, month] = productAndMonth(contract.code);
    if (product.empty()) return contract.id;
    const TabCommodity* nearest = nullptr;
    std::wstring nearestMonth;
    for (const TabCommodity& c : market) {
        if (!c.listed || c.type != contract.type) continue;
        const auto [p, m] = productAndMonth(c.code);
        // Months of one product have the same number of digits and read
        // from the year down.
        if (p != product || m.size() != month.size()) continue;
        // Comparing as text gives the order of the numbers because both have equal length, so
        // "2412" comes before "2501". On equal months the first one found stays.
        if (!nearest || m < nearestMonth) nearest = &c, nearestMonth = m;
    }
    return nearest ? nearest->id : contract.id;
}

MainTabServices defaultMainTabServices() {
    MainTabServices s;
    s.commodityType = [](std::uint32_t id) {
        const auto c = FetchCommodityData(id);
        return c ? static_cast<int>(c->type) : 0;
    };
    s.commodity = [](std::uint32_t id) -> std::optional<TabCommodity> {
        const auto c = FetchCommodityData(id);
        if (!c) return std::nullopt;
        return tabCommodity(*c);
    };
    s.marketCommodities = [](std::uint16_t market) {
        std::vector<TabCommodity> out;
        const auto list = FetchCommodityDataByMarketID(market);
        if (!list) return out;
        for (const stCommodity& c : list->items) out.push_back(tabCommodity(c));
        return out;
    };
    // The emptiness test must precede front(), which is undefined on an empty list.
    s.firstBlockOf = [](std::uint32_t id) -> std::optional<std::uint32_t> {
        const auto blocks = FetchCommodityBlock(id, true);
        if (!blocks || blocks->empty()) return std::nullopt;
        return blocks->front().id;
    };
    s.subBlocks = [](const std::wstring& group) {
        std::vector<TabBlock> out;
        const auto blocks = FetchSubBlock(group.c_str());
        if (!blocks) return out;
        for (const stBlock& b : *blocks)
            out.push_back(TabBlock{b.id, plat::text::readFieldWide(b.name, std::size(b.name)), static_cast<int>(b.count), static_cast<int>(b.extra)});
        return out;
    };
    // The notice's two numbers are dropped. The connection doesn't end by itself when the returned
    // function is destroyed; that function has to be called, and a second call does nothing.
    s.connectUserIndexNotice = [](std::function<void()> notice) -> std::function<void()> {
        auto connection = std::make_shared<boost::signals2::connection>(
            UpdateUserIndexNoticeRegister([notice](int, int) { notice(); }));
        return [connection] { connection->disconnect(); };
    };
    // The order of names matters: the controller uses each position as the channel's id in the
    // strip.
    s.loadChannels = [](const std::string& file) {
        CBrokerageList list;
        list.Load(file);
        TradeChannelList out;
        for (int i = 0; i < list.GetCount(); ++i) out.names.push_back(list.GetNameAt(i));
        out.selected = list.GetSel();
        return out;
    };
    s.saveSelectedChannel = [](const std::string& file, const std::string& name) {
        CBrokerageList list;
        // Every start reloads the channels and stores the selection it shows,
        // which is almost always the one the file holds: the file is written
        // (and flushed to disk) only when the selection changed.
        if (list.Load(file) && list.GetSel() == name) return;
        list.SetSel(name);
        list.Save(file);
    };
    s.launchTradeClient = [](const std::string& file) { return brokers::LaunchTradeClient(file); };
    // Any result other than Finish, or OK for the options, becomes false, and the controller then
    // skips its reload.
    s.runChannelWizard = [](plat::Window* frame) { return brokers::RunTradeWizard(frame) == brokers::kWizardFinished; };
    s.runChannelOptions = [](plat::Window* frame) { return brokers::RunTradeOptions(frame) == plat::IDOK; };
    return s;
}

}  // namespace maintab
