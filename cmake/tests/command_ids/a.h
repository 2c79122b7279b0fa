#pragma once
// What the command-number check reads: a message named here and again in
// b.cpp is reported, in decimal or WM_APP-relative hexadecimal; a number
// two windows reuse, said on the line, a size, a window id and a
// hexadecimal flag are not.

inline constexpr int UM_FIXTURE = 45999;
inline constexpr int kMaxRows = 45999;
inline constexpr int kPanelId = 45998;
inline constexpr int UM_FIXTURE_APP = 32817;
inline constexpr unsigned kFixtureFlag = 0xB3AFu;

enum : int {
    UM_FIXTURE_OWN = 45998,
    ID_FIXTURE_COMMAND = 45998,  // reused: the other window's command
    UM_FIXTURE_USER = plat::WM_USER + 7,
};
