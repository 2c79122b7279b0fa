/*
 * Looks up a dialog description, converts its size from dialog units to pixels, and blocks in the
 * platform's modal loop until a result code ends it.
 */
#include "app/glib_modal.h"

#include "dialog_template.h"
#include "ui/dialogs.h"

int RunGlibModal(plat::Window* parent, int templateId, plat::Dialog& dialog) {
    const ui::DialogTemplate* description = ui::FindDialogTemplate(templateId);
    if (description == nullptr) return -1;
    const plat::Size size{ui::DluToPixelX(description->sizeDlu.cx), ui::DluToPixelY(description->sizeDlu.cy)};
    return dialog.doModal(parent, size, description->caption);
}

void EndGlibModal(plat::Dialog& dialog, int code) { dialog.endDialog(code); }
