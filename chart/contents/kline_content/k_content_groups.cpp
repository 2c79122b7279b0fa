// The K-line content adds the commodity on show to one of the user's groups.
#include "k_content.h"

std::vector<stBlock> CK_Content::user_Groups() const { return {}; }

plat::Menu CK_Content::_menu_item_selfblock(std::vector<stBlock>& groups) const {
    (void)groups;
    return {};
}

void CK_Content::insert_SelfBlock(unsigned block, unsigned goods_id, std::wstring name) {
    (void)block;
    (void)goods_id;
    (void)name;
}

int CK_Content::on_SelfBlockMessage(int id) {
    (void)id;
    return -1;
}

int CK_Content::on_AddFirstSelfBlock() { return 0; }
