#include "test_app.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

namespace plat::test {

Application& app() {
    static int argc = 1;
    static char name[] = "platform_ui_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt must outlive every static object of the tests.
    static Application* a = new Application(argc, argv);
    return *a;
}

bool pumpUntil(const std::function<bool()>& done, int rounds) {
    // Each round waits for an event or for the 5 ms tick, so `rounds`
    // bounds the time spent waiting for another process.
    QTimer tick;
    tick.start(5);
    for (int i = 0; i < rounds; ++i) {
        if (done()) return true;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return done();
}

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
