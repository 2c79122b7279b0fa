/*
 * Shows the store's conditions in three lists: the pending ones on one page, the triggered ones on
 * another, and the pending ones again in a modal prompt. The lists hold a row count but no data;
 * cell requests, clicks and commands fetch the records anew and use the row number as an index
 * into them. The row count therefore has to be kept in step: the pages recount when the store
 * signals a change or the page is shown, the prompt after its own deletions. A row may be gone by
 * the time it is asked for, so row numbers are checked before use.
 */
#include "ui/condition_pages.h"

#include "conditions/condition_mgr.h"
#include "facade/spot_trade_mgr.h"
#include "pages/condition_rows.h"
#include "ui/condition_dialog.h"
#include "ui/dialog_descriptions.h"
#include "ui/spot_look.h"
#include "ui/ui_messages.h"

namespace {

constexpr int kList = 3034;
// kPause and kDeleteAll have the same id. This works because no window here creates both buttons,
// and a command handler sees just those of its own window.
constexpr int kPause = 3013, kEdit = 3017, kDelete = 3025, kDeleteAll = 3013;
constexpr plat::Color kDeleteText = plat::rgb(255, 204, 204);
constexpr const wchar_t* kPromptText =
    L"  为了防止误触发，请检查以下各项“条件”单，要删除某项，点击其右侧的“删除”即可。";

// The store's records of one kind: pending (paused and running) or triggered.
std::vector<ConditionRec> conditionsOf(const CCondition_Mgr& store, bool triggered) {
    std::vector<ConditionRec> list;
    store.get_Conditions(triggered ? kConditionTriggered : kConditionRunning, list);
    return list;
}

// The cell of row `item`, read from the store at the time of asking.
void answerCell(const CCondition_Mgr& store, bool triggered, int name_ordertype, plat::NotifyListDispInfo& info) {
    const std::vector<ConditionRec> list = conditionsOf(store, triggered);
    // The row count can lag behind the store. With 3 records left, a request for row 3 ends here
    // and info.text stays as it was.
    if (info.iItem < 0 || static_cast<std::size_t>(info.iItem) >= list.size()) return;
    const ConditionRec& rec = list[static_cast<std::size_t>(info.iItem)];
    std::wstring text;
    // The condition's wording is built for column 1 alone; for other columns conditionCell gets an
    // empty string.
    if (info.iSubItem == 1) store.get_conditionText(text, rec, false);
    info.text = spot::conditionCell(triggered, rec, info.iSubItem, text, name_ordertype);
}

// Changes columns that already exist, so their order must match the one used when they were
// inserted. Inserting them again on a resize would duplicate them.
void setWidths(plat::ListView& list, const std::vector<spot::ColumnSpec>& columns) {
    for (std::size_t i = 0; i < columns.size(); ++i) list.setColumnWidth(static_cast<int>(i), columns[i].width);
}

// Keeps the list inside the page's frame: on a page of 800 by 400 the frame ends at 797 and 399,
// the list at 795 and 396.
plat::Rect listRect(plat::Size size) { return {4, spot::kListTop, size.cx - 5, size.cy - 4}; }

}  // namespace

// ---- "条件" ----------------------------------------------------------------------

CConditionsDlg::~CConditionsDlg() { changed_.disconnect(); }

void CConditionsDlg::build(plat::Size size) {
    using spot::kFilterHeight;
    using spot::kFilterTop;
    // The first frame added is the one layout() later resizes as number 0.
    addFrame({0, 0, size.cx - 3, size.cy - 1}, L"条件单");
    makeButton(pause_, kPause, {8, kFilterTop, 68, kFilterTop + kFilterHeight}, L"暂停");
    makeButton(edit_, kEdit, {72, kFilterTop, 132, kFilterTop + kFilterHeight}, L"修改");
    makeButton(delete_, kDelete, {136, kFilterTop, 196, kFilterTop + kFilterHeight}, L"删除");
    // With LVS_OWNERDATA the list stores no text. It asks for cells through LVN_GETDISPINFO, which
    // notify() answers.
    makeList(list_, kList, listRect(size), plat::LVS_OWNERDATA);
    setColumns(list_, spot::conditionColumns(false, list_.clientRect().width()));
    // The slot captures this, so the destructor has to disconnect it. Changes that come while the
    // page is hidden are skipped, because pageShown recounts anyway.
    changed_ = store_.changed([this] {
        if (exists() && isVisible()) recount();
    });
    recount();
}

void CConditionsDlg::layout(plat::Size size) {
    setFrame(0, {0, 0, size.cx - 3, size.cy - 1});
    list_.move(listRect(size));
    setWidths(list_, spot::conditionColumns(false, size.cx));
}

// Empty because the row count depends on the store alone, and the store's signal and pageShown
// already lead to recount().
void CConditionsDlg::refresh(int) {}
void CConditionsDlg::pageShown() { recount(); }

std::vector<ConditionRec> CConditionsDlg::pending() const { return conditionsOf(store_, false); }

// The redraw is needed even when the count stays the same: pausing one of 5 conditions leaves 5
// rows, but their cells may read differently.
void CConditionsDlg::recount() {
    list_.setItemCount(static_cast<int>(pending().size()));
    list_.redrawItems(0, list_.itemCount());
}

void CConditionsDlg::command(int id, int code) {
    if (code != plat::BN_CLICKED) return;
    // The selection and the records are taken together at the start, so the row numbers below all
    // refer to this one copy. It can be shorter than the list on screen, hence the checks against
    // its size.
    const std::vector<int> selected = list_.selectedItems();
    std::vector<ConditionRec> list = pending();
    auto refuse = [this](const wchar_t* text) { plat::messageBox(handle(), text, L"提示", plat::MB_OK); };
    switch (id) {
    case kPause: {
        if (selected.empty()) return refuse(L"请选中要暂停/启用的条件项！");
        // The button's caption decides the new state, and all selected rows get it, whatever state
        // they had. The caption is then changed to suit the state just set.
        const int state = spot::stateForPauseButton(pause_.text());
        pause_.setText(spot::pauseButtonCaption(state));
        for (int row : selected)
            if (static_cast<std::size_t>(row) < list.size()) list[static_cast<std::size_t>(row)].state = state;
        // The whole list goes back, unselected records included. It is a copy, so without this
        // call the new states would be lost.
        store_.update_Conditions(list);
        break;
    }
    case kEdit: {
        if (selected.empty()) return refuse(L"请选中要修改的条件项！");
        // With several rows selected, the first one is edited.
        if (static_cast<std::size_t>(selected.front()) >= list.size()) return;
        // The editor works on its own form and saves to the store itself, so its result is not
        // needed here.
        CSet_ConditionDlg editor(facade_, store_);
        editor.setRecord(list[static_cast<std::size_t>(selected.front())]);
        editor.runModal(this);
        break;
    }
    case kDelete: {
        if (selected.empty()) return refuse(L"请选中要删除的条件项！");
        // Ids are collected before anything is deleted. Row numbers would shift with each removal:
        // after row 1 goes, the old row 2 is row 1.
        std::vector<std::int32_t> ids;
        for (int row : selected)
            if (static_cast<std::size_t>(row) < list.size()) ids.push_back(list[static_cast<std::size_t>(row)].id);
        store_.delete_Conditions(ids);
        break;
    }
    default: break;
    }
}

plat::LResult CConditionsDlg::notify(int id, plat::NotifyHeader& header) {
    if (id != kList) return 0;
    if (header.code == plat::LVN_GETDISPINFO) {
        answerCell(store_, false, facade_ ? facade_->name_ordertype : -1,
                   reinterpret_cast<plat::NotifyListDispInfo&>(header));
    } else if (header.code == plat::NM_CLICK) {
        // The first selected row names what the button does next.
        const int row = list_.nextSelected(-1);
        const std::vector<ConditionRec> list = pending();
        if (row >= 0 && static_cast<std::size_t>(row) < list.size())
            pause_.setText(spot::pauseButtonCaption(list[static_cast<std::size_t>(row)].state));
    }
    return 0;
}

// ---- "已触发的条件" ----------------------------------------------------------------

CTriggered_Condition::~CTriggered_Condition() { changed_.disconnect(); }

void CTriggered_Condition::build(plat::Size size) {
    using spot::kFilterHeight;
    using spot::kFilterTop;
    addFrame({0, 0, size.cx - 3, size.cy - 1}, L"已触发的条件单");
    makeButton(deleteAll_, kDeleteAll, {8, kFilterTop, 88, kFilterTop + kFilterHeight}, L"全部删除");
    // Single selection is enough, because no command on this page acts on selected rows.
    makeList(list_, kList, listRect(size), plat::LVS_SINGLESEL | plat::LVS_OWNERDATA);
    setColumns(list_, spot::conditionColumns(true, list_.clientRect().width()));
    // Needs the same care as on the pending page: disconnected in the destructor, and silent while
    // hidden because pageShown catches up.
    changed_ = store_.changed([this] {
        if (exists() && isVisible()) recount();
    });
    recount();
}

void CTriggered_Condition::layout(plat::Size size) {
    setFrame(0, {0, 0, size.cx - 3, size.cy - 1});
    list_.move(listRect(size));
    setWidths(list_, spot::conditionColumns(true, size.cx));
}

void CTriggered_Condition::refresh(int) {}
void CTriggered_Condition::pageShown() { recount(); }

std::vector<ConditionRec> CTriggered_Condition::triggered() const { return conditionsOf(store_, true); }

void CTriggered_Condition::recount() {
    list_.setItemCount(static_cast<int>(triggered().size()));
    list_.redrawItems(0, list_.itemCount());
}

void CTriggered_Condition::command(int id, int code) {
    if (id != kDeleteAll || code != plat::BN_CLICKED) return;
    // The loop runs over a copy that lives until it ends, so deleting from the store does not
    // disturb it, even if a deletion triggers a recount on the way.
    for (const ConditionRec& rec : triggered()) store_.delete_Condition(rec.id);
}

plat::LResult CTriggered_Condition::notify(int id, plat::NotifyHeader& header) {
    if (id == kList && header.code == plat::LVN_GETDISPINFO)
        answerCell(store_, true, facade_ ? facade_->name_ordertype : -1,
                   reinterpret_cast<plat::NotifyListDispInfo&>(header));
    return 0;
}

// ---- The warning after a login -----------------------------------------------------

int CConditionPrompt_WarDlg::runModal(plat::Window* owner) {
    return doModal(owner, spot::dialogPixels(3052), L"条件单提示");
}

std::vector<ConditionRec> CConditionPrompt_WarDlg::pending() const { return conditionsOf(store_, false); }

bool CConditionPrompt_WarDlg::onInitDialog() {
    const plat::Rect c = clientRect();
    // The list leaves 44 pixels above for the prompt text and 44 below for the buttons. With a
    // bottom edge of 300 it ends at 256, and the buttons span 266 to 290.
    list_.create(*this, kList, {8, 44, c.right - 8, c.bottom - 44}, plat::LVS_REPORT | plat::LVS_OWNERDATA);
    list_.setFont(spot::look::uiFont());
    list_.setExtendedStyle(plat::LVS_EX_GRIDLINES | plat::LVS_EX_FULLROWSELECT);
    // Using the current column count as the position appends each column at the end.
    for (const spot::ColumnSpec& column : spot::promptColumns(list_.clientRect().width()))
        list_.insertColumn(list_.columnCount(), column.title, column.width, column.format);
    // This dialog does not listen to the store's signal, so it sets the count here and again after
    // its own deletions.
    list_.setItemCount(static_cast<int>(pending().size()));
    const int y = c.bottom - 34;
    auto button = [&](plat::Button& b, int id, int x, const wchar_t* text) {
        b.create(*this, id, {x, y, x + 80, y + 24}, id == plat::IDOK ? plat::BS_DEFPUSHBUTTON : plat::BS_PUSHBUTTON);
        b.setFont(spot::look::uiFont());
        b.setText(text);
    };
    button(deleteAll_, kDeleteAll, 8, L"全部删除");
    // Neither this button nor the next is handled in this class; their commands go to
    // Dialog::handleMessage.
    button(ok_, plat::IDOK, c.right - 176, L"确定");
    button(quit_, plat::IDCANCEL, c.right - 88, L"退出");
    spot::modalShown(*this);
    return true;
}

// Column 4 works as the row's delete button and acts at once, without asking. Clicks on other
// columns or outside the rows do nothing. The count is set again afterwards so that the deleted
// row disappears.
void CConditionPrompt_WarDlg::clickCell(int row, int column) {
    const std::vector<ConditionRec> list = pending();
    if (column != 4 || row < 0 || static_cast<std::size_t>(row) >= list.size()) return;
    store_.delete_Condition(list[static_cast<std::size_t>(row)].id);
    list_.setItemCount(static_cast<int>(pending().size()));
    list_.redrawItems(0, list_.itemCount());
}

void CConditionPrompt_WarDlg::paint() {
    plat::Canvas& c = *paintCanvas();
    c.fillRect(clientRect(), spot::look::kPanel);
    c.setFont(spot::look::uiFont());
    spot::look::label(c, {8, 8, clientRect().right - 8, 36}, kPromptText, spot::look::kPrompt);
}

plat::LResult CConditionPrompt_WarDlg::handleMessage(plat::Message& m) {
    switch (m.id) {
    case plat::WM_PAINT: paint(); return 0;
    // Returning 1 reports the background as erased. paint() fills the whole client area itself, so
    // a separate erase would just add flicker.
    case plat::WM_ERASEBKGND: return 1;
    case plat::WM_COMMAND:
        // The low 16 bits of wparam carry the control's id, the next 16 the notification code.
        if ((m.wparam & 0xFFFF) == kDeleteAll && ((m.wparam >> 16) & 0xFFFF) == plat::BN_CLICKED) {
            // pending() returns a copy, so the loop can delete from the store while it runs.
            for (const ConditionRec& rec : pending()) store_.delete_Condition(rec.id);
            list_.setItemCount(static_cast<int>(pending().size()));
            invalidate();
            return 0;
        }
        return Dialog::handleMessage(m);
    case plat::WM_NOTIFY: {
        auto* header = reinterpret_cast<plat::NotifyHeader*>(m.lparam);
        if (!header || header->idFrom != static_cast<std::uintptr_t>(kList)) return 0;
        if (header->code == plat::LVN_GETDISPINFO) {
            auto& info = *reinterpret_cast<plat::NotifyListDispInfo*>(header);
            const std::vector<ConditionRec> list = pending();
            // The same guard as in answerCell: a row that no longer exists gets no text.
            if (info.iItem < 0 || static_cast<std::size_t>(info.iItem) >= list.size()) return 0;
            std::wstring text;
            // The prompt shows the condition's wording in column 3, so it is built for that column
            // alone.
            if (info.iSubItem == 3) store_.get_conditionText(text, list[static_cast<std::size_t>(info.iItem)], true);
            info.text = spot::promptCell(list[static_cast<std::size_t>(info.iItem)], info.iSubItem, text);
        } else if (header->code == plat::NM_CUSTOMDRAW) {
            auto& draw = *reinterpret_cast<plat::NotifyListCustomDraw*>(header);
            // The delete colour goes to column 4, the one clickCell reacts to, and to existing
            // rows only. CDRF_NEWFONT below tells the list that the drawing attributes were
            // changed.
            if (draw.iSubItem != 4 || draw.dwItemSpec >= list_.itemCount()) return plat::CDRF_DODEFAULT;
            draw.clrText = kDeleteText;
            return plat::CDRF_NEWFONT;
        } else if (header->code == plat::NM_CLICK) {
            const auto& click = *reinterpret_cast<plat::NotifyItemActivate*>(header);
            clickCell(click.iItem, click.iSubItem);
        }
        return 0;
    }
    default: return Dialog::handleMessage(m);
    }
}
