#pragma once
// Numbers of the page model: the application mode, the panel input codes a
// host passes to QvNodePanel::DealStandardMessage, the cut codes and the
// private message ranges a host relays with DealCustomizedMessage.

enum QVAPPMODE {
    APPMODE_VIEW = 0,     // bands work; a click activates a pane only if its content accepts
    APPMODE_OPERATE = 1,  // cut lines drag, panes cut, bands set up; any click activates
};

// Panel input codes, each with a WINDOWS_MSG.
inline constexpr int UM_LBUTTONDOWN = 45001;
inline constexpr int UM_LBUTTONUP = 45002;
inline constexpr int UM_LBUTTONDBLCLK = 45003;
inline constexpr int UM_RBUTTONDOWN = 45004;
inline constexpr int UM_RBUTTONUP = 45005;
inline constexpr int UM_RBUTTONDBLCLK = 45006;
inline constexpr int UM_MOUSEMOVE = 45007;
inline constexpr int UM_MOUSEWHEEL = 45008;
inline constexpr int UM_KEYDOWN = 45009;
inline constexpr int UM_KEYUP = 45010;
inline constexpr int UM_MOUSELEAVE = 45013;
inline constexpr int UM_MOVE = 45014;

// Cut codes of CutActiveNode and CutNode.
inline constexpr int UM_CUT2ROWS = 45101;
inline constexpr int UM_CUT3ROWS = 45102;
inline constexpr int UM_CUT4ROWS = 45103;
inline constexpr int UM_CUT2COLS = 45104;
inline constexpr int UM_CUT3COLS = 45105;
inline constexpr int UM_CUT4COLS = 45106;
inline constexpr int UM_CUT5COLS = 45107;

// Private messages: 45300..45420 go to the active content only, 45421..45441
// (data arrival and the like) to every content of the page.
inline constexpr int UM_BEGIN = 45300;
inline constexpr int UM_SINGNLEND = 45420;
inline constexpr int UM_ALLBEGIN = 45421;
inline constexpr int UM_ALLEND = 45441;

// A node with a bottom band shows its following siblings again on this
// message before its content gets it.
inline constexpr int UM_SHOWTRADEPANEL = 45437;

// Messages between a page's host and its contents, named here because
// contents of several libraries and the hosts of several programs use them.
// The commodity a content asked for, or a new one: wParam the commodity
// id, lParam the block id.
inline constexpr int UM_ANSWERCHANGE = 45430;
// The notices changed: the main view closes its notice pop-up, the K-line
// indicator menus show their next queued notice.
inline constexpr int UM_CLOSENOTICE = 45435;
// The single-stock panel's quick order: wParam the clicked title, lParam
// the price in hundredths.
inline constexpr int UM_QUICKORDER = 45438;
// The command the main view runs for a command bar's button: wParam a
// new[]-ed, zero-terminated wide text the receiver frees with delete[],
// lParam 2.
inline constexpr int UM_PROCESSCMDCONTENT = 45443;
// A quote list that a command bar opened for a block reports its selected
// commodity to the bar: wParam the list, lParam the commodity id.
inline constexpr int UM_CMDCONTENT_SELECT = 45445;
// A chart asks its host for another commodity: wParam a StockChangeRecord
// (owned_messages.h) the receiver frees, lParam the block id.
inline constexpr int UM_CHANGESTOCKID = 45446;
// One automatic chart picture to share: lParam a record the host frees once
// every content has seen it.
inline constexpr int UM_AUTOSHARE = 45436;
// A keyboard-assistant period code for the active content (wParam: 91 to
// 99 or 910); relayed like the single-content range.
inline constexpr int UM_RELAYSINGLE = 45453;
// A new cloud indicator for the K-line contents: wParam the notice word
// (kind | queue flag << 16), lParam the indicator name.
inline constexpr int UM_CLOUDREMINDER = 45481;

// Menu commands every content offers in its own pop-up menu, with one
// meaning in each: show the commodity (F5), its company information (F10),
// add it to one of the user's groups (at most 11).
inline constexpr int ID_OPEN_STOCK = 45122;
inline constexpr int ID_COMPANY_INFO = 45123;
inline constexpr int ID_ADD_SELFBLOCK_FIRST = 45454;
inline constexpr int ID_ADD_SELFBLOCK_LAST = 45464;

// Content type of the command bar (QvNodePanel::GetCommandPreContent).
inline constexpr int CONTENT_TYPE_COMMAND_BAR = 9;

// How a host relays a private message: the single range goes to the active
// content only, the all range to every content.
inline constexpr bool IsSingleContentMessage(int code) { return code >= UM_BEGIN && code <= UM_SINGNLEND; }
inline constexpr bool IsAllContentMessage(int code) { return code >= UM_ALLBEGIN && code <= UM_ALLEND; }
