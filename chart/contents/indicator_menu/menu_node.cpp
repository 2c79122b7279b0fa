#include "menu_node.h"

#include "qv_timer.h"
#include "window_tip.h"

CQvMenu_Node::CQvMenu_Node(CQvMenu_Component* owner) : owner_(owner) {}
CQvMenu_Node::~CQvMenu_Node() = default;
bool CQvMenu_Node::init(const stMenuNode&, plat::Window* hostWindow) { return hostWindow != nullptr; }
void CQvMenu_Node::set_Colors(const std::uint32_t (&c)[5]) {
    for (int i = 0; i < 5; ++i) colors_[i] = c[i];
}
void CQvMenu_Node::apply_StockType(int) {}
void CQvMenu_Node::apply_TimeUnit(int) {}
int CQvMenu_Node::get_Width() const { return 0; }
void CQvMenu_Node::layout(const plat::Rect&) {}
void CQvMenu_Node::draw(plat::Canvas*, const plat::Rect&) {}
bool CQvMenu_Node::on_MouseMove(int, int) { return false; }
int CQvMenu_Node::on_Click(int, int) { return -1; }
void CQvMenu_Node::refresh() {}
void CQvMenu_Node::show_Item(int) {}
void CQvMenu_Node::deactivate() {}
void CQvMenu_Node::activate() {}
void CQvMenu_Node::set_Entries(int kind, const std::vector<stMenuItem>&) { list_kind = kind; }
void CQvMenu_Node::mark_Seen(int) {}
void CQvMenu_Node::store_SeenList(int) {}
bool CQvMenu_Node::is_Seen(int, const std::wstring&) const { return false; }
void CQvMenu_Node::on_InfoTimer() {}
void CQvMenu_Node::close_Info() {}
CQvMenu_Item* CQvMenu_Node::find_Item(const std::wstring&) const { return nullptr; }
std::wstring CQvMenu_Node::current_Value() const { return {}; }
plat::Rect CQvMenu_Node::hit_Rect() const { return rect_; }
