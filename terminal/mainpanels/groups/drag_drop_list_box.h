#pragma once
// CDragAndDropListBox: an owner-drawn list box whose items the user
// reorders by dragging them with the left button and renames in place by
// clicking the selected item once more. It stores nothing itself: the
// owner hears of a drop through the move callback, before the item moves
// (and may refuse it), and of a finished rename through the edit
// callback. Selection changes reach the parent as LBN_SELCHANGE.
//
// While dragging, a dotted frame marks the item before which the dragged
// one will land (the last item's frame: after the last); held above or
// below the list, the pointer scrolls it, the faster the farther away.
//
// UI thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "ui/controls/list_box.h"
#include "ui/font.h"

namespace groups {

class CDragAndDropListBox : public plat::ListBox {
public:
    // (text, true when committed / false when cancelled)
    using EditCallback = std::function<void(const std::wstring&, bool)>;
    // (from, to; -1 = after the last item); false keeps the list as it is.
    using MoveCallback = std::function<bool(int, int)>;

    static constexpr std::uintptr_t kScrollDownTimer = 100;
    static constexpr std::uintptr_t kScrollUpTimer = 101;

    CDragAndDropListBox();
    ~CDragAndDropListBox() override;

    void set_EditCallback(EditCallback callback) { editCallback_ = std::move(callback); }
    void set_MoveCallback(MoveCallback callback) { moveCallback_ = std::move(callback); }
    // Opens the in-place editor over the selected item with its name (the
    // text before its last "("); nothing without a selection.
    void start_Edit();
    // Moves the drop mark to `target` (-1: after the last item).
    void show_DropMark(int target);
    // Moves item `from` before `to` (-1: to the end) keeping its item data,
    // selects it and tells the parent when it moved.
    void move_Item(int from, int to);

    int dragSource() const { return dragSource_; }
    int dropTarget() const { return dropTarget_; }
    bool dragging() const { return dragging_; }
    int scrollInterval() const { return scrollInterval_; }

    // The item whose item data equals this is drawn bold.
    std::int64_t m_nBoldItemData = -2;
    plat::Color m_clrText;
    plat::Color m_clrBackground;
    plat::Color m_clrSelectedText;
    plat::Color m_clrSelectedBackground;
    plat::Font m_font{L"宋体", 14, 500};

    plat::LResult handleMessage(plat::Message& m) override;
    void drawItem(plat::DrawItem& item) override;

protected:
    void onCreated() override;

private:
    void OnLButtonDown(plat::Point p);
    void OnMouseMove(plat::Point p, plat::WParam keys);
    void OnLButtonUp(plat::Point p);
    void OnScrollTimer(int step);
    void AutoScroll(int y);
    void StopScrolling();
    // The drop target one step further (+1 down, -1 up), kept between the
    // first item and "after the last".
    int SteppedTarget(int step) const;
    void NotifySelChange(bool post);

    int dragSource_ = -1;
    int dropTarget_ = -1;
    bool dragging_ = false;
    int scrollInterval_ = 0;
    int lastClicked_ = 0;
    EditCallback editCallback_;
    MoveCallback moveCallback_;
};

}  // namespace groups
