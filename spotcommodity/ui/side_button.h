/*
 * Paints a button by hand from a caption that may hold several lines separated by newlines.
 * setSide stores the two colours, and drawItem chooses between them and fixed state colours each
 * time the button is drawn.
 */
#pragma once
// The panel's buy and sell buttons: owner-drawn, so the three caption lines
// (price, dashes, side) fit the button and carry the side's colour.

#include <string>
#include <vector>

#include "platform/ui/controls/button.h"
#include "ui/spot_look.h"

namespace spot {

class SideButton : public plat::Button {
public:
    void setSide(plat::Color face, plat::Color text) {
        face_ = face;
        text_ = text;
    }
    void drawItem(plat::DrawItem& item) override {
        plat::Canvas& c = *item.canvas;
        const bool disabled = (item.itemState & plat::ODS_DISABLED) != 0;
        const bool pressed = (item.itemState & plat::ODS_SELECTED) != 0;
        const plat::Rect r = item.rcItem;
        // Disabled is tested first, so it wins over pressed; a pressed button changes its face but
        // keeps the side's border and text.
        c.fillRect(r, disabled ? look::kPanel : pressed ? look::kFrame : face_);
        c.frameRect(r, disabled ? look::kFrame : text_);
        c.setFont(look::uiFont());
        c.setBkMode(plat::BkMode::Transparent);
        c.setTextColor(disabled ? plat::rgb(96, 104, 118) : text_);
        // Lines centred one under the other.
        const std::wstring caption = text();
        std::vector<std::wstring> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = caption.find(L'\n', start)) != std::wstring::npos; start = end + 1)
            lines.push_back(caption.substr(start, end - start));
        // The piece after the last newline, or the whole caption if it has none, so lines is never
        // empty.
        lines.push_back(caption.substr(start));
        const int lineHeight = 14;
        // Centres the block as a whole: three lines take 42 pixels, so a button 60 high starts
        // them 9 below its top.
        int top = r.top + (r.height() - lineHeight * static_cast<int>(lines.size())) / 2;
        for (const std::wstring& line : lines) {
            c.drawText(line, plat::Rect{r.left, top, r.right, top + lineHeight},
                       plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
            top += lineHeight;
        }
    }

private:
    plat::Color face_ = look::kPanel;
    plat::Color text_ = look::kText;
};

}  // namespace spot
