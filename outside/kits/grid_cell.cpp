/*
 * Fills a grid cell from an item and paints it. What a cell leaves unset is resolved while
 * drawing: first from the grid's default cell for its kind of row and column, then from a built-in
 * value when there is none. Draw() lays down the background, then the text, and the focus frame
 * last so that nothing covers it.
 */
#include "grid_cell.h"

#include "grid_ctrl.h"

const CGridCellBase* CGridCellBase::GetDefaultCell() const {
    CGridCtrl* grid = GetGrid();
    if (!grid) return nullptr;
    return grid->GetDefaultCell(IsFixedRow(), IsFixedCol());
}

void CGridCellBase::SetFromItem(const GV_ITEM& item) {
    SetState(item.nState);
    SetFormat(item.nFormat);
    SetImage(item.iImage);
    SetBackClr(item.crBkClr);
    SetTextClr(item.crFgClr);
    SetData(item.lParam);
    // The font counts only with GVIF_FONT in the mask; without it the cell's own font is dropped.
    // The other fields are copied whatever the mask says.
    SetFont((item.mask & GVIF_FONT) ? &item.lfFont : nullptr);
    SetMargin(item.nMargin);
    SetText(item.strText);
}

plat::Font CGridCellBase::drawFont() const {
    if (const LOGFONTW* f = GetFont()) return qvtheme::toFont(*f);
    if (const CGridCellBase* d = GetDefaultCell(); d && d != this && d->GetFont()) return qvtheme::toFont(*d->GetFont());
    return plat::Font{};
}

bool CGridCellBase::GetTextRect(plat::Rect& rect) {
    // The kit draws no images: the text takes the whole cell.
    return !rect.isEmpty();
}

bool CGridCellBase::Draw(plat::Canvas& c, int, int, plat::Rect rect, bool eraseBkgnd) {
    if (rect.isEmpty()) return false;
    const CGridCellBase* def = GetDefaultCell();
    COLORREF text = GetTextClr();
    if (text == CLR_DEFAULT) text = def ? def->GetTextClr() : plat::rgb(200, 210, 230);
    COLORREF back = GetBackClr();
    if (back == CLR_DEFAULT) back = def ? def->GetBackClr() : plat::rgb(14, 17, 23);
    if (IsSelected() && !IsFixed()) {
        // Looked up once, when the first selected cell is drawn, and kept for the life of the
        // process.
        static const COLORREF selected = IGetColor(L"Q-Selected");
        c.fillRect(rect, selected);
    } else if (eraseBkgnd || GetBackClr() != CLR_DEFAULT || !GetGrid() || back != GetGrid()->GetGridBkColor()) {
        // Skipped when the resolved colour is already the grid's background, unless erasing is
        // asked for, the cell has its own colour or there is no grid.
        c.fillRect(rect, back);
    }
    const plat::Font font = drawFont();
    if (!(c.font() == font)) c.setFont(font);
    c.setTextColor(text);
    c.setBkMode(plat::BkMode::Transparent);
    const int margin = static_cast<int>(GetMargin());
    plat::Rect textRect{rect.left + margin, rect.top, rect.right - margin, rect.bottom};
    if (GetTextRect(textRect) && !GetText().empty()) {
        const std::uint32_t format = GetFormat();
        const plat::Size extent = (format & plat::DT_SINGLELINE) ? c.textExtent(GetText()) : plat::Size{};
        if ((format & plat::DT_SINGLELINE) && extent.cx <= textRect.width() && extent.cy <= textRect.height()) {
            // A line that fits is placed here and drawn as it is: what
            // DrawText would do, without its clipping and eliding.
            int x = textRect.left, y = textRect.top;
            // Centring text 40 wide in 100 from x = 10 gives 10 + 60 / 2 = 40.
            if (format & plat::DT_RIGHT) x = textRect.right - extent.cx;
            else if (format & plat::DT_CENTER) x = textRect.left + (textRect.width() - extent.cx) / 2;
            if (format & plat::DT_VCENTER) y = textRect.top + (textRect.height() - extent.cy) / 2;
            else if (format & plat::DT_BOTTOM) y = textRect.bottom - extent.cy;
            c.textOut(x, y, GetText());
        } else {
            // Text that is too big or not single-line comes here; DT_NOPREFIX keeps an ampersand
            // as a plain character.
            c.drawText(GetText(), textRect, format | plat::DT_NOPREFIX);
        }
    }
    if (IsFocused() && !IsFixed() && GetGrid() && GetGrid()->GetFrameFocusCell()) {
        static const COLORREF frame = IGetColor(L"UI-QiangDiaoSe");
        c.frameRect(rect, frame);
    }
    return true;
}

void CGridCell::SetFont(const LOGFONTW* font) {
    // With null the old m_lfFont stays in place, and only the flag says it no longer counts.
    m_bHasFont = font != nullptr;
    if (font) m_lfFont = *font;
}

CGridDefaultCell::CGridDefaultCell() {
    const LOGFONTW font = qvtheme::toLogFont(plat::Font{L"宋体", 12});
    SetFont(&font);
}
