/*
 * Passes each strip operation on to the one tab window that the object creates in its constructor
 * and owns until its destructor. The cloud group calls first ask that window for its drop-down and
 * act on what it returns, so they depend on the drop-down being there at that moment. No tab,
 * selection or channel state is kept on this side.
 */
#include "main_tab_strip.h"

#include "tabstrip/main_tab_ctrl.h"

namespace maintab {

MainTabStrip::MainTabStrip() : strip_(std::make_unique<ui::CTalvorMainTabCtrl>()) {}
// Defaulted here and not in the header, because deleting the window through unique_ptr needs its
// full definition, which the include of main_tab_ctrl.h supplies.
MainTabStrip::~MainTabStrip() = default;

void MainTabStrip::RemoveAll() { strip_->RemoveAll(); }
bool MainTabStrip::AddCategory(int id, const std::wstring& text, int editorWidth) {
    return strip_->AddCategory(id, text, editorWidth);
}
bool MainTabStrip::AddItem(int item, int category, const std::wstring& text) {
    return strip_->AddItem(item, category, text);
}
bool MainTabStrip::AddSubItem(int category, int item, int subItem, const std::wstring& text) {
    return strip_->AddSubItem(category, item, subItem, text);
}
bool MainTabStrip::AddItemSeparater(int category) { return strip_->AddItemSeparater(category); }
void MainTabStrip::SetItemText(int category, int item, const std::wstring& text) {
    strip_->SetItemText(category, item, text);
}
void MainTabStrip::SetItemVisible(int category, int item, bool shown) { strip_->SetItemVisible(category, item, shown); }
int MainTabStrip::ShowUncategorcialItem(int category, int item, const std::wstring& text, const std::wstring& text2) {
    return strip_->ShowUncategorcialItem(category, item, text, text2);
}
void MainTabStrip::SetCurrent(int category, int item, int subItem, bool notify) {
    // The window takes the notify choice as a number: true arrives as 1, false as 0.
    strip_->SetCurrent(category, item, subItem, notify ? 1 : 0);
}
void MainTabStrip::SetItemCheck(int category, int button, bool checked) {
    strip_->SetItemCheck(category, button, checked);
}
void MainTabStrip::ClearCategoryItems(int category) { strip_->ClearCategoryItems(category); }
void MainTabStrip::CreateSelfBlockEditors(int category) { strip_->CreateSelfBlockEditors(category); }
void MainTabStrip::CreateCloudEditors(int category) { strip_->CreateCloudEditors(category); }
bool MainTabStrip::HasCloudDropDown() const { return strip_->GetCloudDropDown() != nullptr; }
// The drop-down pointer is fetched anew on every call and not stored, so none is left dangling if
// the window replaces the drop-down. With a null pointer the call does nothing.
void MainTabStrip::ClearCloudGroups() {
    if (ui::CTabItemEx* d = strip_->GetCloudDropDown()) ui::ClearDropDownItems(d);
}
void MainTabStrip::AddCloudGroup(int subItem, const std::wstring& text) {
    if (ui::CTabItemEx* d = strip_->GetCloudDropDown()) d->AddSubItem(subItem, text);
}
void MainTabStrip::AddCloudSeparator() {
    if (ui::CTabItemEx* d = strip_->GetCloudDropDown()) d->AddSubItemSeparator();
}
void MainTabStrip::SetCloudCurrent(int subItem) {
    if (ui::CTabItemEx* d = strip_->GetCloudDropDown()) ui::SetDropDownCurrent(d, subItem);
}
void MainTabStrip::ClearTradeChannels() { strip_->ClearTradeChannels(); }
bool MainTabStrip::AddTradeChannel(int id, const std::wstring& name) { return strip_->AddTradeChannel(id, name); }
void MainTabStrip::SelectTradeChannel(int id) { strip_->SelectTradeChannel(id); }
// The window writes into a local string that starts out empty, and its return value is not looked
// at. If it leaves the string alone, the caller gets an empty name.
std::wstring MainTabStrip::GetTradeChannelName(int id) const {
    std::wstring name;
    strip_->GetTradeChannelName(id, name);
    return name;
}
void MainTabStrip::LoadLogoImage(const std::wstring& path) { strip_->LoadLogoImage(path); }
void MainTabStrip::SetActiveLook(bool active) { strip_->SetActiveLook(active); }
void MainTabStrip::SetMaximized(bool maximized) { strip_->SetMaximized(maximized); }
void MainTabStrip::GoBack() { strip_->GoBack(); }

}  // namespace maintab
