/*
 * Gives the window code one shared vocabulary of numbers: messages, the codes and flags that
 * travel in their wparam and lparam, key codes, message box values and cursor numbers. A number
 * has meaning only within its group, since values repeat between groups: 1 is WM_CREATE,
 * SIZE_MINIMIZED, HTCLIENT, LBN_SELCHANGE and IDOK. Some groups are bits to combine and others are
 * plain values to compare, so the test must suit the group. The names are those of the Windows
 * headers' macros, which would break these declarations if defined first.
 */
#pragma once
// Window message ids, notification codes and flag values at their Windows
// values. The numbers cross process boundaries (posted messages between the
// programs) and are stored in tables of the system, so they never change.

#include <cstdint>

namespace plat {

// ---- Messages -------------------------------------------------------------
inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t WM_CREATE = 0x0001;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_MOVE = 0x0003;
inline constexpr std::uint32_t WM_SIZE = 0x0005;
inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;
inline constexpr std::uint32_t WM_SETFOCUS = 0x0007;
inline constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr std::uint32_t WM_ENABLE = 0x000A;
inline constexpr std::uint32_t WM_SETTEXT = 0x000C;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr std::uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr std::uint32_t WM_SETCURSOR = 0x0020;
inline constexpr std::uint32_t WM_DRAWITEM = 0x002B;
inline constexpr std::uint32_t WM_MEASUREITEM = 0x002C;
inline constexpr std::uint32_t WM_SETFONT = 0x0030;
// The lparam is a pointer to a CopyDataStruct that need only live while the message is handled. It
// therefore goes through copyData and is not posted, as a posted pointer could outlive its record.
inline constexpr std::uint32_t WM_COPYDATA = 0x004A;
inline constexpr std::uint32_t WM_NOTIFY = 0x004E;
// Its answer is one of the HT codes below, not a yes or no.
inline constexpr std::uint32_t WM_NCHITTEST = 0x0084;
// For the key messages wparam holds a VK code; for WM_CHAR it holds a character, so the two must
// not be compared with the same constants.
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
// Key presses made with Alt held arrive under this id, so a handler of WM_KEYDOWN alone does not
// see them.
inline constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
// Input-method text; with GCS_RESULTSTR in lparam the committed text is
// read through imeResultString (input_method.h) while the message runs.
inline constexpr std::uint32_t WM_IME_COMPOSITION = 0x010F;
// A bit within the lparam of WM_IME_COMPOSITION, not a message; test it with &, since other bits
// may be set beside it.
inline constexpr std::uint32_t GCS_RESULTSTR = 0x0800;
inline constexpr std::uint32_t WM_INITDIALOG = 0x0110;
// The wparam packs two values: the control or command id in the low word, the notification in the
// high word. For example, 0x03000065 is EN_CHANGE (0x0300) from control 0x65, which is 101.
inline constexpr std::uint32_t WM_COMMAND = 0x0111;
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_HSCROLL = 0x0114;
inline constexpr std::uint32_t WM_VSCROLL = 0x0115;
inline constexpr std::uint32_t WM_CTLCOLOREDIT = 0x0133;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
// The button messages run in threes, down, up, double click, so a button's down id plus 2 is its
// double click: 0x0204 + 2 = 0x0206 for the right button.
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
// Unlike the button messages, its lparam point is in screen coordinates, and the high word of
// wparam is the signed wheel distance.
inline constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr std::uint32_t WM_CAPTURECHANGED = 0x0215;
inline constexpr std::uint32_t WM_MOUSELEAVE = 0x02A3;
inline constexpr std::uint32_t WM_HOTKEY = 0x0312;  // hot_keys.h
// Ids from here to 0x7FFF belong to the window class that defines them, so the same number can
// mean different things to two classes.
inline constexpr std::uint32_t WM_USER = 0x0400;
// Ids from here to 0xBFFF are for the application's own messages and do not collide with the
// WM_USER range of a control.
inline constexpr std::uint32_t WM_APP = 0x8000;

// ---- Mouse key flags in wparam (MK_*) and wheel ----------------------------
inline constexpr std::uint32_t MK_LBUTTON = 0x0001;
// Bits that combine: left button with Shift is 0x0001 | 0x0004 = 0x0005.
inline constexpr std::uint32_t MK_RBUTTON = 0x0002;
inline constexpr std::uint32_t MK_SHIFT = 0x0004;
inline constexpr std::uint32_t MK_CONTROL = 0x0008;
inline constexpr std::uint32_t MK_MBUTTON = 0x0010;
// One wheel notch. The high word must be read as signed 16 bits: 0xFF88 is -120, one notch towards
// the user, not 65416.
inline constexpr int WHEEL_DELTA = 120;

// ---- WM_SIZE kinds ----------------------------------------------------------
inline constexpr std::uint32_t SIZE_RESTORED = 0;
inline constexpr std::uint32_t SIZE_MINIMIZED = 1;
inline constexpr std::uint32_t SIZE_MAXIMIZED = 2;

// ---- Hit-test codes of WM_NCHITTEST ----------------------------------------
inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;
// The eight border codes are consecutive, 10 to 17. A corner is its top or bottom code plus 1 for
// left or 2 for right: HTBOTTOM 15 + 2 = HTBOTTOMRIGHT 17.
inline constexpr int HTLEFT = 10;
inline constexpr int HTRIGHT = 11;
inline constexpr int HTTOP = 12;
inline constexpr int HTTOPLEFT = 13;
inline constexpr int HTTOPRIGHT = 14;
inline constexpr int HTBOTTOM = 15;
inline constexpr int HTBOTTOMLEFT = 16;
inline constexpr int HTBOTTOMRIGHT = 17;

// ---- Virtual keys ------------------------------------------------------------
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
// The Alt key.
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
// Page Up; VK_NEXT is Page Down.
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
// The keypad digits follow one another, so digit n is VK_NUMPAD0 + n: 7 is 0x67.
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
// Function key n is VK_F1 + n - 1, so F5 is 0x74; a range test up to VK_F12 covers all twelve.
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F12 = 0x7B;

// ---- Control notifications (high word of WM_COMMAND's wparam) -------------
inline constexpr std::uint32_t BN_CLICKED = 0;
// These codes overlap between control kinds: 5 is also CBN_EDITCHANGE. The sending control has to
// be known before the code is read.
inline constexpr std::uint32_t BN_DOUBLECLICKED = 5;
inline constexpr std::uint32_t EN_SETFOCUS = 0x0100;
inline constexpr std::uint32_t EN_KILLFOCUS = 0x0200;
inline constexpr std::uint32_t EN_CHANGE = 0x0300;
inline constexpr std::uint32_t EN_MAXTEXT = 0x0501;
inline constexpr std::uint32_t CBN_SELCHANGE = 1;
inline constexpr std::uint32_t CBN_DBLCLK = 2;
inline constexpr std::uint32_t CBN_EDITCHANGE = 5;
inline constexpr std::uint32_t CBN_DROPDOWN = 7;
inline constexpr std::uint32_t CBN_CLOSEUP = 8;
inline constexpr std::uint32_t LBN_SELCHANGE = 1;
inline constexpr std::uint32_t LBN_DBLCLK = 2;

// ---- WM_NOTIFY codes ---------------------------------------------------------
inline constexpr std::int32_t NM_CLICK = -2;
// Negative, so compare them as signed: held in an unsigned 32-bit field, -3 reads as 0xFFFFFFFD.
inline constexpr std::int32_t NM_DBLCLK = -3;
inline constexpr std::int32_t NM_RCLICK = -5;
inline constexpr std::int32_t TVN_SELCHANGED = -451;
inline constexpr std::int32_t TVN_ITEMEXPANDED = -455;
inline constexpr std::int32_t TCN_SELCHANGE = -551;
inline constexpr std::int32_t DTN_DATETIMECHANGE = -759;
// Arrives through WM_NOTIFY and is positive, unlike the other EN_ codes, which come in WM_COMMAND.
inline constexpr std::int32_t EN_LINK = 0x070B;

// ---- Owner drawing -------------------------------------------------------------
inline constexpr std::uint32_t ODT_LISTBOX = 2;
inline constexpr std::uint32_t ODT_BUTTON = 4;
// State bits that combine, unlike the ODT values: a selected item with the focus has 0x0011.
inline constexpr std::uint32_t ODS_SELECTED = 0x0001;
inline constexpr std::uint32_t ODS_GRAYED = 0x0002;
inline constexpr std::uint32_t ODS_DISABLED = 0x0004;
inline constexpr std::uint32_t ODS_CHECKED = 0x0008;
inline constexpr std::uint32_t ODS_FOCUS = 0x0010;

// ---- Message boxes --------------------------------------------------------------
inline constexpr std::uint32_t MB_OK = 0x0;
// The button set is a number in the lowest four bits, not separate flags: 0x5 is MB_RETRYCANCEL,
// not MB_OKCANCEL with MB_YESNO. Mask with 0xF, then compare.
inline constexpr std::uint32_t MB_OKCANCEL = 0x1;
inline constexpr std::uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr std::uint32_t MB_YESNO = 0x4;
inline constexpr std::uint32_t MB_RETRYCANCEL = 0x5;
// The icon is likewise a number, under mask 0xF0: 0x30 is a warning, though it contains the bits
// of both error and question. MB_YESNO | MB_ICONWARNING gives 0x34.
inline constexpr std::uint32_t MB_ICONERROR = 0x10;
inline constexpr std::uint32_t MB_ICONQUESTION = 0x20;
inline constexpr std::uint32_t MB_ICONWARNING = 0x30;
inline constexpr std::uint32_t MB_ICONINFORMATION = 0x40;
inline constexpr std::uint32_t MB_TOPMOST = 0x40000;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDRETRY = 4;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// ---- Standard cursors (IDC_*) ------------------------------------------------------
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_IBEAM = 32513;
inline constexpr int IDC_WAIT = 32514;
inline constexpr int IDC_CROSS = 32515;
inline constexpr int IDC_UPARROW = 32516;
// Diagonal arrow for the top-left and bottom-right corners; IDC_SIZENESW serves the other two.
inline constexpr int IDC_SIZENWSE = 32642;
inline constexpr int IDC_SIZENESW = 32643;
inline constexpr int IDC_SIZEWE = 32644;
inline constexpr int IDC_SIZENS = 32645;
inline constexpr int IDC_SIZEALL = 32646;
inline constexpr int IDC_NO = 32648;
inline constexpr int IDC_HAND = 32649;

}  // namespace plat
