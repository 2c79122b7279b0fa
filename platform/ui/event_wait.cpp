#include "event_wait.h"

#include <QTimer>

#include "application.h"

namespace plat {

void waitForEventsAtMost(std::chrono::milliseconds most) {
    // The timer is the event that ends the wait when nothing else comes.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(most);
    Application::waitForEvents();
}

}  // namespace plat
