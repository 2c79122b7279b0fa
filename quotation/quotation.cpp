/*
 * Turns block changes, header clicks and scrolling into a CQuotationCondition, hands it to the
 * data source and draws, selects and flashes what comes back. Requests go through ChangeCondition,
 * which stores the condition before passing it on. Data notices arrive as host window messages in
 * DealCustomizedMessage, which gives them to the data source; the data source reports back through
 * OnPullData and OnPushData. While those two run, m_bBusy keeps HintCache from asking for another
 * page. Block 0 stands for "no list yet": no request is made and no cell is filled.
 */
#include "quotation.h"

#include <algorithm>

#include "data_api.h"
#include "host_window.h"
#include "no_value_text.h"
#include "quotation_ids.h"
#include "quote_status_mgr.h"
#include "qvserialize.h"
#include "text/text.h"
#include "ui/message.h"

using namespace qvquote;

IMPLEMENT_QV_CONTENT(CQuotation, QvContent)

namespace {

// The three blocks that refuse sorting by commodity and static columns.
bool refusesStaticSort(std::uint32_t block) { return block >= 0xFFFC01AE && block <= 0xFFFC01B0; }

// Display columns of a text: one for each visible ASCII character, two for
// every other character (spaces included).
int displayWidth(const std::wstring& text) {
    // For example "A股" counts 1 + 2 = 3 columns.
    int width = 0;
    for (wchar_t ch : text) width += ch >= 33 && ch <= 126 ? 1 : 2;
    return width;
}

}  // namespace

CQuotation::CQuotation() : m_pData(std::make_unique<CQuotationData>(this)) {
    // The base starts ModifyShare as true; a quote list turns it off. The other two repeat the
    // base's values.
    m_pProperties->Emit = false;
    m_pProperties->ModifyShare = false;
    m_pProperties->Passive = false;
}

CQuotation::~CQuotation() {
    const CGridCtrlEx* grid = GetGridCtrl(0);
    // The focus row and the current commodity are read from the grid and m_pData, so both saves
    // come before m_pData is reset. A list with a command content, or one that never got a block,
    // stores no list state. Without a grid the stored row is -1.
    if (!m_pCmdContent && m_condition.m_nBlockID != 0)
        CQuoteStatusMgr::Instance().SaveListState(m_condition, grid ? grid->GetFocusCell().row : -1);
    CQuoteStatusMgr::Instance().SaveCommodityId(m_condition.m_nBlockID, GetCurrentCommodity());
    m_pData.reset();
    m_pPopMenu.reset();
    m_pDragCaption.reset();
    m_pLabelWnd.reset();
}

bool CQuotation::Create(plat::Window* parent) {
    if (!QvContent::Create(parent)) return false;
    SetQuotationHostWnd(parent ? parent->handle() : 0);
    // A title group set before, as Serialize does from GroupID, stays; group 0 is the fallback. It
    // has to be there before CreateGird, which takes the columns and their widths from it.
    if (!m_pTitleGroup) UseTitleGroup(0);
    std::unique_ptr<CGridCtrlEx> made = CreateGird(parent, 1);
    if (!made) return false;
    CGridCtrlEx* grid = made.get();
    AddGridCtrl(std::move(made));
    grid->m_pCallback = this;
    grid->SetWrapUpDown(true);
    m_pData->SetGrid(grid);

    m_condition.m_vecTitles.clear();
    for (const auto& t : m_pTitleGroup->GetTitles())
        m_condition.m_vecTitles.push_back({static_cast<std::uint32_t>(t->id), static_cast<std::uint32_t>(t->format)});
    // With block 0 this condition is only a starting point: ChangeCondition turns it down, and
    // switchBlock later copies it and fills in a block. The sort title and direction set here
    // therefore hold for the first block, unless the user order or a saved list state replaces
    // them.
    m_condition.m_nBlockID = 0;
    m_condition.m_nCommodityID = 0;
    m_condition.m_nDirection = 0;
    m_condition.m_nSortTitle = static_cast<eTitleID_T>(kTitleChangeRate);
    m_condition.m_nStartPos = 0;
    m_condition.m_nRowCount = grid->GetWhollyVisibleRowCount();

    // The drag caption is as large as one name cell; without a name column its size is empty.
    const int nameColumn = CTitleGroupMgr::FindTitleIndex(kTitleName, m_pTitleGroup->GetTitles());
    m_szNameCell = nameColumn >= 0 ? plat::Size{grid->GetColumnWidth(nameColumn), grid->GetRowHeight(0)} : plat::Size{};

    m_pDragCaption = std::make_unique<CCaptionWnd>();
    m_pDragCaption->SetBkColor(m_crBk);
    m_pDragCaption->SetTextColor(TableColor(4));
    m_pDragCaption->SetTextFormat(32);
    if (parent) {
        m_pDragCaption->Create(parent, plat::Rect::fromSize(0, 0, m_szNameCell.cx, m_szNameCell.cy),
                               plat::ws::Popup | plat::ws::Tool | plat::ws::NoActivate);
        m_pDragCaption->setOpacity(216);
    }
    m_pLabelWnd = std::make_unique<CCaptionWnd>();
    m_pLabelWnd->SetTextFormat(36);
    m_pLabelWnd->SetTextColor(TableColor(4));
    m_pLabelWnd->SetFontFace(L"宋体");
    m_pLabelWnd->SetFontHeight(16);
    if (parent && m_pProperties->LableWnd) m_pLabelWnd->Create(parent, plat::Rect{}, plat::ws::Child | plat::ws::Visible, kLabelId);
    return true;
}

void CQuotation::Serialize(QvSerialize& archive) {
    CQuotationBase::Serialize(archive);
    // -1 means the layout names no group, and the one in use stays.
    if (m_pProperties->GroupID != -1) UseTitleGroup(m_pProperties->GroupID);
    // Create may have made the label before the loaded properties turned it off.
    if (!m_pProperties->LableWnd && m_pLabelWnd && m_pLabelWnd->exists()) m_pLabelWnd->destroy();
}

void CQuotation::SetRect(plat::Rect r) {
    r.right -= 3;
    QvContent::SetRect(r);
    CGridCtrlEx* grid = GetGridCtrl(0);
    if (!grid || !grid->exists()) return;
    plat::Rect area = rect;
    if (m_pProperties->DrawBorder) {
        area.left += 2;
        area.top += 3;
        area.right -= 2;
        area.bottom -= 2;
    }
    if (m_pProperties->LableWnd && m_pLabelWnd) {
        // The label can be missing because its property was turned on after Create; it is made at
        // the first layout that needs it.
        if (!m_pLabelWnd->exists() && parentWnd)
            m_pLabelWnd->Create(parentWnd, plat::Rect{}, plat::ws::Child | plat::ws::Visible, kLabelId);
        m_pLabelWnd->move(plat::Rect{area.left, area.top, area.right, area.top + 40});
        m_pLabelWnd->invalidate(true);
        area.top += 40;
    }
    grid->move(area);
    grid->LayoutScrollBars();
    grid->invalidate(true);
}

// The lists are windows of their own: the pane draws only its border, straight
// onto the page (a cache of the pane's size would hold one frame of pixels).
void CQuotation::Paint(plat::Canvas* dc, const plat::Rect&) {
    if (dc) draw_Border(dc, rect, m_crBorder);
}

// Gives the pane height for a fixed number of rows, 0 meaning no fixed height. It has to match
// what SetRect takes away: 3 + 2 for the border and 40 for the label. Ten rows of 20 with both and
// no margins make 200 + 5 + 40 = 245.
int CQuotation::GetFixedHeight() {
    if (m_pProperties->FixedHeight == 0) return 0;
    const CGridCtrlEx* grid = GetGridCtrl(0);
    int h = m_pProperties->FixedHeight * (grid ? grid->GetRowHeight(0) : 0) + margins.top + margins.bottom;
    if (m_pProperties->DrawBorder) h += 5;
    if (m_pProperties->LableWnd) h += 40;
    return h;
}

// Writes the block's name and member count, such as "    Name(120)". When the block has no record
// the old caption stays.
void CQuotation::RefreshLableWnd(std::uint32_t block) {
    if (!m_pProperties->LableWnd || !m_pLabelWnd) return;
    const auto record = dataApi().fetchBlockData ? dataApi().fetchBlockData(block) : nullptr;
    if (!record) return;
    m_pLabelWnd->SetCaption(L"    " + plat::text::readField(record->name) + L"(" + std::to_wstring(record->count) + L")");
    if (m_pLabelWnd->exists()) m_pLabelWnd->invalidate(true);
}

// The property stores the block id plus kFixedBlockBase, and 0 when no block is fixed. A value
// equal to the base also gives 0, which fetchgoodsdata likewise treats as not fixed.
std::uint32_t CQuotation::GetFixedBlock() const {
    const auto fixed = static_cast<std::uint32_t>(m_pProperties->FixedBlock);
    return fixed == 0 ? 0 : fixed - kFixedBlockBase;
}

// Moves the list to another block and starts it at the top with no selection. groupSort puts a
// user order block into the user's own order; otherwise the present sort title and direction go
// along. A saved state of the new block still overrides both in ChangeCondition.
void CQuotation::switchBlock(std::uint32_t block, bool groupSort) {
    // Taken before the grid is touched, and as a handle, so that a window destroyed meanwhile is
    // noticed when the focus is given back.
    const plat::Handle focused = plat::Window::focus();
    RefreshLableWnd(block);
    CQuotationCondition next = m_condition;
    next.m_nBlockID = block;
    next.m_nCommodityID = 0;
    next.m_nStartPos = 0;
    // Zero makes OnPullData treat the next page that holds a commodity as the first one and choose
    // the row to select.
    m_nFirstPage = 0;
    if (groupSort && isUserOrderBlock(block)) {
        next.m_nSortTitle = static_cast<eTitleID_T>(kTitleUserOrder);
        next.m_nDirection = 1;
    }
    if (CGridCtrlEx* grid = GetGridCtrl(0)) {
        grid->ScrollToTop();
        grid->SetFocusCell(-1, -1);
    }
    // The remembered selection belongs to the old block and must not be followed into the new one.
    m_selection.forget();
    ChangeCondition(next, false);
    CGridCtrlEx* grid = GetGridCtrl(0);
    // The former focus window gets the focus back unless it is the grid itself. If the handle
    // leads to no window, a block change that came by link gives the focus to the parent.
    if (plat::Window* w = plat::Window::fromHandle(focused); w && w->exists() && w != grid) w->setFocus();
    else if (!w && !groupSort && parentWnd && parentWnd->exists()) parentWnd->setFocus();
}

// Picks the block in order of rank: the fixed block, then the one in the link message, then the
// shared one. A passive list never falls back to the shared block, so with no block in the message
// it stays as it is. The same block again is ignored, which keeps scroll position and selection.
void CQuotation::fetchgoodsdata(link_message_info info) {
    std::uint32_t block = 0;
    const auto fixed = static_cast<std::uint32_t>(m_pProperties->FixedBlock);
    if (fixed != 0 && fixed != kFixedBlockBase) block = fixed - kFixedBlockBase;
    else if (m_pProperties->Passive || info.block_id != 0) block = info.block_id;
    else block = GetShare().block_id;
    if (block == 0 || block == m_condition.m_nBlockID) return;
    switchBlock(block, true);
}

// Passive lists alone follow links, and they keep their sort: groupSort is false, unlike in
// fetchgoodsdata.
void CQuotation::RecvLinkInfo(const link_message_info& info) {
    if (!m_pProperties->Passive || info.block_id == 0 || info.block_id == m_condition.m_nBlockID) return;
    switchBlock(info.block_id, false);
}

// The one way to a new page. The condition comes by value because a block change still fills in
// its row count and any saved position and sort. force repeats that setup for the block already
// shown, for example after its member count changed.
void CQuotation::ChangeCondition(CQuotationCondition condition, bool force) {
    if (condition.m_nBlockID == 0) return;
    // The check uses the sort title as the caller passed it; a refused condition leaves
    // m_condition and the shown page as they were.
    if (refusesStaticSort(condition.m_nBlockID) && dataApi().fetchTitle) {
        const auto title = dataApi().fetchTitle(condition.m_nSortTitle);
        if (title && (title->kind == 1 || title->kind == 3)) return;
    }
    CGridCtrlEx* grid = GetGridCtrl(0);
    if (grid && (condition.m_nBlockID != m_condition.m_nBlockID || force)) {
        const auto block = dataApi().fetchBlockData ? dataApi().fetchBlockData(condition.m_nBlockID) : nullptr;
        // The grid is virtual, so it gets a row for each member of the block, not just for the
        // page: 120 members and one fixed row make 121. This comes before the scroll position is
        // restored, since the scroll range depends on the row count.
        grid->SetRowCount(static_cast<int>(block ? block->count : 0) + grid->GetFixedRowCount());
        grid->LayoutScrollBars();
        condition.m_nRowCount = grid->GetWhollyVisibleRowCount();
        CQuoteStatusMgr& states = CQuoteStatusMgr::Instance();
        // sm_bF6 works once: it discards this block's saved state, so the list opens with the sort
        // and position it was given, and is then cleared for the next change.
        if (QvContent::sm_bF6) {
            states.DropListState(condition.m_nBlockID);
            QvContent::sm_bF6 = false;
        }
        if (states.HasListState(condition.m_nBlockID)) {
            const QuoteListState saved = states.LoadListState(condition.m_nBlockID);
            condition.m_nStartPos = saved.condition.m_nStartPos;
            condition.m_nSortTitle = saved.condition.m_nSortTitle;
            condition.m_nDirection = saved.condition.m_nDirection;
            grid->SetScrollPos32(SB_VERT, static_cast<int>(condition.m_nStartPos));
            // Reading the position back makes the request start where the grid really stands, even
            // if it did not take the saved position exactly, as when the block has become shorter.
            condition.m_nStartPos = static_cast<std::uint32_t>(grid->GetScrollPos32(SB_VERT));
        }
    }
    m_condition = condition;
    noteSelection();
    m_pData->ChangeCondition(m_condition);
}

void CQuotation::noteSelection() { m_selection.note(GetGridCtrl(0), *m_pData); }

// -1 for a column outside the title group, or when there is no group; callers test for a negative
// id.
int CQuotation::titleIdAt(int column) const {
    if (!m_pTitleGroup || column < 0 || static_cast<std::size_t>(column) >= m_pTitleGroup->GetCount()) return -1;
    return m_pTitleGroup->GetTitles()[static_cast<std::size_t>(column)]->id;
}

int CQuotation::fixedRows() const {
    const CGridCtrlEx* grid = GetGridCtrl(0);
    return grid ? grid->GetFixedRowCount() : 0;
}

void CQuotation::OnFixedRowClick(CGridCtrlEx* grid, CCellID& cell) {
    const int title = titleIdAt(cell.col);
    if (title < 0 || title == kTitleRowNumber) return;
    CQuotationCondition next = m_condition;
    // A second click on the sorted title reverses the direction; a click on another title keeps
    // the direction and changes only the title.
    if (title == static_cast<int>(next.m_nSortTitle)) next.m_nDirection = next.m_nDirection == 0 ? 1 : 0;
    else next.m_nSortTitle = static_cast<eTitleID_T>(title);
    if (grid) grid->ScrollToTop();
    next.m_nStartPos = 0;
    ChangeCondition(next, false);
}

// Turns the rows the grid is about to show into a page request. Empty or reversed ranges are
// dropped, and so are calls made while a page is being taken in or the grid is scrolling.
void CQuotation::HintCache(CGridCtrlEx* grid, CCellRange* range) {
    if (!grid || !range) return;
    const CGridCtrlEx* first = GetGridCtrl(0);
    if (range->GetMinRow() < 0 || range->GetMinCol() < 0 || range->GetMaxRow() < 0 || range->GetMaxCol() < 0 ||
        range->GetMinRow() > range->GetMaxRow() || range->GetMinCol() > range->GetMaxCol() || m_bBusy ||
        (first && first->m_bScrolling))
        return;
    // Page positions count from 0 below the fixed rows. With one fixed row, grid rows 1 to 20 and
    // row 20 cut off at the bottom give start 0 and 19 rows.
    const int start = range->GetMinRow() - grid->GetFixedRowCount();
    int rows = range->GetMaxRow() - range->GetMinRow() + 1;
    if (!grid->IsCellWhollyVisible(range->GetMaxRow(), range->GetMinCol())) --rows;
    if (start < 0) return;
    // Repainting the same rows must not ask again: the page that arrives repaints the grid, which
    // would call this once more without end.
    if (static_cast<std::uint32_t>(start) == m_condition.m_nStartPos && rows == m_condition.m_nRowCount) return;
    CQuotationCondition next = m_condition;
    next.m_nStartPos = static_cast<std::uint32_t>(start);
    next.m_nRowCount = rows;
    ChangeCondition(next, false);
}

// Fills in one cell each time the grid draws it, since a virtual grid stores no texts. Fixed rows
// get the title and the sort arrow; other rows get their value from the page held by m_pData.
void CQuotation::GetDisplayInfo(CGridCtrlEx* grid, GV_ITEM& item) {
    if (m_condition.m_nBlockID == 0 || !grid) return;
    const int title = titleIdAt(item.col);
    if (title < 0) return;
    const stTitle& record = *m_pTitleGroup->GetTitles()[static_cast<std::size_t>(item.col)];
    const std::uint32_t align = title == kTitleName ? plat::DT_LEFT : plat::DT_RIGHT;
    item.lfFont = TextFont();
    item.mask |= GVIF_FONT;
    if (item.row < grid->GetFixedRowCount()) {
        item.strText = plat::text::readField(record.name);
        // Direction 0 shows the down arrow, any other the up arrow.
        if (title == static_cast<int>(m_condition.m_nSortTitle)) item.strText += m_condition.m_nDirection == 0 ? L"\u2193" : L"\u2191";
        item.nFormat = (title == kTitleName ? plat::DT_CENTER : plat::DT_RIGHT) | plat::DT_VCENTER | plat::DT_SINGLELINE;
        item.crFgClr = TableColor(3);
        return;
    }
    const auto value = m_pData->GetData(grid, item.row, title);
    // A row not on the page has no value and keeps its text unset. The colour bound matches the 64
    // entries of the colour table.
    if (!value || value->colour < 0 || value->colour >= 64) return;
    static const std::wstring kNoValue = L"--";
    // A zero drawn as "--" takes colour 3, that of the headers, in place of the value's own.
    const bool none = ShowsNoValue(title, value->text);
    const std::wstring& text = none ? kNoValue : value->text;
    const int width = displayWidth(text);
    // The title's attribute is its length in characters, the same number the column width is
    // measured from. With length 8, "12.34" is 5 wide and gets 3 spaces in front; a name of three
    // Chinese characters is 6 wide and gets 2 behind.
    const int length = record.attribute;
    // Padding at the needed length: names line up left, numbers right. Put
    // together in the item's own text, one allocation at most: every cell
    // of a board is asked for on each push.
    const std::size_t pad = width < length ? static_cast<std::size_t>(length - width) : 0;
    std::wstring& shown = item.strText;
    shown.clear();
    shown.reserve(text.size() + pad);
    if (title != kTitleName) shown.append(pad, L' ');
    shown += text;
    if (title == kTitleName) shown.append(pad, L' ');
    item.nFormat = align | plat::DT_VCENTER | plat::DT_SINGLELINE;
    item.crFgClr = TableColor(none ? 3 : value->colour);
    // A pushed page's flashing values were all compared as it came in.
    if ((title == kTitleLast || title == kTitleChange || title == kTitleChangeRate) &&
        m_pData->GetPagesTaken() != m_nFlashComparedPage)
        flashIfChanged(grid, item.row, item.col, title, *value);
}

void CQuotation::flashIfChanged(CGridCtrlEx* grid, int row, int col, int title, const stTitleFetchData& value) {
    const auto id = m_pData->GetData(grid, row, kTitleCommodityId);
    // Texts are remembered by commodity, not by row, so a re-sort that moves another commodity
    // into the row is not taken for a price change.
    const std::uint32_t commodity = id ? CommodityFromText(id->text) : 0;
    if (commodity == 0) return;
    auto [shown, first] =
        m_shownTexts.try_emplace(static_cast<std::uint64_t>(commodity) << 32 | static_cast<std::uint32_t>(title), value.text);
    // The first text seen is only stored. Later "10.50" turning into "10.51" passes on, while
    // "10.50" fetched again stops here.
    if (first || shown->second == value.text) return;
    shown->second = value.text;
    if (value.changed) grid->StartFlash(row, col);
}

void CQuotation::OnPullData() {
    // Selecting rows below can make the grid ask for its visible range; the flag makes HintCache
    // ignore that until this page is dealt with.
    m_bBusy = true;
    CGridCtrlEx* grid = GetGridCtrl(0);
    m_selection.follow(grid, *m_pData);
    const int fixed = fixedRows();
    if (grid && m_nFirstPage == 0) {
        const auto first = m_pData->GetData(grid, static_cast<int>(m_condition.m_nStartPos) + fixed, kTitleCommodityId);
        // An empty page leaves m_nFirstPage at 0, so the next pull tries again.
        if (first && CommodityFromText(first->text) != 0) {
            ++m_nFirstPage;
            CQuoteStatusMgr& states = CQuoteStatusMgr::Instance();
            const int firstCol = grid->GetFixedColumnCount();
            if (states.HasListState(m_condition.m_nBlockID) && !m_pCmdContent) {
                const QuoteListState saved = states.LoadListState(m_condition.m_nBlockID);
                const int top = static_cast<int>(saved.condition.m_nStartPos) + fixed;
                // The saved focus row counts only if it lay on the saved page. With one fixed row,
                // start 40 and 20 rows, rows 41 to 60 are taken; row 70 or -1 falls back to row
                // 41.
                const int row = saved.focusRow >= top && saved.focusRow < top + saved.condition.m_nRowCount ? saved.focusRow : top;
                grid->SelectRowAt(row, firstCol);
                EmitLinkage(grid);
            } else if (!states.HasListState(m_condition.m_nBlockID) && !m_pCmdContent && !grid->GetFocusCell().IsValid()) {
                // Without a saved state the first row is selected, but only if no cell has the
                // focus, so a choice already made is kept.
                grid->SelectRowAt(fixed, firstCol);
                EmitLinkage(grid);
            }
        }
    } else if (grid && m_bLinkagePending) {
        // A linkage held back earlier goes out now that the page is there to read the commodity
        // from.
        EmitLinkage(grid);
        m_bLinkagePending = false;
    }
    // Notes the row selected above too, so that following starts from it.
    noteSelection();
    m_bBusy = false;
}

void CQuotation::OnPushData() {
    m_bBusy = true;
    CGridCtrlEx* grid = GetGridCtrl(0);
    m_selection.follow(grid, *m_pData);
    noteSelection();
    if (grid && m_pTitleGroup) {
        // Compares the three price titles over the whole range at once, including cells that are
        // not redrawn.
        const CRange range = m_pData->GetRange(grid);
        for (int title : {kTitleLast, kTitleChange, kTitleChangeRate}) {
            const int column = CTitleGroupMgr::FindTitleIndex(title, m_pTitleGroup->GetTitles());
            if (column < 0) continue;
            for (int row = range.first; row <= range.last; ++row) {
                if (const auto value = m_pData->GetData(grid, row, title))
                    flashIfChanged(grid, row, column, title, *value);
            }
        }
        // GetDisplayInfo skips its own comparison for this page number; a pulled page has another
        // number and is compared while it is drawn.
        m_nFlashComparedPage = m_pData->GetPagesTaken();
    }
    m_bBusy = false;
}

// Hands a posted data notice to the data source on the UI thread. wParam must be this list's
// address as an IDataCallback, so the cast matters: the address of that base can differ from this.
// Notices for another list are passed over.
int CQuotation::DealCustomizedMessage(int code, MSG_PARAM param) {
    if ((code == static_cast<int>(UM_QUOTATIONDATAPULL) || code == static_cast<int>(UM_QUOTATIONDATAPUSH)) &&
        param.wParam == reinterpret_cast<plat::WParam>(static_cast<IDataCallback*>(this))) {
        noteSelection();
        const std::vector<std::uint32_t> ids{static_cast<std::uint32_t>(param.lParam)};
        if (code == static_cast<int>(UM_QUOTATIONDATAPULL))
            m_pData->pull_Data(ids, DATATYPE_SORT, PERIOD_NONE, 0, kOpenTime, kOpenTime, 0, 0);
        else
            m_pData->push_Data(ids, DATATYPE_SORT, PERIOD_NONE, 0, kOpenTime, kOpenTime, 0, 0);
    }
    return 0;
}

// Gives the grid the keyboard focus and, when no cell has it yet, focuses the first visible cell
// below and beside the fixed ones, so that keys have a place to start from.
void CQuotation::ReSetFocus() {
    CGridCtrlEx* grid = GetGridCtrl(0);
    if (!grid || !grid->exists()) return;
    grid->setFocus();
    if (!grid->GetFocusCell().IsValid()) {
        const CCellRange visible = grid->GetVisibleNonFixedCellRange();
        grid->SetFocusCell(visible.GetMinRow(), visible.GetMinCol());
    }
}

// Looks up the id title for the cell's row, whatever column the cell is in. 0 means the row has no
// value or its text is no valid number.
std::uint32_t CQuotation::GetCommodityByCell(CGridCtrlEx* grid, const CCellID& cell) const {
    const auto value = m_pData->GetData(grid, cell.row, kTitleCommodityId);
    return value ? CommodityFromText(value->text) : 0;
}

std::wstring CQuotation::GetCommodityNameByCell(CGridCtrlEx* grid, const CCellID& cell) const {
    const auto value = m_pData->GetData(grid, cell.row, kTitleName);
    return value ? value->text : std::wstring();
}

// 0 without a grid or a focused cell, and also while the focused row is not on the page held.
std::uint32_t CQuotation::GetCurrentCommodity() const {
    CGridCtrlEx* grid = GetGridCtrl(0);
    if (!grid || !grid->GetFocusCell().IsValid()) return 0;
    return GetCommodityByCell(grid, grid->GetFocusCell());
}
