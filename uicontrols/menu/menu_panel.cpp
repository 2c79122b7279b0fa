/*
 * Builds, shows and runs skinned pop-up menus. Opening a panel measures its rows, fits it on the
 * screen, creates its window and paints it into a layered picture; a row with a submenu opens a
 * further panel when it becomes hot. The root panel holds the mouse capture and the focus, so it
 * takes the input and passes it on: mouse events to the item under the pointer, keys to the panel
 * whose keyboard flag is set. A choice or a cancel stores a result first and then ends the menu
 * through the root, which closes submenus before their parents and stops the modal loop.
 */
#include <algorithm>
#include <cwctype>

#include "draw_helpers.h"
#include "menu/menu.h"
#include "ui_messages.h"

namespace menu {

namespace {

constexpr plat::Argb kIconColumnColor = 0xFEBAC9F0;
constexpr plat::Argb kTextAreaColor = 0xFECED9F5;
constexpr plat::Argb kSeparatorColor = 0xFE667999;
constexpr plat::Argb kHotColor = 0xFE899BCB;

plat::Color colorOf(plat::Argb c) { return plat::rgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

}  // namespace


// ---- Items ------------------------------------------------------------------------------------------

CTalvorMenuItem::~CTalvorMenuItem() = default;

void CTalvorMenuItem::SetItem(int cmd, const std::wstring& t, const std::wstring& iconId) {
    command = cmd;
    text = t;
    if (!iconId.empty()) icon.SetImage(iconId, true);
}

// Measure and Draw both use this text, so the estimated width covers the shortcut suffix: "Open"
// with shortcut 'O' gives "Open(O)".
std::wstring CTalvorMenuItem::DisplayText() const {
    if (!shortcut) return text;
    return text + L"(" + std::wstring(1, shortcut) + L")";
}

void CTalvorMenuItem::Layout() {
    if (!icon.HasImage()) {
        icon.rect = {rect.left + 2, rect.top + 2, rect.left + kItemHeight - 2, rect.bottom - 2};
        return;
    }
    const plat::Size s = icon.GetImageSize();
    const int ix = rect.left + static_cast<int>(static_cast<unsigned>(kIconColumn - s.cx) / 2);
    const int iy = rect.top + (kItemHeight - s.cy) / 2;
    icon.rect = plat::Rect::fromSize(ix, iy, s.cx, s.cy);
}

void CTalvorMenuItem::Draw(plat::Canvas* g) const {
    if (!visible || !g) return;
    if (separator) {
        g->setPen(plat::Pen{plat::PenStyle::Solid, 1, colorOf(kSeparatorColor), 0xFE});
        g->line(rect.left, rect.top + 1, rect.right - 3, rect.top + 1);
        return;
    }
    if (hot) g->fillRectArgb(rect, kHotColor);
    icon.Draw(g);
    if (checked) {
        // A missing check-mark picture draws nothing.
        ui::DrawImageStretched(g, ui::FindSkinImage(L"MenuCheckMark"), rect.left + 6,
                               rect.top + (kItemHeight - 16) / 2, 16, 16);
    }
    plat::Color textColor = hot ? plat::rgb(0xFF, 0xFF, 0xFF) : plat::rgb(0x04, 0x1A, 0x43);
    plat::Color arrowColor = hot ? plat::rgb(0xFF, 0xFF, 0xFF) : plat::rgb(0x33, 0x33, 0x33);
    // Tested last, so that grey wins over the hot colours.
    if (!enabled) textColor = arrowColor = plat::rgb(0xA4, 0xA4, 0xA4);
    ui::StringFormat format;
    format.alignment = ui::StringAlignment::Near;
    format.lineAlignment = ui::StringAlignment::Center;
    const int left = rect.left + 35;
    ui::DrawString(g, DisplayText(), plat::Font{L"宋体", 12, plat::FW_NORMAL},
                   plat::Rect::fromSize(left, rect.top, rect.right - left, kItemHeight), format, textColor);
    if (subMenu) {
        const int m = rect.top + (kItemHeight - 8) / 2;
        g->save();
        g->setAntialias(true);
        g->setPen(plat::Pen{plat::PenStyle::Null});
        g->setBrush(plat::Brush{plat::BrushStyle::Solid, arrowColor, 0xFE});
        g->polygon({{rect.right - 13, m}, {rect.right - 9, m + 4}, {rect.right - 13, m + 8}});
        g->restore();
    }
}

// ---- Panels -----------------------------------------------------------------------------------------

CTalvorMenuPanel::CTalvorMenuPanel(plat::Window* owner, CTalvorMenuPanel* parent) : parentPanel(parent) {
    mode = 2;
    ownerWindow = owner;
}

// The window is destroyed here, while the items and this class's overrides still exist, because
// destroying it can send messages back to WindowProc.
CTalvorMenuPanel::~CTalvorMenuPanel() {
    hotItem = nullptr;
    DestroyWnd();
}

// The keys come in the order top-left, bottom-left, top-right, bottom-right, left, right, top,
// bottom, centre. A missing key becomes an empty text, which SetImage ignores, so the earlier
// picture stays.
void CTalvorMenuPanel::ApplySkin(int d, const std::vector<std::wstring>& keys) {
    depth = d;
    skinKeys = keys;
    auto key = [&](std::size_t i) { return i < keys.size() ? keys[i] : std::wstring(); };
    frameTL.SetImage(key(0), true);
    frameTR.SetImage(key(2), true);
    frameBL.SetImage(key(1), true);
    frameBR.SetImage(key(3), true);
    frameL.SetImage(key(4), true);
    frameR.SetImage(key(5), true);
    frameT.SetImage(key(6), true);
    frameB.SetImage(key(7), true);
    frameC.SetImage(key(8), true);
    // One width serves all four sides: a top-left picture 5 pixels wide gives a border of 5
    // everywhere.
    frameEdge = frameTL.HasImage() ? frameTL.GetImageSize().cx : 0;
}

void CTalvorMenuPanel::Measure() {
    if (items.empty()) {
        width = height = 0;
        return;
    }
    int h = 2 * frameEdge;
    int widest = 0;
    for (const auto& item : items) {
        if (!item->visible) continue;
        h += item->separator ? kSeparatorHeight : kItemHeight;
        int w = 0;
        // The text width is estimated, not measured: 6 pixels for a character code below 255, 12
        // for others. "Open(O)" has 7 narrow characters, so 42; with a frame edge of 5 the panel
        // becomes 42 + 10 + 72 = 124 wide.
        for (wchar_t c : item->DisplayText()) w += c < 255 ? 6 : 12;
        widest = std::max(widest, w);
    }
    height = h;
    width = widest + 2 * frameEdge + 72;
    fitWidth = width;
    fitHeight = height;
}

void CTalvorMenuPanel::FitOnScreen() {
    const auto screens = plat::Window::screens();
    int right = 1024, bottom = 768;
    if (screens.size() == 1) {
        right = screens[0].workArea.right;
        bottom = screens[0].workArea.bottom;
    } else if (!screens.empty()) {
        plat::Rect all;
        for (const auto& s : screens) all = all.unite(s.geometry);
        right = all.width();
        bottom = all.height();
    }
    // A submenu that would cross the bottom moves up until its rows end level with the row that
    // opened it. SetHot placed it one frame edge above that row, hence the two edges here: row top
    // 700 and edge 5 give y 695, and the new bottom is 705 plus the row height.
    if (y + height > bottom) y = depth != 0 ? y + 2 * frameEdge - height + kItemHeight : bottom - height;
    if (x + width > right) {
        // Flips a submenu to the parent's left. With the parent at x 100, 120 wide, and edges of
        // 5, SetHot asks for 214; a submenu 80 wide moves to 214 + 10 - 80 - 120 + 2 = 26 and ends
        // at 106, just over the parent's left frame.
        x = parentPanel ? x + 2 * frameEdge - width - parentPanel->width + 2 : right - width;
    }
    // Clamped last, so a panel larger than the screen keeps its top-left corner in view.
    x = std::max(0, x);
    y = std::max(0, y);
}

// Runs once the window exists and before it is shown. The row heights must add up as in Measure,
// or the last rows would run into the bottom frame.
void CTalvorMenuPanel::OnCreated() {
    const int e = frameEdge, w = width, h = height;
    int top = e;
    for (auto& item : items) {
        if (!item->visible) continue;
        if (item->separator) {
            item->rect = {e + kIconColumn, top, w - e, top + kSeparatorHeight};
            top += kSeparatorHeight;
        } else {
            item->rect = {e, top, w - e, top + kItemHeight};
            top += kItemHeight;
        }
        item->Layout();
    }
    if (frameTL.HasImage() || frameTR.HasImage() || frameBL.HasImage() || frameBR.HasImage()) {
        frameTL.rect = {0, 0, e, e};
        frameTR.rect = {w - e, 0, w, e};
        frameBL.rect = {0, h - e, e, h};
        frameBR.rect = {w - e, h - e, w, h};
    }
    if (frameL.HasImage() || frameR.HasImage() || frameT.HasImage() || frameB.HasImage()) {
        frameL.rect = {0, e, e, h - e};
        frameR.rect = {w - e, e, w, h - e};
        frameT.rect = {e, 0, w - e, e};
        frameB.rect = {e, h - e, w - e, h};
    }
    if (frameC.HasImage()) {
        const plat::Size s = frameC.GetImageSize();
        frameC.rect = plat::Rect::fromSize((w - s.cx) / 2, (h - s.cy) / 2, s.cx, s.cy);
    }
    Redraw();
}

// Paints the whole panel anew on a transparent picture and hands it over together with the
// position. Later layers cover earlier ones: background, frame, centre picture, rows.
void CTalvorMenuPanel::Redraw() {
    if (!HasWindow() || width <= 0 || height <= 0) return;
    plat::Image img(width, height);
    img.fill(0, 0);
    {
        // The enclosing block destroys the canvas, ending its work on the picture, before
        // updateLayered reads it.
        plat::Canvas c(img);
        const int e = frameEdge;
        c.fillRectArgb(plat::Rect::fromSize(e, e, kIconColumn, height - 2 * e), kIconColumnColor);
        c.fillRectArgb(plat::Rect::fromSize(e + kIconColumn, e, width - e - (e + kIconColumn), height - 2 * e),
                       kTextAreaColor);
        for (const CLocalPicBox* f : {&frameTL, &frameTR, &frameBL, &frameBR, &frameL, &frameR, &frameT, &frameB, &frameC})
            f->Draw(&c);
        for (const auto& item : items) item->Draw(&c);
    }
    Window()->updateLayered(img, {x, y});
}

// Keeps one hot row per panel and ties submenus to it: making a row hot opens its submenu, and
// cooling it closes that whole branch.
void CTalvorMenuPanel::SetHot(CTalvorMenuItem* item, bool on) {
    if (!item) return;
    // An unchanged state skips only the repaint. The code further down still runs, so a row
    // already hot can reopen a submenu that the left key closed.
    if (item->hot != on && item->ownerPanel) {
        CTalvorMenuPanel* panel = item->ownerPanel;
        if (on && panel->hotItem && panel->hotItem != item) panel->SetHot(panel->hotItem, false);
        panel->hotItem = on ? item : (panel->hotItem == item ? nullptr : panel->hotItem);
        item->hot = on;
        panel->Redraw();
    }
    if (item->separator) return;
    if (on && item->subMenu && !item->subMenu->IsOpen() && item->ownerPanel) {
        CTalvorMenuPanel* panel = item->ownerPanel;
        const plat::Point at{panel->x + item->rect.right - 1, panel->y + item->rect.top - panel->frameEdge};
        // Cleared before Open, which sets the submenu's own flag, so the keys then go to the new
        // panel.
        panel->keyboard = 0;
        item->subMenu->Open(panel->ownerWindow, false, at.x, at.y);
    }
    if (!on && item->subMenu) item->subMenu->CloseTree();
}

// The order matters: fitting needs the measured size, and creating the window lays out and paints
// with the final size and position. A modal call blocks until the menu has ended.
void CTalvorMenuPanel::Open(plat::Window* owner, bool modal, int ox, int oy) {
    ownerWindow = owner;
    x = ox;
    y = oy;
    hotItem = nullptr;
    Measure();
    FitOnScreen();
    keyboard = 1;
    if (modal) {
        RunModal();
    } else {
        RegisterWindowClass();
        closed = false;
        CreateWnd(false);
    }
}

void CTalvorMenuPanel::CloseTree() {
    for (auto& item : items) {
        if (item->subMenu && item->subMenu->IsOpen()) item->subMenu->CloseTree();
    }
    Close();
}

void CTalvorMenuPanel::Close() {
    // Open resets hotItem but not the item's hot flag, so the flag is cleared here; otherwise the
    // row would still look hot when the panel opens again.
    if (hotItem) SetHot(hotItem, false);
    keyboard = 0;
    CWin32BaseDlg::Close();
}

plat::Rect CTalvorMenuPanel::ScreenRect() const {
    return HasWindow() ? plat::Rect::fromSize(x, y, width, height) : plat::Rect{};
}

void CTalvorMenuPanel::ClearKeyboard() {
    keyboard = 0;
    for (auto& item : items) {
        if (item->subMenu && item->subMenu->IsOpen()) item->subMenu->ClearKeyboard();
    }
}

// Finds the item at a screen point and also acts on it: a selectable item becomes hot, which may
// open its submenu, and its panel takes the keys. Open submenus are searched before their parent
// because they can overlap it. A miss returns null and leaves the hot row as it was.
CTalvorMenuItem* CTalvorMenuPanel::HitTest(plat::Point screen) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        CTalvorMenuPanel* sub = (*it)->subMenu.get();
        if (sub && sub->IsOpen()) {
            if (CTalvorMenuItem* found = sub->HitTest(screen)) return found;
        }
    }
    if (!ScreenRect().contains(screen)) return nullptr;
    const plat::Point p{screen.x - x, screen.y - y};
    for (auto& item : items) {
        if (!item->visible || !item->rect.contains(p)) continue;
        // Must come before the flags change: opening a submenu gives it the keys, and the next two
        // steps take them back for this panel.
        if (item->Selectable() && item->ownerPanel) SetHot(item.get(), true);
        // The panel under the pointer takes the keys.
        Root()->ClearKeyboard();
        keyboard = 1;
        return item.get();
    }
    return nullptr;
}

CTalvorMenuPanel* CTalvorMenuPanel::FindKeyboardPanel() {
    if (keyboard) return this;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        CTalvorMenuPanel* sub = (*it)->subMenu.get();
        if (sub && sub->IsOpen()) {
            if (CTalvorMenuPanel* found = sub->FindKeyboardPanel()) return found;
        }
    }
    return nullptr;
}

CTalvorMenuPanel* CTalvorMenuPanel::Root() {
    CTalvorMenuPanel* p = this;
    while (p->parentPanel) p = p->parentPanel;
    return p;
}

void CTalvorMenuPanel::RunModal() {
    RegisterWindowClass();
    closed = false;
    CTalvorMenu* menu = CTalvorMenu::Current();
    if (!CreateWnd(true)) {
        if (menu) menu->tracking = 0;
        return;
    }
    plat::Window* w = Window();
    w->setFocus();
    w->setCapture();
    // Blocks in the platform's event loop until EndMenu; every click and
    // key of the program comes to this window meanwhile.
    if (menu && menu->tracking) w->runModalLoop();
    // Released only if still held here, since another window may have taken the capture during the
    // loop.
    if (plat::Window::capture() == w->handle()) plat::Window::releaseCapture();
    if (menu) menu->tracking = 0;
}

void CTalvorMenuPanel::EndMenu() {
    CTalvorMenuPanel* root = Root();
    plat::Window* w = root->Window();
    // Read before CloseTree destroys the window whose loop is asked about.
    const bool looping = w->inModalLoop();
    root->CloseTree();
    if (looping) w->endModalLoop(0);
    if (CTalvorMenu* menu = CTalvorMenu::Current()) menu->tracking = 0;
}

plat::LResult CTalvorMenuPanel::WindowProc(plat::Message& m) {
    // A capture of 0 means that no window took it over, as after a plain release, so that case
    // does not cancel the menu.
    if (m.id == plat::WM_CAPTURECHANGED && parentPanel == nullptr && HasWindow()) {
        // Someone took the mouse away: the menu ends as when it loses focus.
        if (CTalvorMenu* menu = CTalvorMenu::Current(); menu && menu->tracking && plat::Window::capture() != 0) {
            result = -1;
            EndMenu();
        }
        return 0;
    }
    return CWin32BaseDlg::WindowProc(m);
}

plat::LResult CTalvorMenuPanel::OnKeyDown(plat::Message& m) {
    CTalvorMenuPanel* panel = FindKeyboardPanel();
    return panel ? panel->HandleKey(static_cast<int>(m.wparam)) : -1;
}

bool CTalvorMenuPanel::FilterMouse(std::uint32_t id, plat::Point screen) {
    switch (id) {
        case plat::WM_LBUTTONDOWN:
        case plat::WM_RBUTTONDOWN:
            if (HitTest(screen)) {
                Window()->setCursor(plat::Cursor());
            } else {
                result = -1;
                EndMenu();
            }
            return true;
        case plat::WM_LBUTTONUP:
        case plat::WM_LBUTTONDBLCLK:
        case plat::WM_RBUTTONUP:
        case plat::WM_RBUTTONDBLCLK:
        case ui::WM_NCLBUTTONUP:
        case ui::WM_NCLBUTTONDBLCLK:
        case ui::WM_NCRBUTTONUP:
        case ui::WM_NCRBUTTONDBLCLK: {
            CTalvorMenuItem* item = HitTest(screen);
            if (item) {
                // A disabled item or one with a submenu swallows the release and keeps the menu
                // open.
                if (!item->enabled || item->subMenu) return true;
                result = item->command;
            } else {
                result = -1;
            }
            EndMenu();
            return true;
        }
        case plat::WM_MOUSEMOVE:
        case ui::WM_NCMOUSEMOVE:
        case plat::WM_MOUSELEAVE:
        case ui::WM_NCMOUSELEAVE:
            // Repeated events for a resting pointer are ignored, so they cannot take the selection
            // back from the keyboard.
            if (screen != lastMouse) {
                if (HitTest(screen)) {
                    Window()->setCursor(plat::Cursor());
                    cursorSet = true;
                } else if (cursorSet) {
                    cursorSet = false;
                }
                lastMouse = screen;
            }
            return true;
        default: return false;
    }
}

bool CTalvorMenuPanel::FilterMessage(plat::Message& m) {
    // Only the root panel filters: it holds the capture and the focus.
    if (parentPanel) return false;
    switch (m.id) {
        case plat::WM_KEYDOWN: {
            const plat::LResult r = OnKeyDown(m);
            // The key may have been handled by a submenu, which stores the result in itself.
            // Command 42 comes back as r = 42 and is copied to the root here; 1 means handled
            // without a choice, and -1 leaves the message to the default handling.
            if (r > 1) result = static_cast<int>(r);
            return r != -1;
        }
        case ui::WM_ACTIVATEAPP:
        case plat::WM_SYSKEYDOWN:
        case ui::WM_NCLBUTTONDOWN:
        case ui::WM_NCRBUTTONDOWN:
            result = -1;
            EndMenu();
            return true;
        default: break;
    }
    if ((m.id >= plat::WM_MOUSEMOVE && m.id <= plat::WM_MBUTTONDBLCLK) || m.id == plat::WM_MOUSELEAVE ||
        (m.id >= ui::WM_NCMOUSEMOVE && m.id <= ui::WM_NCRBUTTONDBLCLK) || m.id == ui::WM_NCMOUSELEAVE) {
        // Mouse positions are in the root window's client coordinates
        // (it holds the capture); the filter works in screen coordinates.
        const plat::Point screen = Window()->clientToScreen(plat::pointFromLParam(m.lparam));
        return FilterMouse(m.id, screen);
    }
    return false;
}

void CTalvorMenuPanel::SelectStep(int direction) {
    const int n = static_cast<int>(items.size());
    int hot = -1;
    for (int i = 0; i < n; ++i) {
        if (items[i].get() == hotItem) hot = i;
    }
    int i = hot + direction;
    // With 3 rows, down from row 2 gives 3 and wraps to 0; up from row 0 gives -1 and wraps to 2.
    // Without a hot row the start is -1, so down begins at 0 and up at 2.
    if (i < 0 || i >= n) i = direction > 0 ? 0 : n - 1;
    // Bounded, so the search ends with the selection unchanged when no row is selectable.
    for (int steps = 0; steps < n + 1; ++steps) {
        if (i < 0 || i >= n) i = 0;
        if (items[i]->Selectable()) {
            SetHot(items[i].get(), true);
            return;
        }
        i += direction;
        if (i < 0) i = 0;
    }
}

int CTalvorMenuPanel::HandleKey(int vk) {
    if (items.empty()) return -1;
    switch (vk) {
        case plat::VK_RETURN:
            if (!hotItem) return 1;
            {
                // Copied before EndMenu, because closing the panel resets hotItem.
                const int cmd = hotItem->command;
                result = cmd;
                EndMenu();
                return cmd;
            }
        case plat::VK_ESCAPE:
            result = -1;
            EndMenu();
            return 1;
        case plat::VK_LEFT:
            if (parentPanel) {
                // The parent takes the keys before this panel closes. Its row stays hot, so the
                // right key can reopen the submenu.
                parentPanel->keyboard = 1;
                CloseTree();
            }
            return 1;
        case plat::VK_RIGHT:
            if (hotItem) SetHot(hotItem, true);
            return 1;
        case plat::VK_UP: SelectStep(-1); return 1;
        case plat::VK_DOWN: SelectStep(1); return 1;
        default: break;
    }
    wchar_t letter = 0;
    if (vk >= 'a' && vk <= 'z') letter = static_cast<wchar_t>(vk - 'a' + 'A');
    if (vk >= 'A' && vk <= 'Z') letter = static_cast<wchar_t>(vk);
    if (!letter) return -1;
    // A letter makes its item hot and opens its submenu, if any, without running the command. When
    // several items share a letter, the last one stays hot.
    for (auto& item : items) {
        if (item->visible && item->enabled && static_cast<wchar_t>(std::towupper(item->shortcut)) == letter) SetHot(item.get(), true);
    }
    return 1;
}

}  // namespace menu
