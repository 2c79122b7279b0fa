#pragma once
// Window-backed edit box with skin colours, a 1-pixel border in its own
// colour, and signals for text changes, focus, keys and the wheel.

#include <string>

#include "control_base.h"
#include "reflect.h"
#include "ui/controls/edit.h"

namespace ui {

class CTalvorEdit : public plat::Edit, public CTalvorWindowControl, public IReflectedCommand {
public:
    CTalvorEdit();
    ~CTalvorEdit() override;
    void OnHostCreate(HWND host) override;
    void CopyFrom(const CTalvorControlBase& source) override;
    bool OnReflectedCommand(std::uint32_t code) override;
    plat::LResult handleMessage(plat::Message& m) override;

    std::wstring GetText() const { return textCache; }
    // Sets the text of the window (or only the cache without a window).
    void SetText(const std::wstring& value);
    // Background, text and border colours for the current state.
    void GetColors(plat::Color& background, plat::Color& textColor, plat::Color& border) const;
    // Applies the colours of the current state to the window.
    void ApplyColors();
    // Read-only applies to an existing window at once.
    void SetReadOnlyFlag(bool on);

    signal2<CEventObject*, CTalvorArgs&> textChangedSignal, focusGainedSignal, focusLostSignal;
    signal2<CEventObject*, CTalvorKeyArgs&> keyDownSignal, keyUpSignal;
    signal2<CEventObject*, CTalvorMouseArgs&> mouseWheelSignal;
    int border = 1;
    int readOnly = 0;
    int multiLine = 0;
    int digitsOnly = 0;
    int selectAllOnClick = 0;
    int wantReturn = 0;  // Enter goes into a multi-line text instead of the dialog
    int textLimit = -1;
    plat::Color borderColor = 0;
    plat::Color bgNormal = 0xFFFFFF, bgReadOnly = 0xD8E9EC, bgDisabled = 0xD8E9EC;
    plat::Color textNormal = 0, textReadOnly = 0, textDisabled = 0x808080;
    std::wstring textCache;

private:
    CTalvorKeyArgs KeyArgs(int vk) const;
    bool ctrlDown_ = false;
    bool shiftDown_ = false;
};

}  // namespace ui
