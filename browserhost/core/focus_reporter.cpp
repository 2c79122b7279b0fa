/*
 * Compares each report with the last and builds a message only when the editable state changed.
 */
#include "core/focus_reporter.h"

#include <string>

std::optional<browserhost::ProcessMessage> ClientRenderDelegate::OnFocusedNodeChanged(bool editable) {
    if (editable == m_lastEditable) return std::nullopt;
    m_lastEditable = editable;
    return browserhost::ProcessMessage{std::string(browserhost::kFocusedNodeChangedMsg), {{editable}}};
}
