#pragma once
// Repainting a layered dialog after its window asked for a paint. The
// layered picture replaces the window's back buffer, which the paint
// handler is drawing on, so the picture is rendered just after the paint,
// from a message the dialog posts to itself (at most one pending).
//
// Threads: UI thread only.

#include <cstdint>

#include "transparent_dlg_base.h"
#include "ui/message.h"
#include "ui/message_ids.h"

class LayeredRepaint {
public:
    static constexpr std::uint32_t kMessage = plat::WM_APP + 0x1D3;

    // Handles WM_PAINT and the repaint message; true when it did.
    bool handle(CTransparentDlgBase& dialog, const plat::Message& msg) {
        if (msg.id == plat::WM_PAINT) {
            dialog.paintCanvas();
            if (!pending_) pending_ = plat::post(dialog.handle(), kMessage, 0, 0);
            return true;
        }
        if (msg.id != kMessage) return false;
        pending_ = false;
        dialog.PaintTransparent();
        return true;
    }

private:
    bool pending_ = false;
};
