// The quote list's keys and mouse, the linkage it emits, and the editing of
// custom-stock groups from the list.

#include "data_api.h"
#include "host_window.h"
#include "quotation.h"
#include "quotation_ids.h"
#include "qvutility.h"
#include "ui/cursor.h"
#include "ui/message.h"
#include "window_tip.h"

using namespace qvquote;

namespace {

// The no-drop cursor of a drag over nothing: loaded once.
const plat::Cursor& noDropCursor() {
    static const plat::Cursor cursor = plat::Cursor::fromFile(CQvPathMgr::Instance().GetSysDataPath() + "/pic/no.cur");
    return cursor;
}

}  // namespace

void CQuotation::postToHost(std::uint32_t message, plat::WParam wparam, plat::LParam lparam) const {
    PostToParent(message, wparam, lparam);
}

// Called once a group's stored members were edited; with no main window the notice is dropped and
// the edit stands.
void CQuotation::groupChanged(std::uint32_t group) const {
    if (const plat::Handle main = GetQuotationMainWnd()) plat::post(main, UM_SELFBLOCKCHANGED, group, 0);
}

// Rows may be moved only in a custom group shown in its own order. Under another sort title a row
// number says nothing about the place in the stored group.
bool CQuotation::reorderPossible() const {
    return isSelfBlock(m_condition.m_nBlockID) && static_cast<int>(m_condition.m_nSortTitle) == kTitleUserOrder;
}

// Turns a grid row into a position in the stored group. With a non-zero direction the rows run in
// stored order, otherwise from the end. With 11 rows, one of them fixed, row 3 gives 3 - 1 = 2 in
// the first case and 11 - 3 - 1 = 7 in the second.
unsigned CQuotation::storedPosition(int row) const {
    const CGridCtrlEx* grid = GetGridCtrl(0);
    if (m_condition.m_nDirection != 0) return static_cast<unsigned>(row - fixedRows());
    return static_cast<unsigned>((grid ? grid->GetRowCount() : 0) - row - 1);
}

// A source row of -1 means that no move is in progress; the mouse and the key handlers both test
// for it.
void CQuotation::disarm() {
    m_nSrcRow = m_nSrcCol = -1;
    m_nSrcCommodity = 0;
}

// ---- Linkage --------------------------------------------------------------------------

void CQuotation::EmitLinkage(CGridCtrlEx* grid) {
    if (!grid) return;
    const CCellID focus = grid->GetFocusCell();
    if (!focus.IsValid()) return;
    const std::uint32_t id = GetCommodityByCell(grid, focus);
    const std::uint32_t block = m_condition.m_nBlockID;
    // The focus row has no commodity id: the selection is cleared and flagged as pending, and no
    // linked content hears of it.
    if (id == 0) {
        m_bLinkagePending = true;
        goods.goods_id = 0;
        return;
    }
    // The own selection is recorded even when the Emit property is off; links, share and command
    // content are then left alone.
    goods = {id, block};
    if (!m_pProperties->Emit) return;
    for (QvContent* linked : links) {
        if (!linked) continue;
        if (linked->get_ContentType() != 0) {
            linked->RecvLinkInfo({id, block});
        } else if (dataApi().fetchIndexBlock) {
            // A content of type 0 gets a block instead of a stock: the first one fetchIndexBlock
            // returns for the id, with goods 0. Without such a block it gets nothing.
            const auto blocks = dataApi().fetchIndexBlock(id);
            if (blocks && !blocks->empty()) linked->RecvLinkInfo({0, blocks->front().id});
        }
    }
    if (m_pProperties->ModifyShare) {
        // The share is read, changed in two fields and written back, so its other fields keep
        // their values.
        QvShare share = GetShare();
        share.goods_id = id;
        share.block_id = block;
        SetShare(share);
    }
    if (m_pCmdContent)
        m_pCmdContent->DealCustomizedMessage(static_cast<int>(UM_CMDCONTENT_SELECT),
                                             {reinterpret_cast<plat::WParam>(static_cast<QvContent*>(this)), id});
}

// Sends the shared selection, not the focus row, so it works without a focus cell. It neither
// tests the Emit property nor changes goods.
void CQuotation::EmitShare() {
    const QvShare share = GetShare();
    for (QvContent* linked : links) {
        if (!linked) continue;
        if (linked->get_ContentType() == 0) {
            if (linked == this || !dataApi().fetchIndexBlock) continue;
            const auto blocks = dataApi().fetchIndexBlock(share.goods_id);
            if (blocks && !blocks->empty()) linked->RecvLinkInfo({0, blocks->front().id});
        } else {
            linked->RecvLinkInfo({share.goods_id, share.block_id});
        }
    }
}

// ---- Mouse --------------------------------------------------------------------------------

void CQuotation::OnLButtonDown(CGridCtrlEx* grid, unsigned flags, plat::Point point) {
    TransferMessage(UM_LBUTTONDOWN, parentWnd, grid, flags, point);
    EmitLinkage(grid);
    if (!grid->IsSelecting() || !reorderPossible()) return;
    const CCellID cell = grid->GetCellFromPt(point);
    if (!grid->IsValid(cell) || !grid->IsCellWhollyVisible(cell.row, cell.col)) return;
    m_nSrcRow = cell.row;
    m_nSrcCol = cell.col;
    m_nSrcCommodity = GetCommodityByCell(grid, cell);
    m_ptPress = point;
    if (m_pDragCaption) m_pDragCaption->SetCaption(GetCommodityNameByCell(grid, cell));
}

void CQuotation::OnMouseMove(CGridCtrlEx* grid, unsigned, plat::Point point) {
    if (m_nSrcRow < 0) return;
    const CCellID cell = grid->GetCellFromPt(point);
    // Over another wholly visible row a drop would count, so the no-drop cursor goes away and the
    // caption follows the mouse, 16 pixels to its right.
    if (grid->IsValid(cell) && cell.row != m_nSrcRow && grid->IsCellWhollyVisible(cell.row, cell.col)) {
        grid->setCursor(plat::Cursor());
        if (m_pDragCaption && m_pDragCaption->exists()) {
            const plat::Point screen = grid->clientToScreen(point);
            m_pDragCaption->move(plat::Rect::fromSize(screen.x + 16, screen.y, m_szNameCell.cx, m_szNameCell.cy));
            m_pDragCaption->show(plat::ShowCommand::ShowNoActivate);
        }
        return;
    }
    // A tremor of one pixel within the source row is no drag yet. After a press at (50, 40) the
    // point (51, 41) is ignored, but (52, 40) goes on to the no-drop cursor.
    if (std::abs(point.x - m_ptPress.x) <= 1 && std::abs(point.y - m_ptPress.y) <= 1 && cell.row == m_nSrcRow) return;
    // Moves the press point far outside the tolerance, so coming back to where the drag began
    // still shows the no-drop cursor: from x = 50 the distance is now 178.
    m_ptPress = {-128, -128};
    grid->setCursor(noDropCursor());
}

void CQuotation::OnLButtonUp(CGridCtrlEx* grid, unsigned flags, plat::Point point) {
    TransferMessage(UM_LBUTTONUP, parentWnd, grid, flags, point);
    if (m_nSrcRow < 0 || !reorderPossible()) return;
    // Row and stock are copied first because disarm() clears both members.
    const int source = m_nSrcRow;
    const std::uint32_t commodity = m_nSrcCommodity;
    if (m_pDragCaption && m_pDragCaption->exists()) m_pDragCaption->hide();
    grid->setCursor(plat::Cursor());
    // Disarmed before the drop cell is tested, so a drop outside the rows or on the source row
    // ends the drag without an edit.
    disarm();
    const CCellID cell = grid->GetCellFromPt(point);
    if (!grid->IsValid(cell) || !grid->IsCellWhollyVisible(cell.row, cell.col) || cell.row == source) return;
    const std::uint32_t group = m_condition.m_nBlockID;
    if (dataApi().modifyBlockCommodity)
        dataApi().modifyBlockCommodity(group, {commodity}, MODIFY_MOVE_COMMODITY, storedPosition(cell.row));
    groupChanged(group);
    // The page on show is rearranged in place and not asked for again. The rows between source and
    // target shift by one, so the whole span is repainted.
    m_pData->MoveRow(grid, source, cell.row);
    grid->InvalidateRows(source, cell.row);
}

void CQuotation::OnLButtonDblClk(CGridCtrlEx* grid, unsigned flags, plat::Point point) {
    TransferMessage(UM_LBUTTONDBLCLK, parentWnd, grid, flags, point);
    const CCellID cell = grid->GetCellFromPt(point);
    if (!grid->IsValid(cell)) return;
    if (const std::uint32_t id = GetCommodityByCell(grid, cell))
        postToHost(UM_OPENSTOCK, id, static_cast<plat::LParam>(m_condition.m_nBlockID));
}

void CQuotation::OnRButtonUp(CGridCtrlEx* grid, unsigned, plat::Point point) {
    const CCellID cell = grid->GetCellFromPt(point);
    if (!grid->IsValid(cell) || !grid->IsCellWhollyVisible(cell.row, cell.col)) return;
    grid->SelectRowAt(cell.row, cell.col);
    const std::uint32_t id = GetCommodityByCell(grid, cell);
    if (id == 0) return;
    create_popMenu(id);
    const int command = m_pPopMenu ? m_pPopMenu->track(grid->clientToScreen(point)) : 0;
    // Set to the clicked stock whatever the menu returned, and before a command is posted to the
    // host.
    goods = {id, m_condition.m_nBlockID};
    if (command == ID_OPEN_STOCK) {
        postToHost(plat::WM_KEYUP, VK_F5_KEY, 0);
    } else if (command == ID_COMPANY_INFO) {
        postToHost(plat::WM_KEYUP, VK_F10_KEY, 0);
    } else if (command >= ID_ADD_SELFBLOCK_FIRST && command < ID_ADD_SELFBLOCK_FIRST + kSelfBlockCommandCount) {
        // The command's offset in its range is the group's offset among the custom groups: the
        // third add command gives kSelfBlockFirst + 2. The delete commands below count the same
        // way.
        const std::uint32_t group = kSelfBlockFirst + static_cast<std::uint32_t>(command - ID_ADD_SELFBLOCK_FIRST);
        // The notice and the tip follow only an accepted edit; a refused one leaves everything as
        // it was.
        if (dataApi().modifyBlockCommodity &&
            dataApi().modifyBlockCommodity(group, {id}, MODIFY_ADD_COMMODITY, kAppendPosition) == MODIFY_RESULT_OK) {
            groupChanged(group);
            create_TipWnd();
            show_SelfBlock_Tip(id, group);
        }
    } else if (command >= ID_DEL_SELFBLOCK_FIRST && command < ID_DEL_SELFBLOCK_FIRST + kSelfBlockCommandCount) {
        const std::uint32_t group = kSelfBlockFirst + static_cast<std::uint32_t>(command - ID_DEL_SELFBLOCK_FIRST);
        if (dataApi().modifyBlockCommodity &&
            dataApi().modifyBlockCommodity(group, {id}, MODIFY_REMOVE_COMMODITY, kAppendPosition) == MODIFY_RESULT_OK) {
            groupChanged(group);
            // Only the group on show has a row here to take away.
            if (group == m_condition.m_nBlockID) {
                removeFocusedRow(grid, cell.row);
                requestAgainIfShown();
            }
        }
    }
    // No branch above returns early, so each menu created is also destroyed.
    DestroyPopMenu();
}

void CQuotation::OnSetFocus(CGridCtrlEx*, plat::Window*) {
    postToHost(QV_3WSETFOCUS, 0, reinterpret_cast<plat::LParam>(static_cast<QvContent*>(this)));
}

// ---- Keys -----------------------------------------------------------------------------------

void CQuotation::OnBeforeKeyDown(CGridCtrlEx* grid, unsigned key, unsigned, unsigned) {
    const int k = static_cast<int>(key);
    if ((k != plat::VK_UP && k != plat::VK_DOWN) || !KeyState()(plat::VK_SHIFT) || !reorderPossible()) return;
    const CCellID focus = grid->GetFocusCell();
    if (!grid->IsValid(focus) || !grid->IsCellWhollyVisible(focus.row, focus.col)) return;
    if (m_nSrcRow >= 0) return;  // a move in progress follows its row
    m_nSrcRow = focus.row;
    m_nSrcCol = focus.col;
    m_nSrcCommodity = GetCommodityByCell(grid, focus);
}

void CQuotation::OnKeyDown(CGridCtrlEx* grid, unsigned key, unsigned, unsigned) {
    const int k = static_cast<int>(key);
    const std::uint32_t group = m_condition.m_nBlockID;
    if ((k == plat::VK_DOWN || k == plat::VK_UP) && KeyState()(plat::VK_SHIFT) && m_nSrcRow >= 0 && reorderPossible()) {
        const bool down = k == plat::VK_DOWN;
        // At either end nothing moves, and the move stays armed. With 11 rows, one of them fixed,
        // row 10 cannot go down and row 1 cannot go up.
        if (down ? m_nSrcRow == grid->GetRowCount() - 1 : m_nSrcRow == fixedRows()) return;
        const int target = m_nSrcRow + (down ? 1 : -1);
        if (dataApi().modifyBlockCommodity)
            dataApi().modifyBlockCommodity(group, {m_nSrcCommodity}, MODIFY_MOVE_COMMODITY, storedPosition(target));
        groupChanged(group);
        m_pData->MoveRow(grid, m_nSrcRow, target);
        grid->InvalidateRows(m_nSrcRow, target);
        // The source follows the stock, so a held key carries the same stock on: from row 5 to 6,
        // then from 6 to 7.
        m_nSrcRow = target;
        return;
    }
    if (k == plat::VK_DELETE && isSelfBlock(group)) {
        const CCellID focus = grid->GetFocusCell();
        if (!grid->IsValid(focus)) return;
        const std::uint32_t id = GetCommodityByCell(grid, focus);
        if (id == 0) return;
        if (dataApi().modifyBlockCommodity)
            dataApi().modifyBlockCommodity(group, {id}, MODIFY_REMOVE_COMMODITY, kAppendPosition);
        groupChanged(group);
        removeFocusedRow(grid, focus.row);
        // Must come after the removal: the focus then stands on the row that took the deleted
        // one's place, and that row's stock is sent.
        EmitLinkage(grid);
        requestAgainIfShown();
    }
}

// Linkage for the arrow and page keys goes out on release, so a held key that runs through many
// rows sends it once, for the row it ends on.
void CQuotation::OnKeyUp(CGridCtrlEx* grid, unsigned key, unsigned, unsigned) {
    const int k = static_cast<int>(key);
    if (k == plat::VK_RETURN) {
        const CCellID focus = grid->GetFocusCell();
        if (grid->IsValid(focus))
            if (const std::uint32_t id = GetCommodityByCell(grid, focus))
                postToHost(UM_OPENSTOCK, id, static_cast<plat::LParam>(m_condition.m_nBlockID));
    } else if (k == plat::VK_PRIOR || k == plat::VK_NEXT) {
        EmitLinkage(grid);
    } else if (k == plat::VK_UP || k == plat::VK_DOWN) {
        EmitLinkage(grid);
        // Releasing the arrow ends a Shift move, and the next one notes its row afresh; releasing
        // Shift alone does not.
        disarm();
    }
}

// ---- Group edits ----------------------------------------------------------------------------

// Removes a row from the cache and the grid; the focus stays on the same
// row, or on the last row when it was the last one.
void CQuotation::removeFocusedRow(CGridCtrlEx* grid, int row) {
    m_pData->DeleteRow(grid, row);
    // Read before the row count shrinks, which may take the focus away. The maximum keeps the
    // column out of the fixed ones, also when there is no focus.
    const int col = std::max(grid->GetFocusCell().col, grid->GetFixedColumnCount());
    grid->SetRowCount(std::max(grid->GetFixedRowCount(), grid->GetRowCount() - 1));
    grid->LayoutScrollBars();
    // With 11 rows, removing row 4 keeps the focus on 4, while removing row 10 leaves 10 rows and
    // gives min(10, 9) = 9.
    const int focusRow = std::min(row, grid->GetRowCount() - 1);
    if (focusRow >= grid->GetFixedRowCount()) grid->SelectRowAt(focusRow, col);
    plat::Rect r;
    if (grid->exists() && grid->GetCellRect(std::max(focusRow, 0), 0, r)) {
        const plat::Rect client = grid->GetGridClientRect();
        // Rows below the removed one have moved up, so the repaint runs from the focus row to the
        // bottom of the client area.
        if (r.top < client.bottom) grid->invalidate(plat::Rect{client.left, r.top, client.right, client.bottom}, true);
    }
}

void CQuotation::requestAgainIfShown() {
    CGridCtrlEx* grid = GetGridCtrl(0);
    if (!grid || grid->GetWhollyVisibleRowCount() < 1) return;
    // The selected goods must be noted before the request, as the arriving page may show it in
    // another row.
    noteSelection();
    // A copy goes in, so nothing done to the argument can change m_condition.
    CQuotationCondition same = m_condition;
    m_pData->ChangeCondition(same);
}

// Returns the group on success and 0 when nothing was added: no commodity, not a custom group, no
// edit function, or a refused edit.
std::uint32_t CQuotation::AddToSelfblock(std::uint32_t commodity, std::uint32_t group) {
    if (commodity == 0 || !isSelfBlock(group) || !dataApi().modifyBlockCommodity) return 0;
    if (dataApi().modifyBlockCommodity(group, {commodity}, MODIFY_ADD_COMMODITY, kAppendPosition) != MODIFY_RESULT_OK)
        return 0;
    groupChanged(group);
    CGridCtrlEx* grid = GetGridCtrl(0);
    if (grid && group == m_condition.m_nBlockID) {
        // Taken before the grid grows: the selection goes to the top visible row, or to the first
        // row under the header if no range is valid.
        const CCellRange visible = grid->GetVisibleNonFixedCellRange();
        CCellID target = visible.IsValid() ? visible.GetTopLeft() : CCellID(grid->GetFixedRowCount(), 0);
        // Makes room for the new member; its contents come with the page requested below.
        grid->SetRowCount(grid->GetRowCount() + 1);
        grid->LayoutScrollBars();
        grid->SelectRowAt(target.row, target.col);
        requestAgainIfShown();
    }
    return group;
}

// Returns the group or 0 by the same rules as AddToSelfblock.
std::uint32_t CQuotation::DelFromSelfblock(std::uint32_t commodity, std::uint32_t group) {
    if (commodity == 0 || !isSelfBlock(group) || !dataApi().modifyBlockCommodity) return 0;
    if (dataApi().modifyBlockCommodity(group, {commodity}, MODIFY_REMOVE_COMMODITY, kAppendPosition) != MODIFY_RESULT_OK)
        return 0;
    groupChanged(group);
    CGridCtrlEx* grid = GetGridCtrl(0);
    if (grid && group == m_condition.m_nBlockID && grid->GetFocusCell().IsValid()) {
        const int row = grid->GetFocusCell().row;
        removeFocusedRow(grid, row);
        // Removing the last stock can leave no focus cell, and then there is nothing to link.
        if (grid->GetFocusCell().IsValid()) EmitLinkage(grid);
        requestAgainIfShown();
    }
    return group;
}

std::uint32_t CQuotation::DelFromSelfblock() { return DelFromSelfblock(GetCurrentCommodity(), m_condition.m_nBlockID); }

// Ignores a block other than the custom group on show, so a call for a hidden group costs no
// request.
void CQuotation::ReloadSelfBlock(std::uint32_t block) {
    if (block == 0 || block != m_condition.m_nBlockID || !isSelfBlock(block)) return;
    ChangeCondition(m_condition, true);
}
