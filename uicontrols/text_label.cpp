/*
 * Draws a text in the control's rectangle, in one of two colours depending on whether the control
 * is enabled. SetText also requests a repaint; writing the public fields directly does not.
 */
#include "text_label.h"

#include "draw_helpers.h"

namespace ui {

CTalvorText::CTalvorText() { typeName = L"TEXT"; }

void CTalvorText::SetText(const std::wstring& value) {
    text = value;
    Invalidate(&rect, false);
}

void CTalvorText::Paint(CTalvorPaintArgs& args) {
    StringFormat format;
    SetTextAlignment(format, textAlign);
    format.lineLimit = partialLines == 0;
    format.ellipsis = true;
    DrawString(args.graphics, text, font ? *font : DefaultFont(), rect, format,
               IsEnabled() ? textColor : disabledTextColor);
}

void CTalvorText::CopyFrom(const CTalvorControlBase& source) {
    CTalvorWindowlessControl::CopyFrom(source);
    // A source of another type has passed on its base part by now; the cast gives null and the
    // text fields stay unchanged.
    const auto* s = dynamic_cast<const CTalvorText*>(&source);
    if (!s) return;
    textColor = s->textColor;
    disabledTextColor = s->disabledTextColor;
    textAlign = s->textAlign;
    text = s->text;
}

}  // namespace ui
