#pragma once
// The trading windows' one dark look: colours and fonts shared by the
// panel, the login dialog and the small dialogs, and the helpers that paint
// their labels and frames on a canvas.

#include <string>

#include "platform/ui/canvas.h"
#include "platform/ui/font.h"
#include "platform/ui/types.h"

namespace spot::look {

inline constexpr plat::Color kBackground = plat::rgb(24, 28, 35);
inline constexpr plat::Color kPanel = plat::rgb(30, 35, 44);
inline constexpr plat::Color kFrame = plat::rgb(62, 72, 90);
inline constexpr plat::Color kText = plat::rgb(200, 210, 230);
inline constexpr plat::Color kLabel = plat::rgb(150, 164, 186);
inline constexpr plat::Color kTitle = plat::rgb(230, 196, 110);
inline constexpr plat::Color kPrompt = plat::rgb(240, 200, 90);
inline constexpr plat::Color kBuy = plat::rgb(255, 0, 51);
inline constexpr plat::Color kSell = plat::rgb(51, 102, 51);
inline constexpr plat::Color kSellText = plat::rgb(90, 200, 110);

inline plat::Font uiFont(int height = 12, int weight = plat::FW_NORMAL) { return plat::Font{L"宋体", height, weight}; }

// A label left-aligned and centred vertically in `r`.
inline void label(plat::Canvas& c, const plat::Rect& r, const std::wstring& text, plat::Color colour = kLabel,
                  unsigned flags = plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE) {
    c.setBkMode(plat::BkMode::Transparent);
    c.setTextColor(colour);
    c.drawText(text, r, flags);
}

// A group frame with its caption cut into the top edge.
inline void groupBox(plat::Canvas& c, const plat::Rect& r, const std::wstring& caption) {
    const int top = r.top + 7;
    c.frameRect({r.left, top, r.right, r.bottom}, kFrame);
    if (caption.empty()) return;
    c.setFont(uiFont());
    const plat::Size size = c.textExtent(caption);
    const plat::Rect text{r.left + 10, r.top, r.left + 16 + size.cx, r.top + 15};
    c.fillRect(text, kPanel);
    label(c, {text.left + 3, text.top, text.right, text.bottom}, caption, kTitle);
}

}  // namespace spot::look
