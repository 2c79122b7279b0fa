/*
 * Builds menu records and captions and looks up a menu position by caption text.
 */
#include "menu_members.h"

#include <utility>

#include "qv_timer.h"  // a menu item owns its blink timer
#include "ui/menu.h"

stMenuItem::stMenuItem(std::wstring id_, std::wstring name_, std::wstring link_url_, bool is_default_)
    : id(std::move(id_)), name(std::move(name_)), link_url(std::move(link_url_)), is_default(is_default_) {}

CQvMenu_Item::CQvMenu_Item(const std::wstring& text) : caption_(text) {
    // Doubles only the first ampersand: "A&B&C" becomes "A&&B&C".
    const auto amp = caption_.find(L'&');
    if (amp != std::wstring::npos) caption_.insert(amp, 1, L'&');
}

int get_posMenuByName(const plat::Menu& menu, const std::wstring& text) {
    const auto& items = menu.items();
    // A match anywhere in the caption counts, so the earliest item wins when several contain the
    // text.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].text.substr(0, 256).find(text) != std::wstring::npos) return static_cast<int>(i);
    return -1;
}
