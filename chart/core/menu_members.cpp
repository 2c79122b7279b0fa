#include "menu_members.h"

#include <utility>

stMenuItem::stMenuItem(std::wstring id_, std::wstring name_, std::wstring link_url_, bool is_default_)
    : id(std::move(id_)), name(std::move(name_)), link_url(std::move(link_url_)), is_default(is_default_) {}

CQvMenu_Item::CQvMenu_Item(const std::wstring& text) : caption_(text) {
    const auto amp = caption_.find(L'&');
    if (amp != std::wstring::npos) caption_.insert(amp, 1, L'&');
}
