/*
 * Stands in for both neighbours of the main tab's controller, so tests run against plain
 * containers. MaintabDataDouble hands the controller closures over its own members, so whatever a
 * test changes there shows in the next call. MaintabStripDouble takes the controller's calls as
 * its strip and calls back through handler: OnSelect decides on a selection, then
 * TakePendingRequest yields the record for history. Those records go back through FreeRequest when
 * the strip is emptied or destroyed, so the handler must still be alive then.
 */
#pragma once
// Doubles for the main tab's tests. The data service's side: a few
// commodities of each kind, custom-stock blocks and cloud groups, the
// user-indicator notice and the broker channels, all kept in the double.
// And a strip for the controller's tests: it keeps categories, items, sub-items,
// the cloud drop-down, the view buttons' checks and the trade channels, and
// selects as the main window's strip does (the item and sub-item completed
// from the current ones, OnSelect asked, the selection applied when it
// accepts, a history entry taken for notified selections).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "maintab/main_tab_ctrl_evnet_handler.h"
#include "maintab/main_tab_services.h"
#include "maintab/tab_strip_ops.h"

namespace maintab_test {

constexpr int kMaintabStockA = 1600000;  // a Shanghai share
constexpr int kMaintabStockB = 2000013;  // a Shenzhen share
constexpr int kMaintabFuture = 9000001;  // a commodity future
constexpr int kMaintabShIndex = 1000001;
constexpr std::uint32_t kMaintabPlate = 0xFFFC0000u;

struct MaintabDataDouble {
    // Keyed by the group name passed to subBlocks. Tests overwrite a list or a count here and then
    // have the controller reload.
    std::map<std::wstring, std::vector<maintab::TabBlock>> blocks{
        {L"00", {{0xFFFD0001u, L"自选A", 3, 0}, {0xFFFD0002u, L"自选B", 0, 0}}},
        {L"YJY",
         {{0xFFFE0001u, L"g1", 5, 2}, {0xFFFE0002u, L"g2", 12, 1}, {0xFFFE0003u, L"g3", 7, 3}, {0xFFFE0004u, L"g4", 1, 1}}}};
    std::map<int, int> types{{kMaintabStockA, 1}, {kMaintabStockB, 2}, {kMaintabFuture, 14}, {kMaintabShIndex, 3}};
    // The commodity table of the futures market: what "commodity" and
    // "marketCommodities" answer.
    std::vector<maintab::TabCommodity> futures;
    // Empty until a controller connects, and empty again after it disconnects, so check it before
    // calling.
    std::function<void()> notice;
    maintab::TradeChannelList channels;
    // The channel selected at each launch, oldest first.
    std::vector<std::string> launched;

    // The double must outlive the controllers made with its services.
    maintab::MainTabServices services() {
        maintab::MainTabServices s;
        // The closures hold this, not copies of the data; moving or copying the double would leave
        // them pointing at the old object. A commodity absent from types has type 0.
        s.commodityType = [this](std::uint32_t id) {
            const auto it = types.find(static_cast<int>(id));
            return it == types.end() ? 0 : it->second;
        };
        s.commodity = [this](std::uint32_t id) -> std::optional<maintab::TabCommodity> {
            for (const auto& c : futures)
                if (c.id == id) return c;
            return std::nullopt;
        };
        // Filters futures by market and keeps the table's order; an unknown market gives an empty
        // list.
        s.marketCommodities = [this](std::uint16_t market) {
            std::vector<maintab::TabCommodity> out;
            for (const auto& c : futures)
                if (c.market == market) out.push_back(c);
            return out;
        };
        // Only kMaintabStockA belongs to a block, 0xFFFC0000 + 10 = 0xFFFC000A; other commodities
        // give the "no block" answer.
        s.firstBlockOf = [](std::uint32_t id) -> std::optional<std::uint32_t> {
            if (static_cast<int>(id) == kMaintabStockA) return kMaintabPlate + 10;
            return std::nullopt;
        };
        // Indexing the map adds an empty list for an unknown group, so such a group reads as
        // having no blocks.
        s.subBlocks = [this](const std::wstring& group) { return blocks[group]; };
        // Holds one callback: a later connection replaces it, and the returned function clears
        // whatever is held at that time.
        s.connectUserIndexNotice = [this](std::function<void()> n) -> std::function<void()> {
            notice = std::move(n);
            return [this] { notice = nullptr; };
        };
        s.loadChannels = [this](const std::string&) { return channels; };
        // Changes only the selected name, and loadChannels returns it from then on. The first
        // argument is ignored, so there is one channel list whatever is asked for.
        s.saveSelectedChannel = [this](const std::string&, const std::string& name) { channels.selected = name; };
        // Records the selection, not the argument, so a channel must be saved before the launch to
        // appear in launched. The result is always 0.
        s.launchTradeClient = [this](const std::string&) {
            launched.push_back(channels.selected);
            return 0;
        };
        return s;
    }
};

class MaintabStripDouble : public maintab::TabStripOps {
public:
    // The id of -1 marks a separator, and currentSub stays -1 while the item has no sub-items.
    struct Item {
        int id = -1;
        std::wstring text;
        std::vector<std::pair<int, std::wstring>> subs;
        int currentSub = -1;
        bool separator = false;
    };
    struct Category {
        int id = -1;
        std::wstring text;
        int editorWidth = 0;
        std::vector<Item> items;
        int currentItem = -1;
    };

    MainTabCtrlEvnetHandler* handler = nullptr;
    std::vector<Category> categories;
    int current = -1;
    int selfEditors = -1, cloudEditors = -1;
    std::vector<std::pair<int, std::wstring>> cloudEntries;  // id -1: separator
    int cloudCurrent = -1;
    // Keyed by category and button; a button never set has no entry.
    std::map<std::pair<int, int>, bool> checks;
    std::vector<std::wstring> channels;
    int selectedChannel = -1;
    std::vector<std::pair<int, std::wstring>> uncategorised;
    std::vector<TabRequest*> history;  // records taken, newest last
    int goBacks = 0;
    std::wstring logo;

    // The call resolves to this class's RemoveAll, which still needs a live handler to release the
    // history.
    ~MaintabStripDouble() override { RemoveAll(); }

    // Ids are compared as 16-bit values, so -1 is looked up as 65535 and finds nothing unless that
    // id was added. The pointer goes into the vector and is invalid once a category is added or
    // removed.
    Category* find(int id) {
        for (Category& c : categories)
            if (c.id == static_cast<std::uint16_t>(id)) return &c;
        return nullptr;
    }
    // Accepts a null category, so a failed find can be passed straight in.
    static Item* findItem(Category* c, int id) {
        if (c == nullptr) return nullptr;
        for (Item& i : c->items)
            if (!i.separator && i.id == static_cast<std::uint16_t>(id)) return &i;
        return nullptr;
    }
    // The texts of a category's items, separators as "-".
    std::vector<std::wstring> itemTexts(int category) {
        std::vector<std::wstring> out;
        if (Category* c = find(category))
            for (const Item& i : c->items) out.push_back(i.separator ? L"-" : i.text);
        return out;
    }
    std::vector<std::wstring> categoryTexts() const {
        std::vector<std::wstring> out;
        for (const Category& c : categories) out.push_back(c.text);
        return out;
    }

    void RemoveAll() override {
        categories.clear();
        current = -1;
        channels.clear();
        // Each record is returned once, then the list is cleared, so a second RemoveAll, such as
        // the destructor's, releases nothing twice.
        for (TabRequest* r : history)
            if (handler) handler->FreeRequest(-1, -1, -1, 0, r);
        history.clear();
    }
    bool AddCategory(int id, const std::wstring& text, int editorWidth) override {
        if (find(id)) return false;
        categories.push_back(Category{static_cast<std::uint16_t>(id), text, editorWidth, {}, -1});
        return true;
    }
    bool AddItem(int item, int category, const std::wstring& text) override {
        Category* c = find(category);
        if (!c || findItem(c, item)) return false;
        c->items.push_back(Item{static_cast<std::uint16_t>(item), text, {}, -1, false});
        // The first item added becomes current, which gives SetCurrent something to fall back on.
        // Separators never do.
        if (c->currentItem == -1) c->currentItem = static_cast<std::uint16_t>(item);
        return true;
    }
    bool AddSubItem(int category, int item, int subItem, const std::wstring& text) override {
        Item* i = findItem(find(category), item);
        if (!i) return false;
        i->subs.emplace_back(static_cast<std::uint16_t>(subItem), text);
        if (i->currentSub == -1) i->currentSub = static_cast<std::uint16_t>(subItem);
        return true;
    }
    bool AddItemSeparater(int category) override {
        Category* c = find(category);
        if (!c) return false;
        c->items.push_back(Item{-1, L"", {}, -1, true});
        return true;
    }
    void SetItemText(int category, int item, const std::wstring& text) override {
        if (Item* i = findItem(find(category), item)) i->text = text;
    }
    void SetItemVisible(int, int, bool) override {}
    // Leaves no category current. A record is taken only for a non-empty text, with -1 as sub-item
    // and 1 as last argument, where SetCurrent passes 0.
    int ShowUncategorcialItem(int category, int item, const std::wstring& text, const std::wstring&) override {
        current = -1;
        uncategorised.emplace_back(category, text);
        if (!text.empty() && handler)
            if (void* r = handler->TakePendingRequest(category, item, -1, 1)) history.push_back(static_cast<TabRequest*>(r));
        return 1;
    }
    void SetCurrent(int category, int item, int subItem, bool notify) override {
        if (!handler) return;
        Category* c = find(category);
        Item* i = findItem(c, item);
        // With item 2 current in category 2, SetCurrent(2, -1, -1, true) finds no item 65535 and
        // so selects item 2 again.
        if (!i && c) i = findItem(c, c->currentItem);
        int sub = -1;
        if (i) {
            // The item's current sub-item stands unless the requested one exists among its subs.
            sub = i->currentSub;
            for (const auto& s : i->subs)
                if (s.first == static_cast<std::uint16_t>(subItem)) sub = s.first;
        }
        const int a = c ? c->id : -1;
        const int b = i ? i->id : -1;
        // A zero answer leaves the selection and history untouched. An unknown category is still
        // asked about, as -1, -1, -1. Both c and i are used after this call, so OnSelect must
        // leave categories and items in place.
        if (handler->OnSelect(a, b, sub) == 0) return;
        current = a;
        if (c && i) c->currentItem = i->id;
        if (i) i->currentSub = sub;
        // Taken only after the selection is applied, and only for a real category and item; a null
        // record is not stored.
        if (notify && a != -1 && b != -1)
            if (void* r = handler->TakePendingRequest(a, b, sub, 0)) history.push_back(static_cast<TabRequest*>(r));
    }
    void SetItemCheck(int category, int button, bool checked) override {
        checks[{static_cast<std::uint16_t>(category), button}] = checked;
    }
    void ClearCategoryItems(int category) override {
        if (Category* c = find(category)) {
            c->items.clear();
            // Lets the next item added become current again.
            c->currentItem = -1;
        }
    }
    void CreateSelfBlockEditors(int category) override { selfEditors = category; }
    void CreateCloudEditors(int category) override { cloudEditors = category; }
    bool HasCloudDropDown() const override { return cloudEditors != -1; }
    void ClearCloudGroups() override {
        cloudEntries.clear();
        cloudCurrent = -1;
    }
    void AddCloudGroup(int subItem, const std::wstring& text) override { cloudEntries.emplace_back(subItem, text); }
    void AddCloudSeparator() override { cloudEntries.emplace_back(-1, L"-"); }
    void SetCloudCurrent(int subItem) override { cloudCurrent = subItem; }
    void ClearTradeChannels() override {
        channels.clear();
        selectedChannel = -1;
    }
    bool AddTradeChannel(int id, const std::wstring& name) override {
        // The id doubles as the index into channels, so names must arrive in order: after two
        // channels only id 2 is accepted.
        if (id != static_cast<int>(channels.size())) return false;
        channels.push_back(name);
        return true;
    }
    void SelectTradeChannel(int id) override {
        // An id outside the list clears the selection to -1.
        selectedChannel = id >= 0 && id < static_cast<int>(channels.size()) ? id : -1;
    }
    std::wstring GetTradeChannelName(int id) const override {
        return id >= 0 && id < static_cast<int>(channels.size()) ? channels[static_cast<std::size_t>(id)] : L"";
    }
    void LoadLogoImage(const std::wstring& path) override { logo = path; }
    void SetActiveLook(bool) override {}
    void SetMaximized(bool) override {}
    // Only counts the request; no record is replayed and the selection stays.
    void GoBack() override { ++goBacks; }
};

}  // namespace maintab_test
