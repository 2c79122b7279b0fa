#include "posted_work.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace testkit {

namespace {

class PostedWorkWatch final : public QObject {
public:
    std::uint64_t handled = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            // Time and outside input bring these, not work the thread posted.
            case QEvent::Timer:
            case QEvent::SockAct:
            case QEvent::SockClose:
                break;
            default:
                if (!event->spontaneous()) ++handled;
        }
        return false;
    }
};

}  // namespace

std::uint64_t postedWorkHandled() {
    // Never removed: the application it watches lives as long as the process.
    static PostedWorkWatch* watch = nullptr;
    if (watch == nullptr) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) return 0;
        watch = new PostedWorkWatch;
        app->installEventFilter(watch);
    }
    return watch->handled;
}

}  // namespace testkit
