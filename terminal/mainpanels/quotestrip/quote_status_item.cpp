/*
 * Draws one cell of the strip and tells whether the pointer is on it. Paint walks the cells map in
 * title order, so the name comes before the price and each text pushes x further right; the change
 * comes last, with the look QuoteStripLookOfChange derives from its direction. GetWidth and
 * HitTest measure the same texts in the same font, so they follow whatever the owner writes into
 * cells. The owner also sets the cell rectangle, and until then Paint draws nothing.
 */
#include "quote_status_item.h"

#include <filesystem>

#include "qvutility.h"
#include "theme.h"

namespace {

stTitleFetchData quoteStripCell(const wchar_t* text, int direction) {
    stTitleFetchData d;
    d.text = text;
    d.direction = direction;
    return d;
}

plat::Image quoteStripPicture(const char* name) {
    return plat::Image::load(std::filesystem::path(CQvPathMgr::Instance().GetSysDataPath()) / "pic" / name);
}

// The box of one line of text starting at x, centred vertically in the
// cell (a measured box would otherwise sit at the cell's top edge).
plat::Rect quoteStripMeasure(plat::Canvas& dc, const std::wstring& text, int x, const plat::Rect& cell) {
    // DT_CALCRECT draws nothing and moves the right edge in to the end of the text, which is where
    // Paint continues with the next text.
    plat::Rect measured{x, cell.top, cell.right, cell.bottom};
    dc.drawText(text, measured, plat::DT_CALCRECT | plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_CENTER);
    const int lineHeight = measured.height();
    measured.top = cell.top + (cell.height() - lineHeight) / 2;
    measured.bottom = measured.top + lineHeight;
    return measured;
}

}  // namespace

QuoteStripChangeLook QuoteStripLookOfChange(const stTitleFetchData& change) {
    QuoteStripChangeLook look;
    look.text = change.text;
    look.offset = change.direction != 0 ? 12 : 4;
    switch (change.direction) {
        case 2:
            look.colorKey = L"ShangZhangYanSe";
            look.arrow = 2;
            break;
        case 1:
            look.colorKey = L"XiaDieYanSe";
            look.arrow = 1;
            // Counts on a fall arriving with its sign: -0.35 is cut to 0.35.
            if (!look.text.empty()) look.text.erase(0, 1);
            break;
        default:
            look.colorKey = L"PingPanYanSe";
            break;
    }
    return look;
}

CQuoteStatusItem::CQuoteStatusItem(std::uint32_t id)
    : commodity(id),
      font(qvtheme::font(L"STAQ-WenBenZiTi")),
      changeBackground(quoteStripPicture("status-fbg.png")),
      fallArrow(quoteStripPicture("arrow-green.png")),
      riseArrow(quoteStripPicture("arrow-red.png")) {
    cells[kNameTitle] = quoteStripCell(L"上证指数", 0);
    cells[kPriceTitle] = quoteStripCell(L"12895.56", 0);
    cells[kChangeTitle] = quoteStripCell(L"112.32", 2);
}

// With three cells this is the text widths + 34 (3 * 4 + 22), while Paint reaches the widths + 27
// when an arrow shows (5 + 5 + 1 + 12 + 4), so the drawing ends inside the hover area.
int CQuoteStatusItem::GetWidth() const {
    static plat::Image pixel(1, 1);
    plat::Canvas dc(pixel);
    dc.setFont(font);
    int width = 22;
    for (const auto& [title, value] : cells) width += dc.textExtent(value.text).cx + 4;
    return width;
}

// Also stores the answer in hovered, which Paint reads for the text colour, so asking about a
// point changes how the item is next painted.
bool CQuoteStatusItem::HitTest(plat::Point p) {
    const plat::Rect needed{cell.left, cell.top, cell.left + GetWidth(), cell.bottom};
    hovered = needed.contains(p);
    return hovered;
}

void CQuoteStatusItem::Paint(plat::Canvas& dc) const {
    if (cell.isEmpty()) return;
    dc.save();
    // The texts can be wider than the cell, as when not even one item fits the strip.
    dc.setClipRect(cell);
    dc.setFont(font);
    dc.setBkMode(plat::BkMode::Transparent);
    const plat::Color text = IGetColor(hovered ? L"STAQ-WenBenHoveYanSe" : L"STAQ-WenBenYanSe");
    int x = cell.left;
    for (const auto& [title, value] : cells) {
        if (title == kChangeTitle) continue;
        plat::Color colour = text;
        if (title == kPriceTitle && value.direction == 2) colour = IGetColor(L"ShangZhangYanSe");
        if (title == kPriceTitle && value.direction == 1) colour = IGetColor(L"XiaDieYanSe");
        dc.setTextColor(colour);
        plat::Rect measured = quoteStripMeasure(dc, value.text, x, cell);
        dc.drawText(value.text, measured, plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_CENTER);
        x = measured.right + 5;
    }
    const auto change = cells.find(kChangeTitle);
    if (change != cells.end()) {
        const int x0 = x + 1;
        const QuoteStripChangeLook look = QuoteStripLookOfChange(change->second);
        // Measured with a fall's minus sign still in the text; the drawn text lacks it and is
        // centred in the slightly wider box.
        const plat::Rect measured = quoteStripMeasure(dc, change->second.text, x0 + look.offset, cell);
        if (!changeBackground.isNull())
            dc.drawImage(changeBackground, plat::Rect{x0, measured.top + 1, measured.right + 4, measured.bottom - 1});
        const plat::Image& arrow = look.arrow == 2 ? riseArrow : fallArrow;
        if (look.arrow != 0 && !arrow.isNull()) {
            const int arrowTop = cell.top + (cell.height() - arrow.height()) / 2;
            dc.drawImage(arrow, x0 + 4, arrowTop);
        }
        dc.setTextColor(IGetColor(look.colorKey));
        dc.drawText(look.text, measured, plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_CENTER);
    }
    dc.restore();
}
