/*
 * Six grids and their captions are built in Create, and one data source fills the grids; a grid,
 * its caption and its selection follower share one index, row * 3 + column. A request starts in
 * fetchgoodsdata, which takes the block from the shared state and passes through askForRankings to
 * the data source. Arriving data comes back as customized messages, and the grids read their cells
 * through GetDisplayInfo. Selections are noted before a request or a data message is handled and
 * followed once the data callbacks run, so a highlight stays with its stock rather than its row.
 * Mouse and key events keep the choice in one list and pass the chosen stock on.
 */
#include "quotation_board.h"

#include <algorithm>
#include <vector>

#include "data_api.h"
#include "first_rows_paint.h"
#include "host_window.h"
#include "no_value_text.h"
#include "quotation_ids.h"
#include "qvserialize.h"
#include "text/text.h"
#include "ui/application.h"
#include "ui/message.h"
#include "window_tip.h"

using namespace qvquote;

IMPLEMENT_QV_CONTENT(CQuotationBoard, QvContent)

namespace {
// The position is the list index: the first three captions stand over the upper row of lists, the
// last three over the lower row.
const wchar_t* const kCaptions[6] = {L"今日涨幅排名", L"5分钟涨速排名", L"今日振幅排名",
                                      L"今日跌幅排名", L"5分钟跌速排名", L"今日量比排名"};
}

const wchar_t* CQuotationBoard::CaptionText(int index) { return index >= 0 && index < 6 ? kCaptions[index] : L""; }

// The data source gets this object as its callback. By default a chosen stock is announced to
// linked contents, but the shared state stays untouched. The block set here holds only until
// Create replaces it.
CQuotationBoard::CQuotationBoard() : m_pData(std::make_unique<CBoardData>(this)) {
    m_pProperties->Emit = true;
    m_pProperties->Passive = false;
    m_pProperties->ModifyShare = false;
    m_condition.m_nBlockID = kBoardStartBlock;
}

// The data source was given raw pointers to the grids. It is released here while they still exist,
// since they belong to the base class, whose members are destroyed after this body.
CQuotationBoard::~CQuotationBoard() {
    m_vecCaptions.clear();
    m_pData.reset();
    m_pPopMenu.reset();
}

// Null for an index without a caption, so SetRect can run before Create has built them.
CCaptionWnd* CQuotationBoard::GetCaption(int index) const {
    return index >= 0 && index < static_cast<int>(m_vecCaptions.size()) ? m_vecCaptions[static_cast<std::size_t>(index)].get()
                                                                        : nullptr;
}

bool CQuotationBoard::Create(plat::Window* parent) {
    if (!QvContent::Create(parent)) return false;
    // The column set must be chosen before the grids are made, because CreateGird takes their
    // columns from it.
    UseTitleGroup(1);
    std::vector<CGridCtrlEx*> grids;
    for (int i = 0; i < kListRows * kListColumns; ++i) {
        std::unique_ptr<CGridCtrlEx> grid = CreateGird(parent, kRowsPerList);
        if (!grid) return false;
        grid->SetFixedRowCount(0);
        // The first column is fixed; the minimum keeps the count at 0 when the column set is
        // empty.
        grid->SetFixedColumnCount(std::min(1, grid->GetColumnCount()));
        grid->m_bShowHorzBar = false;
        grid->m_bShowVertBar = false;
        grid->m_pCallback = this;
        grids.push_back(grid.get());
        AddGridCtrl(std::move(grid));
        auto caption = std::make_unique<CCaptionWnd>();
        caption->SetCaption(kCaptions[i]);
        // The caption starts with an empty rectangle; SetRect gives it its place.
        caption->Create(parent, plat::Rect{}, plat::ws::Child | plat::ws::Visible, 34005);
        m_vecCaptions.push_back(std::move(caption));
    }
    // The pointers go over in list index order and stay owned by m_vecGrids. That order ties each
    // ranking to its caption.
    m_pData->SetGrid(grids);
    // Without a quote list in the process the data messages come here.
    m_pData->SetFallbackHost(parent->handle());
    // The request names the titles of the column set, each with its format, so the lists are
    // filled with the columns they show.
    m_condition.m_vecTitles.clear();
    for (const auto& t : m_pTitleGroup->GetTitles())
        m_condition.m_vecTitles.push_back({static_cast<std::uint32_t>(t->id), static_cast<std::uint32_t>(t->format)});
    m_condition.m_nBlockID = kBoardDefaultBlock;
    return true;
}

void CQuotationBoard::Serialize(QvSerialize& archive) {
    CQuotationBase::Serialize(archive);
    // A group id of -1 means none was stored, and the current column set stays.
    if (m_pProperties->GroupID != -1) UseTitleGroup(m_pProperties->GroupID);
}

// Lays out two rows of three lists with one-pixel separators between them. For a borderless pane
// 1000 wide from x = 0, the frame runs from 3 to 997 and w is (994 - 4) / 3 = 330. The lists then
// cover 4 to 334, 335 to 665 and 666 to 996, with lines at 334 and 665.
void CQuotationBoard::SetRect(plat::Rect r) {
    QvContent::SetRect(r);
    // Each layout records its separators afresh; without this, lines of an earlier size would be
    // painted too.
    m_vecLines.clear();
    plat::Rect f = rect;
    if (get_border()) f = plat::Rect{f.left + 2, f.top + 2, f.right - 2, f.bottom - 2};
    f.left += 3;
    f.top += 3;
    f.right -= 3;
    m_rcFrame = f;
    // The 3 + 1 pixels taken off are the two frame edges and the two vertical separators; the
    // height below loses two edges and one separator.
    const int w = (f.right - f.left - 3 - 1) / 3;
    const int h = (f.bottom - f.top - 2 - 1) / 2;
    int y = f.top + 1;
    for (int row = 0; row < kListRows; ++row) {
        int x = f.left + 1;
        for (int col = 0; col < kListColumns; ++col) {
            const int i = row * kListColumns + col;
            // The last column and the last row end at the frame instead of at x + w or y + h, so
            // they absorb the pixels the division by 3 or 2 drops.
            const int xr = col == kListColumns - 1 ? f.right - 1 : x + w;
            const int yb = row == kListRows - 1 ? f.bottom - 1 : y + h;
            if (CCaptionWnd* caption = GetCaption(i); caption && caption->exists()) {
                caption->move(plat::Rect{x, y, xr, y + kCaptionHeight});
                caption->invalidate(true);
            }
            if (CGridCtrlEx* grid = GetGridCtrl(i); grid && grid->exists()) {
                grid->move(plat::Rect{x, y + kCaptionHeight, xr, yb});
                fitColumns(grid, xr - x);
                grid->invalidate(true);
            }
            x += w;
            // A vertical line spans the whole frame height, so it is recorded during the first row
            // only.
            if (row == 0 && col < kListColumns - 1) m_vecLines.push_back({x, f.top, x, f.bottom});
            x += 1;
        }
        if (row < kListRows - 1) {
            m_vecLines.push_back({f.left, y + h, f.right, y + h});
            y += h + 1;
        }
    }
}

// A list narrower than its columns' display lengths (a 1280-pixel window
// leaves each about 420 pixels) shares its width among them by those lengths:
// every column stays in view, where at their full widths the price and the
// ranking value would fall off the list's right edge.
void CQuotationBoard::fitColumns(CGridCtrlEx* grid, int width) {
    // Negative lengths count as 0. Widths of 100, 200 and 300 in a list of 420 become 100 * 420 /
    // 600 = 70, then 140 and 210.
    const int count = grid->GetColumnCount();
    std::vector<int> widths;
    int total = 0;
    for (int c = 0; c < count; ++c) {
        widths.push_back(std::max(0, GetDefaultColumnSize(grid, static_cast<unsigned>(c)).cx));
        total += widths.back();
    }
    // A width of 0 or less keeps the full lengths. Because the total must exceed a positive width,
    // the division below cannot be by zero.
    const bool shrink = total > width && width > 0;
    // The product is formed in 64 bits so that it cannot overflow an int. Rounding down keeps the
    // sum within the list's width.
    for (int c = 0; c < count; ++c)
        grid->SetColumnWidth(c, shrink ? static_cast<int>(static_cast<long long>(widths[static_cast<std::size_t>(c)]) * width / total)
                                       : widths[static_cast<std::size_t>(c)]);
}

// The lists are windows of their own: the pane draws its background, frame
// and separators straight onto the page, where they show between the lists.
void CQuotationBoard::Paint(plat::Canvas* dc, const plat::Rect&) {
    if (!dc) return;
    dc->save();
    // Drawing is confined to the pane's own rectangle because the canvas belongs to the whole
    // page; restore lifts the clip again.
    dc->intersectClipRect(rect);
    dc->fillRect(rect, m_crBk);
    dc->frameRect(m_rcFrame, m_crBorder);
    dc->setPen(plat::Pen{plat::PenStyle::Solid, 1, m_crBorder});
    for (const Separator& s : m_vecLines) dc->line(s.x1, s.y1, s.x2, s.y2);
    dc->restore();
}

void CQuotationBoard::fetchgoodsdata(link_message_info info) {
    goods = info;
    // The block comes from the shared state, not from the info passed in. It is stored before any
    // delay, so a postponed request uses the block of the latest call.
    m_condition.m_nBlockID = GetShare().block_id;
    if (qvquote::FirstBoardAwaited()) {
        // The data host sends the market one request at a time, in the order
        // they are asked, and the market ranks a block six ways for these
        // lists: on the first start of a day, seconds. Asked before a quote
        // list of the same page, they would hold the list's page (the rows
        // the user waits for) until the whole market is ranked; so at the
        // start they are asked for once every pane of the page has asked
        // for its own data. A list whose page is still on its way goes first
        // again: the host answers one call at a time, and the rankings' call,
        // made on the UI thread, would come before the list's paint and its
        // fetch of the page when it arrives.
        if (!m_rankingsPutOff) {
            // Further calls during the wait find this flag set and return, so they share the one
            // request already queued.
            m_rankingsPutOff = true;
            // The task can outlive the board. The weak pointer expires with m_lifetime, and it is
            // tested before a member is touched, here and again in the inner step, which may run
            // later still.
            plat::Application::postTask([this, alive = std::weak_ptr<int>(m_lifetime)] {
                if (alive.expired()) return;
                auto ask = [this, alive] {
                    if (alive.expired()) return;
                    // Cleared before asking, so that a later call can be put off anew.
                    m_rankingsPutOff = false;
                    askForRankings();
                };
                if (qvquote::PageAwaited()) qvquote::AfterAwaitedPages(std::move(ask));
                else ask();
            });
        }
        return;
    }
    askForRankings();
}

void CQuotationBoard::askForRankings() {
    // The stocks must be noted while the lists still show the old ranking; afterwards the same row
    // may hold another stock.
    noteSelections();
    m_pData->ChangeCondition(m_condition);
}

int CQuotationBoard::DealCustomizedMessage(int code, MSG_PARAM param) {
    // wParam names the receiver, and messages for another callback are ignored. The cast to
    // IDataCallback* comes first because, with several base classes, that base can lie at a
    // different address than this.
    if ((code == static_cast<int>(UM_QUOTATIONDATAPULL) || code == static_cast<int>(UM_QUOTATIONDATAPUSH)) &&
        param.wParam == reinterpret_cast<plat::WParam>(static_cast<IDataCallback*>(this))) {
        noteSelections();
        // lParam carries a single id, handed on as a list of one.
        const std::vector<std::uint32_t> ids{static_cast<std::uint32_t>(param.lParam)};
        if (code == static_cast<int>(UM_QUOTATIONDATAPULL))
            m_pData->pull_Data(ids, DATATYPE_FULLSORT, PERIOD_NONE, 0, kOpenTime, kOpenTime, 0, 0);
        else
            m_pData->push_Data(ids, DATATYPE_FULLSORT, PERIOD_NONE, 0, kOpenTime, kOpenTime, 0, 0);
    }
    return 0;
}

void CQuotationBoard::noteSelections() {
    for (std::size_t i = 0; i < m_selections.size(); ++i)
        m_selections[i].note(GetGridCtrl(static_cast<int>(i)), *m_pData);
}

void CQuotationBoard::followSelections() {
    for (std::size_t i = 0; i < m_selections.size(); ++i) {
        CGridCtrlEx* grid = GetGridCtrl(static_cast<int>(i));
        // Following comes before noting. The other way round, the stock now sitting in the old row
        // would be recorded and the one to follow lost.
        m_selections[i].follow(grid, *m_pData);
        // A focus row that had no stock takes the one that arrived there.
        m_selections[i].note(grid, *m_pData);
    }
}

// Focus goes to the list that holds a valid selection; when none does, it stays where it is.
void CQuotationBoard::ReSetFocus() {
    for (const auto& grid : m_vecGrids)
        if (grid && grid->exists() && grid->IsValid(grid->GetSelectedCellRange())) grid->setFocus();
}

int CQuotationBoard::indexOf(const CGridCtrlEx* grid) const {
    for (std::size_t i = 0; i < m_vecGrids.size(); ++i)
        if (m_vecGrids[i].get() == grid) return static_cast<int>(i);
    // -1 marks a grid that is not one of this board's; OnKeyDown then ignores the key.
    return -1;
}

// Answers a grid's request for one cell, where item.col indexes the column set. An unknown column
// or a missing value leaves the item untouched.
void CQuotationBoard::GetDisplayInfo(CGridCtrlEx* grid, GV_ITEM& item) {
    if (!m_pTitleGroup || item.col < 0 || static_cast<std::size_t>(item.col) >= m_pTitleGroup->GetCount()) return;
    const stTitle& title = *m_pTitleGroup->GetTitles()[static_cast<std::size_t>(item.col)];
    const auto value = m_pData->GetData(grid, item.row, title.id);
    if (!value) return;
    // A value that counts as absent is shown as "--" with colour index 3 in place of its own.
    const bool none = ShowsNoValue(title.id, value->text);
    item.strText = none ? std::wstring(L"--") : value->text;
    item.crFgClr = TableColor(none ? 3 : value->colour);
    item.lfFont = TextFont();
    item.mask |= GVIF_FONT;
    item.nFormat = (title.id == kTitleName ? plat::DT_CENTER : plat::DT_RIGHT) | plat::DT_VCENTER | plat::DT_SINGLELINE;
}

// 0 stands for a row without a stock, and the callers test for it before acting.
std::uint32_t CQuotationBoard::commodityOfRow(CGridCtrlEx* grid, int row) const {
    const auto value = m_pData->GetData(grid, row, kTitleCommodityId);
    return value ? CommodityFromText(value->text) : 0;
}

void CQuotationBoard::clearOthers(const CGridCtrlEx* grid) {
    for (std::size_t i = 0; i < m_vecGrids.size(); ++i) {
        CGridCtrlEx* other = m_vecGrids[i].get();
        if (other == grid || !other) continue;
        other->SetSelectedRange(CCellRange());
        other->SetFocusCell(-1, -1);
        // The follower must forget as well; otherwise the next data arrival could bring back the
        // highlight just removed.
        if (i < m_selections.size()) m_selections[i].forget();
    }
}

// Takes the stock from the grid's focus row. The pane's own goods is updated even when emitting is
// off; linked contents are told only with Emit on, and the shared state changes only with both
// Emit and ModifyShare on.
void CQuotationBoard::emitLinkage(CGridCtrlEx* grid) {
    const CCellID focus = grid->GetFocusCell();
    if (!grid->IsValid(focus)) return;
    const std::uint32_t id = commodityOfRow(grid, focus.row);
    if (id == 0) return;
    goods = {id, m_condition.m_nBlockID};
    if (!m_pProperties->Emit) return;
    Notify({id, m_condition.m_nBlockID});
    if (m_pProperties->ModifyShare) {
        // The share is read, changed in two fields and written back, so its other fields keep
        // their values.
        QvShare share = GetShare();
        share.goods_id = id;
        share.block_id = m_condition.m_nBlockID;
        SetShare(share);
    }
}

void CQuotationBoard::openRow(CGridCtrlEx* grid, int row) {
    const std::uint32_t id = commodityOfRow(grid, row);
    // The block is the one the data source reports for this grid, not the one in m_condition.
    if (id != 0) PostToParent(UM_OPENSTOCK, id, static_cast<plat::LParam>(m_pData->GetBlock(grid)));
}

void CQuotationBoard::OnLButtonDown(CGridCtrlEx* grid, unsigned flags, plat::Point point) {
    clearOthers(grid);
    emitLinkage(grid);
    TransferMessage(UM_LBUTTONDOWN, parentWnd, grid, flags, point);
}

void CQuotationBoard::OnLButtonUp(CGridCtrlEx* grid, unsigned flags, plat::Point point) {
    TransferMessage(UM_LBUTTONUP, parentWnd, grid, flags, point);
}

void CQuotationBoard::OnLButtonDblClk(CGridCtrlEx* grid, unsigned flags, plat::Point point) {
    TransferMessage(UM_LBUTTONDBLCLK, parentWnd, grid, flags, point);
    const CCellID cell = grid->GetCellFromPt(point);
    // A double click outside the cells is still forwarded to the parent but opens nothing.
    if (grid->IsValid(cell)) openRow(grid, cell.row);
}

// The menu acts on the row under the pointer, not on an earlier selection, so that row is selected
// first. The other lists lose their selection even when the click hits no cell.
void CQuotationBoard::OnRButtonUp(CGridCtrlEx* grid, unsigned, plat::Point point) {
    clearOthers(grid);
    const CCellID cell = grid->GetCellFromPt(point);
    if (!grid->IsValid(cell) || !grid->IsCellWhollyVisible(cell.row, cell.col)) return;
    grid->SelectRowAt(cell.row, cell.col);
    const std::uint32_t id = commodityOfRow(grid, cell.row);
    if (id == 0) return;
    create_popMenu(id);
    // The stock becomes the pane's goods whichever command is chosen, or none; a missing menu
    // counts as command 0.
    const int command = m_pPopMenu ? m_pPopMenu->track(grid->clientToScreen(point)) : 0;
    goods = {id, m_condition.m_nBlockID};
    const DataApi& api = dataApi();
    if (command == ID_OPEN_STOCK) {
        PostToParent(plat::WM_KEYUP, VK_F5_KEY, 0);
    } else if (command == ID_COMPANY_INFO) {
        PostToParent(plat::WM_KEYUP, VK_F10_KEY, 0);
    } else if (command >= ID_ADD_SELFBLOCK_FIRST && command < ID_ADD_SELFBLOCK_FIRST + kSelfBlockCommandCount) {
        // The command's offset is the group's offset: ID_ADD_SELFBLOCK_FIRST + 2 addresses group
        // kSelfBlockFirst + 2. Removal below counts the same way from its own first id.
        const std::uint32_t group = kSelfBlockFirst + static_cast<std::uint32_t>(command - ID_ADD_SELFBLOCK_FIRST);
        // The service entry may be absent, so it is tested before the call. The main window is
        // notified and the tip shown only after the change succeeded.
        if (api.modifyBlockCommodity && api.modifyBlockCommodity(group, {id}, MODIFY_ADD_COMMODITY, kAppendPosition) == MODIFY_RESULT_OK) {
            if (const plat::Handle main = GetQuotationMainWnd()) plat::post(main, UM_SELFBLOCKCHANGED, group, 0);
            create_TipWnd();
            show_SelfBlock_Tip(id, group);
        }
    } else if (command >= ID_DEL_SELFBLOCK_FIRST && command < ID_DEL_SELFBLOCK_FIRST + kSelfBlockCommandCount) {
        const std::uint32_t group = kSelfBlockFirst + static_cast<std::uint32_t>(command - ID_DEL_SELFBLOCK_FIRST);
        if (api.modifyBlockCommodity && api.modifyBlockCommodity(group, {id}, MODIFY_REMOVE_COMMODITY, kAppendPosition) == MODIFY_RESULT_OK)
            if (const plat::Handle main = GetQuotationMainWnd()) plat::post(main, UM_SELFBLOCKCHANGED, group, 0);
    }
    // The menu was built for this one stock, so it is dropped after use and built again at the
    // next click.
    DestroyPopMenu();
}

void CQuotationBoard::OnSetFocus(CGridCtrlEx*, plat::Window*) {
    // The pointer travels as a QvContent*, and the receiver must read it back as exactly that
    // type.
    PostToParent(QV_3WSETFOCUS, 0, reinterpret_cast<plat::LParam>(static_cast<QvContent*>(this)));
}

void CQuotationBoard::OnBeforeKeyDown(CGridCtrlEx* grid, unsigned, unsigned, unsigned) {
    // Keeps the selection from before the key takes effect; OnKeyDown needs it to tell arriving at
    // an edge row from already being there.
    m_savedSelection = grid->GetSelectedCellRange();
}

// Moves the selection to a neighbouring list. Left and Right stay in the same row of lists and
// wrap: Left from list 0 leads to list 2, Right from list 5 to list 3.
void CQuotationBoard::OnKeyDown(CGridCtrlEx* grid, unsigned key, unsigned, unsigned) {
    const int index = indexOf(grid);
    if (index < 0) return;
    int listRow = index / kListColumns, listCol = index % kListColumns;
    CCellRange selection = grid->GetSelectedCellRange();
    const int last = kRowsPerList - 1;
    switch (static_cast<int>(key)) {
        case plat::VK_LEFT: listCol = (listCol + kListColumns - 1) % kListColumns; break;
        case plat::VK_RIGHT: listCol = (listCol + 1) % kListColumns; break;
        case plat::VK_DOWN:
            // The list is left only if its last row was selected before the key. Going from row 6
            // to row 7 stays inside; the next Down leaves.
            if (m_savedSelection.GetMaxRow() != last) return;
            // Down goes to the list below, then to the top of the next column. Successive moves
            // visit lists 0, 3, 1, 4, 2, 5 and return to 0; Up walks the same ring backwards.
            if (++listRow >= kListRows) {
                listRow = 0;
                listCol = (listCol + 1) % kListColumns;
            }
            selection.SetMinRow(0);
            selection.SetMaxRow(0);
            break;
        case plat::VK_UP:
            if (m_savedSelection.GetMaxRow() != 0) return;
            if (--listRow < 0) {
                listRow = kListRows - 1;
                listCol = (listCol + kListColumns - 1) % kListColumns;
            }
            // Entering from below starts at the last row, 7, while the selected columns stay as
            // they were.
            selection.SetMinRow(last);
            selection.SetMaxRow(last);
            break;
        default: return;
    }
    CGridCtrlEx* next = GetGridCtrl(listRow * kListColumns + listCol);
    if (!next || next == grid) return;
    // The old list gives up its range, focus cell and noted stock, so that only the list entered
    // next holds a selection.
    grid->SetSelectedRange(CCellRange());
    grid->SetFocusCell(-1, -1);
    m_selections[static_cast<std::size_t>(index)].forget();
    if (next->exists()) next->setFocus();
    next->SetFocusCell(selection.GetMinRow(), selection.GetMinCol());
    next->SetSelectedRange(selection);
}

void CQuotationBoard::OnKeyUp(CGridCtrlEx* grid, unsigned key, unsigned, unsigned) {
    // The list that has the selection now (a key may have moved it).
    CGridCtrlEx* current = grid;
    // The selection decides, not the grid that got the key; without a valid selection anywhere,
    // that grid is used.
    for (const auto& g : m_vecGrids)
        if (g && g->IsValid(g->GetSelectedCellRange())) current = g.get();
    switch (static_cast<int>(key)) {
        case plat::VK_UP:
        case plat::VK_DOWN:
        case plat::VK_LEFT:
        case plat::VK_RIGHT:
        case plat::VK_PRIOR:
        case plat::VK_END:
            // Linked contents are told on release, so holding an arrow key down does not send them
            // each row passed.
            emitLinkage(current);
            break;
        case plat::VK_RETURN:
            if (current->GetFocusCell().IsValid()) openRow(current, current->GetFocusCell().row);
            break;
        default: break;
    }
}
