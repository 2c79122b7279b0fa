/*
 * Emits Qt's application state signal by hand; without a QGuiApplication it does nothing.
 */
#include "app_state.h"

#include <QGuiApplication>

namespace plat::test {

void tellApplicationState(bool active) {
    if (auto* app = qGuiApp) emit app->applicationStateChanged(active ? Qt::ApplicationActive : Qt::ApplicationInactive);
}

}  // namespace plat::test
