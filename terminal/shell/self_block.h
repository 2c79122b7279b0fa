#pragma once
// Adding a goods to the first user block (the Insert key, and the browser's
// request): the data service's answer becomes the tip the view shows.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "system/hook_table.h"

namespace shell {

struct BlockHooks {
    // The user blocks that hold the goods.
    std::function<std::vector<std::uint32_t>(std::uint32_t)> blocksOf;
    // Appends the goods to the block: 0 done, 4 the block is full, else failed.
    std::function<int(std::uint32_t, std::uint32_t)> append;
    // The name of a user block.
    std::function<std::wstring(std::uint32_t)> blockName;

    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        using enum plat::hooks::Filler;
        visit("blocksOf", &BlockHooks::blocksOf, root);
        visit("append", &BlockHooks::append, root);
        visit("blockName", &BlockHooks::blockName, root);
    }
};
static_assert(plat::hooks::namesEveryMember<BlockHooks>());

struct BlockTip {
    std::wstring text;
    int icon = 255;        // 0 done, 1 refused, 255 none
    bool changed = false;  // the block took the goods
};

// Nothing for goods 0 or without the hooks.
std::optional<BlockTip> AddToFirstBlock(std::uint32_t goods, const BlockHooks& hooks);

}  // namespace shell
