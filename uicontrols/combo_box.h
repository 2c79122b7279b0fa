#pragma once
// Window-backed combo box (drop-down with an edit field); the system draws
// it. Reports a user's pick on the selection-changed signal.

#include "control_base.h"
#include "reflect.h"
#include "ui/controls/combo_box.h"

namespace ui {

class CTalvorComboBox : public plat::ComboBox, public CTalvorWindowControl, public IReflectedCommand {
public:
    CTalvorComboBox();
    ~CTalvorComboBox() override;
    void OnHostCreate(HWND host) override;
    void CopyFrom(const CTalvorControlBase& source) override;
    bool OnReflectedCommand(std::uint32_t code) override;

    signal2<CEventObject*, CTalvorArgs&> selChangedSignal;
    // The window's kind, read when it is made: CBS_DROPDOWN (an edit
    // field) or CBS_DROPDOWNLIST (a choice only).
    std::uint32_t comboStyle = plat::CBS_DROPDOWN;
};

}  // namespace ui
