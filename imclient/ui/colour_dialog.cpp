/*
 * Passes the base dialog's chosen colour on through SigColor with this dialog as sender, and drops
 * its slot connections on destruction.
 */
#include "ui/colour_dialog.h"

CTalvorColorDialog::CTalvorColorDialog(std::uint32_t initialColour, plat::Window* parent)
    : CAsyncColorDialog(initialColour), parent_(parent) {
    SigColorChosen.connect(this, &CTalvorColorDialog::Relay);
}

CTalvorColorDialog::~CTalvorColorDialog() { disconnect_all(); }

void CTalvorColorDialog::Relay(CAsyncColorDialog*, plat::Color colour) { SigColor.emit(this, colour); }
