#pragma once
// Pieces the IM dialogs build their controls from: labels, the skinned
// push buttons at the bottom edge, edits in the IM edit colours, and the
// web addresses of the profile services.
//
// Threads: UI thread only.
#include <string>

#include "dialog_template.h"
#include "ui/types.h"

namespace plat {
class Window;
}
namespace ui {
class CTalvorText;
class CTalvorButtonEx;
class CTalvorEdit;
}  // namespace ui

namespace imui {

// The labels' colour in the IM dialogs: the dark theme's light blue-grey
// (a dark label colour would vanish into the dialog's ground).
inline constexpr plat::Color kImLabelColour = 0xF0DCC8;  // RGB 200, 220, 240
// Borders and lines of the profile dialogs (RGB 166, 173, 193).
inline constexpr plat::Color kImFrameColour = 0xC1ADA6;

// Moves a created window to the middle of the primary screen's work area
// (the first screen's when none is primary), keeping its size.
void CentreOnDesktop(plat::Window& window);

// Registers the description of a dialog when it has none and returns the
// id: for the base's constructor, which reads the description.
int RegisteredDialog(int id, const ui::DialogTemplate& description);

// A text control; `colour` 0 gives the plain label colour of the theme.
ui::CTalvorText* ImLabel(const wchar_t* name, int anchor, int a, int b, int c, int d, const std::wstring& text,
                         plat::Color colour = kImLabelColour);
// A button with the "Button*" pictures and white caption text.
ui::CTalvorButtonEx* ImButton(const wchar_t* name, int anchor, int a, int b, int c, int d,
                              const std::wstring& caption);
// Dresses a tool-row or font-bar button: 22×22 at (left, top) with the
// "FontBarHover" and "FontBarDown" looks and its icon as a child picture
// that fills it with margins of 2.
void DressIconButton(ui::CTalvorButtonEx* button, const wchar_t* name, const wchar_t* tip, const wchar_t* icon,
                     int anchor, int left, int top);
// A single-line edit in the IM edit colours.
ui::CTalvorEdit* ImEdit(const wchar_t* name, int anchor, int a, int b, int c, int d, bool readOnly);
void ApplyImEditColours(ui::CTalvorEdit* edit);

// The base address of an option naming a web server (a host, reached with
// `scheme`, or an address with its scheme), without a trailing '/'; empty
// without the option.
std::string ServerBase(const std::wstring& option, const char* scheme);
// The profile web server (option "ProfileServer", http): user search and
// profile saving.
std::string ProfileServerAddress(const std::string& pathAndQuery);
// The photo upload server (option "LogoUploadServer", http).
std::string LogoUploadAddress(const std::string& pathAndQuery);

}  // namespace imui
