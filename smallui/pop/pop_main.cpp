// qvpop: shows one news notice. Its one argument is the notice as a JSON
// object (see pop_notice.h). A running pop-up is closed first; the newest
// notice replaces it.
#include <string>

#include "pop_pictures.h"
#include "pop_slot.h"
#include "pop_window.h"
#include "system/system.h"
#include "ui/application.h"
#include "ui/message.h"
#include "ui/soft_check.h"

int main(int argc, char** argv) {
    plat::sys::setChinaTimeZone();
    plat::Application app(argc, argv);
    // Failures of the window layers are logged with the install's other logs.
    plat::setSoftCheckLogFolder(plat::sys::programFolder() / "Log");
    const plat::Handle previous = qvpop::PopSlot::runningWindow();
    qvpop::PopSlot::closeRunning();
    if (argc < 2) return 0;
    const auto arguments = qvpop::readPopArguments(argv[1]);
    if (!arguments) return 0;
    plat::Image background = qvpop::loadPopBackground();
    plat::Image closeButton = qvpop::loadPopCloseButton();
    if (background.isNull() || closeButton.isNull()) return 0;

    // The previous pop-up ends after its window went: wait for it a moment,
    // and longer while it is still on its way out (its window is gone).
    qvpop::PopSlot slot;
    bool claimed = slot.claim(std::chrono::milliseconds(1000));
    if (!claimed && previous != 0 && !plat::isWindow(previous)) claimed = slot.claim(std::chrono::milliseconds(5000));
    if (!claimed) return -1;
    qvpop::PopWindow window(std::move(background), std::move(closeButton));
    if (!window.createPopup(arguments->target)) return -1;
    slot.record(window.handle());
    window.showNotice(arguments->notice);
    const int code = app.exec();
    slot.release();
    return code;
}
