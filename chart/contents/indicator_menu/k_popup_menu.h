#pragma once
// The chart contents' owner-drawn pop-up menu: the indicator menu's
// drop-downs and the single-stock panel's menus show their choices in it,
// drawn in the chart theme (dark background, the theme's menu text colour,
// blue for the highlighted and the checked item). It builds a pop-up menu of
// the window layer; DrawItem and MeasureItem paint and size one item.
//
// While one exists the path manager's flag g_bMenuExPopup is set, so the
// main program draws menu windows borderless.
//
// Threads: UI thread only.

#include <string>

#include "ui/font.h"
#include "ui/menu.h"
#include "ui/types.h"

namespace plat {
class Canvas;
class Window;
}  // namespace plat

// Owner-draw item states (at their Windows values).
using plat::ODS_CHECKED;
using plat::ODS_GRAYED;
using plat::ODS_SELECTED;

struct KPopupDrawItem {
    plat::Canvas* dc = nullptr;
    plat::Rect rcItem;
    unsigned itemState = 0;
    const wchar_t* itemData = nullptr;  // the caption; null: none
};

struct KPopupMeasureItem {
    const wchar_t* itemData = nullptr;
    int itemWidth = 0;
    int itemHeight = 0;
};

class CK_PopupMenu : private plat::MenuOwnerDraw {
public:
    CK_PopupMenu();
    ~CK_PopupMenu();
    CK_PopupMenu(const CK_PopupMenu&) = delete;
    CK_PopupMenu& operator=(const CK_PopupMenu&) = delete;

    bool CreatePopupMenu();
    // An owner-drawn item with its caption.
    void AppendOwnerDrawn(int id, const std::wstring& caption, std::uint32_t flags = plat::MF_STRING);
    bool CheckMenuItem(int id, bool checked) { return menu_.checkItem(id, checked); }
    bool EnableMenuItem(int id, bool enabled) { return menu_.enableItem(id, enabled); }
    // Shows the menu at the screen point and returns the chosen id (0: none).
    int TrackPopupMenu(plat::Point screen, plat::Window* owner);

    void DrawItem(const KPopupDrawItem& item) const;
    void MeasureItem(KPopupMeasureItem& item) const;

    const plat::Menu& menu() const { return menu_; }
    const plat::Font& font() const { return font_; }

private:
    void measureItem(plat::MenuMeasureItem& item) override;
    void drawItem(const plat::MenuDrawItem& item) override;

    plat::Menu menu_;
    plat::Font font_;
};

// The K-line block's menus (legend icon, indicator list) become chart
// pop-up menus (see KlineBlockHooks::track_PopupMenu).
void register_ChartPopupMenu();
