// The controller's tabs: loading the script, page selection, the tab table,
// commodity changes and the history's requests.

#include "main_tab_ctrl_evnet_handler.h"

#include <filesystem>

#include "page_name.h"
#include "qvcontent.h"
#include "qvutility.h"
#include "terminal/helpers/page_utils.h"
#include "terminal/helpers/tab_data_cache.h"
#include "terminal/lua/lua_scripts.h"
#include "ui/application.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace {

// Turns tab selections, script calls and commodity changes into opened pages, with the Lua script
// choosing page names and default goods and plates. Load has to come first, because it names the
// script for later calls and reads the two special category ids. TabDataCache remembers a
// commodity and a block per tab, and OnSelect decides between those and the values of the tab
// being left, guided by ownData_ and the category's type. A successful selection leaves a record
// in pending_, which the history takes over and later hands back for replay or freeing.
constexpr const char kMaintabCommodityName[] = "CommodityID";
constexpr const char kMaintabBlockName[] = "BlockID";

// Ids are compared and stored at 16 bits, so -1 for "no sub-item" becomes 65535.
std::uint16_t maintabId16(int id) { return static_cast<std::uint16_t>(id); }

}  // namespace

MainTabCtrlEvnetHandler::MainTabCtrlEvnetHandler(std::unique_ptr<maintab::TabStripOps> strip,
                                                 maintab::MainTabServices services)
    : strip_(std::move(strip)), services_(std::move(services)), alive_(std::make_shared<bool>(true)) {}

MainTabCtrlEvnetHandler::~MainTabCtrlEvnetHandler() {
    *alive_ = false;
    // The strip frees its history's requests through this handler while it
    // goes: it goes first, while the handler is whole.
    strip_.reset();
    // A rebuild task that is already posted finds alive_ false or gone and does nothing;
    // disconnecting stops further notices from using this handler.
    if (noticeDisconnect_) noticeDisconnect_();
    noticeDisconnect_ = nullptr;
}

// ---- Script calls ------------------------------------------------------------------

int MainTabCtrlEvnetHandler::CallInt(const std::string& global, const std::vector<int>& args) {
    PublishToLua();
    return LuaScripts::Instance().Call(script_, global, args);
}

std::optional<std::string> MainTabCtrlEvnetHandler::CallText(const std::string& global, const std::vector<int>& args) {
    PublishToLua();
    return LuaScripts::Instance().CallText(script_, global, args);
}

// Type 0 means that there is no commodity or no service to ask, and OnStockIdChanged treats it as
// unknown.
int MainTabCtrlEvnetHandler::CommodityType(int commodity) const {
    if (commodity == -1 || !services_.commodityType) return 0;
    return services_.commodityType(static_cast<std::uint32_t>(commodity));
}

int MainTabCtrlEvnetHandler::DefaultGoods(int goods) const {
    // A futures contract in the script names its product: the tab opens the
    // month the market trades nearest, whichever months it lists today.
    if (goods == -1 || !services_.commodity || !services_.marketCommodities) return goods;
    const auto contract = services_.commodity(static_cast<std::uint32_t>(goods));
    // A commodity the service does not know, or one that is not a future, is opened exactly as the
    // script named it.
    if (!contract || !maintab::IsFuturesType(contract->type)) return goods;
    return static_cast<int>(maintab::NearestMonth(*contract, services_.marketCommodities(contract->market)));
}

// A missing, empty or refused name comes back as an empty string, which callers take as "open
// nothing".
std::wstring MainTabCtrlEvnetHandler::SafePage(const std::optional<std::string>& text) const {
    if (!text || text->empty()) return {};
    const auto safe = maintab::SafePageName(string2wstring(*text));
    return safe ? *safe : std::wstring();
}

std::wstring MainTabCtrlEvnetHandler::PageOf(int category, int item, int subItem, int type) {
    return SafePage(CallText("getpage", {category, item, subItem, type}));
}

void MainTabCtrlEvnetHandler::OpenPage(const std::wstring& page, int commodity, int block) {
    OpenCommodityPage(pages_, page, block, -1, static_cast<std::uint32_t>(commodity));
}

// ---- The tab table -------------------------------------------------------------

void MainTabCtrlEvnetHandler::SetTabData(int category, int item, int subItem, int commodity, int block) {
    TabDataCache::SetInt(maintabId16(category), maintabId16(item), maintabId16(subItem), kMaintabCommodityName,
                         commodity);
    TabDataCache::SetInt(maintabId16(category), maintabId16(item), maintabId16(subItem), kMaintabBlockName, block);
}

// -1 is returned for a tab without an entry and is also what a reset tab holds, so OnSelect
// handles both alike.
int MainTabCtrlEvnetHandler::TabCommodity(int category, int item, int subItem) {
    return TabDataCache::GetInt(maintabId16(category), maintabId16(item), maintabId16(subItem),
                                kMaintabCommodityName, -1);
}

int MainTabCtrlEvnetHandler::TabBlock(int category, int item, int subItem) {
    return TabDataCache::GetInt(maintabId16(category), maintabId16(item), maintabId16(subItem), kMaintabBlockName,
                                -1);
}

// ---- Loading ------------------------------------------------------------------------

void MainTabCtrlEvnetHandler::Load(const std::string& script, int product) {
    strip_->RemoveAll();
    script_ = script;
    // Both ids are needed before the strip is filled, because the reloads below use them as the
    // category to write to.
    customCategory_ = maintabId16(CallInt("customchoiceid"));
    cloudCategory_ = maintabId16(CallInt("GetIndicatorsCloudCategoryID"));
    CallInt("loadtab", {product});
    strip_->CreateSelfBlockEditors(customCategory_);
    ReloadSelfBlockItems(-1);
    strip_->CreateCloudEditors(cloudCategory_);

    // Loading a second time first drops the earlier subscription, otherwise one notice would lead
    // to two rebuilds.
    if (noticeDisconnect_) noticeDisconnect_();
    noticeDisconnect_ = nullptr;
    if (services_.connectUserIndexNotice) {
        // The notice comes on the data service's thread; the rebuild runs on
        // this one, and not at all once the controller is gone.
        std::weak_ptr<bool> alive = alive_;
        noticeDisconnect_ = services_.connectUserIndexNotice([this, alive] {
            plat::Application::postTask([this, alive] {
                if (const auto a = alive.lock(); a && *a) ReloadCloudGroups();
            });
        });
    }
    // Listed after the notice is heard: pools the data service fetches
    // meanwhile are never missed.
    ReloadCloudGroups();
}

int MainTabCtrlEvnetHandler::LoadFirstPage() { return CallInt("loadfirstpage"); }

// ---- Selection -----------------------------------------------------------------------

int MainTabCtrlEvnetHandler::OnSelect(int a, int b, int c) {
    a = maintabId16(a), b = maintabId16(b), c = maintabId16(c);
    // Choosing the current tab again normally does nothing and reports success. It goes on when
    // the commodity has changed under the tab or a toolbox page was opened last.
    if (a == category_ && b == item_ && c == subItem_ && !commodityChanged_ && !toolBoxPageShown_) return 1;
    const int e = CallInt("getcategorytype", {a});
    int f = -1;
    int g = -1;
    // Within one category of type 1 or 2 the commodity moves along with the selection. Going from
    // item 2 showing commodity 500 to item 3 opens 500 there and overwrites what item 3 had
    // stored. Another category, another type or ownData_ makes the tab use its own entry.
    if (ownData_ || a != category_ || (e != 1 && e != 2)) {
        f = TabCommodity(a, b, c);
        g = TabBlock(a, b, c);
    } else {
        f = TabCommodity(a, item_, subItem_);
        g = TabBlock(a, item_, subItem_);
        SetTabData(a, b, c, f, g);
    }
    commodityChanged_ = false;
    ownData_ = false;
    // The script's defaults are asked for when both values are unset; a tab with just a block or
    // just a commodity keeps what it has.
    if (f == -1 && g == -1) {
        f = DefaultGoods(CallInt("getgoods", {a, b, c}));
        // The sum is made unsigned, so a result above the int range wraps in a defined way before
        // it is stored as an int.
        g = static_cast<int>(static_cast<std::uint32_t>(CallInt("getplate", {a, b, c})) + kPlateBase);
        SetTabData(a, b, c, f, g);
    }
    std::wstring page = PageOf(a, b, c, CommodityType(f));
    // Returning 0 leaves category_, item_ and subItem_ at the old tab, but the table entry may
    // already be written and both flags are cleared.
    if (page.empty()) return 0;
    // A cloud page names its pool by id, which the data service resolves
    // through the pools it listed last: listed afresh as the page opens, a
    // data service started again since, or whose lists came after the last
    // listing, knows the pool.
    if (a == cloudCategory_ && b != kCloudGroupItem) ReloadCloudGroups();
    if (a == customCategory_)
        page += customMode_ == 1 ? L"-graph.pag" : customMode_ == 2 ? L"-mult.pag" : L"-list.pag";
    OpenPage(page, f, g);
    toolBoxPageShown_ = false;
    pending_ = std::make_unique<TabRequest>(TabRequest{0, f, g, {}, {}, {}});
    // Updated last, because the carry-over above still needs the tab being left.
    category_ = a, item_ = b, subItem_ = c;
    return 1;
}

void MainTabCtrlEvnetHandler::SetCurrentFromScript(int category, int item, int subItem, bool notify, bool ownData) {
    // Set before the call, since a selection that reaches OnSelect reads the flag there and clears
    // it.
    ownData_ = ownData;
    strip_->SetCurrent(category, item, subItem, notify);
}

// ---- History requests ---------------------------------------------------------------

void* MainTabCtrlEvnetHandler::TakePendingRequest(int, int, int, int) { return pending_.release(); }

// The record was released from pending_ by TakePendingRequest, so the strip owns it until it comes
// back here; deleting null does nothing.
void MainTabCtrlEvnetHandler::FreeRequest(int, int, int, int, void* record) { delete static_cast<TabRequest*>(record); }

void MainTabCtrlEvnetHandler::ReplayRequest(int a, int b, int c, int, void* record) {
    const auto* request = static_cast<const TabRequest*>(record);
    // The record is read and stays with its owner, so the same one can be replayed again.
    if (request == nullptr) return;
    if (request->kind == 1) {
        OpenToolBoxItem(request->label, request->caption, request->address);
    } else if (request->kind == 0) {
        // The saved commodity and block go back into the table before the tab is made current, so
        // the tab's entry matches the page being returned to.
        SetTabData(a, b, c, request->commodity, request->block);
        ownData_ = false;
        strip_->SetCurrent(a, b, c, false);
    }
}

// ---- Commodity changes -----------------------------------------------------------------

int MainTabCtrlEvnetHandler::ChangeStock(int a, int b, int c, int d) {
    const int t = CommodityType(a);
    int h = CallInt("commoditytype2categorytype", {t});
    const int m = CallInt("getcategorytype", {category_});
    // With d == 1, type 2 is handled as type 3. A commodity whose type maps to 0 is dropped before
    // any flag or tab entry changes.
    if (d == 1 && h == 2) h = 3;
    else if (h == 0) return 0;
    commodityChanged_ = true;
    // Types 1 and 2 need a block: without one, the first block of the commodity is used, or
    // kPlateBase if there is none.
    if ((h == 1 || h == 2) && b == -1) {
        const auto first = services_.firstBlockOf ? services_.firstBlockOf(static_cast<std::uint32_t>(a)) : std::nullopt;
        b = static_cast<int>(first ? *first : kPlateBase);
    }
    if (h == m) {
        // item_ already names the target when the strip is told, so OnSelect would take it for the
        // current tab and stop; commodityChanged_ is what makes it continue. A c of -1 keeps the
        // item.
        if (c != -1) item_ = maintabId16(c);
        SetTabData(category_, item_, subItem_, a, b);
        SetShareIdsAndNotify(a, b);
        ownData_ = false;
        strip_->SetCurrent(category_, item_, subItem_, true);
    } else {
        // Another category type is left to the script, with item 1 standing in when c is below 1,
        // as for -1.
        CallInt("changestock", {a, b, h, c >= 1 ? c : 1});
    }
    return 0;
}

bool MainTabCtrlEvnetHandler::OnStockIdChanged(int a, int c, bool keep) {
    const int o = CallInt("getcategorytype", {category_});
    const int t = CommodityType(a);
    const int v = CallInt("commoditytype2categorytype", {t});
    // Other category types do not follow the change, so neither the shared ids nor the table are
    // touched.
    if (o != 1 && o != 2) return false;
    // True is returned on this path alone, when the script was asked to move to another category
    // type.
    if (v != 0 && v != o) {
        CallInt("changestock", {a, c, v, 1});
        return true;
    }
    if (o == 1) {
        const int shared = static_cast<int>(QvContent::GetShare().goods_id);
        const int sharedType = CommodityType(shared);
        // Within type 1, a change between two known commodity types also goes through the script.
        // If either type is 0 there is nothing to compare, and the step is skipped.
        if (sharedType != 0 && t != 0 && sharedType != t) {
            if (services_.firstBlockOf)
                if (const auto first = services_.firstBlockOf(static_cast<std::uint32_t>(a))) c = static_cast<int>(*first);
            CallInt("changestock", {a, c, 1, 1});
        }
    }
    // This runs after the script call above as well and uses c as replaced there by the first
    // block, if one was found.
    if (keep) {
        SetShareIds(a, c);
        SetTabData(category_, item_, subItem_, a, c);
    }
    return false;
}

void MainTabCtrlEvnetHandler::ResetAndSelectTab(int category, int item) {
    // With both values at -1, OnSelect asks the script for goods and plate, provided it reads the
    // tab's own entry and does not carry values over.
    SetTabData(category, item, kNone, -1, -1);
    ownData_ = false;
    strip_->SetCurrent(category, item, -1, true);
}

void MainTabCtrlEvnetHandler::SelectTabWithText(int item, int category, const std::wstring& text) {
    ownData_ = false;
    strip_->SetCurrent(category, item, -1, true);
    SetShareTexts(L"", text);
}

int MainTabCtrlEvnetHandler::OpenToolBoxItem(const std::wstring& label, const std::wstring& caption,
                                             const std::wstring& address) {
    const int category = maintabId16(CallInt("toolboxcategoryid"));
    const int item = maintabId16(CallInt("toolboxitemid"));
    const std::wstring page = PageOf(category, item, -1, -1);
    // Nothing has been changed yet at this point, so a failed opening leaves the current tab and
    // request intact.
    if (page.empty()) return -1;
    // Kind 1 keeps the three texts, which are the arguments ReplayRequest needs to call this
    // method again.
    pending_ = std::make_unique<TabRequest>(TabRequest{1, -1, -1, label, caption, address});
    strip_->ShowUncategorcialItem(category, item, label, caption);
    OpenPage(page, -1, -1);
    SetShareTexts(label, address);
    category_ = category, item_ = item, subItem_ = kNone;
    // Makes OnSelect open the next chosen tab even if its ids equal the stored ones; a successful
    // selection clears it.
    toolBoxPageShown_ = true;
    return 0;
}
