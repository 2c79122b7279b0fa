#include "grid_ctrl_ex.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "first_rows_paint.h"
#include "grid_callback.h"
#include "qvutility.h"
#include "theme.h"
#include "ui/message.h"

using qvquote::GridPaintLayout;

namespace {

constexpr int kBarId = 59393;

COLORREF selectedColor() {
    static const COLORREF color = IGetColor(L"Q-Selected");
    return color;
}

// One line in the rectangle with the format's alignment: one text layout
// per cell, which is what drawing a cell spends most of its time on.
void drawAligned(plat::Canvas& c, const std::wstring& text, const plat::Rect& r, std::uint32_t format) {
    if (!text.empty()) c.drawText(text, r, format | plat::DT_NOPREFIX);
}

// The font of a logical-font record; the last one is kept, as every cell
// of a grid usually draws with the same.
const plat::Font& fontOf(const LOGFONTW& record) {
    static LOGFONTW last;
    static plat::Font font;
    static bool made = false;
    if (!made || std::memcmp(&last, &record, sizeof record) != 0) {
        last = record;
        font = qvtheme::toFont(record);
        made = true;
    }
    return font;
}

// The cell shared by every virtual-mode request of every grid.
CGridCellEx& sharedCell() {
    static CGridCellEx* cell = new CGridCellEx;
    return *cell;
}

}  // namespace

// ---- CGridCellEx ---------------------------------------------------------------

CGridCellEx::CGridCellEx() { (void)selectedColor(); }

plat::Rect CGridCellEx::textPlace(const plat::Rect& rect) {
    const int margin = static_cast<int>(GetMargin());
    plat::Rect textRect{rect.left + margin, rect.top + margin / 2, rect.right - margin + 1, rect.bottom - margin / 2 + 1};
    GetTextRect(textRect);
    textRect.right += 1;
    textRect.bottom += 1;
    return textRect;
}

bool CGridCellEx::endsInSortArrow() const {
    const std::wstring& value = GetText();
    return IsFixedRow() && !value.empty() && (value.back() == L'\u2191' || value.back() == L'\u2193');
}

bool CGridCellEx::DrawsInsidePlace(const plat::Rect& rect) {
    // The text's rectangle is its clip as well: inside the place, nothing
    // the cell draws leaves it (its fill and frame are the place's). The
    // sort arrow's layers reach past the text's margin.
    if (endsInSortArrow() || (GetFormat() & plat::DT_NOCLIP)) return false;
    const plat::Rect text = textPlace(rect);
    return text.left >= rect.left && text.top >= rect.top && text.right <= rect.right + 1 && text.bottom <= rect.bottom + 1;
}

bool CGridCellEx::CoversPlace(const plat::Rect& rect) const {
    const CGridCtrl* grid = GetGrid();
    if (!grid || rect.isEmpty()) return false;
    const plat::Rect client = grid->GetGridClientRect();
    if (rect.bottom >= client.bottom || rect.right >= client.right) return false;
    return IsSelected() || GetBackClr() != CLR_DEFAULT;
}

bool CGridCellEx::Draw(plat::Canvas& c, int, int, plat::Rect rect, bool) {
    CGridCtrl* grid = GetGrid();
    if (!grid || !c.isValid() || rect.isEmpty()) return false;
    const plat::Rect client = grid->GetGridClientRect();
    // A cut-off row or column stays blank over the background (CoversPlace
    // tells the same).
    if (rect.bottom >= client.bottom || rect.right >= client.right) return false;
    c.setBkMode(plat::BkMode::Transparent);
    const CGridCellBase* def = GetDefaultCell();
    COLORREF text = GetTextClr();
    if (text == CLR_DEFAULT) text = def ? def->GetTextClr() : plat::rgb(200, 210, 230);
    const bool ownBack = GetBackClr() != CLR_DEFAULT;
    const plat::Rect grown{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
    if (IsFocused() || (GetState() & GVIS_DROPHILITED)) {
        if (IsSelected()) c.fillRect(grown, selectedColor());
        else if (ownBack) c.fillRect(grown, GetBackClr());
        if (grid->GetFrameFocusCell())
            c.frameRect(grid->GetGridLines() == GVL_NONE ? grown : rect, text);
    } else if (IsSelected()) {
        c.fillRect(grown, selectedColor());
    } else if (ownBack) {
        c.fillRect(grown, GetBackClr());
    }
    c.setTextColor(text);
    const LOGFONTW* record = GetFont();
    if (!record && def) record = def->GetFont();
    const plat::Font& font = record ? fontOf(*record) : c.font();
    if (!(c.font() == font)) c.setFont(font);
    const int margin = static_cast<int>(GetMargin());
    const plat::Rect textRect = textPlace(rect);
    const std::wstring& value = GetText();
    const std::uint32_t format = GetFormat() | plat::DT_NOPREFIX;
    if (endsInSortArrow()) {
        // The title in the text colour, the sort arrow in red after it: each
        // layer padded with spaces to the whole text's width, so one
        // alignment places both.
        const int whole = c.textExtent(value).cx;
        std::wstring title = value.substr(0, value.size() - 1);
        std::wstring mark = value.substr(value.size() - 1);
        for (int guard = 0; c.textExtent(title).cx < whole && guard < 64; ++guard) title.push_back(L' ');
        for (int guard = 0; c.textExtent(mark).cx < whole && guard < 64; ++guard) mark.insert(mark.begin(), L' ');
        plat::Rect wide{textRect.left - margin, textRect.top, textRect.right + margin, textRect.bottom};
        c.setTextColor(plat::rgb(255, 0, 0));
        drawAligned(c, mark, wide, format);
        c.setTextColor(text);
        drawAligned(c, title, wide, format);
    } else {
        drawAligned(c, value, textRect, format);
    }
    return true;
}

// ---- CGridCtrlEx -----------------------------------------------------------------

CGridCtrlEx::CGridCtrlEx() : m_crFlash(IGetColor(L"Q-Flash")) {
    const std::string picture = CQvPathMgr::Instance().GetSysDataPath() + "/pic/quote-bg.png";
    m_header = plat::Image::load(picture);
}

CGridCtrlEx::~CGridCtrlEx() { destroy(); }

bool CGridCtrlEx::Create(const plat::Rect& rect, plat::Window* parent, int id, std::uint32_t style) {
    if (!CGridCtrl::Create(rect, parent, id, style)) return false;
    // The picture of its cells is the grid's kept picture: a back buffer
    // would be a second copy of it in fresh memory.
    paintInPlace(true);
    setTimer(kFlashTimer, kFlashTick);
    m_horzBar.Create(true, true, plat::Rect{}, this, kBarId);
    m_vertBar.Create(false, true, plat::Rect{}, this, kBarId);
    ResetScrollBars();
    LayoutScrollBars();
    return true;
}

void CGridCtrlEx::StartFlash(int row, int col) {
    auto [flash, started] = m_mapFlash.try_emplace(flashKey(row, col), kFlashTime);
    flash->second = kFlashTime;
    // A cell already flashing shows the flash colour: its time starts again,
    // and a new text in it is repainted as every changed cell is. Each
    // invalidated rectangle costs a union of regions, once per cell of
    // every push.
    if (started) RedrawCell(row, col);
}

void CGridCtrlEx::onFlashTick() {
    for (auto it = m_mapFlash.begin(); it != m_mapFlash.end();) {
        it->second -= kFlashTick;
        if (it->second <= 0) {
            const int row = static_cast<int>(static_cast<std::uint32_t>(it->first));
            const int col = static_cast<int>(static_cast<std::uint32_t>(it->first >> 32));
            it = m_mapFlash.erase(it);
            RedrawCell(row, col);
        } else {
            ++it;
        }
    }
}

bool CGridCtrlEx::IsCellWhollyVisible(int row, int col) const {
    plat::Rect r;
    if (!GetCellRect(row, col, r)) return false;
    const plat::Rect client = GetGridClientRect();
    return r.bottom >= GetFixedRowHeight() && r.bottom <= client.bottom && r.right <= client.right;
}

int CGridCtrlEx::GetWhollyVisibleRowCount() const {
    const plat::Rect client = GetGridClientRect();
    int bottom = GetFixedRowHeight(), count = 0;
    for (int r = GetTopleftNonFixedCell().row; r >= 0 && r < GetRowCount(); ++r) {
        bottom += GetRowHeight(r);
        if (bottom > client.bottom) break;
        ++count;
    }
    return count;
}

std::vector<int> CGridCtrlEx::GetVisibleRows() const {
    std::vector<int> rows;
    const int height = GetGridClientRect().height();
    int sum = 0;
    for (int r = 0; r < GetFixedRowCount(); ++r) {
        if (sum + GetRowHeight(r) > height) return rows;
        sum += GetRowHeight(r);
        rows.push_back(r);
    }
    for (int r = GetTopleftNonFixedCell().row; r >= 0 && r < GetRowCount(); ++r) {
        if (sum + GetRowHeight(r) > height) break;
        sum += GetRowHeight(r);
        rows.push_back(r);
    }
    return rows;
}

void CGridCtrlEx::SelectRowAt(int row, int col) {
    if (!IsValid(row, col)) return;
    SetFocusCell(row, col);
    SelectAt(CCellID(row, col));
    m_MouseMode = MOUSE_NOTHING;
}

void CGridCtrlEx::InvalidateRows(int a, int b) {
    if (!exists()) return;
    const int first = std::min(a, b);
    plat::Rect r;
    if (!GetCellRect(first, 0, r)) return;
    const plat::Rect client = GetGridClientRect();
    const int height = (std::abs(a - b) + 1) * GetRowHeight(first);
    invalidate(plat::Rect{client.left, r.top, client.right, r.top + height}, true);
}

void CGridCtrlEx::LayoutScrollBars() {
    if (!exists()) return;
    const plat::Rect client = clientRect();
    const int t = kScrollBarThickness;
    const bool horz = m_bShowHorzBar && IsScrollBarShown(SB_HORZ);
    const bool vert = m_bShowVertBar && IsScrollBarShown(SB_VERT);
    if (m_horzBar.exists())
        m_horzBar.move(horz ? plat::Rect{0, client.bottom - t, client.right - (vert ? t : 0), client.bottom} : plat::Rect{});
    if (m_vertBar.exists())
        m_vertBar.move(vert ? plat::Rect{client.right - t, 0, client.right, client.bottom - (horz ? t : 0)} : plat::Rect{});
}

plat::Rect CGridCtrlEx::GetGridClientRect() const {
    plat::Rect r = clientRect();
    if (m_bShowVertBar && IsScrollBarShown(SB_VERT)) r.right = std::max(r.left, r.right - kScrollBarThickness);
    if (m_bShowHorzBar && IsScrollBarShown(SB_HORZ)) r.bottom = std::max(r.top, r.bottom - kScrollBarThickness);
    return r;
}

CXeScrollBar* CGridCtrlEx::GetScrollBarCtrl(int bar) const {
    if (bar == SB_HORZ) return &m_horzBar;
    if (bar == SB_VERT) return &m_vertBar;
    return nullptr;
}

CGridCellBase* CGridCtrlEx::GetCell(int row, int col) {
    CGridCellBase* cell = CGridCtrl::GetCell(row, col);
    if (!cell || !GetVirtualMode()) return cell;
    CGridCellEx& shared = sharedCell();
    shared.SetState(cell->GetState());
    shared.SetFormat(cell->GetFormat());
    shared.SetImage(cell->GetImage());
    shared.SetBackClr(cell->GetBackClr());
    shared.SetTextClr(cell->GetTextClr());
    shared.SetMargin(cell->GetMargin());
    shared.SetData(cell->GetData());
    shared.SetFont(cell->GetFont());
    shared.SetText(cell->GetText());
    shared.SetGrid(this);
    return &shared;
}

bool CGridCtrlEx::SendDisplayRequestToParent(GV_DISPINFO* info) {
    if (GetCallbackFunc()) return CGridCtrl::SendDisplayRequestToParent(info);
    if (!m_pCallback) return false;
    m_pCallback->GetDisplayInfo(this, info->item);
    if (m_mapFlash.count(flashKey(info->item.row, info->item.col))) info->item.crBkClr = m_crFlash;
    return true;
}

void CGridCtrlEx::SendCacheHintToParent(const CCellRange& range) {
    if (!m_pCallback) return;
    CCellRange copy = range;
    m_pCallback->HintCache(this, &copy);
}

CGridCtrlEx::PaintSlots CGridCtrlEx::paintSlots(const plat::Rect& client) const {
    PaintSlots s;
    const CCellRange visible = GetVisibleNonFixedCellRange();
    // Painting leaves out a last row or column that the client area cuts.
    int maxRow = visible.GetMaxRow(), maxCol = visible.GetMaxCol();
    plat::Rect r;
    if (maxRow >= visible.GetMinRow() && maxRow >= 0 && GetCellRect(maxRow, std::max(0, visible.GetMinCol()), r) &&
        r.bottom > client.bottom)
        --maxRow;
    if (maxCol >= visible.GetMinCol() && maxCol >= 0 && GetCellRect(std::max(0, visible.GetMinRow()), maxCol, r) &&
        r.right > client.right)
        --maxCol;

    GridPaintLayout& l = s.layout;
    l.client = client;
    int x = 0;
    for (int col = 0; col < GetFixedColumnCount(); ++col) {
        s.colIndex.push_back(col);
        l.colLeft.push_back(x);
        x += GetColumnWidth(col);
    }
    for (int col = visible.GetMinCol(); col >= 0 && col <= maxCol; ++col) {
        s.colIndex.push_back(col);
        l.colLeft.push_back(x);
        x += GetColumnWidth(col);
    }
    l.colLeft.push_back(x);
    int y = 0;
    for (int row = 0; row < GetFixedRowCount(); ++row) {
        s.rowIndex.push_back(row);
        l.rowTop.push_back(y);
        y += GetRowHeight(row);
    }
    for (int row = visible.GetMinRow(); row >= 0 && row <= maxRow; ++row) {
        s.rowIndex.push_back(row);
        l.rowTop.push_back(y);
        y += GetRowHeight(row);
    }
    l.rowTop.push_back(y);
    l.background = GetGridBkColor();
    l.gridLines = GetGridLines();
    l.lineColor = GetGridLineColor();
    l.frameFocus = GetFrameFocusCell();
    if (const plat::Image* band = headerBand(client)) l.header = band->size();
    int i = 0;
    for (bool fixedRow : {false, true})
        for (bool fixedCol : {false, true}) {
            const CGridDefaultCell* def = GetDefaultCell(fixedRow, fixedCol);
            if (def) l.defaults[i].assign(*def);
            ++i;
        }
    return s;
}

template <class Visit>
void CGridCtrlEx::forEachSlot(const PaintSlots& s, const plat::Rect& area, Visit&& visit) {
    const std::vector<int>& colLeft = s.layout.colLeft;
    const std::vector<int>& rowTop = s.layout.rowTop;
    // Fixed corner, fixed columns, fixed rows, then the rest: the order the
    // kit paints in.
    for (const auto& [fixedRowsPass, fixedColsPass] : {std::pair{true, true}, {false, true}, {true, false}, {false, false}}) {
        for (std::size_t ri = 0; ri < s.rowIndex.size(); ++ri) {
            const int row = s.rowIndex[ri];
            if ((row < GetFixedRowCount()) != fixedRowsPass) continue;
            if (rowTop[ri + 1] <= area.top || rowTop[ri] >= area.bottom || rowTop[ri + 1] <= rowTop[ri]) continue;
            for (std::size_t ci = 0; ci < s.colIndex.size(); ++ci) {
                const int col = s.colIndex[ci];
                if ((col < GetFixedColumnCount()) != fixedColsPass) continue;
                if (colLeft[ci + 1] <= area.left || colLeft[ci] >= area.right || colLeft[ci + 1] <= colLeft[ci]) continue;
                const plat::Rect cellRect{colLeft[ci], rowTop[ri], colLeft[ci + 1] - 1, rowTop[ri + 1] - 1};
                if (CGridCellBase* cell = GetCell(row, col)) visit(ri, ci, row, col, *cell, cellRect);
            }
        }
    }
}

const plat::Image* CGridCtrlEx::headerBand(const plat::Rect& client) const {
    const int fixedHeight = GetFixedRowHeight();
    if (fixedHeight <= 0 || m_header.isNull()) return nullptr;
    // Scaled once per size: a stretch at every paint costs a picture of the
    // band each time.
    const int w = std::max(1, client.width() - (IsScrollBarShown(SB_VERT) && m_bShowVertBar ? 1 : 0));
    if (m_headerScaled.isNull() || m_headerScaled.size().cx != w || m_headerScaled.size().cy != fixedHeight)
        m_headerScaled = m_header.scaled(w, fixedHeight);
    return &m_headerScaled;
}

void CGridCtrlEx::paintBackground(plat::Canvas& c, const plat::Rect& client, const plat::Rect& area) const {
    c.fillRect(area, GetGridBkColor());
    if (area.top >= GetFixedRowHeight()) return;
    if (const plat::Image* band = headerBand(client)) {
        const plat::Rect part = area.intersect(plat::Rect{0, 0, band->width(), band->height()});
        if (!part.isEmpty()) c.drawImage(*band, part, part);
    }
}

void CGridCtrlEx::paintGridLines(plat::Canvas& c, const GridPaintLayout& l) const {
    if (l.gridLines == GVL_NONE) return;
    c.setPen(plat::Pen{plat::PenStyle::Solid, 1, l.lineColor});
    const int right = std::min(l.colLeft.back(), l.client.right), bottom = std::min(l.rowTop.back(), l.client.bottom);
    if (l.gridLines & GVL_VERT)
        for (std::size_t ci = 1; ci < l.colLeft.size(); ++ci) c.line(l.colLeft[ci] - 1, 0, l.colLeft[ci] - 1, bottom);
    if (l.gridLines & GVL_HORZ)
        for (std::size_t ri = 1; ri < l.rowTop.size(); ++ri) c.line(0, l.rowTop[ri] - 1, right, l.rowTop[ri] - 1);
}

void CGridCtrlEx::OnDraw(plat::Canvas& c) {
    const plat::Rect clip = c.clipBox();
    const plat::Rect client = GetGridClientRect();
    if (!IsRedrawAllowed() || clip.isEmpty()) {
        // The window was told this paint covers the cells' area: what a
        // paint that draws nothing leaves there is the window's blank.
        if (!clip.isEmpty()) c.fillRect(clip.intersect(client), plat::rgb(255, 255, 255));
        return;
    }
    // Both ways below cover every pixel of the cells' area that is asked
    // for (its background first, or the kept picture), so the window does
    // not clear it before the next paint.
    setOpaquePaintArea(client);
    c.intersectClipRect(client);
    if (GetVirtualMode()) SendCacheHintToParent(GetVisibleNonFixedCellRange());
    const PaintSlots slots = paintSlots(client);
    const plat::Rect area = clip.intersect(client);
    // While the program waits for its first board every paint draws
    // straight onto the target: the kept picture is a grid's size of fresh
    // memory, filled and then copied, in the way of the first rows. It is
    // made whole at the first paint after the board.
    if (!m_bRetainedPaint || qvquote::FirstBoardAwaited()) {
        paintBackground(c, client, client);
        forEachSlot(slots, clip, [&](std::size_t, std::size_t, int row, int col, CGridCellBase& cell,
                                     const plat::Rect& cellRect) { cell.Draw(c, row, col, cellRect, false); });
        paintGridLines(c, slots.layout);
    } else if (!area.isEmpty()) {
        // A cell that changed since it was shown is drawn straight onto the
        // target, over the background of its place: drawn into the picture,
        // its pixels would be written twice, there and again by the copy.
        // The rest of the area is copied from the picture, after the cells
        // it does not hold as shown are drawn into it. A fresh picture is
        // drawn whole first.
        const bool fresh = m_paintCache.prepare(slots.layout);
        std::optional<plat::Canvas> picture;
        auto canvas = [&]() -> plat::Canvas& {
            if (!picture) picture.emplace(m_paintCache.picture());
            return *picture;
        };
        if (fresh) paintBackground(canvas(), client, client);
        bool drewInPicture = fresh, clippedPicture = false, drewOnTarget = false;
        const std::size_t slotCols = slots.colIndex.size();
        std::vector<bool> onTarget(slots.rowIndex.size() * slotCols, false);
        forEachSlot(slots, area, [&](std::size_t ri, std::size_t ci, int row, int col, CGridCellBase& cell,
                                     const plat::Rect& cellRect) {
            const bool shown = m_paintCache.holds(ri, ci, cell);
            if (shown && m_paintCache.inPicture(ri, ci)) return;
            const plat::Rect place{cellRect.left, cellRect.top, cellRect.right + 1, cellRect.bottom + 1};
            // The quote cell draws only inside its place (no clip needed)
            // and may cover it with its own colour (no background needed).
            auto* quoteCell = dynamic_cast<CGridCellEx*>(&cell);
            const bool inside = quoteCell && quoteCell->DrawsInsidePlace(cellRect);
            const bool covered = quoteCell && quoteCell->CoversPlace(cellRect);
            if (!shown && !fresh && inside && place.left >= area.left && place.top >= area.top &&
                place.right <= area.right && place.bottom <= area.bottom) {
                if (!covered) paintBackground(c, client, place);
                cell.Draw(c, row, col, cellRect, false);
                m_paintCache.storeOnTarget(ri, ci, cell);
                onTarget[ri * slotCols + ci] = true;
                drewOnTarget = true;
                return;
            }
            plat::Canvas& p = canvas();
            if (!inside) {
                // The background of the place lies inside it: one clip
                // serves both.
                p.setClipRect(place);
                clippedPicture = true;
            } else if (clippedPicture) {
                p.clearClip();
                clippedPicture = false;
            }
            if (!fresh && !covered) paintBackground(p, client, place);
            cell.Draw(p, row, col, cellRect, false);
            m_paintCache.store(ri, ci, cell);
            drewInPicture = true;
        });
        if (drewInPicture) {
            if (clippedPicture) canvas().clearClip();
            paintGridLines(canvas(), slots.layout);
        }
        picture.reset();
        if (!drewOnTarget) {
            c.drawImage(m_paintCache.picture(), area, area);
        } else {
            for (const plat::Rect& r : qvquote::outsideSlots(slots.layout, area, onTarget))
                c.drawImage(m_paintCache.picture(), r, r);
            // Over the cells drawn onto the target; where the picture was
            // copied they give its pixels again.
            paintGridLines(c, slots.layout);
        }
    }
    if (GetVirtualMode()) SendCacheHintToParent(CCellRange(-1, -1, -1, -1));
}

void CGridCtrlEx::InvalidateChangedCells() {
    if (!exists() || !IsRedrawAllowed()) return;
    const plat::Rect client = GetGridClientRect();
    if (!m_bRetainedPaint || !m_paintCache.valid()) {
        invalidate();
        return;
    }
    const PaintSlots slots = paintSlots(client);
    if (!(slots.layout == m_paintCache.layout())) {
        invalidate();
        return;
    }
    // One rectangle per slot row, from its first changed cell to its last:
    // few rectangles for the paint's region, and the unchanged cells between
    // them only copied from the picture again.
    std::vector<plat::Rect> changed(slots.rowIndex.size());
    forEachSlot(slots, client, [&](std::size_t ri, std::size_t ci, int, int, CGridCellBase& cell,
                                   const plat::Rect& cellRect) {
        if (m_paintCache.holds(ri, ci, cell)) return;
        plat::Rect& r = changed[ri];
        const plat::Rect place{cellRect.left, cellRect.top, cellRect.right + 1, cellRect.bottom + 1};
        r = r.unite(place);
    });
    // Rows changed over the same columns one under another are one
    // rectangle: a push that changes every row asks for one area, not a
    // region of a rectangle per row.
    plat::Rect run;
    for (const plat::Rect& r : changed) {
        if (r.isEmpty()) continue;
        if (!run.isEmpty() && r.left == run.left && r.right == run.right && r.top == run.bottom) {
            run.bottom = r.bottom;
            continue;
        }
        if (!run.isEmpty()) invalidate(run);
        run = r;
    }
    if (!run.isEmpty()) invalidate(run);
}

bool CGridCtrlEx::showsRows() {
    const int row = GetTopleftNonFixedCell().row;
    if (row < GetFixedRowCount() || row >= GetRowCount()) return false;
    for (int col = 0; col < GetColumnCount(); ++col)
        if (!GetItemText(row, col).empty()) return true;
    return false;
}

bool CGridCtrlEx::cutOffAtRight(const CCellID& cell) const {
    plat::Rect r;
    return cell.IsValid() && GetCellRect(cell, r) && r.right > GetGridClientRect().right;
}

void CGridCtrlEx::endScrolling() {
    m_bScrolling = false;
    if (exists() && IsRedrawAllowed()) invalidate();
}

void CGridCtrlEx::OnKeyDown(unsigned key, unsigned repeat, unsigned flags) {
    const int fixedRows = GetFixedRowCount(), fixedCols = GetFixedColumnCount();
    const CCellRange sel = GetSelectedCellRange();
    const bool valid = IsValid(sel);
    const plat::Rect client = GetGridClientRect();
    const CCellID topLeft = GetTopleftNonFixedCell();
    plat::Rect r;
    switch (static_cast<int>(key)) {
        case plat::VK_DOWN:
            if (!valid) {
                SelectRowAt(topLeft.row, topLeft.col);
                return;
            }
            if (sel.GetMinRow() + 1 < GetRowCount() && GetCellRect(sel.GetMinRow() + 1, topLeft.col, r) &&
                r.bottom > client.bottom)
                m_bScrolling = true;
            break;
        case plat::VK_UP:
            if (valid) {
                if (sel.GetMinRow() == fixedRows || !GetCellRect(sel.GetMinRow() - 1, topLeft.col, r) ||
                    r.top < GetFixedRowHeight())
                    m_bScrolling = true;
            } else {
                SetFocusCell(topLeft.row, topLeft.col);
                if (!GetCellRect(topLeft.row - 1, topLeft.col, r) || r.top < client.top) m_bScrolling = true;
            }
            break;
        case plat::VK_LEFT:
            SetFocusCell(valid ? sel.GetMinRow() : fixedRows, topLeft.col);
            break;
        case plat::VK_RIGHT: {
            const CCellRange vis = GetVisibleNonFixedCellRange();
            int col = vis.GetMaxCol();
            if (GetCellRect(valid ? sel.GetMinRow() : fixedRows, col, r) && r.right > client.right && col > fixedCols) --col;
            SetFocusCell(valid ? sel.GetMinRow() : fixedRows, col);
            break;
        }
        case plat::VK_PRIOR:
        case plat::VK_NEXT:
            m_bScrolling = true;
            break;
        default: break;
    }
    if (m_pCallback) m_pCallback->OnBeforeKeyDown(this, key, repeat, flags);
    const CCellID focus = GetFocusCell();
    auto nextRow = [&](int from, int step) {
        int row = from + step;
        while (row >= fixedRows && row < GetRowCount() && GetRowHeight(row) == 0) row += step;
        return row;
    };
    const bool down = static_cast<int>(key) == plat::VK_DOWN, up = static_cast<int>(key) == plat::VK_UP;
    if ((down || up) && focus.IsValid() && focus.row >= fixedRows) {
        int target = nextRow(focus.row, down ? 1 : -1);
        if (target >= GetRowCount() || target < fixedRows) {
            // At an end: wrap when switched on, else stay.
            if (m_bWrapUpDown) {
                target = down ? nextRow(fixedRows - 1, 1) : nextRow(GetRowCount(), -1);
                if (target >= fixedRows && target < GetRowCount()) {
                    MoveFocus(target, focus.col);
                    invalidate();
                }
            }
        } else {
            CGridCtrl::OnKeyDown(key, repeat, flags);
        }
    } else {
        CGridCtrl::OnKeyDown(key, repeat, flags);
    }
    if (m_pCallback) m_pCallback->OnKeyDown(this, key, repeat, flags);
}

void CGridCtrlEx::OnKeyUp(unsigned key, unsigned repeat, unsigned flags) {
    CGridCtrl::OnKeyUp(key, repeat, flags);
    switch (static_cast<int>(key)) {
        case plat::VK_PRIOR:
        case plat::VK_NEXT:
        case plat::VK_UP:
        case plat::VK_DOWN:
            endScrolling();
            break;
        default: break;
    }
    if (m_pCallback) m_pCallback->OnKeyUp(this, key, repeat, flags);
}

void CGridCtrlEx::OnLButtonDown(unsigned flags, plat::Point point) {
    setFocus();
    const CCellID cell = GetCellFromPt(point);
    if (cutOffAtRight(cell)) return;
    CGridCtrl::OnLButtonDown(flags, point);
    if (m_pCallback) m_pCallback->OnLButtonDown(this, flags, point);
}

void CGridCtrlEx::OnLButtonUp(unsigned flags, plat::Point point) {
    CGridCtrl::OnLButtonUp(flags, point);
    if (m_pCallback) m_pCallback->OnLButtonUp(this, flags, point);
}

void CGridCtrlEx::OnLButtonDblClk(unsigned flags, plat::Point point) {
    CGridCtrl::OnLButtonDblClk(flags, point);
    if (m_pCallback) m_pCallback->OnLButtonDblClk(this, flags, point);
}

void CGridCtrlEx::OnRButtonDown(unsigned flags, plat::Point point) {
    m_bRMouseButtonDown = true;
    if (m_pCallback) m_pCallback->OnRButtonDown(this, flags, point);
}

void CGridCtrlEx::OnRButtonUp(unsigned flags, plat::Point point) {
    CGridCtrl::OnRButtonUp(flags, point);
    if (m_pCallback) m_pCallback->OnRButtonUp(this, flags, point);
}

void CGridCtrlEx::OnMouseMove(unsigned flags, plat::Point point) {
    CGridCtrl::OnMouseMove(flags, point);
    if (m_pCallback) m_pCallback->OnMouseMove(this, flags, point);
}

bool CGridCtrlEx::OnMouseWheel(unsigned flags, short delta, plat::Point point) {
    CGridCtrl::OnMouseWheel(flags, delta, point);
    if (m_pCallback) m_pCallback->OnMouseWheel(this, flags, delta, point);
    return true;
}

void CGridCtrlEx::OnVScroll(int code, int pos, plat::Handle bar) {
    const bool fromBar = bar != 0 && (bar == m_vertBar.handle() || bar == m_horzBar.handle());
    if (fromBar) m_bScrolling = code != SB_ENDSCROLL;
    CGridCtrl::OnVScroll(code, pos, bar);
    if (fromBar && code == SB_ENDSCROLL && exists() && IsRedrawAllowed()) invalidate();
}

void CGridCtrlEx::OnSize(int width, int height) {
    if (!m_bInSize) {
        m_bInSize = true;
        CGridCtrl::OnSize(width, height);
        m_bInSize = false;
    }
    LayoutScrollBars();
}

void CGridCtrlEx::OnFixedRowClick(CCellID& cell) {
    CGridCtrl::OnFixedRowClick(cell);
    if (m_pCallback) m_pCallback->OnFixedRowClick(this, cell);
}

plat::LResult CGridCtrlEx::handleMessage(plat::Message& msg) {
    switch (msg.id) {
        case plat::WM_TIMER:
            if (msg.wparam == kFlashTimer) onFlashTick();
            break;
        case plat::WM_PAINT: {
            const plat::LResult painted = CGridCtrl::handleMessage(msg);
            // The rankings waiting for the pages go before the work put off
            // for the first rows.
            qvquote::NoteGridPainted();
            if (qvquote::FirstRowsPaintAwaited() && showsRows()) qvquote::NoteRowsPainted();
            return painted;
        }
        case plat::WM_SETFOCUS:
            // Reported so the view can tell its page that it has the focus.
            if (m_pCallback) m_pCallback->OnSetFocus(this, plat::Window::fromHandle(static_cast<plat::Handle>(msg.wparam)));
            break;
        default: break;
    }
    return CGridCtrl::handleMessage(msg);
}
