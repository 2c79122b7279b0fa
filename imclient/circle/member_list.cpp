/*
 * Builds the scrollable member list used by chat windows: a scroll panel, a list box inside it and
 * a row template with role picture, portrait and name. Sizes and colours come from the caller's
 * look; the rows and their data are left to the caller.
 */
#include "circle/member_list.h"

#include <memory>
#include <string>

#include "list_box.h"
#include "panel.h"
#include "picture_box.h"
#include "skin_images.h"
#include "ui/dialog_parts.h"
#include "ui/scroll_panel.h"

namespace imcircle {

ui::CTalvorScrollPanel* MakeMemberList(const MemberRowLook& look, int left, int top, int right, int bottom,
                                       ui::CTalvorListBox*& list) {
    auto* scroll = new ui::CTalvorScrollPanel();
    scroll->barImage = ui::CloneSkinImage(L"ScrollBar");
    scroll->SetAnchor(1 | 2 | 4 | 8, left, top, right, bottom);
    scroll->fill = 1;
    scroll->fillColor = look.ground;
    list = new ui::CTalvorListBox();
    list->GetStyle()->name = L"listboxBuddy";
    list->SetAnchor(1 | 2 | 4 | 8, 0, 0, 0, 0);
    list->itemHeight = look.rowHeight;
    list->border = 0;
    list->bgColor = look.ground;
    list->selBgColor = look.selection;
    list->textColor = list->selTextColor = look.text;
    list->rightClickSelect = 1;
    list->drawMode = 2;
    // The order in which controls join the template is a contract: the room member window fetches
    // a row's children by index, 0 for the role picture, 1 for the portrait and 2 for the name.
    // Further controls have to be added after these three.
    list->itemTemplate = std::make_unique<ui::CTalvorPanel>();
    ui::CTalvorPanel* item = list->itemTemplate.get();
    item->GetStyle()->name = L"ListBoxTemplate";
    item->SetAnchor(1 | 2 | 4 | 8, 0, 0, 0, 0);
    auto* role = new ui::CTalvorPictureBox();
    role->GetStyle()->name = L"Member::Role";
    role->SetAnchor(1 | 2, 2, look.roleTop, 16, 16);
    role->stretch = 1;
    item->AddControl(role);
    auto* portrait = new ui::CTalvorPictureBox();
    portrait->GetStyle()->name = L"Member::Portrait";
    portrait->SetAnchor(1 | 2, 20, look.portraitTop, look.portraitSize, look.portraitSize);
    portrait->stretch = 1;
    // Rows show this picture until the caller sets a member's own.
    portrait->SetImage(std::wstring(L"DefaultPortrait"));
    item->AddControl(portrait);
    item->AddControl(imui::ImLabel(L"Member::Name", 1 | 2, 44, look.nameTop, 200, 18, L"", look.text));
    scroll->AddControl(list);
    scroll->attachedControl = list;
    return scroll;
}

}  // namespace imcircle
