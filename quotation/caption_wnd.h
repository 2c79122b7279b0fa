#pragma once
// A small title window: a text on a background, drawn through a memory
// buffer without background erasing. The ranking board puts one above each
// list, the quote list uses one as its block label and one (a translucent
// pop-up) as the caption that follows a dragged row.
//
// Threads: UI thread only.

#include <string>

#include "theme.h"
#include "ui/window.h"

class CCaptionWnd : public plat::Window {
public:
    CCaptionWnd();
    ~CCaptionWnd() override;

    // A child (or, with ws::Popup, an owned pop-up) of `parent`.
    bool Create(plat::Window* parent, const plat::Rect& rect, std::uint32_t style, int id = 0);
    int GetDlgCtrlID() const { return m_nID; }

    void SetCaption(const std::wstring& text);
    const std::wstring& GetCaption() const { return m_strCaption; }
    void SetBkColor(COLORREF color) { m_crBk = color; }
    void SetTextColor(COLORREF color) { m_crText = color; }
    void SetTextFormat(unsigned format) { m_nFormat = format; }
    void SetFontFace(const std::wstring& face) { m_strFace = face; }
    void SetFontHeight(int height) { m_nFontHeight = height; }
    COLORREF GetBkColor() const { return m_crBk; }
    COLORREF GetTextColor() const { return m_crText; }
    unsigned GetTextFormat() const { return m_nFormat; }
    LOGFONTW GetDrawFont() const;

    plat::LResult handleMessage(plat::Message& msg) override;

private:
    std::wstring m_strCaption;
    COLORREF m_crBk;
    COLORREF m_crText;
    unsigned m_nFormat = 37;  // centred both ways, single line
    std::wstring m_strFace;
    int m_nFontHeight = 0;
    int m_nID = 0;
};
