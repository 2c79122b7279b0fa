/*
 * Stateless helpers for item text, ids and scroll speed; the text ones split at the last "(", so a
 * name may itself contain one.
 */
#include "group_rules.h"

#include <algorithm>

namespace groups {

std::wstring GroupItemText(const std::wstring& name, int count) {
    return name + L"(" + std::to_wstring(count) + L")";
}

std::wstring GroupNameOfItem(const std::wstring& itemText) {
    const std::size_t open = itemText.rfind(L'(');
    return open == std::wstring::npos ? std::wstring() : itemText.substr(0, open);
}

std::wstring RenamedItemText(const std::wstring& name, const std::wstring& oldItemText) {
    const std::size_t open = oldItemText.rfind(L'(');
    return open == std::wstring::npos ? name : name + oldItemText.substr(open);
}

std::uint32_t NextGroupId(std::vector<std::uint32_t> ids) {
    std::sort(ids.begin(), ids.end());
    std::uint32_t next = kGroupIdBase;
    bool gap = false;
    for (std::uint32_t id : ids) {
        ++next;
        // Ids ending in 1, 2 and 5 differ at the third step, which gives 3.
        if (next != id) {
            gap = true;
            break;
        }
    }
    return gap ? next : next + 1;
}

int AutoScrollInterval(int distance, int itemHeight) {
    // The max prevents division by zero; 45 pixels at height 20 give 250 / 3 = 83.
    return 250 / (distance / std::max(1, itemHeight) + 1);
}

}  // namespace groups
