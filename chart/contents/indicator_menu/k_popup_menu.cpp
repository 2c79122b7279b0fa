/*
 * Shows a plat::Menu whose items are painted here in the chart's font and colours. The hook set by
 * register_ChartPopupMenu builds a menu for one call, fills it and tracks it. TrackPopupMenu hands
 * this object to the menu as its owner-draw handler; the private callbacks then translate the
 * window layer's structures for MeasureItem and DrawItem, which share font_ so that sizes and
 * painting agree.
 */
#include "k_popup_menu.h"

#include <algorithm>
#include <cwchar>

#include "chart/kline/kline_block_hooks.h"
#include "qvutility.h"
#include "theme.h"
#include "ui/canvas.h"
#include "ui/window.h"

namespace {

// Colours are written blue, green, red from the high byte down: 0xF99739 has blue F9, green 97 and
// red 39.
constexpr plat::Color kPopupBackground = 0x392927;
constexpr plat::Color kPopupHighlight = 0xF99739;
constexpr plat::Color kPopupGrayed = 0x7F7F7F;

}  // namespace

CK_PopupMenu::CK_PopupMenu() : font_(qvtheme::font(L"K-CaiDanJieDianZiTi")) {
    CQvPathMgr::Instance();
    CQvPathMgr::g_bMenuExPopup = true;
}

CK_PopupMenu::~CK_PopupMenu() { CQvPathMgr::g_bMenuExPopup = false; }

bool CK_PopupMenu::CreatePopupMenu() {
    menu_ = plat::Menu();
    return true;
}

void CK_PopupMenu::AppendOwnerDrawn(int id, const std::wstring& caption, std::uint32_t flags) {
    menu_.appendItem(id, caption, flags | plat::MF_OWNERDRAW);
}

void register_ChartPopupMenu() {
    set_PopupMenuHook([](const std::vector<std::pair<int, std::wstring>>& items, plat::Point screen,
                         plat::Handle owner) {
        CK_PopupMenu menu;
        if (!menu.CreatePopupMenu()) return 0;
        for (const auto& [id, text] : items) menu.AppendOwnerDrawn(id, text);
        return menu.TrackPopupMenu(screen, plat::Window::fromHandle(owner));
    });
}

// TPM_RETURNCMD makes the call return the chosen id instead of sending the owner a command. An
// owner that is null or already gone becomes handle 0.
int CK_PopupMenu::TrackPopupMenu(plat::Point screen, plat::Window* owner) {
    if (menu_.empty()) return 0;
    // While a chart menu exists its windows are borderless, so the items
    // fill them.
    menu_.setOwnerDraw(this, CQvPathMgr::g_bMenuExPopup);
    return menu_.track(screen, owner != nullptr && owner->exists() ? owner->handle() : 0, plat::TPM_RETURNCMD);
}

void CK_PopupMenu::DrawItem(const KPopupDrawItem& d) const {
    if (d.dc == nullptr) return;
    plat::Canvas& dc = *d.dc;
    const std::wstring caption = d.itemData != nullptr ? std::wstring(d.itemData) : std::wstring();
    plat::Color text = IGetColor(L"K-CaiDanXiangWenBenSe");
    // Later tests override earlier ones: grayed beats selected, and checked beats both, so a
    // grayed, checked item is drawn in the highlight colour.
    if (d.itemState & ODS_SELECTED) text = kPopupHighlight;
    if (d.itemState & ODS_GRAYED) text = kPopupGrayed;
    dc.fillRect(d.rcItem, kPopupBackground);
    if (d.itemState & ODS_CHECKED) text = kPopupHighlight;
    if (caption.empty()) return;
    dc.save();
    dc.setFont(font_);
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(text);
    plat::Rect r = d.rcItem;
    r.left += 10;
    // Tabs expanded: each part after a tab starts at the next stop, eight
    // average character widths apart.
    const int stop = std::max(1, 8 * plat::fontMetrics(font_).averageCharWidth);
    std::size_t begin = 0;
    int x = r.left;
    while (true) {
        const std::size_t tab = caption.find(L'\t', begin);
        const std::wstring part = caption.substr(begin, tab == std::wstring::npos ? std::wstring::npos : tab - begin);
        dc.drawText(part, plat::Rect{x, r.top, std::max(x, r.right), r.bottom}, plat::DT_VCENTER | plat::DT_SINGLELINE);
        if (tab == std::wstring::npos) break;
        x += plat::textExtent(font_, part).cx;
        // Always moves on to a later stop. With an average width of 6 a stop is 48 pixels: text
        // ending at offset 50 continues at 96, and so does text ending exactly at 48.
        x = r.left + ((x - r.left) / stop + 1) * stop;
        begin = tab + 1;
    }
    dc.restore();
}

void CK_PopupMenu::measureItem(plat::MenuMeasureItem& item) {
    KPopupMeasureItem m;
    m.itemData = item.text != nullptr ? item.text->c_str() : nullptr;
    MeasureItem(m);
    item.itemWidth = m.itemWidth;
    item.itemHeight = m.itemHeight;
}

void CK_PopupMenu::drawItem(const plat::MenuDrawItem& item) {
    KPopupDrawItem d;
    d.dc = item.dc;
    d.rcItem = item.rcItem;
    d.itemState = item.itemState;
    d.itemData = item.text != nullptr ? item.text->c_str() : nullptr;
    DrawItem(d);
}

void CK_PopupMenu::MeasureItem(KPopupMeasureItem& m) const {
    const plat::FontMetrics tm = plat::fontMetrics(font_);
    const int n = m.itemData != nullptr ? static_cast<int>(std::wcslen(m.itemData)) : 0;
    // Two average widths are allowed per character: four characters at width 6 give 2 * 4 * 6 + 8
    // = 56.
    m.itemWidth = 2 * n * tm.averageCharWidth + 8;
    m.itemHeight = tm.height + 14;
}
