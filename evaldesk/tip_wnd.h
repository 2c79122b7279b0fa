#pragma once
// CMyTipWnd: a light tip of several lines shown near the mouse once the
// mouse has rested on a point for the hover delay, and hidden again by a
// click, any key typed in the program (a key filter that lives from the
// first tip's construction to the last one's destruction) or a move away
// from the point. At most one tip shows in the process.
//
// CRptEditCtrl: the rich edit of the back-test report with its tip and the
// table of where the report's values begin and end.
//
// Threads: UI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/rich_edit.h"
#include "ui/window.h"

class CMyTipWnd : public plat::Window {
public:
    static constexpr std::uintptr_t kTimerId = 1010;

    CMyTipWnd();
    ~CMyTipWnd() override;

    virtual bool Create(plat::Window* owner, bool forwardMouse);
    // The owner calls it as the mouse moves, with the text for the point
    // (owner client coordinates).
    void Track(const std::wstring& text, int x, int y);
    // Hides the tip that shows, if any (a key was pressed).
    static void HideShowing();
    // Whether the shared key filter is installed (while any tip lives).
    static bool KeyHookInstalled();
    static CMyTipWnd* Showing();
    // Milliseconds the mouse rests before a tip shows (500 at start).
    static unsigned short& HoverDelay();
    // Where the mouse pointer is, in screen coordinates (tests may set it).
    static std::function<plat::Point()>& CursorSource();

    const std::wstring& Text() const { return m_strText; }
    plat::Rect HoverRect() const { return m_rcHover; }

    plat::LResult handleMessage(plat::Message& m) override;

    int m_bActive = 0;
    int m_bMoved = 1;
    int m_nOffsetX = 10, m_nOffsetY = 5;

private:
    void Show();
    void Hide();
    void Paint();

    plat::Window* m_pOwner = nullptr;
    std::wstring m_strText;
    plat::Rect m_rcHover;
    plat::Point m_ptLast{-1, -1};
    bool m_bCreated = false;
    bool m_bForwardMouse = false;
};

class CRptEditCtrl : public plat::RichEdit {
public:
    CRptEditCtrl();
    ~CRptEditCtrl() override;
    // Creates the control and its tip (offset 20, 20; the hover delay becomes 200 ms).
    bool Create(plat::Window& parent, int id, const plat::Rect& rect, std::uint32_t style = 0);
    // The tip's part of Create, for a control a dialog made from its template.
    void AttachTip();
    CMyTipWnd& Tip() { return *m_tip; }
    // The fixed-pitch face the summary and the report line their figures
    // up in, a Chinese character two Latin ones wide.
    static plat::Font ColumnFont();
    // Shows a text padded with spaces in that face, its right-aligned
    // fields lined up in columns; the text itself stays as given.
    void SetColumnText(const std::wstring& text);

    int m_nKind = 0;   // 1 summary, 2 report
    int m_nCount = 0;  // entries of the table in use
    // Where each value of the report text begins and ends, in bytes of the wide text.
    std::array<std::array<std::int32_t, 2>, 100> m_table{};

private:
    std::unique_ptr<CMyTipWnd> m_tip;
};
