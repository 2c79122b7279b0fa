#pragma once
// A hover tip: a small dark pop-up with lines of text, each with an optional
// icon, shown at a screen point and hidden after a delay.
//
// Threads: UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "ui/window.h"

class QvWindowTip {
public:
    enum e_IDX_ICON { e_ICON_NONE = -1, e_ICON_DONE = 0, e_ICON_REFUSED = 1 };

    QvWindowTip();
    ~QvWindowTip();
    QvWindowTip(const QvWindowTip&) = delete;
    QvWindowTip& operator=(const QvWindowTip&) = delete;

    // Creates the tip window owned by `owner`; with `autoHide` a shown tip
    // hides itself after the delay.
    bool CreateTipWnd(plat::Window* owner, bool autoHide);
    void SetDelay(unsigned milliseconds);
    void auto_hide(bool on);
    // Adds a line; the icon is an e_IDX_ICON value.
    void AddTip(const std::wstring& text, int icon = e_ICON_NONE);
    void ClearTip();
    // Shows the tip with its top-left corner at the screen point (kept on
    // the screen).
    void ShowTip(plat::Point screen);
    void HideTip();
    void DestroyTip();

    plat::Size get_TipSize() const;
    plat::Handle GetSafeHwnd() const;
    int GetWidth() const { return get_TipSize().cx; }
    int GetHeight() const { return get_TipSize().cy; }
    plat::Window* window() const;

private:
    class Pop;
    struct Line {
        std::wstring text;
        int icon;
    };
    std::unique_ptr<Pop> pop_;
    std::vector<Line> lines_;
    unsigned delay_ = 3000;
    bool autoHide_ = true;
};
