#pragma once
// The circle tree's item menus and commands, the circle list command and
// the join confirmation: installed into the main window's hooks and the
// circle services by InstallCircles.
//
// Threads: UI thread only.
struct PurpleCircle;
namespace menu {
class CTalvorMenu;
}

// Entries of a circle's menu: the owner's or a member's.
void BuildCircleItemMenu(PurpleCircle* circle, ::menu::CTalvorMenu& menu);
// Runs 4009, 2008, 4006, 4008, 4160 or 4161 for the circle; false for
// any other command.
bool RunCircleItemCommand(PurpleCircle* circle, int command);
void InstallCircleListWindows();
