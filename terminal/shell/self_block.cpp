/*
 * Turns a request to put a goods in the first user block into a tip, calling the append hook only
 * when the block does not hold the goods yet.
 */
#include "self_block.h"

#include <algorithm>

#include "shell_ids.h"

namespace shell {

std::optional<BlockTip> AddToFirstBlock(std::uint32_t goods, const BlockHooks& hooks) {
    if (goods == 0 || !hooks.blocksOf || !hooks.append) return std::nullopt;
    const std::wstring name = hooks.blockName ? hooks.blockName(kFirstUserBlock) : std::wstring();
    const std::vector<std::uint32_t> blocks = hooks.blocksOf(goods);
    if (std::find(blocks.begin(), blocks.end(), kFirstUserBlock) != blocks.end())
        return BlockTip{L"该股票已存在于   [ " + name + L" ]   分组中", 1, false};
    switch (hooks.append(kFirstUserBlock, goods)) {
        case 0: return BlockTip{L"该股票已添加至   [ " + name + L" ]   分组", 0, true};
        case 4: return BlockTip{name + L"  分组已满，添加失败！", 1, false};
        // Still a tip, though without text, unlike the nullopt for missing hooks.
        default: return BlockTip{L"", 255, false};
    }
}

}  // namespace shell
