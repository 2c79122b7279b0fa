/*
 * Builds a strip of font controls on a host dialog and keeps one set of font values in step with
 * them. Create must come first: until then Place and Show do nothing, and SetValues only stores.
 * User actions arrive two ways, from the combos through OnCommand and from the buttons through
 * signals; either way one field of the shared values is updated and onChange then gets the whole
 * set. SetValues goes the other way, from values to controls.
 */
#include "ui/font_toolbar.h"

#include <algorithm>
#include <cwctype>

#include "app/async_dialogs.h"
#include "button_ex.h"
#include "panel.h"
#include "push_buttons.h"
#include "talvor_dialog.h"
#include "ui/colour_dialog.h"
#include "ui/controls/combo_box.h"
#include "ui/dialog_parts.h"
#include "ui/font.h"
#include "ui/message_ids.h"

namespace ui {
namespace {

constexpr int kFirstFontSize = 8;
constexpr int kLastFontSize = 22;

// The first entry that begins with `prefix`, ignoring case; CB_ERR for none.
int FindFontEntryByPrefix(const plat::ComboBox& combo, const std::wstring& prefix) {
    auto lower = [](std::wstring s) {
        for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
        return s;
    };
    // Every string begins with an empty one, so an empty prefix picks the first entry of a list
    // that has entries.
    const std::wstring wanted = lower(prefix);
    for (int i = 0; i < combo.count(); ++i)
        if (lower(combo.text(i)).starts_with(wanted)) return i;
    return plat::CB_ERR;
}

}  // namespace

CTalvorFontToolbar::CTalvorFontToolbar() = default;

CTalvorFontToolbar::~CTalvorFontToolbar() {
    // The colour dialog is shared and may outlive the bar, so its link to this object ends here.
    if (colourDialog_) colourDialog_->SigColor.disconnect(this);
}

void CTalvorFontToolbar::Create(CTalvorDialog& host) {
    host_ = &host;
    panel_ = new CTalvorPanel();
    panel_->GetStyle()->name = L"CConversationDlg::m_panelFontBar";
    panel_->fill = 1;
    panel_->fillColor = plat::rgb(175, 190, 221);
    panel_->SetAnchor(1 | 2 | 4, 1, 0, 1, kHeight);
    colour_ = new CTalvorButtonEx(0);
    imui::DressIconButton(colour_, L"btnFontColor", L"字体颜色", L"IconFontBarColour", 1 | 2, 185, 3);
    colour_->clickSignal.connect(this, &CTalvorFontToolbar::OnColourClicked);
    panel_->AddControl(colour_);
    // Each row holds the address of a member pointer, so the loop can store the new switch in
    // bold_, italic_ or underline_.
    const struct {
        const wchar_t *name, *tip, *icon;
        int left;
        CTalvorSwitchButton** button;
    } switches[] = {
        {L"fontBold", L"加粗", L"IconFontBarBold", 212, &bold_},
        {L"fontItalic", L"倾斜", L"IconFontBarItalic", 239, &italic_},
        {L"fontUnderline", L"下划线", L"IconFontBarUnderlined", 266, &underline_},
    };
    for (const auto& s : switches) {
        auto* b = new CTalvorSwitchButton();
        imui::DressIconButton(b, s.name, s.tip, s.icon, 1 | 2, s.left, 3);
        // Both signals share one slot, which reads the new state from the button itself.
        b->switchedOnSignal.connect(this, &CTalvorFontToolbar::OnSwitched);
        b->switchedOffSignal.connect(this, &CTalvorFontToolbar::OnSwitched);
        panel_->AddControl(b);
        *s.button = b;
    }
    panel_->SetVisible(false);
    host.AddControl(panel_);

    faces_ = std::make_unique<plat::ComboBox>();
    faces_->create(host, IDC_FONT_FACES, plat::Rect::fromSize(0, 0, 120, 22), plat::CBS_DROPDOWNLIST);
    for (const std::wstring& face : plat::fontFamilies()) faces_->addString(face);
    sizes_ = std::make_unique<plat::ComboBox>();
    sizes_->create(host, IDC_FONT_SIZES, plat::Rect::fromSize(0, 0, 50, 22), plat::CBS_DROPDOWNLIST);
    // The number travels as item data, so OnCommand gets the size without parsing the entry's
    // text.
    for (int size = kFirstFontSize; size <= kLastFontSize; ++size)
        sizes_->setItemData(sizes_->addString(std::to_wstring(size)), static_cast<std::uintptr_t>(size));
    for (plat::ComboBox* c : {faces_.get(), sizes_.get()}) {
        c->setColors(plat::rgb(20, 37, 63), plat::rgb(122, 141, 173));
        c->hide();
    }
}

void CTalvorFontToolbar::Place(const plat::Rect& area) {
    if (!panel_) return;
    // The fourth argument is a distance from the host's right edge, not a coordinate: with a host
    // 500 wide and area.right at 480 it is 20.
    panel_->SetAnchor(1 | 2 | 4, area.left, area.top, host_->clientRect().width() - area.right, kHeight);
    // The combos are windows of the host, not of the panel, so the bar's offset is added by hand.
    // Counted from the bar's left, sizes_ ends at 180, just short of the colour button at 185.
    faces_->move(plat::Rect::fromSize(area.left + 5, area.top + 3, 120, 22));
    sizes_->move(plat::Rect::fromSize(area.left + 130, area.top + 3, 50, 22));
}

void CTalvorFontToolbar::Show(bool on) {
    if (!panel_) return;
    shown_ = on;
    panel_->SetVisible(on);
    // The combos are not controls of the panel, so they are switched separately.
    for (plat::ComboBox* c : {faces_.get(), sizes_.get()}) c->show(on ? plat::ShowCommand::Show : plat::ShowCommand::Hide);
    host_->invalidate();
}

void CTalvorFontToolbar::SetValues(const AccountFontSettings& values) {
    values_ = values;
    if (!panel_) return;
    bold_->SetCheck(values.bold);
    italic_->SetCheck(values.italic);
    underline_->SetCheck(values.underline);
    faces_->setCurSel(FindFontEntryByPrefix(*faces_, values.name));
    // For the listed sizes the prefix match is exact: "8" begins only "8", and "12" only "12".
    sizes_->setCurSel(FindFontEntryByPrefix(*sizes_, std::to_wstring(values.size)));
}

bool CTalvorFontToolbar::OnCommand(int id, int code) {
    if (!faces_ || (id != IDC_FONT_FACES && id != IDC_FONT_SIZES)) return false;
    // Other codes of the two combos count as handled but change nothing.
    if (code != plat::CBN_SELCHANGE) return true;
    if (id == IDC_FONT_FACES) {
        const int i = faces_->curSel();
        if (i == plat::CB_ERR) return true;
        values_.name = faces_->text(i);
        if (onChange) onChange(values_, kFace);
    } else {
        const int i = sizes_->curSel();
        if (i == plat::CB_ERR) return true;
        values_.size = static_cast<int>(sizes_->itemData(i));
        if (onChange) onChange(values_, kSize);
    }
    return true;
}

CTalvorSwitchButton* CTalvorFontToolbar::Switch(Field f) const {
    return f == kBold ? bold_ : f == kItalic ? italic_ : f == kUnderline ? underline_ : nullptr;
}

void CTalvorFontToolbar::OnSwitched(CEventObject* sender, CTalvorArgs&) {
    for (const Field f : {kBold, kItalic, kUnderline}) {
        CTalvorSwitchButton* b = Switch(f);
        // The sender's address tells which switch moved, and so which field to write and report.
        if (sender != b) continue;
        bool& value = f == kBold ? values_.bold : f == kItalic ? values_.italic : values_.underline;
        value = b->GetCheck();
        if (onChange) onChange(values_, f);
    }
}

void CTalvorFontToolbar::OnColourClicked(CEventObject*, CTalvorArgs&) {
    // An earlier dialog is cut off first, so that only the newest one can change the colour.
    if (colourDialog_) colourDialog_->SigColor.disconnect(this);
    colourDialog_ = std::make_shared<CTalvorColorDialog>(values_.color, host_);
    colourDialog_->SigColor.connect(this, &CTalvorFontToolbar::OnColourChosen);
    ShowColorDialogAsync(host_->handle(), colourDialog_);
}

void CTalvorFontToolbar::OnColourChosen(CTalvorColorDialog*, std::uint32_t colour) { ChooseColour(colour); }

void CTalvorFontToolbar::ChooseColour(std::uint32_t colour) {
    // Only the low 24 bits are kept: 0xFF112233 becomes 0x112233.
    values_.color = colour & 0xFFFFFF;
    if (onChange) onChange(values_, kColour);
}

}  // namespace ui
