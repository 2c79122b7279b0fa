// The grid's input: keys, mouse, wheel, scroll bars and the window
// messages that carry them.
#include <algorithm>

#include "grid_ctrl.h"
#include "xe_scroll_bar.h"

namespace {
// Rows scrolled for one wheel notch of 120 units, so a delta of -360 moves the view nine rows
// down.
constexpr int kWheelRows = 3;
}

// Does nothing unless at least one scrolling row and one scrolling column exist. The guard also
// keeps the clamp in nextRow valid, whose lower bound must not exceed its upper. With no focus
// yet, movement starts from the top left scrolling cell.
void CGridCtrl::OnKeyDown(unsigned key, unsigned, unsigned) {
    if (rows_ <= fixedRows_ || cols_ <= fixedCols_) return;
    const CCellID at = focus_.IsValid() ? focus_ : CCellID(topRow_, leftCol_);
    // Steps over rows of height 0, so that Up and Down do not stop on a hidden row between two
    // visible ones.
    auto nextRow = [&](int from, int step) {
        int r = from + step;
        while (r >= fixedRows_ && r < rows_ && rowHeights_[static_cast<std::size_t>(r)] == 0) r += step;
        // From the last row a step down gives rows_, where the bounds test ends the loop, and the
        // clamp brings it back to rows_ - 1.
        return std::clamp(r, fixedRows_, rows_ - 1);
    };
    switch (static_cast<int>(key)) {
        // Without a focus the first press lands on the top row itself instead of the one after it;
        // Up does the same.
        case plat::VK_DOWN: MoveFocus(focus_.IsValid() ? nextRow(at.row, 1) : at.row, at.col); break;
        case plat::VK_UP: MoveFocus(focus_.IsValid() ? nextRow(at.row, -1) : at.row, at.col); break;
        case plat::VK_RIGHT: MoveFocus(at.row, at.col + 1); break;
        case plat::VK_LEFT: MoveFocus(at.row, at.col - 1); break;
        // Scroll positions count from the first scrolling row, hence the subtraction of
        // fixedRows_. With one fixed row, top row 1 and a page of 28, the view goes to position 28
        // and the focus from row 1 to row 29. The page is measured before scrolling, so both move
        // by the same count.
        case plat::VK_NEXT: {
            const int page = pageRows();
            const int top = topRow_;
            scrollTo(SB_VERT, top - fixedRows_ + page);
            MoveFocus(std::min(rows_ - 1, at.row + page), at.col);
            break;
        }
        // Mirror of the page down: top row 29 gives position 29 - 1 - 28 = 0, and focus row 29
        // goes back to row 1.
        case plat::VK_PRIOR: {
            const int page = pageRows();
            scrollTo(SB_VERT, topRow_ - fixedRows_ - page);
            MoveFocus(std::max(fixedRows_, at.row - page), at.col);
            break;
        }
        case plat::VK_HOME: MoveFocus(fixedRows_, at.col); break;
        case plat::VK_END: MoveFocus(rows_ - 1, at.col); break;
        default: break;
    }
}

void CGridCtrl::OnKeyUp(unsigned, unsigned, unsigned) {}

// Keyboard focus is taken first, so even a click that hits no cell directs the keys here. The row
// test precedes the column test, so a cell that is fixed both ways ends in the first branch and
// does nothing. Only a press on a scrolling cell starts a drag.
void CGridCtrl::OnLButtonDown(unsigned, plat::Point point) {
    setFocus();
    const CCellID cell = GetCellFromPt(point);
    if (!cell.IsValid()) return;
    if (cell.row < fixedRows_) {
        CCellID clicked = cell;
        if (cell.col >= fixedCols_) OnFixedRowClick(clicked);
        return;
    }
    if (cell.col < fixedCols_) {
        CCellID clicked = cell;
        OnFixedColumnClick(clicked);
        return;
    }
    SetFocusCell(cell);
    SelectAt(cell);
    // OnMouseMove extends the selection only while this mode is set. The capture keeps moves and
    // the release coming when the pointer leaves the window.
    m_MouseMode = listMode_ ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
    setCapture();
}

// Presses on fixed cells set no mode and take no capture, so there is nothing to release for them.
void CGridCtrl::OnLButtonUp(unsigned, plat::Point) {
    if (m_MouseMode != MOUSE_NOTHING) releaseCapture();
    m_MouseMode = MOUSE_NOTHING;
}

// The record holds the sender and the code but no cell. It lives on the stack, so the owner must
// not keep the pointer after dispatch returns.
void CGridCtrl::OnLButtonDblClk(unsigned, plat::Point point) {
    const CCellID cell = GetCellFromPt(point);
    if (!cell.IsValid()) return;
    plat::NotifyHeader hdr{};
    hdr.from = handle();
    hdr.idFrom = static_cast<std::uintptr_t>(id_);
    hdr.code = NM_DBLCLK;
    if (plat::Window* owner = parent(); owner && owner->exists())
        owner->dispatch(plat::WM_NOTIFY, static_cast<plat::WParam>(id_), reinterpret_cast<plat::LParam>(&hdr));
}

void CGridCtrl::OnRButtonDown(unsigned, plat::Point) { m_bRMouseButtonDown = true; }
void CGridCtrl::OnRButtonUp(unsigned, plat::Point) { m_bRMouseButtonDown = false; }

// Extends the selection from the anchor cell selectionStart_ to the cell under the pointer. The
// range is computed afresh on each move, so it can shrink again.
void CGridCtrl::OnMouseMove(unsigned, plat::Point point) {
    if (m_MouseMode == MOUSE_NOTHING || singleRow_) return;
    const CCellID cell = GetCellFromPt(point);
    if (!cell.IsValid() || !selectionStart_.IsValid() || cell.row < fixedRows_) return;
    // The pointer may be above or left of the anchor, while a valid range needs its minimum first.
    // Anchor (5,3) and pointer (2,6) give rows 2 to 5 and columns 3 to 6.
    const int minRow = std::min(cell.row, selectionStart_.row), maxRow = std::max(cell.row, selectionStart_.row);
    if (listMode_) SetSelectedRange(minRow, fixedCols_, maxRow, cols_ - 1);
    else SetSelectedRange(minRow, std::min(cell.col, selectionStart_.col), maxRow, std::max(cell.col, selectionStart_.col));
}

bool CGridCtrl::OnMouseWheel(unsigned, short delta, plat::Point) {
    // Division drops part notches, so 180 counts as one, but a nonzero delta below 120 still
    // counts as one instead of being lost. A positive delta moves towards the top, which is why it
    // is subtracted below.
    const int notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : delta < 0 ? -1 : 0);
    scrollTo(SB_VERT, GetScrollPos32(SB_VERT) - notches * kWheelRows);
    return true;
}

// Positions are in rows, with 0 showing the first scrolling row at the top. Codes without a case,
// such as SB_ENDSCROLL, leave the view alone.
void CGridCtrl::OnVScroll(int code, int pos, plat::Handle) {
    const int current = GetScrollPos32(SB_VERT);
    switch (code) {
        case SB_LINEUP: scrollTo(SB_VERT, current - 1); break;
        case SB_LINEDOWN: scrollTo(SB_VERT, current + 1); break;
        case SB_PAGEUP: scrollTo(SB_VERT, current - pageRows()); break;
        case SB_PAGEDOWN: scrollTo(SB_VERT, current + pageRows()); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The message carries 16 bits; the bar knows the full position.
            int full = pos;
            // Position 99972 squeezed into a signed 16-bit value would read -31100. Without a bar
            // control, the position from the message is used as it came.
            if (CXeScrollBar* b = GetScrollBarCtrl(SB_VERT)) {
                SCROLLINFO info;
                b->GetScrollInfo(info, SIF_TRACKPOS);
                full = info.nTrackPos;
            }
            scrollTo(SB_VERT, full);
            break;
        }
        case SB_TOP: scrollTo(SB_VERT, 0); break;
        case SB_BOTTOM: scrollTo(SB_VERT, GetLastTopRow() - fixedRows_); break;
        default: break;
    }
}

// Works as OnVScroll does, but in columns, and a page is a fixed step of three columns instead of
// a measured one.
void CGridCtrl::OnHScroll(int code, int pos, plat::Handle) {
    const int current = GetScrollPos32(SB_HORZ);
    switch (code) {
        case SB_LINELEFT: scrollTo(SB_HORZ, current - 1); break;
        case SB_LINERIGHT: scrollTo(SB_HORZ, current + 1); break;
        case SB_PAGELEFT: scrollTo(SB_HORZ, current - 3); break;
        case SB_PAGERIGHT: scrollTo(SB_HORZ, current + 3); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            int full = pos;
            if (CXeScrollBar* b = GetScrollBarCtrl(SB_HORZ)) {
                SCROLLINFO info;
                b->GetScrollInfo(info, SIF_TRACKPOS);
                full = info.nTrackPos;
            }
            scrollTo(SB_HORZ, full);
            break;
        }
        case SB_LEFT: scrollTo(SB_HORZ, 0); break;
        case SB_RIGHT: scrollTo(SB_HORZ, GetLastLeftCol() - fixedCols_); break;
        default: break;
    }
}

// The new size changes what fits, so the scroll ranges are worked out again. An override that
// places the bars should call this first, since it needs to know which bars are shown.
void CGridCtrl::OnSize(int, int) { ResetScrollBars(); }

void CGridCtrl::OnFixedRowClick(CCellID& cell) {
    // Selects the column (list mode selects rows, so the header only reports).
    if (!listMode_ && rows_ > fixedRows_) SetSelectedRange(fixedRows_, cell.col, rows_ - 1, cell.col);
}

// Focus goes to the first scrolling column in view, not to the fixed cell that was clicked.
void CGridCtrl::OnFixedColumnClick(CCellID& cell) {
    if (rows_ > fixedRows_) MoveFocus(cell.row, leftCol_);
}

// Decodes each message and hands it to its handler; other messages go to the base class. The point
// is unpacked up front but has meaning only for mouse messages.
plat::LResult CGridCtrl::handleMessage(plat::Message& m) {
    const plat::Point point = plat::pointFromLParam(m.lparam);
    const unsigned flags = static_cast<unsigned>(m.wparam);
    switch (m.id) {
        case plat::WM_PAINT:
            if (auto* c = paintCanvas()) OnDraw(*c);
            return 0;
        case plat::WM_ERASEBKGND:
            // Nonzero reports the background as dealt with, so it is not erased before OnDraw
            // paints.
            return 1;
        case plat::WM_SIZE:
            OnSize(plat::loWord(static_cast<std::uintptr_t>(m.lparam)), plat::hiWord(static_cast<std::uintptr_t>(m.lparam)));
            return 0;
        case plat::WM_KEYDOWN:
            OnKeyDown(static_cast<unsigned>(m.wparam), plat::loWord(static_cast<std::uintptr_t>(m.lparam)),
                      plat::hiWord(static_cast<std::uintptr_t>(m.lparam)));
            return 0;
        case plat::WM_KEYUP:
            OnKeyUp(static_cast<unsigned>(m.wparam), plat::loWord(static_cast<std::uintptr_t>(m.lparam)),
                    plat::hiWord(static_cast<std::uintptr_t>(m.lparam)));
            return 0;
        case plat::WM_LBUTTONDOWN: OnLButtonDown(flags, point); return 0;
        case plat::WM_LBUTTONUP: OnLButtonUp(flags, point); return 0;
        case plat::WM_LBUTTONDBLCLK: OnLButtonDblClk(flags, point); return 0;
        case plat::WM_RBUTTONDOWN: OnRButtonDown(flags, point); return 0;
        case plat::WM_RBUTTONUP: OnRButtonUp(flags, point); return 0;
        case plat::WM_MOUSEMOVE: OnMouseMove(flags, point); return 0;
        // Wheel messages carry screen coordinates, unlike the other mouse messages, so the point
        // is converted. The cast to short keeps a delta of -120 negative.
        case plat::WM_MOUSEWHEEL:
            return OnMouseWheel(plat::keyFlagsFromWParam(m.wparam), static_cast<short>(plat::wheelDeltaFromWParam(m.wparam)),
                                screenToClient(point))
                       ? 1
                       : 0;
        case plat::WM_VSCROLL:
            OnVScroll(plat::loWord(m.wparam), static_cast<short>(plat::hiWord(m.wparam)), static_cast<plat::Handle>(m.lparam));
            return 0;
        case plat::WM_HSCROLL:
            OnHScroll(plat::loWord(m.wparam), static_cast<short>(plat::hiWord(m.wparam)), static_cast<plat::Handle>(m.lparam));
            return 0;
        // Losing the capture ends the drag; otherwise later moves would go on selecting with no
        // release to stop them.
        case plat::WM_CAPTURECHANGED:
            m_MouseMode = MOUSE_NOTHING;
            return 0;
    }
    return Window::handleMessage(m);
}
