#pragma once
// CTalvorColorDialog: the colour chooser of the chat windows' font bars.
// Run with ShowColorDialogAsync: the owner stays responsive, and the
// chosen colour comes back on the UI thread through SigColor.
//
// Threads: UI thread only.
#include <cstdint>

#include "app/async_dialogs.h"

namespace plat {
class Window;
}

class CTalvorColorDialog : public CAsyncColorDialog, public ui::has_slots {
public:
    CTalvorColorDialog(std::uint32_t initialColour, plat::Window* parent);
    ~CTalvorColorDialog() override;

    plat::Window* Parent() const { return parent_; }
    // (dialog, chosen colour as 0x00BBGGRR); not emitted when cancelled.
    ui::signal2<CTalvorColorDialog*, std::uint32_t> SigColor;

private:
    void Relay(CAsyncColorDialog* dialog, plat::Color colour);
    plat::Window* parent_;
};
