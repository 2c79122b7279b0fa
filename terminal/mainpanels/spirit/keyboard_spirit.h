#pragma once
// QvKeyBordSpirit: the glue around the type-ahead picker of the main
// program. It makes and styles the picker (CSelectGoodsDlg) once, keeps the
// formula part of the keyboard-spirit database (CInputSpirit) current, puts
// the picker's edit box over the status-bar pane it was given, cleans text
// typed through an input method, and hands a chosen entry to the main
// window's tab controller.
//
// One per process (Instance), never destroyed before exit; the picker, once
// made, lives as long. UI thread only.

#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "ui/types.h"

class CSelectGoodsDlg;

namespace plat {
class Canvas;
class Window;
}  // namespace plat

namespace spirit {

// The width of the status-bar pane the spirit sits in.
inline constexpr int kPaneWidth = 225;
// The number a formula entry reports when chosen (its text is the name).
inline constexpr int kFormulaNumber = 10002;

// The picker's edit box inside a host rectangle (host client coordinates):
// 15 pixels in, 207 wide, 22 high, centred vertically (truncating).
plat::Rect pickerRectInHost(const plat::Rect& host);
// Text of the input method as the picker takes it: blanks and ASCII
// punctuation other than the asterisk removed.
std::wstring cleanInputMethodText(const std::wstring& text);
// Whether a formula-update notification changes the formula list (saved,
// added or removed formulas).
bool formulaListChanged(int kinds);

}  // namespace spirit

class QvKeyBordSpirit {
public:
    static QvKeyBordSpirit& Instance();
    virtual ~QvKeyBordSpirit();
    QvKeyBordSpirit(const QvKeyBordSpirit&) = delete;
    QvKeyBordSpirit& operator=(const QvKeyBordSpirit&) = delete;

    virtual int GetFixedWidth() { return spirit::kPaneWidth; }
    // Makes the picker the first time, styles it, fills the database and
    // follows formula changes. `host` is the window whose client
    // coordinates SetRect's rectangles are in.
    virtual bool Create(plat::Window* host);
    // Keeps the pane's rectangle and places the picker's edit over it.
    virtual void SetRect(const plat::Rect& rect);
    virtual void Paint(plat::Canvas* dc, const plat::Rect& rect);

    // Places the picker again (the main window moved or was resized);
    // nothing until the picker and its host exist.
    void UpdatePosition();
    // Text committed in an input method.
    void InputText(const std::wstring& text);
    // The picker's choice: kind 0 a commodity, kind 1 a command or formula.
    void OnKeyInput(int number, const std::string& first, const std::string& second, int kind, int extra);
    // The formula dialogs' change notice.
    void OnFormulaUpdate(int kinds, const std::wstring& first, const std::wstring& second);
    // Formula keys (pinyin) and names of the formula store, parallel, GBK.
    static void CollectFormulaKeys(std::vector<std::string>& keys, std::vector<std::string>& names);

    // The picker, null before the first Create.
    CSelectGoodsDlg* Picker() const { return m_pPicker; }
    const plat::Rect& HostRect() const { return m_rcHost; }

private:
    QvKeyBordSpirit() = default;

    boost::signals2::connection m_formulaUpdate;
    CSelectGoodsDlg* m_pPicker = nullptr;  // not deleted: lives until exit
    plat::Window* m_pHost = nullptr;
    plat::Rect m_rcHost{};
};
