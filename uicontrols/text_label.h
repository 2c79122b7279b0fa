#pragma once
// The windowless text label.

#include <memory>
#include <string>

#include "control_base.h"
#include "ui/font.h"

namespace ui {

class CTalvorText : public CTalvorWindowlessControl {
public:
    CTalvorText();
    void CopyFrom(const CTalvorControlBase& source) override;
    void Paint(CTalvorPaintArgs& args) override;
    void SetText(const std::wstring& value);

    plat::Color textColor = 0;
    plat::Color disabledTextColor = 0x808080;
    std::unique_ptr<plat::Font> font;  // null = the library's default font
    int textAlign = 3;                 // anchor bits
    std::wstring text;
    int partialLines = 0;  // 0: only whole lines are laid out
};

}  // namespace ui
