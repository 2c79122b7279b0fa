/*
 * Bridges the library's edit window and the skin's control tree: settings live in plain fields,
 * OnHostCreate turns them into window styles, and the setters write the field first and then the
 * window if there is one. Messages pass through handleMessage, which raises the key, focus and
 * wheel signals around the base class's own handling. Text changes come back separately through
 * OnReflectedCommand, which refreshes textCache, the copy that GetText reads.
 */
#include "edit.h"

#include "draw_helpers.h"

namespace ui {

CTalvorEdit::CTalvorEdit() { typeName = L"EDIT"; }

// The window goes while this object's members still exist, since handleMessage may be called
// during the teardown and uses them.
CTalvorEdit::~CTalvorEdit() { destroy(); }

void CTalvorEdit::OnHostCreate(HWND host) {
    // A second call with a live window does nothing, so style fields changed after creation do not
    // reach the window from here.
    if (exists() || !host || !host->exists()) return;
    std::uint32_t style = 0;
    if (readOnly) style |= plat::ES_READONLY;
    if (multiLine) style |= plat::ES_MULTILINE;
    if (digitsOnly) style |= plat::ES_NUMBER;
    if (!border) style |= plat::ES_NOBORDER;
    if (!create(*host, 0, plat::Rect{}, style, plat::ws::Visible)) return;
    setFont(DefaultFont());
    if (textLimit > 0) setLimitText(textLimit);
    SetHwnd(this);
    // Matches the empty rectangle the window was created with.
    rect = {};
    ApplyColors();
}

void CTalvorEdit::GetColors(plat::Color& bg, plat::Color& fg, plat::Color& frame) const {
    // Disabled wins over read-only: a disabled read-only box gets the disabled pair. The border
    // colour is the same in each state.
    if (IsEnabled() && readOnly) {
        bg = bgReadOnly;
        fg = textReadOnly;
    } else if (IsEnabled()) {
        bg = bgNormal;
        fg = textNormal;
    } else {
        bg = bgDisabled;
        fg = textDisabled;
    }
    frame = borderColor;
}

void CTalvorEdit::ApplyColors() {
    if (!exists()) return;
    plat::Color bg, fg, frame;
    GetColors(bg, fg, frame);
    setColors(bg, fg);
}

void CTalvorEdit::SetReadOnlyFlag(bool on) {
    readOnly = on ? 1 : 0;
    if (exists()) setReadOnly(on);
    ApplyColors();
}

void CTalvorEdit::SetText(const std::wstring& value) {
    textCache = value;
    if (exists()) setText(value);
}

void CTalvorEdit::CopyFrom(const CTalvorControlBase& source) {
    CTalvorWindowControl::CopyFrom(source);
    // The window pointer is not taken over from the source; a window belongs to one control.
    window = nullptr;
    const auto* s = dynamic_cast<const CTalvorEdit*>(&source);
    if (!s) return;
    border = s->border;
    readOnly = s->readOnly;
    multiLine = s->multiLine;
    wantReturn = s->wantReturn;
    digitsOnly = s->digitsOnly;
    textLimit = s->textLimit;
    borderColor = s->borderColor;
    bgNormal = s->bgNormal;
    bgReadOnly = s->bgReadOnly;
    bgDisabled = s->bgDisabled;
    textNormal = s->textNormal;
    textReadOnly = s->textReadOnly;
    textDisabled = s->textDisabled;
    textCache = s->textCache;
}

bool CTalvorEdit::OnReflectedCommand(std::uint32_t code) {
    if (code != plat::EN_CHANGE) return false;
    // Refreshed before the signal, so that a receiver calling GetText sees the new text.
    textCache = text();
    CTalvorArgs a;
    textChangedSignal.emit(this, a);
    return true;
}

CTalvorKeyArgs CTalvorEdit::KeyArgs(int vk) const {
    CTalvorKeyArgs k;
    k.ctrlDown = ctrlDown_ ? 1 : 0;
    k.shiftDown = shiftDown_ ? 1 : 0;
    k.keyCode = vk;
    return k;
}

plat::LResult CTalvorEdit::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_KEYDOWN:
        case plat::WM_SYSKEYDOWN: {
            const int vk = static_cast<int>(m.wparam);
            // The flags change before the arguments are built, so pressing Ctrl itself already
            // reports ctrlDown as 1.
            if (vk == plat::VK_CONTROL) ctrlDown_ = true;
            if (vk == plat::VK_SHIFT) shiftDown_ = true;
            CTalvorKeyArgs k = KeyArgs(vk);
            // Bit 29 is set while Alt is down: an lparam of 0x20000001 gives 1.
            k.altDown = (m.lparam >> 29) & 1;
            keyDownSignal.emit(this, k);
            if ((vk == 0x41 || vk == 0x61) && ctrlDown_) setSel(0, -1);
            break;
        }
        case plat::WM_KEYUP:
        case plat::WM_SYSKEYUP: {
            const int vk = static_cast<int>(m.wparam);
            // Built before the flags are cleared, so releasing Ctrl still reports ctrlDown as 1.
            CTalvorKeyArgs k = KeyArgs(vk);
            k.altDown = (m.lparam >> 29) & 1;
            if (vk == plat::VK_CONTROL) ctrlDown_ = false;
            if (vk == plat::VK_SHIFT) shiftDown_ = false;
            keyUpSignal.emit(this, k);
            break;
        }
        case plat::WM_SETFOCUS: {
            const plat::LResult r = plat::Edit::handleMessage(m);
            CTalvorArgs a;
            focusGainedSignal.emit(this, a);
            return r;
        }
        case plat::WM_KILLFOCUS: {
            const plat::LResult r = plat::Edit::handleMessage(m);
            // A key released after the focus has moved sends its WM_KEYUP elsewhere; without this
            // reset Ctrl or Shift would seem held on return.
            ctrlDown_ = shiftDown_ = false;
            CTalvorArgs a;
            focusLostSignal.emit(this, a);
            return r;
        }
        case plat::WM_MOUSEWHEEL: {
            plat::Edit::handleMessage(m);
            CTalvorMouseArgs a(static_cast<int>(plat::keyFlagsFromWParam(m.wparam)), 0, plat::xFromLParam(m.lparam),
                               plat::yFromLParam(m.lparam));
            a.wheelDelta = plat::wheelDeltaFromWParam(m.wparam);
            mouseWheelSignal.emit(this, a);
            return 0;
        }
        case plat::WM_LBUTTONDOWN: {
            // Read before the base handles the click, which moves the focus here. The selection
            // follows afterwards, so that the caret placed by the click does not undo it.
            const bool hadFocus = hasFocus();
            const plat::LResult r = plat::Edit::handleMessage(m);
            if (selectAllOnClick && !hadFocus) setSel(0, -1);
            return r;
        }
        case plat::WM_ENABLE: ApplyColors(); break;
        default: break;
    }
    return plat::Edit::handleMessage(m);
}

}  // namespace ui
