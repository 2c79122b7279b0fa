#pragma once
// What the command-number check reads: a message named here and again in
// b.cpp is reported; a number two windows reuse, said on the line, a size
// and a window id are not.

inline constexpr int UM_FIXTURE = 45999;
inline constexpr int kMaxRows = 45999;
inline constexpr int kPanelId = 45998;

enum : int {
    UM_FIXTURE_OWN = 45998,
    ID_FIXTURE_COMMAND = 45998,  // reused: the other window's command
    UM_FIXTURE_USER = plat::WM_USER + 7,
};
