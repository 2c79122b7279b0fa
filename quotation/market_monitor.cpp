/*
 * Shows a stretch of the source's events in one or more virtual grids, which ask for their cells'
 * contents as they paint. Layout, keys and wheel all work by changing one condition: an anchor
 * time and a count, positive for events from the anchor on, negative for events up to it. The
 * source fetches by that condition and calls back, which invalidates the grids. The lists are read
 * as one long column running from list to list. Layout model and column set must be chosen before
 * Create, which builds the first list from them.
 */
#include "market_monitor.h"

#include <ctime>

#include "datahelpers/qvtime.h"
#include "first_rows_paint.h"
#include "quotation_ids.h"
#include "qvutility.h"
#include "ui/message.h"

using namespace qvquote;

IMPLEMENT_QV_CONTENT(CMarketMonitor, QvContent)

namespace {

constexpr int kColumnLetters[4] = {5, 8, 8, 13};

std::wstring timeText(std::uint64_t time) {
    const std::time_t seconds = static_cast<std::time_t>(qvtime_to_time_t(time));
    std::tm local{};
    localtime_r(&seconds, &local);
    wchar_t text[16];
    std::wcsftime(text, 16, L"%H:%M", &local);
    return text;
}

int directionColor(std::int32_t direction) { return direction == 2 ? 1 : direction == 1 ? 2 : 3; }

plat::Size measureWith(const LOGFONTW& font, int letters) {
    static plat::Image pixel(1, 1);
    plat::Canvas c(pixel);
    c.setFont(qvtheme::toFont(font));
    return c.textExtent(std::wstring(static_cast<std::size_t>(letters), L'A'));
}

}  // namespace

CMarketMonitor::CMarketMonitor() : m_pData(std::make_unique<CMarketMonitorData>(this)) {}

CMarketMonitor::~CMarketMonitor() {
    // The source goes first: its destructor disconnects the data callbacks, which post messages
    // carrying this monitor's address.
    m_pData.reset();
    for (auto& grid : m_vecGrids)
        if (grid) grid->destroy();
    m_vecGrids.clear();
}

// Builds one list for the current model and sets m_nRowHeight and m_nListWidth on the way, which
// SetRect's arithmetic relies on. A null parent gives a grid without a window; a failed window
// creation gives null.
std::unique_ptr<CGridCtrlEx> CMarketMonitor::createList(plat::Window* parent) {
    auto grid = std::make_unique<CGridCtrlEx>();
    grid->SetListMode(true);
    grid->SetSingleRowSelection(true);
    grid->SetVirtualMode(true);
    grid->SetFrameFocusCell(false);
    grid->SetGridLines(GVL_NONE);
    grid->SetGridBkColor(m_crBk);
    LOGFONTW font = IGetFont(L"Q-WenBenZiTi");
    if (m_model == SIZE_MODEL_LINE) font.lfHeight = -12;
    CGridDefaultCell* normal = grid->GetDefaultCell(false, false);
    normal->SetBackClr(m_crBk);
    normal->SetFont(&font);
    for (bool fc : {false, true}) {
        CGridDefaultCell* fixedRow = grid->GetDefaultCell(true, fc);
        fixedRow->SetBackClr(CLR_DEFAULT);
        fixedRow->SetTextClr(normal->GetTextClr());
        fixedRow->SetFont(&font);
    }
    CGridDefaultCell* fixedCol = grid->GetDefaultCell(false, true);
    fixedCol->SetBackClr(m_crBk);
    fixedCol->SetTextClr(normal->GetTextClr());
    fixedCol->SetFont(&font);
    m_nRowHeight = measureWith(font, 1).cy;
    // All four default cells get the measured height, since SetRect sizes each list window as rows
    // times m_nRowHeight.
    for (bool fr : {false, true})
        for (bool fc : {false, true}) grid->GetDefaultCell(fr, fc)->SetHeight(m_nRowHeight);
    grid->SetColumnCount(columnCount());
    grid->SetRowCount(1);
    if (parent && !grid->Create(plat::Rect{}, parent, 0)) return nullptr;
    grid->SetFixedRowCount(0);
    grid->SetFixedColumnCount(0);
    grid->m_bShowHorzBar = false;
    grid->m_pCallback = this;
    m_nListWidth = 0;
    for (int c = 0; c < columnCount(); ++c) {
        const int letters = kColumnLetters[c];
        auto it = m_mapWidthCache.find(letters);
        // Columns 1 and 2 both want 8 letters, so the second reuses the first's measurement, and
        // later lists reuse them all. The key is the letter count alone, so the cache counts on
        // one font per monitor.
        if (it == m_mapWidthCache.end()) it = m_mapWidthCache.emplace(letters, measureWith(font, letters)).first;
        // The letters measure the text; the cell's margins come on top, or a
        // time such as "11:00" loses its last digit in a narrow font.
        const int width = it->second.cx + 2 * static_cast<int>(normal->GetMargin());
        grid->SetColumnWidth(c, width);
        m_nListWidth += width;
    }
    return grid;
}

bool CMarketMonitor::Create(plat::Window* parent) {
    if (!QvContent::Create(parent)) return false;
    auto grid = createList(parent);
    if (!grid) return false;
    AddGridCtrl(std::move(grid));
    m_pData->SetHostWnd(parent->handle());
    m_condition.block = kMonitorDefaultBlock;
    m_condition.anchor = kOpenTime;
    // A count of 0 marks that no layout has set a size yet: SetRect then asks even if the number
    // of lists and rows happens to match.
    m_condition.count = 0;
    m_condition.localOnly = false;
    return true;
}

void CMarketMonitor::SetRect(plat::Rect r) {
    if (r.width() < 0 || r.height() < 0) return;
    QvContent::SetRect(r);
    if (m_nRowHeight <= 0 || m_vecGrids.empty()) return;
    const auto shown = m_pData->Shown();
    switch (m_model) {
        case SIZE_MODEL_LINE: {
            m_nRowsPerList = 1;
            CGridCtrlEx* grid = GetGridCtrl(0);
            grid->SetRowCount(1);
            // Centred, with an odd spare pixel going above: a pane 25 high and a row of 16 leave
            // 9, so the row starts 5 down.
            grid->move(plat::Rect::fromSize(rect.left, rect.top + (rect.height() - m_nRowHeight + 1) / 2, rect.width(), m_nRowHeight));
            // One row at any size: the newest event asked for already shows,
            // and pushes keep it new. A start lays the status bar out several
            // times, each ask a round trip to the data service.
            if (m_condition.count == -1) return;
            // Set before the ask is put off, so that further layouts meanwhile return above
            // instead of queueing another one.
            m_condition.count = -1;
            // The status bar's line is laid out while the program starts,
            // when the data service is busy with its own start: the first
            // board does not wait for the answer.
            if (qvquote::FirstBoardAwaited()) {
                // The callback can outlive the monitor, so it touches this only while m_lifetime
                // still exists.
                qvquote::AfterFirstRows([this, alive = std::weak_ptr<int>(m_lifetime)] {
                    if (!alive.expired()) request();
                });
                return;
            }
            break;
        }
        case SIZE_MODEL_LIST: {
            const int rows = std::max(1, rect.height() / m_nRowHeight);
            m_nRowsPerList = rows;
            CGridCtrlEx* grid = GetGridCtrl(0);
            grid->SetRowCount(rows);
            grid->move(plat::Rect::fromSize(rect.left, rect.top, m_nListWidth, rows * m_nRowHeight));
            // At the oldest event the list is anchored at its top row and grows downwards, so a
            // resize keeps that event first; anywhere else the rows are counted back from the
            // current anchor.
            if (shown && shown->fetch_begin && !shown->events.empty()) {
                m_condition.anchor = shown->events.front().time;
                m_condition.count = rows;
            } else {
                m_condition.count = -rows;
            }
            break;
        }
        case SIZE_MODEL_COLUMNS: {
            plat::Rect f = rect;
            if (get_border()) f = plat::Rect{f.left + 2, f.top + 2, f.right - 2, f.bottom - 2};
            f.left += 3;
            f.top += 3;
            f.right -= 3;
            // n lists with a one-pixel gap between them need n * (width + 1) - 1 pixels, hence the
            // + 1 on both sides: lists of 200 fit three times in 602 pixels (603 / 201) but only
            // twice in 601.
            const int n = std::max(1, (f.width() + 1) / (m_nListWidth + 1));
            const int rows = std::max(1, (f.bottom - f.top + 1) / m_nRowHeight);
            // Compared before the loops below change the number of lists. When nothing changed the
            // windows are still moved, but no request is made.
            const bool unchanged = n == GetGridCount() && rows == m_nRowsPerList && m_condition.count != 0;
            while (GetGridCount() > n) {
                m_vecGrids.back()->destroy();
                m_vecGrids.pop_back();
            }
            while (GetGridCount() < n) {
                auto grid = createList(parentWnd);
                if (!grid) break;
                AddGridCtrl(std::move(grid));
            }
            for (int i = 0; i < GetGridCount(); ++i) {
                CGridCtrlEx* grid = GetGridCtrl(i);
                grid->SetRowCount(rows);
                grid->move(plat::Rect::fromSize(f.left + i * (m_nListWidth + 1), f.top, m_nListWidth, rows * m_nRowHeight));
            }
            if (unchanged) return;
            m_nRowsPerList = rows;
            m_condition.count = -(rows * n);
            break;
        }
    }
    request();
}

void CMarketMonitor::request() {
    m_condition.localOnly = false;
    m_pData->ChangeCondition(m_condition);
}

// The list is a window of its own: the pane's background is filled
// straight onto the page.
void CMarketMonitor::Paint(plat::Canvas* dc, const plat::Rect&) {
    if (dc) dc->fillRect(rect, m_crBk);
}

void CMarketMonitor::fetchgoodsdata(link_message_info info) {
    goods = info;
    m_condition.block = GetShare().block_id;
    m_pData->ChangeCondition(m_condition);
}

int CMarketMonitor::DealCustomizedMessage(int code, MSG_PARAM param) {
    // Relayed messages reach every content, so wParam picks out the monitor meant. The source
    // posts the address of the IDataCallback base, which may differ from this, hence the cast. On
    // the UI thread the source now fetches instead of posting again.
    if ((code == static_cast<int>(UM_MARKETMONITORPULL) || code == static_cast<int>(UM_MARKETMONITORPUSH)) &&
        param.wParam == reinterpret_cast<plat::WParam>(static_cast<IDataCallback*>(this))) {
        const std::vector<std::uint32_t> ids{static_cast<std::uint32_t>(param.lParam)};
        if (code == static_cast<int>(UM_MARKETMONITORPULL))
            m_pData->pull_Data(ids, DATATYPE_MARKETMONITOR, PERIOD_NONE, 0, kOpenTime, kOpenTime, 0, 0);
        else
            m_pData->push_Data(ids, DATATYPE_MARKETMONITOR, PERIOD_NONE, 0, kOpenTime, kOpenTime, 0, 0);
    }
    return 0;
}

void CMarketMonitor::ReSetFocus() {
    for (const auto& grid : m_vecGrids)
        if (grid && grid->exists() && grid->IsValid(grid->GetSelectedCellRange())) grid->setFocus();
}

plat::Size CMarketMonitor::GetVirtualSize() const {
    int width = 0;
    // Mirrors SetRect: three lists of 200 come to 3 * 201 - 1 = 602, and no lists to 0.
    for (int i = 0; i < GetGridCount(); ++i) width += m_nListWidth + 1;
    if (width > 1) width -= 1;
    int height = 0;
    if (const CGridCtrlEx* last = GetGridCtrl(GetGridCount() - 1))
        for (int r = 0; r < last->GetRowCount(); ++r) height += last->GetRowHeight(r);
    return {width, height};
}

void CMarketMonitor::SetTransparent() {
    for (const auto& grid : m_vecGrids) grid->SetFixedRowCount(std::min(1, grid->GetRowCount()));
}

void CMarketMonitor::SetBkColor(COLORREF color) {
    for (const auto& grid : m_vecGrids) {
        grid->SetGridBkColor(color);
        grid->GetDefaultCell(false, false)->SetBackClr(color);
    }
}

plat::Image CMarketMonitor::GetBitmap() {
    CGridCtrlEx* grid = GetGridCtrl(0);
    return grid && grid->exists() ? grid->grab() : plat::Image();
}

int CMarketMonitor::indexOf(const CGridCtrlEx* grid) const {
    for (std::size_t i = 0; i < m_vecGrids.size(); ++i)
        if (m_vecGrids[i].get() == grid) return static_cast<int>(i);
    return -1;
}

int CMarketMonitor::windowRows() const { return m_nRowsPerList * GetGridCount(); }

void CMarketMonitor::GetDisplayInfo(CGridCtrlEx* grid, GV_ITEM& item) {
    if (m_model != SIZE_MODEL_LIST) item.nState &= ~GVIS_SELECTED;
    const int list = indexOf(grid);
    // With 20 rows per list, row 4 of the second list is record 1 * 20 + 4 = 24. Rows past the
    // last event are given no text.
    const stMarketMonitorEvent* e = list < 0 ? nullptr : m_pData->GetRecord(list * m_nRowsPerList + item.row);
    if (!e) return;
    item.lParam = static_cast<std::intptr_t>(e->cid);
    switch (item.col) {
        case 0: item.strText = timeText(e->time), item.crFgClr = TableColor(3); break;
        case 1: item.strText = StringConvert(e->name), item.crFgClr = TableColor(3); break;
        case 2: item.strText = StringConvert(e->event_name), item.crFgClr = TableColor(directionColor(e->direction)); break;
        case 3: item.strText = StringConvert(e->text), item.crFgClr = TableColor(directionColor(e->direction)); break;
        default: break;
    }
    item.nFormat = plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE;
}

// Keeps the window's size and sets only its direction: from a count of -20, a forward move gives
// 20 events from the anchor on, a backward one 20 up to it. The anchor is a copy because the fetch
// may replace the events it was read from.
void CMarketMonitor::moveTo(std::uint64_t anchor, bool forward) {
    const int size = m_condition.count < 0 ? -m_condition.count : m_condition.count;
    m_condition.anchor = anchor;
    m_condition.count = forward ? size : -size;
    m_pData->ChangeCondition(m_condition);
}

void CMarketMonitor::openRecord(int index) {
    if (const stMarketMonitorEvent* e = m_pData->GetRecord(index))
        PostToParent(UM_OPENSTOCK, e->cid, static_cast<plat::LParam>(m_condition.block));
}

void CMarketMonitor::OnBeforeKeyDown(CGridCtrlEx* grid, unsigned, unsigned, unsigned) {
    // By the time OnKeyDown runs the grid may have moved its focus. The row saved here tells
    // whether the cursor already stood at the edge, when the list must scroll, or has only just
    // arrived there.
    m_nSavedFocusRow = grid->GetFocusCell().row;
}

void CMarketMonitor::OnKeyDown(CGridCtrlEx* grid, unsigned key, unsigned, unsigned) {
    if (m_model == SIZE_MODEL_LINE) return;
    const auto shown = m_pData->Shown();
    const int n = windowRows();
    auto record = [&](int index) { return m_pData->GetRecord(index); };
    switch (static_cast<int>(key)) {
        case plat::VK_DOWN:
            if (m_model == SIZE_MODEL_LIST && m_nSavedFocusRow != grid->GetRowCount() - 1) return;
            if (!shown || shown->fetch_end || shown->events.size() < 2) return;
            moveTo(record(1)->time, true);
            break;
        case plat::VK_UP:
            if (m_model == SIZE_MODEL_LIST && m_nSavedFocusRow != 0) return;
            if (!shown || shown->fetch_begin) return;
            if (const auto* e = record(n - 2)) moveTo(e->time, false);
            break;
        case plat::VK_NEXT:
            if (!shown || shown->fetch_end) return;
            // The last row becomes the first, so paging keeps one event in sight; if the lists are
            // not full there is no such record and nothing moves.
            if (const auto* e = record(n - 1)) moveTo(e->time, true);
            break;
        case plat::VK_PRIOR:
            if (!shown || shown->fetch_begin) return;
            if (const auto* e = record(0)) moveTo(e->time, false);
            break;
        case plat::VK_RETURN: {
            const CCellRange sel = grid->GetSelectedCellRange();
            if (grid->IsValid(sel)) openRecord(indexOf(grid) * m_nRowsPerList + sel.GetMinRow());
            break;
        }
        default: break;
    }
}

void CMarketMonitor::OnMouseWheel(CGridCtrlEx* grid, unsigned, short delta, plat::Point) {
    if (m_model == SIZE_MODEL_LINE) return;
    if (m_model == SIZE_MODEL_LIST) {
        const int row = grid->GetFocusCell().row;
        // Within the list the wheel moves the selection by a single row, whatever the delta; the
        // events scroll only once it would leave the first or last row, or when no row has the
        // focus.
        const int next = row + (delta <= 0 ? 1 : -1);
        if (row >= 0 && next >= 0 && next < grid->GetRowCount()) {
            grid->SelectRowAt(next, 0);
            return;
        }
    }
    // Multiplied before dividing, so fractions of a notch count: with 3 lines a delta of 40 gives
    // 1, while a smaller one gives 0 and scrolls nothing.
    const int n = delta * m_nWheelLines / 120;
    const auto shown = m_pData->Shown();
    if (!shown) return;
    if (n > 0) {
        if (shown->fetch_begin) return;
        // For n = 3 and 20 rows, record 16 becomes the last row, three events back; going forward,
        // record 3 becomes the first.
        if (const auto* e = m_pData->GetRecord(windowRows() - n - 1)) moveTo(e->time, false);
    } else if (n < 0) {
        if (shown->fetch_end) return;
        if (const auto* e = m_pData->GetRecord(-n)) moveTo(e->time, true);
    }
}

void CMarketMonitor::OnLButtonDown(CGridCtrlEx* grid, unsigned flags, plat::Point point) {
    TransferMessage(UM_LBUTTONDOWN, parentWnd, grid, flags, point);
}

void CMarketMonitor::OnLButtonUp(CGridCtrlEx* grid, unsigned flags, plat::Point point) {
    TransferMessage(UM_LBUTTONUP, parentWnd, grid, flags, point);
}

void CMarketMonitor::OnLButtonDblClk(CGridCtrlEx* grid, unsigned flags, plat::Point point) {
    TransferMessage(UM_LBUTTONDBLCLK, parentWnd, grid, flags, point);
    const CCellID cell = grid->GetCellFromPt(point);
    if (grid->IsValid(cell)) openRecord(indexOf(grid) * m_nRowsPerList + cell.row);
}

void CMarketMonitor::OnSetFocus(CGridCtrlEx*, plat::Window*) {
    // Cast to QvContent before it becomes a number, since the address of that base may differ from
    // this and an integer carries no type to adjust it by.
    PostToParent(QV_3WSETFOCUS, 0, reinterpret_cast<plat::LParam>(static_cast<QvContent*>(this)));
}

// Invalidating is enough: the virtual grids come back through GetDisplayInfo and read the records
// then on show.
void CMarketMonitor::repaintLists() {
    for (const auto& grid : m_vecGrids)
        if (grid && grid->exists()) grid->invalidate(true);
}
