#pragma once
// The numbers of the main terminal's frame and view: private messages,
// timers, commands and the fixed texts other programs rely on.

#include <cstdint>

#include "panel_codes.h"
#include "ui/program_messages.h"
#include "view_messages.h"

namespace shell {

// Names other programs look for.
inline constexpr const char kInstanceName[] = "Talvor2011-6-7";
inline constexpr const wchar_t kMainTitle[] = L"新Zerl";
inline constexpr const char kLauncherFile[] = "TalvorLogin";

// Geometry of the frame.
inline constexpr int kBandHeight = 79;
inline constexpr int kStatusBarHeight = 57;
inline constexpr int kMinWidth = 800;
inline constexpr int kMinHeight = 600;

// Timers.
inline constexpr std::uintptr_t kMoveTimer = 45501;      // 50 ms input coalescing
inline constexpr std::uintptr_t kReminderTimer = 45504;  // once, 60 s after creation
inline constexpr unsigned kMoveTimerMs = 50;
inline constexpr unsigned kReminderTimerMs = 60000;
inline constexpr std::uintptr_t kNewsTimer = 301;
inline constexpr std::uintptr_t kCloudTimer = 302;
inline constexpr unsigned kCloudTimerMs = 600000;

// Private messages of the view and the frame.
enum : std::uint32_t {
    UM_SHOWIM = 32832,
    UM_SHOWHELP = 32834,
    UM_SHOWFEEDBACK = 32847,
    UM_TRAYNOTIFY = 32778,  // to the tray's window: wParam the icon id, lParam the mouse message
    UM_OPENPAGE = 45447,
    UM_FETCHCONFIGDATA = 45448,
    UM_SELFBLOCKSCHANGED = 45476,
    UM_RESETMAINTAB = 45480,
    UM_OUTSIDEIGNORED = 46000,
    UM_SHOWSTOCKGROUPDLG = 46101,
    UM_RELOADCUSTOMBLOCKS = 46106,
    UM_SHOWADDBAR = 46107,
    UM_DELCUSTOMSTOCK = 46108,
};

// Commands of the view (content factory, page editing, cuts).
enum : int {
    ID_NEWKCHART = 32798,
    ID_NEWTIMECHART = 32802,
    ID_NEWTICKS = 32806,
    ID_NEWFIVELEVELS = 32811,
    ID_NEWSINGLEGOODS = 32812,
    ID_NEWQUOTELIST = 32813,
    ID_NEWCOMMANDBAR = 32815,
    ID_NEWBROWSER = 32817,
    ID_NEWRANKING = 32820,
    ID_NEWEMPTY = 32824,
    ID_NEWBREAKEVEN = 32831,
    ID_SWITCHMODE = 32773,
    ID_CUT2COLS = 32776,
    ID_CUT3COLS = 32778,  // reused: UM_TRAYNOTIFY is the tray window's own message, this the view's command
    ID_CUT2ROWS = 32781,
    ID_RIGHTEXPAND = 32784,
    ID_CUT3ROWS = 32786,
    ID_OPENPAGE = 32790,
    ID_NEWPAGE = 32791,
    ID_SAVEPAGE = 32793,
    ID_LINKAGE = 32795,
    ID_TOPEXPAND = 32852,
};

// Commands of the frame and the tray menu.
enum : int {
    ID_APP_ABOUT = 57664,
    ID_TOOLBOX = 307,
    ID_IGNORED = 313,
    ID_SHOWMAIN = 32839,
    ID_HIDEMAIN = 32840,
    ID_ONLINEFRIENDS = 32841,
    ID_MYSTOCKS = 32842,
    ID_NEWSOPTION = 32843,
    ID_HELP = 32844,
    ID_QUIT = 32846,
    ID_EXITTOHIDE = 32848,
    ID_LOADFIRSTPAGE = 32849,
    ID_AUTOLOGIN = 32853,
    ID_SHARESTOCKS = 32854,
    // The tray's edition submenu: one command per edition.
    ID_EDITION_FIRST = 32855,
    ID_EDITION_LAST = 32955,
};

// Commands of the status bar's tool box, handled by the view.
enum : int {
    ID_TOOLBOX_IM = 32827,
    ID_TOOLBOX_NEWS = 32829,
    ID_TOOLBOX_BROWSER = 32830,
    ID_MARKETMONITOR = 32836,
    ID_TOOLBOX_VIDEO = 32838,
    ID_TOOLBOX_EXPLORATION = 32851,
    ID_TOOLBOX_INDEXMANAGER = 32850,
};

// The first user block.
inline constexpr std::uint32_t kFirstUserBlock = 0xFFFD0001;

}  // namespace shell
