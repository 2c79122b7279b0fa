// The custom-stock and cloud-indicator categories: their items and group
// list from the data service, their view-mode and tool buttons, and the
// pages of a cloud group.

#include <string>

#include "main_tab_ctrl_evnet_handler.h"
#include "qvutility.h"
#include "shell_ids.h"
#include "terminal/helpers/page_utils.h"
#include "terminal/helpers/tab_data_cache.h"
#include "view_messages.h"

namespace {


// Fills the custom-stock and cloud categories of the tab strip from the data service's block lists
// and answers their buttons and group clicks. List "00" supplies the custom blocks and "YJY" the
// cloud groups; reloading stores block ids in TabDataCache, where TabBlock finds them again when a
// page is opened. Both categories keep a view mode, 1 for graph, 2 for mult and otherwise list,
// whose suffix is added to the page name the script returns. Without a subBlocks service the lists
// count as empty.
const wchar_t* maintabModeSuffix(int mode) {
    return mode == 1 ? L"-graph.pag" : mode == 2 ? L"-mult.pag" : L"-list.pag";
}

// "name(count)" for a custom-stock item, "name (count)" for a cloud group.
std::wstring maintabBlockText(const maintab::TabBlock& block, bool blank) {
    return StringConvert(block.name) + (blank ? L" (" : L"(") + std::to_wstring(block.count) + L")";
}

}  // namespace

void MainTabCtrlEvnetHandler::ReloadSelfBlockItems(int b) {
    if (b == -1) strip_->ClearCategoryItems(customCategory_);
    const std::vector<maintab::TabBlock> blocks =
        services_.subBlocks ? services_.subBlocks(L"00") : std::vector<maintab::TabBlock>{};
    for (const maintab::TabBlock& block : blocks) {
        // The strip numbers an item by the low 16 bits of its block id, so 0xFFFD0003 becomes item
        // 3. The full id cannot be recovered from that and is stored as "BlockID" below.
        const int item = static_cast<int>(block.id & 0xFFFFu);
        const std::wstring text = maintabBlockText(block, false);
        // Ids with the top bit set arrive in b as negative numbers, so the comparison is made
        // unsigned: -196605 matches 0xFFFD0003.
        if (block.id == static_cast<std::uint32_t>(b)) {
            strip_->SetItemText(customCategory_, item, text);
        } else {
            strip_->AddItem(item, customCategory_, text);
            TabDataCache::SetInt(static_cast<std::uint16_t>(customCategory_), static_cast<std::uint16_t>(item),
                                 static_cast<std::uint16_t>(kNone), "BlockID", static_cast<std::int32_t>(block.id));
        }
    }
    // Check mark and selection are restored after a full rebuild, since the clearing took the
    // items away; a change to one block leaves them alone.
    if (b != -1) return;
    strip_->SetItemCheck(customCategory_, customMode_, true);
    ownData_ = false;
    // The current tab is kept if this category is showing, otherwise item 1 is set. Both calls
    // pass false for notify.
    if (category_ == customCategory_) strip_->SetCurrent(category_, item_, subItem_, false);
    else strip_->SetCurrent(customCategory_, 1, -1, false);
}

void MainTabCtrlEvnetHandler::ReloadCloudGroups() {
    strip_->ClearCloudGroups();
    const std::vector<maintab::TabBlock> groups =
        services_.subBlocks ? services_.subBlocks(L"YJY") : std::vector<maintab::TabBlock>{};
    if (!groups.empty()) {
        // n runs on through the three sections and does not count separators. With two groups in
        // section 1, none in 2 and one in 3, the groups get 0, 1 and 2 and both separators are
        // still added. The same number is the sub-item key of the stored block id.
        int n = 0;
        for (int section = 1; section <= 3; ++section) {
            for (const maintab::TabBlock& group : groups) {
                if (group.section != section) continue;
                strip_->AddCloudGroup(n, maintabBlockText(group, true));
                TabDataCache::SetInt(static_cast<std::uint16_t>(cloudCategory_), kCloudGroupItem,
                                     static_cast<std::uint16_t>(n), "BlockID", static_cast<std::int32_t>(group.id));
                ++n;
            }
            if (section < 3) strip_->AddCloudSeparator();
        }
    }
    strip_->SetItemCheck(cloudCategory_, cloudMode_, true);
}

void MainTabCtrlEvnetHandler::OnViewButton(int c, int k, int& mode) {
    // The mark of the old mode has to be cleared before mode, a reference to the category's own
    // member, is overwritten.
    strip_->SetItemCheck(c, mode, false);
    mode = k;
    const int h = TabCommodity(c, item_, subItem_);
    const int l = TabBlock(c, item_, subItem_);
    std::wstring page = PageOf(c, item_, subItem_, CommodityType(h));
    if (page.empty()) return;
    if (category_ == c) page += maintabModeSuffix(mode);
    OpenPage(page, h, l);
    strip_->SetItemCheck(c, k, true);
}

void MainTabCtrlEvnetHandler::OnToolButton(int c, int k, int x, int y) {
    // The category ids were cut to 16 bits on loading, so c must be cut the same way before it is
    // compared.
    c = static_cast<std::uint16_t>(c);
    if (c == customCategory_) {
        if (k >= 1 && k <= 3) OnViewButton(c, k, customMode_);
        else if (k == 4) PostToMainWindow(shell::UM_SHOWSTOCKGROUPDLG, static_cast<std::uintptr_t>(x), 0);
        else if (k == 5) PostToMainWindow(shell::UM_DELCUSTOMSTOCK, static_cast<std::uintptr_t>(x), y);
        else if (k == 6) PostToMainWindow(shell::UM_SHOWADDBAR, static_cast<std::uintptr_t>(x), y);
    } else if (c == cloudCategory_) {
        if (k >= 1 && k <= 3) OnViewButton(c, k, cloudMode_);
        else if (k == 6) PostToMainWindow(UM_SHOWEXPLORATION, 2, 0);
    }
}

void MainTabCtrlEvnetHandler::OnCloudGroupItem(int a, const std::wstring& t) {
    a = static_cast<std::uint16_t>(a);
    const int b = TabCommodity(cloudCategory_, kCloudGroupItem, a);
    const int c = TabBlock(cloudCategory_, kCloudGroupItem, a);
    std::wstring page = SafePage(CallText("getpage2", {cloudCategory_}));
    // Leaving here, before anything is changed, keeps the current tab and the pending request as
    // they were.
    if (page.empty()) return;
    page += maintabModeSuffix(cloudMode_);
    OpenPageWithText(pages_, page, t, b, c);
    // The record waits for TakePendingRequest; an earlier one that was not collected is freed by
    // this assignment.
    pending_ = std::make_unique<TabRequest>(TabRequest{0, b, c, {}, {}, {}});
    item_ = kCloudGroupItem;
    subItem_ = a;
    SetTabData(category_, kCloudGroupItem, a, b, c);
    strip_->SetCloudCurrent(a);
}

void MainTabCtrlEvnetHandler::ShowExplorationResult(const std::string&) {
    ownData_ = false;
    strip_->SetCurrent(cloudCategory_, -1, -1, true);
    const std::vector<maintab::TabBlock> groups =
        services_.subBlocks ? services_.subBlocks(L"YJY") : std::vector<maintab::TabBlock>{};
    if (!groups.empty()) {
        OnCloudGroupItem(0, groups.front().name + L"(云)");
        return;
    }
    // With no groups to show, item 1 of the cloud category is selected instead.
    ownData_ = false;
    strip_->SetCurrent(cloudCategory_, 1, -1, true);
}

void MainTabCtrlEvnetHandler::SelectSelfBlock(int b) {
    const std::vector<maintab::TabBlock> blocks =
        services_.subBlocks ? services_.subBlocks(L"00") : std::vector<maintab::TabBlock>{};
    for (const maintab::TabBlock& block : blocks) {
        if (block.id != static_cast<std::uint32_t>(b)) continue;
        ownData_ = false;
        // The item number is derived as in ReloadSelfBlockItems, so the two must stay alike. An id
        // that is not in the list leaves the selection untouched.
        strip_->SetCurrent(customCategory_, static_cast<int>(block.id & 0xFFFFu), -1, true);
        return;
    }
}
