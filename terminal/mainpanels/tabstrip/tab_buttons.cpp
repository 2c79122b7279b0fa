/*
 * Turns mouse presses on the strip's buttons into signals, and builds, draws and tears down the
 * items and categories behind them. A category owns its items, tools and panels through
 * unique_ptr, while the panels hold the same controls as children by plain pointer. Teardown
 * therefore detaches controls first, with a false argument that leaves their deletion to the
 * owner.
 */
#include "tabstrip/tab_buttons.h"

#include <algorithm>

namespace ui {

// ---- CTabButton -----------------------------------------------------------------------------

void CTabButton::OnLButtonDown(CTalvorMouseArgs& args) {
    // A pushed button ignores further presses, while OnLButtonUp has no such test and still
    // reports the release.
    if (!IsEnabled() || pressed) return;
    SetFocus();
    // Only the exact value 1 goes on: with other flag bits set the button has taken the focus but
    // raises no signal.
    if (args.keyFlags != 1) return;
    CTalvorArgs empty;
    // A slot may delete the button (a strip rebuilt from a click): the
    // press signal is raised only while the button still lives.
    std::weak_ptr<bool> alive = aliveToken;
    clickSignal.emit(this, empty);
    // The weak pointer is a local, so it can be asked even when the button is gone; reading a
    // member here first would touch freed memory.
    if (alive.expired()) return;
    pressSignal.emit(this, args);
}

void CTabButton::OnLButtonUp(CTalvorMouseArgs& args) {
    if (!IsEnabled()) return;
    if (args.keyFlags == 1) releaseSignal.emit(this, args);
}

void CTabButton::SetPushed(bool on) {
    SetCheck(on);
    if (!on) focused = 0;
}

// ---- CTabItem -------------------------------------------------------------------------------

CTabItem::CTabItem(std::uint16_t category, int id, const std::wstring& text, bool autoSize)
    : category(category), id(id), text(text), autoSize(autoSize) {
    typeName = L"TABITEM";
    caption = text;
    textColorNormal = kTabItemTextNormal;
    textColorHover = kTabItemTextHover;
    textColorDown = kTabItemTextPushed;
    SetHoverImage(FindSkinImage(L"TabCtl_ItemHover"));
    SetDownImage(FindSkinImage(L"TabCtl_ItemDown"));
    GetStyle()->anchor = kAnchorLeft | kAnchorTop;
}

CTabItem::~CTabItem() {
    if (parent) parent->RemoveControl(this, false);
}

void CTabItem::AddSubItem(int subId, const std::wstring& subText) {
    subItems.push_back(std::make_unique<CTabSubItem>(category, static_cast<std::uint16_t>(id),
                                                     static_cast<std::uint16_t>(subId), subText, false));
}

void CTabItem::AddSubItemSeparator() {
    subItems.push_back(
        std::make_unique<CTabSubItem>(category, static_cast<std::uint16_t>(id), 0xFFFF, std::wstring(), true));
}

void CTabItem::ClearSubItems() {
    currentSubItem = nullptr;
    subItems.clear();
}

CTabSubItem* CTabItem::FindSubItem(int subId) const {
    // An id of -1 becomes 65535, the id separators carry, which is why the loop skips separators.
    const auto wanted = static_cast<std::uint16_t>(subId);
    for (const auto& s : subItems) {
        if (!s->separator && s->id == wanted) return s.get();
    }
    return nullptr;
}

void CTabItem::MakeSeparator() {
    separator = true;
    hitTestable = 0;
    autoSize = false;
    width = 5;
    text.clear();
    caption.clear();
    SetHoverImage(nullptr);
    SetDownImage(nullptr);
    SetNormalImage(FindSkinImage(L"TabCtl_Spareter"));
}

void CTabItem::Paint(CTalvorPaintArgs& args) {
    if (subItems.empty() || id < 0) {
        CTalvorButtonEx::Paint(args);
        return;
    }
    // An item with a drop-down list keeps its right end for the marker:
    // the caption is centred in the rest.
    DrawImage(args.graphics, GetCurrentImage(), rect);
    plat::Rect textRect = rect;
    textRect.right -= kTabDropDownMarkerRoom;
    // The 2-pixel inset may not pass the right edge: an item 11 wide at 0 gets right 1 and left 1,
    // an empty rectangle instead of an inverted one.
    textRect.left = std::min(textRect.left + 2, textRect.right);
    DrawText(textRect, *this, args.graphics);
    if (plat::Canvas* g = args.graphics) {
        const plat::Color c = CurrentTextColor();
        const int cx = rect.right - 8;
        const int cy = rect.top + rect.height() / 2 - 1;
        // Rows 5, 3 and 1 pixels wide make a triangle pointing down. With rect.right at 180, cx is
        // 172 and the top row covers 170 to 175, inside the 10 pixels taken from the text.
        for (int row = 0; row < 3; ++row) g->fillRect(plat::Rect{cx - 2 + row, cy + row, cx + 3 - row, cy + row + 1}, c);
    }
    children.Paint(args);
}

// ---- CTabCategory ---------------------------------------------------------------------------

namespace {

std::unique_ptr<CTalvorPanel> tabstripMakeCategoryPanel() {
    auto panel = std::make_unique<CTabStripPanel>();
    panel->GetStyle()->name = L"CTabCategory::Items";
    panel->visible = 0;
    return panel;
}

}  // namespace

CTabCategory::CTabCategory(const std::wstring& text, std::uint16_t id, int editorWidth)
    : text(text), id(id), editorWidth(editorWidth) {
    typeName = L"TABCATEGORY";
    caption = text;
    textColorNormal = kTabCategoryTextNormal;
    textColorHover = kTabCategoryTextHover;
    textColorDown = kTabCategoryTextPushed;
    SetImages(L"TabCtl_CategoryNormal", L"TabCtl_CategoryHover", L"TabCtl_CategoryDown", L"");
    GetStyle()->anchor = kAnchorLeft | kAnchorTop;
    itemsPanel = tabstripMakeCategoryPanel();
    itemsPanel->GetStyle()->anchor = kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom;
    itemsPanel->GetStyle()->m0 = 101;
    itemsPanel->GetStyle()->m2 = editorWidth;
    // Without an editor width toolPanel stays null, so the destructor tests it before use;
    // itemsPanel is made in every case and is used untested.
    if (editorWidth > 0) {
        toolPanel = tabstripMakeCategoryPanel();
        toolPanel->GetStyle()->anchor = kAnchorTop | kAnchorRight | kAnchorBottom;
        toolPanel->GetStyle()->m2 = editorWidth;
    }
}

CTabCategory::~CTabCategory() {
    // Items and panels sit in other controls' child lists: they leave them
    // before they go, so no list deletes them a second time.
    itemsPanel->RemoveAllControls(false);
    if (toolPanel) toolPanel->RemoveAllControls(false);
    ClearItems();
    tools.clear();
    // Both panels are still alive here, as their unique_ptrs are released only after this body, so
    // they can still leave their parent's list.
    for (CTalvorPanel* p : {itemsPanel.get(), toolPanel.get()}) {
        if (p && p->parent) p->parent->RemoveControl(p, false);
    }
    if (parent) parent->RemoveControl(this, false);
}

CTabItem* CTabCategory::FindItem(int itemId) const {
    // Ids are compared by their low 16 bits, so 65537 finds the item with id 1. The first match
    // wins.
    const auto wanted = static_cast<std::uint16_t>(itemId);
    for (const auto& i : items) {
        if (!i->separator && static_cast<std::uint16_t>(i->id) == wanted) return i.get();
    }
    return nullptr;
}

CTabItem* CTabCategory::FindTool(int toolId) const {
    const auto wanted = static_cast<std::uint16_t>(toolId);
    for (const auto& t : tools) {
        if (static_cast<std::uint16_t>(t->id) == wanted) return t.get();
    }
    return nullptr;
}

int CTabCategory::IndexOf(const CTabItem* item) const {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].get() == item) return static_cast<int>(i);
    }
    return -1;
}

void CTabCategory::ClearItems() {
    // Detaching comes first, since the panel would otherwise keep pointers to the items deleted
    // below. The tools and their panel stay as they are.
    itemsPanel->RemoveAllControls(false);
    currentItem = nullptr;
    items.clear();
    overflowButton.reset();
    firstHidden = 0;
    measured = false;
}

}  // namespace ui
