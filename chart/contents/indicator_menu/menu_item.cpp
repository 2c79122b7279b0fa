#include "menu_item.h"

#include "qv_timer.h"
#include "ui/canvas.h"
#include "ui/image.h"

CQvMenu_Item::CQvMenu_Item(int type_bits, int item_kind, plat::Window* host, const std::wstring& caption)
    : kind(item_kind), type(type_bits), caption_(caption), host_(host) {}
CQvMenu_Item::~CQvMenu_Item() = default;
int CQvMenu_Item::get_Width() const { return width_; }
int CQvMenu_Item::get_ArrowWidth() const { return 0; }
bool CQvMenu_Item::on_MouseMove(int, int) { return false; }
bool CQvMenu_Item::select() { return false; }
bool CQvMenu_Item::unselect() { return false; }
void CQvMenu_Item::set_Blink(bool) {}
void CQvMenu_Item::draw(plat::Canvas*) {}
plat::Rect CQvMenu_Item::body_Rect() const { return rect; }
void CQvMenu_Item::set_Colors(const std::uint32_t (&c)[5]) {
    for (int i = 0; i < 5; ++i) colors[i] = c[i];
}
