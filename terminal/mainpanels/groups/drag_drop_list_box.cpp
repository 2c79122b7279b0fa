/*
 * Turns raw mouse, timer and key messages into three gestures: selecting, dragging an item to a
 * new place, and clicking it again to rename it. A press records the held item, moves update the
 * drop target or start timed scrolling outside the list, and the release asks the owner and then
 * moves the item. The members dragSource_, dropTarget_ and dragging_ carry the gesture between
 * messages. In dragSource_ -1 means nothing is held, while in dropTarget_ during a drag it means
 * after the last item.
 */
#include "drag_drop_list_box.h"

#include <algorithm>
#include <cstdlib>

#include "group_rules.h"
#include "list_item_editor.h"
#include "ui/application.h"
#include "ui/controls/control.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/native_theme.h"

namespace groups {

CDragAndDropListBox::CDragAndDropListBox() {
    // The system's window background and its dark palette's text and
    // selection, so that the list sits in the dialog like every other list.
    const plat::NativeTheme theme = plat::currentNativeTheme();
    m_clrBackground = theme.base;
    m_clrText = theme.text;
    m_clrSelectedBackground = theme.highlight;
    m_clrSelectedText = theme.highlightedText;
}

// Destroying the window here, while the object is still of this class, lets messages sent during
// destruction reach these overrides and live members; from the base destructor they could not.
CDragAndDropListBox::~CDragAndDropListBox() { destroy(); }

void CDragAndDropListBox::onCreated() {
    plat::ListBox::onCreated();
    // With the default font height of 14 the rows become 14 * 3 / 2 = 21 high; abs gives a
    // negative font height the same result.
    setFont(m_font);
    // Every item is one line of the list font, half as high again. The line
    // is the font's character height: the face the list names has no extra
    // leading, and the fallback faces' leading would cost the list rows.
    setItemHeight(std::abs(m_font.height) * 3 / 2);
}

plat::LResult CDragAndDropListBox::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_LBUTTONDOWN: {
            // The base class handles the press first, so the selection and notification made by
            // OnLButtonDown come last.
            const plat::LResult r = plat::ListBox::handleMessage(m);
            OnLButtonDown(plat::pointFromLParam(m.lparam));
            return r;
        }
        case plat::WM_MOUSEMOVE:
            // While an item is held the selection stays on it.
            if (dragSource_ == -1) return plat::ListBox::handleMessage(m);
            OnMouseMove(plat::pointFromLParam(m.lparam), m.wparam);
            return 0;
        case plat::WM_LBUTTONUP:
            OnLButtonUp(plat::pointFromLParam(m.lparam));
            return plat::ListBox::handleMessage(m);
        case plat::WM_TIMER:
            if (m.wparam == kScrollDownTimer) OnScrollTimer(+1);
            else if (m.wparam == kScrollUpTimer) OnScrollTimer(-1);
            return plat::ListBox::handleMessage(m);
        case plat::WM_KEYDOWN: {
            const plat::LResult r = plat::ListBox::handleMessage(m);
            lastClicked_ = curSel();
            // The native list moves its selection after this handler: look
            // again once it has.
            plat::Application::postTask([h = handle()] {
                // The task holds the window handle, not `this`, because the list may be gone when
                // it runs; the cast gives null for anything that is not such a list.
                if (auto* list = dynamic_cast<CDragAndDropListBox*>(plat::Window::fromHandle(h)))
                    list->lastClicked_ = list->curSel();
            });
            return r;
        }
        default:
            return plat::ListBox::handleMessage(m);
    }
}

// Drops whatever an earlier gesture left behind before testing the hit, so a press on empty space
// holds nothing. lastClicked_ stays untouched here because the release still compares it with the
// selection.
void CDragAndDropListBox::OnLButtonDown(plat::Point p) {
    StopScrolling();
    dragSource_ = dropTarget_ = -1;
    dragging_ = false;
    if (!clientRect().contains(p)) return;
    const int hit = itemFromPoint(p);
    if (hit < 0) return;
    dragSource_ = dropTarget_ = hit;
    setCurSel(hit);
    NotifySelChange(true);
}

void CDragAndDropListBox::OnMouseMove(plat::Point p, plat::WParam keys) {
    if (!(keys & plat::MK_LBUTTON)) return;
    if (!dragging_) {
        // Capture keeps the moves and the release coming once the pointer leaves the list. There
        // is no distance threshold: the first move with the button down already counts as a drag.
        setCapture();
        dragging_ = true;
    }
    if (!clientRect().contains(p)) {
        AutoScroll(p.y);
        return;
    }
    const int target = itemFromPoint(p);  // -1: the empty space below the last item
    StopScrolling();
    if (target != dropTarget_) show_DropMark(target);
}

// Starts or retunes the scrolling for a pointer outside the client area. Beside the list, with y
// between 0 and the height, scrolling stops and the mark stays where it was.
void CDragAndDropListBox::AutoScroll(int y) {
    const int h = clientRect().height();
    int distance = 0;
    int step = 0;
    std::uintptr_t timer = 0;
    if (y > h) {
        distance = y - h;
        step = +1;
        timer = kScrollDownTimer;
    } else if (y < 0) {
        distance = -y;
        step = -1;
        timer = kScrollUpTimer;
    } else {
        StopScrolling();
        return;
    }
    const int interval = AutoScrollInterval(distance, itemHeight());
    // An unchanged interval leaves the running timer alone; otherwise each small pointer move
    // would restart it and scroll an extra step.
    if (interval == scrollInterval_) return;
    scrollInterval_ = interval;
    killTimer(step > 0 ? kScrollUpTimer : kScrollDownTimer);
    setTimer(timer, static_cast<unsigned>(interval));
    // The first step is taken at once; the timer brings the later ones.
    show_DropMark(SteppedTarget(step));
    setTopIndex(std::max(0, topIndex() + step));
}

void CDragAndDropListBox::OnScrollTimer(int step) {
    show_DropMark(SteppedTarget(step));
    setTopIndex(std::max(0, topIndex() + step));
}

// The interval must go back to 0 with the timers, or leaving the list again at the same distance
// would look unchanged in AutoScroll and set no timer.
void CDragAndDropListBox::StopScrolling() {
    killTimer(kScrollDownTimer);
    killTimer(kScrollUpTimer);
    scrollInterval_ = 0;
}

// With 5 items, going down leads from 3 to 4, then to -1, and stays there; going up leads from -1
// to 4 and stops at 0.
int CDragAndDropListBox::SteppedTarget(int step) const {
    const int n = count();
    if (n == 0) return -1;
    if (step > 0) return dropTarget_ == -1 || dropTarget_ + 1 >= n ? -1 : dropTarget_ + 1;
    return dropTarget_ == -1 ? n - 1 : std::max(0, dropTarget_ - 1);
}

void CDragAndDropListBox::show_DropMark(int target) {
    dropTarget_ = target;
    // The mark is painted with the items; repainting the list moves it.
    invalidate();
}

void CDragAndDropListBox::OnLButtonUp(plat::Point p) {
    if (dragSource_ != -1 && dragging_) {
        StopScrolling();
        dragging_ = false;
        if (plat::Window::capture() == handle()) plat::Window::releaseCapture();
        const int from = dragSource_;
        const int to = dropTarget_;
        // Cleared before the callback runs, so that anything it triggers finds no drag in
        // progress. The callback is also asked when from equals to; a release outside the list
        // skips it.
        dragSource_ = dropTarget_ = -1;
        if (clientRect().contains(p) && (!moveCallback_ || moveCallback_(from, to))) move_Item(from, to);
        else invalidate(true);  // takes the mark away
    }
    dragSource_ = dropTarget_ = -1;
    const int s = curSel();
    // The editor opens when the release lies on the selected item and its index is the one
    // remembered from the last release or key press.
    if (s >= 0 && itemRect(s).contains(p) && lastClicked_ == s) start_Edit();
    lastClicked_ = s;
}

void CDragAndDropListBox::move_Item(int from, int to) {
    const int n = count();
    if (from < 0 || from >= n || to >= n || from == to) {
        invalidate(true);
        return;
    }
    // Text and data are read first because deleting the item discards them.
    const std::wstring itemText = text(from);
    const std::uintptr_t data = itemData(from);
    const int top = topIndex();
    int at = to;
    if (to != -1 && from < to) {
        // Inserting before deleting shifts the copy back by one: from 1 to 3, it goes in at 4 and
        // ends at 3, which is why `at` can stay equal to `to`.
        insertString(to + 1, itemText);
        setItemData(to + 1, data);
        deleteString(from);
    } else {
        deleteString(from);
        at = insertString(to, itemText);
        setItemData(at, data);
    }
    setCurSel(at);
    setTopIndex(top);
    invalidate(true);
    NotifySelChange(false);
}

void CDragAndDropListBox::start_Edit() {
    const int s = curSel();
    // The editor gets its own copy of the callback, so a later set_EditCallback does not affect a
    // rename already open.
    auto* editor = new shell::CLBEditorWnd(this, [callback = editCallback_](const std::wstring& text, int committed) {
        if (callback) callback(text, committed != 0);
    });
    // Without a selection the editor deletes itself at once.
    editor->StartEdit(s, GroupNameOfItem(text(s)));
}

// Posting lets the press finish before the parent reacts; sending makes the parent react before
// move_Item returns.
void CDragAndDropListBox::NotifySelChange(bool post) {
    plat::Window* owner = parent();
    if (!owner) return;
    const plat::WParam w = plat::makeCommandWParam(id(), plat::LBN_SELCHANGE);
    const plat::LParam l = static_cast<plat::LParam>(handle());
    if (post) plat::post(owner->handle(), plat::WM_COMMAND, w, l);
    else plat::send(owner->handle(), plat::WM_COMMAND, w, l);
}

void CDragAndDropListBox::drawItem(plat::DrawItem& item) {
    if (item.itemId < 0 || !item.canvas) return;
    plat::Canvas& c = *item.canvas;
    c.save();
    const bool selected = item.itemState & plat::ODS_SELECTED;
    c.fillRect(item.rcItem, selected ? m_clrSelectedBackground : m_clrBackground);
    c.setTextColor(selected ? m_clrSelectedText : m_clrText);
    c.setBkMode(plat::BkMode::Transparent);
    plat::Font font = m_font;
    // Just the low 32 bits are compared, so an id stored sign-extended or zero-extended matches
    // alike: -2 equals 0xFFFFFFFE.
    if (static_cast<std::uint32_t>(item.itemData) == static_cast<std::uint32_t>(m_nBoldItemData)) font.weight = 600;
    c.setFont(font);
    plat::Rect r = item.rcItem;
    r.left += 5;
    c.drawText(text(item.itemId), r, plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_NOPREFIX);
    // No frame shows while the target is the held item itself. A target of -1 has no row of its
    // own, so the last item carries the frame.
    if (dragging_ && dropTarget_ != dragSource_ &&
        (dropTarget_ == item.itemId || (dropTarget_ == -1 && item.itemId == count() - 1))) {
        c.setPen(plat::Pen{plat::PenStyle::Dot, 1, selected ? m_clrSelectedText : m_clrText});
        c.setBrush(plat::Brush{plat::BrushStyle::Null});
        c.rectangle(item.rcItem.inflate(-1, -1));
    }
    c.restore();
}

}  // namespace groups
