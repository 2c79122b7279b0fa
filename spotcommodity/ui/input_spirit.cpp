/*
 * Joins an edit and a drop-down list into one price field. The edit passes its messages to
 * deal_Message before handling them itself, and a click opens the list; the list's signal then
 * brings the chosen row back through on_listSelected, which writes its text and closes the list.
 * dropped_ follows show_List and hide_List.
 */
#include "ui/input_spirit.h"

#include "panel/price_input_rules.h"
#include "platform/text/text.h"
#include "platform/ui/canvas.h"
#include "platform/ui/message.h"

plat::LResult CInputSpiritEdit::handleMessage(plat::Message& m) {
    // A refused character ends here and never reaches the edit. Only typed characters are tested,
    // so setText can still write names and the prompt.
    if (m.id == plat::WM_CHAR && numericOnly && !spot::priceInputAccepts(static_cast<wchar_t>(m.wparam))) return 0;
    if (m.id == plat::WM_LBUTTONDOWN && spirit) spirit->show_List();
    // A leave message comes only after it was asked for and uses up the request, so each move
    // renews it.
    if (m.id == plat::WM_MOUSEMOVE) trackMouseLeave();
    if (spirit) spirit->deal_Message(m);
    return Edit::handleMessage(m);
}

CInputSpirit::CInputSpirit() : dropList(std::make_unique<CQvListCtrlDlg>()) { edit_.spirit = this; }

CInputSpirit::~CInputSpirit() {
    // The slot captures this, so it is cut off before the list goes; edit_ outlives this body and
    // must not call back into a half-destroyed object.
    connection_.disconnect();
    dropList.reset();
    edit_.spirit = nullptr;
}

bool CInputSpirit::create_Spirit(plat::Window* parent) {
    parent_ = parent;
    // Uses the rectangle stored by set_Rect, which therefore has to be called first for the box to
    // get its place.
    if (!parent || !edit_.create(*parent, kEditId, rect_)) return false;
    edit_.numericOnly = true;
    edit_.setFont(editFont);
    edit_.setFocus();
    edit_.setText(L"输入代码、拼音、简称");
    if (!dropList) return true;
    dropList->list.reserveRight = listReserve;
    dropList->create_Dialog(parent);
    connection_ = dropList->selected.connect([this] { on_listSelected(); });
    return true;
}

void CInputSpirit::add_Item(const std::string& gbk_text) {
    if (!dropList) return;
    ListRow row;
    row.backColor = itemBackColor;
    row.selBackColor = itemSelBackColor;
    row.selTextColor = itemSelTextColor;
    ListCell cell;
    // Cuts at the first NUL; without one, find returns npos and substr keeps the whole text.
    const std::string text = gbk_text.substr(0, gbk_text.find('\0'));
    // The limit counts GBK bytes, not characters: 128 two-byte characters make 256 bytes and pass,
    // 129 make 258 and are replaced.
    cell.text = text.size() < 257 ? text : std::string("\xD4\xBD\xBD\xE7");  // "越界"
    cell.textColor = itemTextColor;
    cell.format = plat::DT_VCENTER | plat::DT_SINGLELINE;
    cell.width = dropList->list.calc_cellWidth();
    cell.font = itemFont;
    row.cells.push_back(cell);
    dropList->list.add_Row(row);
}

void CInputSpirit::deal_Message(const plat::Message& m) {
    if (!dropList || !dropList->exists()) return;
    switch (m.id) {
    case plat::WM_MOUSELEAVE:
        // Moving from the box onto the list also counts as leaving the box, so the cursor's
        // position decides.
        if (dropList->isVisible() &&
            !spot::dropKeepsOpen(dropList->windowRect(), rect_.height(), plat::Window::cursorPos()))
            hide_List();
        break;
    case plat::WM_MOUSEMOVE: {
        // The drop-down reads the point in its own client coordinates.
        const plat::Point screen = edit_.clientToScreen(plat::pointFromLParam(m.lparam));
        plat::post(dropList->handle(), plat::WM_MOUSEMOVE, m.wparam,
                   plat::pointToLParam(dropList->screenToClient(screen)));
        break;
    }
    // Wheel messages already carry screen coordinates, so the point needs no conversion.
    case plat::WM_MOUSEWHEEL: plat::post(dropList->handle(), plat::WM_MOUSEWHEEL, m.wparam, m.lparam); break;
    default: break;
    }
}

void CInputSpirit::set_Rect(const plat::Rect& rect) {
    rect_ = rect;
    if (edit_.exists()) edit_.move(rect);
}

std::string CInputSpirit::get_selectedText() const { return dropList ? dropList->get_selectedText(0) : std::string(); }

void CInputSpirit::show_List() {
    if (!dropList || !dropList->exists()) return;
    const plat::Rect box = edit_.windowRect();
    dropList->place(spot::priceDropRect(box, listHeight, dropAbove));
    dropList->show(plat::ShowCommand::ShowNoActivate);
    dropped_ = true;
}

void CInputSpirit::hide_List() {
    dropped_ = false;
    if (dropList && dropList->exists()) dropList->hide();
}

void CInputSpirit::on_listSelected() {
    // Raised before the text changes: a slot still finds the old text in the box and must read the
    // choice from the list.
    selected();
    edit_.setText(plat::text::fromGbk(get_selectedText()));
    edit_.setSel(-1, -1);
    const int end = static_cast<int>(edit_.text().size());
    edit_.setSel(end, end);
    hide_List();
}

void CInputSpirit::set_curSel(int index) {
    if (!dropList) return;
    CQvListCtrl& list = dropList->list;
    bool raise = false;
    spot::priceChoiceRow(index, list.get_rowCount(), list.curSel, raise);
    if (raise) {
        list.select_Row(index);
        list.clicked();
    }
    // Written even when no row was raised, so choosing again replaces what was typed over it.
    edit_.setText(plat::text::fromGbk(get_selectedText()));
}
