/*
 * Keeps rows, a selection and a scroll window, and draws them into part of a host window. The
 * pop-up passes its messages to deal_Message, which moves curSel and top_ and invalidates the
 * host; the following WM_PAINT comes back through paint(). The visible rows run from top_ to
 * last_, where last_ is derived from top_, pageRows_ and the row count and has to be recomputed
 * after any of them changes. A click raises clicked, which the pop-up passes on as selected.
 */
#include "ui/qv_list_ctrl.h"

#include <algorithm>

#include "platform/text/text.h"
#include "platform/ui/canvas.h"
#include "platform/ui/message.h"

void CQvListCtrl::set_Rect(const plat::Rect& rect) {
    rect_ = rect;
    if (host && host->exists()) host->invalidate(rect_);
    calc_cellWidth();
    // Counts whole rows only: height 310 with a border of 5 and rows of 20 gives 300 / 20 = 15. A
    // change to rowHeight or the border takes effect here only on the next set_Rect.
    pageRows_ = rowHeight > 0 ? (rect_.height() - 2 * border()) / rowHeight : 0;
}

int CQvListCtrl::calc_cellWidth() {
    // With the default margins and border, a width of 240 leaves 240 - 10 - 5 - 5 = 220, or 208
    // when the right strip is reserved.
    cellWidth_ = rect_.width() - 2 * border() - (reserveRight ? reserveWidth : 0) - rightMargin - leftMargin;
    return cellWidth_;
}

void CQvListCtrl::add_Row(const ListRow& row) {
    rows_.push_back(row);
    // curSel starts at 0, so the first row added becomes the highlighted one; later additions
    // merely mark it again.
    if (curSel == 0) rows_[0].selected = 1;
    for (const ListCell& cell : row.cells)
        if (std::find(fonts_.begin(), fonts_.end(), cell.font) == fonts_.end()) fonts_.push_back(cell.font);
    // paint() fills a row background only if its colour is in brushes_, so both colours are
    // registered here.
    add_Brush(row.backColor);
    add_Brush(row.selBackColor);
    if (redrawOnAdd) invalidate();
}

std::string CQvListCtrl::get_cellText(int column) const {
    // curSel is public and may be 0 in an empty list, hence the check. An empty result can mean no
    // such cell as well as an empty cell.
    if (curSel < 0 || curSel >= get_rowCount()) return {};
    const ListRow& r = rows_[static_cast<std::size_t>(curSel)];
    if (column < 0 || static_cast<std::size_t>(column) >= r.cells.size()) return {};
    return r.cells[static_cast<std::size_t>(column)].text;
}

void CQvListCtrl::paint(plat::Canvas& canvas) {
    const int W = rect_.width();
    const int H = rect_.height();
    if (W <= 0 || H <= 0) return;
    const int b = border();
    const int r = reserveRight ? reserveWidth : 0;
    canvas.save();
    // From here on coordinates are relative to rect_, while hit_Test works in host coordinates.
    canvas.setViewportOrg({rect_.left, rect_.top});
    canvas.setBkMode(plat::BkMode::Transparent);
    if (brushes_.count(backColor)) canvas.fillRect({0, 0, W, H}, backColor);
    if (hasBorder) {
        canvas.setPen(plat::Pen{plat::PenStyle::Solid, static_cast<float>(b), borderColor});
        canvas.polyline({{0, 0}, {0, H}, {W, H}, {W, 0}, {0, 0}});
    }
    int y = b;
    for (int index = top_; index < get_rowCount(); ++index, y += rowHeight) {
        // A row that would be cut off is not drawn, which matches the whole-row count in
        // pageRows_.
        if (y + rowHeight > H - b) break;
        const ListRow& row = rows_[static_cast<std::size_t>(index)];
        if (row.selected) {
            if (brushes_.count(row.selBackColor)) canvas.fillRect({0, y, W - r - b, y + rowHeight}, row.selBackColor);
        } else if (brushes_.count(row.backColor)) {
            canvas.fillRect({b + leftMargin, y, cellWidth_, y + rowHeight}, row.backColor);
        }
        int x = b + leftMargin;
        for (const ListCell& cell : row.cells) {
            canvas.setTextColor(row.selected ? row.selTextColor : cell.textColor);
            canvas.setFont(cell.font);
            canvas.drawText(plat::text::fromGbk(cell.text), plat::Rect{x, y, x + cell.width, y + rowHeight}, cell.format);
            x += cell.width;
        }
    }
    canvas.restore();
}

// With top_ 10, 15 rows a page and 100 rows this gives 24; with 4 rows and top_ 0 it gives 3, and
// for an empty list -1.
void CQvListCtrl::update_lastIndex() { last_ = std::min(top_ + pageRows_ - 1, get_rowCount() - 1); }

// Walks the row bands downwards from the border. With rect_.top 0, border 5, rows of 20 and top_
// 3, y = 50 lies in the band 45 to 65 (k = 2), so the result is row 5. The border, the reserved
// strip and the blank space below the last row give -1.
int CQvListCtrl::hit_Test(plat::Point point) {
    update_lastIndex();
    const int b = border();
    const int r = reserveRight ? reserveWidth : 0;
    for (int index = top_, k = 0; index <= last_; ++index, ++k) {
        const plat::Rect band{rect_.left, rect_.top + b + k * rowHeight, rect_.right - r,
                              rect_.top + b + (k + 1) * rowHeight};
        if (band.contains(point)) return index;
    }
    return -1;
}

void CQvListCtrl::invalidate() {
    if (host && host->exists()) host->invalidate(rect_);
}

// Moves the highlight without scrolling; an index out of range changes nothing.
void CQvListCtrl::select_Row(int index) {
    if (index < 0 || index >= get_rowCount()) return;
    if (curSel >= 0 && curSel < get_rowCount()) rows_[static_cast<std::size_t>(curSel)].selected = 0;
    rows_[static_cast<std::size_t>(index)].selected = 1;
    curSel = index;
    invalidate();
}

bool CQvListCtrl::deal_Message(const plat::Message& msg, plat::Point client) {
    switch (msg.id) {
    case plat::WM_LBUTTONDOWN: {
        const int k = hit_Test(client);
        if (k == -1) break;
        if (k != curSel) select_Row(k);
        // Raised after the selection has moved, so a listener's get_cellText reads the clicked
        // row. It is raised for the current row too, since hovering has usually selected it
        // already.
        clicked();
        break;
    }
    case plat::WM_KEYDOWN: {
        if (rows_.empty()) break;
        const auto key = static_cast<int>(msg.wparam);
        if (key == plat::VK_DOWN) select_Next();
        else if (key == plat::VK_UP) select_Prev();
        else if (key == plat::VK_NEXT) page_Down();
        else if (key == plat::VK_PRIOR) page_Up();
        break;
    }
    case plat::WM_MOUSEMOVE: {
        // Windows can send WM_MOUSEMOVE while the pointer stands still. Without this test such a
        // message would pull a selection made by key or wheel back to the row under the pointer.
        if (client == lastPointer_) break;
        lastPointer_ = client;
        const int k = hit_Test(client);
        if (k != -1 && k != curSel) select_Row(k);
        break;
    }
    case plat::WM_MOUSEWHEEL:
        if (rows_.empty()) break;
        // One message moves one row, however large the delta.
        if (plat::wheelDeltaFromWParam(msg.wparam) > 0) select_Prev();
        else select_Next();
        break;
    default: break;
    }
    return true;
}

void CQvListCtrl::set_topIndex(int index) {
    // With 100 rows and 15 a page the highest top is 85, so 90 becomes 85. A list shorter than a
    // page gives a negative limit, which the outer max turns into 0. curSel is left alone and may
    // end up out of view.
    top_ = std::max(0, std::min(index, get_rowCount() - pageRows_));
    update_lastIndex();
    invalidate();
}

void CQvListCtrl::select_Next() {
    const int n = get_rowCount();
    if (n == 0 || curSel < 0 || curSel >= n || top_ >= n) return;
    rows_[static_cast<std::size_t>(curSel)].selected = 0;
    if (curSel < top_ || curSel > last_) {
        // The selection was scrolled out of view, so it re-enters at the bottom row instead of
        // moving by one.
        curSel = last_;
    } else {
        ++curSel;
        // Scrolls only when the page is full. last_ may be stale after add_Row: with last_ still 0
        // and 15 rows a page, moving to row 1 must not scroll. On a full page 0 to 14, moving to
        // 15 makes top_ 1.
        if (curSel > last_ && last_ + 1 < n && last_ - top_ + 1 >= pageRows_) top_ = std::min(top_ + 1, last_);
    }
    update_lastIndex();
    // On the final row the increment went one too far; this brings it back.
    curSel = std::min(curSel, last_);
    if (curSel >= 0) rows_[static_cast<std::size_t>(curSel)].selected = 1;
    invalidate();
}

void CQvListCtrl::select_Prev() {
    const int n = get_rowCount();
    if (n == 0 || curSel < 0 || curSel >= n || top_ < 0) return;
    // Scrolling first keeps the new row in view: with top_ and curSel both 5, both become 4. At
    // row 0 both reach -1 and are clamped to 0 below.
    if (curSel == top_) --top_;
    rows_[static_cast<std::size_t>(curSel)].selected = 0;
    curSel = (curSel < top_ || curSel > last_) ? top_ : curSel - 1;
    curSel = std::max(curSel, 0);
    top_ = std::max(top_, 0);
    rows_[static_cast<std::size_t>(curSel)].selected = 1;
    update_lastIndex();
    invalidate();
}

void CQvListCtrl::page_Down() {
    const int n = get_rowCount();
    if (n == 0 || curSel < 0 || curSel >= n) return;
    // The selected row becomes the top and the selection goes to the page's bottom, so pages
    // overlap by one row: from 0 to 14, then to 28 with top_ 14. Near the end of 100 rows, 90 goes
    // to 99 with top_ 85.
    top_ = curSel;
    rows_[static_cast<std::size_t>(curSel)].selected = 0;
    curSel += pageRows_ - 1;
    if (curSel >= n) {
        curSel = n - 1;
        top_ = std::max(0, n - pageRows_);
    }
    rows_[static_cast<std::size_t>(curSel)].selected = 1;
    update_lastIndex();
    invalidate();
}

void CQvListCtrl::page_Up() {
    const int n = get_rowCount();
    if (n == 0 || curSel < 0 || curSel >= n) return;
    rows_[static_cast<std::size_t>(curSel)].selected = 0;
    // Moves back by a page less one row and makes the target the top: 30 goes to 16, and 10 stops
    // at 0.
    curSel = std::max(0, curSel - pageRows_ + 1);
    rows_[static_cast<std::size_t>(curSel)].selected = 1;
    top_ = curSel;
    update_lastIndex();
    invalidate();
}

int CQvListCtrl::get_visibleSpan() {
    update_lastIndex();
    // One less than the number of visible rows: rows 0 to 14 give 14, an empty list -1.
    return last_ - top_;
}

// ---- The pop-up ----------------------------------------------------------------

CQvListCtrlDlg::CQvListCtrlDlg() {
    connection_ = list.clicked.connect([this] { selected(); });
}

CQvListCtrlDlg::~CQvListCtrlDlg() {
    // Cut before destroy(), so nothing raised while the window goes down reaches selected.
    connection_.disconnect();
    destroy();
}

bool CQvListCtrlDlg::create_Dialog(plat::Window* parent) {
    // The defaults give 15 * 20 + 2 * 5 = 310.
    const int height = list.popupRows * list.rowHeight + (list.hasBorder ? 2 * list.borderWidth : 0);
    if (!create(parent, plat::Rect::fromSize(0, 0, popupWidth, height),
                plat::ws::Popup | plat::ws::Frameless | plat::ws::Tool | plat::ws::NoActivate))
        return false;
    // The host is set before set_Rect so that the list can invalidate it. A WM_SIZE arriving
    // earlier finds host null, which set_Rect allows for.
    list.host = this;
    list.add_Brush(list.backColor);
    list.add_Brush(list.borderColor);
    list.set_Rect(clientRect());
    hide();
    return true;
}

plat::LResult CQvListCtrlDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
    case plat::WM_SIZE:
        list.set_Rect({0, 0, plat::loWord(static_cast<std::uintptr_t>(m.lparam)),
                       plat::hiWord(static_cast<std::uintptr_t>(m.lparam))});
        return 0;
    case plat::WM_PAINT: list.paint(*paintCanvas()); return 0;
    case plat::WM_ERASEBKGND: return 1;
    case plat::WM_LBUTTONDOWN:
    case plat::WM_MOUSEMOVE:
        list.deal_Message(m, plat::pointFromLParam(m.lparam));
        return 0;
    case plat::WM_MOUSEWHEEL:
    case plat::WM_KEYDOWN:
        // Key and wheel handling does not read the point, so an empty one will do.
        list.deal_Message(m, {});
        return 0;
    // Dropping these also means that the second press of a double click does not raise selected
    // again.
    case plat::WM_LBUTTONUP:
    case plat::WM_LBUTTONDBLCLK:
    case plat::WM_RBUTTONDOWN:
    case plat::WM_RBUTTONUP:
    case plat::WM_RBUTTONDBLCLK: return 0;
    default: return Window::handleMessage(m);
    }
}
