#pragma once
// The small rules of the custom-stock group list: how a group is shown as
// a list item, how a new group's id is chosen, and how fast a drag
// scrolls the list.

#include <cstdint>
#include <string>
#include <vector>

namespace groups {

// Custom-stock groups are 0xFFFD0001 and up; the first is the default
// group, which cannot be deleted.
inline constexpr std::uint32_t kGroupIdBase = 0xFFFD0000u;
inline constexpr std::uint32_t kDefaultGroupId = 0xFFFD0001u;
// The dialog offers no new group once the list holds this many.
inline constexpr int kMaxGroups = 10;

// "name(count)".
std::wstring GroupItemText(const std::wstring& name, int count);
// The name part of an item: the text before its last "("; empty when the
// text has no "(".
std::wstring GroupNameOfItem(const std::wstring& itemText);
// A renamed item keeps its count: the new name followed by the old text
// from its last "(" on (nothing when it has none).
std::wstring RenamedItemText(const std::wstring& name, const std::wstring& oldItemText);
// The first id after the base that no group holds, counted along the ids
// in ascending order.
std::uint32_t NextGroupId(std::vector<std::uint32_t> ids);
// Milliseconds between auto-scroll steps when the pointer is `distance`
// pixels beyond the list: faster the farther it is.
int AutoScrollInterval(int distance, int itemHeight);

}  // namespace groups
