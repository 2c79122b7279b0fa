/*
 * Keeps a table of tools and passes each change on to the host window, which knows a tool by its
 * serial number. Create must come first: without a live host window, adding and updating do
 * nothing.
 */
#include "tooltip.h"

namespace ui {

void CToolTipCtrl::DestroyWindow() {
    if (IsWindow()) {
        for (auto& [id, tool] : m_tools) m_host->removeTooltip(tool.serial);
    }
    m_tools.clear();
    m_host = nullptr;
}

void CToolTipCtrl::AddTool(const void* id, const plat::Rect& rect, const std::wstring& text) {
    if (!IsWindow()) return;
    auto it = m_tools.find(id);
    // A known id keeps its serial, so the host gets the new rectangle and text under the same
    // number. Numbers start at 1 and are not reused after DelTool.
    const int serial = it == m_tools.end() ? m_next++ : it->second.serial;
    m_tools[id] = {serial, rect, text};
    m_host->setTooltip(serial, rect, text);
}

void CToolTipCtrl::DelTool(const void* id) {
    auto it = m_tools.find(id);
    if (it == m_tools.end()) return;
    if (IsWindow()) m_host->removeTooltip(it->second.serial);
    m_tools.erase(it);
}

void CToolTipCtrl::SetToolRect(const void* id, const plat::Rect& rect) {
    auto it = m_tools.find(id);
    if (it == m_tools.end() || !IsWindow()) return;
    it->second.rect = rect;
    m_host->setTooltip(it->second.serial, rect, it->second.text);
}

void CToolTipCtrl::UpdateTipText(const void* id, const std::wstring& text) {
    auto it = m_tools.find(id);
    if (it == m_tools.end() || !IsWindow()) return;
    it->second.text = text;
    m_host->setTooltip(it->second.serial, it->second.rect, text);
}

}  // namespace ui
