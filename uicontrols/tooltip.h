#pragma once
// The tooltip control of a host window (a skinned dialog or a control
// host): one per host, shared by all controls in it. Tools are rectangles
// of the host's client area keyed by the control that registered them.

#include <map>
#include <string>

#include "ui/window.h"

namespace ui {

class CToolTipCtrl {
public:
    // Binds the tooltips to `host`; they exist while the host window does.
    void Create(plat::Window* host) { m_host = host; }
    void DestroyWindow();
    // True while the host window exists.
    bool IsWindow() const { return m_host && m_host->exists(); }
    plat::Window* Host() const { return m_host; }

    bool HasTool(const void* id) const { return m_tools.count(id) != 0; }
    void AddTool(const void* id, const plat::Rect& rect, const std::wstring& text);
    void DelTool(const void* id);
    void SetToolRect(const void* id, const plat::Rect& rect);
    // New text for a registered tool (UpdateTipText); nothing otherwise.
    void UpdateTipText(const void* id, const std::wstring& text);
    // The text shown for a client point, empty when none.
    std::wstring TextAt(plat::Point p) const { return IsWindow() ? m_host->tooltipAt(p) : std::wstring(); }
    int MaxTipWidth = 200;

private:
    struct Tool {
        int serial;
        plat::Rect rect;
        std::wstring text;
    };
    plat::Window* m_host = nullptr;
    std::map<const void*, Tool> m_tools;
    int m_next = 1;
};

}  // namespace ui
