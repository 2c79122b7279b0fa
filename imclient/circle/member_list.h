#pragma once
// The member list of a room's and of a circle's chat window: one row a
// member, with the member's role picture, portrait and name.

#include "ui/types.h"

namespace ui {
class CTalvorListBox;
class CTalvorScrollPanel;
}  // namespace ui

namespace imcircle {

// How the rows look: their height, the tops of the role picture, the
// portrait and the name within a row, the portrait's size and the colours.
struct MemberRowLook {
    int rowHeight;
    int roleTop;
    int portraitTop;
    int portraitSize;
    int nameTop;
    plat::Color ground;
    plat::Color selection;
    plat::Color text;
};

// A scroll panel anchored on all sides at `left`, `top`, `right`, `bottom`
// holding the member list, which `list` receives; the list's row template
// (its itemTemplate) takes further hidden controls of the caller's.
ui::CTalvorScrollPanel* MakeMemberList(const MemberRowLook& look, int left, int top, int right, int bottom,
                                       ui::CTalvorListBox*& list);

}  // namespace imcircle
