#pragma once
// Reports to the host whether the focused element of a page is editable,
// once per change, so that the host forwards keys only outside text fields.
//
// Threads: the thread that runs the page bridge.

#include <optional>

#include "core/process_messages.h"

class ClientRenderDelegate {
public:
    // Called when the page's focus moves (`editable`: there is a focused
    // element and it takes text). Returns the message for the host when the
    // state changed, nothing otherwise. The first report is the first
    // editable focus.
    std::optional<browserhost::ProcessMessage> OnFocusedNodeChanged(bool editable);

private:
    bool m_lastEditable = false;
};
