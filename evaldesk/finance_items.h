#pragma once
// The numbered financial data items the function insert dialog offers for
// the functions that read one (numeric and text items), with their group
// headings (number 0).

#include <string>
#include <vector>

namespace evaldesk {

struct FinanceItem {
    int number;  // 0 for a heading
    const wchar_t* name;
};

const std::vector<FinanceItem>& numericFinanceItems();
const std::vector<FinanceItem>& textFinanceItems();
// "(%d)%s" for an item, the heading's text for a heading.
std::wstring financeItemText(const FinanceItem& item);

}  // namespace evaldesk
