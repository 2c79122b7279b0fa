/*
 * Creates the combo box window when the host exists and turns the system's selection notice into
 * selChangedSignal.
 */
#include "combo_box.h"

#include "draw_helpers.h"

namespace ui {

CTalvorComboBox::CTalvorComboBox() { typeName = L"COMBOBOX"; }

CTalvorComboBox::~CTalvorComboBox() { destroy(); }

void CTalvorComboBox::OnHostCreate(HWND host) {
    if (!host || !host->exists()) return;
    if (!exists() && !create(*host, 0, plat::Rect{}, comboStyle, plat::ws::Visible)) return;
    setFont(DefaultFont());
    // The object is both the window and the control, so the control side is given itself as its
    // window.
    SetHwnd(this);
    // Move skips an unchanged rectangle, so the stored one is reset to let the next layout place
    // the new window.
    rect = {};
}

void CTalvorComboBox::CopyFrom(const CTalvorControlBase& source) {
    CTalvorWindowControl::CopyFrom(source);
    if (const auto* combo = dynamic_cast<const CTalvorComboBox*>(&source)) comboStyle = combo->comboStyle;
    window = nullptr;  // a copy gets its own window from its host
}

bool CTalvorComboBox::OnReflectedCommand(std::uint32_t code) {
    if (code != plat::CBN_SELCHANGE) return false;
    CTalvorArgs a;
    selChangedSignal.emit(this, a);
    return true;
}

}  // namespace ui
