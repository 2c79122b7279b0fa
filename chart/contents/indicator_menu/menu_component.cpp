#include "menu_component.h"

#include <boost/signals2/connection.hpp>

#include "irregular_dialog.h"
#include "menu_node.h"
#include "ui/image.h"

class KMenuGroupFetch {};
struct CQvMenu_Component::NoticeState {};

CQvMenu_Component::CQvMenu_Component() = default;
CQvMenu_Component::~CQvMenu_Component() = default;
bool CQvMenu_Component::create(plat::Window* hostWindow) {
    wnd_ = hostWindow;
    return hostWindow != nullptr;
}
void CQvMenu_Component::set_Content(CKMenuHost* host) { host_ = host; }
void CQvMenu_Component::set_Rect(const plat::Rect& rect) { rect_ = rect; }
void CQvMenu_Component::draw(plat::Canvas*, const plat::Rect&) {}
void CQvMenu_Component::invalidate() {}
void CQvMenu_Component::on_MouseMove(int, int) {}
void CQvMenu_Component::on_MouseLeave(int, int) {}
bool CQvMenu_Component::on_LButtonUp(int, int) { return false; }
void CQvMenu_Component::set_StockType(int) {}
void CQvMenu_Component::set_TimeUnit(int) {}
void CQvMenu_Component::update_UserIndex() {}
void CQvMenu_Component::refresh_IndexList(int) {}
bool CQvMenu_Component::show_IndexList(int) { return false; }
std::vector<stUserIndexItem> CQvMenu_Component::get_IndexNames(int) { return {}; }
bool CQvMenu_Component::is_NewIndex(int, const std::wstring&) { return false; }
void CQvMenu_Component::load_IndexGroup(const std::string&) {}
std::vector<stMenuEntry> CQvMenu_Component::get_IndexEntries() const { return {}; }
std::wstring CQvMenu_Component::get_BestGroupName() const { return {}; }
const std::vector<stIndexGroupItem>& CQvMenu_Component::get_GroupItems(const std::wstring&) const {
    static const std::vector<stIndexGroupItem> none;
    return none;
}
stIndexGroup* CQvMenu_Component::find_Group(const std::wstring&) { return nullptr; }
void CQvMenu_Component::activate_Tab(CQvMenu_Node*) {}
void CQvMenu_Component::select_Tab(CQvMenu_Node*) {}
void CQvMenu_Component::on_IndexNotice(unsigned, const std::wstring&) {}
void CQvMenu_Component::show_NextNotice() {}
void CQvMenu_Component::close_Notice(const std::wstring&) {}
void CQvMenu_Component::on_UserIndexChanged(int, int) {}
CQvMenu_Node* CQvMenu_Component::find_Node(const std::wstring&) const { return nullptr; }
CQvMenu_Node* CQvMenu_Component::find_ListNode() const { return nullptr; }
CQvMenu_Node* CQvMenu_Component::active_Tab() const { return nullptr; }
void CQvMenu_Component::on_GroupsArrived(std::uint32_t, const std::string&) {}
