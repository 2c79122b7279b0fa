// The indicator menu's readers. The first byte picks the reader, the rest is
// the input: 0 the menu configuration (GBK XML), 1 the index-group
// association document (UTF-8 JSON), whose groups are then queried.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "menu_component.h"
#include "menu_tree_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        for (const auto& node : kmenu_ParseMenuTree(bytes))
            for (const auto& entry : node.items) (void)entry.name.size();
        return 0;
    }
    static CQvMenu_Component menu;
    menu.load_IndexGroup(bytes);
    for (const auto& group : menu.groups()) {
        (void)menu.get_GroupItems(group.index_group_name).size();
        (void)menu.find_Group(group.index_group_name);
    }
    return 0;
}
