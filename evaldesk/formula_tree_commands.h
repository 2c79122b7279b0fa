#pragma once
// The rules of the formula tree's commands that need no window: the test
// of a group name the user gives, and the question texts.

#include <string>

namespace evaldesk {

// The refusal for a group name (already trimmed), "" when it is usable:
// none of 修改或导入, at most 20 characters, not empty. `rename` picks the
// wording of the rename command.
std::wstring groupNameRefusal(const std::wstring& name, bool rename);

std::wstring trimBlanks(const std::wstring& text);

}  // namespace evaldesk
