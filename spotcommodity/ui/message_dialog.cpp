/*
 * Creates the read-only box when the dialog opens and fills it from the joined messages.
 */
#include "ui/message_dialog.h"

#include "ui/spot_look.h"
#include "ui/ui_messages.h"

bool CShowMessageDlg::onInitDialog() {
    text_.create(*this, 3027, clientRect(), plat::ES_MULTILINE | plat::ES_READONLY);
    text_.setFont(spot::look::uiFont());
    text_.setText(joined(messages));
    spot::modalShown(*this);
    return true;
}
