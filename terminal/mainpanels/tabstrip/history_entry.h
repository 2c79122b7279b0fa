#pragma once
// One entry of the main category tab's navigation history: what identifies
// the tab, the label shown in the history menu and the controller's opaque
// request record, which the controller owns and takes back to replay or
// free.

#include <string>

namespace ui {

class CHistoryEntry {
public:
    CHistoryEntry() = default;
    CHistoryEntry(int category, int item, int subItem, const std::wstring& text, int uncategorised, void* request)
        : category(category), item(item), subItem(subItem), text(text), uncategorised(uncategorised),
          request(request) {}
    virtual ~CHistoryEntry() = default;
    CHistoryEntry(const CHistoryEntry&) = default;
    CHistoryEntry& operator=(const CHistoryEntry&) = default;

    int category = -1;
    int item = -1;
    int subItem = -1;  // 65535 or -1 for none
    std::wstring text = L"n/a";
    int uncategorised = 0;
    void* request = nullptr;  // not owned: the event handler's record
};

// The most entries the history keeps.
inline constexpr int kTabHistoryLimit = 10;

}  // namespace ui
