#include "test_app.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include "testkit/support/pump_events.h"

namespace plat::test {

Application& app() {
    static int argc = 1;
    static char name[] = "platform_ui_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt must outlive every static object of the tests.
    static Application* a = new Application(argc, argv);
    return *a;
}

void pumpPending() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return testkit::pumpEventsUntil(done, timeout);
}

namespace {

// Widgets of windows destroyed during a test are deleted when it ends: the
// tests handle events outside a running event loop, where Qt keeps
// deferred deletions, and nothing of one test may live on into the next.
class DeferredDeletions : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

const bool kDeletionsRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeferredDeletions);
    return true;
}();

}  // namespace

void mouse(Window& w, int type, Qt::MouseButton button, QPoint pos, Qt::MouseButtons held,
           Qt::KeyboardModifiers mods) {
    QWidget* widget = w.nativeWidget();
    QMouseEvent e(static_cast<QEvent::Type>(type), QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, held, mods);
    QCoreApplication::sendEvent(widget, &e);
}

void key(Window& w, int type, int qtKey, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent e(static_cast<QEvent::Type>(type), qtKey, mods, text);
    QCoreApplication::sendEvent(w.nativeWidget(), &e);
}

void wheel(Window& w, QPoint pos, int delta, Qt::KeyboardModifiers mods) {
    QWidget* widget = w.nativeWidget();
    QWheelEvent e(QPointF(pos), QPointF(widget->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &e);
}

}  // namespace plat::test
