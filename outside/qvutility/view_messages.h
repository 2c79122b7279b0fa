#pragma once
// Messages the libraries of the main terminal's process post to its main
// view (and the view hands on to the active content), named here because
// libraries below the program send them: the formula store, the formula
// dialogs, the charts, the quote lists. The view's own messages stay in the
// program's ids header; the page model's in panel_codes.h; messages between
// programs in ui/program_messages.h.

// wParam: the group text, lParam: the indicator name (both wide texts,
// freed by the handler). Posted to the view, handed to the active content.
inline constexpr int UM_CHANGEIDXNAME = 45302;
// The user's stock groups changed (wParam: the group, lParam: 0).
inline constexpr int UM_SELFBLOCKCHANGED = 46102;
inline constexpr int UM_OPENSTOCK = 45444;
inline constexpr int UM_SHOWRESULTSTOCK = 45482;
inline constexpr int UM_SHOWHTMLDLG = 45614;
inline constexpr int UM_SHOWEXPLORATION = 46104;
inline constexpr int UM_SHOWINDEXMANAGER = 46105;
