#pragma once
// Tab strip (the tab row only; the pages are the owner's). Reports
// TCN_SELCHANGE through WM_NOTIFY when the user picks a tab.

#include <cstdint>

#include "control.h"

namespace plat {

class TabStrip : public Control {
public:
    ~TabStrip() override;
    int insertItem(int index, const std::wstring& text, std::uintptr_t data = 0);  // -1 appends
    bool deleteItem(int index);
    void deleteAllItems();
    int count() const;
    int curSel() const;  // -1 when none
    int setCurSel(int index);  // the previous selection
    std::wstring text(int index) const;
    std::uintptr_t itemData(int index) const;
    Rect itemRect(int index) const;
    int hitTest(Point client) const;  // -1 when none
    // Picks a tab as the user does (TCN_SELCHANGE follows).
    void choose(int index);

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;
};

}  // namespace plat
