/*
 * Builds and lays out a tab strip: a row of categories, a sub bar with the current category's
 * items and tools, and fixed window and navigation buttons. Categories, items and tools live in
 * unique_ptr lists and the panels only show them, so teardown takes them out before the panels are
 * deleted. They may be added before the window exists; CreateControls then attaches them. Changes
 * clear categoryWidthsValid or a category's measured flag, and LayoutCategories and LayoutItems
 * recompute what is marked stale. Clicks arrive through signals connected when each control is
 * made.
 */
#include "tabstrip/main_tab_ctrl_base.h"

#include <filesystem>

#include "draw_helpers.h"
#include "picture_box.h"
#include "qvutility.h"
#include "skin_images.h"
#include "tabstrip/tab_strip_layout.h"
#include "ui/font.h"
#include "ui/image.h"

namespace ui {

namespace {

// The strip's fixed window buttons: style name, (right offset, top, width,
// height), tooltip, caption.
struct TabstripWindowButton {
    const wchar_t* style;
    CTabButtonRect rect;
    const wchar_t* tooltip;
    const wchar_t* caption;
    const wchar_t* normal;
    const wchar_t* hover;
    const wchar_t* down;
};

// Rows stand in the order of the slots array in CreateControls, which stores button i through slot
// i, so a new row needs a slot at the same index. Offsets count from the right edge: close covers
// 4 to 38, restore starts at 38 and minimise at 72, so the three touch without overlapping.
constexpr TabstripWindowButton kTabstripWindowButtons[] = {
    {L"TalvorDialog::btnClose", {4, 0, 34, 22}, L"关闭", L"", L"TabCtl_CloseNormal", L"TabCtl_CloseHover",
     L"TabCtl_CloseDown"},
    {L"CTalvorMainTabCtrl::btnRestore", {38, 0, 34, 22}, L"还原", L"", L"TabCtl_RestoreNormal",
     L"TabCtl_RestoreHover", L"TabCtl_RestoreDown"},
    {L"CTalvorMainTabCtrl::btnMin", {72, 0, 34, 22}, L"最小化", L"", L"TabCtl_MinNormal", L"TabCtl_MinHover",
     L"TabCtl_MinDown"},
    {L"CTalvorMainTabCtrl::btnHelp", {114, 4, 18, 18}, L"", L"", L"TabCtl_HelpNormal", L"TabCtl_HelpHover",
     L"TabCtl_HelpDown"},
    {L"CTalvorMainTabCtrl::btnTrade", {140, 4, 77, 16}, L"", L"委托", L"TabCtl_TradeNormal", L"TabCtl_TradeHover",
     L"TabCtl_TradeHover"},
    {L"CTalvorMainTabCtrl::btnSuggest", {225, 4, 51, 16}, L"", L"", L"TabCtl_SuggestNormal",
     L"TabCtl_SuggestHover", L"TabCtl_SuggestDown"},
};

// The navigation buttons: style name, left offset, images.
struct TabstripNavButton {
    const wchar_t* style;
    int left;
    const wchar_t* normal;
    const wchar_t* hover;
    const wchar_t* down;
    const wchar_t* disabled;
};

// Paired by index with the nav array in CreateControls. The lefts step by 26, the width given to
// each button there, so the four sit side by side.
constexpr TabstripNavButton kTabstripNavButtons[] = {
    {L"CTalvorMainTabCtrl::btnReturn", 0, L"TabCtl_ReturnNormal", L"TabCtl_ReturnHover", L"TabCtl_ReturnDown",
     L"TabCtl_ReturnDisable"},
    {L"CTalvorMainTabCtrl::btnForward", 26, L"TabCtl_ForwardNormal", L"TabCtl_ForwardHover", L"TabCtl_ForwardDown",
     L"TabCtl_ForwardDisable"},
    {L"CTalvorMainTabCtrl::btnHistory", 52, L"TabCtl_HistoryNormal", L"TabCtl_HistoryHover", L"TabCtl_HistoryDown",
     L"TabCtl_HistoryDisable"},
    {L"CTalvorMainTabCtrl::btnHome", 78, L"TabCtl_HomeNormal", L"TabCtl_HomeHover", L"TabCtl_HomeDown", L""},
};

constexpr plat::Color kTabstripSubBarFill = 0xF1D7CB;
constexpr plat::Color kTabstripTradeText = 0xE8D2C4;

// Returns a panel that belongs to no parent yet; the caller must pass it to AddControl. The style
// is filled in first, so name, anchor and the four measures are in place when the panel joins its
// parent.
CTalvorPanel* tabstripNewPanel(const wchar_t* style, int anchor, int m0, int m1, int m2, int m3) {
    auto* p = new CTabStripPanel();
    CTalvorStyleBase* s = p->GetStyle();
    s->name = style;
    s->anchor = anchor;
    s->m0 = m0;
    s->m1 = m1;
    s->m2 = m2;
    s->m3 = m3;
    return p;
}

// Places the direct children again after the parent's size or a child's style fields have changed.
// Null is accepted because the panels exist only while the window does.
void tabstripRelayChildren(CTalvorControlBase* parent) {
    if (!parent) return;
    for (CTalvorControlBase* c : parent->children.children) {
        if (c) parent->LayoutChild(c);
    }
}

}  // namespace

CTalvorMainTabCtrlBase::CTalvorMainTabCtrlBase() { typeName = L"TALVOR_MAIN_TAB"; }

CTalvorMainTabCtrlBase::~CTalvorMainTabCtrlBase() {
    // The handler is usually the strip's owner and may be half gone by
    // now: the strip tells it nothing more.
    eventHandler = nullptr;
    destroy();
    history.clear();
    categories.clear();
}

// The host's own creation step comes first, since CreateControls adds children to it and reads the
// client size.
int CTalvorMainTabCtrlBase::OnCreated() {
    CTalvorControlHost::OnCreated();
    CreateControls();
    return 1;
}

plat::LResult CTalvorMainTabCtrlBase::handleMessage(plat::Message& m) {
    if (m.id == plat::WM_SIZE) {
        // The host has to take in the new size before SizeChanged runs, because the layout reads
        // rect.width() and the sub bar's rect.
        const plat::LResult r = CTalvorControlHost::handleMessage(m);
        SizeChanged();
        return r;
    }
    if (m.id == plat::WM_PAINT) {
        // PaintStrip draws the background and the children itself, so the message does not go on
        // to the host.
        PaintStrip();
        return 0;
    }
    if (m.id == plat::WM_DESTROY) {
        // From here MeasureText answers -1. The order matters: RemoveAll takes the categories out
        // of the panels while both still exist, and only then does DeleteAll delete the panels and
        // buttons. The raw pointers are cleared afterwards, so later calls find null and skip the
        // window's controls.
        hasMeasurer = false;
        RemoveAll();
        DropUncategorisedItem();
        categories.clear();
        children.OnHostDestroy();
        children.DeleteAll();
        logoButton = closeButton = restoreButton = minButton = helpButton = tradeButton = suggestButton = nullptr;
        backButton = forwardButton = historyButton = homeButton = nullptr;
        navigationPanel = categoryRow = subBar = nullptr;
        subBarPicture = nullptr;
        currentCategory = nullptr;
        tradeChannels.clear();
    }
    return CTalvorControlHost::handleMessage(m);
}

// Runs once the window exists and builds the controls in dependency order: pictures before the
// buttons that take them, the measurer before any width is computed, and panels before the
// categories that go into them.
void CTalvorMainTabCtrlBase::CreateControls() {
    // 1. The strip's pictures.
    EnsureSkin();
    SetHwnd(this);
    // 2. The measurer.
    hasMeasurer = true;
    dropDownMarkerWidth = MeasureText(dropDownMarker);
    SetActiveLook(true);

    // 3. Logo.
    logoButton = new CTalvorButtonEx();
    logoButton->GetStyle()->name = L"TalvorDialog::MainIcon";
    logoButton->SetImages(L"TabCtl_Logo", L"TabCtl_Logo", L"TabCtl_Logo", L"");
    logoButton->GetStyle()->anchor = kAnchorLeft | kAnchorTop;
    logoButton->GetStyle()->m2 = kTabLogoWidth;
    logoButton->GetStyle()->m3 = kTabLogoHeight;
    logoButton->clickSignal.connect(this, &CTalvorMainTabCtrlBase::OnFixedButtonClicked);
    AddControl(logoButton);

    // 4. Window buttons.
    CTalvorButtonEx** slots[] = {&closeButton, &restoreButton, &minButton, &helpButton, &tradeButton, &suggestButton};
    // One index walks the table and the slots array together, so both must have the same length.
    for (std::size_t i = 0; i < std::size(kTabstripWindowButtons); ++i) {
        const TabstripWindowButton& d = kTabstripWindowButtons[i];
        auto* b = new CTalvorButtonEx();
        CTalvorStyleBase* s = b->GetStyle();
        s->name = d.style;
        s->tooltip = d.tooltip;
        s->anchor = kAnchorTop | kAnchorRight;
        s->m0 = d.rect.offset;
        s->m1 = d.rect.top;
        s->m2 = d.rect.width;
        s->m3 = d.rect.height;
        b->caption = d.caption;
        b->SetImages(d.normal, d.hover, d.down, L"");
        b->textColorNormal = b->textColorHover = b->textColorDown = kTabstripTradeText;
        b->clickSignal.connect(this, &CTalvorMainTabCtrlBase::OnFixedButtonClicked);
        *slots[i] = b;
        AddControl(b);
    }
    // The table gives this button its restore pictures; this call switches to the maximise ones
    // when the window is not maximised, using a flag that may have been set before the button
    // existed.
    SetMaximized(maximized);

    // 5. Navigation panel and its buttons.
    navigationPanel = tabstripNewPanel(L"m_panelCategoryControlBtnsPanel", kAnchorLeft | kAnchorBottom, 0,
                                       kTabRowBottom, kTabNavWidth, kTabRowHeight);
    // Stays hidden until LayoutCategories has at least one category and so a position to give it.
    navigationPanel->visible = 0;
    AddControl(navigationPanel);
    CTalvorButtonEx** nav[] = {&backButton, &forwardButton, &historyButton, &homeButton};
    for (std::size_t i = 0; i < std::size(kTabstripNavButtons); ++i) {
        const TabstripNavButton& d = kTabstripNavButtons[i];
        auto* b = new CTalvorButtonEx();
        CTalvorStyleBase* s = b->GetStyle();
        s->name = d.style;
        s->anchor = kAnchorLeft | kAnchorBottom;
        s->m0 = d.left;
        s->m1 = 0;
        s->m2 = 26;
        s->m3 = 23;
        b->SetImages(d.normal, d.hover, d.down, d.disabled);
        b->clickSignal.connect(this, &CTalvorMainTabCtrlBase::OnFixedButtonClicked);
        *nav[i] = b;
        navigationPanel->AddControl(b);
    }

    // 6. Category row.
    categoryRow = tabstripNewPanel(L"panelAsk", kAnchorLeft | kAnchorBottom, kTabRowLeft, kTabRowBottom, 278,
                                   kTabRowHeight);
    AddControl(categoryRow);

    // 7. Sub bar with its picture.
    subBar = tabstripNewPanel(L"panelAsk", kAnchorLeft | kAnchorRight | kAnchorBottom, 1, 0, 1, kTabSubBarHeight);
    subBar->fill = 1;
    subBar->fillColor = kTabstripSubBarFill;
    AddControl(subBar);
    subBarPicture = new CTalvorPictureBox();
    subBarPicture->GetStyle()->name = L"CTalvorMainTabCtrl::SubTitle";
    subBarPicture->GetStyle()->anchor = kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom;
    subBarPicture->SetImage(std::wstring(L"TabCtl_SubBG"));
    subBarPicture->stretch = 1;
    subBar->AddControl(subBarPicture);

    // Categories added before the window existed join the new panels and
    // are measured again with the measurer.
    categoryWidthsValid = false;
    // Their earlier widths were computed from MeasureText's -1, which is why the cached sum was
    // invalidated just above. The panels receive plain pointers; ownership stays with the
    // categories list.
    for (const auto& c : categories) {
        categoryRow->AddControl(c.get());
        subBar->AddControl(c->itemsPanel.get());
        if (c->toolPanel) subBar->AddControl(c->toolPanel.get());
        // No null test on toolPanel is needed: NewToolButton refuses to make a tool for a category
        // without one, so the list is empty in that case.
        for (const auto& t : c->tools) c->toolPanel->AddControl(t.get());
    }

    // 8. Navigation buttons.
    UpdateNavigationButtons();
    const plat::Rect client = clientRect();
    // A window that already has a size is laid out now. The children are sized first, because
    // LayoutItems takes its room from the sub bar's rect. With a zero width the layout waits for
    // WM_SIZE.
    if (client.width() > 0) {
        rect = plat::Rect::fromSize(0, 0, client.width(), client.height());
        const plat::Point origin{0, 0};
        children.OnHostSize(client.width(), client.height(), &origin);
        SizeChanged();
    }
}

// One picture stands for the whole set: if it is found nothing is loaded, otherwise images.xml is
// read from the pixmaps folder under the program's root. AddCategory, AddItem and NewToolButton
// call this as well, because they can run before CreateControls.
void CTalvorMainTabCtrlBase::EnsureSkin() {
    // The strip's pictures live in the program's skin list; buttons take
    // their pictures when they are made, so whatever is added first loads it.
    if (FindSkinImage(L"TabCtl_ItemHover") != nullptr) return;
    const std::filesystem::path pixmaps = std::filesystem::path(CQvPathMgr::Instance().GetRootPath()) / "pixmaps";
    LoadSkinImagesAt(L"images.xml", pixmaps);
}

// LayoutCategories clears every category's measured flag, and without that LayoutItems would
// return at once and keep the old fit. Only the current category is fitted again here; the others
// stay marked for later. With no categories the flags do not matter.
void CTalvorMainTabCtrlBase::SizeChanged() {
    LayoutCategories();
    if (currentCategory) LayoutItems(currentCategory);
    tabstripRelayChildren(subBar);
    Repaint();
}

void CTalvorMainTabCtrlBase::PaintStrip() {
    plat::Canvas* g = paintCanvas();
    if (!g) return;
    const plat::Rect client = clientRect();
    // The band's two pieces hold no transparent pixels: they are tiled
    // straight onto the surface, the right piece at the right edge.
    const int rightWidth = frame.r ? frame.r->width() : 0;
    // The centre piece fills what the right piece leaves: with a client 1000 wide and a right
    // piece of 200, the centre is tiled over 0 to 800 and the right piece starts at 800. If the
    // right piece is missing, its width counts as 0 and the centre covers the whole band.
    if (frame.c) TileImage(frame.c.get(), client.height(), g, 0, 0, client.width() - rightWidth);
    if (frame.r) TileImage(frame.r.get(), client.height(), g, client.width() - rightWidth, 0, rightWidth);
    const plat::Rect clip = paintRect();
    CTalvorPaintArgs args(g, &clip);
    // Children are painted last so that they lie on top of the band.
    children.Paint(args);
}

// Gives the width in the default font, or -1 while there is no window. Callers add kTabTextPadding
// without testing for -1, so widths taken before creation are placeholders and have to be measured
// again.
int CTalvorMainTabCtrlBase::MeasureText(const std::wstring& text) const {
    if (!hasMeasurer) return -1;
    return plat::textExtent(DefaultFont(), text).cx;
}

// ---- Building ----------------------------------------------------------------------------------

CTabCategory* CTalvorMainTabCtrlBase::FindCategory(int id) const {
    // Ids are compared as 16-bit values, so -1 finds the category stored as 65535 and 65537 finds
    // the one stored as 1.
    const auto wanted = static_cast<std::uint16_t>(id);
    for (const auto& c : categories) {
        if (c->id == wanted) return c.get();
    }
    return nullptr;
}

CTabItem* CTalvorMainTabCtrlBase::FindItem(int category, int item) const {
    const CTabCategory* c = FindCategory(category);
    return c ? c->FindItem(item) : nullptr;
}

// Returns false and changes nothing when the id, cut to 16 bits, is already taken. The category
// enters the list before LayoutCategories runs, since that method measures and places what the
// list holds. Without a window the panel steps are skipped and CreateControls does them later.
bool CTalvorMainTabCtrlBase::AddCategory(int id, const std::wstring& text, int editorWidth) {
    EnsureSkin();
    if (FindCategory(id)) return false;
    auto owned = std::make_unique<CTabCategory>(text, static_cast<std::uint16_t>(id), editorWidth);
    CTabCategory* c = owned.get();
    c->clickSignal.connect(this, &CTalvorMainTabCtrlBase::OnCategoryClicked);
    categories.push_back(std::move(owned));
    if (categoryRow) categoryRow->AddControl(c);
    if (subBar) {
        subBar->AddControl(c->itemsPanel.get());
        if (c->toolPanel) subBar->AddControl(c->toolPanel.get());
    }
    categoryWidthsValid = false;
    LayoutCategories();
    return true;
}

bool CTalvorMainTabCtrlBase::AddItem(int item, int category, const std::wstring& text) {
    EnsureSkin();
    CTabCategory* c = FindCategory(category);
    if (!c || c->FindItem(item)) return false;
    // The last argument is true for items sized by their text: LayoutItems measures them again on
    // each fit, while separators and tool buttons, made with false, keep the width they were
    // given.
    auto owned = std::make_unique<CTabItem>(c->id, static_cast<std::uint16_t>(item), text, true);
    CTabItem* i = owned.get();
    i->clickSignal.connect(this, &CTalvorMainTabCtrlBase::OnItemClicked);
    i->releaseSignal.connect(this, &CTalvorMainTabCtrlBase::OnItemReleased);
    c->items.push_back(std::move(owned));
    // The first item added becomes the category's current one, so a category with selectable items
    // starts with a selection.
    if (!c->currentItem) SetCategoryCurrentItem(c, i);
    c->measured = false;
    LayoutItems(c);
    return true;
}

bool CTalvorMainTabCtrlBase::AddItemSeparater(int category) {
    EnsureSkin();
    CTabCategory* c = FindCategory(category);
    if (!c) return false;
    // The id 0xFFFF equals -1 in 16 bits, the value used for no item. Nothing is laid out here;
    // the cleared measured flag makes the next LayoutItems call place the separator.
    auto sep = std::make_unique<CTabItem>(c->id, 0xFFFF, std::wstring(), false);
    sep->MakeSeparator();
    c->items.push_back(std::move(sep));
    c->measured = false;
    return true;
}

bool CTalvorMainTabCtrlBase::AddSubItem(int category, int item, int subItem, const std::wstring& text) {
    CTabCategory* c = FindCategory(category);
    CTabItem* i = c ? c->FindItem(item) : nullptr;
    if (!i) return false;
    i->AddSubItem(subItem, text);
    // Only the first sub-item names the menu and becomes current, and it does not replace a
    // current sub-item that is already set. Later ones just join the list.
    if (i->subItems.size() == 1) {
        i->menuTitle = text;
        i->SetText(i->text);
        if (!i->currentSubItem) i->currentSubItem = i->subItems.front().get();
    }
    c->measured = false;
    LayoutItems(c);
    return true;
}

void CTalvorMainTabCtrlBase::SetItemText(int category, int item, const std::wstring& text) {
    CTabCategory* c = FindCategory(category);
    CTabItem* i = c ? c->FindItem(item) : nullptr;
    if (!i) return;
    i->menuTitle.clear();
    i->text = text;
    i->SetText(text);
    c->measured = false;
    LayoutItems(c);
}

void CTalvorMainTabCtrlBase::SetItemVisible(int category, int item, bool shown) {
    CTabCategory* c = FindCategory(category);
    CTabItem* i = c ? c->FindItem(item) : nullptr;
    if (!i) return;
    // Hiding the current item moves the selection first, while the item still counts as shown. The
    // replacement is the first other entry that is shown and not a separator: with 1 current, then
    // a separator, a hidden 3 and a shown 4, item 4 is selected.
    if (!shown && i == c->currentItem && !c->items.empty()) {
        CTabItem* next = i;
        for (const auto& other : c->items) {
            if (other.get() != i && !other->separator && other->shown) {
                next = other.get();
                break;
            }
        }
        Select(c->id, next->id, -1, 1);
    }
    i->shown = shown;
    c->measured = false;
    LayoutItems(c);
    Repaint();
}

int CTalvorMainTabCtrlBase::ShowUncategorcialItem(int category, int item, const std::wstring& text,
                                                  const std::wstring& /*text2*/) {
    // The current category is left only when no uncategorised label is up yet; otherwise the old
    // label is simply replaced by the new one.
    if (uncategorisedItem)
        DropUncategorisedItem();
    else
        ShowCategory(nullptr);
    auto* label = new CTabItem(static_cast<std::uint16_t>(category), static_cast<std::uint16_t>(item), text, true);
    // The label is a caption, not a button: it takes no mouse input and is fixed in the hover
    // state, which gives it the highlighted look.
    label->hitTestable = 0;
    label->state = CTalvorButtonEx::kHover;
    label->width = MeasureText(text);
    label->GetStyle()->m0 = kTabItemsLeft;
    label->GetStyle()->m1 = kTabItemTop;
    label->GetStyle()->m2 = label->width + kTabTextPadding;
    label->GetStyle()->m3 = kTabItemHeight;
    uncategorisedItem = label;
    if (subBar)
        subBar->AddControl(label);
    else
        uncategorisedOrphan.reset(label);
    // An empty text leaves no history entry. The -1 stands for no sub-item and the final 1 marks
    // the entry as uncategorised.
    if (!text.empty()) PushHistory(category, item, -1, text, 1);
    Repaint();
    return 1;
}

void CTalvorMainTabCtrlBase::DropUncategorisedItem() {
    CTabItem* old = uncategorisedItem;
    uncategorisedItem = nullptr;
    uncategorisedOrphan.reset();
    if (!old) return;
    if (old->parent) {
        old->SetVisible(false);
        old->parent->RemoveControl(old, true);
    }
}

bool CTalvorMainTabCtrlBase::AddToolButton(int button, int category, const std::wstring& text,
                                           const std::wstring& normal, const std::wstring& hover,
                                           const std::wstring& down, const std::wstring& disabled,
                                           const CTabButtonRect& r) {
    return NewToolButton(false, button, FindCategory(category), text, normal, hover, down, disabled, r) != nullptr;
}

CTabItemEx* CTalvorMainTabCtrlBase::AddDropDownButton(int button, int category, const std::wstring& text,
                                                      const std::wstring& menuText, const std::wstring& normal,
                                                      const std::wstring& hover, const std::wstring& down,
                                                      const std::wstring& disabled, const CTabButtonRect& r) {
    // The cast holds because passing true makes NewToolButton create a CTabItemEx, and a refused
    // button comes back as null, which the cast keeps.
    auto* d = static_cast<CTabItemEx*>(
        NewToolButton(true, button, FindCategory(category), text, normal, hover, down, disabled, r));
    if (d) d->menuText = menuText;
    return d;
}

CTabItem* CTalvorMainTabCtrlBase::NewToolButton(bool dropDown, int button, CTabCategory* c, const std::wstring& text,
                                                const std::wstring& normal, const std::wstring& hover,
                                                const std::wstring& down, const std::wstring& disabled,
                                                const CTabButtonRect& r) {
    // Nothing is made for an unknown category, one without a tool panel, or a button id the
    // category already has. Both public methods pass FindCategory's result straight in and rely on
    // this test.
    if (!c || !c->toolPanel || c->FindTool(button)) return nullptr;
    EnsureSkin();
    const auto id = static_cast<std::uint16_t>(button);
    std::unique_ptr<CTabItem> owned =
        dropDown ? std::make_unique<CTabItemEx>(c->id, id, text, false) : std::make_unique<CTabItem>(c->id, id, text, false);
    CTabItem* t = owned.get();
    // An empty name means no picture for that state, so the setter is not called at all.
    if (!normal.empty()) t->SetNormalImage(FindSkinImage(normal));
    if (!hover.empty()) t->SetHoverImage(FindSkinImage(hover));
    if (!down.empty()) t->SetDownImage(FindSkinImage(down));
    if (!disabled.empty()) t->SetDisabledImage(FindSkinImage(disabled));
    t->width = r.width;
    CTalvorStyleBase* s = t->GetStyle();
    // The anchor decides which edge r.offset counts from: the left one for a drop-down, the right
    // one for a plain button.
    s->anchor = dropDown ? (kAnchorLeft | kAnchorTop) : (kAnchorTop | kAnchorRight);
    s->m0 = r.offset;
    s->m1 = r.top;
    s->m2 = r.width;
    s->m3 = r.height;
    // A drop-down reacts to the release signal and a plain tool to the click signal, so the two
    // kinds go to different handlers.
    if (dropDown)
        t->releaseSignal.connect(this, &CTalvorMainTabCtrlBase::OnDropDownReleased);
    else
        t->clickSignal.connect(this, &CTalvorMainTabCtrlBase::OnToolClicked);
    c->tools.push_back(std::move(owned));
    c->toolPanel->AddControl(t);
    return t;
}

void CTalvorMainTabCtrlBase::ClearCategoryItems(int category) {
    CTabCategory* c = FindCategory(category);
    if (!c) return;
    c->ClearItems();
    Repaint();
}

// The items get only the room the tool panel leaves, so a new width means a new fit. With a sub
// bar ending at 1000, a width of 392 leaves 1000 - 100 - 392 = 508 for items and 580 leaves 320. A
// category that is not current is only marked stale.
void CTalvorMainTabCtrlBase::SetEditorWidth(CTabCategory* c, int width) {
    if (!c || !c->toolPanel) return;
    c->toolPanel->GetStyle()->anchor = kAnchorTop | kAnchorRight | kAnchorBottom;
    c->toolPanel->GetStyle()->m2 = width;
    c->editorWidth = width;
    c->measured = false;
    tabstripRelayChildren(subBar);
    if (c == currentCategory) LayoutItems(c);
    Repaint();
}

void CTalvorMainTabCtrlBase::CreateSelfBlockEditors(int category) {
    struct Tool {
        int id;
        const wchar_t* normal;
        const wchar_t* hover;
        CTabButtonRect rect;
    };
    // Offsets count from the panel's right edge and the spans must not overlap: 1 to 37, 37 to 73,
    // 73 to 109, 137 to 213, 215 to 272 and 273 to 330, all within the 580 set below.
    static constexpr Tool kTools[] = {
        {1, L"TabCtl_GraphNormal", L"TabCtl_GraphHover", {1, 4, 36, 22}},
        {2, L"TabCtl_MultNormal", L"TabCtl_MultHover", {37, 4, 36, 22}},
        {3, L"TabCtl_ListNormal", L"TabCtl_ListHover", {73, 4, 36, 22}},
        {4, L"TabCtl_SlfgrpNormal", L"TabCtl_SlfgrpHover", {137, 4, 76, 22}},
        {5, L"TabCtl_DeleteNormal", L"TabCtl_DeleteHover", {215, 4, 57, 22}},
        {6, L"TabCtl_AddNormal", L"TabCtl_AddHover", {273, 4, 57, 22}},
    };
    for (const Tool& t : kTools) AddToolButton(t.id, category, L"", t.normal, t.hover, t.hover, L"", t.rect);
    SetEditorWidth(FindCategory(category), 580);
}

// ---- Look ----------------------------------------------------------------------------------------

void CTalvorMainTabCtrlBase::SetMaximized(bool on) {
    // The flag is kept even without a button, and CreateControls applies it once the button is
    // made.
    maximized = on;
    if (!restoreButton) return;
    if (on)
        restoreButton->SetImages(L"TabCtl_RestoreNormal", L"TabCtl_RestoreHover", L"TabCtl_RestoreDown", L"");
    else
        restoreButton->SetImages(L"TabCtl_MaxNormal", L"TabCtl_MaxHover", L"TabCtl_MaxDown", L"");
}

void CTalvorMainTabCtrlBase::SetActiveLook(bool active) {
    activeLook = active;
    if (active)
        SetBackgroundImages(L"TabCtl_MenuBarR", L"TabCtl_MenuBarC");
    else
        SetBackgroundImages(L"TabCtl_MenuBarNoneR", L"TabCtl_MenuBarNoneC");
    // The pictures can be changed without a window; only the repaint needs one.
    if (exists()) Repaint();
}

void CTalvorMainTabCtrlBase::LoadLogoImage(const std::wstring& path) {
    if (path.empty() || !logoButton) return;
    std::error_code ec;
    const std::filesystem::path file(path);
    // The error_code forms report failure without throwing. An empty path, a missing file, a
    // directory or an unreadable picture each leaves the present logo in place.
    if (!std::filesystem::exists(file, ec) || std::filesystem::is_directory(file, ec)) return;
    const plat::Image picture = plat::Image::load(file);
    if (picture.isNull()) return;
    logoButton->SetNormalImage(&picture);
    logoButton->SetHoverImage(&picture);
    logoButton->SetDownImage(&picture);
}

// ---- Trade channels ------------------------------------------------------------------------------

bool CTalvorMainTabCtrlBase::AddTradeChannel(int id, const std::wstring& name) {
    for (const auto& ch : tradeChannels) {
        if (ch.id == id) return false;
    }
    tradeChannels.push_back({id, name, false});
    return true;
}

void CTalvorMainTabCtrlBase::ClearTradeChannels() { tradeChannels.clear(); }

void CTalvorMainTabCtrlBase::SelectTradeChannel(int id) {
    // The first pass clears the old selection and restores the default caption, the second selects
    // the new channel and shows its name. At most one channel is therefore selected, and an
    // unknown id leaves none selected with the default caption on the button.
    for (auto& ch : tradeChannels) {
        if (ch.selected) {
            ch.selected = false;
            if (tradeButton) tradeButton->SetText(L"委托");
        }
    }
    for (auto& ch : tradeChannels) {
        if (ch.id == id) {
            ch.selected = true;
            if (tradeButton) tradeButton->SetText(ch.name);
            break;
        }
    }
    Repaint();
}

// Returns 1 only for the selected channel. A known channel that is not selected also fills in name
// but returns 0, and an unknown id returns 0 with name untouched, so 0 alone does not tell these
// two apart.
int CTalvorMainTabCtrlBase::GetTradeChannelName(int id, std::wstring& name) const {
    for (const auto& ch : tradeChannels) {
        if (ch.id == id) {
            name = ch.name;
            return ch.selected ? 1 : 0;
        }
    }
    return 0;
}

// ---- Removing ----------------------------------------------------------------------------------------

void CTalvorMainTabCtrlBase::RemoveAll() {
    // The row lets go of the categories without deleting them, because the list cleared below owns
    // them. currentCategory is reset before that, so it never points at a deleted category.
    if (categoryRow) categoryRow->RemoveAllControls(false);
    currentCategory = nullptr;
    categories.clear();  // each category leaves the panels it sits in
    categoryWidthSum = 0;
    categoryWidthsValid = false;
    tradeChannels.clear();
    ClearHistory();
    Repaint();
}

// ---- Layout ------------------------------------------------------------------------------------------

void CTalvorMainTabCtrlBase::LayoutCategories() {
    // Text widths are measured only after the set of categories or the measurer has changed; a
    // plain resize reuses them and just distributes the row again.
    if (!categoryWidthsValid) {
        categoryWidthSum = 0;
        for (const auto& c : categories) {
            c->measuredWidth = MeasureText(c->text) + kTabTextPadding;
            categoryWidthSum += c->measuredWidth;
        }
        categoryWidthsValid = true;
    }
    if (categories.empty()) return;
    std::vector<int> measured;
    measured.reserve(categories.size());
    for (const auto& c : categories) measured.push_back(c->measuredWidth);
    // The layout works from the measured widths and the strip's width, and what it returns is what
    // gets used. The navigation panel takes its left position from the same result, so it follows
    // the row.
    const TabCategoryRowLayout row = LayoutTabCategoryRow(measured, rect.width());
    if (categoryRow) categoryRow->SetAnchor(kAnchorLeft | kAnchorBottom, kTabRowLeft, kTabRowBottom, row.rowWidth, kTabRowHeight);
    if (navigationPanel) {
        navigationPanel->SetAnchor(kAnchorLeft | kAnchorBottom, row.navigationLeft, kTabRowBottom, kTabNavWidth,
                                   kTabRowHeight);
    }
    // Each category starts where the one before it ends: widths 60, 70 and 50 give lefts 0, 60 and
    // 130.
    int x = 0;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        CTabCategory* c = categories[i].get();
        c->SetAnchor(kAnchorLeft | kAnchorTop, x, 0, row.widths[i], kTabRowHeight);
        x += row.widths[i];
        // The item fit depends on the strip's width, so it has to be computed again as well.
        c->measured = false;
    }
    if (categoryRow) tabstripRelayChildren(categoryRow);
    if (navigationPanel && !navigationPanel->visible) navigationPanel->SetVisible(true);
    Repaint();
}

void CTalvorMainTabCtrlBase::LayoutItems(CTabCategory* c) {
    // Returns early when the last fit still holds. Any change to items, texts or widths must clear
    // measured first, or it will not show.
    if (!c || c->measured || c->items.empty()) return;
    const int subBarRight = subBar ? subBar->rect.right : 0;
    const int room = subBarRight - 100 - c->editorWidth;
    // Without a window the sub bar's right edge counts as 0, so this is where early calls stop.
    // The measured flag stays false, and a later call with enough room does the work.
    if (room <= 0) return;
    std::vector<int> widths;
    std::vector<bool> shown;
    widths.reserve(c->items.size());
    shown.reserve(c->items.size());
    for (const auto& i : c->items) {
        if (i->autoSize) i->width = MeasureText(i->text) + kTabTextPadding;
        widths.push_back(i->width);
        shown.push_back(i->shown);
    }
    c->measured = true;
    const TabItemFit fit = FitTabItems(widths, shown, room);
    c->firstHidden = fit.firstHidden;
    CTalvorPanel* panel = c->itemsPanel.get();
    // The panel is emptied without deleting anything, since c->items and c->overflowButton own the
    // controls. Entries that no longer fit are thereby gone from view, and so is the overflow
    // button when it is not needed.
    panel->RemoveAllControls(false);
    int x = 0;
    // Entries from firstHidden on are left out, and hidden ones before it take no space: with
    // widths 50, 60 hidden and 70, the third starts at 50 plus kTabItemGap.
    for (int k = 0; k < fit.firstHidden; ++k) {
        CTabItem* i = c->items[static_cast<std::size_t>(k)].get();
        if (!i->shown) continue;
        i->GetStyle()->anchor = kAnchorLeft | kAnchorTop;
        i->GetStyle()->m0 = x;
        i->GetStyle()->m1 = kTabItemTop;
        i->GetStyle()->m2 = i->width;
        i->GetStyle()->m3 = kTabItemHeight;
        panel->AddControl(i);
        x += i->width + kTabItemGap;
    }
    if (fit.overflow) {
        // Made on first need and then kept, so its signal is connected once however often the
        // items are fitted.
        if (!c->overflowButton) {
            auto more = std::make_unique<CTabItem>(c->id, -1, L">>", false);
            more->GetStyle()->name = L"CTalvorMainTabCtrl::btnCopllese";
            more->width = kTabOverflowWidth;
            more->releaseSignal.connect(this, &CTalvorMainTabCtrlBase::OnOverflowReleased);
            c->overflowButton = std::move(more);
        }
        CTabItem* more = c->overflowButton.get();
        more->GetStyle()->m0 = x;
        more->GetStyle()->m1 = kTabItemTop;
        more->GetStyle()->m2 = kTabOverflowWidth;
        more->GetStyle()->m3 = kTabItemHeight;
        panel->AddControl(more);
        // Shows the button pressed when the selected item is among those it stands for: with
        // firstHidden 4, a current item at index 5 presses it and one at index 2 does not.
        more->SetPushed(c->currentItem && c->IndexOf(c->currentItem) >= c->firstHidden);
    }
    Repaint();
}

}  // namespace ui
