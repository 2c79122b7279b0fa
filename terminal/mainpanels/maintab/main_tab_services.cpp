#include "main_tab_services.h"

#include <iterator>
#include <memory>

#include "brokers/broker_channels.h"
#include "brokers/brokerage_list.h"
#include "feedgate/api/feedgate_api.h"
#include "text/text.h"
#include "ui/dialogs.h"

namespace maintab {

MainTabServices defaultMainTabServices() {
    MainTabServices s;
    s.commodityType = [](std::uint32_t id) {
        const auto c = FetchCommodityData(id);
        return c ? static_cast<int>(c->type) : 0;
    };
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
    s.connectUserIndexNotice = [](std::function<void()> notice) -> std::function<void()> {
        auto connection = std::make_shared<boost::signals2::connection>(
            UpdateUserIndexNoticeRegister([notice](int, int) { notice(); }));
        return [connection] { connection->disconnect(); };
    };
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
    s.runChannelWizard = [](plat::Window* frame) { return brokers::RunTradeWizard(frame) == brokers::kWizardFinished; };
    s.runChannelOptions = [](plat::Window* frame) { return brokers::RunTradeOptions(frame) == plat::IDOK; };
    return s;
}

}  // namespace maintab
