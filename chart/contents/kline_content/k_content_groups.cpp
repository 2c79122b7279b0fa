// The K-line content adds the commodity on show to one of the user's groups:
// the "加入自选股" submenu, messages 45454 to 45464 and command 45124; the
// outcome shows in the content's message tip.
#include <algorithm>

#include "chart_data_api.h"
#include "k_content.h"
#include "panel_codes.h"
#include "text/text.h"
#include "ui/message.h"
#include "ui/window.h"
#include "view_messages.h"
#include "window_tip.h"

namespace {

// The groups' command range holds this many ids; later groups get none, so
// that no item ever carries another command's id.
constexpr std::size_t kGroupCommandCount = ID_ADD_SELFBLOCK_LAST - ID_ADD_SELFBLOCK_FIRST + 1;

// Climbs the parent chain to the topmost window. A null start gives handle 0, and insert_SelfBlock
// then posts nothing.
plat::Handle kgroups_MainWindow(plat::Window* w) {
    while (w != nullptr && w->parent() != nullptr) w = w->parent();
    return w ? w->handle() : 0;
}

}  // namespace

// Returns a copy of the list. Without a fetch function or an answer it is empty, so the submenu
// gets no items and on_SelfBlockMessage refuses every id.
std::vector<stBlock> CK_Content::user_Groups() const {
    const auto& fetch = chartDataApi().fetchSubBlock;
    const auto groups = fetch ? fetch(L"00") : nullptr;
    return groups ? *groups : std::vector<stBlock>{};
}

// Item i carries ID_ADD_SELFBLOCK_FIRST + i, and on_SelfBlockMessage turns that offset back into a
// position in a newly read user_Groups(), so both must see the same order. A group that already
// holds the commodity is greyed, not left out, which keeps the later items' offsets right.
plat::Menu CK_Content::_menu_item_selfblock(std::vector<stBlock>& groups) const {
    plat::Menu menu;
    const CK_Data* data = main_Data();
    const std::uint32_t id = data ? data->get_StockId() : 0;
    const auto& fetch = chartDataApi().fetchBlockCommodity;
    const std::size_t n = std::min(groups.size(), kGroupCommandCount);
    for (std::size_t i = 0; i < n; ++i) {
        const auto held = fetch ? fetch({groups[i].id}) : nullptr;
        const bool in = held && std::find(held->begin(), held->end(), id) != held->end();
        menu.appendItem(ID_ADD_SELFBLOCK_FIRST + static_cast<int>(i), plat::text::readField(groups[i].name),
                        in ? plat::MF_GRAYED : plat::MF_STRING);
    }
    return menu;
}

// Asks for the groups the commodity is in before changing anything, so a repeat ends in a refusal
// tip and no second insert. Id 0 stands for no commodity and ends the call without a tip.
void CK_Content::insert_SelfBlock(unsigned block, unsigned goods_id, std::wstring name) {
    if (goods_id == 0) return;
    const auto& api = chartDataApi();
    const auto states = api.fetchCommodityState ? api.fetchCommodityState({goods_id}) : nullptr;
    bool held = false;
    if (states && !states->empty())
        for (const stBlock& b : states->front().blocks) held = held || b.id == block;
    const CK_Data* data = main_Data();
    const std::wstring goods_name = data ? data->get_StockName() : std::wstring();
    if (held) {
        show_Tip(goods_name + L"   已存在于   [ " + name + L" ]   分组中", QvWindowTip::e_ICON_REFUSED);
        return;
    }
    // Without a modify function the result is -1. That, like any code other than 0 and 4, ends in
    // the last branch with an empty tip and no icon.
    const int result =
        api.modifyBlockCommodity ? api.modifyBlockCommodity(block, {goods_id}, 0, 0xFFFFFFFFu) : -1;
    if (result == 0) {
        // The main window hears of the change only after a successful insert; wParam carries the
        // group's id.
        if (const plat::Handle main = kgroups_MainWindow(parentWnd))
            plat::post(main, UM_SELFBLOCKCHANGED, static_cast<plat::WParam>(block), 0);
        show_Tip(L"已添加   " + goods_name + L"   至   [ " + name + L" ]   分组", QvWindowTip::e_ICON_DONE);
    } else if (result == 4) {
        show_Tip(name + L"  分组已满，添加失败！", QvWindowTip::e_ICON_REFUSED);
    } else {
        show_Tip(L"", QvWindowTip::e_ICON_NONE);
    }
}

int CK_Content::on_SelfBlockMessage(int id) {
    const std::vector<stBlock> groups = user_Groups();
    // Message 45456 gives index 2. An id below the first one wraps to a huge unsigned value, so
    // the next line also tests the id itself.
    const auto index = static_cast<std::size_t>(id - ID_ADD_SELFBLOCK_FIRST);
    if (id < ID_ADD_SELFBLOCK_FIRST || index >= groups.size()) return -1;
    const CK_Data* data = main_Data();
    insert_SelfBlock(groups[index].id, data ? data->get_StockId() : 0, plat::text::readField(groups[index].name));
    return 0;
}

// The group's id is fixed and the list is read just for its name. If the group is not listed, the
// insert is still tried and the tip shows an empty name.
int CK_Content::on_AddFirstSelfBlock() {
    std::wstring name;
    for (const stBlock& group : user_Groups())
        if (group.id == kcontent::kFirstSelfBlock) name = plat::text::readField(group.name);
    const CK_Data* data = main_Data();
    insert_SelfBlock(kcontent::kFirstSelfBlock, data ? data->get_StockId() : 0, name);
    return 0;
}
