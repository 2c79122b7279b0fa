#pragma once
// Combo box: a drop-down list, with an edit field (CBS_DROPDOWN) or
// without (CBS_DROPDOWNLIST). Reports CBN_SELCHANGE when the user picks an
// entry, CBN_EDITCHANGE when the user edits the text, CBN_DROPDOWN and
// CBN_CLOSEUP around the list. With CBS_OWNERDRAWFIXED every entry of the
// list and the chosen entry on the closed box are painted by drawItem (by
// default a WM_DRAWITEM to the parent).

#include <cstdint>

#include "control.h"

namespace plat {

inline constexpr std::uint32_t CBS_DROPDOWN = 0x2;
inline constexpr std::uint32_t CBS_DROPDOWNLIST = 0x3;
inline constexpr std::uint32_t CBS_OWNERDRAWFIXED = 0x10;
inline constexpr std::uint32_t ODT_COMBOBOX = 3;
inline constexpr std::uint32_t ODS_COMBOBOXEDIT = 0x1000;  // the entry shown on the closed box
inline constexpr int CB_ERR = -1;

class ComboBox : public Control {
public:
    ~ComboBox() override;
    int addString(const std::wstring& text);  // index of the new entry
    int insertString(int index, const std::wstring& text);  // -1 appends
    bool deleteString(int index);
    void resetContent();
    int count() const;
    int curSel() const;  // CB_ERR when none
    bool setCurSel(int index);  // -1 clears
    std::wstring text(int index) const;
    std::wstring windowText() const;  // the edit field, or the chosen entry
    void setWindowText(const std::wstring& text);
    void setItemData(int index, std::uintptr_t data);
    std::uintptr_t itemData(int index) const;
    int findStringExact(const std::wstring& text) const;  // CB_ERR when absent
    void showDropDown(bool show);
    // Picks an entry as the user does (CBN_SELCHANGE follows).
    void choose(int index);

    // Paints an owner-drawn entry (itemId -1: no entry chosen). The default
    // sends WM_DRAWITEM (ODT_COMBOBOX; ODS_SELECTED for the highlighted
    // list entry, ODS_COMBOBOXEDIT on the closed box) to the parent.
    virtual void drawItem(DrawItem& item);

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;
};

}  // namespace plat
