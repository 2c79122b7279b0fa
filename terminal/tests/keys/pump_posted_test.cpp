// The key tests' wait for posted work: what the handling of a posted key
// posts in turn (a page turned after the key, a chart fetched after the
// page) has landed when it returns, however many rounds that takes, and
// whichever way the work was posted.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <chrono>
#include <functional>
#include <utility>

#include "testkit/support/ui_home.h"
#include "ui/application.h"

namespace {

using Post = std::function<void(std::function<void()>)>;

// Runs what it is given when it gets Qt's own posted event.
class EventTaker final : public QObject {
public:
    std::function<void()> run;

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        if (run) std::exchange(run, nullptr)();
        return true;
    }
};

struct Way {
    const char* name;
    Post post;
};

TEST(PumpPosted, HandlesWhatTheHandlingOfPostedWorkPostsInTurn) {
    testkit::uiApp();
    EventTaker taker;
    const Way ways[] = {
        {"a task", [](std::function<void()> t) { plat::Application::postTask(std::move(t)); }},
        {"a task after no delay",
         [](std::function<void()> t) { plat::Application::postTaskAfter(std::chrono::milliseconds(0), std::move(t)); }},
        {"Qt's own event",
         [&taker](std::function<void()> t) {
             taker.run = std::move(t);
             QCoreApplication::postEvent(&taker, new QEvent(QEvent::User));
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        int landed = 0;
        // Each piece of work posts the next the same way, three deep.
        way.post([&] {
            ++landed;
            way.post([&] {
                ++landed;
                way.post([&] { ++landed; });
            });
        });
        ASSERT_TRUE(testkit::pumpPosted());
        EXPECT_EQ(landed, 3);
    }
}

}  // namespace
